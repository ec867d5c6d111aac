#pragma once

#include <QString>

namespace lingwin::mt {

// Russian name of a language code as mode names spell it ("eng", "spa_US"
// variants keep their suffix in brackets); the code itself when unknown.
QString LanguageDisplayName(const QString& code);

// "Английский - Испанский" for "eng-spa".
QString DirectionDisplayName(const QString& modeName);

// Whether the language is normally written in Cyrillic (the target of the
// direction decides the charset of translated pages).
bool IsCyrillicLanguage(const QString& code);

// "eng" and "spa_US" from "eng-spa_US"; false unless the name is one pair.
bool SplitModeName(const QString& modeName, QString* source, QString* target);

} // namespace lingwin::mt
