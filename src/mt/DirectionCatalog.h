#pragma once

#include "mt/EngineDatabase.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace lingwin::mt {

struct CDirectionInfo {
    std::int32_t id = 0; // stable; upper 16 bits 2 for a Cyrillic target, else 1
    QString mode;        // "eng-spa"
    QString name;        // "Английский - Испанский"
    QString modePath;    // the mode file in use
};

// Upper 16 bits of a DirectionID.
inline constexpr std::int32_t kLatinCharsetGroup = 1;
inline constexpr std::int32_t kCyrillicCharsetGroup = 2;

// The installed directions: every pair mode file in the modes folders, a later
// folder overriding an earlier one. Ids come from the database and are never
// handed out twice, even after a pair is uninstalled.
class CDirectionCatalog {
public:
    CDirectionCatalog(CEngineDatabase& db, QStringList modesDirs);

    // Scans the folders again; false when the database cannot be written.
    bool Refresh();

    const std::vector<CDirectionInfo>& Directions() const { return m_directions; }
    int IndexOfId(std::int32_t id) const;       // -1 when not installed
    int IndexOfMode(const QString& mode) const; // -1 when not installed
    // A direction as people name it: its mode ("eng-spa"), its display name
    // (any letter case), or its id in decimal or "0x" hex. -1 when none.
    int Find(const QString& wanted) const;

private:
    bool AssignIds(std::vector<CDirectionInfo>& found);

    CEngineDatabase& m_db;
    const QStringList m_modesDirs;
    std::vector<CDirectionInfo> m_directions;
};

} // namespace lingwin::mt
