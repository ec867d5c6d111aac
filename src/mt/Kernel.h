#pragma once

#include "mt/EngineInterfaces.h"

namespace lingwin::mt {

class CCtlDirections;
class CTranslationSettings;

// The engine opened on one direction; the direction can be changed later,
// the settings object stays the same.
class CKernel : public IKernel, public std::enable_shared_from_this<CKernel> {
public:
    CKernel(std::shared_ptr<CCtlDirections> directions, int index);

    IDirections* GetDirections() override;
    std::shared_ptr<ITranslationSettings> GetSettings() override;
    std::int32_t GetDirectionID() const override;
    HRESULT SetDirectionID(std::int32_t id) override;
    short GetDirectionIndex() const override { return short(m_nIndex); }
    HRESULT SetDirectionIndex(short index) override;
    HRESULT ShowDirectionDialog(bool* confirmed) override;

    QString ModeName() const;
    QString ModePath() const;
    CCtlDirections& Directions() { return *m_directions; }

private:
    std::shared_ptr<CCtlDirections> m_directions;
    int m_nIndex;
    std::shared_ptr<CTranslationSettings> m_settings;
};

} // namespace lingwin::mt
