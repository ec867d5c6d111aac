#pragma once

#include "mt/ComponentRegistry.h"
#include "mt/EngineConfig.h"
#include "mt/EngineContext.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace lingwin::mt {

// Registers the engine's components ("VeltaCtlDirections", "VeltaFTManager",
// "VeltaPageParams", "VeltaSearch", "VeltaFontSubst", "VeltaDictEditor") over one shared engine, and returns
// that engine so the program can install its dialogs. Unregister a class afterwards to have it "cannot be
// created". `clock` dates the per-page parameters (the system clock when empty).
std::shared_ptr<CEngineContext> RegisterEngineComponents(CComponentRegistry& registry,
                                                         const CEngineConfig& config,
                                                         std::function<QDateTime()> clock = {});

} // namespace lingwin::mt
