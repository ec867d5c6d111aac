#include "translate/LiveTranslation.h"

#include "translate/RenderedDocument.h"

namespace lingwin {

CLiveTranslation::CLiveTranslation(IDriverHost& host, TranslateFragmentsFn translate,
                                   std::function<int(const QList<int>&)> generation)
    : m_host(host), m_translate(std::move(translate)), m_generation(std::move(generation)) {}

std::shared_ptr<IHtmlDocument> CLiveTranslation::Document(int pane, const QList<int>& framePath) {
    std::shared_ptr<IHtmlWindow> window = m_host.GetPaneWindow(pane);
    for (int index : framePath) {
        std::shared_ptr<IHtmlWindow> frame;
        if (!window || FAILED(window->item(index, &frame)))
            return nullptr;
        window = frame;
    }
    std::shared_ptr<IHtmlDocument> document;
    if (!window || FAILED(window->get_document(&document)))
        return nullptr;
    return document;
}

CLiveTranslation::Outcome CLiveTranslation::Update(const QList<int>& framePath) {
    Outcome outcome;
    const int generation = m_generation ? m_generation(framePath) : 0;
    // What was left for a copy a run has replaced since names its nodes.
    CLiveChangeSet changes;
    if (const auto left = m_pending.take(framePath); left.first == generation)
        changes = left.second;
    // A frame taken out meanwhile (in either pane) has nothing left to follow.
    std::shared_ptr<IHtmlDocument> source = Document(0, framePath);
    std::shared_ptr<IHtmlDocument> copy = source ? Document(1, framePath) : nullptr;
    if (!source || !copy)
        return outcome;
    CLiveChanges taken;
    if (FAILED(source->TakeLiveChanges(&taken)))
        return outcome;
    changes.Add(taken);
    // How elements show (a tab chosen, a panel opened) needs no engine.
    if (!taken.attributes.isEmpty()) {
        QList<CAttributeChange> copied;
        for (const CAttributeChange& a : taken.attributes)
            if (IsCopiedAttribute(a.name))
                copied.append(a);
        if (!copied.isEmpty() && SUCCEEDED(copy->SetNodeAttributes(copied)))
            outcome.attributes = int(copied.size());
    }
    const QList<int> nodes = changes.Topmost();
    if (nodes.isEmpty())
        return outcome;

    std::vector<CNodeContents> contents;
    const HRESULT read = source->ReadNodeContents(nodes, m_keepNames ? m_keepNames() : CKeepNames{}, &contents);
    if (read == S_FALSE) {
        outcome.tooBig = true;
        return outcome;
    }
    if (FAILED(read))
        return outcome;
    CRenderedHtmlOptions options;
    options.nodeIdAttribute = QString::fromLatin1(kCopyNodeAttribute);
    options.fragment = true;
    QStringList fragments;
    QList<int> order;
    QList<QPair<int, QString>> asTheyAre; // kept by where they stand
    for (CNodeContents& c : contents) {
        // Gone from the page: the element it was taken from changed too.
        if (c.gone)
            continue;
        CDomSnapshot part;
        part.items = std::move(c.items);
        if (c.kept) {
            asTheyAre.append({c.node, SerializeRenderedDocument(part, options)});
            continue;
        }
        fragments.append(SerializeRenderedDocument(part, options));
        order.append(c.node);
    }
    outcome.read = int(order.size() + asTheyAre.size());
    if (outcome.read == 0)
        return outcome;

    QStringList translated;
    if (!fragments.isEmpty()) {
        const std::int64_t started = m_host.ElapsedMs();
        outcome.engineResult = m_translate ? m_translate(fragments, &translated) : -1;
        outcome.engineMs = m_host.ElapsedMs() - started;
    }
    // Stopped, failed, or the copy written anew while the engine worked:
    // these translations belong to no copy shown now.
    if (outcome.engineResult != 0 || translated.size() != fragments.size() ||
        (m_generation && m_generation(framePath) != generation))
        return outcome;

    QList<QPair<int, QString>> replacements = asTheyAre;
    replacements.reserve(order.size() + asTheyAre.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        replacements.append({order[i], translated[i]});
    QList<int> missing;
    if (FAILED(copy->ReplaceNodeContents(replacements, &missing)))
        return outcome;
    outcome.applied = int(replacements.size() - missing.size());
    // An element the copy lacks: its change goes to the element above it,
    // in the next batch.
    if (!missing.isEmpty()) {
        CLiveChangeSet left;
        left.SetBody(changes.Body());
        for (int node : missing) {
            const QList<int> chain = changes.Chain(node);
            if (chain.size() > 1)
                left.Add(chain.mid(1));
        }
        if (!left.IsEmpty()) {
            m_pending.insert(framePath, {generation, left});
            outcome.more = true;
        }
    }
    return outcome;
}

} // namespace lingwin
