#include "helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>
#include <ui/MainFrame.h>
#include <ui/WebDocument.h>

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/AppUnderTest.h"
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

    // Serves `html` at `path`, opens it and waits for its translation.
    void OpenTranslated(const QByteArray& path, const QByteArray& html) {
        m_server.SetPage(path, html);
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
    }
    // Where the reader's keys go in the translation pane.
    QWidget* PaneKeys() {
        CBrowserView* pane = Frame()->GetPane(1);
        return pane->focusProxy() ? pane->focusProxy() : pane;
    }

private Q_SLOTS:
    void initTestCase() {
        m_app = StartEnglishSpanish(m_dir.path(), &m_prompts, &m_launcher);
        QVERIFY(m_app);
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

    // Pages that change after their translation, through the reader's click
    // in the translation pane or the source pane's own scrolling: the lower
    // pane's text stays translated, with the new text in it.
    void changesFollow_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("act");    // "click:<id>" in the translation pane, or a script in the source
        QTest::addColumn<QString>("shows");  // in the translation pane afterwards
        QTest::addColumn<QString>("hidden"); // a selector of the copy that must be hidden afterwards, or empty
        QTest::newRow("a button that adds text")
            << QByteArray("<html><body><p>The house is big.</p><button id='more'>More</button><div id='out'></div>"
                          "<script>document.getElementById('more').addEventListener('click', function () {"
                          " var p = document.createElement('p'); p.textContent = 'The dog is sleeping.';"
                          " document.getElementById('out').appendChild(p); });</script></body></html>")
            << "click:more" << "perro" << "";
        QTest::newRow("a tab widget")
            << QByteArray("<html><head><style>.off { display: none }</style></head><body>"
                          "<div role='tablist'><a id='t1' href='#one'>One</a> <a id='t2' href='#two'>Two</a></div>"
                          "<div id='p1'>The house is big.</div><div id='p2' class='off'></div>"
                          "<script>document.getElementById('t2').addEventListener('click', function (e) {"
                          " e.preventDefault(); document.getElementById('p1').className = 'off';"
                          " var p2 = document.getElementById('p2'); p2.className = '';"
                          " p2.textContent = 'The dog is sleeping.'; });</script></body></html>")
            << "click:t2" << "perro" << "#p1";
        // The label's click on its checkbox is the label's doing in either
        // pane: sent twice, the menu opened and closed again above.
        QTest::newRow("a menu label over a hidden checkbox")
            << QByteArray("<html><head><style>#t { display: none } .side { display: none }"
                          " #t:checked ~ .side { display: block }</style></head><body>"
                          "<input type='checkbox' id='t'><label for='t' id='menu'>[=]</label>"
                          "<div class='side'>The dog is sleeping.</div><p>The house is big.</p></body></html>")
            << "click:menu" << "perro" << "";
        QTest::newRow("an infinite list scrolled in the source")
            << QByteArray("<html><body><h1>The house is big.</h1><ul id='list'></ul><script>"
                          "var list = document.getElementById('list');"
                          "function more(n) { for (var i = 0; i < n; i++) { var li = document.createElement('li');"
                          " li.style.height = '40px'; li.textContent = 'The cat is black.'; list.appendChild(li); } }"
                          "more(30); addEventListener('scroll', function () {"
                          " if (innerHeight + scrollY >= document.body.scrollHeight - 50 && !window.done) {"
                          " window.done = true; var p = document.createElement('p'); p.textContent = 'The dog is sleeping.';"
                          " document.body.appendChild(p); more(10); } });</script></body></html>")
            << "window.scrollTo(0, document.body.scrollHeight); 0" << "perro" << "";
    }
    void changesFollow() {
        QFETCH(QByteArray, page);
        QFETCH(QString, act);
        QFETCH(QString, shows);
        QFETCH(QString, hidden);
        const QByteArray path = "/follow-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".html";
        m_server.SetPage(path, page);
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        QVERIFY(!Text(Translation()).contains(shows));
        if (act.startsWith("click:"))
            QVERIFY(ClickElement(Frame()->GetPane(1), QStringLiteral("document.getElementById('%1')").arg(act.mid(6))));
        else
            Eval(Source(), act);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains(shows), 15000);
        const QString shown = Text(Translation());
        for (const char* english : {"dog", "sleeping", "house", "cat"})
            QVERIFY2(!shown.contains(QLatin1String(english)), qPrintable(shown));
        // The source did it, not the copy: the source has the new text too.
        QVERIFY(Text(Source()).contains("dog"));
        if (!hidden.isEmpty())
            QTRY_COMPARE(Eval(Translation(), QStringLiteral("getComputedStyle(document.querySelector('%1')).display").arg(hidden))
                             .toString(),
                         QString("none"));
        // No run was needed for any of it.
        QVERIFY(!Frame()->Flags().m_bTranslating);
    }

    // Code a script writes later (a highlighter, a listing loaded on
    // demand) stays as written: the changed element's own context, not
    // only what it now holds, decides. So do the tags and classes the user
    // keeps as written.
    void codeChangedLaterStaysAsWritten() {
        m_app->Options().m_strKeepTags = QStringLiteral("cite");
        m_app->Options().m_strKeepClasses = QStringLiteral("literal");
        OpenTranslated("/late-code.html",
                       "<html><body><p>The house is big.</p><pre id='pre'>x</pre>"
                       "<div id='line' style='white-space: pre-wrap; font-family: monospace'>y</div>"
                       "<div translate='no'><p id='kept'>z</p></div>"
                       "<div class='box literal'><p id='user-class'>u</p></div>"
                       "<cite><span id='user-tag'>v</span></cite><p id='out'></p></body></html>");
        Eval(Source(), "document.getElementById('pre').textContent = 'The dog is sleeping.';"
                       " document.getElementById('line').innerHTML = '<span>The cat is black.</span>';"
                       " document.getElementById('kept').textContent = 'The big book is here.';"
                       " document.getElementById('user-class').textContent = 'The red car is fast.';"
                       " document.getElementById('user-tag').textContent = 'The small bird sings.'; 0");
        QTest::qWait(300);
        Eval(Source(), "document.getElementById('out').textContent = 'The old library is open.'; 0");
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 15000);
        m_app->Options().m_strKeepTags.clear();
        m_app->Options().m_strKeepClasses.clear();
        const QString shown = Text(Translation());
        for (const char* kept : {"The dog is sleeping.", "The cat is black.", "The big book is here.",
                                 "The red car is fast.", "The small bird sings."})
            QVERIFY2(shown.contains(QLatin1String(kept)), qPrintable(QString(kept) + " in " + shown));
    }

    // A change above what the reader is looking at in the translation pane
    // leaves that pane where it was scrolled.
    void keepsScrollPosition() {
        QByteArray body = "<html><body><div id='top'>The house is big.</div>";
        for (int i = 0; i < 80; ++i)
            body += "<p>The cat is black.</p>";
        body += "</body></html>";
        m_server.SetPage("/scroll.html", body);
        Open(m_server.Url("/scroll.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        Eval(Translation(), "window.scrollTo(0, 600); 0");
        QTRY_COMPARE(Eval(Translation(), "window.scrollY").toInt(), 600);
        Eval(Source(), "document.getElementById('top').innerHTML = '<p>The dog is sleeping.</p><p>The dog is sleeping.</p>'; 0");
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 15000);
        QCOMPARE(Eval(Translation(), "window.scrollY").toInt(), 600);
    }

    // A frame that loads another page later (a search box's results, a
    // panel refreshed) is translated in its place; the reader of the page
    // around it stays where they were, and that page is not written again.
    void frameLoadedLaterKeepsTheReadersPlace() {
        m_server.SetPage("/frame-a.html", "<html><body><p>The cat is black.</p></body></html>");
        m_server.SetPage("/frame-b.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        QByteArray body = "<html><body><div id='top'>The house is big.</div>"
                          "<iframe id='panel' src='/frame-a.html' style='height:80px'></iframe>";
        for (int i = 0; i < 80; ++i)
            body += "<p>The cat is black.</p>";
        body += "</body></html>";
        OpenTranslated("/framed.html", body);
        const QString frameText = "document.querySelector('iframe').contentDocument.body.innerText";
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Translation(), frameText).toString().contains("gato"), 20000);
        Eval(Translation(), "window.__lwMark = 1; window.scrollTo(0, 600); 0");
        QTRY_COMPARE(Eval(Translation(), "window.scrollY").toInt(), 600);
        const int runs = Frame()->Driver()->RunsStarted();
        Eval(Source(), "document.getElementById('panel').src = '/frame-b.html'; 0");
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Translation(), frameText).toString().contains("perro"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QVERIFY(Frame()->Driver()->RunsStarted() > runs);
        QCOMPARE(Eval(Translation(), "window.__lwMark || 0").toInt(), 1);
        QCOMPARE(Eval(Translation(), "window.scrollY").toInt(), 600);
    }

    // A clock that ticks every 100 ms for 4 s: a few engine calls a
    // second, and its last state in the translation pane.
    void tickingClock() {
        m_server.SetPage("/clock.html",
                         "<html><body><p>The house is big.</p><p id='clock'>The dog is sleeping 0 times.</p><script>"
                         "var n = 0; var t = setInterval(function () { ++n;"
                         " document.getElementById('clock').textContent = 'The dog is sleeping ' + n + ' times.';"
                         " if (n === 40) clearInterval(t); }, 100);</script></body></html>");
        int batches = 0;
        QMetaObject::Connection c = connect(Frame(), &CMainFrame::LiveUpdateApplied, this, [&] { ++batches; });
        Open(m_server.Url("/clock.html"));
        const int beforeEnd = batches;
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains(QString::fromUtf8("40")), 20000);
        disconnect(c);
        const QString shown = Text(Translation());
        QVERIFY2(shown.contains("perro") && !shown.contains("sleeping"), qPrintable(shown));
        // 40 changes over 4 s (part of it before the run read the page):
        // never one engine call per change.
        QVERIFY2(batches <= 20, qPrintable(QString::number(batches) + " batches, " + QString::number(beforeEnd) +
                                           " before the run ended"));
    }

    // What the reader types or chooses in the translation pane reaches the
    // source page's controls, whose handlers run.
    void controlsForwarded() {
        m_server.SetPage("/controls.html",
                         "<html><body><p>The house is big.</p><input id='name'> <input id='tick' type='checkbox'>"
                         "<select id='pick'><option>a</option><option>b</option></select><p id='echo'></p><script>"
                         "function show() { document.getElementById('echo').textContent = 'The dog is ' +"
                         " document.getElementById('name').value + ' ' + document.getElementById('tick').checked +"
                         " ' ' + document.getElementById('pick').value; }"
                         "['input', 'change', 'click'].forEach(function (k) { document.addEventListener(k, show); });"
                         "</script></body></html>");
        Open(m_server.Url("/controls.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        // A click no reader made (a script's, here the program's own world's)
        // is never carried over.
        EvalOwn(Translation(), "document.getElementById('tick').click(); 0");
        QVERIFY(EvalOwn(Translation(), "document.getElementById('tick').checked").toBool());
        QTest::qWait(300);
        QCOMPARE(Eval(Source(), "document.getElementById('tick').checked").toBool(), false);
        EvalOwn(Translation(), "document.getElementById('tick').click(); 0"); // as it was
        CBrowserView* pane = Frame()->GetPane(1);
        QVERIFY(ClickElement(pane, "document.getElementById('name')"));
        QTest::keyClicks(pane->focusProxy() ? pane->focusProxy() : pane, "big");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('name').value").toString(), QString("big"), 10000);
        QVERIFY(ClickElement(pane, "document.getElementById('tick')"));
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('tick').checked").toBool(), true, 10000);
        Eval(Translation(), "0"); // the select's change comes from the reader too: through the keyboard
        QVERIFY(ClickElement(pane, "document.getElementById('pick')"));
        QTest::keyClick(pane->focusProxy() ? pane->focusProxy() : pane, Qt::Key_Down);
        QTest::keyClick(pane->focusProxy() ? pane->focusProxy() : pane, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('pick').value").toString(), QString("b"), 10000);
        // The page's answer comes back translated, typing kept where it was.
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 10000);
        QCOMPARE(Eval(Translation(), "document.getElementById('name').value").toString(), QString("big"));
    }

    // A link of the copy to another page goes to the source page's own
    // handlers first (a menu that is a link to a settings page, a part
    // loaded by script): one that takes it keeps the page where it is; one
    // that only looks lets the link be followed, once; a link without any
    // handler is followed as before.
    void linksGoToThePagesHandlersFirst() {
        m_server.SetPage("/links-b.html", "<html><body><p>The cat is black.</p></body></html>");
        m_server.SetPage("/links.html",
                         "<html><body><p>The house is big.</p><div id='out'></div>"
                         "<p><a id='menu' href='/links-b.html?menu'><span>Settings</span></a></p>"
                         "<p><a id='counted' href='/links-b.html?counted'>Next</a></p>"
                         "<p><a id='plain' href='/links-b.html?plain'>Plain</a></p>"
                         "<p><a id='window' href='/links-b.html?window' target='_blank'>Window</a></p><script>"
                         "document.getElementById('menu').addEventListener('click', function (e) {"
                         " e.preventDefault(); document.getElementById('out').textContent = 'The dog is sleeping.'; });"
                         "document.getElementById('counted').addEventListener('click', function () {"
                         " sessionStorage.setItem('counted', String(Number(sessionStorage.getItem('counted') || 0) + 1)); });"
                         "</script></body></html>");
        const QString page = m_server.Url("/links.html");
        Open(page);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);

        QVERIFY(ClickElement(Frame()->GetPane(1), "document.querySelector('#menu span')"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 15000);
        QCOMPARE(Source()->url().toString(), page);
        QCOMPARE(m_server.CountRequests("GET", "/links-b.html"), 0);

        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('counted')"));
        const QString counted = m_server.Url("/links-b.html?counted");
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), counted, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"), 20000);
        QCOMPARE(Eval(Source(), "sessionStorage.getItem('counted')").toString(), QString("1"));

        Open(page);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        // A new window is a new process of the program, as from the source pane.
        m_launcher.asked.clear();
        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('window')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.asked.size(), 1, 15000);
        QCOMPARE(m_launcher.asked[0], QStringList{m_server.Url("/links-b.html?window")});
        QCOMPARE(Source()->url().toString(), page);
        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('plain')"));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/links-b.html?plain"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating && Text(Translation()).contains("gato"), 20000);
        // Followed once, as the plain link was (the page is read once more
        // for its translation in either case).
        QCOMPARE(m_server.CountRequests("GET", "/links-b.html?counted"),
                 m_server.CountRequests("GET", "/links-b.html?plain"));
    }

    // A page that searches as the reader types, by its keys (keyup), and
    // puts the search into its address: typed into the translation pane,
    // every letter reaches the source's field, the results come translated,
    // and no run writes the copy anew under the reader's typing.
    void searchAsYouTypeByKeys() {
        OpenTranslated("/search.html",
                       "<html><body><p>The house is big.</p><input id='q'><p id='found'></p><script>"
                       "var q = document.getElementById('q');"
                       "q.addEventListener('keyup', function (e) {"
                       " document.getElementById('found').textContent = q.value ? 'The dog is sleeping.' : '';"
                       " history.replaceState({}, '', '?q=' + encodeURIComponent(q.value));"
                       " window.keys = (window.keys || '') + e.key; });</script></body></html>");
        const int runs = Frame()->Driver()->RunsStarted();
        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('q')"));
        QTest::keyClicks(PaneKeys(), "library");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('q').value").toString(), QString("library"),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "window.keys").toString(), QString("library"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->AddressBox()->currentText(), m_server.Url("/search.html?q=library"), 10000);
        QCOMPARE(Eval(Translation(), "document.getElementById('q').value").toString(), QString("library"));
        QCOMPARE(Frame()->Driver()->RunsStarted(), runs);
    }

    // Typed or chosen in the source pane's fields, it shows in the copy's
    // too (a password stays where it was typed); typing in the copy still
    // goes up, and nothing comes back over it.
    void fieldTypedAboveShowsBelow() {
        OpenTranslated("/typed-above.html",
                       "<html><body><p>The house is big.</p><input id='q'><input id='pw' type='password'>"
                       "<select id='s'><option value='a'>one</option><option value='b'>two</option></select></body></html>");
        CBrowserView* source = Frame()->GetPane(0);
        QWidget* sourceKeys = source->focusProxy() ? source->focusProxy() : source;
        QVERIFY(ClickElement(source, "document.getElementById('q')"));
        QTest::keyClicks(sourceKeys, "library");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Translation(), "document.getElementById('q').value").toString(),
                                  QString("library"), 10000);
        QVERIFY(ClickElement(source, "document.getElementById('pw')"));
        QTest::keyClicks(sourceKeys, "secret");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('pw').value").toString(), QString("secret"),
                                  10000);
        Eval(Source(), "var s = document.getElementById('s'); s.value = 'b';"
                       " s.dispatchEvent(new Event('change', {bubbles: true})); 0");
        QTest::qWait(500);
        QCOMPARE(Eval(Translation(), "document.getElementById('pw').value").toString(), QString());
        // A page's own script events are not the reader's.
        QCOMPARE(Eval(Translation(), "document.getElementById('s').value").toString(), QString("a"));
        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('q')"));
        QTest::keyClicks(PaneKeys(), " books");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('q').value").toString(),
                                  QString("library books"), 10000);
        QTest::qWait(300);
        QCOMPARE(Eval(Translation(), "document.getElementById('q').value").toString(), QString("library books"));
    }

    // A search box that says "Search" until it is entered: entered in the
    // translation pane, the source's box hears of it and clears itself, and
    // so does the copy's, so what the reader types is all that is sent;
    // left empty, both say "Search" again.
    void fieldEnteredAndLeftHearsOfIt() {
        OpenTranslated("/box.html",
                       "<html><body><p>The house is big.</p>"
                       "<input id='s' value='Search' onfocus=\"if (this.value === 'Search') this.value = ''\""
                       " onblur=\"if (!this.value) this.value = 'Search'\"> <input id='other'></body></html>");
        CBrowserView* pane = Frame()->GetPane(1);
        QWidget* keys = PaneKeys();
        QVERIFY(ClickElement(pane, "document.getElementById('s')"));
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Translation(), "document.getElementById('s').value").toString(), QString(),
                                  10000);
        QTest::keyClicks(keys, "big");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('s').value").toString(), QString("big"),
                                  10000);
        QCOMPARE(Eval(Translation(), "document.getElementById('s').value").toString(), QString("big"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(keys, Qt::Key_Backspace);
        QVERIFY(ClickElement(pane, "document.getElementById('other')"));
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('s').value").toString(), QString("Search"),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Translation(), "document.getElementById('s').value").toString(),
                                  QString("Search"), 10000);
    }

    // A search whose results the page loads into a frame: the frame's load
    // starts a run that writes the copy anew while the reader types; the
    // field comes back with what was typed, the focus and the caret, and
    // the next letters go on into it.
    void typingSurvivesARunOverTheField() {
        m_server.SetPage("/res.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        OpenTranslated("/frm.html",
                       "<html><body><p>The house is big.</p><input id='q'>"
                       "<iframe id='res' src='about:blank' style='display:none; width:400px; height:100px'></iframe>"
                       "<p>The cat is black.</p><script>var q = document.getElementById('q');"
                       "q.addEventListener('keyup', function () { var res = document.getElementById('res');"
                       " res.style.display = 'block'; res.src = '/res.html?q=' + encodeURIComponent(q.value); });"
                       "</script></body></html>");
        const int runs = Frame()->Driver()->RunsStarted();
        QWidget* keys = PaneKeys();
        QVERIFY(ClickElement(Frame()->GetPane(1), "document.getElementById('q')"));
        QTest::keyClicks(keys, "a");
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->Driver()->RunsStarted() > runs && !Frame()->Flags().m_bTranslating, 20000);
        QTest::qWait(300);
        QCOMPARE(EvalOwn(Translation(), "(document.activeElement || {}).id").toString(), QString("q"));
        QTest::keyClicks(keys, "b");
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "document.getElementById('q').value").toString(), QString("ab"),
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QCOMPARE(Eval(Translation(), "document.getElementById('q').value").toString(), QString("ab"));
    }

    // Pages that change without measure: each ends by saying something new,
    // which the translation pane shows; the window is still there for it.
    void changesWithoutMeasure_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("100,000 nodes at once")
            << QByteArray("var all = document.getElementById('all'), html = [];"
                          "for (var i = 0; i < 25000; i++) html.push('<p><b>' + i + '</b> - <i>' + i + '</i></p>');"
                          "all.innerHTML = html.join(''); say('The dog is sleeping.');");
        QTest::newRow("the same node added and removed in a loop")
            << QByteArray("var p = document.createElement('p'), box = document.getElementById('all'), n = 0;"
                          "p.textContent = 'The cat is black.';"
                          "var t = setInterval(function () { for (var i = 0; i < 200; i++) { box.appendChild(p);"
                          " box.removeChild(p); } if (++n === 200) { clearInterval(t); say('The dog is sleeping.'); } }, 5);");
        QTest::newRow("a frame removed in the middle of an update")
            << QByteArray("var f = document.createElement('iframe'); f.src = '/frame-body.html'; document.body.appendChild(f);"
                          "f.onload = function () { var n = 0, d = f.contentDocument;"
                          " var t = setInterval(function () { d.body.textContent = 'The cat is black ' + (++n) + '.';"
                          " if (n === 8) { clearInterval(t); f.remove(); say('The dog is sleeping.'); } }, 40); };");
    }
    void changesWithoutMeasure() {
        QFETCH(QByteArray, script);
        m_server.SetPage("/frame-body.html", "<html><body>The cat is black.</body></html>");
        const QByteArray path = "/wild-" + QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', "") + ".html";
        m_server.SetPage(path, "<html><body><h1 id='say'>The house is big.</h1><div id='all'></div><script>"
                               "function say(t) { document.getElementById('say').textContent = t; }"
                               "function start() {" + script + "}</script></body></html>");
        Open(m_server.Url(path));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        Eval(Source(), "start(); 0");
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 10000);
    }

    // With automatic translation off (F12) the lower pane does not follow;
    // turned on again, the page is translated as it is now.
    void noLiveUpdatesWithAutomaticTranslationOff() {
        m_server.SetPage("/off.html", "<html><body><p id='p'>The house is big.</p></body></html>");
        Open(m_server.Url("/off.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        QVERIFY(Frame()->Commands().Execute(ID_AUTO_TRANSLATE));
        QVERIFY(!Frame()->m_bAutoTranslate);
        int batches = 0;
        QMetaObject::Connection c = connect(Frame(), &CMainFrame::LiveUpdateApplied, this, [&] { ++batches; });
        Eval(Source(), "document.getElementById('p').textContent = 'The dog is sleeping.'; 0");
        QTRY_VERIFY(Text(Source()).contains("dog"));
        QTest::qWait(800); // several batches' time
        disconnect(c);
        QCOMPARE(batches, 0);
        QVERIFY(!Text(Translation()).contains("perro"));
        QVERIFY(Frame()->Commands().Execute(ID_AUTO_TRANSLATE));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
    }

    // A page that keeps adding scripts and comments (counters, trackers)
    // changes nothing the reader sees: no batch for it; text it adds then
    // is followed as ever.
    void unseenChangesCostNothing() {
        m_server.SetPage("/unseen.html",
                         "<html><body><p id='p'>The house is big.</p><script>function start() { var n = 0;"
                         " var t = setInterval(function () { var s = document.createElement('script');"
                         " s.type = 'text/plain'; document.body.appendChild(s);"
                         " document.body.appendChild(document.createComment('c' + n));"
                         " if (++n === 15) clearInterval(t); }, 40); }</script></body></html>");
        Open(m_server.Url("/unseen.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 20000);
        int batches = 0;
        QMetaObject::Connection c = connect(Frame(), &CMainFrame::LiveUpdateApplied, this, [&] { ++batches; });
        Eval(Source(), "start(); 0");
        QTRY_COMPARE(Eval(Source(), "document.scripts.length").toInt(), 16);
        QTest::qWait(500); // a batch's time after the last of them
        QCOMPARE(batches, 0);
        Eval(Source(), "document.getElementById('p').textContent = 'The dog is sleeping.'; 0");
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 15000);
        disconnect(c);
        QCOMPARE(batches, 1);
    }

    // history.pushState to another article: the address bar, the travel
    // history and the translation follow, as for a loaded page; a new
    // fragment moves the address and the history only.
    void scriptNavigation() {
        const QByteArray app = "<html><body><article>The cat is black.</article><script>"
                               "function go(to, text) { history.pushState({}, '', to);"
                               " document.querySelector('article').textContent = text; }</script></body></html>";
        m_server.SetPage("/app/one", app);
        m_server.SetPage("/app/two", app);
        Open(m_server.Url("/app/one"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"), 20000);
        const int loads = m_server.CountRequests("GET", "/app/");
        Eval(Source(), "go('/app/two', 'The dog is sleeping.'); 0");
        const QString two = m_server.Url("/app/two");
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->AddressBox()->currentText(), two, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->GetPane(0)->History().Current(), two, 10000);
        QVERIFY(Frame()->GetPane(0)->History().CanGoBack());
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QVERIFY(Frame()->Driver()->TranslatedUrls().contains(two));
        QVERIFY(!Text(Translation()).contains("gato"));
        QCOMPARE(Eval(Translation(), "location.href").toString(), two);
        // Neither pane loaded anything for it.
        QCOMPARE(m_server.CountRequests("GET", "/app/"), loads);

        const int runs = Frame()->Driver()->RunsStarted();
        Eval(Source(), "location.hash = 'part'; 0");
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->GetPane(0)->History().Current(), two + "#part", 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->AddressBox()->currentText(), two + "#part", 10000);
        QCOMPARE(Frame()->Driver()->RunsStarted(), runs);
    }
};

QTEST_MAIN(TestLivePane)
#include "test_live_pane.moc"
