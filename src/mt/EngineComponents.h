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

class CCtlDirections;

// The engine as a program without the window uses it: registered in a
// registry of its own, with its directions read.
class CStandaloneEngine {
public:
    explicit CStandaloneEngine(const CEngineConfig& config);

    bool IsOpen() const { return m_directions != nullptr; } // false when the engine data cannot be opened
    CComponentRegistry& Registry() { return m_registry; }
    CEngineContext& Context() { return *m_context; }
    CCtlDirections& Directions() { return *m_directions; }
    // The kernel of a direction named by mode, display name or id:
    // E_INVALIDARG when there is no such direction, else what opening it gave.
    HRESULT OpenKernel(const QString& direction, std::shared_ptr<IKernel>* kernel);

private:
    CComponentRegistry m_registry;
    std::shared_ptr<CEngineContext> m_context;
    std::shared_ptr<CCtlDirections> m_directions;
};

} // namespace lingwin::mt
