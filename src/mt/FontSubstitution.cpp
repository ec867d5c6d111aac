/*
 * Keeps a table of font family replacements in the engine's database and rewrites HTML bytes with
 * it. CFontSubstitutions lists, sets and removes rows keyed by a case-folded,
 * whitespace-simplified family name, so every spelling of one family reaches the same row.
 * ApplyFontSubstitutions scans the markup once and copies every byte through. It hands only font
 * face values, style attributes and style element contents to ReplaceList or ReplaceInCss, which
 * look each comma-separated family up in a CFamilyMap built from the table. CFontSubstComponent
 * owns a table over the context's database and passes it to the context's dialogs.
 */
#include "mt/FontSubstitution.h"

#include <QSqlQuery>
#include <QVariant>

namespace lingwin::mt {

namespace {

// Rejects blank names, control characters and the listed punctuation. For example, "Arial;x" fails
// on ';'.
bool ValidFamily(const QString& name) {
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control || QStringLiteral("\"';<>{}&\\").contains(c))
            return false;
    }
    return true;
}

// The key shared by CFamilyMap and the database's folded column: "  Times   New Roman" and "times
// new roman" give the same key.
QString Key(const QString& family) {
    return family.simplified().toCaseFolded();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Decides where property and attribute names end; ReplaceInCss treats a ':' before "font-family"
// as a start, not a name character.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}

// Pairs kept in table order; Find returns the first match, so with two rows for one key the
// earlier one wins.
class CFamilyMap {
public:
    explicit CFamilyMap(const std::vector<CFontSubstitution>& table) {
        for (const CFontSubstitution& s : table)
            m_map.emplace_back(Key(s.family), s.substitute.toUtf8());
    }
    // Decodes the bytes as UTF-8 and folds them like the keys; the pointer stays valid while the
    // map lives.
    const QByteArray* Find(const QByteArray& family) const {
        const QString k = Key(QString::fromUtf8(family));
        for (const auto& [key, value] : m_map) {
            if (key == k)
                return &value;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<QString, QByteArray>> m_map;
};

// A comma-separated family list: each family replaced when the table has it,
// its spaces and quotes (", ' or &quot; in markup) kept.
QByteArray ReplaceList(const QByteArray& list, const CFamilyMap& map) {
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = list.size();
    // "<=" lets an empty list or a trailing comma give one last empty item. "a," yields "a", then
    // "", which is copied unchanged.
    while (i <= n) {
        // One item: up to a comma outside quotes.
        qsizetype end = i;
        // Tracks an open quote so a comma inside it does not split: "'Foo, Bar', serif" is two
        // items.
        char quote = 0;
        while (end < n) {
            const char c = list[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ',') {
                break;
            }
            ++end;
        }
        const QByteArray item = list.mid(i, end - i);
        // Trims spaces for the lookup only; item.left(a) and item.mid(b) put them back.
        qsizetype a = 0, b = item.size();
        while (a < b && IsSpace(item[a]))
            ++a;
        while (b > a && IsSpace(item[b - 1]))
            --b;
        QByteArray open, close;
        QByteArray core = item.mid(a, b - a);
        for (const QByteArray& q :
             {QByteArray("\""), QByteArray("'"), QByteArray("&quot;"), QByteArray("&#39;")}) {
            // The size check keeps a lone quote from counting as both open and close.
            // "&quot;Arial&quot;" gives the core "Arial".
            if (core.size() >= 2 * q.size() && core.startsWith(q) && core.endsWith(q)) {
                open = close = q;
                core = core.mid(q.size(), core.size() - 2 * q.size());
                break;
            }
        }
        const QByteArray* substitute = core.isEmpty() ? nullptr : map.Find(core);
        if (substitute)
            out += item.left(a) + open + *substitute + close + item.mid(b);
        else
            out += item;
        if (end >= n)
            break;
        out += ',';
        i = end + 1;
    }
    return out;
}

// The font-family declarations of a piece of CSS.
QByteArray ReplaceInCss(const QByteArray& css, const CFamilyMap& map) {
    static const QByteArray kProperty = "font-family";
    // toLower on bytes keeps the length, so offsets found in the lowered copy index css directly.
    const QByteArray lower = css.toLower();
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = css.size();
    while (i < n) {
        const qsizetype found = lower.indexOf(kProperty, i);
        if (found < 0)
            break;
        // A whole property name: not the tail of another one ("x-font-family").
        const bool starts = found == 0 || !(IsNameChar(css[found - 1]) && css[found - 1] != ':');
        qsizetype p = found + kProperty.size();
        while (p < n && IsSpace(css[p]))
            ++p;
        // Not a declaration: copies through the matched name and searches on after it.
        if (!starts || p >= n || css[p] != ':') {
            out += css.mid(i, found + kProperty.size() - i);
            i = found + kProperty.size();
            continue;
        }
        ++p;
        // The value runs to ';', '}', '!important' or the end, outside quotes.
        qsizetype end = p;
        char quote = 0;
        while (end < n) {
            const char c = css[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '&') {
                // An entity such as &quot; in a style attribute: its ';' ends nothing.
                qsizetype e = end + 1;
                // Reads at most nine name characters. A complete reference such as &quot; is
                // skipped whole, so its ';' does not end the value.
                while (e < n && e - end < 10 && (IsNameChar(css[e]) || css[e] == '#'))
                    ++e;
                if (e < n && css[e] == ';' && e > end + 1) {
                    end = e + 1;
                    continue;
                }
            } else if (c == ';' || c == '}' || c == '!' || c == '<') {
                break;
            }
            ++end;
        }
        // Copies through the colon, then the rewritten value. The terminator is copied on the next
        // round or by the final mid.
        out += css.mid(i, p - i);
        out += ReplaceList(css.mid(p, end - p), map);
        i = end;
    }
    out += css.mid(i);
    return out;
}

} // namespace

std::vector<CFontSubstitution> CFontSubstitutions::List() const {
    std::vector<CFontSubstitution> list;
    QSqlQuery q(m_db.Connection());
    // Sorted by folded key; a failed query returns an empty list.
    if (q.exec(QStringLiteral("SELECT family, substitute FROM font_substitutions ORDER BY folded"))) {
        while (q.next())
            list.push_back({q.value(0).toString(), q.value(1).toString()});
    }
    return list;
}

// INSERT OR REPLACE on the folded key means setting "arial" after "Arial" overwrites that row with
// the newer spelling.
HRESULT CFontSubstitutions::Set(const QString& family, const QString& substitute) {
    if (!ValidFamily(family) || !ValidFamily(substitute))
        return E_INVALIDARG;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO font_substitutions(folded, family, substitute) VALUES(?, ?, ?)"));
        q.addBindValue(Key(family));
        q.addBindValue(family.simplified());
        q.addBindValue(substitute.simplified());
        return q.exec();
    });
    return ok ? S_OK : E_FAIL;
}

HRESULT CFontSubstitutions::Remove(const QString& family) {
    bool removed = false;
    const bool ok = m_db.WriteTransaction([&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM font_substitutions WHERE folded = ?"));
        q.addBindValue(Key(family));
        if (!q.exec())
            return false;
        removed = q.numRowsAffected() > 0;
        return true;
    });
    // S_OK when a row was deleted, S_FALSE when none matched the key, E_FAIL when the statement or
    // transaction failed.
    return !ok ? E_FAIL : removed ? S_OK : S_FALSE;
}

QByteArray ApplyFontSubstitutions(const QByteArray& html, const std::vector<CFontSubstitution>& table) {
    // An empty table returns the input without scanning it.
    if (table.empty())
        return html;
    const CFamilyMap map(table);
    QByteArray out;
    out.reserve(html.size());
    // A same-length lowered copy, used for case-insensitive matching of comments and closing tags
    // at html's own offsets.
    const QByteArray lowerHtml = html.toLower();
    const qsizetype n = html.size();
    qsizetype i = 0;
    auto lowerAt = [&](qsizetype at, const char* word) {
        const QByteArray w(word);
        // mid clips at the end, so a word that would run past the input never matches.
        return lowerHtml.mid(at, w.size()) == w;
    };
    while (i < n) {
        const qsizetype lt = html.indexOf('<', i);
        if (lt < 0) {
            out += html.mid(i);
            break;
        }
        out += html.mid(i, lt - i);
        if (lowerAt(lt, "<!--")) {
            const qsizetype close = html.indexOf("-->", lt + 4);
            // A comment is copied whole; one without "-->" runs to the end of the input.
            const qsizetype end = close < 0 ? n : close + 3;
            out += html.mid(lt, end - lt);
            i = end;
            continue;
        }
        qsizetype p = lt + 1;
        // A '<' not followed by a letter, as in "a < b" or "</p>", is copied as text. The rest of
        // an end tag goes out as ordinary text on the next round.
        if (p >= n || !((html[p] >= 'a' && html[p] <= 'z') || (html[p] >= 'A' && html[p] <= 'Z'))) {
            out += '<';
            i = lt + 1;
            continue;
        }
        const qsizetype nameStart = p;
        while (p < n && IsNameChar(html[p]))
            ++p;
        const QByteArray tag = html.mid(nameStart, p - nameStart).toLower();
        out += html.mid(lt, p - lt);
        // Attributes up to '>' outside quotes.
        while (p < n && html[p] != '>') {
            // Spaces, '/' and other non-name bytes between attributes are copied one at a time.
            if (!IsNameChar(html[p])) {
                out += html[p++];
                continue;
            }
            const qsizetype an = p;
            while (p < n && IsNameChar(html[p]))
                ++p;
            const QByteArray attr = html.mid(an, p - an).toLower();
            out += html.mid(an, p - an);
            qsizetype q = p;
            while (q < n && IsSpace(html[q]))
                ++q;
            // An attribute without '=' (e.g. "disabled") keeps its trailing spaces; the loop above
            // copies them.
            if (q >= n || html[q] != '=')
                continue;
            ++q;
            while (q < n && IsSpace(html[q]))
                ++q;
            out += html.mid(p, q - p);
            qsizetype vs = q, ve;
            QByteArray quote;
            if (q < n && (html[q] == '"' || html[q] == '\'')) {
                quote = QByteArray(1, html[q]);
                vs = q + 1;
                // A quoted value ends at the matching quote, or at the end of the input when there
                // is none.
                ve = html.indexOf(html[q], vs);
                if (ve < 0)
                    ve = n;
            } else {
                ve = vs;
                while (ve < n && !IsSpace(html[ve]) && html[ve] != '>')
                    ++ve;
            }
            QByteArray value = html.mid(vs, ve - vs);
            // Only face on <font> is a plain family list; a style attribute on any tag is CSS.
            if (tag == "font" && attr == "face")
                value = ReplaceList(value, map);
            else if (attr == "style")
                value = ReplaceInCss(value, map);
            out += quote + value;
            p = ve;
            // Copies the closing quote so p resumes after it.
            if (!quote.isEmpty() && p < n) {
                out += html[p];
                ++p;
            }
        }
        // A tag cut off by the end of the input gets no '>'.
        if (p < n) {
            out += '>';
            ++p;
        }
        i = p;
        if (tag == "style" || tag == "script") {
            // Their content is not markup; a style sheet has families of its own.
            const QByteArray closing = "</" + tag;
            // Case-insensitive search for the closing tag. Its own bytes are then handled on the
            // next round like any other end tag.
            qsizetype end = lowerHtml.indexOf(closing, i);
            if (end < 0)
                end = n;
            const QByteArray content = html.mid(i, end - i);
            out += tag == "style" ? ReplaceInCss(content, map) : content;
            i = end;
        }
    }
    return out;
}

HRESULT CFontSubstComponent::Show() {
    IEngineDialogs* dialogs = m_context->Dialogs();
    // E_NOTIMPL when the context offers no dialogs.
    return dialogs ? dialogs->ShowFontSubstitution(m_table) : E_NOTIMPL;
}

} // namespace lingwin::mt
