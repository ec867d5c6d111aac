/*
 * Relays the kernel's notifications to the document. Connect advises the client's current kernel
 * and keeps it; TemplateChanged hands the change on with the kernel's present direction and
 * template.
 */
#include "engine/DocumentSink.h"

#include "engine/EngineClient.h"

#include <app/LingwinDoc.h>

namespace lingwin {

void CDocumentSink::Connect() {
    // Connecting again first drops any earlier advice, so one sink is not advised twice.
    Disconnect();
    mt::IKernel* kernel = m_client.Kernel();
    if (kernel && SUCCEEDED(kernel->Advise(this)))
        m_pKernel = kernel;
}

void CDocumentSink::Disconnect() {
    if (!m_pKernel)
        return;
    // The kernel may have been replaced since; only unadvise the one advised.
    if (m_client.Kernel() == m_pKernel)
        m_pKernel->Unadvise(this);
    m_pKernel = nullptr;
}

void CDocumentSink::TemplateChanged(std::int32_t directionId, const QString& templateName) {
    mt::IKernel* kernel = m_client.Kernel();
    auto settings = kernel ? kernel->GetSettings() : nullptr;
    // Without a kernel or its settings, the change is dropped.
    if (!settings)
        return;
    m_doc.OnTemplateChanged(directionId, templateName, kernel->GetDirectionID(), settings->GetTemplate());
}

} // namespace lingwin
