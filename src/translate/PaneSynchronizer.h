#pragma once

#include "translate/DriverHost.h"

namespace lingwin {

// Brings the translation pane to the source pane's page and frame tree,
// fully loaded, polling while events are pumped.
class CPaneSynchronizer {
public:
    CPaneSynchronizer(IDriverHost& host, QStringList& translatedUrls) : m_host(host), m_translatedUrls(translatedUrls) {}

    // With `frames` false only the top documents must match (their frames
    // come with what is written into them). False when stopped, or when it
    // gave up: the translation pane's load failed, or nothing came nearer to
    // the source pane's page within the load time-out.
    bool Synchronize(bool frames = true);
    bool GaveUp() const { return m_bGaveUp; }
    void SetLoadTimeout(std::int64_t ms) { m_nLoadTimeoutMs = ms; }

    static constexpr std::int64_t kDefaultLoadTimeoutMs = 60000;

private:
    bool RecurseSynchronize(IHtmlWindow& source, IHtmlWindow& translation);
    void ForgetShown(const QString& address);

    IDriverHost& m_host;
    QStringList& m_translatedUrls;
    QStringList m_requestedUrls;
    bool m_bFrames = true;
    std::int64_t m_nLoadTimeoutMs = kDefaultLoadTimeoutMs;
    bool m_bGaveUp = false;
    int m_nFailures = 0; // failed loads counted when the last load was asked for
};

// The marker for a translation-pane document whose address cannot be read:
// it never equals a real address, so such a document is always reloaded.
inline constexpr const char* kUnknownAddress = "Zorbamel X.Y.";

} // namespace lingwin
