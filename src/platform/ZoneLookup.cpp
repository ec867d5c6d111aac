/*
 * Turns an address into a zone number and a zone number into what it is shown as. CZoneClassifier
 * holds references to the two site lists owned by CZoneLookup, so each Load or Release of those
 * lists changes classification at once. CZoneLookup refuses lookups until Load and fetches zone
 * records through its reader function. It keeps each record it finds in a map until Release.
 */
#include "platform/ZoneLookup.h"

#include "platform/HostAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace lingwin {

// The default reader of CZoneLookup gives fixed records for the five zone numbers, so kZoneInvalid
// and any other number give false.
bool ReadZoneAttributes(int zone, CZoneRecord& record) {
    switch (zone) {
    case kZoneLocalMachine:
        record = {QStringLiteral("Мой компьютер"), QStringLiteral("Файлы и папки этого компьютера."),
                  QStringLiteral("zone-computer")};
        return true;
    case kZoneIntranet:
        record = {QStringLiteral("Местная интрасеть"),
                  QStringLiteral("Узлы локальной сети: этот компьютер, имена без точек и частные адреса."),
                  QStringLiteral("zone-intranet")};
        return true;
    case kZoneTrusted:
        record = {QStringLiteral("Надежные узлы"), QStringLiteral("Узлы, которые вы отметили как надежные."),
                  QStringLiteral("zone-trusted")};
        return true;
    case kZoneInternet:
        record = {QStringLiteral("Интернет"), QStringLiteral("Все узлы, не вошедшие в другие зоны."),
                  QStringLiteral("zone-internet")};
        return true;
    case kZoneRestricted:
        record = {QStringLiteral("Ограниченные узлы"),
                  QStringLiteral("Узлы, которые вы отметили как ненадежные."),
                  QStringLiteral("zone-restricted")};
        return true;
    default:
        return false;
    }
}

int CZoneClassifier::Classify(const QString& address) const {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return kZoneInvalid;
    if (text.startsWith(QLatin1Char('/')))
        return kZoneLocalMachine;
    // "example.com:8080/x" and "localhost:8080" would parse with the host as
    // their scheme: a typed address without a scheme is a web address.
    static const QRegularExpression hostAndPort(QStringLiteral("^[^/:?#]+:[0-9]+(?:[/?#]|$)"));
    QUrl url(text);
    if (url.scheme().size() < 2 || url.scheme().contains(QLatin1Char('.')) ||
        hostAndPort.match(text).hasMatch())
        url = QUrl(QStringLiteral("http://") + text);
    const QString s = url.scheme().toLower();
    if (s == QLatin1String("file") || s == QLatin1String("qrc"))
        return kZoneLocalMachine;
    const QString host = CanonicalHost(url.host());
    // Addresses such as "about:blank" have a scheme but no host, and land in the Internet zone.
    if (host.isEmpty())
        return kZoneInternet;
    if (m_restricted.Matches(s, host))
        return kZoneRestricted;
    if (m_trusted.Matches(s, host))
        return kZoneTrusted;
    if (IsLocalNetworkHost(host))
        return kZoneIntranet;
    return kZoneInternet;
}

// m_classifier is declared after both lists, so the references it takes are to lists already
// constructed.
CZoneLookup::CZoneLookup(AttributesReader reader)
    : m_reader(std::move(reader)), m_trusted(QString::fromLatin1(CZoneSiteList::kTrustedKey)),
      m_restricted(QString::fromLatin1(CZoneSiteList::kRestrictedKey)),
      m_classifier(m_trusted, m_restricted) {
}

// Release first empties the record cache, so records are read again after a reload. The lists' own
// results are not checked, and a list with nothing stored just stays empty.
LONG CZoneLookup::Load(CRegistry& registry) {
    Release();
    m_trusted.Load(registry);
    m_restricted.Load(registry);
    m_bLoaded = true;
    return ERROR_SUCCESS;
}

void CZoneLookup::Release() {
    m_cache.clear();
    m_trusted.Clear();
    m_restricted.Clear();
    m_bLoaded = false;
}

LONG CZoneLookup::GetZone(const QString& address, int& zone) const {
    zone = kZoneInvalid;
    if (!m_bLoaded)
        return ERROR_INVALID_HANDLE;
    const int found = m_classifier.Classify(address);
    if (found == kZoneInvalid)
        return ERROR_INVALID_PARAMETER;
    zone = found;
    return ERROR_SUCCESS;
}

LONG CZoneLookup::GetZoneRecord(int zone, CZoneRecord& record) {
    // The cache is checked before the loaded flag; it only answers while loaded, since Release
    // empties it.
    if (const auto it = m_cache.find(zone); it != m_cache.end()) {
        record = it->second;
        return ERROR_SUCCESS;
    }
    if (!m_bLoaded)
        return ERROR_INVALID_HANDLE;
    CZoneRecord read;
    // Failures are not cached, so an unknown zone is asked of the reader again on each call.
    if (!m_reader || !m_reader(zone, read))
        return ERROR_FILE_NOT_FOUND;
    m_cache.emplace(zone, read);
    record = read;
    return ERROR_SUCCESS;
}

} // namespace lingwin
