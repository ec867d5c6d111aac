#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineInterfaces.h"

#include <vector>

namespace lingwin::mt {

class CCtlDirections;
class CTranslationSettings;

// The direction a kernel is on, shared with its settings so that settings
// handed out stay valid after the kernel is released.
struct CKernelState {
    std::shared_ptr<CCtlDirections> directions;
    int index = 0;

    QString ModeName() const;
    QString ModePath() const;
    std::int32_t DirectionId() const;
};

// The engine opened on one direction; the direction can be changed later,
// the settings object stays the same.
// Its sinks hear of template changes made through any kernel of the engine.
class CKernel : public IKernel,
                public ITemplateSaver,
                public ITemplateObserver,
                public std::enable_shared_from_this<CKernel> {
public:
    CKernel(std::shared_ptr<CCtlDirections> directions, int index);
    ~CKernel() override;
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    IDirections* GetDirections() override;
    std::shared_ptr<ITranslationSettings> GetSettings() override;
    std::int32_t GetDirectionID() const override;
    HRESULT SetDirectionID(std::int32_t id) override;
    short GetDirectionIndex() const override { return short(m_state->index); }
    HRESULT SetDirectionIndex(short index) override;
    HRESULT ShowDirectionDialog(bool* confirmed) override;
    HRESULT Advise(IKernelEvents* sink) override;
    HRESULT Unadvise(IKernelEvents* sink) override;

    HRESULT SaveAsTemplate() override;

    void AdjustToTemplateChange(const CTemplateChange&) override {}
    void TemplateChanged(const CTemplateChange& change) override;

private:
    CEngineContext& Context();

    std::vector<IKernelEvents*> m_sinks;
    std::shared_ptr<CKernelState> m_state;
    std::shared_ptr<CTranslationSettings> m_settings;
};

} // namespace lingwin::mt
