#pragma once

namespace lingwin {

class CRegistry;

// "Work offline", shared by every process of the program through the user's
// settings, so a window sees the state another window set.
class COfflineState {
public:
    explicit COfflineState(CRegistry& registry) : m_registry(registry) {}

    bool IsOffline() const;
    bool SetOffline(bool offline);

private:
    CRegistry& m_registry;
};

} // namespace lingwin
