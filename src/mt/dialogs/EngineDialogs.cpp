/*
 * Implements the engine's dialog interface with Qt Widgets. Each call builds one modal dialog on
 * the stack and runs it with exec. The dialog is parented to whatever window the parent function
 * returns at that moment. Calls that hand back a value first check their out-pointers and return
 * E_POINTER if any is null. Otherwise each method returns S_OK whether the user confirmed or
 * cancelled, and where the interface has a bool it reports the confirmation there.
 */
#include "mt/dialogs/EngineDialogs.h"

#include "mt/dialogs/AboutDialog.h"
#include "mt/dialogs/DictionariesDialog.h"
#include "mt/dialogs/DictionaryEditor.h"
#include "mt/dialogs/DirectionDialog.h"
#include "mt/dialogs/EntryDialog.h"
#include "mt/dialogs/FontSubstitutionDialog.h"
#include "mt/dialogs/ReserveWordDialog.h"
#include "mt/dialogs/ReservedWordsDialog.h"
#include "mt/dialogs/SearchTextDialog.h"
#include "mt/dialogs/SelectTemplateDialog.h"
#include "mt/dialogs/TemplateEditor.h"
#include "mt/dialogs/TemplateNameDialog.h"
#include "mt/dialogs/UnknownWordsDialog.h"

#include <mt/EngineVersions.h>

// The flags of the dictionary dialogs are kept for the callers' sake; every
// dialog shows the same list whatever they hold.

namespace lingwin::mt::dialogs {

CEngineDialogs::CEngineDialogs(std::function<QWidget*()> parent) : m_parent(std::move(parent)) {
}

// With no parent function, or one that returns null, dialogs open without an owner window.
QWidget* CEngineDialogs::Parent() const {
    return m_parent ? m_parent() : nullptr;
}

HRESULT CEngineDialogs::ShowReservedWords(ITranslationSettings& settings) {
    CReservedWordsDialog dialog(settings, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::ShowUnknownWords(ITranslationSettings& settings) {
    // Entry dialogs opened from the list are parented to the list dialog itself. The lambda holds
    // this pointer by reference, and it is filled in once the dialog exists and before exec runs.
    CUnknownWordsDialog* self = nullptr;
    CUnknownWordsDialog dialog(
        settings,
        [&settings, &self](const QString& word) {
            // The callback reports true only when the entry dialog was accepted, which lets the
            // list tell a stored word from a cancelled one.
            return MakeEntryDialog(settings, word, self)->exec() == QDialog::Accepted;
        },
        Parent());
    self = &dialog;
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::EditTemplates(ITranslationSettings& settings) {
    CTemplateEditor dialog(settings, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::ShowDictionaries(ITranslationSettings& settings, long flags,
                                         std::shared_ptr<IDictionary>* dictionary) {
    (void)flags;
    // The output is checked before anything opens, so a null pointer shows no dialog at all.
    if (!dictionary)
        return E_POINTER;
    CDictionariesDialog dialog(settings, Parent());
    dialog.exec();
    *dictionary = dialog.Chosen();
    return S_OK;
}

HRESULT CEngineDialogs::ShowDirectionDictionaries(IDirections& directions, long flags,
                                                  std::int32_t directionId,
                                                  std::shared_ptr<IDictionary>* dictionary) {
    (void)flags;
    if (!dictionary)
        return E_POINTER;
    CDictionariesDialog dialog(directions, directionId, Parent());
    dialog.exec();
    *dictionary = dialog.Chosen();
    return S_OK;
}

HRESULT CEngineDialogs::ShowEntry(ITranslationSettings& settings, const QString& word) {
    // The dialog is owned by the temporary unique_ptr and destroyed when this statement ends,
    // after exec returns.
    MakeEntryDialog(settings, word, Parent())->exec();
    return S_OK;
}

HRESULT CEngineDialogs::ReserveWord(ITranslationSettings& settings, const QString& word) {
    CReserveWordDialog dialog(settings, word, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::SelectTemplate(ITranslationSettings& settings, bool* confirmed) {
    if (!confirmed)
        return E_POINTER;
    CSelectTemplateDialog dialog(settings, Parent());
    *confirmed = dialog.exec() == QDialog::Accepted;
    return S_OK;
}

HRESULT CEngineDialogs::ShowDirectionDialog(IKernel& kernel, bool* confirmed) {
    if (!confirmed)
        return E_POINTER;
    CDirectionDialog dialog(kernel, Parent());
    *confirmed = dialog.exec() == QDialog::Accepted;
    return S_OK;
}

HRESULT CEngineDialogs::About() {
    // -1 is passed as the direction count when no count function was set.
    CAboutDialog dialog(EngineComponentVersions(), m_directionCount ? m_directionCount() : -1, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::OpenDictionary(IUserDictionaries& dictionaries, const QString& name, bool readOnly) {
    CDictionaryEditor dialog(dictionaries, name, readOnly, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::ShowFontSubstitution(IFontSubstitutions& table) {
    CFontSubstitutionDialog dialog(table, Parent());
    dialog.exec();
    return S_OK;
}

HRESULT CEngineDialogs::AskSearchText(const QString& directionName, QString* text, bool* confirmed) {
    if (!text || !confirmed)
        return E_POINTER;
    CSearchTextDialog dialog(directionName, *text, Parent());
    *confirmed = dialog.exec() == QDialog::Accepted;
    // The caller's text is replaced only on confirmation; on cancel it keeps what was passed in.
    if (*confirmed)
        *text = dialog.Text();
    return S_OK;
}

HRESULT CEngineDialogs::AskTemplateName(ITranslationSettings& settings, QString* name, bool* confirmed) {
    if (!name || !confirmed)
        return E_POINTER;
    CTemplateNameDialog dialog(settings, *name, Parent());
    *confirmed = dialog.exec() == QDialog::Accepted;
    // As with the search text, the name passed in is the starting value and is overwritten only
    // when confirmed.
    if (*confirmed)
        *name = dialog.Name();
    return S_OK;
}

} // namespace lingwin::mt::dialogs
