#pragma once

#include "translate/RenderedDocument.h"

#include <QList>

namespace lingwin {

// What a reader sees first, as a small document of its own: for each point
// of the view (node chains, innermost first, as GetViewNodes gives them),
// the innermost block around it (a paragraph, an item, a heading, a cell),
// each as a <div> carrying the block's node number in `nodeAttribute` and
// holding the block's contents. Translated ahead of the whole page, its
// blocks can be shown before the page is even read by the engine. Blocks
// inside another one chosen, blocks with more than `maxChars` of text and
// text kept untranslated by its page (translate="no", class "notranslate",
// what shows as code) are left out; empty when nothing is left.
QString FirstScreenDocument(const CDomSnapshot& snapshot, const QList<QList<int>>& view,
                            const QString& nodeAttribute, qsizetype maxChars = 4000);

} // namespace lingwin
