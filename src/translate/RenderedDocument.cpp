/*
 * Turns a DOM read in document order into the HTML of a still copy, and fills that item list from
 * the reading script's JSON or by hand. ParseDomSnapshot and ParseDomItems build a CDomSnapshot
 * from JSON, and CDomBuilder appends the same items through chained calls.
 * SerializeRenderedDocument walks the flat item list once, keeping a stack of open elements and a
 * depth counter for dropped elements. With these it decides, item by item, what is written,
 * escaped, made inert or left out. The helpers in the anonymous namespace hold the per-element and
 * per-attribute rules it applies. ChooseSource and CSettlePolicy decide whether a document takes
 * this path and how long to wait before reading it.
 */
#include "translate/RenderedDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace lingwin {

namespace {

// Elements with no end tag, by lower-case name. The serializer still pushes and pops them to match
// Close items, but never writes a closing tag for them.
const QSet<QString>& VoidElements() {
    static const QSet<QString> names{
        QStringLiteral("area"),  QStringLiteral("base"),    QStringLiteral("basefont"), QStringLiteral("bgsound"),
        QStringLiteral("br"),    QStringLiteral("col"),     QStringLiteral("embed"),    QStringLiteral("frame"),
        QStringLiteral("hr"),    QStringLiteral("img"),     QStringLiteral("input"),    QStringLiteral("keygen"),
        QStringLiteral("link"),  QStringLiteral("meta"),    QStringLiteral("param"),    QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr")};
    return names;
}

// Elements whose text the parser takes as it stands, without entities.
const QSet<QString>& RawTextElements() {
    static const QSet<QString> names{QStringLiteral("style"),    QStringLiteral("xmp"),     QStringLiteral("iframe"),
                                     QStringLiteral("noembed"),  QStringLiteral("noframes"), QStringLiteral("plaintext")};
    return names;
}

// Attributes holding an address a click or a load would follow.
const QSet<QString>& UrlAttributes() {
    static const QSet<QString> names{QStringLiteral("href"),   QStringLiteral("src"),        QStringLiteral("action"),
                                     QStringLiteral("formaction"), QStringLiteral("data"), QStringLiteral("poster"),
                                     QStringLiteral("xlink:href"), QStringLiteral("background"), QStringLiteral("codebase")};
    return names;
}

// Gathers at most 11 kept characters, the length of "javascript:", which is enough to test either
// prefix. Example: " Java\tScript:x" compacts to "javascript:" and matches.
bool IsScriptAddress(const QString& value) {
    // Browsers drop blanks and control characters anywhere in an address.
    QString compact;
    compact.reserve(16);
    for (QChar c : value) {
        if (c.unicode() <= 0x20)
            continue;
        compact.append(c.toLower());
        if (compact.size() >= 11)
            break;
    }
    return compact.startsWith(QLatin1String("javascript:")) || compact.startsWith(QLatin1String("vbscript:"));
}

// Control characters other than tab and line ends mean nothing on a page and
// one of them (NUL) ends a request to the engine.
bool IsDroppedControl(char16_t c) { return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f'; }

// & < > and the no-break space are always escaped; a double quote is escaped only when attribute
// is true. The control characters IsDroppedControl names are removed. Example: a<"b becomes
// a&lt;"b in text and a&lt;&quot;b in an attribute.
void AppendEscaped(QString& out, const QString& text, bool attribute) {
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case 0xA0: out += QLatin1String("&nbsp;"); break;
        case u'"':
            if (attribute)
                out += QLatin1String("&quot;");
            else
                out += qc;
            break;
        default:
            if (!IsDroppedControl(c))
                out += qc;
        }
    }
}

// Raw text cannot hold its own end tag: a script-made "</style" in a style
// element would end it early and spill the rest into the page.
void AppendRaw(QString& out, const QString& text, const QString& element) {
    // Each match of the end tag, in any case, has its slash written as "<\/", so the parser sees
    // no end tag there. Scanning resumes after "</". Example with element style: a</STYLE>b
    // becomes a<\/STYLE>b.
    const QString end = QLatin1String("</") + element;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(end, from, Qt::CaseInsensitive);
        // A negative length takes the rest of the text after the last match.
        const QStringView part = QStringView(text).mid(from, at < 0 ? -1 : at - from);
        for (QChar qc : part)
            if (!IsDroppedControl(qc.unicode()))
                out += qc;
        if (at < 0)
            break;
        out += QLatin1String("<\\/");
        from = at + 2;
    }
}

// Case-insensitive, and the first match wins. An absent attribute and an empty one both give an
// empty string; HasAttr tells them apart.
QString Attr(const CDomItem& item, const QString& name) {
    for (const auto& [n, v] : item.attributes)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool HasAttr(const CDomItem& item, const QString& name) {
    for (const auto& a : item.attributes)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A <meta> the copy leaves out: its charset is no longer true (the text is
// decoded), a refresh would carry the still copy away.
bool IsDroppedMeta(const CDomItem& item) {
    // Any charset attribute drops the meta whatever its value. http-equiv is compared trimmed and
    // in lower case.
    if (HasAttr(item, QStringLiteral("charset")))
        return true;
    const QString equiv = Attr(item, QStringLiteral("http-equiv")).trimmed().toLower();
    return equiv == QLatin1String("refresh") || equiv == QLatin1String("content-type") ||
           equiv == QLatin1String("set-cookie");
}

bool IsAboutAddress(const QString& url) { return url.startsWith(QLatin1String("about:"), Qt::CaseInsensitive); }

void AppendAttribute(QString& out, const QString& name, const QString& value) {
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    AppendEscaped(out, value, true);
    out += QLatin1Char('"');
}

// A script keeps its name but loses every attribute, src included. Other elements copy their
// attributes in order, skipping those the rules below replace or remove. Live value, checked and
// selected then follow the copied attributes, so each appears once.
void AppendOpenTag(QString& out, const CDomItem& item, const QString& lname, const CRenderedHtmlOptions& options) {
    out += QLatin1Char('<');
    out += item.name;
    if (lname == QLatin1String("script")) {
        // Kept in place (the layout's selectors may count it) but never run.
        out += QLatin1String(" type=\"text/plain\"");
    } else {
        const bool isInput = lname == QLatin1String("input");
        const QString type = isInput ? Attr(item, QStringLiteral("type")).trimmed().toLower() : QString();
        // What a user typed as a password or chose as a file stays in the page.
        const bool liveValue = isInput && item.value && type != QLatin1String("password") && type != QLatin1String("file");
        // Taken live for any element that carried a c state, not only inputs; -1 means none was
        // read, and the attribute stays as written.
        const bool liveChecked = item.checked >= 0;
        const bool liveSelected = lname == QLatin1String("option") && item.selected >= 0;
        const bool isFrame = lname == QLatin1String("iframe") || lname == QLatin1String("frame");
        for (const auto& [name, value] : item.attributes) {
            const QString n = name.toLower();
            if (n.startsWith(QLatin1String("on")) || n == QLatin1String("srcdoc"))
                continue;
            if ((liveValue && n == QLatin1String("value")) || (liveChecked && n == QLatin1String("checked")) ||
                (liveSelected && n == QLatin1String("selected")))
                continue;
            // A node-id attribute the page itself has is dropped, so the one appended at the end
            // is the only one.
            if (!options.nodeIdAttribute.isEmpty() && n == options.nodeIdAttribute)
                continue;
            // An about: frame address drops the src entirely, so the copy's frame does not load
            // the page's old src either.
            if (isFrame && n == QLatin1String("src") && !item.frameUrl.isEmpty()) {
                // The frame's document now: a script may have sent it elsewhere.
                if (!IsAboutAddress(item.frameUrl))
                    AppendAttribute(out, name, item.frameUrl);
                continue;
            }
            // A script address is dropped from every URL attribute. An href is kept as "#"
            // instead, so the element still has one.
            if (UrlAttributes().contains(n) && IsScriptAddress(value)) {
                if (n == QLatin1String("href"))
                    AppendAttribute(out, name, QStringLiteral("#"));
                continue;
            }
            AppendAttribute(out, name, value);
        }
        // A frame with no src attribute but a readable current address gets one.
        if (isFrame && !item.frameUrl.isEmpty() && !IsAboutAddress(item.frameUrl) && !HasAttr(item, QStringLiteral("src")))
            AppendAttribute(out, QStringLiteral("src"), item.frameUrl);
        if (liveValue)
            AppendAttribute(out, QStringLiteral("value"), *item.value);
        if (liveChecked && item.checked)
            out += QLatin1String(" checked");
        if (liveSelected && item.selected)
            out += QLatin1String(" selected");
        // The page's own word on it stands.
        if (item.showsAsCode && !HasAttr(item, QStringLiteral("translate")))
            AppendAttribute(out, QStringLiteral("translate"), QStringLiteral("no"));
    }
    // Scripts get this too, so every element written can be mapped back; items with node -1 carry
    // none.
    if (!options.nodeIdAttribute.isEmpty() && item.node >= 0)
        AppendAttribute(out, options.nodeIdAttribute, QString::number(item.node));
    out += QLatin1Char('>');
}

// One entry of the serializer's stack, pushed for each written Open item and popped by the next
// Close.
struct OpenElement {
    QString name;  // as written
    QString lname; // lower case, for the rules
    bool isVoid = false;
    bool skipText = false; // its text children are not written
    bool raw = false;
    bool first = true; // no child written yet
};

} // namespace

// Missing or mistyped u, cs, ct or big become an empty string or false. Only a non-object document
// or a bad item fails. After a bad item, out keeps the top-level fields and the items read before
// it.
bool ParseDomSnapshot(const QByteArray& json, CDomSnapshot& out, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not an object");
        return false;
    }
    const QJsonObject o = doc.object();
    out.url = o.value(QLatin1String("u")).toString();
    out.characterSet = o.value(QLatin1String("cs")).toString();
    out.contentType = o.value(QLatin1String("ct")).toString();
    out.tooBig = o.value(QLatin1String("big")).toBool();
    return ParseDomItems(o.value(QLatin1String("n")).toArray(), out.items, error);
}

// The first element of each array picks the kind; missing positions read as empty strings, and a
// missing node as -1. Attributes come as a flat name, value list, and an odd last entry is
// ignored, so ["id","a","x"] yields one attribute. out is cleared first, so a failed parse leaves
// only the items before the bad one.
bool ParseDomItems(const QJsonArray& items, std::vector<CDomItem>& out, QString* error) {
    out.clear();
    out.reserve(size_t(items.size()));
    for (const QJsonValue& v : items) {
        const QJsonArray a = v.toArray();
        CDomItem item;
        switch (a.at(0).toInt(-1)) {
        case 0:
            item.kind = CDomItem::Doctype;
            item.name = a.at(1).toString();
            item.text = a.at(2).toString();
            item.systemId = a.at(3).toString();
            break;
        case 1: {
            item.kind = CDomItem::Open;
            item.node = a.at(1).toInt(-1);
            item.name = a.at(2).toString();
            const QJsonArray attrs = a.at(3).toArray();
            for (qsizetype i = 0; i + 1 < attrs.size(); i += 2)
                item.attributes.append({attrs.at(i).toString(), attrs.at(i + 1).toString()});
            const QJsonObject state = a.at(4).toObject();
            // A key present means live state was read. Its absence leaves value unset and checked
            // or selected at -1, so the serializer keeps those attributes as written.
            if (state.contains(QLatin1String("v")))
                item.value = state.value(QLatin1String("v")).toString();
            if (state.contains(QLatin1String("c")))
                item.checked = state.value(QLatin1String("c")).toBool() ? 1 : 0;
            if (state.contains(QLatin1String("s")))
                item.selected = state.value(QLatin1String("s")).toBool() ? 1 : 0;
            item.frameUrl = state.value(QLatin1String("f")).toString();
            // Only the number 1 marks code; a JSON true reads as 0 here.
            item.showsAsCode = state.value(QLatin1String("k")).toInt() == 1;
            if (item.name.isEmpty()) {
                if (error)
                    *error = QStringLiteral("an element without a name");
                return false;
            }
            break;
        }
        case 2:
            item.kind = CDomItem::Close;
            break;
        case 3:
            item.kind = CDomItem::Text;
            item.text = a.at(1).toString();
            break;
        case 4:
            item.kind = CDomItem::Comment;
            item.text = a.at(1).toString();
            break;
        default:
            if (error)
                *error = QStringLiteral("an item of an unknown kind");
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

// skipDepth counts how far the walk is inside a dropped element; while above zero, every Open,
// Close and Text is swallowed. Only a dropped meta starts one, so skipDepth normally goes to 1 and
// back to 0 at the meta's own Close.
QString SerializeRenderedDocument(const CDomSnapshot& snapshot, const CRenderedHtmlOptions& options) {
    QString out;
    // The estimate only sizes the first allocation; a wrong guess costs reallocations, not output.
    qsizetype estimate = 256;
    for (const CDomItem& item : snapshot.items)
        estimate += item.text.size() + item.name.size() * 2 + 8 + item.attributes.size() * 16;
    out.reserve(estimate);

    std::vector<OpenElement> open;
    int skipDepth = 0; // inside an element the copy leaves out
    bool charsetWritten = false;
    bool anythingWritten = false;
    const QLatin1String charsetMeta("<meta charset=\"utf-8\">");

    for (const CDomItem& item : snapshot.items) {
        switch (item.kind) {
        case CDomItem::Doctype: {
            // A doctype after an earlier doctype or element is dropped, as is one without a name.
            // clean strips quotes and angle brackets so an id cannot end the declaration early.
            if (anythingWritten || item.name.isEmpty())
                break;
            auto clean = [](QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('>')).remove(QLatin1Char('<')); };
            out += QLatin1String("<!DOCTYPE ") + clean(item.name);
            if (!item.text.isEmpty()) {
                out += QLatin1String(" PUBLIC \"") + clean(item.text) + QLatin1Char('"');
                if (!item.systemId.isEmpty())
                    out += QLatin1String(" \"") + clean(item.systemId) + QLatin1Char('"');
            } else if (!item.systemId.isEmpty()) {
                out += QLatin1String(" SYSTEM \"") + clean(item.systemId) + QLatin1Char('"');
            }
            out += QLatin1String(">\n");
            anythingWritten = true;
            break;
        }
        case CDomItem::Open: {
            const QString lname = item.name.toLower();
            const bool isVoid = VoidElements().contains(lname);
            // Nested Opens inside a dropped element only deepen the count, so their Closes are
            // absorbed too.
            if (skipDepth > 0) {
                ++skipDepth;
                break;
            }
            if (lname == QLatin1String("meta") && IsDroppedMeta(item)) {
                skipDepth = 1;
                break;
            }
            // The parent now has a child, so a later leading line break in it is not the
            // first-child case of the pre rule.
            if (!open.empty())
                open.back().first = false;
            const bool isHead = lname == QLatin1String("head");
            // The UTF-8 declaration goes before the first element that is neither html nor head,
            // or just inside head when head comes first. Example: html, head, title puts it right
            // after <head>; html, body puts it before <body>.
            if (!charsetWritten && !options.fragment && lname != QLatin1String("html") && !isHead) {
                out += charsetMeta;
                charsetWritten = true;
            }
            AppendOpenTag(out, item, lname, options);
            anythingWritten = true;
            if (isHead && !charsetWritten && !options.fragment) {
                out += charsetMeta;
                charsetWritten = true;
            }
            // Raw-text elements take their text through AppendRaw instead of escaping.
            OpenElement e{item.name, lname, isVoid, false, RawTextElements().contains(lname), true};
            const OpenElement* parent = open.empty() ? nullptr : &open.back();
            // Script text never reaches the copy; a <noscript>'s text is
            // markup the page did not show, while its elements (a page read
            // with scripts off) are shown and kept.
            e.skipText = lname == QLatin1String("script") || lname == QLatin1String("noscript") ||
                         (parent && parent->skipText && parent->lname == QLatin1String("script"));
            // A live value replaces the textarea's text children. A leading line break is doubled
            // because the parser drops one right after the tag, so "\nx" is written as "\n\nx".
            if (lname == QLatin1String("textarea") && item.value) {
                if (item.value->startsWith(QLatin1Char('\n')))
                    out += QLatin1Char('\n');
                AppendEscaped(out, *item.value, false);
                e.skipText = true;
            }
            open.push_back(std::move(e));
            break;
        }
        case CDomItem::Close: {
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            // A Close with nothing open is ignored. Otherwise it closes the innermost open
            // element, whatever name the item carries.
            if (open.empty())
                break;
            const OpenElement e = std::move(open.back());
            open.pop_back();
            // Void elements are popped but get no end tag.
            if (!e.isVoid)
                out += QLatin1String("</") + e.name + QLatin1Char('>');
            break;
        }
        case CDomItem::Text: {
            if (skipDepth > 0 || item.text.isEmpty())
                break;
            if (open.empty()) {
                // Text outside every element: the parser would start a body for it.
                if (item.text.trimmed().isEmpty())
                    break;
                AppendEscaped(out, item.text, false);
                break;
            }
            OpenElement& parent = open.back();
            if (parent.skipText)
                break;
            if (parent.raw) {
                AppendRaw(out, item.text, parent.lname);
            } else {
                // The parser eats one line break right after these tags.
                if (parent.first && item.text.startsWith(QLatin1Char('\n')) &&
                    (parent.lname == QLatin1String("pre") || parent.lname == QLatin1String("listing") ||
                     parent.lname == QLatin1String("textarea")))
                    out += QLatin1Char('\n');
                AppendEscaped(out, item.text, false);
            }
            // Marks the parent as having a child, so only its first text child can get the extra
            // line break.
            parent.first = false;
            anythingWritten = true;
            break;
        }
        case CDomItem::Comment:
            break; // never shown; only more for the engine to carry
        }
    }
    // Elements still open when the items run out are closed innermost first.
    while (!open.empty()) {
        if (!open.back().isVoid)
            out += QLatin1String("</") + open.back().name + QLatin1Char('>');
        open.pop_back();
    }
    // Reached when no element but html was written, for example with no items at all; the
    // declaration then goes at the very start.
    if (!charsetWritten && !options.fragment)
        out.prepend(charsetMeta);
    return out;
}

// Each builder call appends one item and returns the builder for chaining; the order of calls is
// the document order the serializer walks.
CDomBuilder& CDomBuilder::Doctype(const QString& name, const QString& publicId, const QString& systemId) {
    CDomItem item;
    item.kind = CDomItem::Doctype;
    item.name = name;
    item.text = publicId;
    item.systemId = systemId;
    m_snapshot.items.push_back(std::move(item));
    return *this;
}

// Elements are numbered 0, 1, 2 in the order they are opened.
CDomBuilder& CDomBuilder::Open(const QString& name, QList<QPair<QString, QString>> attributes) {
    CDomItem item;
    item.kind = CDomItem::Open;
    item.name = name;
    item.attributes = std::move(attributes);
    item.node = m_nextNode++;
    m_snapshot.items.push_back(std::move(item));
    return *this;
}

// Adds a bare Close; the builder does not check that anything is open.
CDomBuilder& CDomBuilder::Close() {
    CDomItem item;
    item.kind = CDomItem::Close;
    m_snapshot.items.push_back(std::move(item));
    return *this;
}

CDomBuilder& CDomBuilder::Text(const QString& text) {
    CDomItem item;
    item.kind = CDomItem::Text;
    item.text = text;
    m_snapshot.items.push_back(std::move(item));
    return *this;
}

CDomBuilder& CDomBuilder::Comment(const QString& text) {
    CDomItem item;
    item.kind = CDomItem::Comment;
    item.text = text;
    m_snapshot.items.push_back(std::move(item));
    return *this;
}

// Finds the latest Open item, even one already closed, so Value after Element sets state on that
// element. With no Open item the setters do nothing.
CDomItem* CDomBuilder::LastOpen() {
    for (auto it = m_snapshot.items.rbegin(); it != m_snapshot.items.rend(); ++it)
        if (it->kind == CDomItem::Open)
            return &*it;
    return nullptr;
}

CDomBuilder& CDomBuilder::Value(const QString& value) {
    if (CDomItem* e = LastOpen())
        e->value = value;
    return *this;
}

CDomBuilder& CDomBuilder::Checked(bool on) {
    if (CDomItem* e = LastOpen())
        e->checked = on ? 1 : 0;
    return *this;
}

CDomBuilder& CDomBuilder::Selected(bool on) {
    if (CDomItem* e = LastOpen())
        e->selected = on ? 1 : 0;
    return *this;
}

CDomBuilder& CDomBuilder::FrameUrl(const QString& url) {
    if (CDomItem* e = LastOpen())
        e->frameUrl = url;
    return *this;
}

CDomBuilder& CDomBuilder::ShowsAsCode() {
    if (CDomItem* e = LastOpen())
        e->showsAsCode = true;
    return *this;
}

// Empty text adds no Text item, so Element("br", {}) gives just an Open and a Close.
CDomBuilder& CDomBuilder::Element(const QString& name, const QString& text, QList<QPair<QString, QString>> attributes) {
    Open(name, std::move(attributes));
    if (!text.isEmpty())
        Text(text);
    return Close();
}

// The option wins. Otherwise only a content type of exactly text/plain, trimmed and in any case,
// goes the delivered way; "text/plain; charset=utf-8" does not.
SourceKind ChooseSource(bool deliveredOption, const QString& contentType) {
    if (deliveredOption)
        return SourceKind::Delivered;
    return contentType.trimmed().compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0 ? SourceKind::Delivered
                                                                                                : SourceKind::Rendered;
}

// Returns the smaller of the time left to the quiet period and the time left to the cap, at least
// 1 so a wait is never mistaken for read-now. With the defaults, 200 ms quiet and 3000 ms since
// load gives min(300, 7000) = 300; 100 ms quiet and 9900 ms since load gives min(400, 100) = 100.
int CSettlePolicy::RemainingMs(qint64 quietForMs, qint64 sinceLoadMs) const {
    if (quietForMs >= quietMs || sinceLoadMs >= capMs)
        return 0;
    const qint64 wait = std::min<qint64>(quietMs - quietForMs, capMs - sinceLoadMs);
    return int(std::max<qint64>(wait, 1));
}

} // namespace lingwin
