#pragma once

#include <QString>

// One written form for every page address, so that pages can be compared,
// cached and remembered by it. All searches are case-sensitive.
namespace lingwin {

// Fixes the slashes after "file:", "http:" or "ftp:" to exactly two and, for
// file addresses, turns "%20" before the first "#" or "?" into blanks.
QString CorrectIEUrlBug(const QString& address);

// Decodes the first "%23" and splits at the last "#". When the base's last
// path segment has no dot and a dot occurs earlier, that segment is dropped.
struct CUrlParts {
    QString base;
    QString fragment; // with its "#", or empty
};
CUrlParts SplitFragment(const QString& address);

// CorrectIEUrlBug, then SplitFragment, then base followed by fragment.
QString NormalizeUrl(const QString& address);

// The base part of SplitFragment (without CorrectIEUrlBug).
QString StripFragment(const QString& address);

// Removes a leading "file://" (0), "http://" (1) or "ftp://" (2); a file
// address is percent-decoded first. `scheme` is -1 when none matched.
QString StripSchemePrefix(const QString& address, int* scheme = nullptr);

// The local path a "file:" address names: decoded, with its slashes fixed to
// one absolute path (the normalised form keeps only two after "file:", which
// would otherwise make "/home/..." relative). Other addresses come back as
// they are.
QString LocalPathFromAddress(const QString& address);

// An address as a page is loaded from it: a "file:" address becomes a proper
// file URL of its path that keeps its query and fragment (a page's script may
// choose what to show from them); other addresses come back as they are.
QString LoadableAddress(const QString& address);

// The address with every %-escape decoded (UTF-8, else Latin-1 bytes), for
// status texts and for turning a file address into a path.
QString DisplayUrl(const QString& address);

// Whether two document addresses name the same document.
bool SameDocumentUrl(const QString& a, const QString& b);

} // namespace lingwin
