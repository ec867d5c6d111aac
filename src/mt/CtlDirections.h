/*
 * Declares the directions control: a QObject implementing IDirections over an engine context,
 * handing out kernels that hold a pointer back to it.
 */
#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineInterfaces.h"

namespace lingwin::mt {

// The directions control: lists the installed directions and opens a kernel
// on one of them.
class CCtlDirections : public QObject,
                       public IDirections,
                       public std::enable_shared_from_this<CCtlDirections> {
    Q_OBJECT
public:
    // Each control made by the registry shares one context with the other components.
    explicit CCtlDirections(std::shared_ptr<CEngineContext> context);

    HRESULT Initialize(const QString& clientName) override;
    short GetDirectionCount() const override;
    QString GetDirectionName(short index) const override;
    HRESULT OpenKernelById(std::int32_t directionId, std::shared_ptr<IKernel>* kernel) override;
    HRESULT OpenKernelByIndex(short index, std::shared_ptr<IKernel>* kernel) override;
    HRESULT ShowDirectionDictionaries(long flags, std::int32_t directionId,
                                      std::shared_ptr<IDictionary>* dictionary) override;
    HRESULT FillDirectionMenu(CMenuModel* menu, int firstId) const override;
    HRESULT FillTemplateMenu(CMenuModel* menu, int firstId, short directionIndex) const override;
    HRESULT ShowAbout() override;

    const QString& ClientName() const { return m_strClient; }
    CEngineContext& Context() { return *m_context; }

private:
    std::shared_ptr<CEngineContext> m_context;
    // Kept by Initialize whether or not the catalog refresh succeeds.
    QString m_strClient;
    // Set only by a successful Initialize; it guards counts, names and kernel opening.
    bool m_bInitialized = false;
};

} // namespace lingwin::mt
