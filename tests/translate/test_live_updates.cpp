#include <translate/LiveTranslation.h>
#include <translate/LiveUpdates.h>
#include <translate/RenderedDocument.h>

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <map>

using namespace lingwin;

namespace {

// A small DOM of numbered elements and text, with the numbering and the
// change watching the source pane's script does, and a copy that takes
// contents by number as the translation pane does.
struct FakeNode {
    int id = -1; // elements: their number; -1 until numbered, and for text
    QString name; // empty for text
    QString text;
    FakeNode* parent = nullptr;
    std::vector<std::unique_ptr<FakeNode>> children;
};

class FakeDom {
public:
    FakeDom() {
        m_root = Make("html");
        m_body = Append(m_root.get(), "body");
    }
    FakeNode* Body() { return m_body; }
    FakeNode* Root() { return m_root.get(); }

    FakeNode* Append(FakeNode* parent, const QString& name, const QString& text = {}) {
        auto node = Make(name);
        node->parent = parent;
        FakeNode* raw = node.get();
        parent->children.push_back(std::move(node));
        if (!text.isEmpty()) {
            auto t = Make({});
            t->text = text;
            t->parent = raw;
            raw->children.push_back(std::move(t));
        }
        Changed(parent);
        return raw;
    }
    void SetText(FakeNode* element, const QString& text) {
        element->children.clear();
        auto t = Make({});
        t->text = text;
        t->parent = element;
        element->children.push_back(std::move(t));
        Changed(element);
    }
    void Remove(FakeNode* node) {
        FakeNode* parent = node->parent;
        Changed(parent);
        std::erase_if(parent->children, [&](const auto& c) { return c.get() == node; });
    }
    // An attribute of `element` changed: copied as it is, or its parent
    // read again when it holds text.
    void AttributeChanged(FakeNode* element, const QString& name, const QString& value) {
        if (IsCopiedAttribute(name) && element->id >= 0)
            m_changes.attributes.append({element->id, name, value, false});
        else
            Changed(element->parent);
    }

    // Numbers every element, as reading the whole document does, and
    // starts watching anew.
    void Number() {
        m_nodes.clear();
        NumberBelow(m_root.get(), true);
        m_changes = {};
    }

    CLiveChanges Take() {
        CLiveChanges out = m_changes;
        out.body = m_body->id;
        m_changes = {};
        return out;
    }

    std::vector<CNodeContents> Read(const QList<int>& ids) {
        std::vector<CNodeContents> out;
        for (int id : ids) {
            CNodeContents c;
            c.node = id;
            FakeNode* e = id >= 0 && id < int(m_nodes.size()) ? m_nodes[size_t(id)] : nullptr;
            c.gone = !e || !Attached(e);
            // Code keeps what it holds, as a page's <pre> does.
            for (FakeNode* up = e; up && !c.gone; up = up->parent)
                c.kept = c.kept || up->name == QLatin1String("pre");
            if (!c.gone)
                for (const auto& child : e->children)
                    Items(child.get(), c.items);
            out.push_back(std::move(c));
        }
        return out;
    }
    int Numbered() const { return int(m_nodes.size()); }
    int ChangesKept() const { return int(m_changes.chains.size()); }
    void SetLimit(int n) { m_nLimit = n; }

private:
    std::unique_ptr<FakeNode> Make(const QString& name) {
        auto n = std::make_unique<FakeNode>();
        n->name = name;
        return n;
    }
    bool Attached(FakeNode* n) const {
        while (n->parent)
            n = n->parent;
        return n == m_root.get();
    }
    void NumberBelow(FakeNode* n, bool renumber) {
        if (n->name.isEmpty())
            return;
        if (renumber || n->id < 0 || n->id >= int(m_nodes.size()) || m_nodes[size_t(n->id)] != n) {
            n->id = int(m_nodes.size());
            m_nodes.push_back(n);
        }
        for (const auto& c : n->children)
            NumberBelow(c.get(), renumber);
    }
    void Items(FakeNode* n, std::vector<CDomItem>& out) {
        CDomItem item;
        if (n->name.isEmpty()) {
            item.kind = CDomItem::Text;
            item.text = n->text;
            out.push_back(item);
            return;
        }
        NumberBelow(n, false);
        item.kind = CDomItem::Open;
        item.name = n->name;
        item.node = n->id;
        out.push_back(item);
        for (const auto& c : n->children)
            Items(c.get(), out);
        CDomItem close;
        close.kind = CDomItem::Close;
        out.push_back(close);
    }
    // The watcher: the nearest numbered element and the numbered ones above.
    void Changed(FakeNode* n) {
        while (n && n->id < 0)
            n = n->parent;
        if (!n || m_changes.overflow)
            return;
        for (const auto& c : m_changes.chains)
            if (c.first() == n->id)
                return;
        if (int(m_changes.chains.size()) >= m_nLimit) {
            m_changes.overflow = true;
            return;
        }
        QList<int> chain;
        for (FakeNode* up = n; up; up = up->parent)
            if (up->id >= 0)
                chain.append(up->id);
        m_changes.chains.append(chain);
    }

    std::unique_ptr<FakeNode> m_root;
    FakeNode* m_body = nullptr;
    std::vector<FakeNode*> m_nodes;
    CLiveChanges m_changes;
    int m_nLimit = 2000;
};

class FakeSourceDocument : public IHtmlDocument {
public:
    explicit FakeSourceDocument(FakeDom& dom) : m_dom(dom) {}
    HRESULT get_URL(QString* url) override { *url = "http://127.0.0.1/page"; return S_OK; }
    HRESULT get_readyState(QString* s) override { *s = "complete"; return S_OK; }
    HRESULT get_mimeType(QString* t) override { *t = "text/html"; return S_OK; }
    HRESULT get_body(CBodyInfo* b) override { b->hasBody = true; b->tagName = "BODY"; b->hasText = true; return S_OK; }
    HRESULT InsertBanner(const QString&) override { return S_OK; }
    HRESULT Write(const QString&, bool) override { return E_FAIL; }
    HRESULT ScrollToAnchor(const QString&) override { return S_FALSE; }
    HRESULT put_charset(const QString&) override { return S_OK; }
    HRESULT TakeLiveChanges(CLiveChanges* out) override { *out = m_dom.Take(); return S_OK; }
    HRESULT ReadNodeContents(const QList<int>& nodes, const CKeepNames&, std::vector<CNodeContents>* out) override {
        ++reads;
        if (m_maxRead >= 0 && nodes.size() > m_maxRead)
            return S_FALSE;
        *out = m_dom.Read(nodes);
        return S_OK;
    }
    int reads = 0;
    qsizetype m_maxRead = -1;

private:
    FakeDom& m_dom;
};

// The translation pane's copy: which numbers it has, and the contents it took.
class FakeCopyDocument : public FakeSourceDocument {
public:
    using FakeSourceDocument::FakeSourceDocument;
    HRESULT ReplaceNodeContents(const QList<QPair<int, QString>>& list, QList<int>* missing) override {
        for (const auto& [node, html] : list) {
            if (!has.contains(node)) {
                if (missing)
                    missing->append(node);
                continue;
            }
            contents[node] = html;
            // What it took names its elements: the copy has them now.
            static const QRegularExpression ids(QStringLiteral("data-lingwin-node=\"(\\d+)\""));
            for (auto it = ids.globalMatch(html); it.hasNext();)
                has.insert(it.next().captured(1).toInt());
        }
        return missing && !missing->isEmpty() ? S_FALSE : S_OK;
    }
    HRESULT SetNodeAttributes(const QList<CAttributeChange>& list) override {
        for (const CAttributeChange& a : list)
            if (has.contains(a.node))
                attributes[a.node] = a.name + "=" + a.value;
        return S_OK;
    }
    QSet<int> has;
    std::map<int, QString> contents;
    std::map<int, QString> attributes;
};

class FakeWindow : public IHtmlWindow {
public:
    std::shared_ptr<IHtmlDocument> document;
    std::vector<std::shared_ptr<FakeWindow>> frames;
    HRESULT get_document(std::shared_ptr<IHtmlDocument>* d) override {
        if (!document)
            return E_FAIL;
        *d = document;
        return S_OK;
    }
    HRESULT get_length(long* n) override { *n = long(frames.size()); return S_OK; }
    HRESULT item(long i, std::shared_ptr<IHtmlWindow>* f) override {
        if (i < 0 || i >= long(frames.size()))
            return E_INVALIDARG;
        *f = frames[size_t(i)];
        return S_OK;
    }
    HRESULT navigate(const QString&) override { return S_OK; }
};

class FakeHost : public IDriverHost {
public:
    bool running = false;
    std::int64_t clock = 0;
    std::shared_ptr<FakeWindow> panes[2] = {std::make_shared<FakeWindow>(), std::make_shared<FakeWindow>()};
    bool& Translating() override { return running; }
    bool PumpMessages() override { return running; }
    void SetMessageText(const QString&) override {}
    std::shared_ptr<IHtmlWindow> GetPaneWindow(int pane) override { return panes[pane]; }
    QString SourceLocation() override { return {}; }
    void NavigateTranslationPane(const QString&) override {}
    std::int32_t CurrentDirectionId() override { return 1; }
    void RememberPageParameters() override {}
    void RunEnded() override {}
    std::int64_t ElapsedMs() override { return clock; }
    int TranslationPaneLoadFailures() override { return 0; }
};

QString Upper(const QString& html) {
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString out;
    qsizetype at = 0;
    for (auto it = markup.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += html.mid(at, m.capturedStart() - at).toUpper() + m.captured();
        at = m.capturedEnd();
    }
    return out + html.mid(at).toUpper();
}

// A source pane and its copy over fake DOMs, with an engine that counts its calls.
struct LiveFixture {
    FakeDom dom;
    FakeHost host;
    std::shared_ptr<FakeSourceDocument> source = std::make_shared<FakeSourceDocument>(dom);
    std::shared_ptr<FakeCopyDocument> copy = std::make_shared<FakeCopyDocument>(dom);
    int engineCalls = 0;
    long engineResult = 0;
    int generation = 0;
    int frameRuns = 0; // runs that wrote only frames' copies
    std::function<void()> duringEngine;
    CLiveTranslation live{host,
                          [this](const QStringList& in, QStringList* out) {
                              ++engineCalls;
                              host.clock += 20;
                              if (duringEngine)
                                  duringEngine();
                              for (const QString& f : in)
                                  out->append(Upper(f));
                              return engineResult;
                          },
                          [this](const QList<int>& path) { return path.isEmpty() ? generation : generation + frameRuns; }};

    LiveFixture() {
        host.panes[0]->document = source;
        host.panes[1]->document = copy;
    }
    // The run wrote the copy of what the source holds now.
    void Written() {
        dom.Number();
        for (int i = 0; i < dom.Numbered(); ++i)
            copy->has.insert(i);
    }
};

} // namespace

class TestLiveUpdates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which elements are read again, for changes in several places.
    void topmost_data() {
        QTest::addColumn<QList<QList<int>>>("chains");
        QTest::addColumn<QList<int>>("expected");
        // Numbers: 0 html, 1 head, 2 body, 3 and 4 in the body, 5 in 3, 6 in 5.
        QTest::newRow("one element") << QList<QList<int>>{{3, 2, 0}} << QList<int>{3};
        QTest::newRow("inner and outer") << QList<QList<int>>{{6, 5, 3, 2, 0}, {3, 2, 0}} << QList<int>{3};
        QTest::newRow("outer first") << QList<QList<int>>{{3, 2, 0}, {6, 5, 3, 2, 0}} << QList<int>{3};
        QTest::newRow("side by side") << QList<QList<int>>{{5, 3, 2, 0}, {4, 2, 0}} << QList<int>{4, 5};
        QTest::newRow("the head") << QList<QList<int>>{{1, 0}} << QList<int>{};
        QTest::newRow("the root itself") << QList<QList<int>>{{0}} << QList<int>{};
        QTest::newRow("the body covers all") << QList<QList<int>>{{6, 5, 3, 2, 0}, {2, 0}, {4, 2, 0}} << QList<int>{2};
        QTest::newRow("the same twice") << QList<QList<int>>{{4, 2, 0}, {4, 2, 0}} << QList<int>{4};
        QTest::newRow("nothing") << QList<QList<int>>{{}} << QList<int>{};
    }
    void topmost() {
        QFETCH(QList<QList<int>>, chains);
        QFETCH(QList<int>, expected);
        CLiveChangeSet set;
        CLiveChanges changes;
        changes.chains = chains;
        changes.body = 2;
        set.Add(changes);
        QList<int> got = set.Topmost();
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
    }

    // More elements than are kept apart, or a watcher that gave up
    // counting: the whole body, once.
    void overflow() {
        CLiveChangeSet set(3);
        set.SetBody(2);
        for (int i = 10; i < 14; ++i)
            set.Add(QList<int>{i, 2, 0});
        QVERIFY(set.WholeBody());
        QCOMPARE(set.Topmost(), QList<int>{2});
        QCOMPARE(set.Size(), 0);
        CLiveChangeSet told;
        CLiveChanges changes;
        changes.overflow = true;
        changes.body = 2;
        told.Add(changes);
        QCOMPARE(told.Topmost(), QList<int>{2});
    }

    // An element the copy lacks passes its change up, to the body at most.
    void passUp() {
        CLiveChangeSet set;
        set.SetBody(2);
        set.Add(QList<int>{6, 5, 3, 2, 0});
        QVERIFY(set.PassUp(6));
        QCOMPARE(set.Topmost(), QList<int>{5});
        QVERIFY(set.PassUp(5));
        QVERIFY(set.PassUp(3));
        QCOMPARE(set.Topmost(), QList<int>{2});
        QVERIFY(!set.PassUp(2));
        QVERIFY(set.IsEmpty());
        QVERIFY(!set.PassUp(42));
    }

    // When batches are taken: a run of events on one clock, and the times
    // the scheduler answers.
    void schedule_data() {
        QTest::addColumn<QStringList>("steps"); // "change@t", "due@t=n", "start@t", "end=busy"
        QTest::newRow("one change waits to gather more")
            << QStringList{"change@0", "due@0=80", "change@50", "due@50=30", "due@80=0"};
        QTest::newRow("nothing to do") << QStringList{"due@0=-1", "due@500=-1"};
        QTest::newRow("never two at once")
            << QStringList{"change@0", "start@80", "change@90", "due@200=-1", "end=10", "due@200=180", "due@380=0"};
        QTest::newRow("a slow engine is given room")
            << QStringList{"change@0", "start@80", "end=1000", "change@1100", "due@1100=980", "due@2080=0"};
        QTest::newRow("the room has a ceiling")
            << QStringList{"change@0", "start@80", "end=60000", "change@100", "due@100=2980"};
        QTest::newRow("a reset forgets the batch") << QStringList{"change@0", "reset", "due@100=-1"};
    }
    void schedule() {
        QFETCH(QStringList, steps);
        CLiveScheduler s;
        for (const QString& step : steps) {
            const QString verb = step.section(QRegularExpression("[@=]"), 0, 0);
            const qint64 at = step.section('@', 1).section('=', 0, 0).toLongLong();
            const qint64 value = step.section('=', 1).toLongLong();
            if (verb == "change")
                s.Changed(at);
            else if (verb == "start")
                s.Started(at);
            else if (verb == "end")
                s.Finished(value);
            else if (verb == "reset")
                s.Reset();
            else if (verb == "due")
                QVERIFY2(s.DueIn(at) == value, qPrintable(step + " got " + QString::number(s.DueIn(at))));
        }
    }

    // A clock that ticks every 100 ms for 10 s, each tick taken the moment
    // it is due, each batch 30 ms in the engine: a few batches a second, and
    // the last tick is in the last batch.
    void tickingClock() {
        LiveFixture f;
        FakeNode* clock = f.dom.Append(f.dom.Body(), "span", "0");
        f.Written();
        CLiveScheduler s;
        int lastShown = -1;
        int lastTick = -1;
        for (std::int64_t now = 0; now <= 12000; now += 10) {
            if (now % 100 == 0 && now <= 10000) {
                lastTick = int(now / 100);
                f.dom.SetText(clock, QString::number(lastTick));
                s.Changed(now);
            }
            if (s.DueIn(now) == 0) {
                s.Started(now);
                f.host.clock = now;
                const CLiveTranslation::Outcome o = f.live.Update({});
                QCOMPARE(o.applied, 1);
                lastShown = f.copy->contents[clock->id].toInt();
                s.Finished(30);
            }
        }
        QVERIFY2(f.engineCalls <= 4 * 10 + 4, qPrintable(QString::number(f.engineCalls)));
        QVERIFY(f.engineCalls >= 10);
        QCOMPARE(lastShown, lastTick);
    }

    // A batch over the fake DOM: what changed is read, translated once and
    // put in place by number.
    void update() {
        LiveFixture f;
        FakeNode* list = f.dom.Append(f.dom.Body(), "ul");
        f.dom.Append(list, "li", "one");
        FakeNode* title = f.dom.Append(f.dom.Body(), "h1", "title");
        f.Written();
        f.dom.Append(list, "li", "two");
        f.dom.SetText(title, "new title");
        const CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(f.engineCalls, 1);
        QCOMPARE(o.read, 2);
        QCOMPARE(o.applied, 2);
        QVERIFY(!o.more);
        QCOMPARE(f.copy->contents[title->id], QString("NEW TITLE"));
        const QString items = f.copy->contents[list->id];
        QVERIFY2(items.contains(">ONE</li>") && items.contains(">TWO</li>"), qPrintable(items));
        // The new item got a number and the copy has it now: a change in it
        // is read on its own.
        FakeNode* two = list->children.back().get();
        QVERIFY(two->id >= 0 && f.copy->has.contains(two->id));
        f.dom.SetText(two, "three");
        QCOMPARE(f.live.Update({}).read, 1);
        QCOMPARE(f.copy->contents[two->id], QString("THREE"));
        // Nothing changed: no engine call.
        const int calls = f.engineCalls;
        QCOMPARE(f.live.Update({}).read, 0);
        QCOMPARE(f.engineCalls, calls);
    }

    // What changed where the page keeps its text as written (code) is put
    // in place as it is, without the engine; the rest of the batch is
    // translated as ever.
    void keptWhereItStands() {
        LiveFixture f;
        FakeNode* code = f.dom.Append(f.dom.Body(), "pre", "x = 1");
        FakeNode* line = f.dom.Append(code, "span", "y = 2");
        FakeNode* title = f.dom.Append(f.dom.Body(), "h1", "title");
        f.Written();
        f.dom.SetText(line, "the house");
        const CLiveTranslation::Outcome alone = f.live.Update({});
        QCOMPARE(f.engineCalls, 0);
        QCOMPARE(alone.read, 1);
        QCOMPARE(alone.applied, 1);
        QCOMPARE(f.copy->contents[line->id], QString("the house"));
        f.dom.SetText(title, "new title");
        f.dom.Append(code, "span", "z = 3");
        const CLiveTranslation::Outcome both = f.live.Update({});
        QCOMPARE(f.engineCalls, 1);
        QCOMPARE(both.applied, 2);
        QCOMPARE(f.copy->contents[title->id], QString("NEW TITLE"));
        QVERIFY2(f.copy->contents[code->id].contains(">z = 3</span>"), qPrintable(f.copy->contents[code->id]));
    }

    // How an element shows is copied without the engine; an attribute with
    // text is translated with its element.
    void attributes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copied");
        QTest::newRow("class") << "class" << true;
        QTest::newRow("hidden") << "hidden" << true;
        QTest::newRow("aria-expanded") << "aria-expanded" << true;
        QTest::newRow("title") << "title" << false;
        QTest::newRow("placeholder") << "placeholder" << false;
        QTest::newRow("a button's value") << "value" << false;
    }
    void attributes() {
        QFETCH(QString, name);
        QFETCH(bool, copied);
        LiveFixture f;
        FakeNode* box = f.dom.Append(f.dom.Body(), "div");
        FakeNode* tab = f.dom.Append(box, "button", "tab");
        f.Written();
        f.dom.AttributeChanged(tab, name, "v");
        const CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(f.engineCalls, copied ? 0 : 1);
        QCOMPARE(o.attributes, copied ? 1 : 0);
        QCOMPARE(f.copy->attributes.count(tab->id), size_t(copied ? 1 : 0));
        QCOMPARE(f.copy->contents.count(box->id), size_t(copied ? 0 : 1));
    }

    // An element the copy lost: the next batch writes the element above it.
    void copyLacksTheElement() {
        LiveFixture f;
        FakeNode* box = f.dom.Append(f.dom.Body(), "div");
        FakeNode* p = f.dom.Append(box, "p", "text");
        f.Written();
        f.copy->has.remove(p->id);
        f.dom.SetText(p, "changed");
        CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(o.applied, 0);
        QVERIFY(o.more);
        o = f.live.Update({});
        QCOMPARE(o.applied, 1);
        QVERIFY2(f.copy->contents[box->id].contains("CHANGED"), qPrintable(f.copy->contents[box->id]));
    }

    // What was left for the next batch names nodes of the copy it was taken
    // from: once a run has written the copy anew, it is dropped.
    void leftOversOfAnEarlierCopy() {
        LiveFixture f;
        FakeNode* box = f.dom.Append(f.dom.Body(), "div");
        FakeNode* p = f.dom.Append(box, "p", "text");
        f.Written();
        f.copy->has.remove(p->id);
        f.dom.SetText(p, "changed");
        QVERIFY(f.live.Update({}).more);
        ++f.generation; // a run wrote the copy again
        const CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(o.read, 0);
        QVERIFY(f.copy->contents.empty());
    }

    // A run that wrote only frames' copies (a frame loaded another page)
    // leaves the page's own copy as it was: a batch for it taken before, and
    // what was left for later, still go in.
    void aRunOverFramesLeavesThePageCopysBatches() {
        LiveFixture f;
        FakeNode* box = f.dom.Append(f.dom.Body(), "div");
        FakeNode* p = f.dom.Append(box, "p", "text");
        FakeNode* q = f.dom.Append(f.dom.Body(), "p", "other");
        f.Written();
        f.copy->has.remove(p->id);
        f.dom.SetText(p, "changed");
        f.dom.SetText(q, "later");
        f.duringEngine = [&] { ++f.frameRuns; };
        const CLiveTranslation::Outcome first = f.live.Update({});
        QCOMPARE(first.applied, 1);
        QVERIFY(first.more);
        QVERIFY2(f.copy->contents[q->id].contains("LATER"), qPrintable(f.copy->contents[q->id]));
        ++f.frameRuns;
        const CLiveTranslation::Outcome second = f.live.Update({});
        QCOMPARE(second.applied, 1);
        QVERIFY2(f.copy->contents[box->id].contains("CHANGED"), qPrintable(f.copy->contents[box->id]));
    }

    // Batches that must leave the copy alone: the engine stopped or failed,
    // a run wrote the copy anew while the engine worked, the frame is gone,
    // more changed than is read at once.
    void leftAlone_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("engine stopped") << "stopped";
        QTest::newRow("engine failed") << "failed";
        QTest::newRow("copy written anew meanwhile") << "run";
        QTest::newRow("frame gone") << "frame";
        QTest::newRow("too much at once") << "big";
    }
    void leftAlone() {
        QFETCH(QString, what);
        LiveFixture f;
        FakeNode* p = f.dom.Append(f.dom.Body(), "p", "text");
        f.Written();
        f.dom.SetText(p, "changed");
        QList<int> path;
        if (what == "stopped")
            f.engineResult = 1;
        else if (what == "failed")
            f.engineResult = 13;
        else if (what == "run")
            f.duringEngine = [&] { ++f.generation; };
        else if (what == "frame")
            path = {0};
        else if (what == "big")
            f.source->m_maxRead = 0;
        const CLiveTranslation::Outcome o = f.live.Update(path);
        QCOMPARE(o.applied, 0);
        QCOMPARE(o.tooBig, what == "big");
        QVERIFY(f.copy->contents.empty());
    }

    // A page that changes 100,000 elements at once: the watcher keeps a
    // bounded number of them apart, and the batch reads the body once.
    void hundredThousandChanges() {
        LiveFixture f;
        f.dom.SetLimit(500);
        std::vector<FakeNode*> boxes;
        for (int i = 0; i < 1000; ++i)
            boxes.push_back(f.dom.Append(f.dom.Body(), "div"));
        f.Written();
        for (int i = 0; i < 100000; ++i)
            f.dom.Append(boxes[size_t(i % 1000)], "p", "x");
        QVERIFY(f.dom.ChangesKept() <= 500);
        const CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(o.read, 1);
        QCOMPARE(f.engineCalls, 1);
        QVERIFY(f.copy->contents.count(f.dom.Body()->id));
    }

    // A node added and removed again and again: the changes of the loop
    // stay one element's, and the numbering grows by the elements read.
    void addRemoveLoop() {
        LiveFixture f;
        FakeNode* box = f.dom.Append(f.dom.Body(), "div");
        f.Written();
        const int numbered = f.dom.Numbered();
        for (int i = 0; i < 10000; ++i) {
            FakeNode* p = f.dom.Append(box, "p", "x");
            f.dom.Remove(p);
        }
        QCOMPARE(f.dom.ChangesKept(), 1);
        const CLiveTranslation::Outcome o = f.live.Update({});
        QCOMPARE(o.read, 1);
        QCOMPARE(f.dom.Numbered(), numbered);
        QCOMPARE(f.copy->contents.count(box->id), size_t(1));
        QCOMPARE(f.copy->contents.at(box->id), QString());
    }
};

QTEST_GUILESS_MAIN(TestLiveUpdates)
#include "test_live_updates.moc"
