#pragma once

#include "mt/EngineInterfaces.h"
#include "mt/Paradigms.h"

namespace lingwin::mt {

// Languages whose regular forms the user dictionaries make by rule; the
// others inflect only as a word of the pair's dictionaries.
bool HasFormRules(const QString& lang);

// The paradigm indexes of a pair's two sides: the analyser's for the source
// words, the generator's for the translations. Null where none could be read.
struct CPairParadigms {
    std::shared_ptr<const CParadigmIndex> source, target;
    QString error; // why an index is missing
};

// What the forms of one side come from.
struct CSideInflection {
    QString like;    // the word of the pair's dictionary, empty when none
    bool proposed = false; // chosen by the program, not named by the user
    std::vector<CWordForm> forms;
};

// Makes the forms of each side that inflects like a word of the pair: the
// word the entry names, else (for a language without form rules, or when
// `proposeAll`) the lemma of the same part of speech and gender with the
// longest common ending. Those sides' lines of `forms` are replaced and the
// like words set; explicit forms of a side without a like word stay. False
// with a Russian reason that names the field; the entry is unchanged then.
bool InflectEntry(CUserEntry& entry, const QString& mode, const CPairParadigms& paradigms, bool proposeAll,
                  QString* reason, CSideInflection* source = nullptr, CSideInflection* target = nullptr);

// Whether InflectEntry would look into the paradigms of one side of the pair
// for this entry (reading them costs time the first time).
bool NeedsParadigms(const CUserEntry& entry, const QString& mode, bool proposeAll, bool sourceSide);

// The field names the reasons use.
QString LikeSourceField();
QString LikeTargetField();

} // namespace lingwin::mt
