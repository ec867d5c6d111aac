#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace lingwin {

// The language a page says it is written in (`<html lang>`, a
// Content-Language header or meta element), set against the direction's
// source language. Nothing is changed by it: the window only tells the user.
class CDeclaredLanguage {
public:
    // The primary language of a declaration, as the engine's direction names
    // spell languages ("eng" for "en-GB", "EN", "eng" or "en, de"); empty
    // when nothing usable is declared ("", "x-klingon", "*", "und").
    static QString Code(const QString& declared);

    // Whether a direction, named as the menus show it ("Английский -
    // Испанский"), translates from the language of `code`.
    static bool Fits(const QString& directionName, const QString& code);

    // The Russian name of the language of `code` ("английский"); the code
    // itself when it has none.
    static QString Name(const QString& code);

    // The order to offer directions in: those that fit `code` first, each
    // group in its own order. Indices into `directionNames`.
    static std::vector<int> Order(const QStringList& directionNames, const QString& code);
};

} // namespace lingwin
