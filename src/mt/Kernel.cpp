#include "mt/Kernel.h"

#include "mt/CtlDirections.h"
#include "mt/TranslationSettings.h"

namespace lingwin::mt {

CKernel::CKernel(std::shared_ptr<CCtlDirections> directions, int index)
    : m_directions(std::move(directions)), m_nIndex(index) {
    m_settings = std::make_shared<CTranslationSettings>(*this, m_directions->Context());
}

IDirections* CKernel::GetDirections() {
    return m_directions.get();
}

std::shared_ptr<ITranslationSettings> CKernel::GetSettings() {
    return m_settings;
}

std::int32_t CKernel::GetDirectionID() const {
    const auto& dirs = m_directions->Context().Catalog().Directions();
    return size_t(m_nIndex) < dirs.size() ? dirs[size_t(m_nIndex)].id : 0;
}

HRESULT CKernel::SetDirectionID(std::int32_t id) {
    const int index = m_directions->Context().Catalog().IndexOfId(id);
    if (index < 0)
        return E_INVALIDARG;
    return SetDirectionIndex(short(index));
}

HRESULT CKernel::SetDirectionIndex(short index) {
    if (index < 0 || index >= m_directions->GetDirectionCount())
        return E_INVALIDARG;
    m_nIndex = index;
    m_settings->DirectionChanged();
    return S_OK;
}

HRESULT CKernel::ShowDirectionDialog(bool* confirmed) {
    if (confirmed)
        *confirmed = false;
    IEngineDialogs* dialogs = m_directions->Context().Dialogs();
    return dialogs ? dialogs->ShowDirectionDialog(*this, confirmed) : E_NOTIMPL;
}

QString CKernel::ModeName() const {
    const auto& dirs = m_directions->Context().Catalog().Directions();
    return size_t(m_nIndex) < dirs.size() ? dirs[size_t(m_nIndex)].mode : QString();
}

QString CKernel::ModePath() const {
    const auto& dirs = m_directions->Context().Catalog().Directions();
    return size_t(m_nIndex) < dirs.size() ? dirs[size_t(m_nIndex)].modePath : QString();
}

} // namespace lingwin::mt
