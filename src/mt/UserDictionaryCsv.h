#pragma once

#include "mt/EngineInterfaces.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace lingwin::mt {

// User entries as CSV (UTF-8): word, part of speech, translation, gender.
// Fields may be quoted ("a, b", "say ""hi"""); a first line starting with
// "word" is a header.
struct CCsvEntry {
    int line = 0; // 1-based, as an editor shows it
    CUserEntry entry;
};

// The entries of `data`; every line that is not an entry goes to `errors` as
// "строка N: why". Blank lines are skipped.
std::vector<CCsvEntry> ReadEntriesCsv(const QByteArray& data, QStringList* errors);
QByteArray WriteEntriesCsv(const std::vector<CUserEntry>& entries); // with a header line

} // namespace lingwin::mt
