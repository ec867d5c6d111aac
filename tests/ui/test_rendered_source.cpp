#include "helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>
#include <ui/WebDocument.h>

#include <QSet>

#include <algorithm>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/AppUnderTest.h"
#include "helpers/UiTestSupport.h"

using namespace lingwin;

namespace {

QString Text(QWebEnginePage* page) {
    return Eval(page, "document.body ? document.body.innerText : ''").toString();
}

// A page whose heading is there from the start and whose paragraph its
// script adds, in the way `how` says.
QByteArray ScriptBuilt(const QByteArray& how) {
    return "<!DOCTYPE html><html><head><title>Built</title></head><body><h1>The house is big.</h1>"
           "<script>function add(text) { var p = document.createElement('p'); p.textContent = text;"
           " document.body.appendChild(p); }\n" +
           how + "</script></body></html>";
}

} // namespace

// Pages translated as the source pane shows them: script-built text, the
// browser's session, no second run of the page's scripts; and the option
// that translates pages as the server delivered them. Real engine (English
// to Spanish), pages from a loopback server.
class TestRenderedSource : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;
    CTestHttpServer m_server;
    std::unique_ptr<CLingwinApp> m_app;

    CMainFrame* Frame() { return m_app->MainFrame(); }
    QWebEnginePage* Source() { return Frame()->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return Frame()->GetPane(1)->Page(); }

    void SetDelivered(bool on) {
        m_app->Options().m_bTranslateDeliveredSource = on;
        Frame()->ApplyTranslationSourceOption();
    }

    // Loads `url` in the source pane and waits until the page has arrived at
    // `landing` and the automatic translation has ended.
    void Open(const QString& url, const QString& landing = {}) {
        Frame()->NavigateSource(url);
        const QString end = landing.isEmpty() ? url : landing;
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == end, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bLoading && !Frame()->Flags().m_bTranslating &&
                                     !Source()->isLoading() && !Translation()->isLoading(),
                                 60000);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        m_server.SetPage("/words.txt", "The dog is sleeping.", "text/plain; charset=utf-8");
        m_app = StartEnglishSpanish(m_dir.path(), &m_prompts, &m_launcher);
        QVERIFY(m_app);
        QVERIFY(!m_app->Options().m_bTranslateDeliveredSource); // off unless the user turns it on
        QTRY_VERIFY(Frame()->CanStartPageWork());
    }

    void cleanupTestCase() { m_app.reset(); }
    // A failed case leaves the option as every case starts with it.
    void cleanup() { SetDelivered(false); }

    void scriptBuiltText_data() {
        QTest::addColumn<QByteArray>("how");
        QTest::newRow("at load") << QByteArray("document.addEventListener('DOMContentLoaded', function () {"
                                               " add('The dog is sleeping.'); });");
        QTest::newRow("after a timer") << QByteArray("setTimeout(function () { add('The dog is sleeping.'); }, 300);");
        QTest::newRow("the whole page after a timer")
            << QByteArray("document.querySelector('h1').remove(); setTimeout(function () {"
                          " add('The house is big.'); add('The dog is sleeping.'); }, 300);");
        QTest::newRow("after a fetch")
            << QByteArray("fetch('/words.txt').then(function (r) { return r.text(); }).then(add);");
    }

    // The lower pane shows the page's own text and the text its script made,
    // translated; no English of either is left.
    void scriptBuiltText() {
        QFETCH(QByteArray, how);
        const QByteArray path = "/built-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".html";
        m_server.SetPage(path, ScriptBuilt(how));
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Source()).contains("sleeping"), 10000);
        const QString shown = Text(Translation());
        QVERIFY2(shown.contains("casa") && shown.contains("perro"), qPrintable(shown));
        QVERIFY2(!shown.contains("house") && !shown.contains("sleeping"), qPrintable(shown));
        // Shown once: the copy ran no script of its own to add it again.
        QCOMPARE(shown.count("perro"), 1);
    }

    // The page's script reports each of its runs to the server: the page is
    // shown and translated, translated again with F9, and the script has run
    // once; translated as delivered, the translation pane runs it again.
    void pageScriptsRunOnce_data() {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<bool>("once");
        QTest::newRow("rendered") << false << true;
        QTest::newRow("as delivered") << true << false;
    }

    void pageScriptsRunOnce() {
        QFETCH(bool, delivered);
        QFETCH(bool, once);
        SetDelivered(delivered);
        const QByteArray tag = delivered ? "d" : "r";
        m_server.SetPage("/counted-" + tag + ".html",
                         "<html><body><p>The cat is black.</p><script>fetch('/ran-" + tag + "');</script></body></html>");
        Open(m_server.Url("/counted-" + tag + ".html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"), 20000);
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"), 20000);
        QTest::qWait(300); // a late second run would report by now
        const int runs = m_server.CountRequests("GET", "/ran-" + tag);
        QVERIFY2(once ? runs == 1 : runs > 1, qPrintable(QString::number(runs)));
    }

    // A page that lets its reader in through a cookie its own script sets:
    // the translation is of the page the reader sees; as delivered, it is of
    // what the server gives a stranger.
    void cookieSetByThePageScript_data() {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("unexpected");
        QTest::newRow("rendered") << false << "perro" << "gato";
        QTest::newRow("as delivered") << true << "gato" << "perro";
    }

    void cookieSetByThePageScript() {
        QFETCH(bool, delivered);
        QFETCH(QString, expected);
        QFETCH(QString, unexpected);
        SetDelivered(delivered);
        const QByteArray tag = delivered ? "d" : "r";
        m_server.SetPage("/door-" + tag + ".html", "<html><body><script>document.cookie = 'reader=yes; path=/';"
                                                   "location.replace('/members-" + tag + ".html');</script></body></html>");
        m_server.SetResponder("/members-" + tag + ".html", [](const CTestRequest& r) -> QByteArray {
            return r.Header("Cookie").contains("reader=yes") ? "<html><body><p>The dog is sleeping.</p></body></html>"
                                                             : "<html><body><p>The cat is black.</p></body></html>";
        });
        Open(m_server.Url("/door-" + tag + ".html"), m_server.Url("/members-" + tag + ".html"));
        QVERIFY(Text(Source()).contains("dog"));
        const QString shown = Text(Translation());
        QVERIFY2(shown.contains(expected) && !shown.contains(unexpected), qPrintable(shown));
    }

    // The result of a form sent with POST is translated as shown, and the
    // form is sent once.
    void postedFormResult() {
        m_server.SetPage("/form.html", "<html><body><form method='post' action='/result'>"
                                       "<input name='animal' value='dog'><button>Send</button></form></body></html>");
        m_server.SetResponder("/result", [](const CTestRequest& r) -> QByteArray {
            return r.method == "POST" && r.body == "animal=dog" ? "<html><body><p>The dog is sleeping.</p></body></html>"
                                                                : "<html><body><p>The cat is black.</p></body></html>";
        });
        Open(m_server.Url("/form.html"));
        Eval(Source(), "document.forms[0].submit(); 0");
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == m_server.Url("/result"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 30000);
        QVERIFY(!Text(Translation()).contains("gato"));
        QCOMPARE(m_server.CountRequests("POST", "/result"), 1);
    }

    // A page that names no charset, in Latin-1: decoded as the browser
    // decoded it, whichever way the translation takes its source.
    void undeclaredLatin1_data() {
        QTest::addColumn<bool>("delivered");
        QTest::newRow("rendered") << false;
        QTest::newRow("as delivered") << true;
    }

    void undeclaredLatin1() {
        QFETCH(bool, delivered);
        SetDelivered(delivered);
        const QByteArray path = delivered ? "/latin1-d.html" : "/latin1-r.html";
        m_server.SetPage(path, "<html><body><p>The dog is sleeping.</p><p>Jos\xe9 is here.</p></body></html>", "text/html");
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 20000);
        const QString shown = Text(Translation());
        QVERIFY(Text(Source()).contains(QString::fromUtf8("José")));
        QVERIFY2(shown.contains(QString::fromUtf8("José")), qPrintable(shown));
        QVERIFY2(!shown.contains(QChar(0xFFFD)), qPrintable(shown));
    }

    // The characters the engine's stream gives a meaning to, as page text.
    void streamCharactersInText() {
        m_server.SetPage("/marks.html", "<html><body><p>The dog is sleeping.</p>"
                                        "<p>[1] ^2$ @3 *4 #5 /6 \\7 &lt;8&gt; {9}</p>"
                                        "<script>document.body.insertAdjacentHTML('beforeend',"
                                        " '<p>The cat is black. [x]</p>');</script></body></html>");
        Open(m_server.Url("/marks.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"),
                                 20000);
        const QString shown = Text(Translation());
        for (const char* mark : {"[1]", "^2$", "@3", "*4", "#5", "/6", "\\7", "<8>", "{9}"})
            QVERIFY2(shown.contains(QLatin1String(mark)), qPrintable(QString(mark) + " in " + shown));
        QVERIFY2(shown.contains("perro"), qPrintable(shown));
    }

    // Code as the page shows it, whatever its tags: a listing of <div> lines
    // and a signature heading, each kept as written in a fixed-width font,
    // and a function's signature of pieces each kept on one line, are left
    // as they are, with what their page's script added to them; a
    // paragraph in a fixed-width font that wraps as prose, and lines kept
    // in an ordinary font (verse, an address), are translated.
    void whatShowsAsCodeIsKept() {
        m_server.SetPage(
            "/listing.html",
            "<html><head><style>.line { white-space: pre-wrap; font-family: monospace, fixed }"
            " .sig { white-space: pre-wrap; font-family: 'Some Mono', monospace }"
            " .typed { font-family: monospace } .verse { white-space: pre-line }"
            " dt.api { font-family: Menlo, monospace } span.piece { white-space: nowrap }</style></head><body>"
            "<p>The house is big.</p>"
            "<div class='fragment'><div class='line'>#include &lt;the/house.h&gt;</div>"
            "<div class='line'>  the_cat = black; // The dog is sleeping.</div></div>"
            "<h4 class='sig'>pub fn from_the(length: usize) where <span>The</span>: Black</h4>"
            "<p class='typed'>The cat is black.</p><p class='verse'>The old library\nis open.</p>"
            "<p class='sig' translate='yes'>The big book is here.</p>"
            "<dl><dt class='api'><span class='piece'>os.</span><span class='piece'>open</span>(<span"
            " class='piece'>path</span>, <span class='piece'>mode</span>=<span class='piece'>None</span>)</dt>"
            "<dd>The dog is black.</dd></dl>"
            "<script>document.querySelector('.fragment').insertAdjacentHTML('beforeend',"
            " '<div class=\"line\">return the_house; /* The house is big. */</div>');</script></body></html>");
        Open(m_server.Url("/listing.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        const QString shown = Text(Translation());
        for (const char* kept : {"#include <the/house.h>", "the_cat = black; // The dog is sleeping.",
                                 "return the_house; /* The house is big. */",
                                 "pub fn from_the(length: usize) where The: Black", "os.open(path, mode=None)"})
            QVERIFY2(shown.contains(QLatin1String(kept)), qPrintable(QString(kept) + " in " + shown));
        for (const char* translated : {"gato", "biblioteca", "libro", "perro"})
            QVERIFY2(shown.contains(QLatin1String(translated)), qPrintable(QString(translated) + " in " + shown));
    }

    // A frame taken out of the page while the run reads or writes it, at
    // several moments: the run ends, the page is translated, the window goes on.
    void frameRemovedDuringTheRun_data() {
        QTest::addColumn<int>("afterMs");
        for (int ms : {0, 250, 500, 750, 1000})
            QTest::newRow(qPrintable(QString::number(ms) + " ms")) << ms;
    }

    void frameRemovedDuringTheRun() {
        QFETCH(int, afterMs);
        m_server.SetPage("/framed.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        const QByteArray path = "/vanishing-" + QByteArray::number(afterMs) + ".html";
        m_server.SetPage(path, "<html><body><p>The house is big.</p><iframe src='/framed.html'></iframe>"
                               "<script>addEventListener('load', function () { setTimeout(function () {"
                               " document.querySelector('iframe').remove(); }, " +
                                   QByteArray::number(afterMs) + "); });</script></body></html>");
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        QVERIFY(!Frame()->Flags().m_bTranslating);
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
    }

    // 100,000 nodes made by script: read, copied and translated, with the
    // last of them in the translation.
    void hundredThousandNodes() {
        m_server.SetPage("/many.html",
                         "<html><body><p>The cat is black.</p><div id='all'></div><script>"
                         "var all = document.getElementById('all'), html = [];"
                         "for (var i = 0; i < 25000; i++) html.push('<p><b>' + i + '</b> - <i>' + i + '</i></p>');"
                         "all.innerHTML = html.join('');"
                         "var last = document.createElement('p'); last.textContent = 'The dog is sleeping.';"
                         "document.body.appendChild(last);</script></body></html>");
        Open(m_server.Url("/many.html"));
        QCOMPARE(Eval(Source(), "document.getElementsByTagName('*').length").toInt() > 75000, true);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 60000);
        QVERIFY(Text(Translation()).contains("gato"));
        QVERIFY(Text(Translation()).contains("24999"));
    }

    // What the pane shows, as a streamed run is told it: on a page of
    // one-line blocks scrolled down, every line wholly in view is found.
    void viewNodesFindEveryLineInView() {
        QByteArray page = "<!DOCTYPE html><html><body style='margin:0'>";
        for (int i = 0; i < 300; ++i)
            page += "<p data-n='" + QByteArray::number(i) + "' style='margin:0; line-height:18px'>Line " +
                    QByteArray::number(i) + "</p>";
        m_server.SetPage("/lines.html", page + "</body></html>");
        Frame()->resize(1000, 800); // panes about 300 pixels high
        Open(m_server.Url("/lines.html"));
        Eval(Source(), "window.scrollTo(0, 900)");
        QTRY_COMPARE(Eval(Source(), "window.scrollY").toInt(), 900);
        const QVariantList inView =
            Eval(Source(), "Array.from(document.querySelectorAll('p')).filter(function (p) {"
                           " var r = p.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })"
                           ".map(function (p) { return Number(p.getAttribute('data-n')); })")
                .toList();
        QVERIFY(inView.size() >= 10);
        std::shared_ptr<IHtmlDocument> doc;
        QVERIFY(SUCCEEDED(CWebWindow(Source(), {}).get_document(&doc)) && doc);
        QList<QList<int>> chains;
        QVERIFY(SUCCEEDED(doc->GetViewNodes(QStringLiteral("data-n"), &chains)));
        QSet<int> found;
        for (const QList<int>& chain : chains)
            if (!chain.isEmpty())
                found.insert(chain.first());
        for (const QVariant& n : inView)
            QVERIFY2(found.contains(n.toInt()), qPrintable(QStringLiteral("line %1 not found").arg(n.toInt())));
        // The points go down from the top of the view.
        QVERIFY(chains.first().first() <= inView.first().toInt());
        // A view looked up again follows a scroll, and a change of the page
        // under a view that did not move.
        const auto firstInView = [&]() {
            QList<QList<int>> again;
            return SUCCEEDED(doc->GetViewNodes(QStringLiteral("data-n"), &again)) && !again.isEmpty() &&
                           !again.first().isEmpty()
                       ? again.first().first()
                       : -1;
        };
        QCOMPARE(firstInView(), chains.first().first());
        Eval(Source(), "window.scrollTo(0, 1800)");
        QTRY_COMPARE(Eval(Source(), "window.scrollY").toInt(), 1800);
        QCOMPARE(firstInView(), chains.first().first() + 50);
        Eval(Source(), "document.body.style.overflowAnchor = 'none';"
                       "for (var i = 0; i < 20; i++) document.body.removeChild(document.body.firstChild)");
        QCOMPARE(firstInView(), chains.first().first() + 70);
        // A header fixed to the window is in the view but never places it:
        // the first chain is the first line that scrolls, with its top.
        Eval(Source(), "document.body.insertAdjacentHTML('afterbegin', \"<div data-n='999' style='position: fixed;"
                       " top: 0; left: 0; right: 0; height: 60px; background: #eee'>Header</div>\")");
        QList<QList<int>> pinned;
        double top = -1000;
        QVERIFY(SUCCEEDED(doc->GetViewNodes(QStringLiteral("data-n"), &pinned, &top)));
        QVERIFY(std::any_of(pinned.cbegin(), pinned.cend(), [](const QList<int>& c) { return c.value(0) == 999; }));
        QVERIFY(!pinned.isEmpty() && pinned.first().value(0) != 999);
        const double lineTop =
            Eval(Source(), QStringLiteral("document.querySelector(\"p[data-n='%1']\").getBoundingClientRect().top")
                               .arg(pinned.first().value(0)))
                .toDouble();
        QCOMPARE(top, lineTop);
    }
};

QTEST_MAIN(TestRenderedSource)
#include "test_rendered_source.moc"
