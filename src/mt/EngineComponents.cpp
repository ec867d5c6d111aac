/*
 * Wires the engine's components into a registry. One CEngineContext is made and captured by every
 * factory, so each component created shares it and keeps it alive. CStandaloneEngine registers
 * into its own registry and creates and initializes a directions control at once. It then opens
 * kernels through that control by any name the catalog's Find accepts.
 */
#include "mt/EngineComponents.h"

#include "mt/CtlDirections.h"
#include "mt/FontSubstitution.h"
#include "mt/PageParamStore.h"
#include "mt/SearchComponent.h"
#include "mt/Translator.h"

namespace lingwin::mt {

std::shared_ptr<CEngineContext> RegisterEngineComponents(CComponentRegistry& registry,
                                                         const CEngineConfig& config,
                                                         std::function<QDateTime()> clock) {
    auto context = std::make_shared<CEngineContext>(config);
    if (!clock)
        clock = [] { return QDateTime::currentDateTimeUtc(); };
    registry.Register(QLatin1String(kDirectionsClass), [context]() -> std::shared_ptr<QObject> {
        return std::make_shared<CCtlDirections>(context);
    });
    registry.Register(QLatin1String(kFTManagerClass), [context]() -> std::shared_ptr<QObject> {
        return std::make_shared<CFTManager>(context);
    });
    registry.Register(QLatin1String(kPageParamsClass), [context, clock]() -> std::shared_ptr<QObject> {
        // The store shares the engine's database and keeps the engine alive with it.
        std::shared_ptr<CEngineDatabase> db(context, &context->Database());
        return std::make_shared<CPageParamStore>(db, clock, context->SegmentMemory());
    });
    registry.Register(QLatin1String(kSearchClass), [context]() -> std::shared_ptr<QObject> {
        return std::make_shared<CSearchComponent>(context);
    });
    registry.Register(QLatin1String(kFontSubstClass), [context]() -> std::shared_ptr<QObject> {
        return std::make_shared<CFontSubstComponent>(context);
    });
    registry.Register(QLatin1String(kDictEditorClass), [context]() -> std::shared_ptr<QObject> {
        return std::make_shared<CDictionaryEditor>(context);
    });
    return context;
}

CStandaloneEngine::CStandaloneEngine(const CEngineConfig& config)
    : m_context(RegisterEngineComponents(m_registry, config)) {
    auto directions = m_registry.Create<CCtlDirections>(QLatin1String(kDirectionsClass));
    // If the class cannot be created or its catalog cannot be refreshed, m_directions stays null
    // and OpenKernel answers E_UNEXPECTED.
    if (directions && SUCCEEDED(directions->Initialize(QStringLiteral("LINGWIN"))))
        m_directions = std::move(directions);
}

HRESULT CStandaloneEngine::OpenKernel(const QString& direction, std::shared_ptr<IKernel>* kernel) {
    if (!m_directions)
        return E_UNEXPECTED;
    const int index = m_context->Catalog().Find(direction);
    if (index < 0)
        return E_INVALIDARG;
    return m_directions->OpenKernelByIndex(short(index), kernel);
}

} // namespace lingwin::mt
