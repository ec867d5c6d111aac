#pragma once

#include <QString>

namespace lingwin {

class CRegistry;

// Copies the machine-wide settings into the user's key, adding only what the
// user does not have yet. Returns the number of values copied.
int SeedUserSettings(CRegistry& registry);

} // namespace lingwin
