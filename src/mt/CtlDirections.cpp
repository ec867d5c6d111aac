/*
 * Implements the directions control over the engine context's direction catalog. Initialize must
 * first refresh the catalog; until it succeeds, the count is zero and kernel opening answers
 * E_UNEXPECTED. Indices are positions in the catalog's current list, and ids are turned into
 * indices before a kernel is made. Dialogs go to the context's dialog provider, or give E_NOTIMPL
 * when there is none.
 */
#include "mt/CtlDirections.h"

#include "mt/EngineData.h"
#include "mt/Kernel.h"

namespace lingwin::mt {

CCtlDirections::CCtlDirections(std::shared_ptr<CEngineContext> context) : m_context(std::move(context)) {
}

HRESULT CCtlDirections::Initialize(const QString& clientName) {
    m_strClient = clientName;
    // A failed refresh leaves the control uninitialized, though the client name is already kept.
    if (!m_context->Catalog().Refresh())
        return E_FAIL;
    m_bInitialized = true;
    return S_OK;
}

short CCtlDirections::GetDirectionCount() const {
    if (!m_bInitialized)
        return 0;
    // Capped at 0x7FFF because indices are shorts.
    return short(std::min<size_t>(m_context->Catalog().Directions().size(), 0x7FFF));
}

QString CCtlDirections::GetDirectionName(short index) const {
    if (index < 0 || index >= GetDirectionCount())
        return {};
    return m_context->Catalog().Directions()[size_t(index)].name;
}

HRESULT CCtlDirections::OpenKernelById(std::int32_t directionId, std::shared_ptr<IKernel>* kernel) {
    if (!kernel)
        return E_POINTER;
    if (!m_bInitialized)
        return E_UNEXPECTED;
    const int index = m_context->Catalog().IndexOfId(directionId);
    // An id that is not in the catalog, such as a pair uninstalled since, gives E_INVALIDARG.
    if (index < 0)
        return E_INVALIDARG;
    return OpenKernelByIndex(short(index), kernel);
}

HRESULT CCtlDirections::OpenKernelByIndex(short index, std::shared_ptr<IKernel>* kernel) {
    if (!kernel)
        return E_POINTER;
    if (!m_bInitialized)
        return E_UNEXPECTED;
    if (index < 0 || index >= GetDirectionCount())
        return E_INVALIDARG;
    *kernel = std::make_shared<CKernel>(shared_from_this(), index);
    return S_OK;
}

HRESULT CCtlDirections::ShowDirectionDictionaries(long flags, std::int32_t directionId,
                                                  std::shared_ptr<IDictionary>* dictionary) {
    // Cleared first, so the caller sees null whenever no dialog fills it.
    if (dictionary)
        dictionary->reset();
    IEngineDialogs* dialogs = m_context->Dialogs();
    return dialogs ? dialogs->ShowDirectionDictionaries(*this, flags, directionId, dictionary) : E_NOTIMPL;
}

HRESULT CCtlDirections::FillDirectionMenu(CMenuModel* menu, int firstId) const {
    if (!menu)
        return E_POINTER;
    for (short i = 0; i < GetDirectionCount(); ++i)
        menu->push_back({firstId + i, GetDirectionName(i)});
    return S_OK;
}

HRESULT CCtlDirections::FillTemplateMenu(CMenuModel* menu, int firstId, short directionIndex) const {
    if (!menu)
        return E_POINTER;
    if (directionIndex < 0 || directionIndex >= GetDirectionCount())
        return E_INVALIDARG;
    // Templates are looked up by the direction's mode, not by its id.
    const auto list = CEngineData(m_context->Database())
                          .Templates(m_context->Catalog().Directions()[size_t(directionIndex)].mode);
    for (short i = 0; i < list->Count(); ++i)
        menu->push_back({firstId + i, list->Item(i)->Name()});
    return S_OK;
}

HRESULT CCtlDirections::ShowAbout() {
    IEngineDialogs* dialogs = m_context->Dialogs();
    return dialogs ? dialogs->About() : E_NOTIMPL;
}

} // namespace lingwin::mt
