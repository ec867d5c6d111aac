#include "lingwin/StringTable.h"

#include <unordered_map>

namespace lingwin {

namespace {

struct Entry {
    unsigned id;
    const char* text; // UTF-8
};

// Grows with the windows that use it; keep ids in ascending order.
constexpr Entry kStrings[] = {
    {32782, "TypedURLs"},
    {57344, "Lingwin"},
};

} // namespace

QString LoadString(unsigned id) {
    static const std::unordered_map<unsigned, QString> table = [] {
        std::unordered_map<unsigned, QString> t;
        for (const Entry& e : kStrings)
            t.emplace(e.id, QString::fromUtf8(e.text));
        return t;
    }();
    auto it = table.find(id);
    return it == table.end() ? QString() : it->second;
}

} // namespace lingwin
