// User dictionary CSV: any bytes import without harm, and what was imported
// exports to a file that imports back to the same entries.
#include <mt/UserDictionaryCsv.h>

#include <cstdint>
#include <cstdlib>

using namespace lingwin::mt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList errors;
    const std::vector<CCsvEntry> read = ReadEntriesCsv(bytes, &errors);
    std::vector<CUserEntry> entries;
    for (const CCsvEntry& e : read)
        entries.push_back(e.entry);
    QStringList againErrors;
    const std::vector<CCsvEntry> again = ReadEntriesCsv(WriteEntriesCsv(entries), &againErrors);
    if (!againErrors.isEmpty() || again.size() != entries.size())
        std::abort();
    for (size_t i = 0; i < entries.size(); ++i)
        if (!(again[i].entry == entries[i]))
            std::abort();
    return 0;
}
