#pragma once

#include "platform/RegistryTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lingwin {

class CRegistry;

// The user's own list of sites for one security zone (trusted or restricted),
// kept below the application key as "site1", "site2", ... A site is a host
// name or address, optionally with a scheme ("https://bank.example", which
// then only matches that scheme) and a leading "*." that takes in every host
// below the domain as well as the domain itself. Ports and paths are ignored.
class CZoneSiteList {
public:
    static constexpr const char* kTrustedKey = "Zones\\Trusted";
    static constexpr const char* kRestrictedKey = "Zones\\Restricted";

    explicit CZoneSiteList(QString keyName) : m_strKey(std::move(keyName)) {}

    // Replaces the list with the stored one, up to the first missing or empty
    // value; entries that name no host are skipped. False when nothing is stored.
    bool Load(CRegistry& registry);
    // Rewrites the stored list in one write. Gives the write's result.
    LONG Save(CRegistry& registry) const;

    // False when `site` names no host or is listed already (in any case).
    bool Add(const QString& site);
    bool Remove(const QString& site);
    void Clear();

    const QStringList& Sites() const { return m_sites; }
    const QString& KeyName() const { return m_strKey; }

    // Whether a page's scheme and host (as a URL gives them) are listed.
    bool Matches(const QString& scheme, const QString& host) const;

    // Whether `site` is a usable entry.
    static bool IsValidSite(const QString& site);

private:
    struct CPattern {
        QString strScheme; // empty: any
        QString strHost;
        bool bSubdomains = false;
    };
    static bool Parse(const QString& site, CPattern& pattern);

    QString m_strKey;
    QStringList m_sites;
    QList<CPattern> m_patterns;
};

// Host names as URLs hand them out: lower case, without trailing dots.
QString CanonicalHost(const QString& host);

} // namespace lingwin
