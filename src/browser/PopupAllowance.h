#pragma once

namespace lingwin {

// Whether a page may open a new window. Only the user's own click or key
// opens one, a few per page at most, and never in a run nobody watches: a
// page that calls window.open by itself, or in a loop, opens nothing.
class CPopupAllowance {
public:
    static constexpr int kPerPage = 3;

    // Off for a run without anyone to see the windows.
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool Enabled() const { return m_bEnabled; }
    // A new top-level page: its own few windows.
    void NewPage() { m_nOpened = 0; }
    // Asked once per request; an allowed request counts against the page.
    bool Allow(bool userGesture);
    int Opened() const { return m_nOpened; }

private:
    bool m_bEnabled = true;
    int m_nOpened = 0;
};

} // namespace lingwin
