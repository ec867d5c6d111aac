#pragma once

#include "platform/RegistryTypes.h"
#include "platform/ZoneSiteList.h"

#include <QString>

#include <functional>
#include <map>

namespace lingwin {

class CRegistry;

// Security zones, numbered as settings and other programs of the suite know them.
enum : int {
    kZoneInvalid = -1,
    kZoneLocalMachine = 0,
    kZoneIntranet = 1,
    kZoneTrusted = 2,
    kZoneInternet = 3,
    kZoneRestricted = 4,
};

// What a zone is shown as: its Russian name, a sentence about it and the name
// of its icon among the program's resources (empty: none).
struct CZoneRecord {
    QString strDisplayName;
    QString strDescription;
    QString strIcon;
    bool operator==(const CZoneRecord&) const = default;
};

// The program's own names, texts and icons of the five zones. False for other numbers.
bool ReadZoneAttributes(int zone, CZoneRecord& record);

// Which zone an address belongs to. Files on this machine first; then the
// user's restricted sites, then the trusted ones (a site on both lists is
// restricted); then hosts of this machine or its local network; everything
// else is the Internet.
class CZoneClassifier {
public:
    CZoneClassifier(const CZoneSiteList& trusted, const CZoneSiteList& restricted)
        : m_trusted(trusted), m_restricted(restricted) {}

    // kZoneInvalid for an empty address. An address without a scheme is taken
    // as a web address, and one starting with "/" as a file.
    int Classify(const QString& address) const;

private:
    const CZoneSiteList& m_trusted;
    const CZoneSiteList& m_restricted;
};

// The zone lookup the status bar asks: zone numbers of addresses and the
// records of zones, which are read once and then kept.
class CZoneLookup {
public:
    using AttributesReader = std::function<bool(int zone, CZoneRecord& record)>;

    explicit CZoneLookup(AttributesReader reader = ReadZoneAttributes);

    // (Re)reads the user's site lists and forgets the kept records.
    LONG Load(CRegistry& registry);
    bool IsLoaded() const { return m_bLoaded; }
    // Forgets the records and the lists; lookups then fail until Load.
    void Release();

    // ERROR_INVALID_HANDLE before Load, ERROR_INVALID_PARAMETER for an empty
    // address; `zone` is kZoneInvalid unless the result is ERROR_SUCCESS.
    LONG GetZone(const QString& address, int& zone) const;
    // ERROR_INVALID_HANDLE before Load, ERROR_FILE_NOT_FOUND for an unknown zone.
    LONG GetZoneRecord(int zone, CZoneRecord& record);

    // The lists, for the options dialog to edit and save; Load again to apply
    // saved changes elsewhere.
    CZoneSiteList& TrustedSites() { return m_trusted; }
    CZoneSiteList& RestrictedSites() { return m_restricted; }

private:
    AttributesReader m_reader;
    CZoneSiteList m_trusted;
    CZoneSiteList m_restricted;
    CZoneClassifier m_classifier;
    std::map<int, CZoneRecord> m_cache;
    bool m_bLoaded = false;
};

} // namespace lingwin
