/*
 * Holds the options sheet's working copy of the settings. The constructor copies them from
 * COptions and the page-parameter store, and the setters keep dependent fields consistent.
 * Validate names the first bad value and its page, and Accept writes the copy back, saves it and
 * announces the history size. ApplyTranslationRule holds the rule that saving unknown words to a
 * file needs clear choice 0 and that smart URLs need a store. The store may be null, and each use
 * checks it.
 */
#include "app/OptionsSheetModel.h"

#include "app/Options.h"
#include "app/PromptService.h"
#include "lingwin/StringTable.h"
#include "mt/EngineInterfaces.h"
#include "mt/HtmlFormatter.h"

namespace lingwin {

namespace {
constexpr unsigned IDS_CLEAR_HISTORY = 107;
constexpr unsigned IDS_NEED_FILE_NAME = 32771;
constexpr unsigned IDS_INT_RANGE = 61715;
} // namespace

COptionsSheetModel::COptionsSheetModel(const COptions& options, mt::IPageParamStore* store)
    : m_pStore(store) {
    // Nonzero values become 1 so the sheet's two-choice controls get index 0 or 1. The history
    // size is pulled into its allowed range.
    m_nSearchInWeb = options.m_nSearchInWeb ? 1 : 0;
    m_nHistorySize = ClampHistorySize(options.m_nHistorySize);
    m_bReTransAfterChgWords = options.m_bReTransAfterChgWords;
    m_bReTransAfterChgDir = options.m_bReTransAfterChgDir;
    m_nClearIndex = options.m_bClearUW ? 0 : 1;
    m_bSaveUWInFile = options.m_bSaveUWInFile;
    m_strSaveUWFileName = options.m_strSaveUWFileName;
    m_bUseSmartUrl = options.m_bUseSmartUrl;
    m_nUserSkill = options.m_nUserSkill ? 1 : 0;
    m_bTranslateDeliveredSource = options.m_bTranslateDeliveredSource;
    m_strKeepTags = options.m_strKeepTags;
    m_strKeepClasses = options.m_strKeepClasses;
    m_bUseColorMap = options.m_bUseColorMap;
    m_crPreserved = options.m_crPreserved;
    m_crUnknown = options.m_crUnknown;
    if (m_pStore)
        m_nKeepDays = m_pStore->GetKeepDays();
    // Stored options may break the sheet's rules, for example SaveUWInFile set while ClearUW is
    // off. Such fields are switched off here.
    ApplyTranslationRule();
}

DWORD COptionsSheetModel::ClampHistorySize(DWORD size) {
    if (size < kMinHistorySize)
        return kMinHistorySize;
    // Sizes below the minimum are raised to it, and sizes above the maximum are lowered to it.
    return size > kMaxHistorySize ? kMaxHistorySize : size;
}

// Which translation-page controls are usable. The file name is usable only when clearing (index 0)
// and saving to a file are both on. The days field needs a store with smart URLs on.
COptionsSheetModel::CTranslationEnabling COptionsSheetModel::TranslationEnabling() const {
    CTranslationEnabling e;
    e.saveInFile = m_nClearIndex == 0;
    e.fileName = e.saveInFile && m_bSaveUWInFile;
    e.smartUrl = IsStoreAvailable();
    e.keepDays = IsStoreAvailable() && m_bUseSmartUrl;
    return e;
}

void COptionsSheetModel::ApplyTranslationRule() {
    if (m_nClearIndex != 0)
        m_bSaveUWInFile = false;
    if (!IsStoreAvailable())
        m_bUseSmartUrl = false;
}

void COptionsSheetModel::SetClearIndex(int index) {
    m_nClearIndex = index == 0 ? 0 : 1;
    ApplyTranslationRule();
}

bool COptionsSheetModel::SetSaveInFile(bool checked) {
    // Saving to a file can only be turned on while choice 0 is selected. A true result tells the
    // caller a file name is still needed.
    m_bSaveUWInFile = checked && m_nClearIndex == 0;
    return m_bSaveUWInFile && m_strSaveUWFileName.isEmpty();
}

void COptionsSheetModel::BrowseCancelled() {
    // Cancelling the browse without a name turns saving to a file back off.
    if (m_strSaveUWFileName.isEmpty())
        m_bSaveUWInFile = false;
    ApplyTranslationRule();
}

COptionsSheetModel::CRefusal COptionsSheetModel::Validate() const {
    CRefusal r;
    // Checks run in this order and the first failure is returned: keep days (only with a store),
    // file name, tag names, class names. The range message puts the two bounds into the
    // string-table format.
    if (IsStoreAvailable() && (m_nKeepDays < kMinKeepDays || m_nKeepDays > kMaxKeepDays)) {
        r.refused = true;
        r.page = TranslationPage;
        r.message = FormatString(LoadString(IDS_INT_RANGE),
                                 {QString::number(kMinKeepDays), QString::number(kMaxKeepDays)});
        return r;
    }
    // A name of blanks only names no file either.
    if (m_bSaveUWInFile && m_strSaveUWFileName.trimmed().isEmpty()) {
        r.refused = true;
        r.page = TranslationPage;
        r.message = LoadString(IDS_NEED_FILE_NAME);
        return r;
    }
    QString bad;
    // bad receives the offending name, which the message quotes. The same variable is reused for
    // the class check.
    if (!mt::ParseKeepNames(m_strKeepTags, mt::KeepNameKind::Tag, nullptr, &bad)) {
        r.refused = true;
        r.page = TranslationPage;
        r.field = KeepTagsField;
        r.message = QStringLiteral("«%1» — не имя тега. Имя тега состоит из латинских букв, цифр и дефисов и "
                                   "начинается с буквы (например: code, kbd, my-widget); имена разделяются "
                                   "пробелами или запятыми.")
                        .arg(bad);
        return r;
    }
    if (!mt::ParseKeepNames(m_strKeepClasses, mt::KeepNameKind::Class, nullptr, &bad)) {
        r.refused = true;
        r.page = TranslationPage;
        r.field = KeepClassesField;
        r.message =
            QStringLiteral("«%1» — не имя класса. Имя класса пишется без точки, «#», скобок, кавычек и "
                           "других знаков селекторов (например: notranslate, source-code); имена "
                           "разделяются пробелами или запятыми.")
                .arg(bad);
    }
    return r;
}

bool COptionsSheetModel::Accept(COptions& options, CRegistry& registry, CRefusal* refusal) const {
    // Nothing is written to options unless every check passes; the refusal is handed out either
    // way when the caller asks for it.
    const CRefusal r = Validate();
    if (refusal)
        *refusal = r;
    if (r.refused)
        return false;
    options.m_nSearchInWeb = m_nSearchInWeb;
    // Clamped again so the saved size is within range whatever the field holds.
    options.m_nHistorySize = ClampHistorySize(m_nHistorySize);
    options.m_bUseSmartUrl = m_bUseSmartUrl;
    if (m_pStore)
        m_pStore->SetKeepDays(m_nKeepDays); // an engine error keeps its old days; the rest is still saved
    options.m_bSaveUWInFile = m_bSaveUWInFile;
    options.m_strSaveUWFileName = m_strSaveUWFileName;
    options.m_bReTransAfterChgDir = m_bReTransAfterChgDir;
    options.m_bReTransAfterChgWords = m_bReTransAfterChgWords;
    options.m_bClearUW = m_nClearIndex == 0;
    options.m_nUserSkill = m_nUserSkill;
    options.m_bTranslateDeliveredSource = m_bTranslateDeliveredSource;
    // Stored as the engine reads them: each name once, apart by a space.
    QStringList names;
    // ParseKeepNames turns the already validated text into a list, and join makes it
    // space-separated.
    mt::ParseKeepNames(m_strKeepTags, mt::KeepNameKind::Tag, &names);
    options.m_strKeepTags = names.join(QLatin1Char(' '));
    mt::ParseKeepNames(m_strKeepClasses, mt::KeepNameKind::Class, &names);
    options.m_strKeepClasses = names.join(QLatin1Char(' '));
    options.m_bUseColorMap = m_bUseColorMap;
    options.m_crPreserved = m_crPreserved;
    options.m_crUnknown = m_crUnknown;
    options.Save(registry);
    // The visited-pages list gets the new clamped size.
    options.NotifyHistorySizeChanged(int(options.m_nHistorySize));
    return true;
}

bool COptionsSheetModel::ClearHistory(COptions& options, IPromptService& prompts) {
    if (prompts.Ask(LoadString(IDS_CLEAR_HISTORY), IPromptService::YesNo, IPromptService::Question) !=
        IPromptService::AnswerYes)
        return false;
    // A size of 0 tells the visited-pages list to clear itself; the stored history size stays as
    // it is.
    options.NotifyHistorySizeChanged(0);
    return true;
}

void COptionsSheetModel::ClearPageMemory(IPromptService& prompts) const {
    if (!m_pStore)
        return;
    // Page parameters are cleared without asking. Only a store that also implements the
    // translation memory interface gets the second question.
    m_pStore->ClearAll();
    auto* memory = dynamic_cast<mt::ITranslationMemory*>(m_pStore);
    if (!memory)
        return;
    // The warning appears only when the user agreed and the clear call reported failure.
    if (prompts.Ask(QStringLiteral("Очистить также память переведённых фрагментов текста?"), IPromptService::YesNo,
                    IPromptService::Question) == IPromptService::AnswerYes &&
        FAILED(memory->ClearMemory()))
        prompts.Tell(QStringLiteral("Не удалось очистить память переведённых фрагментов текста."),
                     IPromptService::Warning);
}

} // namespace lingwin
