#include "helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <platform/RegistryKey.h>
#include <mt/EngineComponents.h>
#include <mt/SearchComponent.h>
#include <mt/dialogs/EngineDialogs.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/AppUnderTest.h"
#include "helpers/UiTestSupport.h"
#include "mt_dialogs/DialogDriver.h"

#include <QLineEdit>

using namespace lingwin;

namespace {

QString Text(QWebEnginePage* page, const QString& frameExpr = "window") {
    return Eval(page, QStringLiteral("(function(){ try { var d = %1.document; return d.body ? d.body.innerText : ''; }"
                                     " catch (e) { return 'DENIED'; } })()")
                          .arg(frameExpr))
        .toString();
}

} // namespace

// Pages translated end to end: the real engine (English to Spanish), pages
// from loopback servers on two ports.
class TestTranslation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;
    CTestHttpServer m_server;
    CTestHttpServer m_other;
    std::unique_ptr<CLingwinApp> m_app;

    CMainFrame* Frame() { return m_app->MainFrame(); }
    QWebEnginePage* Source() { return Frame()->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return Frame()->GetPane(1)->Page(); }

    void SelectDirection(const QString& name) {
        mt::IDirections* directions = m_app->EngineClient()->Directions();
        for (short i = 0; i < directions->GetDirectionCount(); ++i)
            if (directions->GetDirectionName(i) == name)
                QVERIFY(Frame()->Commands().Execute(ID_DIRECTION_FIRST + i));
        QCOMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(), name);
    }

    void Open(const QString& url) {
        Frame()->NavigateSource(url);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == url, 15000);
        // Automatic translation follows the load; wait for the run to end.
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bLoading && !Frame()->Flags().m_bTranslating &&
                                     !Source()->isLoading() && !Translation()->isLoading(),
                                 60000);
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        m_server.SetPage("/simple.html", "<html><head><title>Simple</title></head><body>"
                                         "<p>The old library is open.</p></body></html>");
        m_server.SetPage("/frames.html",
                         "<html><head><title>Frames</title></head><body><p>The house is big.</p>"
                         "<iframe src='/f1.html'></iframe><iframe src='/f2.html'></iframe><iframe src='" +
                             m_other.Url("/f3.html").toUtf8() + "'></iframe></body></html>");
        m_server.SetPage("/f1.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        m_server.SetPage("/fresh.html", "<html><body><p>The dog is here.</p></body></html>");
        m_server.SetPage("/f2.html", "<html><body><p>The cat is black.</p></body></html>");
        m_other.SetPage("/f3.html", "<html><body><p>The car is red.</p></body></html>");
        m_server.SetPage("/frameset.html", "<html><frameset cols='50%,50%'><frame src='/f1.html'>"
                                           "<frame src='/f2.html'></frameset></html>");
        m_server.SetPage("/deep.html", "<html><body><p>The house is big.</p><iframe src='/sub/inner.html'></iframe>"
                                       "</body></html>");
        m_server.SetPage("/sub/inner.html", "<html><body><p>The dog is sleeping.</p><a href='next.html'>The next "
                                            "page</a><img src='pic.png'></body></html>");
        // Frames ten deep, each of the same origin.
        for (int i = 0; i <= 10; ++i)
            m_server.SetPage("/deep" + QByteArray::number(i) + ".html",
                             "<html><body><p>The dog is sleeping.</p>" +
                                 (i < 10 ? "<iframe src='/deep" + QByteArray::number(i + 1) + ".html'></iframe>"
                                         : QByteArray()) +
                                 "</body></html>");
        // A frame that loads itself again and again.
        m_server.SetPage("/restless.html", "<html><body><p>The house is big.</p>"
                                           "<iframe src='/reloader.html'></iframe></body></html>");
        m_server.SetPage("/reloader.html", "<html><body><p>The cat is black.</p>"
                                           "<script>setTimeout(function () { location.reload(); }, 150);</script>"
                                           "</body></html>");
        // Binary bytes sent as a page.
        QByteArray garbage = "<html><body><p>The dog is here.</p>";
        for (int i = 0; i < 20000; ++i)
            garbage += char((i * 7919) % 256);
        m_server.SetPage("/garbage.html", garbage);
        // Russian in windows-1251, the charset named only in the HTTP header.
        m_server.SetPage("/cp1251.html",
                         "<html><body><p>\xd1\xee\xe1\xe0\xea\xe0 \xf1\xef\xe8\xf2 \xe2 \xe1\xee\xeb\xfc\xf8"
                         "\xee\xec \xe4\xee\xec\xe5.</p></body></html>",
                         "text/html; charset=windows-1251");
        m_server.SetPage("/plain.txt", "The <b>window</b> is open.\n", "text/plain; charset=utf-8");
        m_server.SetPage("/empty.html", "<html><body><img src='x.png'></body></html>");
        // About 20 MB: loaded, handed to the engine, and stopped there.
        QByteArray big = "<html><body>";
        for (int i = 0; i < 190000; ++i)
            big += "<p>The old man reads the newspaper every morning before work and then he walks to the "
                   "station with his dog.</p>";
        big += "</body></html>";
        m_server.SetPage("/big.html", big);

        m_app = StartEnglishSpanish(m_dir.path(), &m_prompts, &m_launcher);
        QVERIFY(m_app);
        QTRY_VERIFY(Frame()->CanStartPageWork());
    }

    void cleanupTestCase() { m_app.reset(); }

    void simplePageIsTranslated() {
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
        QVERIFY(Text(Source()).contains("library"));
        QCOMPARE(Translation()->url().toString(), m_server.Url("/simple.html"));
        // The status bar is idle again.
        QTRY_COMPARE(Frame()->MessageText(), QStringLiteral("Готово"));
    }

    void framesOfTheSameOriginAreTranslatedTheOtherIsLeft() {
        Open(m_server.Url("/frames.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation(), "frames[1]").contains("gato"), 30000);
        QVERIFY(Text(Translation()).contains("casa"));
        QVERIFY(Text(Translation(), "frames[0]").contains("perro"));
        // The frame from the other port is left as the page loaded it.
        QCOMPARE(Text(Translation(), "frames[2]"), QStringLiteral("DENIED"));
    }

    // A translated frame keeps its own address: its relative links and
    // pictures resolve from its folder, not the top page's.
    void translatedFrameKeepsItsAddress() {
        Open(m_server.Url("/deep.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation(), "frames[0]").contains("perro"), 30000);
        QCOMPARE(Eval(Translation(), "frames[0].document.URL").toString(), m_server.Url("/sub/inner.html"));
        QCOMPARE(Eval(Translation(), "frames[0].document.links[0].href").toString(), m_server.Url("/sub/next.html"));
        QCOMPARE(Eval(Translation(), "frames[0].document.images[0].src").toString(), m_server.Url("/sub/pic.png"));
    }

    void framesetTranslatesItsFrames() {
        // The same frames as the page before: shown translated there, they
        // must be written again into this page.
        Open(m_server.Url("/frameset.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation(), "frames[1]").contains("gato"), 30000);
        QVERIFY(Text(Translation(), "frames[0]").contains("perro"));
    }

    void plainTextIsWrittenAsText() {
        Open(m_server.Url("/plain.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("ventana"), 20000);
        // The markup in the text stays visible text, not a bold element.
        QVERIFY(Text(Translation()).contains("<b>"));
    }

    void bodyWithoutTextGetsNoBanner() {
        Open(m_server.Url("/empty.html"));
        QCOMPARE(Eval(Translation(), "document.getElementById('ZORBAMELXY') === null").toBool(), true);
    }

    void stopDuringTheEngineShowsTheInterruptedBanner() {
        // The run pumps events while the engine works, so a timer is the
        // user here: it presses Stop once the progress text shows.
        bool stopped = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            if (!stopped && Frame()->Flags().m_bTranslating &&
                Frame()->MessageText().startsWith(QStringLiteral("Перевод:"))) {
                stopped = true;
                QVERIFY(Frame()->Commands().Execute(ID_GO_STOP));
            }
        });
        user.start(20);
        Frame()->NavigateSource(m_server.Url("/big.html"));
        QTRY_VERIFY_WITH_TIMEOUT(stopped && !Frame()->Flags().m_bTranslating, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Translation(), "(document.getElementById('ZORBAMELXY') || {}).innerText || ''")
                                     .toString()
                                     .contains("interrupted"),
                                 15000);
        // Nothing of the stopped translation was kept for the page.
        QVERIFY(!Frame()->Driver()->TranslatedUrls().contains(m_server.Url("/big.html"), Qt::CaseInsensitive));
        QDir cache(m_dir.filePath("cache/cache"));
        for (const QString& name : cache.entryList(QDir::Files))
            QVERIFY2(QFileInfo(cache.filePath(name)).size() < 1000000, qPrintable(name));
    }

    void reloadTakesTheCacheAndF9TranslatesAgain() {
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
        // A reload shows the translation again from the cache: the source pane
        // loads the page and nothing else fetches it (the translation pane
        // already shows that page, and the engine is not asked).
        const int before = m_server.CountRequests("GET", "/simple.html");
        Eval(Source(), "window.loadedBefore = true; 0"); // gone with the reload
        Source()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(!Source()->isLoading() && !Frame()->Flags().m_bTranslating &&
                                     !Frame()->Flags().m_bLoading && !Translation()->isLoading(),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
        QCOMPARE(m_server.CountRequests("GET", "/simple.html") - before, 1);
        // F9 forgets the page's translation first: the engine gets the source
        // again, as the page is now (changed here since it was translated),
        // without loading the page again.
        const int beforeF9 = m_server.CountRequests("GET", "/simple.html");
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Source(), "window.loadedBefore === undefined").toBool(), 20000);
        Eval(Source(), "document.querySelector('p').textContent = 'The dog is here.'; 0");
        // Writing translated documents leaves neither pane busy: F9 is there.
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->CanStartPageWork(), 10000);
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 20000);
        QVERIFY(!Text(Translation()).contains("biblioteca"));
        QCOMPARE(m_server.CountRequests("GET", "/simple.html"), beforeF9);
        // The page as it was, translated again for the cases after this one.
        Eval(Source(), "document.querySelector('p').textContent = 'The old library is open.'; 0");
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating && Text(Translation()).contains("biblioteca"), 20000);
    }

    void engineFailureShowsTheErrorBanner() {
        Open(m_server.Url("/empty.html"));
        m_app->Components().Unregister(mt::kFTManagerClass);
        const size_t asked = m_prompts.Asked().size();
        Frame()->NavigateSource(m_server.Url("/fresh.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Translation(), "(document.getElementById('ZORBAMELXY') || {}).innerText || ''")
                                     .toString()
                                     .contains("Translation error."),
                                 20000);
        QVERIFY(m_prompts.Asked().size() > asked);
        QVERIFY(m_prompts.Asked().back().contains("VeltaFTManager"));
        QVERIFY(!Frame()->Flags().m_bTranslating);
        // With the engine back, the same page translates.
        auto engine =
            mt::RegisterEngineComponents(m_app->Components(), mt::CEngineConfig::Defaults(m_dir.filePath("data")));
        engine->SetDialogs(std::make_shared<mt::dialogs::CEngineDialogs>([this] { return Frame(); }));
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro"), 20000);
        QCOMPARE(Eval(Translation(), "document.getElementById('ZORBAMELXY') === null").toBool(), true);
    }

    // Reserve (Ctrl+F8) offers the word selected in the source pane; once
    // reserved, the page is translated again with the word left as it is.
    void reservingTheSelectedWord() {
        // A page of its own: its translation stays cached with the word reserved.
        m_server.SetPage("/reserve.html", "<html><body><p>The old library is open.</p></body></html>");
        Open(m_server.Url("/reserve.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
        m_app->Options().m_bReTransAfterChgWords = true;
        Eval(Source(), "var t = document.querySelector('p').firstChild; var r = document.createRange();"
                       "r.setStart(t, 8); r.setEnd(t, 15); getSelection().removeAllRanges(); getSelection().addRange(r);"
                       "getSelection().toString()");
        QTRY_COMPARE(Source()->selectedText(), QString("library"));
        QString offered;
        auto ran = mt::test::OnModal([&offered](QDialog* dialog) {
            offered = mt::test::Find<QLineEdit>(dialog, "wordEdit")->text();
            QVERIFY(mt::test::Click(dialog, "okButton"));
        });
        QVERIFY(Frame()->Commands().Execute(ID_RESERVE_WORD));
        QVERIFY(*ran);
        QCOMPARE(offered, QString("library"));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating && Text(Translation()).contains("library"), 20000);
        QVERIFY(!Text(Translation()).contains("biblioteca"));
        auto settings = m_app->EngineClient()->Kernel()->GetSettings();
        QVERIFY(settings->GetReservedWords().contains("library"));
        settings->RemoveReservedWord("library");
        m_app->Options().m_bReTransAfterChgWords = false;
    }

    // A translation written again starts at its top, however far down the
    // old one was scrolled.
    void writtenTranslationStartsAtItsTop() {
        QByteArray longPage = "<html><body>";
        for (int i = 0; i < 300; ++i)
            longPage += "<p>The cat is black.</p>";
        m_server.SetPage("/long.html", longPage + "</body></html>");
        Open(m_server.Url("/long.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("gato"), 20000);
        Eval(Translation(), "window.scrollTo(0, document.body.scrollHeight); 0");
        QTRY_VERIFY(Eval(Translation(), "window.scrollY").toInt() > 0);
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 20000);
        QTRY_VERIFY(Text(Translation()).contains("gato"));
        QCOMPARE(Eval(Translation(), "window.scrollY").toInt(), 0);
    }

    // The search command asks the engine's search dialog for the text and
    // opens the address the engine builds from it.
    void searchThroughTheEngine() {
        m_server.SetPage("/search", "<html><body><p>Results.</p></body></html>");
        QVERIFY(m_app->EngineContext());
        QCOMPARE(mt::SetSearchAddressPattern(m_app->EngineContext()->Database(),
                                             m_server.Url("/search?lang={src}&q={text}")),
                 S_OK);
        QVERIFY(m_app->Options().m_nSearchInWeb);
        auto ran = mt::test::OnModal([](QDialog* dialog) {
            mt::test::Find<QLineEdit>(dialog, "textEdit")->setText("black cat");
            QVERIFY(mt::test::Click(dialog, "okButton"));
        });
        QVERIFY(Frame()->Commands().Execute(ID_GO_SEARCH));
        QVERIFY(*ran);
        const QUrl results(m_server.Url("/search?lang=en&q=black%20cat"));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url(), results, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bLoading && !Frame()->Flags().m_bTranslating, 20000);
        // Cancelled, it goes nowhere.
        auto cancelled = mt::test::OnModal([](QDialog* dialog) { QVERIFY(mt::test::Click(dialog, "cancelButton")); });
        QVERIFY(Frame()->Commands().Execute(ID_GO_SEARCH));
        QVERIFY(*cancelled);
        QTest::qWait(300);
        QCOMPARE(Source()->url(), results);
    }

    void tenFramesDeep() {
        Open(m_server.Url("/deep0.html"));
        const QString deepest = "frames[0]" + QString(".frames[0]").repeated(9);
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation(), deepest).contains("perro"), 60000);
        QVERIFY(Text(Translation(), "frames[0].frames[0]").contains("perro"));
    }

    // The run ends by itself even while a frame keeps loading itself, with
    // the top document translated; the window stays usable.
    void frameThatReloadsItself() {
        Frame()->NavigateSource(m_server.Url("/restless.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("casa"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->Flags().m_bTranslating, 60000);
        QVERIFY(Frame()->Commands().Execute(ID_GO_STOP));
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
    }

    // Binary bytes as a page: translated as far as they go, or the error
    // banner; either way the run ends and the window goes on.
    void binaryPage() {
        Open(m_server.Url("/garbage.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("perro") ||
                                     Text(Translation()).contains("Translation error."),
                                 30000);
        QVERIFY(!Frame()->Flags().m_bTranslating);
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
    }

    void charsetNamedOnlyByTheServer() {
        SelectDirection("Русский - Украинский");
        Open(m_server.Url("/cp1251.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains(QStringLiteral("спить")), 20000);
        QVERIFY(Text(Translation()).contains(QStringLiteral("домі")));
        SelectDirection("Английский - Испанский");
    }

    // A page translated with another direction gets it back when it is
    // opened again, before the automatic translation.
    void pageGetsItsDirectionBack() {
        m_server.SetPage("/ru.html", "<html><body><p>Собака спит в большом доме.</p></body></html>");
        m_app->Options().m_bUseSmartUrl = true;
        m_app->Options().m_bUseSmartUrlFirst = false;
        SelectDirection("Русский - Украинский");
        Open(m_server.Url("/ru.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains(QStringLiteral("спить")), 20000);
        // Another page, then the direction changed for it.
        Open(m_server.Url("/simple.html"));
        SelectDirection("Английский - Испанский");

        Open(m_server.Url("/ru.html"));
        QCOMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(),
                 QStringLiteral("Русский - Украинский"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains(QStringLiteral("спить")), 20000);
        // And the other page its own.
        Open(m_server.Url("/simple.html"));
        QCOMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(),
                 QStringLiteral("Английский - Испанский"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
        m_app->Options().m_bUseSmartUrl = false;
    }

    // The translation pane's own load of the page fails, or never ends, after
    // the source pane's worked: the run ends with the error banner within the
    // load time-out, and the window goes on.
    void translationPaneLoadFailsOrStalls_data() {
        QTest::addColumn<bool>("hang");
        QTest::newRow("cut off") << false;
        QTest::newRow("never answered") << true;
    }
    void translationPaneLoadFailsOrStalls() {
        QFETCH(bool, hang);
        const QByteArray path = hang ? "/stalls.html" : "/fails.html";
        m_server.SetPage(path, "<html><body><p>The dog is sleeping.</p></body></html>");
        m_server.SetAnswerLimit(path, 1, hang);
        Frame()->Driver()->SetLoadTimeout(3000);
        QSignalSpy ended(Frame(), &CMainFrame::TranslationRunEnded);
        Frame()->NavigateSource(m_server.Url(QString::fromLatin1(path)));
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == m_server.Url(QString::fromLatin1(path)) &&
                                     !Source()->isLoading(),
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() && !Frame()->Flags().m_bTranslating, 30000);
        QVERIFY(Frame()->Driver()->LastRunGaveUp());
        QVERIFY(!Frame()->Driver()->LastRunCompleted());
        Frame()->Driver()->SetLoadTimeout(CPaneSynchronizer::kDefaultLoadTimeoutMs);
        QVERIFY(Frame()->Commands().Execute(ID_GO_STOP));
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
    }

    // The source pane's own load fails: the browser engine shows its error
    // page, which is nothing to translate (and which needs scripts the
    // translation pane does not run). No run starts (none waits out the
    // load time-out); the translation pane, at the address that failed, and
    // the status bar say the page did not open, with the reason, after F9
    // too. The next page is translated.
    void sourcePageLoadFails_data() {
        QTest::addColumn<QString>("url");
        m_server.SetPage("/cut.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        m_server.SetAnswerLimit("/cut.html", 0);
        QTest::newRow("cut off") << m_server.Url("/cut.html");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QTest::newRow("nobody listens") << QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port);
    }
    void sourcePageLoadFails() {
        QFETCH(QString, url);
        const int runs = Frame()->Driver()->RunsStarted();
        Frame()->NavigateSource(url);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == url && !Source()->isLoading(), 15000);
        const QString notOpened = QStringLiteral("Не удалось открыть страницу %1 (").arg(url);
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->MessageText().startsWith(notOpened), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(Translation()->url().toString() == url && !Translation()->isLoading(), 15000);
        QTRY_VERIFY(Frame()->CanStartPageWork());
        QCOMPARE(Frame()->Driver()->RunsStarted(), runs);
        QTRY_VERIFY(Text(Translation()).contains(notOpened));
        QVERIFY(Frame()->Commands().Execute(ID_TRANSLATE_PAGE));
        QTest::qWait(300);
        QCOMPARE(Frame()->Driver()->RunsStarted(), runs);
        QVERIFY(Frame()->MessageText().startsWith(notOpened));
        Open(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Text(Translation()).contains("biblioteca"), 20000);
    }

    // A page from disk (an old saved translation with its scripts) reads
    // neither other files nor folders; files below its own folder it still can.
    void pageFromDiskCannotReadOtherFiles() {
        QDir(m_dir.path()).mkpath("saved/sub");
        auto write = [this](const QString& name, const QByteArray& content) {
            QFile f(m_dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write("secret.txt", "SECRET-7731");
        write("saved/sub/near.txt", "NEAR-5150");
        const QByteArray secret = QUrl::fromLocalFile(m_dir.filePath("secret.txt")).toEncoded();
        const QByteArray folder = QUrl::fromLocalFile(m_dir.path() + "/").toEncoded();
        write("saved/page1.html",
              "<html><head><title>Saved</title></head><body><p>The house is big.</p><p id='out'></p>"
              "<iframe id='f' src='" + secret + "'></iframe><iframe id='g' src='" + folder + "'></iframe><script>"
              "function note(s) { document.getElementById('out').textContent += ' ' + s; }"
              "fetch('" + secret + "').then(function (r) { return r.text(); }).then(note, function () { note('no-fetch'); });"
              "try { var x = new XMLHttpRequest(); x.open('GET', '" + secret + "', false); x.send(); note(x.responseText); }"
              " catch (e) { note('no-xhr'); }"
              "fetch('sub/near.txt').then(function (r) { return r.text(); }).then(note, function () { note('no-near'); });"
              "window.onload = function () {"
              " ['f', 'g'].forEach(function (id) { try { note(document.getElementById(id).contentDocument.body.innerText); }"
              " catch (e) { note('no-' + id); } }); note('done'); };"
              "</script></body></html>");
        Open(QUrl::fromLocalFile(m_dir.filePath("saved/page1.html")).toString());
        QTRY_VERIFY_WITH_TIMEOUT(Eval(Source(), "document.getElementById('out').textContent").toString().contains("done") &&
                                     Eval(Source(), "document.getElementById('out').textContent").toString().contains("NEAR"),
                                 15000);
        const QString out = Eval(Source(), "document.getElementById('out').textContent").toString();
        QVERIFY2(!out.contains("SECRET"), qPrintable(out));
        QVERIFY2(!out.contains("secret.txt"), qPrintable(out)); // the folder's listing
        QVERIFY(out.contains("no-fetch"));
        QVERIFY(out.contains("no-xhr"));
    }

    void closeDuringARunClosesAfterIt() {
        Frame()->NavigateSource(m_server.Url("/simple.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == m_server.Url("/simple.html") && !Source()->isLoading(),
                                 15000);
        Frame()->Flags().m_bTranslating = true; // as during a run
        QVERIFY(!Frame()->close());
        QVERIFY(Frame()->isVisible());
        Frame()->Flags().m_bTranslating = false;
        Frame()->EndRun();
        QTRY_VERIFY(!Frame()->isVisible());
    }
};

QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
