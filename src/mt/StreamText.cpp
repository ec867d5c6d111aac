#include "mt/StreamText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace lingwin::mt {

namespace {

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
    return c.isLetterOrNumber() || c.isMark();
}

// Characters the engine puts before a word it could not handle.
bool IsMarkChar(QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

QString HtmlSpan(const QString& word, std::uint32_t color) {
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
        if (c == '\\') {
            i += 2;
        } else if (c == '[') {
            flushText(i);
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != ']')
                j += s[j] == '\\' ? 2 : 1;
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
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return '[' + escaped.toUtf8() + ']';
}

QString ColorRefToCss(std::uint32_t c) {
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QByteArray ProtectStream(const QByteArray& stream, const QStringList& reservedWords,
                         const CMarkupStyle& style) {
    QSet<QString> reserved;
    for (const QString& w : reservedWords)
        reserved.insert(w.toCaseFolded());
    QByteArray out;
    out.reserve(stream.size() + stream.size() / 16);
    for (const CStreamToken& t : TokenizeStream(stream)) {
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
                flush();
                out += MakeSuperblank(QString(c));
                ++i;
            } else if (IsWordChar(c) && !reserved.isEmpty()) {
                qsizetype j = i;
                while (j < text.size() && IsWordChar(text[j]))
                    ++j;
                const QString word = text.mid(i, j - i);
                if (reserved.contains(word.toCaseFolded())) {
                    flush();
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

QList<QByteArray> SplitStream(const QByteArray& stream, int blockBytes) {
    QList<QByteArray> blocks;
    const QList<CStreamToken> tokens = TokenizeStream(stream);
    QByteArray cur;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const CStreamToken& t = tokens[k];
        cur += t.raw;
        if (cur.size() < blockBytes)
            continue;
        // A sentence end the deformatter added: "." then "[]".
        const bool sentenceEnd =
            t.blank && t.raw == "[]" && k > 0 && !tokens[k - 1].blank && tokens[k - 1].raw.endsWith('.');
        const bool tooLong = cur.size() >= 4 * qsizetype(blockBytes) && t.blank;
        if (sentenceEnd || tooLong) {
            blocks.append(cur);
            cur.clear();
        }
    }
    if (!cur.isEmpty() || blocks.isEmpty())
        blocks.append(cur);
    return blocks;
}

int BlockBytesFor(qsizetype streamBytes, int maxBlockBytes, int blocksPerDocument) {
    constexpr qsizetype kMinBlockBytes = 256;
    const qsizetype share = streamBytes / std::max(1, blocksPerDocument);
    return int(std::min<qsizetype>(maxBlockBytes, std::max(kMinBlockBytes, share)));
}

QList<QByteArray> SplitSentences(const QByteArray& stream) {
    QList<QByteArray> pieces;
    qsizetype start = 0;
    qsizetype base = 0; // tokens follow each other without gaps
    for (const CStreamToken& t : TokenizeStream(stream)) {
        if (!t.blank) {
            for (qsizetype i = 0; i + 1 < t.raw.size(); ++i) {
                const char c = t.raw[i];
                if (c == '\\') {
                    ++i; // an escaped character is never a sentence end
                    continue;
                }
                if ((c == '.' || c == '!' || c == '?') && (t.raw[i + 1] == ' ' || t.raw[i + 1] == '\n')) {
                    const qsizetype end = base + i + 2;
                    pieces.append(stream.mid(start, end - start));
                    start = end;
                }
            }
        }
        base += t.raw.size();
    }
    if (start < stream.size() || pieces.isEmpty())
        pieces.append(stream.mid(start));
    return pieces;
}

void CWordList::Add(const QString& word) {
    if (word.isEmpty() || seen.contains(word))
        return;
    seen.insert(word);
    words.append(word);
}

QByteArray ReformatStream(const QByteArray& stream, const CMarkupStyle& style, CWordList* unknown) {
    const QList<CStreamToken> tokens = TokenizeStream(stream);
    QString out;
    out.reserve(stream.size());
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const CStreamToken& t = tokens[k];
        if (t.blank) {
            out += UnescapeStream(t.raw.mid(1, t.raw.size() - 2));
            continue;
        }
        QByteArray raw = t.raw;
        // The deformatter's own sentence end goes away with its "[]".
        if (k + 1 < tokens.size() && tokens[k + 1].raw == "[]" && raw.endsWith('.') && !raw.endsWith("\\."))
            raw.chop(1);
        // Marks are bare characters; escaped ones are the text's own.
        qsizetype i = 0;
        QByteArray plain;
        auto flushPlain = [&] {
            out += UnescapeStream(plain);
            plain.clear();
        };
        while (i < raw.size()) {
            const char c = raw[i];
            if (c == '\\' && i + 1 < raw.size()) {
                plain += raw.mid(i, 2);
                i += 2;
                continue;
            }
            if (c == '*' || c == '@' || c == '#') {
                flushPlain();
                qsizetype j = i + 1;
                QByteArray wordRaw;
                while (j < raw.size()) {
                    if (raw[j] == '\\' && j + 1 < raw.size()) {
                        wordRaw += raw.mid(j, 2);
                        j += 2;
                        continue;
                    }
                    const char d = raw[j];
                    if (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '*' || d == '@' || d == '#')
                        break;
                    wordRaw += d;
                    ++j;
                }
                // The word ends where word characters end (punctuation after it is not part of it).
                const QString full = UnescapeStream(wordRaw);
                qsizetype w = 0;
                while (w < full.size() && (IsWordChar(full[w]) ||
                                           ((full[w] == QLatin1Char('-') || full[w] == QLatin1Char('\'')) &&
                                            w + 1 < full.size() && IsWordChar(full[w + 1]))))
                    ++w;
                const QString word = full.left(w);
                const QString rest = full.mid(w);
                if (c != '#' && unknown)
                    unknown->Add(word);
                if (c != '#' && style.html && style.useColors && !word.isEmpty())
                    out += HtmlSpan(word, style.colorUnknown);
                else
                    out += word;
                out += rest;
                i = j;
                continue;
            }
            plain += c;
            ++i;
        }
        flushPlain();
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
            if (w.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                words->Add(w);
            i = j;
        }
    }
}

} // namespace lingwin::mt
