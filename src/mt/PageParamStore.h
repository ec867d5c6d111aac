#pragma once

#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"
#include "mt/SegmentMemory.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace lingwin::mt {

// Remembers the direction and template each page was last translated with.
// Addresses compare without regard to letter case. Entries older than the
// kept days are ignored and purged on look-up.
class CPageParamStore : public QObject, public IPageParamStore, public ITranslationMemory {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kDefaultKeepDays = 7;

    CPageParamStore(std::shared_ptr<CEngineDatabase> db, Clock clock,
                    std::shared_ptr<CSegmentMemory> memory = nullptr);

    HRESULT Store(const QString& pageAddress, std::int32_t direction, const QString& templateName) override;
    std::optional<CPageParams> Lookup(const QString& pageAddress) override;
    HRESULT ClearAll() override;
    int GetKeepDays() const override;
    HRESULT SetKeepDays(int days) override;
    // E_NOTIMPL when the engine keeps no memory of segments.
    HRESULT ClearMemory() override;

private:
    std::shared_ptr<CEngineDatabase> m_db;
    Clock m_clock;
    std::shared_ptr<CSegmentMemory> m_memory;
};

} // namespace lingwin::mt
