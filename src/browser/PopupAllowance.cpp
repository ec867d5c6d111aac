/*
 * Grants a new window only on a user gesture, while enabled, within the page's quota.
 */
#include "browser/PopupAllowance.h"

namespace lingwin {

bool CPopupAllowance::Allow(bool userGesture) {
    if (!m_bEnabled || !userGesture || m_nOpened >= kPerPage)
        return false;
    ++m_nOpened;
    return true;
}

} // namespace lingwin
