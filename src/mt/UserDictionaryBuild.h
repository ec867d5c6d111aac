#pragma once

#include "mt/EngineInterfaces.h"
#include "mt/Paradigms.h"

#include <QString>

#include <vector>

namespace lingwin::mt {

// The dictionaries a pair is built from, as the pair's lttoolbox sources.
struct CUserDixSources {
    QByteArray analyser;  // source language, compiled left to right
    QByteArray bilingual; // compiled left to right
    QByteArray generator; // target language, compiled right to left
};

// Languages of a mode name: "eng-spa" -> eng, spa; "spa-eng_US" -> spa, eng.
QString SourceLanguage(const QString& mode);
QString TargetLanguage(const QString& mode);

// Checks an entry before it is stored; false with a reason for the user.
bool ValidateUserEntry(const CUserEntry& entry, QString* reason);
// The entry as the compiler sees it: a run of spaces between the words of a
// phrase is one blank, so it is kept (and listed) as one space.
void NormalizeUserEntry(CUserEntry& entry);
// The analyser, bilingual dictionary and generator a pair's mode file uses.
bool PairFiles(const QString& pairModePath, QStringList* files);

// The forms one side of an entry is compiled with: its explicit (or like)
// forms, else those the language's rules make, else the lemma alone.
std::vector<CWordForm> CompiledForms(const CUserEntry& entry, const QString& mode, bool sourceSide);

// The three dictionaries for `entries`, in a section of their own so that
// appending them never replaces the pair's `main`.
CUserDixSources MakeUserDixSources(const QString& mode, const std::vector<CUserEntry>& entries);

// Builds private copies of a pair with user entries appended and a mode file
// that uses them, in "<root>/<mode>/<hash>/". A folder is built once per
// content (pair mode file + entries); a finished folder is never changed, so a
// pipeline running from it is never disturbed, and a failed build leaves
// every earlier folder as it was.
class CUserDictionaryBuilder {
public:
    struct Result {
        bool ok = false;
        bool rebuilt = false; // false when an earlier build of the same content was reused
        QString modePath;     // the private mode file
        QString error;        // why it failed
    };

    static QString ContentHash(const QString& pairModePath, const QString& mode,
                               const std::vector<CUserEntry>& entries);
    static Result Build(const QString& root, const QString& mode, const QString& pairModePath,
                        const std::vector<CUserEntry>& entries);

    // Deletes the work folders of builds that were cut short (a killed
    // process) under `root`; a build still running keeps its folder locked.
    static void RemoveAbandonedBuilds(const QString& root);

    static const QString kSection; // the section our entries live in
};

} // namespace lingwin::mt
