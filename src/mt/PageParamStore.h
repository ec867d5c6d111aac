#pragma once

#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace lingwin::mt {

// Remembers the direction and template each page was last translated with.
// Addresses compare without regard to letter case. Entries older than the
// kept days are ignored and purged on look-up.
class CPageParamStore : public QObject, public IPageParamStore {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kDefaultKeepDays = 7;

    CPageParamStore(std::shared_ptr<CEngineDatabase> db, Clock clock);

    HRESULT Store(const QString& pageAddress, std::int32_t direction, const QString& templateName) override;
    std::optional<CPageParams> Lookup(const QString& pageAddress) override;
    HRESULT ClearAll() override;
    int GetKeepDays() const override;
    HRESULT SetKeepDays(int days) override;

private:
    std::shared_ptr<CEngineDatabase> m_db;
    Clock m_clock;
};

} // namespace lingwin::mt
