#include "helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>
#include <ui/WebDocument.h>

#include <QTemporaryDir>
#include <QTest>

#include "helpers/UiTestSupport.h"

using namespace lingwin;

namespace {

QString Text(QWebEnginePage* page) {
    return Eval(page, "document.body ? document.body.innerText : ''").toString();
}

// Runs in the program's own world, where the panes keep their node maps.
QVariant EvalOwn(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qWarning("script did not answer: %s", qPrintable(script));
    return result;
}

// The number the source pane gave the element `selector` finds.
int SourceNode(QWebEnginePage* source, const QString& selector) {
    return EvalOwn(source, QStringLiteral("(function () { var e = document.querySelector('%1');"
                                          " var n = window.__lingwinNodes || []; return n.indexOf(e); })()")
                               .arg(selector))
        .toInt();
}

} // namespace

// The translation pane as a live translation of the source pane: its copy
// knows each element's source node. Real engine (English to Spanish),
// pages from a loopback server.
class TestLivePane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;
    CTestHttpServer m_server;
    std::unique_ptr<CLingwinApp> m_app;

    CMainFrame* Frame() { return m_app->MainFrame(); }
    QWebEnginePage* Source() { return Frame()->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return Frame()->GetPane(1)->Page(); }

    // Loads `url` in the source pane and waits until the automatic
    // translation has ended.
    void Open(const QString& url) {
        Frame()->NavigateSource(url);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == url, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bLoading && !Frame()->Flags().m_bTranslating &&
                                     !Source()->isLoading() && !Translation()->isLoading(),
                                 60000);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        CPaths paths;
        paths.userHive = m_dir.filePath("user.reg");
        paths.machineHive = m_dir.filePath("system.reg");
        paths.dataDir = m_dir.filePath("data");
        paths.cacheDir = m_dir.filePath("cache");
        m_app = std::make_unique<CLingwinApp>(paths, CCommandLine::Parse({"lingwin", "-nosplash"}), &m_prompts,
                                              &m_launcher);
        QVERIFY(m_app->InitInstance());
        mt::IDirections* directions = m_app->EngineClient()->Directions();
        for (short i = 0; i < directions->GetDirectionCount(); ++i)
            if (directions->GetDirectionName(i) == QStringLiteral("Английский - Испанский"))
                QVERIFY(Frame()->Commands().Execute(ID_DIRECTION_FIRST + i));
        QTRY_VERIFY(Frame()->CanStartPageWork());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The copy's elements are indexed by their source nodes and carry no
    // mark of it in the pane's DOM (nothing saved from there shows it);
    // contents replaced by node land in the right element, the pane stays
    // where it was scrolled, and a number the copy lacks is reported.
    void copyNodeMap() {
        QByteArray body = "<html><body><h1>The house is big.</h1>";
        for (int i = 0; i < 60; ++i)
            body += "<p>The cat is black.</p>";
        body += "<p id='late'>The cat is black.</p></body></html>";
        m_server.SetPage("/map.html", body);
        Open(m_server.Url("/map.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        QCOMPARE(Eval(Translation(), "document.querySelectorAll('[data-lingwin-node]').length").toInt(), 0);
        QVERIFY(!Eval(Translation(), "document.documentElement.outerHTML").toString().contains("data-lingwin-node"));
        const int late = SourceNode(Source(), "#late");
        QVERIFY(late > 0);
        QCOMPARE(EvalOwn(Translation(), QStringLiteral("window.__lingwinCopy.map.get(%1).id").arg(late)).toString(),
                 QString("late"));

        Eval(Translation(), "window.scrollTo(0, 400); 0");
        QTRY_COMPARE(Eval(Translation(), "window.scrollY").toInt(), 400);
        CWebDocument pane(CWebWindow(Translation(), {}));
        QList<int> missing;
        const HRESULT hr = pane.ReplaceNodeContents(
            {{late, "El <b data-lingwin-node=\"100000\">perro</b> duerme."}, {999999, "nada"}}, &missing);
        QCOMPARE(hr, S_FALSE);
        QCOMPARE(missing, QList<int>{999999});
        QCOMPARE(Eval(Translation(), "document.getElementById('late').textContent").toString(), QString("El perro duerme."));
        QCOMPARE(Eval(Translation(), "window.scrollY").toInt(), 400);
        // The new element is indexed and unmarked like the rest.
        QCOMPARE(EvalOwn(Translation(), "window.__lingwinCopy.map.get(100000).localName").toString(), QString("b"));
        QCOMPARE(Eval(Translation(), "document.querySelectorAll('[data-lingwin-node]').length").toInt(), 0);
    }
};

QTEST_MAIN(TestLivePane)
#include "test_live_pane.moc"
