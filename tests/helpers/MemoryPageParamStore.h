#pragma once

#include <mt/EngineInterfaces.h>

#include <map>

namespace lingwin::test {

// A per-page parameter store in memory: pages match whatever their letter
// case, the kept days follow the real store's range, and it counts what was
// stored and how often it was cleared.
class CMemoryPageParamStore : public mt::IPageParamStore {
public:
    explicit CMemoryPageParamStore(int days = 7) : m_nDays(days) {}

    HRESULT Store(const QString& page, std::int32_t direction, const QString& name) override {
        m_entries[page.toCaseFolded()] = {direction, name};
        ++m_nStores;
        return S_OK;
    }
    std::optional<mt::CPageParams> Lookup(const QString& page) override {
        auto it = m_entries.find(page.toCaseFolded());
        return it == m_entries.end() ? std::nullopt : std::optional(it->second);
    }
    HRESULT ClearAll() override {
        m_entries.clear();
        ++m_nCleared;
        return S_OK;
    }
    int GetKeepDays() const override { return m_nDays; }
    HRESULT SetKeepDays(int days) override {
        if (days < 1 || days > 999)
            return E_INVALIDARG;
        m_nDays = days;
        return S_OK;
    }

    int m_nDays;
    int m_nStores = 0;
    int m_nCleared = 0;

private:
    std::map<QString, mt::CPageParams> m_entries;
};

} // namespace lingwin::test
