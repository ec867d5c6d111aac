#include "mt/HtmlFormatter.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace lingwin::mt {

const QStringList& LeftAloneTags() {
    static const QStringList kTags = {"code", "pre", "kbd", "samp", "var", "tt", "textarea", "listing", "xmp"};
    return kTags;
}

namespace {

// Elements that format words inside a sentence.
bool IsInlineFormatting(const QString& n) {
    static const QSet<QString> kInline = {
        "a",    "abbr", "acronym", "b",    "bdi", "bdo",    "big",  "cite", "data", "del",    "dfn",
        "em",   "font", "i",       "ins",  "label", "mark", "nobr", "q",    "rp",   "rt",     "ruby",
        "s",    "small", "span",   "strike", "strong", "sub", "sup", "time", "u",   "blink"};
    return kInline.contains(n);
}

// Elements inside a sentence that hold no words of it: each is one word
// that moves with the sentence.
bool IsInlineObject(const QString& n) {
    return n == QLatin1String("img") || n == QLatin1String("wbr") || n == QLatin1String("input");
}

bool IsLeftAloneTag(const QString& n) {
    static const QSet<QString> kKeep(LeftAloneTags().cbegin(), LeftAloneTags().cend());
    return kKeep.contains(n);
}

// A run of these as one word is what the pair may keep for an element
// (an unknown word: passed through, never split or inflected).
const QByteArray kObjectWord = "Zqxvw";

// Where the word of an element stands in text of the pair's answer, with
// the mark the pair may have put before it as an unknown word; -1 when it
// is not there as a word of its own.
qsizetype FindObjectWord(const QByteArray& text, qsizetype* length) {
    for (qsizetype at = text.indexOf(kObjectWord); at >= 0; at = text.indexOf(kObjectWord, at + 1)) {
        const qsizetype end = at + kObjectWord.size();
        qsizetype start = at;
        if (start > 0 && (text[start - 1] == '*' || text[start - 1] == '#' || text[start - 1] == '@') &&
            !(start > 1 && text[start - 2] == '\\'))
            --start;
        const auto wordChar = [](char c) { return QChar::fromLatin1(c).isLetterOrNumber() || (c & 0x80); };
        if ((start > 0 && wordChar(text[start - 1])) || (end < text.size() && wordChar(text[end])))
            continue;
        *length = end - start;
        return start;
    }
    return -1;
}

// An atom for an element's word the pair kept without its mark.
constexpr int kObjectWithoutMark = -3;

// Whether a token of an answer is text that starts with a word (after the
// mark of an unknown word, if any).
bool StartsWithWord(const CStreamToken& t) {
    if (t.blank || t.raw.isEmpty())
        return false;
    QByteArray raw = t.raw.left(8);
    if (raw.startsWith('*') || raw.startsWith('#') || raw.startsWith('@'))
        raw.remove(0, 1);
    const QString first = QString::fromUtf8(raw);
    return !first.isEmpty() && first[0].isLetter();
}

// Whether the end mark at `k` stands where a word's start mark should: after
// a space, not after a word, and before a word. A word the generator leaves
// empty shifts the marks after it this way (a word glued to an element, as
// in "<code>file</code>s", comes right after the element's end mark).
bool LostStartMark(const QList<CStreamToken>& tokens, qsizetype k) {
    if (k <= 0 || k + 1 >= tokens.size() || !tokens[k].blank || tokens[k].raw != "[[/]]" ||
        !StartsWithWord(tokens[k + 1]))
        return false;
    const CStreamToken& before = tokens[k - 1];
    return !before.blank && !before.raw.isEmpty() && QChar::fromLatin1(before.raw.back()).isSpace();
}

constexpr int kMaxPlacedDepth = 32;

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

bool HasLetter(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

bool IsSpace(QChar c) {
    return c.isSpace();
}

// What a reference may not bring into the stream: characters that are
// neither text nor layout.
bool IsControlText(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n')) ||
               (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    });
}

// "[[p0; p1; t4]]": the pairs a word is in, and the element or the
// stretch of source text it stands for.
QString WordBound(const QList<int>& pairs, int object, int run = -1) {
    QStringList ids;
    for (int p : pairs)
        ids << QStringLiteral("p%1").arg(p);
    if (object >= 0)
        ids << QStringLiteral("o%1").arg(object);
    if (run >= 0)
        ids << QStringLiteral("t%1").arg(run);
    return QStringLiteral("[[") + ids.join(QStringLiteral("; ")) + QStringLiteral("]]");
}

// The text cut into (piece, is an address) in order.
QList<QPair<QString, bool>> SplitWebAddresses(const QString& text) {
    static const QRegularExpression address(QStringLiteral(
        "(?:\\b[A-Za-z][A-Za-z0-9+.-]*://|\\bwww\\.)[^\\s<>\"]+"                   // web address
        "|[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+"                         // e-mail address
        "|(?<![\\w/.])(?:~|\\.{1,2})?(?:/[\\w.+@%-]+){2,}/?"                             // path
        ));
    QList<QPair<QString, bool>> parts;
    if (!text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('@')) &&
        !text.contains(QLatin1String("www."), Qt::CaseInsensitive)) {
        parts.append({text, false});
        return parts;
    }
    qsizetype pos = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = m.capturedEnd();
        // Closing punctuation after an address belongs to the sentence.
        while (end > m.capturedStart() + 1 && QStringLiteral(".,;:!?)]'\"").contains(text[end - 1]))
            --end;
        if (m.capturedStart() > pos)
            parts.append({text.mid(pos, m.capturedStart() - pos), false});
        parts.append({text.mid(m.capturedStart(), end - m.capturedStart()), true});
        pos = end;
    }
    if (pos < text.size() || parts.isEmpty())
        parts.append({text.mid(pos), false});
    return parts;
}

// The text cut into (piece, is a name) in order: addresses, and names as
// code writes them (CodeNameLength), each one word that comes back as
// written and keeps its formatting.
QList<QPair<QString, bool>> SplitAddresses(const QString& text) {
    QList<QPair<QString, bool>> parts;
    for (const auto& [part, address] : SplitWebAddresses(text)) {
        if (address) {
            parts.append({part, true});
            continue;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const qsizetype name = CodeNameLength(part, i);
            if (name == 0)
                continue;
            if (i > from)
                parts.append({part.mid(from, i - from), false});
            parts.append({part.mid(i, name), true});
            i += name - 1;
            from = i + 1;
        }
        if (from < part.size() || parts.isEmpty())
            parts.append({part.mid(from), false});
    }
    return parts;
}

// The text cut at bars standing between phrases ("Modules | Data
// Structures | Typedefs"): (piece, is such a bar with the spaces around it).
// The pair reads across a bar as if it were not there, and joins the
// phrases on both sides into one.
const QRegularExpression& PhraseBar() {
    static const QRegularExpression bar(QStringLiteral("\\s*(?<!\\S)[|\\x{00A6}](?!\\S)\\s*"));
    return bar;
}

QList<QPair<QString, bool>> SplitAtBars(const QString& text) {
    QList<QPair<QString, bool>> parts;
    qsizetype from = 0;
    for (auto m = PhraseBar().globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        if (found.capturedStart() > from)
            parts.append({text.mid(from, found.capturedStart() - from), false});
        parts.append({found.captured(), true});
        from = found.capturedEnd();
    }
    if (from < text.size() || parts.isEmpty())
        parts.append({text.mid(from), false});
    return parts;
}

} // namespace

bool ParseKeepNames(const QString& text, KeepNameKind kind, QStringList* names, QString* bad) {
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z][A-Za-z0-9-]*$"));
    // A class is any word of the attribute, but one written as a selector
    // (".x", "#x", "[x]", "x>y") names none the user meant.
    static const QRegularExpression cls(QStringLiteral("^[^\\s.#<>\\[\\]\"'=:/()*{}\\\\]+$"));
    QStringList out;
    for (const QString& name : text.split(separators, Qt::SkipEmptyParts)) {
        if (!(kind == KeepNameKind::Tag ? tag : cls).match(name).hasMatch()) {
            if (bad)
                *bad = name;
            return false;
        }
        const QString kept = kind == KeepNameKind::Tag ? name.toLower() : name;
        if (!out.contains(kept))
            out << kept;
    }
    if (names)
        *names = out;
    return true;
}

namespace {

// Whether the first letter of the text is a small one; false without one.
bool StartsInLowerCase(const QString& text) {
    for (QChar c : text) {
        if (c.isLetter())
            return c.isLower();
    }
    return false;
}

// Makes the first letter of HTML text, outside tags and references, a
// small one where it starts a word in small letters after it ("Casa", not
// "NASA" or "X"). False when the text has no letter.
bool LowerFirstLetter(QString* html) {
    for (qsizetype i = 0; i < html->size(); ++i) {
        const QChar c = html->at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
            const qsizetype end =
                html->indexOf(c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(';'), i);
            if (end > i) {
                i = end;
                continue;
            }
        }
        if (c.isLetter()) {
            if (c.isUpper() && i + 1 < html->size() && html->at(i + 1).isLower())
                (*html)[i] = c.toLower();
            return true;
        }
    }
    return false;
}

} // namespace

struct CHtmlFormatter::Atom {
    QString html;
    QSet<int> pairs;
    int object = -1;
    int run = -1;           // the source text item it came from
    bool counts = false;    // holds words (whitespace and blanks do not)
    bool letters = false;   // a word, not only punctuation
    bool asWritten = false; // a reserved word: the source's own spelling
};

CHtmlFormatter::CHtmlFormatter(const QString& html, const CFormatterOptions& options) : m_source(html) {
    m_tokens = TokenizeHtml(html);
    Build(options);
}

void CHtmlFormatter::Build(const CFormatterOptions& options) {
    QSet<QString> keepTags;
    for (const QString& t : options.keepTags)
        keepTags.insert(t.trimmed().toLower());
    QSet<QString> keepClasses = {QStringLiteral("notranslate")};
    for (const QString& c : options.keepClasses)
        keepClasses.insert(c.trimmed());
    for (const QString& w : options.reservedWords) {
        if (!w.trimmed().isEmpty())
            m_reserved.insert(w.trimmed().toCaseFolded());
    }

    struct Open {
        QString name;
        bool translate;
    };
    std::vector<Open> stack;
    auto on = [&] { return stack.empty() || stack.back().translate; };
    auto popTo = [&](const QString& name) {
        for (qsizetype k = qsizetype(stack.size()) - 1; k >= 0 && qsizetype(stack.size()) - k < 512; --k) {
            if (stack[size_t(k)].name == name) {
                stack.resize(size_t(k));
                return;
            }
        }
    };
    // Whether an element's contents are translated; with `byTag` false,
    // whether its own attributes are: code keeps its contents, but a
    // title on it or a text box's placeholder is read like any other.
    auto translateOf = [&](const CHtmlToken& t, bool parent, bool byTag = true) {
        const QList<CHtmlAttribute> attrs = ParseAttributes(t.raw);
        bool result = parent;
        if (byTag && (IsLeftAloneTag(t.name) || keepTags.contains(t.name)))
            result = false;
        if (const CHtmlAttribute* c = FindAttribute(attrs, QLatin1StringView("class"))) {
            for (const QString& cls : c->value.split(QRegularExpression(QStringLiteral("\\s+")),
                                                     Qt::SkipEmptyParts)) {
                if (keepClasses.contains(cls))
                    result = false;
            }
        }
        if (const CHtmlAttribute* tr = FindAttribute(attrs, QLatin1StringView("translate"))) {
            const QString v = tr->value.trimmed().toLower();
            if (v == QLatin1String("no"))
                result = false;
            else if (v == QLatin1String("yes") || v.isEmpty())
                result = true;
        }
        return result;
    };

    QList<Item> seg;
    auto boundary = [&] { FlushSegment(seg); };
    // How much of a text that follows the segment so far is the end of a
    // name whose first parts came before it, up to a "::" ("std::io::" in
    // the text or element before) or a dot ("json." before a highlighted
    // "loads"); 0 when nothing is. A text that ends in the first parts of
    // such a name gives them up as a name that comes back as written.
    auto nameGoesOn = [&](const QString& text) -> qsizetype {
        for (qsizetype k = seg.size() - 1; k >= 0; --k) {
            Item& item = seg[k];
            if (item.kind == ItemKind::Open || item.kind == ItemKind::Close)
                continue;
            if (item.kind == ItemKind::Opaque && item.text.endsWith(QLatin1String("::"))) {
                // Read as the name's last scope and this text.
                return std::max<qsizetype>(0, CodeNameLength(QLatin1String("x::") + text, 0) - 3);
            }
            // A dot right after a name, then this text from a small letter
            // on: a sentence's end would have a space, and a capital after.
            static const QRegularExpression dotted(QStringLiteral("(?<![\\w.])[A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)*\\.$"));
            if (item.kind != ItemKind::Text || text.isEmpty() || !(text[0].isLower() || text[0] == u'_') ||
                text[0].unicode() >= 0x80)
                return 0;
            const QRegularExpressionMatch first = dotted.match(item.text);
            if (!first.hasMatch())
                return 0;
            const QString name = first.captured();
            const qsizetype joined = CodeNameLength(name + text, 0);
            if (joined <= name.size())
                return 0;
            const QString before = item.text.left(first.capturedStart());
            const Item opaque{ItemKind::Opaque, name, EscapeHtmlText(name), -1, -1, false, -1};
            if (before.isEmpty()) {
                item = opaque;
            } else {
                item.text = before;
                item.raw = EscapeHtmlText(before);
                seg.insert(k + 1, opaque);
            }
            return joined - name.size();
        }
        return 0;
    };
    auto fixed = [&](int t, bool translate) {
        boundary();
        m_parts.push_back({t, -1, translate, {}});
        if (translate)
            AddAttributeUnits(t);
    };

    const int n = int(m_tokens.size());
    for (int t = 0; t < n; ++t) {
        const CHtmlToken& tok = m_tokens[t];
        switch (tok.kind) {
        case CHtmlToken::Text: {
            if (!on()) {
                fixed(t, false);
                break;
            }
            // Character references join the text as the characters they
            // stand for, so "&amp;" or a no-break space moves with the words
            // around it; the output writes them as references again. Only
            // control characters stay as written, out of the pair's sight.
            const QString& raw = tok.raw;
            QString text;
            qsizetype rawStart = 0;
            auto flushText = [&](qsizetype rawEnd) {
                QList<QPair<QString, bool>> parts;
                // A name that an element cut after its "::" ("std::fs::"
                // then <span>read</span>) goes on at the start of this text.
                if (const qsizetype goesOn = rawStart == 0 ? nameGoesOn(text) : 0; goesOn > 0) {
                    parts.append({text.left(goesOn), true});
                    if (goesOn < text.size())
                        parts += SplitAddresses(text.mid(goesOn));
                } else {
                    parts = SplitAddresses(text);
                }
                const bool bars = (text.contains(QLatin1Char('|')) || text.contains(QChar(0x00A6))) &&
                                  text.contains(PhraseBar());
                if (parts.size() == 1 && !parts[0].second && !bars) {
                    seg.append({ItemKind::Text, text, raw.mid(rawStart, rawEnd - rawStart), t, t, true, -1});
                } else {
                    // Addresses, e-mail addresses, paths and code's names:
                    // each one word that comes back as written. A bar
                    // between phrases cuts the text there.
                    for (const auto& [part, address] : parts) {
                        if (address) {
                            seg.append({ItemKind::Opaque, part, EscapeHtmlText(part), -1, -1, false, -1});
                            continue;
                        }
                        const QList<QPair<QString, bool>> pieces =
                            bars ? SplitAtBars(part) : QList<QPair<QString, bool>>{{part, false}};
                        for (const auto& [piece, isBar] : pieces)
                            seg.append({ItemKind::Text, piece, EscapeHtmlText(piece), t, t, false, -1, isBar});
                    }
                }
                text.clear();
                rawStart = rawEnd;
            };
            qsizetype i = 0;
            while (i < raw.size()) {
                const qsizetype amp = raw.indexOf(QLatin1Char('&'), i);
                if (amp < 0) {
                    text += QStringView(raw).mid(i);
                    break;
                }
                text += QStringView(raw).mid(i, amp - i);
                qsizetype end = amp + 1;
                while (end < raw.size() && end - amp < 12 &&
                       (raw[end].isLetterOrNumber() || raw[end] == QLatin1Char('#')))
                    ++end;
                if (end < raw.size() && raw[end] == QLatin1Char(';'))
                    ++end;
                const QString ref = raw.mid(amp, end - amp);
                const QString decoded = DecodeEntities(ref);
                if (decoded == ref) {
                    text += QLatin1Char('&');
                    i = amp + 1;
                    continue;
                }
                if (!IsControlText(decoded)) {
                    text += decoded;
                } else {
                    flushText(amp);
                    seg.append({ItemKind::Blank, ref, ref, t, t, true, -1});
                    rawStart = end;
                }
                i = end;
            }
            flushText(raw.size());
            break;
        }
        case CHtmlToken::Comment:
            if (on() && !seg.isEmpty())
                seg.append({ItemKind::Blank, tok.raw, tok.raw, t, t, true, -1});
            else
                fixed(t, false);
            break;
        case CHtmlToken::RawText:
        case CHtmlToken::Other:
            fixed(t, false);
            break;
        case CHtmlToken::StartTag: {
            const bool parentOn = on();
            const bool childOn = translateOf(tok, parentOn);
            const bool attrsOn = translateOf(tok, parentOn, false);
            const bool isVoid = IsVoidElement(tok.name) ||
                                (tok.raw.endsWith(QLatin1String("/>")) && !IsInlineFormatting(tok.name) &&
                                 !IsLeftAloneTag(tok.name));
            if (!parentOn) {
                fixed(t, childOn);
                if (!IsVoidElement(tok.name))
                    stack.push_back({tok.name, childOn});
                break;
            }
            const bool inlineLike = IsInlineFormatting(tok.name) || IsInlineObject(tok.name) ||
                                    IsLeftAloneTag(tok.name) || keepTags.contains(tok.name);
            if (inlineLike && !isVoid && (!childOn || IsInlineObject(tok.name)) &&
                tok.name != QLatin1String("pre") && tok.name != QLatin1String("textarea")) {
                // The whole element as one word, when it ends before the block does.
                int depth = 0;
                int end = -1;
                bool turnsBackOn = false;
                for (int j = t + 1; j < n && j - t < 20000; ++j) {
                    const CHtmlToken& u = m_tokens[j];
                    if (u.kind == CHtmlToken::StartTag) {
                        if (u.name == tok.name)
                            ++depth;
                        else if (!IsInlineFormatting(u.name) && !IsInlineObject(u.name) &&
                                 !IsLeftAloneTag(u.name) && !IsVoidElement(u.name))
                            break;
                        if (u.raw.contains(QLatin1String("translate"), Qt::CaseInsensitive) &&
                            translateOf(u, false))
                            turnsBackOn = true;
                    } else if (u.kind == CHtmlToken::EndTag && u.name == tok.name) {
                        if (depth-- == 0) {
                            end = j;
                            break;
                        }
                    }
                }
                if (end >= 0 && !turnsBackOn) {
                    seg.append({ItemKind::Opaque, {}, {}, t, end, attrsOn, -1});
                    for (int j = t; j <= (childOn ? end : t); ++j) {
                        if (attrsOn && m_tokens[j].kind == CHtmlToken::StartTag)
                            AddAttributeUnits(j);
                    }
                    t = end;
                    break;
                }
            }
            if (IsInlineFormatting(tok.name) && childOn && !isVoid) {
                seg.append({ItemKind::Open, {}, {}, t, t, true, -1});
                AddAttributeUnits(t);
                stack.push_back({tok.name, childOn});
                break;
            }
            if (IsVoidElement(tok.name) && IsInlineObject(tok.name)) {
                seg.append({ItemKind::Opaque, {}, {}, t, t, attrsOn, -1});
                if (attrsOn)
                    AddAttributeUnits(t);
                break;
            }
            fixed(t, attrsOn);
            if (!IsVoidElement(tok.name))
                stack.push_back({tok.name, childOn});
            break;
        }
        case CHtmlToken::EndTag:
            if (on() && IsInlineFormatting(tok.name)) {
                seg.append({ItemKind::Close, {}, {}, t, t, true, -1});
                popTo(tok.name);
                break;
            }
            fixed(t, false);
            popTo(tok.name);
            break;
        }
    }
    boundary();

    // The stream: units in order, each after its marker.
    for (size_t u = 0; u < m_units.size(); ++u) {
        m_stream += "[lw:u" + QByteArray::number(qulonglong(u)) + "]";
        m_stream += m_units[u].stream;
        m_stream += ".[]";
    }
}

bool CHtmlFormatter::AllCodeInside(int tok) const {
    const QString& name = m_tokens[tok].name;
    if (IsVoidElement(name) || IsLeftAloneTag(name))
        return false;
    // A short look: such a reference is a few tokens long.
    constexpr int kMostTokens = 32;
    int depth = 0, code = 0;
    bool any = false;
    for (int j = tok + 1; j < int(m_tokens.size()) && j <= tok + kMostTokens; ++j) {
        const CHtmlToken& u = m_tokens[j];
        if (u.kind == CHtmlToken::StartTag && IsLeftAloneTag(u.name)) {
            ++code;
            any = true;
        } else if (u.kind == CHtmlToken::EndTag && IsLeftAloneTag(u.name)) {
            code = std::max(0, code - 1);
        } else if (u.kind == CHtmlToken::StartTag && u.name == name) {
            ++depth;
        } else if (u.kind == CHtmlToken::EndTag && u.name == name) {
            if (depth-- == 0)
                return any;
        } else if (u.kind == CHtmlToken::Text && code == 0 && HasLetter(DecodeEntities(u.raw))) {
            return false;
        }
    }
    return false;
}

void CHtmlFormatter::AddAttributeUnits(int tok) {
    const CHtmlToken& t = m_tokens[tok];
    if (t.kind != CHtmlToken::StartTag || !t.raw.contains(QLatin1Char('=')))
        return;
    const QList<CHtmlAttribute> attrs = ParseAttributes(t.raw);
    const CHtmlAttribute* type = FindAttribute(attrs, QLatin1StringView("type"));
    const QString typeValue = type ? type->value.trimmed().toLower() : QString();
    const bool buttonValue = t.name == QLatin1String("input") &&
                             (typeValue == QLatin1String("button") || typeValue == QLatin1String("submit") ||
                              typeValue == QLatin1String("reset"));
    // The title of a style sheet names the set it belongs to: a sheet whose
    // title changes after the page chose its set is switched off. A link
    // that is all code (a manual's reference to a function) has the name
    // it points to for its title.
    const bool tooltip = t.name != QLatin1String("link") && t.name != QLatin1String("style") &&
                         !(t.raw.contains(QLatin1String("title"), Qt::CaseInsensitive) && AllCodeInside(tok));
    for (int a = 0; a < attrs.size(); ++a) {
        const QString& name = attrs[a].name;
        const bool visible = (name == QLatin1String("title") && tooltip) || name == QLatin1String("alt") ||
                             name == QLatin1String("placeholder") || name == QLatin1String("aria-label") ||
                             (name == QLatin1String("value") && buttonValue);
        if (!visible || attrs[a].valueStart < 0 || !HasLetter(attrs[a].value))
            continue;
        Unit unit;
        unit.attributeTok = tok;
        unit.sourceText = attrs[a].value;
        unit.stream = EscapeStreamText(attrs[a].value);
        m_attributeUnits[tok].append({a, int(m_units.size())});
        m_units.push_back(std::move(unit));
    }
}

void CHtmlFormatter::AddRawItems(const QList<Item>& items) {
    for (const Item& it : items) {
        switch (it.kind) {
        case ItemKind::Text:
        case ItemKind::Blank:
            // Text items are cut from their token: the part as written.
            m_parts.push_back({-1, -1, false, it.raw});
            break;
        case ItemKind::Open:
        case ItemKind::Close:
            m_parts.push_back({it.tok, -1, true, {}});
            break;
        case ItemKind::Opaque:
            if (it.tok < 0)
                m_parts.push_back({-1, -1, false, it.raw});
            for (int j = it.tok; j >= 0 && j <= it.tokEnd; ++j)
                m_parts.push_back({j, -1, it.translateAttributes, {}});
            break;
        }
    }
}

void CHtmlFormatter::FlushSegment(QList<Item>& items) {
    if (items.isEmpty())
        return;
    QList<Item> seg;
    seg.swap(items);
    // Pair the inline tags; what cannot be paired inside the segment (left
    // open, closed without an opening, crossing another element) stays
    // where it stood and cuts the segment.
    const int n = int(seg.size());
    std::vector<Pair> pairs;
    std::vector<bool> bad(size_t(n), false);
    std::vector<int> open; // item indices
    for (int i = 0; i < n; ++i) {
        if (seg[i].cut)
            bad[size_t(i)] = true;
        if (seg[i].kind == ItemKind::Open) {
            open.push_back(i);
        } else if (seg[i].kind == ItemKind::Close) {
            const QString& name = m_tokens[seg[i].tok].name;
            int k = int(open.size()) - 1;
            while (k >= 0 && m_tokens[seg[open[size_t(k)]].tok].name != name)
                --k;
            if (k < 0) {
                bad[size_t(i)] = true;
                continue;
            }
            for (size_t m = size_t(k) + 1; m < open.size(); ++m)
                bad[size_t(open[m])] = true;
            const int o = open[size_t(k)];
            open.resize(size_t(k));
            // Deeper nesting than pages use stays where it stands.
            if (k >= kMaxPlacedDepth) {
                bad[size_t(o)] = true;
                bad[size_t(i)] = true;
            }
            seg[o].pair = int(pairs.size());
            seg[i].pair = int(pairs.size());
            pairs.push_back({o, i, -1, name});
        }
    }
    for (int o : open)
        bad[size_t(o)] = true;
    // Pairs nest, so a pair holding a bad tag holds it in all its ancestors.
    std::vector<int> badBefore(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        badBefore[size_t(i) + 1] = badBefore[size_t(i)] + (bad[size_t(i)] ? 1 : 0);
    for (const Pair& p : pairs) {
        if (badBefore[size_t(p.closeItem)] - badBefore[size_t(p.openItem) + 1] > 0) {
            bad[size_t(p.openItem)] = true;
            bad[size_t(p.closeItem)] = true;
        }
    }
    QList<Item> piece;
    for (int i = 0; i <= n; ++i) {
        if (i == n || bad[size_t(i)]) {
            // Renumber the pairs of the piece.
            std::vector<Pair> own;
            std::vector<int> ownOpen;
            for (Item& it : piece) {
                if (it.kind == ItemKind::Open) {
                    it.pair = int(own.size());
                    own.push_back({-1, -1, ownOpen.empty() ? -1 : ownOpen.back(), m_tokens[it.tok].name});
                    ownOpen.push_back(it.pair);
                } else if (it.kind == ItemKind::Close) {
                    it.pair = ownOpen.back();
                    ownOpen.pop_back();
                }
            }
            if (!piece.isEmpty())
                AddPiece(piece, own);
            piece.clear();
            if (i < n) {
                seg[i].pair = -1;
                AddRawItems({seg[i]});
            }
            continue;
        }
        piece.append(seg[i]);
    }
}

void CHtmlFormatter::AddPiece(QList<Item> items, std::vector<Pair> pairs) {
    // A pair with no letters inside is an object like an image: one word.
    const int n = int(items.size());
    std::vector<int> lettersBefore(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        lettersBefore[size_t(i) + 1] =
            lettersBefore[size_t(i)] + (items[i].kind == ItemKind::Text && HasLetter(items[i].text) ? 1 : 0);
    if (lettersBefore[size_t(n)] == 0) {
        AddRawItems(items);
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (items[i].kind == ItemKind::Open)
            pairs[size_t(items[i].pair)].openItem = i;
        else if (items[i].kind == ItemKind::Close)
            pairs[size_t(items[i].pair)].closeItem = i;
    }
    QList<Item> kept;
    std::vector<int> newIndex(pairs.size(), -1);
    std::vector<Pair> newPairs;
    for (int i = 0; i < n; ++i) {
        Item it = items[i];
        if (it.kind == ItemKind::Open) {
            const Pair& p = pairs[size_t(it.pair)];
            if (lettersBefore[size_t(p.closeItem)] == lettersBefore[size_t(i)]) {
                kept.append({ItemKind::Opaque, {}, {}, it.tok, items[p.closeItem].tok, true, -1});
                i = p.closeItem;
                continue;
            }
            newIndex[size_t(it.pair)] = int(newPairs.size());
            Pair np = p;
            np.parent = p.parent >= 0 ? newIndex[size_t(p.parent)] : -1;
            newPairs.push_back(np);
            it.pair = newIndex[size_t(it.pair)];
        } else if (it.kind == ItemKind::Close) {
            it.pair = newIndex[size_t(it.pair)];
        }
        kept.append(it);
    }
    for (int i = 0; i < int(kept.size()); ++i) {
        if (kept[i].kind == ItemKind::Open)
            newPairs[size_t(kept[i].pair)].openItem = i;
        else if (kept[i].kind == ItemKind::Close)
            newPairs[size_t(kept[i].pair)].closeItem = i;
    }
    Unit unit;
    unit.items = kept;
    unit.pairs = newPairs;
    for (const Item& it : kept) {
        if (it.kind == ItemKind::Text)
            unit.sourceText += it.text;
        else if (it.kind == ItemKind::Opaque)
            unit.sourceText += QLatin1Char('x');
    }
    const int index = int(m_units.size());
    unit.stream = PieceStream(unit);
    m_parts.push_back({-1, index, true, {}});
    m_units.push_back(std::move(unit));
}

QByteArray CHtmlFormatter::ProtectedText(Unit& unit, const QString& text, const QList<int>& open) const {
    if (open.isEmpty() || m_reserved.isEmpty())
        return EscapeStreamText(text);
    // Words as the stream's protection sees them: runs of letters, digits
    // and marks.
    QByteArray out;
    qsizetype pending = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && IsWordChar(text[j]))
            ++j;
        const QString word = text.mid(i, j - i);
        if (m_reserved.contains(word.toCaseFolded())) {
            out += EscapeStreamText(text.mid(pending, i - pending));
            out += "[lw:r" + QByteArray::number(qulonglong(unit.reserved.size())) + "]";
            unit.reserved.push_back({word, open});
            pending = j;
        }
        i = j;
    }
    return out + EscapeStreamText(text.mid(pending));
}

QByteArray CHtmlFormatter::PieceStream(Unit& unit) {
    unit.firstObject = m_nOpaque;
    QByteArray out;
    QList<int> open;
    // With formatting in the unit every stretch of text says where it
    // came from, so an element whose words the pair dropped or merged
    // finds the words between its neighbours. The stretches end where
    // formatting does, so no word meets a boundary it did not have.
    const bool anchors = !unit.pairs.empty();
    for (int index = 0; index < int(unit.items.size()); ++index) {
        const Item& it = unit.items[index];
        switch (it.kind) {
        case ItemKind::Open:
            open.append(it.pair);
            break;
        case ItemKind::Close:
            open.removeLast();
            break;
        case ItemKind::Blank:
            out += "[lw:b" + QByteArray::number(m_blanks.size()) + "]";
            m_blanks << it.text;
            break;
        case ItemKind::Opaque:
            out += WordBound(open, m_nOpaque++).toUtf8() + kObjectWord + "[[/]]";
            break;
        case ItemKind::Text: {
            const int run = anchors && HasLetter(it.text) ? index : -1;
            if (open.isEmpty() && run < 0) {
                out += EscapeStreamText(it.text);
                break;
            }
            // The word-bound blank goes right before the first word and
            // right after the last one.
            qsizetype a = 0;
            qsizetype b = it.text.size();
            while (a < b && IsSpace(it.text[a]))
                ++a;
            while (b > a && IsSpace(it.text[b - 1]))
                --b;
            out += EscapeStreamText(it.text.left(a));
            // One stretch per sentence, so a long paragraph can be cut
            // between sentences.
            const QByteArray bound = WordBound(open, -1, run).toUtf8();
            static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](\\s+)(?=\\S)"));
            qsizetype from = a;
            for (auto m = sentenceEnd.globalMatch(it.text.mid(0, b), a); m.hasNext();) {
                const QRegularExpressionMatch end = m.next();
                out += bound + ProtectedText(unit, it.text.mid(from, end.capturedStart(1) - from), open) +
                       "[[/]]";
                out += EscapeStreamText(end.captured(1));
                from = end.capturedEnd(1);
            }
            if (b > from)
                out += bound + ProtectedText(unit, it.text.mid(from, b - from), open) + "[[/]]";
            out += EscapeStreamText(it.text.mid(b));
            break;
        }
        }
    }
    return out;
}

QString CHtmlFormatter::EmitToken(int tok, bool translate, const std::vector<QString>& unitHtml) const {
    const CHtmlToken& t = m_tokens[tok];
    const auto found = translate ? m_attributeUnits.constFind(tok) : m_attributeUnits.constEnd();
    if (found == m_attributeUnits.constEnd())
        return t.raw;
    const QList<CHtmlAttribute> attrs = ParseAttributes(t.raw);
    QString out;
    qsizetype pos = 0;
    for (const auto& [attr, unit] : *found) {
        const CHtmlAttribute& a = attrs[attr];
        const bool quoted = a.valueStart > 0 &&
                            (t.raw[a.valueStart - 1] == QLatin1Char('"') || t.raw[a.valueStart - 1] == QLatin1Char('\''));
        out += QStringView(t.raw).mid(pos, a.valueStart - pos);
        const QString value = unitHtml[size_t(unit)];
        out += quoted ? value : QLatin1Char('"') + value + QLatin1Char('"');
        pos = a.valueEnd;
    }
    out += QStringView(t.raw).mid(pos);
    return out;
}

QString CHtmlFormatter::EmitRange(int from, int to, bool translate, const std::vector<QString>& unitHtml) const {
    QString out;
    for (int j = from; j <= to; ++j)
        out += EmitToken(j, translate, unitHtml);
    return out;
}

namespace {

QList<int> ParseIds(const QByteArray& raw, QList<int>* objects, int* run) {
    QList<int> pairs;
    const QByteArray inner = raw.mid(2, raw.size() - 4);
    for (QByteArray id : inner.split(';')) {
        id = id.trimmed();
        if (id.size() < 2)
            continue;
        bool ok = false;
        const int v = id.mid(1).toInt(&ok);
        if (!ok)
            continue;
        if (id[0] == 'p')
            pairs << v;
        else if (id[0] == 'o')
            objects->append(v);
        else if (id[0] == 't')
            *run = v;
    }
    return pairs;
}

} // namespace

QString CHtmlFormatter::AssembleAttribute(const Unit& unit, const QList<CStreamToken>& reply, bool kept,
                                          CWordList* unknown) const {
    CMarkupStyle plain;
    plain.html = false;
    QString text;
    bool keptHere = kept;
    for (qsizetype k = 0; k < reply.size(); ++k) {
        const CStreamToken& t = reply[k];
        if (t.blank) {
            if (t.raw == KeptMark() || t.raw == TranslatedMark())
                keptHere = t.raw == KeptMark();
            // Protected characters and reserved words, as written.
            else if (t.raw != "[]" && !t.raw.startsWith("[lw:") && !t.raw.startsWith("[["))
                text += UnescapeStream(t.raw.mid(1, t.raw.size() - 2));
            continue;
        }
        QByteArray raw = t.raw;
        if (k + 1 < reply.size() && reply[k + 1].raw == "[]" && EndsWithAddedPeriod(raw))
            raw.chop(1);
        if (keptHere) {
            StreamWords(raw, unknown);
            text += UnescapeStream(raw);
        } else {
            text += ReformatStreamText(raw, plain, unknown, false);
        }
    }
    if (!kept && StartsInLowerCase(unit.sourceText))
        LowerFirstLetter(&text);
    return EscapeHtmlAttribute(text);
}

std::pair<int, int> CHtmlFormatter::LostPairRange(const Unit& unit, const std::vector<Atom>& atoms,
                                                  const Neighbours& around, int pair) const {
    const Pair& p = unit.pairs[size_t(pair)];
    const int leftItem = around.left[size_t(p.openItem)];
    const int rightItem = around.right[size_t(p.closeItem)];
    const Span left = leftItem >= 0 ? around.spans[size_t(leftItem)] : Span{};
    const Span right = rightItem >= 0 ? around.spans[size_t(rightItem)] : Span{};
    // Nothing around it was placed either: no ground for a guess.
    if (left.first < 0 && right.first < 0)
        return {-1, -1};
    const int replyAtoms = around.replyAtoms;
    int lo = -1; // the stretch between the neighbours, both ends excluded
    int hi = replyAtoms;
    if (left.first >= 0 && right.first >= 0) {
        if (left.last < right.first) {
            lo = left.last;
            hi = right.first;
        } else if (right.last < left.first) {
            lo = right.last;
            hi = left.first;
        } else {
            return {-1, -1};
        }
    } else if (left.first >= 0) {
        lo = left.last;
    } else {
        hi = right.first;
    }
    // Words the element can hold without changing the tree: in exactly its
    // ancestors, not in another element.
    QSet<int> ancestors;
    for (int q = p.parent; q >= 0; q = unit.pairs[size_t(q)].parent)
        ancestors.insert(q);
    auto fits = [&](int i) {
        const Atom& a = atoms[size_t(i)];
        return a.letters && a.object < 0 && a.pairs == ancestors;
    };
    int from = -1;
    int to = -1;
    for (int i = lo + 1; i < hi; ++i) {
        if (fits(i)) {
            if (from < 0)
                from = i;
            to = i + 1;
        } else if (atoms[size_t(i)].counts && from >= 0) {
            break;
        }
    }
    if (from >= 0)
        return {from, to};
    // Nothing between them: the word went into a neighbour, the one after
    // it where there is one (an auxiliary into its verb, an article into
    // its noun). Where that word belongs to another element, this one
    // stays empty at the place the words left for it.
    if (hi < replyAtoms)
        return fits(hi) ? std::pair{hi, hi + 1} : std::pair{hi, hi};
    return fits(lo) ? std::pair{lo, lo + 1} : std::pair{lo + 1, lo + 1};
}

QList<QByteArray> CHtmlFormatter::SplitAtUnits(const QByteArray& stream) {
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype at = stream.indexOf("[lw:u", 1); at >= 0; at = stream.indexOf("[lw:u", at + 1)) {
        pieces << stream.mid(from, at - from);
        from = at;
    }
    pieces << stream.mid(from);
    return pieces;
}

bool CHtmlFormatter::MarksLost(const QByteArray& answer) {
    const QList<CStreamToken> tokens = TokenizeStream(answer);
    for (qsizetype k = 0; k + 1 < tokens.size(); ++k)
        if (LostStartMark(tokens, k))
            return true;
    return false;
}

QString CHtmlFormatter::AssemblePiece(const Unit& unit, const QList<CStreamToken>& reply, bool kept,
                                      const CMarkupStyle& style, CWordList* unknown, bool safe,
                                      const std::vector<QString>& unitHtml) const {
    const int firstObject = unit.firstObject;
    int objects = 0;
    for (const Item& it : unit.items) {
        if (it.kind == ItemKind::Opaque)
            ++objects;
    }
    std::vector<int> objectItem;
    for (int i = 0; i < int(unit.items.size()); ++i) {
        if (unit.items[i].kind == ItemKind::Opaque)
            objectItem.push_back(i);
    }
    auto objectHtml = [&](int o) {
        const Item& it = unit.items[objectItem[size_t(o)]];
        return it.tok < 0 ? it.raw : EmitRange(it.tok, it.tokEnd, it.translateAttributes, unitHtml);
    };

    // The pairs an item lies in, in the source.
    auto sourcePairsOf = [&unit](int item) {
        QList<int> open;
        for (int i = 0; i < item; ++i) {
            if (unit.items[i].kind == ItemKind::Open)
                open.append(unit.items[i].pair);
            else if (unit.items[i].kind == ItemKind::Close)
                open.removeLast();
        }
        return QSet<int>(open.cbegin(), open.cend());
    };
    std::vector<Atom> atoms;
    QList<int> curPairs;
    QList<int> curObjects;
    int curRun = -1;
    bool keptHere = kept; // a unit sent in parts may be kept in part
    std::optional<std::pair<QList<int>, int>> lastStretch; // the pairs and run of the last text that had its mark
    // Text of the answer, as atoms: spaces around the words are atoms of
    // their own, so an element put around words starts and ends at a word.
    auto addText = [&](Atom a, const QByteArray& raw) {
        qsizetype from = 0;
        qsizetype to = raw.size();
        auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (from < to && isBlank(raw[from]))
            ++from;
        while (to > from && isBlank(raw[to - 1]) && !(to >= 2 && raw[to - 2] == '\\'))
            --to;
        if (from > 0) {
            Atom space = a;
            space.html = QString::fromLatin1(raw.left(from));
            atoms.push_back(space);
        }
        const QByteArray words = raw.mid(from, to - from);
        if (keptHere) {
            StreamWords(words, unknown);
            a.html = EscapeHtmlText(UnescapeStream(words));
        } else {
            a.html = ReformatStreamText(words, style, unknown, true);
        }
        // U+E000 marks where objects go below: the text's own is written as a reference.
        a.html.replace(QChar(0xE000), QLatin1String("&#57344;"));
        const QString plainText = UnescapeStream(words);
        a.counts = !plainText.trimmed().isEmpty();
        a.letters = HasLetter(plainText);
        if (!words.isEmpty())
            atoms.push_back(a);
        if (to < raw.size()) {
            Atom space = a;
            space.html = QString::fromLatin1(raw.mid(to));
            space.counts = space.letters = false;
            atoms.push_back(space);
        }
    };
    for (qsizetype k = 0; k < reply.size(); ++k) {
        const CStreamToken& t = reply[k];
        if (t.blank && (t.raw == KeptMark() || t.raw == TranslatedMark())) {
            keptHere = t.raw == KeptMark();
            continue;
        }
        if (t.blank && t.raw.startsWith("[[")) {
            curObjects.clear();
            curRun = -1;
            if (t.raw != "[[/]]") {
                curPairs = ParseIds(t.raw, &curObjects, &curRun);
                lastStretch = curRun >= 0 ? std::optional(std::pair(curPairs, curRun)) : std::nullopt;
            } else if (lastStretch && LostStartMark(reply, k)) {
                // An end mark where a word's start mark should be: a word the
                // generator left empty shifts every mark after it, and the
                // words that follow lose theirs. They go on in the stretch
                // of the last word that kept its mark.
                curPairs = lastStretch->first;
                curRun = lastStretch->second;
            } else {
                curPairs.clear();
            }
            continue;
        }
        Atom a;
        if (curRun >= 0 && curRun < int(unit.items.size()) && unit.items[curRun].kind == ItemKind::Text)
            a.run = curRun;
        for (int p : curPairs) {
            if (p >= 0 && p < int(unit.pairs.size()))
                a.pairs.insert(p);
        }
        if (t.blank) {
            const QByteArray inner = t.raw.mid(1, t.raw.size() - 2);
            if (inner.isEmpty())
                continue;
            if (inner.startsWith("lw:b")) {
                const int b = inner.mid(4).toInt();
                if (b >= 0 && b < m_blanks.size())
                    a.html = m_blanks[b];
            } else if (inner.startsWith("lw:r")) {
                // A reserved word from inside formatting: a word of the
                // elements it was in, wherever the pair left it.
                bool ok = false;
                const int r = inner.mid(4).toInt(&ok);
                if (!ok || r < 0 || r >= int(unit.reserved.size()))
                    continue;
                const auto& [word, pairs] = unit.reserved[size_t(r)];
                a.html = style.useColors ? QStringLiteral("<span style=\"color:%1\">%2</span>")
                                               .arg(ColorRefToCss(style.colorPreserved), EscapeHtmlText(word))
                                         : EscapeHtmlText(word);
                a.pairs.clear();
                for (int p : pairs) {
                    if (p >= 0 && p < int(unit.pairs.size()))
                        a.pairs.insert(p);
                }
                a.counts = a.letters = a.asWritten = true;
            } else if (inner.startsWith("lw:")) {
                continue;
            } else {
                a.html = UnescapeStream(inner); // marks and reserved words, as protected
            }
            atoms.push_back(a);
            continue;
        }
        int object = -1;
        for (int o : curObjects) {
            if (o - firstObject >= 0 && o - firstObject < objects)
                object = o - firstObject;
        }
        if (object >= 0) {
            a.object = object;
            a.counts = true;
            atoms.push_back(a);
            continue;
        }
        QByteArray text = t.raw;
        if (k + 1 < reply.size() && reply[k + 1].raw == "[]" && EndsWithAddedPeriod(text))
            text.chop(1);
        // A rule that builds its phrase anew may keep an element's word and
        // lose the mark around it: the word still says where an element goes.
        qsizetype wordLength = 0;
        for (qsizetype at; !keptHere && (at = FindObjectWord(text, &wordLength)) >= 0;) {
            addText(a, text.left(at));
            Atom object = a;
            object.object = kObjectWithoutMark;
            object.counts = true;
            atoms.push_back(object);
            text = text.mid(at + wordLength);
        }
        addText(a, text);
    }
    // The elements whose words came without their marks: those the answer
    // holds nowhere else, in the source's order.
    {
        std::vector<bool> marked(size_t(objects), false);
        for (const Atom& a : atoms)
            if (a.object >= 0)
                marked[size_t(a.object)] = true;
        int next = 0;
        for (Atom& a : atoms) {
            if (a.object != kObjectWithoutMark)
                continue;
            while (next < objects && marked[size_t(next)])
                ++next;
            if (next < objects) {
                a.object = next++;
                a.pairs = sourcePairsOf(objectItem[size_t(a.object)]);
            } else {
                // Every element is in place: the word is the page's own.
                a.object = -1;
                a.html = QString::fromLatin1(kObjectWord);
                a.letters = true;
            }
        }
    }

    // Each element once: an object the pair lost goes at the end, a second
    // copy of one is dropped.
    // Where the translation put each stretch of source text and each
    // element, before lost elements are added at the end.
    Neighbours around;
    around.replyAtoms = int(atoms.size());
    {
        const int nitems = int(unit.items.size());
        around.spans.resize(size_t(nitems));
        for (int i = 0; i < around.replyAtoms; ++i) {
            const Atom& a = atoms[size_t(i)];
            const int item = a.object >= 0 ? objectItem[size_t(a.object)] : a.run;
            if (!a.counts || item < 0)
                continue;
            Span& span = around.spans[size_t(item)];
            if (span.first < 0)
                span.first = i;
            span.last = i;
        }
        around.left.assign(size_t(nitems), -1);
        around.right.assign(size_t(nitems), -1);
        for (int i = 1; i < nitems; ++i)
            around.left[size_t(i)] =
                around.spans[size_t(i - 1)].first >= 0 ? i - 1 : around.left[size_t(i - 1)];
        for (int i = nitems - 2; i >= 0; --i)
            around.right[size_t(i)] =
                around.spans[size_t(i + 1)].first >= 0 ? i + 1 : around.right[size_t(i + 1)];
    }
    std::vector<bool> placed(size_t(objects), false);
    for (Atom& a : atoms) {
        if (a.object < 0)
            continue;
        if (placed[size_t(a.object)])
            a.object = -2;
        else
            placed[size_t(a.object)] = true;
    }
    for (int o = 0; o < objects; ++o) {
        if (!placed[size_t(o)]) {
            Atom a;
            a.object = o;
            a.counts = true;
            // Inside the pairs that held it in the source.
            a.pairs = sourcePairsOf(objectItem[size_t(o)]);
            atoms.push_back(a);
        }
    }

    // A unit that starts in the middle of a sentence (a list item or a
    // table cell in small letters, text after a tag that cannot be placed)
    // starts in small letters in the translation too, whatever capital the
    // pair gives the first word of what it takes for a sentence.
    bool startsLower = false;
    for (const Item& it : unit.items) {
        if (it.kind == ItemKind::Opaque)
            break;
        if (it.kind == ItemKind::Text && HasLetter(it.text)) {
            startsLower = StartsInLowerCase(it.text);
            break;
        }
    }
    if (startsLower && !kept) {
        for (Atom& a : atoms) {
            if (a.letters && a.object < 0 && !a.asWritten && LowerFirstLetter(&a.html))
                break;
        }
    }

    const int natoms = int(atoms.size());
    const int npairs = int(unit.pairs.size());
    std::vector<int> s(size_t(npairs), -1), e(size_t(npairs), -1);
    for (int i = 0; i < natoms; ++i) {
        if (!atoms[size_t(i)].counts)
            continue;
        for (int p : atoms[size_t(i)].pairs) {
            if (s[size_t(p)] < 0)
                s[size_t(p)] = i;
            e[size_t(p)] = i + 1;
        }
    }
    if (!safe) {
        for (int p = 0; p < npairs; ++p) {
            if (s[size_t(p)] < 0) {
                const auto [from, to] = LostPairRange(unit, atoms, around, p);
                s[size_t(p)] = from;
                e[size_t(p)] = to;
            }
        }
    }
    std::vector<std::vector<int>> children(size_t(npairs) + 1); // last: the root
    for (int p = 0; p < npairs; ++p)
        children[unit.pairs[size_t(p)].parent < 0 ? size_t(npairs) : size_t(unit.pairs[size_t(p)].parent)]
            .push_back(p);
    if (safe) {
        // The source's order of tags, all the words in the first place for text.
        QString out;
        QString words;
        for (const Atom& a : atoms)
            words += a.object >= 0 ? QString() : a.html;
        std::vector<bool> objectDone(size_t(objects), false);
        bool textDone = false;
        int o = 0;
        for (const Item& it : unit.items) {
            switch (it.kind) {
            case ItemKind::Open:
                out += EmitToken(it.tok, true, unitHtml);
                break;
            case ItemKind::Close:
                out += m_tokens[it.tok].raw;
                break;
            case ItemKind::Opaque:
                out += objectHtml(o++);
                break;
            case ItemKind::Blank:
                break;
            case ItemKind::Text:
                if (!textDone)
                    out += words;
                textDone = true;
                break;
            }
        }
        return out;
    }
    // Top down: each element inside its parent, siblings side by side; an
    // element whose words the pair dropped holds the words its neighbours
    // leave between them, or stays, empty, after its previous sibling.
    std::vector<int> rs(size_t(npairs) + 1), re(size_t(npairs) + 1);
    rs[size_t(npairs)] = 0;
    re[size_t(npairs)] = natoms;
    std::vector<int> todo = {npairs};
    while (!todo.empty()) {
        const int parent = todo.back();
        todo.pop_back();
        const int ps = rs[size_t(parent)];
        const int pe = re[size_t(parent)];
        std::vector<int>& kids = children[size_t(parent)];
        int last = ps;
        for (int c : kids) {
            if (s[size_t(c)] < 0) {
                rs[size_t(c)] = re[size_t(c)] = last;
            } else {
                rs[size_t(c)] = std::clamp(s[size_t(c)], ps, pe);
                re[size_t(c)] = std::clamp(e[size_t(c)], rs[size_t(c)], pe);
                last = re[size_t(c)];
            }
        }
        std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) { return rs[size_t(a)] < rs[size_t(b)]; });
        int cur = ps;
        for (int c : kids) {
            rs[size_t(c)] = std::max(rs[size_t(c)], cur);
            re[size_t(c)] = std::max(re[size_t(c)], rs[size_t(c)]);
            cur = re[size_t(c)];
            todo.push_back(c);
        }
    }

    // Source spacing: no space where the source had none before closing
    // punctuation or after an opening bracket.
    QString out;
    std::vector<QString> objectText;
    auto emitAtoms = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const Atom& a = atoms[size_t(i)];
            if (a.object >= 0) {
                out += QChar(0xE000);
                out += QString::number(objectText.size());
                out += QChar(0xE001);
                objectText.push_back(objectHtml(a.object));
            } else if (a.object == -1) {
                out += a.html;
            }
        }
    };
    struct Frame {
        int node;
        size_t child;
        int cursor;
    };
    std::vector<Frame> frames = {{npairs, 0, 0}};
    while (!frames.empty()) {
        Frame& f = frames.back();
        const std::vector<int>& kids = children[size_t(f.node)];
        if (f.child < kids.size()) {
            const int c = kids[f.child++];
            emitAtoms(f.cursor, rs[size_t(c)]);
            f.cursor = re[size_t(c)];
            out += EmitToken(unit.items[unit.pairs[size_t(c)].openItem].tok, true, unitHtml);
            frames.push_back({c, 0, rs[size_t(c)]});
            continue;
        }
        emitAtoms(f.cursor, re[size_t(f.node)]);
        if (f.node != npairs)
            out += m_tokens[unit.items[unit.pairs[size_t(f.node)].closeItem].tok].raw;
        frames.pop_back();
    }

    static const QRegularExpression spaceBefore(QStringLiteral("\\s+((?:</[A-Za-z][^>]*>)*)([,.;:)\\]])"));
    static const QRegularExpression spaceAfter(QStringLiteral("([(\\[])((?:<[A-Za-z][^>]*>)*)\\s+"));
    QSet<QChar> spacedBefore; // the source has a space before these
    QSet<QChar> spacedAfter;  // and after these
    for (qsizetype i = 0; i < unit.sourceText.size(); ++i) {
        if (!IsSpace(unit.sourceText[i]))
            continue;
        if (i + 1 < unit.sourceText.size())
            spacedBefore.insert(unit.sourceText[i + 1]);
        if (i > 0)
            spacedAfter.insert(unit.sourceText[i - 1]);
    }
    auto fix = [&](const QRegularExpression& re, bool before) {
        QString fixed;
        qsizetype pos = 0;
        for (auto it = re.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QChar c = before ? m.captured(2)[0] : m.captured(1)[0];
            const bool sourceHas = before ? spacedBefore.contains(c) : spacedAfter.contains(c);
            fixed += QStringView(out).mid(pos, m.capturedStart() - pos);
            fixed += sourceHas ? m.captured(0) : m.captured(1) + m.captured(2);
            pos = m.capturedEnd();
        }
        fixed += QStringView(out).mid(pos);
        out = fixed;
    };
    if (out.contains(QLatin1Char(' ')) || out.contains(QLatin1Char('\n'))) {
        fix(spaceBefore, true);
        fix(spaceAfter, false);
    }
    if (!objectText.empty()) {
        QString done;
        qsizetype pos = 0;
        while (pos < out.size()) {
            const qsizetype a = out.indexOf(QChar(0xE000), pos);
            if (a < 0)
                break;
            const qsizetype b = out.indexOf(QChar(0xE001), a);
            bool ok = false;
            const int o = b > a ? out.mid(a + 1, b - a - 1).toInt(&ok) : -1;
            done += QStringView(out).mid(pos, a - pos);
            if (!ok || o < 0 || o >= int(objectText.size())) {
                // The text's own private-use character, not ours.
                done += out[a];
                pos = a + 1;
                continue;
            }
            done += objectText[size_t(o)];
            pos = b + 1;
        }
        done += QStringView(out).mid(pos);
        out = done;
    }
    return out;
}

QString CHtmlFormatter::Join(const std::vector<QString>& unitHtml) const {
    QString out;
    out.reserve(m_source.size() + m_source.size() / 4);
    out += JoinParts(0, int(m_parts.size()), unitHtml);
    return out;
}

QString CHtmlFormatter::JoinParts(int from, int to, const std::vector<QString>& unitHtml) const {
    QString out;
    for (int i = from; i < to; ++i) {
        const Part& p = m_parts[size_t(i)];
        if (p.unit >= 0)
            out += unitHtml[size_t(p.unit)];
        else if (p.tok >= 0)
            out += EmitToken(p.tok, p.translate, unitHtml);
        else
            out += p.raw;
    }
    return out;
}

QList<int> CHtmlFormatter::ReadReplies(const QByteArray& translated, Replies& replies, bool kept) const {
    QList<int> read;
    int cur = -1;
    for (const CStreamToken& t : TokenizeStream(translated)) {
        if (t.blank && t.raw.startsWith("[lw:")) {
            if (t.raw == KeptMark() || t.raw == TranslatedMark()) {
                // Inside a unit, it tells how to read the text after it.
                kept = t.raw == KeptMark();
                if (cur >= 0)
                    replies[size_t(cur)].tokens.append(t);
                continue;
            }
            if (t.raw.startsWith("[lw:u")) {
                bool ok = false;
                const int u = t.raw.mid(5, t.raw.size() - 6).toInt(&ok);
                cur = ok && u >= 0 && u < int(replies.size()) && !replies[size_t(u)].present ? u : -1;
                if (cur >= 0) {
                    replies[size_t(cur)].present = true;
                    replies[size_t(cur)].kept = kept;
                    read << cur;
                }
                continue;
            }
        }
        if (cur >= 0)
            replies[size_t(cur)].tokens.append(t);
    }
    return read;
}

QByteArray CHtmlFormatter::UnitStream(int unit) const {
    return "[lw:u" + QByteArray::number(unit) + "]" + m_units[size_t(unit)].stream + ".[]";
}

QString CHtmlFormatter::UnitHtml(int u, const UnitReply& reply, const CMarkupStyle& style, CWordList* unknown,
                                 bool safe, const std::vector<QString>& unitHtml) const {
    const Unit& unit = m_units[size_t(u)];
    QList<CStreamToken> source;
    const QList<CStreamToken>* tokens = &reply.tokens;
    bool kept = reply.kept;
    if (!reply.present) {
        source = TokenizeStream(unit.stream + ".[]");
        tokens = &source;
        kept = true;
    }
    if (unit.attributeTok >= 0)
        return AssembleAttribute(unit, *tokens, kept, unknown);
    return AssemblePiece(unit, *tokens, kept, style, unknown, safe, unitHtml);
}

QString CHtmlFormatter::Assemble(const QByteArray& translated, const CMarkupStyle& style,
                                 CWordList* unknown) const {
    Replies replies = EmptyReplies();
    ReadReplies(translated, replies);
    return AssembleReplies(replies, style, unknown);
}

QString CHtmlFormatter::AssembleReplies(const Replies& replies, const CMarkupStyle& style, CWordList* unknown,
                                        bool* safe) const {
    // Attribute values first: the tags inside text units carry them.
    std::vector<QString> html(m_units.size());
    CWordList words;
    for (size_t u = 0; u < m_units.size(); ++u) {
        if (m_units[u].attributeTok >= 0)
            html[u] = UnitHtml(int(u), replies[u], style, &words, false, html);
    }
    auto pieces = [&](bool safe, CWordList* list) {
        for (size_t u = 0; u < m_units.size(); ++u) {
            if (m_units[u].attributeTok < 0)
                html[u] = UnitHtml(int(u), replies[u], style, list, safe, html);
        }
        return Join(html);
    };
    QString out = pieces(false, &words);
    const bool fallBack = !SameElementTree(m_source, out);
    if (fallBack) {
        CWordList ignored;
        out = pieces(true, &ignored);
    }
    if (safe)
        *safe = fallBack;
    if (unknown) {
        for (const QString& w : words.words)
            unknown->Add(w);
    }
    return out;
}

std::vector<CHtmlFormatter::Block> CHtmlFormatter::Blocks(const QString& nodeAttribute,
                                                          std::vector<int>* outside) const {
    // Where each token stands among the parts: its own part, or the unit
    // that carries it inside a sentence.
    const int nParts = int(m_parts.size());
    std::vector<int> tokPart(static_cast<size_t>(m_tokens.size()), -1);
    for (int i = 0; i < nParts; ++i) {
        const Part& p = m_parts[size_t(i)];
        if (p.tok >= 0) {
            tokPart[size_t(p.tok)] = i;
        } else if (p.unit >= 0) {
            for (const Item& it : m_units[size_t(p.unit)].items) {
                for (int j = it.tok; j >= 0 && j <= std::max(it.tok, it.tokEnd); ++j)
                    tokPart[size_t(j)] = i;
            }
        }
    }
    // The units standing at each part.
    std::vector<std::vector<int>> unitsAt(static_cast<size_t>(nParts));
    for (int i = 0; i < nParts; ++i) {
        if (m_parts[size_t(i)].unit >= 0)
            unitsAt[size_t(i)].push_back(m_parts[size_t(i)].unit);
    }
    for (auto it = m_attributeUnits.constBegin(); it != m_attributeUnits.constEnd(); ++it) {
        const int part = tokPart[size_t(it.key())];
        if (part < 0)
            continue;
        for (const auto& [attr, unit] : it.value())
            unitsAt[size_t(part)].push_back(unit);
    }
    for (auto& list : unitsAt)
        std::sort(list.begin(), list.end());

    // Elements with the attribute whose tags are parts of their own.
    struct Element {
        QString name;
        int tok;
        int node;
    };
    std::vector<Element> stack;
    std::vector<Block> candidates;
    for (int t = 0; t < int(m_tokens.size()); ++t) {
        const CHtmlToken& tok = m_tokens[t];
        if (tok.kind == CHtmlToken::StartTag && !IsVoidElement(tok.name) && !tok.raw.endsWith(QLatin1String("/>"))) {
            int node = -1;
            if (tok.raw.contains(nodeAttribute)) {
                const QList<CHtmlAttribute> attrs = ParseAttributes(tok.raw);
                for (const CHtmlAttribute& a : attrs) {
                    if (a.name == nodeAttribute) {
                        bool ok = false;
                        node = a.value.toInt(&ok);
                        if (!ok)
                            node = -1;
                    }
                }
            }
            stack.push_back({tok.name, t, node});
        } else if (tok.kind == CHtmlToken::EndTag) {
            for (qsizetype k = qsizetype(stack.size()) - 1; k >= 0; --k) {
                if (stack[size_t(k)].name != tok.name)
                    continue;
                const Element e = stack[size_t(k)];
                stack.resize(size_t(k));
                const int open = tokPart[size_t(e.tok)];
                const int close = tokPart[size_t(t)];
                if (e.node >= 0 && open >= 0 && close > open && m_parts[size_t(open)].tok == e.tok &&
                    m_parts[size_t(close)].tok == t) {
                    Block b;
                    b.node = e.node;
                    b.openPart = open;
                    b.closePart = close;
                    b.openTok = e.tok;
                    b.closeTok = t;
                    candidates.push_back(std::move(b));
                }
                break;
            }
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Block& a, const Block& b) { return a.openPart < b.openPart; });

    // Each unit to the innermost element around it; an element's own
    // attributes to the one around that.
    std::vector<int> owner(m_units.size(), -1);
    std::vector<int> open; // candidate indices
    size_t next = 0;
    for (int i = 0; i < nParts; ++i) {
        while (!open.empty() && candidates[size_t(open.back())].closePart <= i)
            open.pop_back();
        for (int u : unitsAt[size_t(i)]) {
            owner[size_t(u)] = open.empty() ? -1 : open.back();
            for (int c : open)
                candidates[size_t(c)].rangeUnits.push_back(u);
        }
        while (next < candidates.size() && candidates[next].openPart == i) {
            // Elements that do not nest (never from a serialised DOM) are
            // left out rather than trusted.
            if (open.empty() || candidates[next].closePart < candidates[size_t(open.back())].closePart)
                open.push_back(int(next));
            ++next;
        }
    }
    for (size_t u = 0; u < owner.size(); ++u) {
        if (owner[u] >= 0)
            candidates[size_t(owner[u])].units.push_back(int(u));
        else if (outside)
            outside->push_back(int(u));
    }
    // Only elements that own text are blocks; their parents are the
    // nearest such elements around them.
    std::vector<int> index(candidates.size(), -1);
    std::vector<Block> blocks;
    std::vector<int> chain; // candidate indices around the current one
    for (size_t c = 0; c < candidates.size(); ++c) {
        while (!chain.empty() && candidates[size_t(chain.back())].closePart <= candidates[c].openPart)
            chain.pop_back();
        if (!candidates[c].units.empty()) {
            int parent = -1;
            for (auto it = chain.rbegin(); it != chain.rend() && parent < 0; ++it)
                parent = index[size_t(*it)];
            index[c] = int(blocks.size());
            Block b = candidates[c];
            b.parent = parent;
            std::sort(b.rangeUnits.begin(), b.rangeUnits.end());
            blocks.push_back(std::move(b));
        }
        chain.push_back(int(c));
    }
    return blocks;
}

QString CHtmlFormatter::AssembleBlock(const Block& block, const Replies& replies, const CMarkupStyle& style,
                                      std::vector<QString>& unitHtml, bool safe) const {
    unitHtml.resize(m_units.size());
    CWordList words; // the whole document's assembly collects them
    for (int u : block.rangeUnits) {
        if (m_units[size_t(u)].attributeTok >= 0)
            unitHtml[size_t(u)] = UnitHtml(u, replies[size_t(u)], style, &words, false, unitHtml);
    }
    auto pieces = [&](bool safe) {
        for (int u : block.rangeUnits) {
            if (m_units[size_t(u)].attributeTok < 0)
                unitHtml[size_t(u)] = UnitHtml(u, replies[size_t(u)], style, &words, safe, unitHtml);
        }
        return JoinParts(block.openPart + 1, block.closePart, unitHtml);
    };
    QString out = pieces(safe);
    if (safe)
        return out;
    QString source;
    for (int t = block.openTok + 1; t < block.closeTok; ++t)
        source += m_tokens[t].raw;
    if (!SameElementTree(source, out))
        out = pieces(true);
    return out;
}

} // namespace lingwin::mt
