#include <translate/StreamedPane.h>

#include <QTest>

#include <optional>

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
    HRESULT ReplaceNodeContents(const QList<QPair<int, QString>>& contents, QList<int>* missing) override {
        if (refuse)
            return E_FAIL;
        QList<QPair<int, QString>> applied;
        for (const auto& c : contents) {
            if (written && !written->contains(c.first))
                missing->append(c.first);
            else
                applied << c;
        }
        batches << applied;
        return applied.size() == contents.size() ? S_OK : S_FALSE;
    }
    HRESULT ScrollToNode(int node, double top) override {
        if (written && !written->contains(node))
            return S_FALSE;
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

    HRESULT GetCopyViewNodes(QList<QList<int>>* chains, double* top) override {
        ++copyViewAsked;
        *chains = copyView;
        if (top)
            *top = copyViewTop;
        return S_OK;
    }

    QStringList calls;
    QStringList parts;
    QList<QList<QPair<int, QString>>> batches;
    QList<QList<int>> view;
    double viewTop = 0;
    QList<QPair<int, double>> scrolledTo;
    int viewAsked = 0;
    QList<QList<int>> copyView; // what GetCopyViewNodes gives
    double copyViewTop = 0;
    int copyViewAsked = 0;
    QString askedWith;
    bool refuse = false;
    std::optional<QSet<int>> written; // set: only these nodes are in the pane yet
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
        // Two small pieces, so the top of the page comes soon, then bigger ones.
        QTest::newRow("small pieces first, then bigger") << QString(100, 'x') << 10 << 4;
        QTest::newRow("a last short piece") << QString(61, 'x') << 10 << 4;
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
        for (qsizetype i = 0; i < pane.parts.size(); ++i) {
            QVERIFY(pane.parts[i].size() <= (i < 2 ? step : 4 * step) + 1);
            QVERIFY(!pane.parts[i].front().isLowSurrogate());
        }
        // Events run between the pieces, so the window stays alive.
        QCOMPARE(host.pumps, std::max(0, pieces - 1));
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

    // Blocks in view go soon, a step's worth at a time and ahead of the
    // others; the rest wait longer and go in bigger batches, since each put
    // makes the pane lay out its page again; Flush puts what is left. A
    // block too big for a step still goes, whole.
    void blocksInViewGoFirstAndSoon() {
        FakeHost host;
        FakePane pane, source;
        source.view = {{2, 100}, {4, 100}};
        CStreamedPane streamed(host, pane, source);
        streamed.m_nStepChars = 10;
        streamed.m_nPutEveryMs = 100;
        streamed.m_nPutUnseenEveryMs = 1000;
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view)); // the first step only looks at the view
        streamed.BlocksTranslated({{1, "aaaa"}, {2, "bbbb"}, {3, "cccc"}, {4, "dddd"}, {5, QString(25, 'e')}});
        host.clock = 10;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        QCOMPARE(pane.batches[0], (QList<QPair<int, QString>>{{2, "bbbb"}, {4, "dddd"}}));
        host.clock = 200; // nothing in view waits
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        streamed.BlocksTranslated({{4, "DDDD"}});
        host.clock = 300; // a block in view came: it goes, and the step is filled up
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 2);
        QCOMPARE(pane.batches[1], (QList<QPair<int, QString>>{{4, "DDDD"}, {1, "aaaa"}}));
        host.clock = 1200;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 2);
        host.clock = 1300; // the others' turn, four steps' worth
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 3);
        QCOMPARE(pane.batches[2], (QList<QPair<int, QString>>{{3, "cccc"}, {5, QString(25, 'e')}}));
        streamed.BlocksTranslated({{6, "f"}, {7, QString(50, 'g')}, {8, "h"}});
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.batches.size(), 6);
        QCOMPARE(pane.batches[3], (QList<QPair<int, QString>>{{6, "f"}}));
        QCOMPARE(pane.batches[4], (QList<QPair<int, QString>>{{7, QString(50, 'g')}}));
        QCOMPARE(pane.batches[5], (QList<QPair<int, QString>>{{8, "h"}}));
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.batches.size(), 6);
        QCOMPARE(streamed.Order(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(streamed.Shown(), 9);
        pane.refuse = true;
        streamed.BlocksTranslated({{9, "i"}});
        QVERIFY(!streamed.Flush());
    }

    // While the engine works, the copy goes in a piece a step; a block whose
    // part is not written yet waits for the next piece, and the pane follows
    // the source's view once that part is there. The first step only looks
    // at the view: the engine waits for it.
    void copyGoesInWhileBlocksCome() {
        FakeHost host;
        FakePane pane, source;
        pane.written = QSet<int>();
        source.view = {{7, 1}};
        CStreamedPane streamed(host, pane, source);
        streamed.m_nStepChars = 10;
        streamed.m_nPutEveryMs = 0;
        QVERIFY(streamed.BeginCopy(QString(100, 'x')));
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view));
        QVERIFY(pane.parts.isEmpty());
        QVERIFY(pane.scrolledTo.isEmpty()); // node 7 is not written yet
        // The first piece holds node 5.
        streamed.BlocksTranslated({{5, "five"}, {7, "seven"}});
        pane.written = QSet<int>{5};
        host.clock = 10;
        QVERIFY(!streamed.Step(&view));
        QCOMPARE(pane.batches.last(), (QList<QPair<int, QString>>{{5, "five"}}));
        QCOMPARE(pane.parts.size(), 1);
        // The second holds node 7: it goes in, and the pane goes there.
        pane.written = QSet<int>{5, 7};
        host.clock = 20;
        streamed.Step(&view);
        QCOMPARE(pane.parts.size(), 2);
        QCOMPARE(pane.scrolledTo, (QList<QPair<int, double>>{{7, 0}}));
        host.clock = 30;
        streamed.Step(&view);
        QCOMPARE(pane.batches.last(), (QList<QPair<int, QString>>{{7, "seven"}}));
        QCOMPARE(streamed.Shown(), 2);
        QCOMPARE(streamed.CopyWrittenAt(), -1);
        // The rest of the copy at the end; a block the whole copy lacks is dropped.
        streamed.BlocksTranslated({{9, "nine"}});
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.parts.join(QString()), QString(100, 'x'));
        QCOMPARE(pane.calls, QStringList({"open", "close"}));
        QCOMPARE(streamed.Shown(), 2);
        QVERIFY(streamed.CopyWrittenAt() >= 0);
        QCOMPARE(streamed.Order(), QList<int>({5, 7, 9}));
    }

    // A pane that refuses a block still gets the whole copy: a page with its
    // end missing would be worse than one left untranslated.
    void refusedBlockStillFinishesTheCopy() {
        FakeHost host;
        FakePane pane;
        CStreamedPane streamed(host, pane, pane);
        streamed.m_nStepChars = 10;
        QVERIFY(streamed.BeginCopy(QString(50, 'x')));
        streamed.BlocksTranslated({{1, "one"}});
        pane.refuse = true;
        QList<QList<int>> view;
        streamed.Step(&view);
        QVERIFY(!streamed.Flush());
        QCOMPARE(pane.parts.join(QString()), QString(50, 'x'));
        QCOMPARE(pane.calls, QStringList({"open", "close"}));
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

    // Blocks put into the pane leave the view on the element it started
    // with, where it was, however much the translation above it grew.
    void viewStaysWhereItWasOverAPut() {
        FakeHost host;
        FakePane pane, source;
        CStreamedPane streamed(host, pane, source);
        source.view = {{5, 1}};
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(pane.scrolledTo.size(), 1); // followed the source
        pane.copyView = {{12, 5, 1}};
        pane.copyViewTop = -30;
        streamed.BlocksTranslated({{5, "five"}, {1, "one"}});
        host.clock = 1000;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        QCOMPARE(pane.scrolledTo.last(), (QPair<int, double>(12, -30)));
        // Nothing in view: nothing to stay on.
        pane.copyView = {};
        streamed.BlocksTranslated({{7, "seven"}});
        const qsizetype scrolls = pane.scrolledTo.size();
        QVERIFY(streamed.Flush());
        QCOMPARE(pane.batches.size(), 2);
        QCOMPARE(pane.scrolledTo.size(), scrolls);
    }

    // The reader scrolls the pane itself: what it shows is handed on, and
    // its blocks go into it soon. When the source moves, its view wins
    // again, and the pane follows it.
    void paneScrolledByTheReaderGoesFirst() {
        FakeHost host;
        FakePane pane, source;
        CStreamedPane streamed(host, pane, source);
        streamed.m_nViewEveryMs = 100;
        streamed.m_nPutEveryMs = 100;
        streamed.m_nPutUnseenEveryMs = 10000;
        source.view = {{5, 1}};
        pane.copyView = {{5, 1}};
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(view, source.view);
        streamed.BlocksTranslated({{5, "five"}});
        host.clock = 100;
        QVERIFY(streamed.Step(&view)); // the pane shows the same, once it followed
        QCOMPARE(view, pane.copyView);
        QCOMPARE(pane.batches.size(), 1);
        streamed.BlocksTranslated({{40, "forty"}, {41, "forty-one"}});
        host.clock = 200;
        QVERIFY(!streamed.Step(&view)); // nothing moved: nothing handed on, nothing in view put
        QCOMPARE(pane.batches.size(), 1);
        pane.copyView = {{41, 1}};
        host.clock = 300;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(view, pane.copyView);
        QCOMPARE(pane.batches.size(), 2);
        QCOMPARE(pane.batches[1], (QList<QPair<int, QString>>{{41, "forty-one"}, {40, "forty"}}));
        source.view = {{70, 1}};
        host.clock = 400;
        const int asked = pane.copyViewAsked;
        QVERIFY(streamed.Step(&view));
        QCOMPARE(view, source.view);
        QCOMPARE(pane.copyViewAsked, asked);
        QCOMPARE(pane.scrolledTo.last(), (QPair<int, double>(70, 0)));
    }

    // Blocks out of view wait to go in together; once every block came,
    // they go in at the next step, while the engine puts the whole
    // document together, not after it.
    void whatWaitsGoesInOnceEveryBlockCame() {
        FakeHost host;
        FakePane pane, source;
        CStreamedPane streamed(host, pane, source);
        streamed.m_nPutEveryMs = 100;
        streamed.m_nPutUnseenEveryMs = 10000;
        source.view = {{5, 1}};
        QList<QList<int>> view;
        QVERIFY(streamed.Step(&view));
        streamed.BlocksTranslated({{5, "five"}});
        host.clock = 100;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1);
        streamed.BlocksTranslated({{40, "forty"}, {41, "forty-one"}});
        host.clock = 250;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 1); // out of view: waits
        streamed.AllTranslated();
        host.clock = 260;
        streamed.Step(&view);
        QCOMPARE(pane.batches.size(), 2);
        QCOMPARE(pane.batches[1], (QList<QPair<int, QString>>{{40, "forty"}, {41, "forty-one"}}));
    }
};

QTEST_GUILESS_MAIN(TestStreamedPane)
#include "test_streamed_pane.moc"
