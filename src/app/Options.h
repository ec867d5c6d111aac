#pragma once

#include <platform/RegistryTypes.h>

#include <QObject>
#include <QString>

namespace lingwin {

class CRegistry;
class CComponentProbe;

// The process-wide copy of the "Options" values that the options sheet edits
// and the translation code reads. Whoever changes a field and wants it kept
// calls Save.
class COptions : public QObject {
    Q_OBJECT
public:
    explicit COptions(QObject* parent = nullptr) : QObject(parent) {}

    // Reads every value, falling back to the defaults. False only when the
    // application key cannot be had; the fields are then left as they were.
    bool Load(CRegistry& registry, CComponentProbe& probe);
    // The bound of the engine's memory of translated segments, in MB
    // ("SegmentMemoryMB"; 0 keeps no memory). Read before the engine starts,
    // so apart from the options record.
    static DWORD SegmentMemoryMegabytes(CRegistry& registry);
    static constexpr DWORD kDefaultSegmentMemoryMB = 32;
    // Writes every value in one write of the settings file. False when the
    // application key or "Options" cannot be had or the file cannot be written.
    bool Save(CRegistry& registry) const;

    // Tells the visited-pages list its new size, or 0 to clear it.
    void NotifyHistorySizeChanged(int size) { Q_EMIT HistorySizeChanged(size); }

    static constexpr DWORD kDefaultHistorySize = 50;
    static constexpr DWORD kDefaultColorPreserved = 0x008000; // COLORREF green
    static constexpr DWORD kDefaultColorUnknown = 0x0000FF;   // COLORREF red

    BOOL m_bUseSmartUrl = false;
    BOOL m_bUseSmartUrlFirst = true;
    DWORD m_nSearchInWeb = 1;
    DWORD m_nHistorySize = kDefaultHistorySize;
    BOOL m_bReTransAfterChgDir = false;
    BOOL m_bReTransAfterChgWords = false;
    BOOL m_bClearUW = true;
    BOOL m_bSaveUWInFile = false;
    QString m_strSaveUWFileName;
    DWORD m_nUserSkill = 0;
    BOOL m_bUseColorMap = false;
    DWORD m_crPreserved = kDefaultColorPreserved;
    DWORD m_crUnknown = kDefaultColorUnknown;
    // Pages are translated from their source as the server delivered it,
    // not from what the source pane shows.
    BOOL m_bTranslateDeliveredSource = false;
    // More tags and class names whose elements are left untranslated, as
    // the user wrote them (names apart by spaces or commas).
    QString m_strKeepTags;
    QString m_strKeepClasses;

Q_SIGNALS:
    // "Lingwin_HistorySizeChanged"
    void HistorySizeChanged(int size);
};

} // namespace lingwin
