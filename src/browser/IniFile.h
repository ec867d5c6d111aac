#pragma once

#include <QString>

namespace lingwin {

// The initialisation-file form used by internet shortcuts and folder
// settings ("[Section]" lines and "Key=Value" lines). Section and key names
// match without regard to letter case; a value loses surrounding blanks and
// one pair of enclosing double quotes, as the files' other readers expect.
// Files are read as UTF-8; bytes that are not UTF-8 read as U+FFFD and are
// kept as they were in the lines a write does not change.

// The value, or `defaultValue` when the file, the section or the key is missing.
QString ReadIniString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue = {});

// Sets one key, keeping every other line of an existing file; the section is
// added at the end when missing. The file is replaced whole, never left half
// written. False when it cannot be written.
bool WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value);

} // namespace lingwin
