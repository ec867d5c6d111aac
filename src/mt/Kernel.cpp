/*
 * Implements a kernel: a direction index kept in a state object shared with the translation
 * settings, plus a list of event sinks that are told of template changes. Direction data are
 * looked up by index in the engine context's catalog on every call. Changing the index through
 * SetDirectionIndex or SetDirectionID therefore changes what ModeName, ModePath and DirectionId
 * report, and the settings are told through DirectionChanged. The constructor registers the kernel
 * as a template observer of the context, and the destructor removes it.
 */
#include "mt/Kernel.h"

#include "mt/CtlDirections.h"
#include "mt/TranslationSettings.h"

#include <algorithm>

namespace lingwin::mt {

namespace {

// Returns null for an index outside the catalog; a negative index also fails, because the cast to
// size_t makes it huge. Callers then answer with an empty string or 0.
const CDirectionInfo* Info(const CKernelState& state) {
    const auto& dirs = state.directions->Context().Catalog().Directions();
    return size_t(state.index) < dirs.size() ? &dirs[size_t(state.index)] : nullptr;
}

} // namespace

QString CKernelState::ModeName() const {
    const CDirectionInfo* info = Info(*this);
    return info ? info->mode : QString();
}

QString CKernelState::ModePath() const {
    const CDirectionInfo* info = Info(*this);
    return info ? info->modePath : QString();
}

std::int32_t CKernelState::DirectionId() const {
    const CDirectionInfo* info = Info(*this);
    return info ? info->id : 0;
}

// m_state is declared before m_settings, so it is built first and the settings receive the shared
// state.
CKernel::CKernel(std::shared_ptr<CCtlDirections> directions, int index)
    : m_state(std::make_shared<CKernelState>(CKernelState{std::move(directions), index})),
      m_settings(std::make_shared<CTranslationSettings>(m_state)) {
    Context().AddTemplateObserver(this);
}

CKernel::~CKernel() {
    Context().RemoveTemplateObserver(this);
}

CEngineContext& CKernel::Context() {
    return m_state->directions->Context();
}

HRESULT CKernel::Advise(IKernelEvents* sink) {
    if (!sink)
        return E_POINTER;
    // A sink advised twice gets S_FALSE and is still held once, so one Unadvise removes it.
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
        return S_FALSE;
    m_sinks.push_back(sink);
    return S_OK;
}

HRESULT CKernel::Unadvise(IKernelEvents* sink) {
    const auto it = std::find(m_sinks.begin(), m_sinks.end(), sink);
    if (it == m_sinks.end())
        return E_INVALIDARG;
    m_sinks.erase(it);
    return S_OK;
}

void CKernel::TemplateChanged(const CTemplateChange& change) {
    // A sink may unadvise itself or another while it is told.
    const std::vector<IKernelEvents*> sinks = m_sinks;
    for (IKernelEvents* sink : sinks) {
        // Skips any sink that an earlier sink unadvised during this loop.
        if (std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end())
            sink->TemplateChanged(change.directionId, change.name);
    }
}

HRESULT CKernel::SaveAsTemplate() {
    IEngineDialogs* dialogs = Context().Dialogs();
    if (!dialogs)
        return E_NOTIMPL;
    QString name;
    bool confirmed = false;
    const HRESULT asked = dialogs->AskTemplateName(*m_settings, &name, &confirmed);
    if (FAILED(asked))
        return asked;
    if (!confirmed)
        return S_FALSE;
    // Any result other than S_OK, S_FALSE included, stops before the new template is selected.
    const HRESULT hr = m_settings->CreateTemplate(name.trimmed(), m_settings->ConnectedDictionaries());
    if (hr != S_OK)
        return hr;
    return m_settings->SetTemplate(name.trimmed());
}

IDirections* CKernel::GetDirections() {
    return m_state->directions.get();
}

std::shared_ptr<ITranslationSettings> CKernel::GetSettings() {
    return m_settings;
}

std::int32_t CKernel::GetDirectionID() const {
    return m_state->DirectionId();
}

HRESULT CKernel::SetDirectionID(std::int32_t id) {
    // Maps the id to a catalog index; SetDirectionIndex then checks that index against the
    // direction count.
    const int index = m_state->directions->Context().Catalog().IndexOfId(id);
    if (index < 0)
        return E_INVALIDARG;
    return SetDirectionIndex(short(index));
}

HRESULT CKernel::SetDirectionIndex(short index) {
    if (index < 0 || index >= m_state->directions->GetDirectionCount())
        return E_INVALIDARG;
    m_state->index = index;
    m_settings->DirectionChanged();
    return S_OK;
}

HRESULT CKernel::ShowDirectionDialog(bool* confirmed) {
    // Cleared first so it reads false when no dialog can be shown.
    if (confirmed)
        *confirmed = false;
    IEngineDialogs* dialogs = m_state->directions->Context().Dialogs();
    return dialogs ? dialogs->ShowDirectionDialog(*this, confirmed) : E_NOTIMPL;
}

} // namespace lingwin::mt
