/*
 * Parses literal IPv4 and IPv6 addresses by hand and uses them to decide whether a host name stays
 * on this machine or its local network. ParseIPv4 packs four decimal parts into a 32-bit value.
 * ParseIPv6 splits at a single "::", reads each side with ParseGroups and leaves the groups
 * between them zero. IsLocalNetworkHost strips brackets, trailing dots and case, then tests parsed
 * addresses against loopback, private, link-local and unique-local ranges, and falls back to name
 * rules.
 */
#include "platform/HostAddress.h"

#include <QStringList>

namespace lingwin {

std::optional<std::uint32_t> ParseIPv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (const QString& part : parts) {
        // Three digits at most keeps value small before the 255 check; leading zeros pass, so
        // "010" is 10.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        unsigned value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + unsigned(c.unicode() - '0');
        }
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

namespace {

// Groups of one side of "::", each 1 to 4 hex digits; the last may be an IPv4 part.
bool ParseGroups(const QString& text, bool allowIPv4, std::array<std::uint16_t, 8>& out, int& count) {
    count = 0;
    // An empty side of "::" contributes no groups.
    if (text.isEmpty())
        return true;
    const QStringList groups = text.split(QLatin1Char(':'));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& group = groups.at(i);
        if (allowIPv4 && i == groups.size() - 1 && group.contains(QLatin1Char('.'))) {
            const auto v4 = ParseIPv4(group);
            if (!v4 || count > 6)
                return false;
            out[count++] = std::uint16_t(*v4 >> 16);
            out[count++] = std::uint16_t(*v4 & 0xFFFF);
            continue;
        }
        // More than seven groups already would write a ninth past the array.
        if (group.isEmpty() || group.size() > 4 || count > 7)
            return false;
        unsigned value = 0;
        for (QChar c : group) {
            // A character's position in the digit string is its value; toLower lets upper case
            // through.
            const int digit = QStringView(u"0123456789abcdef").indexOf(c.toLower());
            if (digit < 0)
                return false;
            value = value * 16 + unsigned(digit);
        }
        out[count++] = std::uint16_t(value);
    }
    return true;
}

} // namespace

std::optional<std::array<std::uint16_t, 8>> ParseIPv6(const QString& text) {
    std::array<std::uint16_t, 8> address{};
    const qsizetype gap = text.indexOf(QLatin1String("::"));
    if (gap < 0) {
        int count = 0;
        if (!ParseGroups(text, true, address, count) || count != 8)
            return std::nullopt;
        return address;
    }
    // A second "::" is refused; ":::" has one at 0 and another at 1.
    if (text.indexOf(QLatin1String("::"), gap + 1) >= 0)
        return std::nullopt;
    std::array<std::uint16_t, 8> head{}, tail{};
    int headCount = 0, tailCount = 0;
    if (!ParseGroups(text.left(gap), false, head, headCount) ||
        !ParseGroups(text.mid(gap + 2), true, tail, tailCount) || headCount + tailCount > 7)
        return std::nullopt;
    for (int i = 0; i < headCount; ++i)
        address[i] = head[i];
    // The tail is right-aligned over the zeroed middle: "fe80::1" gives fe80,0,0,0,0,0,0,1.
    for (int i = 0; i < tailCount; ++i)
        address[8 - tailCount + i] = tail[i];
    return address;
}

namespace {

bool IsLocalIPv4(std::uint32_t a) {
    const auto inNet = [a](std::uint32_t net, int bits) {
        return (a >> (32 - bits)) == (net >> (32 - bits));
    };
    return a == 0                     // "this host"
           || inNet(0x7F000000u, 8)   // 127.0.0.0/8 loopback
           || inNet(0x0A000000u, 8)   // 10.0.0.0/8
           || inNet(0xAC100000u, 12)  // 172.16.0.0/12
           || inNet(0xC0A80000u, 16)  // 192.168.0.0/16
           || inNet(0xA9FE0000u, 16); // 169.254.0.0/16 link-local
}

bool IsLocalIPv6(const std::array<std::uint16_t, 8>& g) {
    bool zeroHead = true;
    for (int i = 0; i < 5; ++i)
        zeroHead = zeroHead && g[i] == 0;
    if (zeroHead && g[5] == 0 && g[6] == 0 && (g[7] == 0 || g[7] == 1))
        return true; // "::" and "::1"
    // "::ffff:a.b.c.d" is judged as the IPv4 address it carries.
    if (zeroHead && g[5] == 0xFFFF)
        return IsLocalIPv4((std::uint32_t(g[6]) << 16) | g[7]); // an IPv4 address in IPv6 form
    return (g[0] & 0xFE00) == 0xFC00                            // fc00::/7 unique local
           || (g[0] & 0xFFC0) == 0xFE80;                        // fe80::/10 link-local
}

} // namespace

bool IsLocalNetworkHost(const QString& hostName) {
    QString host = hostName.toLower();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Trailing dots go, so "localhost." is treated as "localhost".
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return false;
    if (host.contains(QLatin1Char(':'))) {
        const qsizetype scope = host.indexOf(QLatin1Char('%'));
        // A zone suffix such as "%eth0" is cut before parsing.
        const auto v6 = ParseIPv6(scope < 0 ? host : host.left(scope));
        return v6 && IsLocalIPv6(*v6);
    }
    if (const auto v4 = ParseIPv4(host))
        return IsLocalIPv4(*v4);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    // A single-label name like "printer" counts as local; other dotted names that are not
    // addresses do not, "192.168.1" included.
    return !host.contains(QLatin1Char('.'));
}

} // namespace lingwin
