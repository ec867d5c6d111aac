#include "helpers/ManualPage.h"
#include "helpers/TestHttpServer.h"
#include "helpers/AppUnderTest.h"
#include "helpers/UiTestSupport.h"

#include <engine/EngineClient.h>
#include <lingwin/Commands.h>
#include <mt/EngineComponents.h>
#include <pagememory/TranslatedPageCache.h>
#include <platform/RegistryKey.h>
#include <platform/UrlHelpers.h>
#include <translate/RenderedDocument.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>
#include <ui/MainFrame.h>
#include <ui/WebDocument.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lingwin;

// A long page shown while it is translated (the real engine, English to
// Spanish, from a loopback server): what is in view goes first, scrolling
// moves the queue, Stop keeps what came, and the end is the document a
// whole-document translation gives.
class TestStreamedTranslation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;
    CTestHttpServer m_server;
    std::unique_ptr<CLingwinApp> m_app;
    CPaths m_paths;

    CMainFrame* Frame() { return m_app->MainFrame(); }
    QWebEnginePage* Source() { return Frame()->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return Frame()->GetPane(1)->Page(); }

    // In the program's own world, where the reading script keeps its nodes.
    QVariant Own(QWebEnginePage* page, const QString& script) {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            qWarning("script did not answer");
        return result;
    }

    // Loads the page without translating it, and scrolls the source pane.
    void Load(const QString& url, const QString& scroll) {
        Frame()->Driver()->m_bAutoTranslate = false;
        Frame()->NavigateSource(url);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == url && !Source()->isLoading() &&
                                     !Frame()->Flags().m_bLoading && !Frame()->Flags().m_bTranslating,
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Translation()->isLoading(), 30000);
        Eval(Source(), scroll);
        QTest::qWait(100);
    }

    // F9, with `during` called every 20 ms while the run lasts.
    void Translate(const std::function<void()>& during = {}) {
        QTimer user;
        if (during) {
            connect(&user, &QTimer::timeout, this, during);
            user.start(20);
        }
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 90000);
    }

    // Where each block (by node) stands against the source pane's view now:
    // 0 in it, 1 below it, 2 above it, -1 at its edges.
    QList<int> Places(const QList<int>& nodes) {
        QJsonArray list;
        for (int n : nodes)
            list.append(n);
        const QVariantList places =
            Own(Source(), QStringLiteral("(function (list) { var nodes = window.__lingwinNodes, H = innerHeight;"
                                         "  var band = H / 12;"
                                         "  return list.map(function (n) {"
                                         "    var r = nodes[n].getBoundingClientRect();"
                                         "    if (r.top >= H) return 1; if (r.bottom <= 0) return 2;"
                                         "    if (r.bottom > band && r.top < H - band) return 0; return -1; }); })(%1)")
                                .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))))
                .toList();
        QList<int> out;
        for (const QVariant& p : places)
            out << p.toInt();
        return out;
    }

    int Percent() {
        const QString text = Frame()->MessageText();
        const qsizetype at = text.lastIndexOf(QLatin1Char('%'));
        if (!text.startsWith(QStringLiteral("Перевод:")) || at < 0)
            return -1;
        qsizetype from = at;
        while (from > 0 && text[from - 1].isDigit())
            --from;
        return text.mid(from, at - from).toInt();
    }

private Q_SLOTS:
    void initTestCase() {
        // No text said twice: what a run answers from what it translated
        // before comes when the run reaches it, and would hide the order
        // in which the engine works.
        m_server.SetPage("/manual.html", ManualPage(120000, {}, true));
        m_server.SetPage("/long.html", ManualPage(400000, {}, true));
        m_server.SetPage("/next.html", "<html><body><p>The house is big.</p></body></html>");
        m_paths = TestPaths(m_dir.path());
        // The tests translate the same pages again: the memory of segments
        // would answer all but the first screen at once.
        m_app = StartEnglishSpanish(m_dir.path(), &m_prompts, &m_launcher, "\"SegmentMemoryMB\"=dword:00000000");
        QVERIFY(m_app);
        Frame()->resize(1000, 800);
        QTRY_VERIFY(Frame()->CanStartPageWork());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The source pane scrolled to the middle: the blocks in view come
    // first, then those below, then those above; at the end the pane and
    // the cache hold what a whole-document translation gives.
    void viewFirstThenBelowThenAboveAndTheEndIsTheWholeTranslation() {
        const QString url = m_server.Url("/manual.html");
        Load(url, "window.scrollTo(0, document.documentElement.scrollHeight / 2)");
        Translate();
        QVERIFY(Frame()->Driver()->LastRunCompleted());
        const QList<int> order = Frame()->Driver()->LastStreamOrder();
        QVERIFY(order.size() > 100);
        const QList<int> places = Places(order);
        QCOMPARE(places.size(), order.size());
        QCOMPARE(places.first() == 0 || places.first() == -1, true);
        // Never one from the view after one from outside it; never one
        // below after one above.
        int furthest = 0;
        for (int i = 0; i < places.size(); ++i) {
            if (places[i] < 0)
                continue;
            QVERIFY2(places[i] >= furthest, qPrintable(QStringLiteral("block %1 of %2").arg(i).arg(places.size())));
            furthest = places[i];
        }
        QVERIFY(places.contains(1) && places.contains(2));

        // The cached translation is the whole-document translation of the
        // same copy, byte for byte.
        std::shared_ptr<IHtmlDocument> doc;
        QVERIFY(SUCCEEDED(CWebWindow(Source(), {}).get_document(&doc)));
        CDomSnapshot snapshot;
        QVERIFY(SUCCEEDED(doc->GetRenderedDocument(&snapshot)));
        CRenderedHtmlOptions options;
        options.nodeIdAttribute = QStringLiteral("data-lingwin-node");
        const QString copy = m_dir.filePath("copy.html");
        const QString whole = m_dir.filePath("whole.html");
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SerializeRenderedDocument(snapshot, options).toUtf8());
        f.close();
        Frame()->Flags().m_bTranslating = true; // the engine call runs while the flag is up
        const long result = m_app->EngineClient()->TranslateFile(url, copy, whole, false, "utf-8");
        Frame()->Flags().m_bTranslating = false;
        QCOMPARE(result, 0L);
        QFile w(whole);
        QVERIFY(w.open(QIODevice::ReadOnly));
        const QByteArray expected = w.readAll();
        QVERIFY(expected.contains("biblioteca"));
        // (The cache's index lives in the window's process: its files are looked at.)
        bool cached = false;
        QDirIterator files(CTranslatedPageCache::DirectoryFor(m_paths), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext() && !cached) {
            QFile c(files.next());
            if (!c.open(QIODevice::ReadOnly))
                continue;
            // The cached copy ends with the stamp of what it was made from;
            // the rest is the translation.
            QByteArray content = c.readAll();
            const qsizetype stamp = content.lastIndexOf("\n<!--lingwin-copy ");
            if (stamp >= 0)
                content.truncate(stamp);
            cached = content == expected;
        }
        QVERIFY(cached);
        // The pane holds the same document.
        const QString script = QStringLiteral(
            "(function (html) { var other = new DOMParser().parseFromString(html, 'text/html');"
            // The pane takes the node numbers off once it has indexed them.
            "  other.querySelectorAll('[data-lingwin-node]').forEach(function (e) {"
            "    e.removeAttribute('data-lingwin-node'); });"
            "  return document.body.innerHTML === other.body.innerHTML"
            "    && document.title === other.title; })(%1)");
        QJsonArray arg{QString::fromUtf8(expected)};
        const QString json = QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact));
        QCOMPARE(Own(Translation(), script.arg(json.mid(1, json.size() - 2))).toBool(), true);
    }

    // Either pane scrolled to the end once the run is under way (the
    // translation pane once its copy is whole): the last blocks come before
    // those of the middle of the page.
    void scrollingDuringTheRunChangesTheOrder_data() {
        QTest::addColumn<int>("pane");
        QTest::newRow("source") << 0;
        QTest::newRow("translation") << 1;
    }
    void scrollingDuringTheRunChangesTheOrder() {
        QFETCH(int, pane);
        Load(m_server.Url("/long.html") + "?scroll" + QString::number(pane), "window.scrollTo(0, 0)");
        // Shared with the script's answer, which may come after the run.
        auto scrolled = std::make_shared<bool>(false), asked = std::make_shared<bool>(false);
        Translate([&] {
            if (*asked || Percent() < 1)
                return;
            *asked = true;
            if (pane == 0) {
                *scrolled = true;
                Source()->runJavaScript("window.scrollTo(0, document.documentElement.scrollHeight)");
                return;
            }
            Translation()->runJavaScript(
                "(function () { var c = window.__lingwinCopy; if (!c || c.writing) return false;"
                " window.scrollTo(0, document.documentElement.scrollHeight); return true; })()",
                QWebEngineScript::ApplicationWorld, [scrolled, asked](const QVariant& done) {
                    *scrolled = done.toBool();
                    *asked = *scrolled;
                });
        });
        QVERIFY(*scrolled);
        const QList<int> order = Frame()->Driver()->LastStreamOrder();
        QVERIFY(order.size() > 100);
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        const int last = sorted.last();
        const int middle = sorted[sorted.size() / 2];
        QVERIFY2(order.indexOf(last) < order.indexOf(middle),
                 qPrintable(QStringLiteral("%1 %2").arg(order.indexOf(last)).arg(order.indexOf(middle))));
        // It began at the top.
        QVERIFY(order.first() < middle);
    }

    // Another page opened while a long one is translated: the run ends,
    // and the page that came is translated in its place.
    void leavingThePageDuringARunTranslatesTheNewOne() {
        const QString next = m_server.Url("/next.html");
        Load(m_server.Url("/long.html") + "?leave", "window.scrollTo(0, 0)");
        Frame()->Driver()->m_bAutoTranslate = true;
        QList<bool> completed; // of each run, as it ends
        const auto ended = connect(Frame(), &CMainFrame::TranslationRunEnded, this,
                                   [&] { completed << Frame()->Driver()->LastRunCompleted(); });
        bool left = false;
        Translate([&] {
            if (!left && Percent() >= 1) {
                left = true;
                Frame()->NavigateSource(next);
            }
        });
        QVERIFY(left);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == next && !Frame()->Flags().m_bLoading &&
                                     !Frame()->Flags().m_bTranslating && Frame()->Driver()->LastRunCompleted(),
                                 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Translation()->url().toString(), next, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Own(Translation(), "document.body.innerText").toString().contains("casa"), 10000);
        QVERIFY(!Own(Translation(), "document.body.innerText").toString().contains("shell"));
        disconnect(ended);
        // The run of the page left ended there, not at the end of that page.
        QVERIFY(!completed.isEmpty());
        QCOMPARE(completed.first(), false);
        QCOMPARE(completed.last(), true);
    }

    // Stop halfway: the translated blocks stay, the rest keeps its source
    // text, the banner says the translation was interrupted, nothing is cached.
    void stopKeepsTranslatedBlocks() {
        const QString url = m_server.Url("/long.html") + "?stop";
        Load(url, "window.scrollTo(0, 0)");
        bool stopped = false;
        Translate([&] {
            if (!stopped && Percent() >= 5) {
                stopped = true;
                QVERIFY(Frame()->Commands().Execute(ID_GO_STOP));
            }
        });
        QVERIFY(stopped);
        const QList<int> order = Frame()->Driver()->LastStreamOrder();
        QVERIFY(!order.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            Own(Translation(), "(document.getElementById('ZORBAMELXY') || {}).innerText || ''").toString().contains("interrupted"),
            10000);
        // The first block that came is translated in the pane; the last
        // block of the page is not.
        const QString text = QStringLiteral(
            "(function (n) { var e = window.__lingwinCopy && window.__lingwinCopy.map.get(n);"
            "  return e ? e.innerText : null; })(%1)");
        const QString first = Own(Translation(), text.arg(order.first())).toString();
        const QString sourceFirst = Own(Source(), QStringLiteral("window.__lingwinNodes[%1].innerText").arg(order.first())).toString();
        QVERIFY(!first.isEmpty());
        QVERIFY2(first != sourceFirst, qPrintable(first));
        QVERIFY(Own(Translation(), "document.body.innerText").toString().contains("Arguments are passed to the function"));
        QVERIFY(!Frame()->Driver()->LastRunCompleted());
        QVERIFY(!Frame()->Driver()->TranslatedUrls().contains(url, Qt::CaseInsensitive));
    }
};

QTEST_MAIN(TestStreamedTranslation)
#include "test_streamed_translation.moc"
