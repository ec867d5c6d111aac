#pragma once

#include <mt/EngineInterfaces.h>

namespace lingwin {

class CEngineClient;
class CLingwinDoc;

// Connects the document to the kernel's notifications, so the template
// editor learns whether the current template was changed.
class CDocumentSink : public mt::IKernelEvents {
public:
    CDocumentSink(CEngineClient& client, CLingwinDoc& doc) : m_client(client), m_doc(doc) {}
    ~CDocumentSink() override { Disconnect(); }
    CDocumentSink(const CDocumentSink&) = delete;
    CDocumentSink& operator=(const CDocumentSink&) = delete;

    // Failures are silent: the document then never hears of a change.
    void Connect();
    void Disconnect();
    bool IsConnected() const { return m_pKernel != nullptr; }

    void TemplateChanged(std::int32_t directionId, const QString& templateName) override;

private:
    CEngineClient& m_client;
    CLingwinDoc& m_doc;
    mt::IKernel* m_pKernel = nullptr; // the kernel advised, while connected
};

} // namespace lingwin
