/*
 * Works on the engine's text stream, where "[...]" blanks and "[[...]]" word-bound blanks sit
 * between text that backslash-escapes special characters. TokenizeStream cuts a stream into blank
 * and text tokens whose raw bytes, joined, give back the input; every other routine here builds on
 * it. ProtectStream runs before translation. It wraps mark characters, code-like names and
 * reserved words in superblanks so that the stages pass them through untouched. SplitStream,
 * SplitSentences and SplitIntoSentences cut a stream into pieces and never leave a word-bound
 * stretch open. ReformatStream turns translated output back into text: it unwraps plain blanks,
 * drops word-bound ones, takes out added sentence periods, and renders marked words as plain text
 * or coloured HTML while it collects them in a CWordList.
 */
#include "mt/StreamText.h"

#include "mt/HtmlTokens.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cctype>

namespace lingwin::mt {

namespace {

// These characters get a backslash in front of them in stream text, so the engine reads them as
// text and not as syntax.
bool IsStreamSpecial(QChar c) {
    switch (c.unicode()) {
    case '[':
    case ']':
    case '^':
    case '$':
    case '@':
    case '\\':
    case '/':
    case '*':
    case '{':
    case '}':
    case '<':
    case '>':
    case '#':
        return true;
    default:
        return false;
    }
}

bool IsWordChar(QChar c) {
    // Combining marks count as word characters so that accented letters in decomposed form stay in
    // one word.
    return c.isLetterOrNumber() || c.isMark();
}

// Characters the engine puts before a word it could not handle.
bool IsMarkChar(QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

QString HtmlSpan(const QString& word, std::uint32_t color) {
    // The colour value is converted by ColorRefToCss, so it is read in the same byte order
    // described there.
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(ColorRefToCss(color), word);
}

} // namespace

QList<CStreamToken> TokenizeStream(const QByteArray& s) {
    QList<CStreamToken> tokens;
    qsizetype i = 0;
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype end) {
        if (end > textStart)
            tokens.append({false, s.mid(textStart, end - textStart)});
    };
    while (i < s.size()) {
        const char c = s[i];
        // An escaped character, "\[" for example, is skipped whole and never opens a blank; a
        // backslash at the very end can push i past the end, which the final flush clamps.
        if (c == '\\') {
            i += 2;
        } else if (c == '[' && i + 1 < s.size() && s[i + 1] == '[') {
            // A word-bound blank "[[...]]": it belongs to the word after it.
            flushText(i);
            qsizetype j = s.indexOf("]]", i + 2);
            // An unterminated "[[" runs to the end of the stream, so no bytes are lost.
            j = j < 0 ? s.size() : j + 2;
            tokens.append({true, s.mid(i, j - i)});
            i = textStart = j;
        } else if (c == '[') {
            flushText(i);
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != ']')
                j += s[j] == '\\' ? 2 : 1;
            // An unterminated "[" is clamped to the end of the stream.
            j = std::min(j + 1, s.size());
            tokens.append({true, s.mid(i, j - i)});
            i = textStart = j;
        } else {
            ++i;
        }
    }
    flushText(std::min(i, s.size()));
    return tokens;
}

QByteArray EscapeStreamText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        // For example "a[b" becomes "a\[b", and the result is UTF-8.
        if (IsStreamSpecial(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out.toUtf8();
}

QString UnescapeStream(const QByteArray& raw) {
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash drops and the next byte is kept as it is; a lone backslash at the end is
        // kept.
        if (raw[i] == '\\' && i + 1 < raw.size())
            ++i;
        out += raw[i];
    }
    return QString::fromUtf8(out);
}

QByteArray MakeSuperblank(const QString& content) {
    // Escaped as text first and encoded whole: a character outside the basic
    // plane is two QChars that only encode together.
    QString escaped;
    escaped.reserve(content.size() + 8);
    for (QChar c : content) {
        // Only brackets and backslashes are escaped inside a superblank; other special characters
        // stay bare, because a blank is not read as text.
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return '[' + escaped.toUtf8() + ']';
}

QString ColorRefToCss(std::uint32_t c) {
    // The low byte comes first: 0x00FF8040 gives "#4080FF".
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

qsizetype CodeNameLength(const QString& text, qsizetype at) {
    // Names are written in Latin letters: "ул.Ленина" is a street.
    auto nameChar = [&](qsizetype k) {
        // Only ASCII letters, digits and underscores count, so a dot between Cyrillic words never
        // makes a name.
        return k < text.size() && text[k].unicode() < 0x80 && (text[k].isLetterOrNumber() || text[k] == u'_');
    };
    // Only where a name starts: not inside a word, nor after a dot.
    if (at >= text.size() || !nameChar(at) || text[at].isDigit() ||
        (at > 0 && (IsWordChar(text[at - 1]) || text[at - 1] == u'_' || text[at - 1] == u'.')))
        return 0;
    qsizetype end = at;
    int parts = 0, longParts = 0;
    bool underscore = false, letter = false, scoped = false;
    auto scope = [&](qsizetype k) { return k + 1 < text.size() && text[k] == u':' && text[k + 1] == u':'; };
    for (;;) {
        const qsizetype from = end;
        while (nameChar(end)) {
            underscore = underscore || text[end] == u'_';
            letter = letter || text[end].isLetter();
            ++end;
        }
        ++parts;
        // Parts of one character are counted but are not long; that is what keeps "e.g" out.
        if (end - from >= 2)
            ++longParts;
        // A dot continues the name only when a name character follows, so "foo." at the end of a
        // sentence stops before the dot.
        if (end + 1 < text.size() && text[end] == u'.' && nameChar(end + 1)) {
            ++end;
        } else if (scope(end) && !(end + 2 < text.size() && text[end + 2] == u':')) {
            // "std::fs::read", "File::Temp"; and "std::io::" before the
            // element that holds the rest of the name.
            scoped = true;
            end += 2;
            // After "::" a digit or non-name character ends the scan, but the "::" stays inside
            // the length.
            if (!nameChar(end) || text[end].isDigit())
                break;
        } else {
            break;
        }
    }
    // Two parts of two characters or more: "e.g" and "U.S" stay words.
    const bool dotted = parts >= 2 && longParts >= 2;
    // Traces: "foo.bar" has two long parts and gives 7; "my_var" gives 6 by its underscore; "v1.2"
    // has one long part, no underscore and no scope, so it gives 0.
    return (dotted || underscore || scoped) && letter ? end - at : 0;
}

QByteArray ProtectStream(const QByteArray& stream, const QStringList& reservedWords,
                         const CMarkupStyle& style) {
    QSet<QString> reserved;
    for (const QString& w : reservedWords)
        reserved.insert(w.toCaseFolded());
    QByteArray out;
    out.reserve(stream.size() + stream.size() / 16);
    for (const CStreamToken& t : TokenizeStream(stream)) {
        // Blanks pass through untouched; only text tokens are unescaped, searched and escaped
        // again.
        if (t.blank) {
            out += t.raw;
            continue;
        }
        const QString text = UnescapeStream(t.raw);
        QString pending;
        auto flush = [&] {
            out += EscapeStreamText(pending);
            pending.clear();
        };
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text[i];
            if (IsMarkChar(c)) {
                // Each mark character becomes its own one-character superblank, so the stages
                // cannot read it as a mark of their own.
                flush();
                out += MakeSuperblank(QString(c));
                ++i;
            } else if (const qsizetype name = CodeNameLength(text, i); name > 0) {
                // A package, a function, a constant, a host: a name, not words.
                flush();
                out += MakeSuperblank(text.mid(i, name));
                i += name;
            } else if (IsWordChar(c) && !reserved.isEmpty()) {
                qsizetype j = i;
                while (j < text.size() && IsWordChar(text[j]))
                    ++j;
                const QString word = text.mid(i, j - i);
                if (reserved.contains(word.toCaseFolded())) {
                    flush();
                    // With HTML and colours on, the HTML span itself is what goes inside the
                    // superblank, so the reserved word comes out coloured.
                    out += MakeSuperblank(style.html && style.useColors ? HtmlSpan(word, style.colorPreserved)
                                                                        : word);
                } else {
                    pending += word;
                }
                i = j;
            } else {
                pending += c;
                ++i;
            }
        }
        flush();
    }
    return out;
}

namespace {

// Whether a token opens a word-bound stretch ("[[p0]]" up to "[[/]]"): the
// stages abort on a stretch that a cut leaves open.
bool OpensWordBound(const CStreamToken& t) {
    // "[[/]]" closes a stretch; any other "[[...]]" opens one, so a closing token sets the state
    // back to false.
    return t.blank && t.raw.startsWith("[[") && t.raw != "[[/]]";
}

} // namespace

QList<QByteArray> SplitStream(const QByteArray& stream, int blockBytes) {
    QList<QByteArray> blocks;
    const QList<CStreamToken> tokens = TokenizeStream(stream);
    QByteArray cur;
    bool inWordBound = false;
    bool lastTextEndsSentence = false;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const CStreamToken& t = tokens[k];
        cur += t.raw;
        if (t.blank && t.raw.startsWith("[["))
            inWordBound = OpensWordBound(t);
        if (const QByteArray end = t.blank ? QByteArray() : t.raw.trimmed(); !end.isEmpty()) {
            // A ".", "!" or "?" that is escaped belongs to the text and does not count as a
            // sentence end.
            lastTextEndsSentence = (end.endsWith('.') || end.endsWith('!') || end.endsWith('?')) &&
                                   !end.endsWith("\\.") && !end.endsWith("\\!") && !end.endsWith("\\?");
        }
        // No cut happens below blockBytes or inside a word-bound stretch, however long the stretch
        // is.
        if (cur.size() < blockBytes || inWordBound)
            continue;
        // A sentence end the deformatter added: "." then "[]".
        const bool sentenceEnd =
            t.blank && t.raw == "[]" && k > 0 && !tokens[k - 1].blank && tokens[k - 1].raw.endsWith('.');
        // In one long run of text, after a sentence where there is one.
        const bool tooLong = cur.size() >= 4 * qsizetype(blockBytes) && t.blank &&
                             (lastTextEndsSentence || cur.size() >= 16 * qsizetype(blockBytes));
        if (sentenceEnd || tooLong) {
            blocks.append(cur);
            cur.clear();
        }
    }
    // An empty stream still yields one empty block, so callers always get at least one.
    if (!cur.isEmpty() || blocks.isEmpty())
        blocks.append(cur);
    return blocks;
}

int BlockBytesFor(qsizetype streamBytes, int maxBlockBytes, int blocksPerDocument) {
    constexpr qsizetype kMinBlockBytes = 256;
    // A blocksPerDocument of 0 or less counts as 1.
    const qsizetype share = streamBytes / std::max(1, blocksPerDocument);
    // 10000 bytes over 4 blocks gives 2500, capped at maxBlockBytes; 600 bytes over 4 gives 150,
    // raised to 256.
    return int(std::min<qsizetype>(maxBlockBytes, std::max(kMinBlockBytes, share)));
}

QList<QByteArray> SplitSentences(const QByteArray& stream) {
    QList<QByteArray> pieces;
    qsizetype start = 0;
    qsizetype base = 0; // tokens follow each other without gaps
    bool inWordBound = false;
    for (const CStreamToken& t : TokenizeStream(stream)) {
        if (t.blank && t.raw.startsWith("[["))
            inWordBound = OpensWordBound(t);
        // Blanks and word-bound stretches are never searched for sentence ends.
        if (!t.blank && !inWordBound) {
            // The i + 1 bound needs a following byte, so a period at the very end of a token never
            // splits there.
            for (qsizetype i = 0; i + 1 < t.raw.size(); ++i) {
                const char c = t.raw[i];
                if (c == '\\') {
                    ++i; // an escaped character is never a sentence end
                    continue;
                }
                if ((c == '.' || c == '!' || c == '?') && (t.raw[i + 1] == ' ' || t.raw[i + 1] == '\n')) {
                    // The piece keeps the punctuation and the space or newline after it: "Hi. Yo"
                    // gives "Hi. " and "Yo".
                    const qsizetype end = base + i + 2;
                    pieces.append(stream.mid(start, end - start));
                    start = end;
                }
            }
        }
        base += t.raw.size();
    }
    // A stream with no sentence ends comes back whole as one piece, including when it is empty.
    if (start < stream.size() || pieces.isEmpty())
        pieces.append(stream.mid(start));
    return pieces;
}

QList<QByteArray> SplitIntoSentences(const QByteArray& stream) {
    QList<QByteArray> sentences;
    // A block size of 1 cuts at every added sentence end; the pieces are then split again at "."
    // followed by a space inside the text.
    for (const QByteArray& piece : SplitStream(stream, 1))
        sentences += SplitSentences(piece);
    return sentences;
}

void CWordList::Add(const QString& word) {
    // Empty words and repeats are ignored, and first-seen order is kept.
    if (word.isEmpty() || seen.contains(word))
        return;
    seen.insert(word);
    words.append(word);
}

// The stream's own sentence end added this "."; a dot after an escaped
// backslash ("\\\\.") is one too, only "\\." is the text's.
bool EndsWithAddedPeriod(const QByteArray& raw) {
    if (!raw.endsWith('.'))
        return false;
    qsizetype backslashes = 0;
    // Counts the backslashes directly before the dot; an odd count means the dot itself is
    // escaped.
    for (qsizetype i = raw.size() - 2; i >= 0 && raw[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

namespace {

QString PlainOrHtml(const QString& text, bool escapeHtml) {
    return escapeHtml ? EscapeHtmlText(text) : text;
}

} // namespace

QString ReformatStreamText(const QByteArray& raw, const CMarkupStyle& style, CWordList* unknown,
                           bool escapeHtml) {
    QString out;
    // Marks are bare characters; escaped ones are the text's own.
    qsizetype i = 0;
    QByteArray plain;
    auto flushPlain = [&] {
        out += PlainOrHtml(UnescapeStream(plain), escapeHtml);
        plain.clear();
    };
    auto startsWord = [&](qsizetype at) {
        // A letter follows: the mark of the word it starts.
        if (at >= raw.size())
            return false;
        const QString next = QString::fromUtf8(raw.mid(at, 4));
        return !next.isEmpty() && next[0].isLetter();
    };
    while (i < raw.size()) {
        char c = raw[i];
        qsizetype markLength = 1;
        // Escaped bytes normally pass through to the plain text whole, and a mark after them is
        // never read.
        if (c == '\\' && i + 1 < raw.size()) {
            // The text's own marks never reach the engine (they are taken
            // out before), so an escaped one before a word is the engine's:
            // some stages write "@word" as "\@word".
            const char d = raw[i + 1];
            // After a space or punctuation ("(\@subject"), not inside a word
            // ("a\@b" is an address's own character).
            const unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(raw[i - 1]);
            // The byte before the backslash has to be ASCII and not alphanumeric, an underscore or
            // a backslash; at the start of the stream it counts as a space.
            const bool wordStart = before < 0x80 && !std::isalnum(before) && before != '_' && before != '\\';
            // "(\@word" counts as a mark before "word"; "a\@b" and "\@ " stay text.
            if ((d == '*' || d == '@' || d == '#') && wordStart && startsWord(i + 2)) {
                c = d;
                markLength = 2;
            } else {
                plain += raw.mid(i, 2);
                i += 2;
                continue;
            }
        }
        if (c == '*' || c == '@' || c == '#') {
            flushPlain();
            qsizetype j = i + markLength;
            QByteArray wordRaw;
            while (j < raw.size()) {
                if (raw[j] == '\\' && j + 1 < raw.size()) {
                    wordRaw += raw.mid(j, 2);
                    j += 2;
                    continue;
                }
                const char d = raw[j];
                // The marked word runs up to whitespace or the next mark; escaped pairs inside it
                // are kept and unescaped afterwards.
                if (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '*' || d == '@' || d == '#')
                    break;
                wordRaw += d;
                ++j;
            }
            // The word ends where word characters end (punctuation after it is not part of it).
            const QString full = UnescapeStream(wordRaw);
            qsizetype w = 0;
            // A hyphen or apostrophe stays inside the word only when a word character follows:
            // "*don't," gives the word "don't" and the rest ",".
            while (w < full.size() && (IsWordChar(full[w]) ||
                                       ((full[w] == QLatin1Char('-') || full[w] == QLatin1Char('\'')) &&
                                        w + 1 < full.size() && IsWordChar(full[w + 1]))))
                ++w;
            const QString word = full.left(w);
            const QString rest = full.mid(w);
            // Words marked with "#" are neither collected nor coloured; "*" and "@" words are
            // both.
            if (c != '#' && unknown)
                unknown->Add(word);
            // When escapeHtml is set, the word is escaped before the span wraps it, so the markup
            // of the span is not escaped.
            if (c != '#' && style.html && style.useColors && !word.isEmpty())
                out += HtmlSpan(PlainOrHtml(word, escapeHtml), style.colorUnknown);
            else
                out += PlainOrHtml(word, escapeHtml);
            out += PlainOrHtml(rest, escapeHtml);
            i = j;
            continue;
        }
        plain += c;
        ++i;
    }
    flushPlain();
    return out;
}

QByteArray ReformatStream(const QByteArray& stream, const CMarkupStyle& style, CWordList* unknown) {
    const QList<CStreamToken> tokens = TokenizeStream(stream);
    QString out;
    out.reserve(stream.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const CStreamToken& t = tokens[k];
        if (t.blank) {
            // A plain blank gives back its unescaped inside, so "[\[x]" becomes "[x"; word-bound
            // blanks vanish.
            if (!t.raw.startsWith("[["))
                out += UnescapeStream(t.raw.mid(1, t.raw.size() - 2));
            continue;
        }
        QByteArray raw = t.raw;
        // The deformatter's own sentence end goes away with its "[]".
        if (k + 1 < tokens.size() && tokens[k + 1].raw == "[]" && EndsWithAddedPeriod(raw))
            raw.chop(1);
        // Escaping is off here: ReformatStream returns stream text, not HTML.
        out += ReformatStreamText(raw, style, unknown, false);
    }
    return out.toUtf8();
}

void StreamWords(const QByteArray& stream, CWordList* words) {
    for (const CStreamToken& t : TokenizeStream(stream)) {
        if (t.blank)
            continue;
        const QString text = UnescapeStream(t.raw);
        qsizetype i = 0;
        while (i < text.size()) {
            if (!IsWordChar(text[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < text.size() && IsWordChar(text[j]))
                ++j;
            const QString w = text.mid(i, j - i);
            // Only runs with at least one letter are collected, so pure numbers such as "2024" are
            // skipped.
            if (w.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                words->Add(w);
            i = j;
        }
    }
}

} // namespace lingwin::mt
