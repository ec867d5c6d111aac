#pragma once

#include <platform/RegistryTypes.h>

#include <QString>

namespace lingwin {

class COptions;
class CRegistry;
class IPromptService;
namespace mt {
class IPageParamStore;
}

// What the options sheet shows and how its controls depend on each other,
// without the windows: the sheet copies the options in when it is built,
// edits this copy, and copies it back out only when the user accepts it.
class COptionsSheetModel {
public:
    enum Page { GeneralPage = 0, TranslationPage = 1, ColorsPage = 2, PageCount = 3 };

    static constexpr DWORD kMinHistorySize = 1;
    static constexpr DWORD kMaxHistorySize = 32000;
    static constexpr int kMinKeepDays = 1;
    static constexpr int kMaxKeepDays = 999;
    static constexpr int kDefaultKeepDays = 7;            // when there is no per-page store
    static constexpr DWORD kStandardPreserved = 0x008000; // COLORREF
    static constexpr DWORD kStandardUnknown = 0x0000FF;   // COLORREF

    // `store` may be null: the per-page settings are then disabled and left alone.
    COptionsSheetModel(const COptions& options, mt::IPageParamStore* store);

    // "Разное"
    DWORD m_nSearchInWeb = 1; // 0: search page, 1: "Поиск в Web" dialog
    DWORD m_nHistorySize = 50;
    // A typed size as the field shows it after losing the focus.
    static DWORD ClampHistorySize(DWORD size);

    // "Перевод"
    BOOL m_bReTransAfterChgWords = false;
    BOOL m_bReTransAfterChgDir = false;
    int m_nClearIndex = 0; // 0: "Очищать при переводе новой страницы", 1: "Не очищать"
    BOOL m_bSaveUWInFile = false;
    QString m_strSaveUWFileName;
    BOOL m_bUseSmartUrl = false;
    int m_nKeepDays = kDefaultKeepDays;
    DWORD m_nUserSkill = 0;
    BOOL m_bTranslateDeliveredSource = false;
    QString m_strKeepTags;    // "Не переводить теги:"
    QString m_strKeepClasses; // "Не переводить элементы классов:"

    // "Цвета"
    BOOL m_bUseColorMap = false;
    DWORD m_crPreserved = kStandardPreserved;
    DWORD m_crUnknown = kStandardUnknown;

    bool IsStoreAvailable() const { return m_pStore != nullptr; }

    // Which controls of "Перевод" are enabled.
    struct CTranslationEnabling {
        bool saveInFile = false; // "Сохранять в файле"
        bool fileName = false;   // the file edit and "Browse..."
        bool smartUrl = false; // "Запоминать параметры перевода для каждой страницы"
        bool keepDays = false; // the days edit and its label
    };
    CTranslationEnabling TranslationEnabling() const;
    // Keeps the values consistent with the enabling: "Не очищать" unchecks
    // "Сохранять в файле", no store turns SmartURL off.
    void ApplyTranslationRule();
    void SetClearIndex(int index);
    // True when the file dialog should open now (checked with no name yet).
    bool SetSaveInFile(bool checked);
    // The file dialog was cancelled: without a name there is nothing to save to.
    void BrowseCancelled();
    void BrowseChose(const QString& path) { m_strSaveUWFileName = path; }

    // Whether the colour buttons and their labels are enabled.
    bool ColorsEnabled() const { return m_bUseColorMap; }

    // Why OK cannot close the sheet, and on which page to say it.
    enum Field { NoField, KeepTagsField, KeepClassesField };
    struct CRefusal {
        bool refused = false;
        Page page = GeneralPage;
        QString message;
        Field field = NoField; // the field to put right, where it is one of these
    };
    CRefusal Validate() const;

    // Validates, then writes everything back, sets the store's days, saves the
    // options and tells the history its size. False (nothing written) when
    // refused; `refusal` says why.
    bool Accept(COptions& options, CRegistry& registry, CRefusal* refusal = nullptr) const;

    // "Очистить": after a Yes to string 107, the history is told to empty
    // itself at once. True when it was.
    static bool ClearHistory(COptions& options, IPromptService& prompts);
    // "&Очистить память": at once, without a question; errors are ignored.
    // Forgets the pages' parameters, then offers to forget the engine's
    // memory of translated segments too, where the engine keeps one.
    void ClearPageMemory(IPromptService& prompts) const;

private:
    mt::IPageParamStore* m_pStore;
};

} // namespace lingwin
