#pragma once

#include <functional>
#include <map>

namespace lingwin {

// What an update handler decides for a command.
struct CCmdState {
    bool enabled = true;
    bool checked = false;
    bool radio = false; // a checked item shows a radio mark
    bool operator==(const CCmdState&) const = default;
};

// Routes every command id, alone or in a range, to its handler and its
// update handler. A command without a handler is disabled.
class CCommandTable {
public:
    using Handler = std::function<void(unsigned id)>;
    using Update = std::function<CCmdState(unsigned id)>;

    void Add(unsigned id, Handler handler, Update update = {});
    void AddRange(unsigned first, unsigned last, Handler handler, Update update = {});
    // A command whose owner is not built yet: present, always disabled.
    void AddPlaceholder(unsigned id);

    bool HasHandler(unsigned id) const;
    CCmdState State(unsigned id) const;
    // Runs the handler when the command is enabled; false otherwise.
    bool Execute(unsigned id) const;

private:
    struct Entry {
        unsigned last;
        Handler handler;
        Update update;
    };
    const Entry* Find(unsigned id) const;

    std::map<unsigned, Entry> m_entries; // by first id
};

} // namespace lingwin
