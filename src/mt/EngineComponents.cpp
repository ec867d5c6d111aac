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
        return std::make_shared<CPageParamStore>(db, clock);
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

} // namespace lingwin::mt
