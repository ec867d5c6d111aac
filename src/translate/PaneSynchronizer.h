#pragma once

#include "translate/DriverHost.h"

namespace lingwin {

// Brings the translation pane to the source pane's page and frame tree,
// fully loaded, polling while events are pumped.
class CPaneSynchronizer {
public:
    CPaneSynchronizer(IDriverHost& host, QStringList& translatedUrls) : m_host(host), m_translatedUrls(translatedUrls) {}

    // With `frames` false only the top documents must match (their frames
    // come with what is written into them).
    bool Synchronize(bool frames = true);

private:
    bool RecurseSynchronize(IHtmlWindow& source, IHtmlWindow& translation);
    void ForgetShown(const QString& address);

    IDriverHost& m_host;
    QStringList& m_translatedUrls;
    QStringList m_requestedUrls;
    bool m_bFrames = true;
};

// The marker for a translation-pane document whose address cannot be read:
// it never equals a real address, so such a document is always reloaded.
inline constexpr const char* kUnknownAddress = "Zorbamel X.Y.";

} // namespace lingwin
