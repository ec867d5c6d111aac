/*
 * Keeps the user's sites for one zone twice over: as trimmed text in m_sites and as parsed
 * patterns in m_patterns at the same index, and Add, Remove and Clear change both together. Parse
 * reduces an entry to a scheme, a canonical host and a subdomain flag. Matches compares a page's
 * scheme and host with those patterns. Load and Save move the text entries to and from the values
 * under m_strKey.
 */
#include "platform/ZoneSiteList.h"

#include "platform/RegistryKey.h"

#include <QUrl>

namespace lingwin {

namespace {

QString ValueName(qsizetype index) {
    return QStringLiteral("site%1").arg(index + 1);
}

} // namespace

QString CanonicalHost(const QString& host) {
    QString h = host.toLower();
    while (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    return h;
}

bool CZoneSiteList::Parse(const QString& site, CPattern& pattern) {
    QString s = site.trimmed();
    const qsizetype schemeEnd = s.indexOf(QLatin1String("://"));
    if (schemeEnd == 0)
        return false;
    if (schemeEnd > 0) {
        pattern.strScheme = s.left(schemeEnd).toLower();
        s = s.mid(schemeEnd + 3);
    }
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = s.indexOf(stop);
        if (at >= 0)
            s.truncate(at);
    }
    if (s.startsWith(QLatin1String("*."))) {
        pattern.bSubdomains = true;
        s = s.mid(2);
    }
    // Let the URL parser spell the host, so that entries and pages agree on
    // letter case, international names and address forms.
    QString authority = s;
    // More than one colon without a bracket is a bare IPv6 address, which a URL only accepts in
    // brackets: "::1" becomes "[::1]".
    if (s.count(QLatin1Char(':')) > 1 && !s.startsWith(QLatin1Char('[')))
        authority = QLatin1Char('[') + s + QLatin1Char(']');
    const QUrl url(QStringLiteral("http://") + authority + QLatin1Char('/'), QUrl::StrictMode);
    // A "*" anywhere but the leading "*." is refused.
    if (!url.isValid() || url.host().isEmpty() || url.host().contains(QLatin1Char('*')))
        return false;
    pattern.strHost = CanonicalHost(url.host());
    return !pattern.strHost.isEmpty();
}

bool CZoneSiteList::IsValidSite(const QString& site) {
    CPattern pattern;
    return Parse(site, pattern);
}

bool CZoneSiteList::Add(const QString& site) {
    CPattern pattern;
    if (!Parse(site, pattern))
        return false;
    const QString entry = site.trimmed();
    for (const QString& known : std::as_const(m_sites))
        if (known.compare(entry, Qt::CaseInsensitive) == 0)
            return false;
    m_sites.append(entry);
    m_patterns.append(pattern);
    return true;
}

bool CZoneSiteList::Remove(const QString& site) {
    const QString entry = site.trimmed();
    for (qsizetype i = 0; i < m_sites.size(); ++i) {
        if (m_sites.at(i).compare(entry, Qt::CaseInsensitive) == 0) {
            m_sites.removeAt(i);
            m_patterns.removeAt(i);
            return true;
        }
    }
    return false;
}

void CZoneSiteList::Clear() {
    m_sites.clear();
    m_patterns.clear();
}

bool CZoneSiteList::Matches(const QString& scheme, const QString& host) const {
    const QString h = CanonicalHost(host);
    if (h.isEmpty())
        return false;
    const QString s = scheme.toLower();
    for (const CPattern& p : m_patterns) {
        if (!p.strScheme.isEmpty() && p.strScheme != s)
            continue;
        // The dot before the listed host keeps "*.bank.example" from matching "otherbank.example",
        // while "bank.example" itself matches as an equal host.
        if (h == p.strHost || (p.bSubdomains && h.endsWith(QLatin1Char('.') + p.strHost)))
            return true;
    }
    return false;
}

bool CZoneSiteList::Load(CRegistry& registry) {
    Clear();
    CRegistryKey key(registry);
    if (!key.Open(HKEY::Null, m_strKey, KEY_READ))
        return false;
    for (qsizetype i = 0;; ++i) {
        const QString site = key.ReadString(ValueName(i));
        // An entry that Parse refuses is skipped without ending the loop; only an empty or missing
        // value ends it.
        if (site.isEmpty())
            break;
        Add(site);
    }
    return true;
}

LONG CZoneSiteList::Save(CRegistry& registry) const {
    CRegistryBatch batch(registry, HKEY_CURRENT_USER);
    CRegistryKey app(registry);
    if (!app.Create(HKEY_CURRENT_USER, registry.AppKeyPath()))
        return app.GetLastResult();
    // The whole key is deleted and rebuilt so that values past the current count, left from a
    // longer list, do not remain; ERROR_FILE_NOT_FOUND only means nothing was stored yet.
    if (!app.DeleteSubKey(m_strKey) && app.GetLastResult() != ERROR_FILE_NOT_FOUND)
        return app.GetLastResult();
    CRegistryKey key(registry);
    if (!key.Create(HKEY::Null, m_strKey))
        return key.GetLastResult();
    for (qsizetype i = 0; i < m_sites.size(); ++i)
        if (!key.WriteString(ValueName(i), m_sites.at(i)))
            return key.GetLastResult();
    return batch.Commit();
}

} // namespace lingwin
