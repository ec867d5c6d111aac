/*
 * Builds a small stand-alone HTML document holding only the blocks seen on screen, from the flat
 * Open, Text and Close items of a rendered snapshot. The view gives, for each screen point, a
 * chain of node numbers, innermost first. Each chain contributes its innermost block element,
 * unless an element on the chain is kept untranslated or the block has more than maxChars of text.
 * Chosen blocks are written in page order, each block's contents wrapped in a div that carries its
 * node number in nodeAttribute. An empty string means nothing qualified.
 */
#include "translate/FirstScreen.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace lingwin {

namespace {

// Elements that always stand as blocks of their own in a translated page.
bool IsBlockTag(const QString& name) {
    static const QSet<QString> kBlocks = {
        QStringLiteral("p"),       QStringLiteral("li"),         QStringLiteral("dd"),
        QStringLiteral("dt"),      QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),      QStringLiteral("h4"),         QStringLiteral("h5"),
        QStringLiteral("h6"),      QStringLiteral("td"),         QStringLiteral("th"),
        QStringLiteral("caption"), QStringLiteral("figcaption"), QStringLiteral("blockquote"),
        QStringLiteral("div"),     QStringLiteral("summary"),    QStringLiteral("legend"),
        QStringLiteral("address")};
    return kBlocks.contains(name.toLower());
}

bool KeptUntranslated(const CDomItem& item) {
    if (item.showsAsCode)
        return true;
    for (const auto& [name, value] : item.attributes) {
        if (name.compare(QLatin1String("translate"), Qt::CaseInsensitive) == 0 &&
            value.trimmed().compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return true;
        if (name.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0 &&
            value.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String("notranslate")))
            return true;
    }
    return false;
}

struct Span {
    size_t open = 0;
    size_t close = 0; // the matching Close item; the items between are the contents
};

} // namespace

QString FirstScreenDocument(const CDomSnapshot& snapshot, const QList<QList<int>>& view,
                            const QString& nodeAttribute, qsizetype maxChars) {
    QSet<int> wanted;
    for (const QList<int>& chain : view)
        for (int node : chain)
            wanted.insert(node);
    if (wanted.isEmpty())
        return {};
    // Where the elements of the chains open and close.
    QHash<int, Span> spans;
    std::vector<size_t> stack;
    const std::vector<CDomItem>& items = snapshot.items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == CDomItem::Open) {
            stack.push_back(i);
        } else if (items[i].kind == CDomItem::Close && !stack.empty()) {
            const size_t open = stack.back();
            stack.pop_back();
            if (wanted.contains(items[open].node))
                spans.insert(items[open].node, {open, i});
        }
    }
    // Counts the characters of every Text item inside the span, nested elements included; tags
    // count nothing.
    auto textChars = [&](const Span& s) {
        qsizetype chars = 0;
        for (size_t i = s.open + 1; i < s.close; ++i)
            if (items[i].kind == CDomItem::Text)
                chars += items[i].text.size();
        return chars;
    };

    std::vector<Span> chosen;
    for (const QList<int>& chain : view) {
        std::optional<Span> block;
        bool kept = false;
        for (int node : chain) {
            const auto it = spans.constFind(node);
            if (it == spans.constEnd())
                continue;
            if (KeptUntranslated(items[it->open]))
                kept = true;
            // Chains run innermost first, so the first block found is the nearest one, while kept
            // is set by any element of the chain.
            if (!block && IsBlockTag(items[it->open].name))
                block = *it;
        }
        // A block over maxChars drops the whole chain; its enclosing blocks are not tried instead.
        if (block && !kept && textChars(*block) <= maxChars)
            chosen.push_back(*block);
    }
    // In the page's order; one inside another chosen goes with it.
    std::sort(chosen.begin(), chosen.end(), [](const Span& a, const Span& b) { return a.open < b.open; });
    CRenderedHtmlOptions options;
    options.nodeIdAttribute = nodeAttribute;
    options.fragment = true;
    QString body;
    size_t coveredTo = 0;
    bool any = false;
    for (const Span& s : chosen) {
        // Spans nest, so one opening before coveredTo lies inside the last span taken, or is that
        // same span chosen by another chain, and is already written.
        if (any && s.open < coveredTo)
            continue;
        any = true;
        coveredTo = s.close;
        CDomSnapshot part;
        // Only the items between the tags are taken: the element's own tag and attributes are
        // replaced by the wrapper div.
        part.items.assign(items.begin() + qsizetype(s.open) + 1, items.begin() + qsizetype(s.close));
        body += QStringLiteral("<div %1=\"%2\">").arg(nodeAttribute).arg(items[s.open].node) +
                SerializeRenderedDocument(part, options) + QStringLiteral("</div>\n");
    }
    if (body.isEmpty())
        return {};
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n") + body +
           QStringLiteral("</body></html>\n");
}

} // namespace lingwin
