/*
 * String rewrites of page addresses. CorrectIEUrlBug fixes the slashes after a known scheme,
 * SplitFragment splits off a fragment, and DisplayUrl percent-decodes; the other functions chain
 * these into a normalised, comparable, local-path or loadable form. Scheme tests are
 * case-sensitive except in LoadableAddress.
 */
#include "platform/UrlHelpers.h"

#include <QUrl>

#include <QStringDecoder>

namespace lingwin {

namespace {

// The position in this array is the scheme number that StripSchemePrefix reports: 0 file, 1 http,
// 2 ftp.
constexpr const char* kSchemes[] = {"file:", "http:", "ftp:"};

int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString CorrectIEUrlBug(const QString& address) {
    QString scheme;
    for (const char* s : kSchemes) {
        if (address.startsWith(QLatin1String(s))) {
            scheme = QLatin1String(s);
            break;
        }
    }
    if (scheme.isEmpty())
        return address;
    QString rest = address.mid(scheme.size());
    if (rest.isEmpty())
        return scheme;
    qsizetype slashes = 0;
    while (slashes < rest.size() && rest[slashes] == QLatin1Char('/'))
        ++slashes;
    if (slashes != 2)
        rest.replace(0, slashes, QStringLiteral("//"));
    if (scheme == QLatin1String("file:")) {
        qsizetype end = rest.size();
        // Only the part before the first "#" or "?" is decoded.
        for (QChar stop : {QLatin1Char('#'), QLatin1Char('?')}) {
            const qsizetype at = rest.indexOf(stop);
            if (at >= 0 && at < end)
                end = at;
        }
        QString head = rest.left(end);
        head.replace(QLatin1String("%20"), QLatin1String(" "));
        rest = head + rest.mid(end);
    }
    return scheme + rest;
}

CUrlParts SplitFragment(const QString& address) {
    QString b = address;
    const qsizetype encoded = b.indexOf(QLatin1String("%23"));
    if (encoded >= 0)
        b.replace(encoded, 3, QLatin1String("#"));
    const qsizetype hash = b.lastIndexOf(QLatin1Char('#'));
    if (hash < 0)
        return {b, {}};
    CUrlParts parts{b.left(hash), b.mid(hash)};
    const qsizetype dot = parts.base.lastIndexOf(QLatin1Char('.'));
    const qsizetype sep =
        std::max(parts.base.lastIndexOf(QLatin1Char('\\')), parts.base.lastIndexOf(QLatin1Char('/')));
    if (dot > 0 && dot < sep)
        parts.base.truncate(sep);
    return parts;
}

QString NormalizeUrl(const QString& address) {
    const CUrlParts parts = SplitFragment(CorrectIEUrlBug(address));
    return parts.base + parts.fragment;
}

QString StripFragment(const QString& address) { return SplitFragment(address).base; }

// Only the double-slash forms match, so "file:/x" reports -1 and comes back unchanged.
QString StripSchemePrefix(const QString& address, int* scheme) {
    int n = -1;
    QString a = address;
    qsizetype prefixLength = 0;
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QLatin1String(kSchemes[i]) + QLatin1String("//");
        if (a.startsWith(prefix)) {
            n = i;
            prefixLength = prefix.size();
            break;
        }
    }
    if (n == 0) {
        const QString decoded = DisplayUrl(a);
        if (!decoded.isEmpty())
            a = decoded;
    }
    if (scheme)
        *scheme = n;
    return n >= 0 ? a.mid(prefixLength) : a;
}

QString LocalPathFromAddress(const QString& address) {
    int scheme = -1;
    QString path = StripSchemePrefix(address, &scheme);
    if (scheme != 0) {
        if (!address.startsWith(QLatin1String("file:")))
            return address;
        path = DisplayUrl(address.mid(5)); // "file:" with fewer than two slashes
    }
    // A query or fragment is no part of a file's name.
    const qsizetype cut = path.indexOf(QLatin1Char('?'));
    if (cut >= 0)
        path.truncate(cut);
    while (path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

QString LoadableAddress(const QString& address) {
    if (!address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return address;
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    const qsizetype tail = query >= 0 && (hash < 0 || query < hash) ? query : hash;
    QString url = QUrl::fromLocalFile(LocalPathFromAddress(address.left(tail < 0 ? address.size() : tail)))
                      .toString(QUrl::FullyEncoded);
    if (tail >= 0)
        url += address.mid(tail);
    return url;
}

// Consecutive escapes are collected and decoded together, so a UTF-8 character spread over several
// escapes comes out whole: "%C3%A9" gives "é". A run that is not valid UTF-8 is read as Latin-1,
// so "%E9" alone also gives "é". A "%" not followed by two hex digits is kept as it is.
QString DisplayUrl(const QString& address) {
    if (!address.contains(QLatin1Char('%')))
        return address;
    // Decode runs of escapes into bytes, then read the bytes as UTF-8.
    QString out;
    out.reserve(address.size());
    QByteArray bytes;
    auto flush = [&] {
        if (bytes.isEmpty())
            return;
        auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        out += utf8.hasError() ? QString::fromLatin1(bytes) : text;
        bytes.clear();
    };
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address[i] == QLatin1Char('%') && i + 2 < address.size()) {
            const int hi = HexValue(address[i + 1]);
            const int lo = HexValue(address[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        flush();
        out += address[i];
    }
    flush();
    return out;
}

bool SameDocumentUrl(const QString& a, const QString& b) {
    int schemeA = -1;
    int schemeB = -1;
    const QString pathA = StripSchemePrefix(StripFragment(CorrectIEUrlBug(a)), &schemeA);
    const QString pathB = StripSchemePrefix(StripFragment(CorrectIEUrlBug(b)), &schemeB);
    return schemeA == schemeB && pathA.compare(pathB, Qt::CaseInsensitive) == 0;
}

} // namespace lingwin
