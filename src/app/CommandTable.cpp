/*
 * Keeps commands in a map keyed by the first id of each range, so a lookup finds the entry whose
 * range covers an id. A single command is a range of one.
 */
#include "app/CommandTable.h"

namespace lingwin {

void CCommandTable::Add(unsigned id, Handler handler, Update update) {
    AddRange(id, id, std::move(handler), std::move(update));
}

void CCommandTable::AddRange(unsigned first, unsigned last, Handler handler, Update update) {
    // Adding again with the same first id replaces the earlier entry.
    m_entries[first] = {last, std::move(handler), std::move(update)};
}

void CCommandTable::AddPlaceholder(unsigned id) {
    Add(id, [](unsigned) {}, [](unsigned) { return CCmdState{false, false, false}; });
}

const CCommandTable::Entry* CCommandTable::Find(unsigned id) const {
    // Steps back to the last entry whose first id is not above id, then checks the range end. With
    // ranges 100-109 and 200, id 105 finds 100 and matches; id 150 also finds 100 but is past 109,
    // so it gives nullptr.
    auto it = m_entries.upper_bound(id);
    if (it == m_entries.begin())
        return nullptr;
    --it;
    return id <= it->second.last ? &it->second : nullptr;
}

bool CCommandTable::HasHandler(unsigned id) const {
    const Entry* e = Find(id);
    return e && e->handler;
}

CCmdState CCommandTable::State(unsigned id) const {
    const Entry* e = Find(id);
    if (!e || !e->handler)
        return {false, false, false};
    // Without an update handler the command counts as enabled and unchecked.
    return e->update ? e->update(id) : CCmdState{};
}

bool CCommandTable::Execute(unsigned id) const {
    const Entry* e = Find(id);
    if (!e || !e->handler || !State(id).enabled)
        return false;
    e->handler(id);
    return true;
}

} // namespace lingwin
