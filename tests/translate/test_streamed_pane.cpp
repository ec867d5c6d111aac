#include <translate/StreamedPane.h>

#include <QTest>

using namespace lingwin;

namespace {

// A pane that records what it is asked to do.
class FakePane : public IHtmlDocument {
public:
    HRESULT get_URL(QString*) override { return S_OK; }
    HRESULT get_readyState(QString*) override { return S_OK; }
    HRESULT get_mimeType(QString*) override { return S_OK; }
    HRESULT get_body(CBodyInfo*) override { return S_OK; }
    HRESULT InsertBanner(const QString&) override { return S_OK; }
    HRESULT Write(const QString&, bool) override { return S_OK; }
    HRESULT ScrollToAnchor(const QString&) override { return S_OK; }
    HRESULT put_charset(const QString&) override { return S_OK; }

    HRESULT OpenForWriting() override {
        calls << "open";
        return S_OK;
    }
    HRESULT WritePart(const QString& html) override {
        parts << html;
        return S_OK;
    }
    HRESULT CloseWriting() override {
        calls << "close";
        return S_OK;
    }
    HRESULT ReplaceNodeContents(const QList<QPair<int, QString>>& contents, QList<int>*) override {
        if (refuse)
            return E_FAIL;
        batches << contents;
        return S_OK;
    }
    HRESULT ScrollToNode(int node, double top) override {
        scrolledTo << QPair<int, double>(node, top);
        return S_OK;
    }
    HRESULT GetViewNodes(const QString& attribute, QList<QList<int>>* chains, double* top) override {
        ++viewAsked;
        askedWith = attribute;
        *chains = view;
        if (top)
            *top = viewTop;
        return S_OK;
    }

    QStringList calls;
    QStringList parts;
    QList<QList<QPair<int, QString>>> batches;
    QList<QList<int>> view;
    double viewTop = 0;
    QList<QPair<int, double>> scrolledTo;
    int viewAsked = 0;
    QString askedWith;
    bool refuse = false;
};

class FakeHost : public IDriverHost {
public:
    bool& Translating() override { return translating; }
    bool PumpMessages() override {
        ++pumps;
        return translating;
    }
    void SetMessageText(const QString&) override {}
    std::shared_ptr<IHtmlWindow> GetPaneWindow(int) override { return nullptr; }
    QString SourceLocation() override { return {}; }
    void NavigateTranslationPane(const QString&) override {}
    std::int32_t CurrentDirectionId() override { return 1; }
    void RememberPageParameters() override {}
    void RunEnded() override {}
    std::int64_t ElapsedMs() override { return clock; }
    int TranslationPaneLoadFailures() override { return 0; }

    bool translating = true;
    int pumps = 0;
    qint64 clock = 0;
};

} // namespace

class TestStreamedPane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyIsWrittenInPieces_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("pieces");
        QTest::newRow("short: one piece") << QString("<p>a</p>") << 100 << 1;
        QTest::newRow("exact steps") << QString(40, 'x') << 10 << 4;
        QTest::newRow("a last short piece") << QString(41, 'x') << 10 << 5;
        // A character outside the basic plane straddling a step boundary
        // goes whole into the first piece.
        QTest::newRow("surrogate pair kept together")
            << (QString(9, 'x') + QString::fromUcs4(U"\U0001F600") + QString(9, 'y')) << 10 << 2;
        QTest::newRow("empty document") << QString() << 10 << 0;
    }
    void copyIsWrittenInPieces() {
        QFETCH(QString, html);
        QFETCH(int, step);
        QFETCH(int, pieces);
        FakeHost host;
        FakePane pane;
        CStreamedPane streamed(host, pane, pane);
        streamed.m_nStepChars = step;
        QVERIFY(streamed.WriteCopy(html));
        QCOMPARE(pane.calls, QStringList({"open", "close"}));
        QCOMPARE(pane.parts.size(), pieces);
        QCOMPARE(pane.parts.join(QString()), html);
        for (const QString& part : pane.parts) {
            QVERIFY(part.size() <= step + 1);
            QVERIFY(!part.front().isLowSurrogate());
        }
        // Events run between the pieces, so the window stays alive.
        QCOMPARE(host.pumps, pieces);
    }

    void stopDuringTheCopyStillClosesIt() {
        FakeHost host;
        host.translating = false;
        FakePane pane;
        CStreamedPane streamed(host, pane, pane);
        streamed.m_nStepChars = 4;
        QVERIFY(streamed.WriteCopy("abcdefghij"));
        QCOMPARE(pane.parts.join(QString()), QString("abcdefghij"));
        QCOMPARE(pane.calls.last(), QString("close"));
    }

    // Each step puts at most a step's worth of blocks, at least one, in
    // the order they came; Flush puts the rest.
    void blocksGoInBoundedSteps() {
        FakeHost host;
        FakePane pane;
        CStreamedPane streamed(host, pane, pane);
        streamed.m_nStepChars = 10;
        streamed.BlocksTranslated({{1, "aaaa"}, {2, "bbbb"}, {3, "cccc"}});
        streamed.BlocksTranslated({{4, QString(25, 'd')}, {1, "AAAA"}});
        streamed.m_nPutEveryMs = 100;
        QList<QList<int>> view;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        QCOMPARE(pane.batches[0], (QList<QPair<int, QString>>{{1, "aaaa"}, {2, "bbbb"}}));
        host.clock = 50; // too soon: each time the pane lays its page out again
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        host.clock = 100;
        streamed.Step(&view);
        QCOMPARE(pane.batches[1], (QList<QPair<int, QString>>{{3, "cccc"}}));
        host.clock = 200;
        streamed.Step(&view);
        QCOMPARE(pane.batches[2], (QList<QPair<int, QString>>{{4, QString(25, 'd')}})); // too big, still whole
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.batches[3], (QList<QPair<int, QString>>{{1, "AAAA"}}));
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.batches.size(), 4);
        QCOMPARE(streamed.Order(), QList<int>({1, 2, 3, 4}));
        QCOMPARE(streamed.Shown(), 5);
        pane.refuse = true;
        streamed.BlocksTranslated({{5, "e"}});
        QVERIFY(!streamed.Flush());
    }

    // The view is looked up at most every so often, and handed on only when
    // it changed; the source's own numbering is asked for; the pane follows
    // the source to the node at the top of its view.
    void viewIsHandedOnWhenItChanges() {
        FakeHost host;
        FakePane pane, source;
        CStreamedPane streamed(host, pane, source);
        streamed.m_nViewEveryMs = 100;
        source.view = {{5, 1}, {6, 1}};
        source.viewTop = -12.5;
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(view, source.view);
        QCOMPARE(source.askedWith, QString());
        host.clock = 50;
        QVERIFY(!streamed.Step(&view));
        QCOMPARE(source.viewAsked, 1);
        host.clock = 150;
        QVERIFY(!streamed.Step(&view)); // the same view
        QCOMPARE(source.viewAsked, 2);
        source.view = {{9, 1}};
        source.viewTop = 8;
        host.clock = 260;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(view, source.view);
        QCOMPARE(pane.viewAsked, 0);
        QCOMPARE(pane.scrolledTo, (QList<QPair<int, double>>{{5, -12.5}, {9, 8}}));
    }
};

QTEST_GUILESS_MAIN(TestStreamedPane)
#include "test_streamed_pane.moc"
