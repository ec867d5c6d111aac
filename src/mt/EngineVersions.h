#pragma once

#include "mt/EngineInterfaces.h"

#include <vector>

namespace lingwin::mt {

// The engine's components with their descriptions and versions, compiled in;
// the About box lists them.
std::vector<CComponentVersion> EngineComponentVersions();

} // namespace lingwin::mt
