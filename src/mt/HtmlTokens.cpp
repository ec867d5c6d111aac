/*
 * Splits an HTML string into a flat list of tokens that together cover every character, reads a
 * start tag's attributes with their offsets and decoded values, decodes and escapes character
 * references, and compares two documents by the shape of their element trees. TokenizeHtml scans
 * from one "<" to the next and classifies each construct, using StartTagEnd and TagName for start
 * tags and taking the contents of raw-text elements as one token. ParseAttributes works on a start
 * tag's raw text as TokenizeHtml returns it, and decodes each value with DecodeEntities. TreeHash
 * tokenizes a document again, rebuilds its nesting with a stack and folds it into a hash that
 * ignores sibling order; SameElementTree compares that hash together with the element count.
 */
#include "mt/HtmlTokens.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <vector>
#include <cstring>

namespace lingwin::mt {

namespace {

// One row of the named-reference table: the name as written between "&" and ";", and the single
// UTF-16 unit it decodes to.
struct CEntity {
    const char* name;
    char16_t code;
};

// DecodeEntities searches this table with std::lower_bound and strcmp, so the included rows must
// stay sorted by name in case-sensitive byte order.
constexpr CEntity kEntities[] = {
#include "mt/HtmlEntities.inc"
};

bool IsAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsHtmlSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

// A tag name stops at whitespace, ">" or "/", so "<br/>" gives "br".
bool IsNameEnd(QChar c) {
    return IsHtmlSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('/');
}

// Where a start tag ends (one past its ">"), quotes respected; -1 when the
// document ends first.
qsizetype StartTagEnd(const QString& s, qsizetype from) {
    // Null while outside a quoted value; otherwise the quote character that will close it, and any
    // ">" met before it is part of the value.
    QChar quote;
    bool inValue = false; // right after "=", where a quote opens a value
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('>'))
            return i + 1;
        if (c == QLatin1Char('=')) {
            inValue = true;
            continue;
        }
        // A quote opens a value only after "=" and any spaces. In "<a b"c>" the quote follows a
        // name character, so it is ordinary and the ">" still ends the tag.
        if (inValue && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
            inValue = false;
            continue;
        }
        // Any other non-space character ends the chance of a quoted value, so in "a=b"c" the quote
        // is plain text.
        if (!IsHtmlSpace(c))
            inValue = false;
    }
    return -1;
}

// Reads from `from` up to the first character that ends a name, then lower-cases it. Gives an
// empty string when `from` already sits on such a character or at the end.
QString TagName(const QString& s, qsizetype from) {
    qsizetype j = from;
    while (j < s.size() && !IsNameEnd(s[j]))
        ++j;
    return s.mid(from, j - from).toLower();
}

// TokenizeHtml takes the contents of these elements as one token and does not look for tags inside
// them.
bool IsRawTextElement(const QString& name) {
    return name == QLatin1String("script") || name == QLatin1String("style") ||
           name == QLatin1String("textarea") || name == QLatin1String("xmp") ||
           name == QLatin1String("title") || name == QLatin1String("plaintext");
}

} // namespace

// textStart marks where the pending text run begins. Characters that no tag claims become a single
// Text token when the next token is added, or at the end.
QList<CHtmlToken> TokenizeHtml(const QString& s) {
    QList<CHtmlToken> tokens;
    qsizetype textStart = 0;
    qsizetype i = 0;
    auto flushText = [&](qsizetype end) {
        if (end > textStart)
            tokens.append({CHtmlToken::Text, s.mid(textStart, end - textStart), {}});
    };
    // Emits the text pending before i, then the token s[i, end), and moves both i and textStart to
    // end. Every branch passes an end greater than i, so the loop always moves forward.
    auto add = [&](CHtmlToken::Kind kind, qsizetype end, const QString& name = {}) {
        flushText(i);
        tokens.append({kind, s.mid(i, end - i), name});
        i = textStart = end;
    };
    while (i < s.size()) {
        // Jumps to the next "<"; the characters in between are left for flushText.
        i = s.indexOf(QLatin1Char('<'), i);
        if (i < 0) {
            i = s.size();
            break;
        }
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        // A comment runs to the first "-->" that starts after "<!--", so "<!-->" is not closed by
        // its own dashes. An unclosed comment takes the rest of the document.
        if (s.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = s.indexOf(QLatin1String("-->"), i + 4);
            add(CHtmlToken::Comment, end < 0 ? s.size() : end + 3);
        } else if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            const qsizetype end = s.indexOf(QLatin1Char('>'), i);
            add(CHtmlToken::Other, end < 0 ? s.size() : end + 1);
        } else if (next == QLatin1Char('/') && i + 2 < s.size() && IsAsciiLetter(s[i + 2])) {
            const qsizetype end = s.indexOf(QLatin1Char('>'), i);
            add(end < 0 ? CHtmlToken::Other : CHtmlToken::EndTag, end < 0 ? s.size() : end + 1,
                TagName(s, i + 2));
        } else if (IsAsciiLetter(next)) {
            // StartTagEnd begins after the name, because a name contains no quote or ">".
            const QString name = TagName(s, i + 1);
            const qsizetype end = StartTagEnd(s, i + 1 + name.size());
            // An unclosed start tag turns the rest of the document into Other and ends tokenizing.
            if (end < 0) {
                add(CHtmlToken::Other, s.size());
                break;
            }
            add(CHtmlToken::StartTag, end, name);
            if (IsRawTextElement(name)) {
                // The close is searched case-insensitively from the end of the start tag.
                // "<script>x</SCRIPT>" gives raw text "x", and the next pass then finds the
                // closing tag as an EndTag. plaintext has no close and runs to the end.
                qsizetype close = name == QLatin1String("plaintext")
                                      ? -1
                                      : s.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
                if (close < 0)
                    close = s.size();
                // A title's text is text to translate; the others are kept.
                if (close > i)
                    add(name == QLatin1String("title") ? CHtmlToken::Text : CHtmlToken::RawText, close);
            }
        } else {
            // A "<" that starts nothing, as in "a < b", is stepped over and stays in the
            // surrounding text.
            ++i;
        }
    }
    // Flushes the trailing text after the last token, or the whole string when it holds no token.
    i = s.size();
    flushText(i);
    return tokens;
}

// Expects a start tag's raw text: starting at index 1 skips "<", and the first loop skips the tag
// name. valueStart and valueEnd are offsets into `tag` and leave out any quotes.
QList<CHtmlAttribute> ParseAttributes(const QString& tag) {
    QList<CHtmlAttribute> attrs;
    qsizetype i = 1;
    while (i < tag.size() && !IsNameEnd(tag[i]))
        ++i;
    while (i < tag.size()) {
        // Skips whitespace and stray "/" between attributes, so the slash in "<br />" yields no
        // attribute.
        while (i < tag.size() && (IsHtmlSpace(tag[i]) || tag[i] == QLatin1Char('/')))
            ++i;
        if (i >= tag.size() || tag[i] == QLatin1Char('>'))
            break;
        const qsizetype nameStart = i;
        // A name ends at whitespace, ">", "=" or "/", so "<input disabled/>" gives "disabled".
        while (i < tag.size() && !IsHtmlSpace(tag[i]) && tag[i] != QLatin1Char('>') &&
               tag[i] != QLatin1Char('=') && !(tag[i] == QLatin1Char('/') && i > nameStart))
            ++i;
        CHtmlAttribute a;
        a.name = tag.mid(nameStart, i - nameStart).toLower();
        // j looks past spaces for "=" without moving i. In "a b" the bare name a leaves i at the
        // space, and b is read on the next pass.
        qsizetype j = i;
        while (j < tag.size() && IsHtmlSpace(tag[j]))
            ++j;
        if (j < tag.size() && tag[j] == QLatin1Char('=')) {
            ++j;
            while (j < tag.size() && IsHtmlSpace(tag[j]))
                ++j;
            if (j < tag.size() && (tag[j] == QLatin1Char('"') || tag[j] == QLatin1Char('\''))) {
                const QChar q = tag[j];
                // An unclosed quote makes the value run to the end of the tag, ">" included, and i
                // is clamped to the tag's size.
                qsizetype end = tag.indexOf(q, j + 1);
                if (end < 0)
                    end = tag.size();
                a.valueStart = j + 1;
                a.valueEnd = end;
                i = std::min(end + 1, tag.size());
            } else {
                // An unquoted value ends only at whitespace or ">", so "a=b/>" gives the value
                // "b/".
                qsizetype end = j;
                while (end < tag.size() && !IsHtmlSpace(tag[end]) && tag[end] != QLatin1Char('>'))
                    ++end;
                a.valueStart = j;
                a.valueEnd = end;
                i = end;
            }
            a.value = DecodeEntities(tag.mid(a.valueStart, a.valueEnd - a.valueStart));
        }
        // The scan can start on "=", as in "<a =x>", which leaves the name empty. Its value is
        // still parsed, but the attribute is dropped.
        if (!a.name.isEmpty())
            attrs.append(a);
        // Guards the loop against a pass that consumed nothing.
        if (i == nameStart)
            ++i;
    }
    return attrs;
}

// Linear search for an exact match against the lower-cased names, returning the first of any
// duplicates. The pointer points into `attrs` and is valid only while that list is.
const CHtmlAttribute* FindAttribute(const QList<CHtmlAttribute>& attrs, QLatin1StringView name) {
    for (const CHtmlAttribute& a : attrs) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

// Returns the input unchanged when it holds no "&". Otherwise it copies the runs between
// ampersands and tries each "&" first as a numeric reference, then as a named one. On failure only
// the "&" is written, and scanning resumes right after it, so the rest is copied as written.
QString DecodeEntities(const QString& text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype amp = text.indexOf(QLatin1Char('&'), i);
        if (amp < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, amp - i);
        i = amp + 1;
        // Numeric references take at most 8 ASCII digits, decimal or hexadecimal after "x"/"X",
        // and the ";" is optional. Both "&#x41;" and "&#65" give "A".
        if (i < text.size() && text[i] == QLatin1Char('#')) {
            qsizetype j = i + 1;
            const bool hex = j < text.size() && (text[j] == QLatin1Char('x') || text[j] == QLatin1Char('X'));
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            while (j < text.size() && j - digitsStart < 8 &&
                   (hex ? std::isxdigit(text[j].unicode() < 128 ? int(text[j].unicode()) : 0)
                        : text[j].isDigit() && text[j].unicode() < 128))
                ++j;
            bool ok = false;
            const uint code = text.mid(digitsStart, j - digitsStart).toUInt(&ok, hex ? 16 : 10);
            // Refuses zero, surrogates and values past 0x10FFFF, and also "&#;", since toUInt
            // fails on an empty string; the "&" then stays literal. A code above 0xFFFF is written
            // as a surrogate pair by fromUcs4.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                i = j < text.size() && text[j] == QLatin1Char(';') ? j + 1 : j;
                continue;
            }
            out += QLatin1Char('&');
            continue;
        }
        qsizetype j = i;
        // A name is at most 10 ASCII letters or digits. Unlike numeric references it is accepted
        // only when followed by ";", so "&amp" stays as written.
        while (j < text.size() && j - i < 10 && text[j].unicode() < 128 && text[j].isLetterOrNumber())
            ++j;
        const QByteArray name = text.mid(i, j - i).toLatin1();
        // lower_bound gives the first row not less than the name, so an exact match is checked
        // afterwards.
        const CEntity* found = std::lower_bound(
            std::begin(kEntities), std::end(kEntities), name,
            [](const CEntity& e, const QByteArray& n) { return std::strcmp(e.name, n.constData()) < 0; });
        if (!name.isEmpty() && found != std::end(kEntities) && name == found->name &&
            (j < text.size() && text[j] == QLatin1Char(';'))) {
            // Each table entry holds one UTF-16 unit, so named references decode to a single unit.
            out += QChar(found->code);
            i = j + 1;
            continue;
        }
        out += QLatin1Char('&');
    }
    return out;
}

namespace {

// Replaces "&", "<", ">" and U+00A0 with references in both modes; the two quote characters only
// when `attribute` is set.
QString Escape(const QString& text, bool attribute) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case 0xA0:
            out += QLatin1String("&nbsp;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\'':
            out += attribute ? QLatin1String("&#39;") : QLatin1String("'");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString EscapeHtmlText(const QString& text) {
    return Escape(text, false);
}

QString EscapeHtmlAttribute(const QString& text) {
    return Escape(text, true);
}

// Elements that never have an end tag; TreeHash records them as leaves and never pushes them. The
// comparison is case-sensitive and relies on the lower-case names the tokenizer gives.
bool IsVoidElement(const QString& name) {
    static const char* const kVoid[] = {"area",  "base", "basefont", "bgsound", "br",     "col",
                                        "embed", "frame", "hr",      "img",     "input",  "keygen",
                                        "link",  "meta", "param",    "source",  "track",  "wbr"};
    for (const char* v : kVoid) {
        if (name == QLatin1String(v))
            return true;
    }
    return false;
}

namespace {

// Matches only the exact raw form "<span style="color:#RRGGBB">" with upper-case hex digits and
// nothing else in the tag. A span written any other way counts as an ordinary element.
bool IsColourSpan(const CHtmlToken& t) {
    static const QRegularExpression colour(QStringLiteral("^<span style=\"color:#[0-9A-F]{6}\">$"));
    return t.name == QLatin1String("span") && colour.match(t.raw).hasMatch();
}

// A hash of the element tree; siblings' order does not count.
quint64 TreeHash(const QString& html, qsizetype* elements) {
    const QList<CHtmlToken> tokens = TokenizeHtml(html);
    // One open element: its name for matching end tags, the hash of its name and attribute names,
    // its finished child hashes, and whether it is a colour span whose children belong to its
    // parent.
    struct Node {
        QString name;
        quint64 self;
        std::vector<quint64> kids;
        bool transparent;
    };
    std::vector<Node> stack;
    // The bottom entry stands for the document. The end-tag search stops above it and the final
    // loop leaves it, so close always has a parent to append to.
    stack.push_back({QString(), 1469598103934665603ULL, {}, false});
    *elements = 0;
    // Pops the top element, sorts its child hashes so sibling order does not count, and folds them
    // into its own hash. A transparent span passes its children up unchanged, so wrapping words in
    // colour spans leaves the tree hash as it was.
    auto close = [&] {
        Node node = std::move(stack.back());
        stack.pop_back();
        std::sort(node.kids.begin(), node.kids.end());
        quint64 h = node.self;
        for (quint64 k : node.kids)
            h = (h ^ k) * 1099511628211ULL + 0x9E3779B97F4A7C15ULL;
        if (node.transparent)
            stack.back().kids.insert(stack.back().kids.end(), node.kids.begin(), node.kids.end());
        else
            stack.back().kids.push_back(h);
    };
    for (const CHtmlToken& t : tokens) {
        if (t.kind == CHtmlToken::StartTag) {
            QStringList names;
            for (const CHtmlAttribute& a : ParseAttributes(t.raw))
                names << a.name;
            names.sort();
            // An element's own hash covers its name and sorted attribute names but not values. "<a
            // href=x>" and "<a href=y>" hash alike, as do "<a x y>" and "<a y x>".
            const quint64 self = qHash(t.name + QLatin1Char(' ') + names.join(QLatin1Char(' ')), 7);
            const bool transparent = IsColourSpan(t);
            // Colour spans are left out of the count just as they are left out of the hash.
            if (!transparent)
                ++*elements;
            // Void elements are counted and hashed but never opened, so "</br>" finds nothing to
            // close and is ignored.
            if (IsVoidElement(t.name)) {
                stack.back().kids.push_back(self);
                continue;
            }
            stack.push_back({t.name, self, {}, transparent});
        } else if (t.kind == CHtmlToken::EndTag) {
            // Searches down for the nearest open element of the same name, looking at most 1023
            // entries below the top. An end tag with no match there, or with none down to the
            // document entry, is ignored.
            qsizetype k = qsizetype(stack.size()) - 1;
            while (k > 0 && stack[size_t(k)].name != t.name && qsizetype(stack.size()) - k < 1024)
                --k;
            if (k > 0 && stack[size_t(k)].name != t.name)
                continue;
            if (k <= 0)
                continue;
            // Closes the matched element and everything opened after it, which are treated as its
            // unclosed children.
            while (qsizetype(stack.size()) > k)
                close();
        }
    }
    // Elements still open at the end are closed as if their end tags were present.
    while (stack.size() > 1)
        close();
    std::sort(stack.back().kids.begin(), stack.back().kids.end());
    // The document's top-level hashes are sorted and folded starting from zero.
    quint64 h = 0;
    for (quint64 k : stack.back().kids)
        h = (h ^ k) * 1099511628211ULL + 1;
    return h;
}

} // namespace

// Different trees can still produce equal hashes, so true means the trees very likely match. The
// element counts add a second check.
bool SameElementTree(const QString& a, const QString& b) {
    qsizetype na = 0, nb = 0;
    const quint64 ha = TreeHash(a, &na);
    const quint64 hb = TreeHash(b, &nb);
    return na == nb && ha == hb;
}

} // namespace lingwin::mt
