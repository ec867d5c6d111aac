#pragma once

#include "mt/EngineInterfaces.h"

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
