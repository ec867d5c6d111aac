#pragma once

#include "mt/EngineInterfaces.h"

#include <QSet>
#include <QString>

#include <map>
#include <mutex>

namespace lingwin::mt {

// The letters and tags of one compiled dictionary of a pair, as "lt-print -a"
// lists them. A word with a letter the analyser lacks never reaches the
// entry, so entries are checked against it.
struct CPairAlphabet {
    bool known = false;     // false when the dictionary could not be read: nothing is checked then
    QSet<char32_t> letters; // lower case
    QSet<QString> tags;     // "n", "vblex", ...
    // The letters of `text` the alphabet lacks, each once, in order.
    QString MissingLetters(const QString& text) const;
};

CPairAlphabet ReadPairAlphabet(const QString& binFile);

// Alphabets read once per dictionary file (and again when the file changes).
class CPairAlphabetCache {
public:
    CPairAlphabet Get(const QString& binFile);

private:
    std::mutex m_mutex;
    std::map<QString, std::pair<QString, CPairAlphabet>> m_cache; // path -> (size and time, alphabet)
};

// The analyser and generator of a pair's mode file; false when the mode has none.
bool PairDictionaryFiles(const QString& pairModePath, QString* analyser, QString* generator);

// Checks an entry against the pair it goes into: the part of speech the
// pair's analyser knows, the letters of each side's language. False with a
// Russian reason that names the field.
bool CheckEntryForPair(const CUserEntry& entry, const QString& mode, const CPairAlphabet& source,
                       const CPairAlphabet& target, QString* reason);

} // namespace lingwin::mt
