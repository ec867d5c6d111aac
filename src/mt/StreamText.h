#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QSet>

#include <cstdint>

namespace lingwin::mt {

// The pipeline's stream format: text with the special characters escaped by
// a backslash, and superblanks "[...]" that every stage passes through
// untouched (markup, line breaks, our markers). A "." right before an empty
// superblank "[]" is a sentence end the formatter added, not the text's.
// A word-bound blank "[[...]]" before a word travels with it through the
// stages; the HTML formatter uses them to follow formatted words.
// Words in order of first appearance, each once.
struct CWordList {
    QStringList words;
    QSet<QString> seen;
    void Add(const QString& word);
};

struct CStreamToken {
    bool blank = false; // a superblank or a word-bound blank "[[...]]"; raw includes the brackets
    QByteArray raw;
};

QList<CStreamToken> TokenizeStream(const QByteArray& stream);
QByteArray EscapeStreamText(const QString& text);
QString UnescapeStream(const QByteArray& raw); // text, or a superblank's inside
QByteArray MakeSuperblank(const QString& content);

// "#RRGGBB" of a COLORREF (0x00BBGGRR).
QString ColorRefToCss(std::uint32_t colorRef);

struct CMarkupStyle {
    bool html = true;
    bool useColors = false;
    std::uint32_t colorUnknown = 0x0000FF;
    std::uint32_t colorPreserved = 0x008000;
};

// The length of the name as code writes it (in Latin letters) that starts
// at `at` in a text, or 0: parts joined by dots ("os.path.join", "www.example.org"; two parts
// of two characters or more), by underscores ("read_all", "MAX_PATH",
// "__init__") or by "::" ("std::fs::read", "File::Temp", and "std::io::"
// whose end is in the next element).
qsizetype CodeNameLength(const QString& text, qsizetype at);

// Before translation: takes the characters that the engine uses as marks
// ("*", "#", "@"), names as code writes them and the reserved words out of
// the text into superblanks, so the engine never sees them and they come
// back exactly as written (reserved words coloured when asked).
QByteArray ProtectStream(const QByteArray& stream, const QStringList& reservedWords,
                         const CMarkupStyle& style);

// Cuts a stream into requests at sentence ends the formatter marked, never
// inside a superblank or a word-bound stretch; a block grows past
// `blockBytes` only until the next such point, or four times that in one
// long run of text.
QList<QByteArray> SplitStream(const QByteArray& stream, int blockBytes);
// The block size for a stream: at most `maxBlockBytes`, and small enough
// that the stream makes about `blocksPerDocument` blocks, so the stages of
// the pipeline work on different blocks at once even on a short page; never
// below a few sentences' worth unless `maxBlockBytes` itself is smaller.
int BlockBytesFor(qsizetype streamBytes, int maxBlockBytes, int blocksPerDocument);
// Cuts after every ". ", "! " or "? " (or one before a line end) in text,
// never in a superblank, an escape or a word-bound stretch: for text without
// the sentence marks the HTML formatter adds.
QList<QByteArray> SplitSentences(const QByteArray& stream);
// Every sentence of a stream apart: at the sentence marks, and inside what
// lies between them at sentence ends (plain text has no marks).
QList<QByteArray> SplitIntoSentences(const QByteArray& stream);

// After translation: the document text of one block. Marked words ("*word"
// unknown, "@word" not in the bilingual dictionary, "#word" not generated)
// lose their marks, are added to `unknown` in order of first appearance (the
// "#" ones are known words and are not) and, with colours on, are wrapped in
// the unknown-word colour.
QByteArray ReformatStream(const QByteArray& stream, const CMarkupStyle& style, CWordList* unknown);
// The same for one stretch of text (no superblanks), as HTML text when
// `escapeHtml` ("&", "<", ">" written as references).
QString ReformatStreamText(const QByteArray& raw, const CMarkupStyle& style, CWordList* unknown,
                           bool escapeHtml);

// Whether the "." at the end of a text token is one a sentence end added
// (not an escaped one).
bool EndsWithAddedPeriod(const QByteArray& raw);

// The words of a stream's text, for a block the engine gave nothing back for.
void StreamWords(const QByteArray& stream, CWordList* words);

} // namespace lingwin::mt
