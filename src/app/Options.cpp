#include "app/Options.h"

#include "app/ComponentProbe.h"

#include <mt/ComponentRegistry.h>
#include <platform/RegistryKey.h>

#include <algorithm>

namespace lingwin {

namespace {

const QString kOptions = QStringLiteral("Options");

// The application's user key: created when missing; read-only when it cannot
// be written, so a settings folder without write permission still reads.
bool GetAppRegistryKey(CRegistryKey& key) {
    return key.Create(HKEY::Null, QString()) || key.Open(HKEY::Null, QString(), KEY_READ);
}

} // namespace

bool COptions::Load(CRegistry& registry, CComponentProbe& probe) {
    CRegistryKey app(registry);
    if (!GetAppRegistryKey(app))
        return false;
    CRegistryKey key(registry);
    // When "Options" does not open every read below gives its default.
    key.Open(HKEY::Null, kOptions, KEY_READ);

    m_nSearchInWeb = key.ReadNumber(QStringLiteral("SearchInWeb"), 1);
    if (m_nSearchInWeb == 1 && !probe.CanCreate(QLatin1String(mt::kSearchClass)))
        m_nSearchInWeb = 0;
    m_nHistorySize = key.ReadNumber(QStringLiteral("HistorySize"), kDefaultHistorySize);
    if (m_nHistorySize == 0)
        m_nHistorySize = kDefaultHistorySize;
    // A page shown in one direction while another is chosen, or without the
    // word just added, looks wrong to anyone: translating again is the default.
    m_bReTransAfterChgDir = key.ReadBool(QStringLiteral("ReTransAfterChgDir"), true);
    m_bReTransAfterChgWords = key.ReadBool(QStringLiteral("ReTransAfterChgWords"), true);
    m_bClearUW = key.ReadBool(QStringLiteral("ClearUW"), true);
    m_strSaveUWFileName = key.ReadString(QStringLiteral("SaveUWFileName"));
    m_bSaveUWInFile = m_bClearUW && !m_strSaveUWFileName.isEmpty() ? key.ReadBool(QStringLiteral("SaveUWInFile"), false)
                                                                  : false;
    m_nUserSkill = key.ReadNumber(QStringLiteral("UserSkill"), 0);
    m_bUseSmartUrl = key.ReadBool(QStringLiteral("UseSmartUrl"), false);
    m_bUseSmartUrlFirst = key.ReadBool(QStringLiteral("UseSmartUrlFirst"), true);
    m_bUseColorMap = key.ReadBool(QStringLiteral("UseColorMap"), false);
    m_crPreserved = key.ReadNumber(QStringLiteral("ColorPreserved"), kDefaultColorPreserved);
    m_crUnknown = key.ReadNumber(QStringLiteral("ColorUnknown"), kDefaultColorUnknown);
    m_bTranslateDeliveredSource = key.ReadBool(QStringLiteral("TranslateDeliveredSource"), false);
    m_strKeepTags = key.ReadString(QStringLiteral("KeepTags"));
    m_strKeepClasses = key.ReadString(QStringLiteral("KeepClasses"));
    return true;
}

DWORD COptions::SegmentMemoryMegabytes(CRegistry& registry) {
    CRegistryKey app(registry);
    if (!GetAppRegistryKey(app))
        return kDefaultSegmentMemoryMB;
    CRegistryKey key(registry);
    key.Open(HKEY::Null, kOptions, KEY_READ);
    // Past 4 GB a memory costs more to search than it saves.
    return std::min<DWORD>(key.ReadNumber(QStringLiteral("SegmentMemoryMB"), kDefaultSegmentMemoryMB), 4096);
}

bool COptions::Save(CRegistry& registry) const {
    CRegistryKey app(registry);
    if (!GetAppRegistryKey(app))
        return false;
    // All values land in the file in one write.
    CRegistryBatch batch(registry, HKEY_CURRENT_USER);
    CRegistryKey key(registry);
    if (!key.Open(HKEY::Null, kOptions, KEY_ALL_ACCESS) && !key.Create(HKEY::Null, kOptions, KEY_ALL_ACCESS))
        return false;
    key.WriteNumber(QStringLiteral("SearchInWeb"), m_nSearchInWeb);
    key.WriteNumber(QStringLiteral("HistorySize"), m_nHistorySize);
    key.WriteBool(QStringLiteral("ReTransAfterChgDir"), m_bReTransAfterChgDir);
    key.WriteBool(QStringLiteral("ReTransAfterChgWords"), m_bReTransAfterChgWords);
    key.WriteBool(QStringLiteral("ClearUW"), m_bClearUW);
    key.WriteBool(QStringLiteral("SaveUWInFile"), m_bSaveUWInFile);
    key.WriteBool(QStringLiteral("UseSmartUrl"), m_bUseSmartUrl);
    key.WriteBool(QStringLiteral("UseSmartUrlFirst"), m_bUseSmartUrlFirst);
    key.WriteString(QStringLiteral("SaveUWFileName"), m_strSaveUWFileName);
    key.WriteNumber(QStringLiteral("UserSkill"), m_nUserSkill);
    key.WriteBool(QStringLiteral("UseColorMap"), m_bUseColorMap);
    key.WriteNumber(QStringLiteral("ColorPreserved"), m_crPreserved);
    key.WriteNumber(QStringLiteral("ColorUnknown"), m_crUnknown);
    key.WriteBool(QStringLiteral("TranslateDeliveredSource"), m_bTranslateDeliveredSource);
    key.WriteString(QStringLiteral("KeepTags"), m_strKeepTags);
    key.WriteString(QStringLiteral("KeepClasses"), m_strKeepClasses);
    // A full disk must not pass for a saved sheet.
    return batch.Commit() == ERROR_SUCCESS;
}

} // namespace lingwin
