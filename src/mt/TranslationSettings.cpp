/*
 * Holds one kernel direction's translation settings: the chosen template name, an access level and
 * a collection of unknown words, with a user-dictionaries object that uses this object as its
 * host. Template lists, reserved words and template edits go to CEngineData for the kernel's
 * current mode name. Create, rename and delete publish a change through the engine context only on
 * S_OK; as a template observer, this object follows a rename or deletion of its own template in
 * its mode. Dialog requests go to the context's dialogs, or return E_NOTIMPL when there are none.
 */
#include "mt/TranslationSettings.h"

#include "mt/CtlDirections.h"
#include "mt/EngineContext.h"
#include "mt/Kernel.h"

namespace lingwin::mt {

// Members are initialised in declaration order, so m_context is read from m_kernel after the move
// into it, and m_data opens on that context's database; the user dictionaries receive *this while
// it is still being built.
CTranslationSettings::CTranslationSettings(std::shared_ptr<CKernelState> kernel)
    : m_kernel(std::move(kernel)), m_context(m_kernel->directions->Context()), m_data(m_context.Database()),
      m_unknown(std::make_shared<CUnknownWords>()),
      m_userDictionaries(std::make_unique<CUserDictionaries>(*this)) {
    // Starts on the mode's first template, or an empty name when the mode has none.
    DirectionChanged();
    m_context.AddTemplateObserver(this);
}

CTranslationSettings::~CTranslationSettings() {
    m_context.RemoveTemplateObserver(this);
}

void CTranslationSettings::AdjustToTemplateChange(const CTemplateChange& change) {
    if (change.mode != ModeName())
        return;
    // A rename carries the old name: if template "A" is renamed to "B" and "A" was chosen, the
    // choice becomes "B". A deletion of the chosen template falls back instead.
    if (!change.previousName.isEmpty() && m_strTemplate == change.previousName)
        m_strTemplate = change.name;
    else if (change.deleted && m_strTemplate == change.name)
        DirectionChanged(); // the first template again
}

// Returns E_UNEXPECTED without a mode, and E_INVALIDARG if any listed name is not one of the
// direction's user dictionaries; an empty list passes. Only S_OK is published, so S_FALSE or a
// failure from the data layer notifies no observer.
HRESULT CTranslationSettings::CreateTemplate(const QString& name, const QStringList& dictionaries) {
    const QString mode = ModeName();
    if (mode.isEmpty())
        return E_UNEXPECTED;
    const QStringList known = m_userDictionaries->List();
    for (const QString& d : dictionaries) {
        if (!known.contains(d))
            return E_INVALIDARG;
    }
    const HRESULT hr = m_data.CreateTemplate(mode, name, dictionaries);
    if (hr == S_OK)
        m_context.PublishTemplateChange(mode, name);
    return hr;
}

HRESULT CTranslationSettings::RenameTemplate(const QString& from, const QString& to) {
    const QString mode = ModeName();
    // Names are not checked here; the old name goes along with the publish so an observer holding
    // it can follow the rename.
    const HRESULT hr = m_data.RenameTemplate(mode, from, to);
    if (hr == S_OK)
        m_context.PublishTemplateChange(mode, to, from);
    return hr;
}

HRESULT CTranslationSettings::DeleteTemplate(const QString& name) {
    const QString mode = ModeName();
    const HRESULT hr = m_data.DeleteTemplate(mode, name);
    // Published with no previous name and the deleted flag set, which AdjustToTemplateChange
    // answers by returning to the first template.
    if (hr == S_OK)
        m_context.PublishTemplateChange(mode, name, QString(), true);
    return hr;
}

void CTranslationSettings::DirectionChanged() {
    const auto list = m_data.Templates(m_kernel->ModeName());
    m_strTemplate = list->Count() > 0 ? list->Item(0)->Name() : QString();
}

QString CTranslationSettings::GetDirectionName() const {
    return m_kernel->directions->GetDirectionName(short(m_kernel->index));
}

HRESULT CTranslationSettings::SetTemplate(const QString& name) {
    const auto list = m_data.Templates(m_kernel->ModeName());
    // Matching is exact. On E_INVALIDARG the current choice stays as it was.
    for (short i = 0; i < list->Count(); ++i) {
        if (list->Item(i)->Name() == name) {
            m_strTemplate = name;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CTranslationSettings::SetAccessLevel(long level) {
    // Zero is accepted; no upper bound is checked.
    if (level < 0)
        return E_INVALIDARG;
    m_nAccessLevel = level;
    return S_OK;
}

std::shared_ptr<ITemplateList> CTranslationSettings::GetTemplates() const {
    return m_data.Templates(m_kernel->ModeName());
}

// Looks the chosen name up in a fresh list. Returns an empty list when no template is chosen or
// the chosen one is no longer listed.
QStringList CTranslationSettings::ConnectedDictionaries() const {
    const auto list = m_data.Templates(m_kernel->ModeName());
    for (short i = 0; i < list->Count(); ++i) {
        if (list->Item(i)->Name() == m_strTemplate)
            return list->Item(i)->Dictionaries();
    }
    return {};
}

// Counts only the chosen template's dictionaries, not every user dictionary of the direction.
short CTranslationSettings::GetUserDictionaryCount() const {
    return short(ConnectedDictionaries().size());
}

IUserDictionaries* CTranslationSettings::GetUserDictionaries() {
    return m_userDictionaries.get();
}

QStringList CTranslationSettings::GetReservedWords() const {
    return m_data.ReservedWords(m_kernel->ModeName());
}

HRESULT CTranslationSettings::AddReservedWord(const QString& word) {
    return m_data.AddReservedWord(m_kernel->ModeName(), word);
}

HRESULT CTranslationSettings::RemoveReservedWord(const QString& word) {
    return m_data.RemoveReservedWord(m_kernel->ModeName(), word);
}

QString CTranslationSettings::ModeName() const {
    return m_kernel->ModeName();
}

QString CTranslationSettings::PairModePath() const {
    return m_kernel->ModePath();
}

// Unlike PairModePath, this may build a copy of the pair that holds the connected entries, so it
// can take a while and writes to the database.
QString CTranslationSettings::ModePath() {
    return m_userDictionaries->ResolveModePath();
}

HRESULT CTranslationSettings::ShowReservedWords() {
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->ShowReservedWords(*this) : E_NOTIMPL;
}

HRESULT CTranslationSettings::ShowUnknownWords() {
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->ShowUnknownWords(*this) : E_NOTIMPL;
}

HRESULT CTranslationSettings::EditTemplates() {
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->EditTemplates(*this) : E_NOTIMPL;
}

// The out pointer is cleared first, so a caller sees null when there are no dialogs.
HRESULT CTranslationSettings::ShowDictionaries(long flags, std::shared_ptr<IDictionary>* dictionary) {
    if (dictionary)
        dictionary->reset();
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->ShowDictionaries(*this, flags, dictionary) : E_NOTIMPL;
}

HRESULT CTranslationSettings::ShowEntry(const QString& word) {
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->ShowEntry(*this, word) : E_NOTIMPL;
}

HRESULT CTranslationSettings::ReserveWord(const QString& word) {
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->ReserveWord(*this, word) : E_NOTIMPL;
}

HRESULT CTranslationSettings::SelectTemplate(bool* confirmed) {
    // Starts as false, so it is never left unset when the call returns E_NOTIMPL.
    if (confirmed)
        *confirmed = false;
    IEngineDialogs* d = m_context.Dialogs();
    return d ? d->SelectTemplate(*this, confirmed) : E_NOTIMPL;
}

} // namespace lingwin::mt
