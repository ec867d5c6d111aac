/*
 * Qt UI tests for CMainFrame, run against two local HTTP servers whose second origin supplies a
 * cross-origin frame. initTestCase registers the pages once. init then builds a fresh frame for
 * each test from a registry, options, offline state, scripted prompts, a recording launcher, a
 * document and its own web profile. Most tests load a page into both panes with OpenBoth and then
 * check where user and script navigations end up. Others check how many windows the launcher was
 * asked to open, when a close is deferred, the progress text, the address box, splitter ratios,
 * toolbars and the persisted auto-translate setting.
 */
#include "helpers/TestHttpServer.h"

#include <app/OfflineState.h>
#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <lingwin/Menus.h>
#include <platform/Registry.h>
#include <browser/PopupAllowance.h>
#include <ui/MainFrame.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/UiTestSupport.h"
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QWebEngineProfile>

using namespace lingwin;

namespace {

// Stands in for process start-up: each request is stored and reported as a success, so tests can
// count the windows the frame tried to open without starting anything.
class CRecordingLauncher : public IProcessLauncher {
public:
    bool StartDetached(const QString& program, const QStringList& arguments) override {
        calls.append({program, arguments});
        return true;
    }
    // Program and arguments of each StartDetached call, in call order; init empties it before
    // every test.
    QList<QPair<QString, QStringList>> calls;
};

// Waits up to 15 s for the page to reach exactly url and stop loading, then up to 15 s more for
// document.readyState to be "complete". Because of the &&, the second wait runs only if the first
// succeeded, and false means either one timed out.
bool WaitLoaded(QWebEnginePage* page, const QString& url) {
    return QTest::qWaitFor([&] { return page->url().toString() == url && !page->isLoading(); }, 15000) &&
           QTest::qWaitFor([&] { return Eval(page, "document.readyState").toString() == "complete"; }, 15000);
}

} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init for every test, while m_dir and its registry files live for the whole run.
    std::unique_ptr<CRegistry> m_registry;
    std::unique_ptr<COptions> m_options;
    std::unique_ptr<COfflineState> m_offline;
    CScriptedPrompts m_prompts;
    CRecordingLauncher m_launcher;
    std::unique_ptr<CLingwinDoc> m_doc;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<CMainFrame> m_frame;
    // Serves the pages of all tests; see initTestCase.
    CTestHttpServer m_server;
    // Its URL is embedded in /frames.html, so that page's right frame comes from a different
    // origin than its left frame.
    CTestHttpServer m_other; // a second origin

    // Pane 0 holds the source page and pane 1 the translation, as every test below assumes.
    QWebEnginePage* Source() { return m_frame->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return m_frame->GetPane(1)->Page(); }

    // Opens url as the start address, waits until both panes have fully loaded it, then until the
    // frame's loading flag has cleared, so the test starts from a settled frame.
    void OpenBoth(const QString& url) {
        m_frame->OpenStartAddress(url);
        QVERIFY(WaitLoaded(Source(), url));
        QVERIFY(WaitLoaded(Translation(), url));
        QTRY_VERIFY(!m_frame->Flags().m_bLoading);
    }

private Q_SLOTS:
    void initTestCase() {
        // Page A offers a same-window link, a POST form whose q field holds a Cyrillic word and
        // whose n field holds 2, and a target='_blank' link.
        m_server.SetPage("/a.html", "<html><head><title>Page A</title></head><body>"
                                    "<a id='next' href='/b.html'>next</a>"
                                    "<form id='f' method='post' action='/post'><input name='q' value='слово'>"
                                    "<input name='n' value='2'><input type='submit' id='send' value='go'></form>"
                                    "<a id='nw' href='/b.html' target='_blank'>new</a></body></html>");
        // On load the script makes five attempts without a user gesture, each counted in
        // window.tries: three window.open calls in the loop, one scripted click on the _blank
        // link, and one from a timer after 100 ms (3 + 1 + 1 = 5).
        m_server.SetPage("/opener.html",
                         "<html><body><a id='nw' href='/b.html' target='_blank'>new</a>"
                         "<button id='b' onclick=\"window.open('/b.html?button')\">open</button><script>"
                         "window.tries = 0;"
                         "function tryOpen(u) { window.tries++; window.open(u); }"
                         "for (var i = 0; i < 3; i++) tryOpen('/b.html?' + i);"
                         "window.tries++; document.getElementById('nw').click();"
                         "setTimeout(function () { tryOpen('/b.html?late'); }, 100);"
                         "</script></body></html>");
        // Gives the script-navigation rows something to move: a link, a POST form and an iframe
        // that starts on /left.html.
        m_server.SetPage("/mover.html", "<html><body><a id='next' href='/b.html'>next</a>"
                                        "<form id='f' method='post' action='/post'><input name='q' value='1'></form>"
                                        "<iframe src='/left.html'></iframe></body></html>");
        m_server.SetPage("/b.html", "<html><head><title>Page B</title></head><body>B</body></html>");
        m_server.SetPage("/post", "<html><body>posted</body></html>");
        m_server.SetPage("/frames.html",
                         "<html><head><title>Frames</title></head><frameset rows='50%,50%'>"
                         "<frame name='left' src='/left.html'><frame name='right' src='" +
                             m_other.Url("/right.html").toUtf8() + "'></frameset></html>");
        m_server.SetPage("/left.html", "<html><body><a id='in' href='/left2.html'>in frame</a></body></html>");
        m_server.SetPage("/left2.html", "<html><body>left two</body></html>");
        // Delayed, so that closeWhileLoadingHappensWhenTheLoadEnds can find m_bLoading still set.
        m_server.SetPage("/slow.html", "<html><body>slow</body></html>", "text/html", 1500);
        m_other.SetPage("/right.html", "<html><body>other origin</body></html>");
    }

    void init() {
        // Both registry files sit in m_dir, so values written by one test are still there when a
        // later test builds its registry.
        m_registry = std::make_unique<CRegistry>(m_dir.filePath("user.reg"), m_dir.filePath("system.reg"));
        m_options = std::make_unique<COptions>();
        m_offline = std::make_unique<COfflineState>(*m_registry);
        m_doc = std::make_unique<CLingwinDoc>();
        m_profile = std::make_unique<QWebEngineProfile>();
        m_launcher.calls.clear();
        // The context hands the frame references and the profile pointer; each object it names is
        // created before it and outlives it until cleanup.
        m_frame = std::make_unique<CMainFrame>(
            CFrameContext{*m_registry, *m_options, *m_offline, m_prompts, m_launcher, *m_doc, m_profile.get()});
        m_frame->show();
    }

    void cleanup() {
        // The frame goes before the profile whose pointer it was given, so its pages never outlive
        // that profile.
        m_frame.reset();
        m_profile.reset();
    }

    void startsOnBlankPages() {
        m_frame->OpenStartAddress(QString());
        QTRY_COMPARE(Source()->url().toString(), QStringLiteral("about:blank"));
        QTRY_COMPARE(Translation()->url().toString(), QStringLiteral("about:blank"));
    }

    // Gathers every id from the main menu, the accelerator table and six fixed ids, skipping the
    // dummy placeholder items, and fails with the ids that have no handler.
    void everyMenuCommandReachesAHandler() {
        QStringList missing;
        for (unsigned id : MenuCommandIds(IDR_MAINFRAME)) {
            const bool placeholderItem = id == ID_VIEW_TOOLBARS_DUMMY || id == ID_DIRECTION_DUMMY ||
                                         id == ID_TEMPLATE_DUMMY || id == ID_WEBLINKS_DUMMY || id == ID_FAVORITES_DUMMY;
            if (!placeholderItem && !m_frame->Commands().HasHandler(id))
                missing << QString::number(id);
        }
        for (const CAccelDef& a : Accelerators())
            if (!m_frame->Commands().HasHandler(a.id))
                missing << QString::number(a.id);
        for (unsigned id : {50000u, 50150u, 50200u, 51300u, 51500u, 51700u})
            if (!m_frame->Commands().HasHandler(id))
                missing << QString::number(id);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // The first favorites id is never enabled.
        QVERIFY(!m_frame->Commands().State(ID_FAVORITES_FIRST).enabled);
    }

    void captionFollowsTheTitle() {
        OpenBoth(m_server.Url("/a.html"));
        // The caption is the source page's title followed by " - Lingwin".
        QTRY_COMPARE(m_frame->windowTitle(), QStringLiteral("Page A - Lingwin"));
    }

    // A user click in the translation pane navigates the source pane instead, and the translation
    // pane keeps its address.
    void linkInTranslationPaneLoadsInSource() {
        const QString a = m_server.Url("/a.html");
        OpenBoth(a);
        QVERIFY(ClickElement(m_frame->GetPane(1), "document.getElementById('next')"));
        QVERIFY(WaitLoaded(Source(), m_server.Url("/b.html")));
        // Gives the translation pane time to move if it were going to, so the comparison below
        // means something.
        QTest::qWait(300);
        QCOMPARE(Translation()->url().toString(), a);
    }

    void formInTranslationPaneIsPostedBySource() {
        OpenBoth(m_server.Url("/a.html"));
        // Taken as a baseline, because the server counts requests across the whole run.
        const int before = m_server.CountRequests("POST", "/post");
        QVERIFY(ClickElement(m_frame->GetPane(1), "document.getElementById('send')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.CountRequests("POST", "/post"), before + 1, 15000);
        const CTestRequest& post = m_server.Requests().last();
        // The body is the form's two fields in form encoding, with q's Cyrillic value
        // percent-encoded as UTF-8, so the source pane sent the field values of the form clicked
        // in the translation pane.
        QCOMPARE(post.body, QByteArray("q=%D1%81%D0%BB%D0%BE%D0%B2%D0%BE&n=2"));
        QVERIFY(WaitLoaded(Source(), m_server.Url("/post")));
        QCOMPARE(Translation()->url().toString(), m_server.Url("/a.html"));
    }

    void linkInTranslationFrameLoadsInSourceFrame() {
        OpenBoth(m_server.Url("/frames.html"));
        QTRY_COMPARE(Eval(Source(), "frames[0].document.readyState").toString(), QStringLiteral("complete"));
        QTRY_COMPARE(Eval(Translation(), "frames[0].document.readyState").toString(), QStringLiteral("complete"));
        // Clicks the link inside the translation's first frame; the change is expected only in the
        // source's first frame.
        QVERIFY(ClickElement(m_frame->GetPane(1), "frames[0].document.getElementById('in')",
                             "document.getElementsByTagName('frame')[0]"));
        QTRY_COMPARE_WITH_TIMEOUT(Eval(Source(), "frames[0].location.href").toString(), m_server.Url("/left2.html"),
                                  15000);
        // The source's top page stays; the translation pane stays where it was.
        QCOMPARE(Source()->url().toString(), m_server.Url("/frames.html"));
        QTest::qWait(300);
        QCOMPARE(Eval(Translation(), "frames[0].location.href").toString(), m_server.Url("/left.html"));
    }

    void newWindowStartsAProcess() {
        OpenBoth(m_server.Url("/a.html"));
        // A target='_blank' click in the source pane is handed to the launcher rather than opened
        // in the frame.
        QVERIFY(ClickElement(m_frame->GetPane(0), "document.getElementById('nw')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.calls.size(), 1, 15000);
        // The new window is this same executable, given the target URL as its only argument.
        QCOMPARE(m_launcher.calls[0].first, QCoreApplication::applicationFilePath());
        QCOMPARE(m_launcher.calls[0].second, QStringList{m_server.Url("/b.html")});
        QCOMPARE(Source()->url().toString(), m_server.Url("/a.html"));
        // The translation pane may not open windows at all.
        QVERIFY(ClickElement(m_frame->GetPane(1), "document.getElementById('nw')"));
        // Gives a forbidden launch time to show up before the count is checked.
        QTest::qWait(500);
        QCOMPARE(m_launcher.calls.size(), 1);
    }

    // A page opens windows only from the user's clicks, a few per page.
    void windowsOnlyFromTheUsersClicks() {
        OpenBoth(m_server.Url("/opener.html"));
        // The page's own attempts, on load, from a timer and by a made-up click.
        QTRY_COMPARE(Eval(Source(), "window.tries").toInt(), 5);
        QTest::qWait(300);
        QCOMPARE(m_launcher.calls.size(), 0);
        // The user's clicks: a link to a new window, a button whose handler opens one.
        for (int i = 0; i < 3; ++i)
            QVERIFY(ClickElement(m_frame->GetPane(0), i % 2 ? "document.getElementById('b')" : "document.getElementById('nw')"));
        // Waits until the launcher has received exactly the per-page allowance.
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher.calls.size(), CPopupAllowance::kPerPage, 15000);
        // More than a few from one page are refused.
        QVERIFY(ClickElement(m_frame->GetPane(0), "document.getElementById('nw')"));
        QVERIFY(ClickElement(m_frame->GetPane(0), "document.getElementById('b')"));
        QTest::qWait(500);
        // Two more user clicks on the same page leave the count at the allowance.
        QCOMPARE(m_launcher.calls.size(), CPopupAllowance::kPerPage);
        QCOMPARE(Source()->url().toString(), m_server.Url("/opener.html"));
    }

    // What a translated page's own script does is no load the user asked
    // for: the source pane stays on its page (a frame's page once replaced it).
    void scriptLoadsInTheTranslationStayThere_data() {
        // Each row is a script run in the translation pane that must not move the source pane.
        QTest::addColumn<QString>("script");
        QTest::newRow("a frame moved") << "frames[0].location = '/left2.html'";
        QTest::newRow("the page moved") << "location.href = '/b.html'";
        QTest::newRow("a made-up click on a link") << "document.getElementById('next').click()";
        QTest::newRow("a form sent by script") << "document.getElementById('f').submit()";
    }
    void scriptLoadsInTheTranslationStayThere() {
        QFETCH(QString, script);
        const QString page = m_server.Url("/mover.html");
        OpenBoth(page);
        QTRY_COMPARE(Eval(Translation(), "frames[0].document.readyState").toString(), QStringLiteral("complete"));
        QSignalSpy sourceLoads(Source(), &QWebEnginePage::loadStarted);
        const int posts = m_server.CountRequests("POST", "/post");
        // The trailing "; 0" makes the script's value a plain number, whatever its own last
        // expression returns.
        Eval(Translation(), script + "; 0");
        QTest::qWait(600);
        // No load may even start in the source pane, not just end elsewhere: its URL, its frame's
        // URL and the POST count are all unchanged.
        QCOMPARE(sourceLoads.count(), 0);
        QCOMPARE(Source()->url().toString(), page);
        QCOMPARE(Eval(Source(), "frames[0].location.href").toString(), m_server.Url("/left.html"));
        QCOMPARE(m_server.CountRequests("POST", "/post"), posts);
    }

    void closeWaitsForATranslationRun() {
        OpenBoth(m_server.Url("/b.html"));
        // Sets the flag directly to simulate a running translation.
        m_frame->Flags().m_bTranslating = true;
        // A close during a run is refused and only marked pending.
        QVERIFY(!m_frame->close());
        QVERIFY(m_frame->isVisible());
        QVERIFY(m_frame->Flags().m_bClosePending);
        m_frame->Flags().m_bTranslating = false;
        // Ending the run with the flag clear carries out the pending close.
        m_frame->EndRun();
        QTRY_VERIFY(!m_frame->isVisible());
    }

    void closeWhileLoadingHappensWhenTheLoadEnds() {
        OpenBoth(m_server.Url("/b.html"));
        // Starts the delayed load in the source pane; the frame is then busy, and no page work may
        // start.
        m_frame->NavigateSource(m_server.Url("/slow.html"));
        QTRY_VERIFY(m_frame->Flags().m_bLoading);
        QVERIFY(!m_frame->CanStartPageWork());
        QVERIFY(!m_frame->close());
        // The refused close clears the loading flag at once, yet the window hides only after the
        // slow load completes, within 15 s.
        QVERIFY(!m_frame->Flags().m_bLoading); // a refused close clears it
        QVERIFY(m_frame->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), 15000);
    }

    // CanStartPageWork turns false while m_bTranslating is set and true again once it is cleared.
    void canStartPageWorkFollowsTheFlags() {
        OpenBoth(m_server.Url("/b.html"));
        QTRY_VERIFY(m_frame->CanStartPageWork());
        m_frame->Flags().m_bTranslating = true;
        QVERIFY(!m_frame->CanStartPageWork());
        m_frame->Flags().m_bTranslating = false;
        QVERIFY(m_frame->CanStartPageWork());
    }

    // Progress that came while an earlier one pumped the events is the
    // last word: the status bar never goes back to the older figure.
    void progressTextIsTheLatest() {
        // Five updates, 1 to 5 of 10, are queued before the direct call reports 0 of 10. The
        // queued ones run while that call pumps events, so the last to arrive is 5 of 10, and 5/10
        // gives the expected "50%".
        m_frame->Flags().m_bTranslating = true;
        for (long done = 1; done <= 5; ++done)
            QMetaObject::invokeMethod(
                m_frame.get(), [this, done] { m_frame->ProgressChange(done, 10); }, Qt::QueuedConnection);
        m_frame->ProgressChange(0, 10);
        m_frame->Flags().m_bTranslating = false;
        QVERIFY2(m_frame->MessageText().endsWith(QStringLiteral("50%")), qPrintable(m_frame->MessageText()));
    }

    void escapeInTheAddressBoxNavigates() {
        OpenBoth(m_server.Url("/a.html"));
        QLineEdit* edit = m_frame->AddressBox()->lineEdit();
        edit->setFocus();
        edit->setText(m_server.Url("/b.html"));
        // Escape in the edit navigates to the typed address.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(WaitLoaded(Source(), m_server.Url("/b.html")));
    }

    void splitterKeepsItsRatio() {
        auto* splitter = qobject_cast<QSplitter*>(m_frame->centralWidget());
        QVERIFY(splitter);
        m_frame->resize(800, 700);
        QTRY_VERIFY(splitter->height() > 300);
        // Splits the height 1:3, so ratio comes out near 0.25.
        splitter->setSizes({splitter->height() / 4, splitter->height() * 3 / 4});
        const double ratio = double(splitter->sizes()[0]) / (splitter->sizes()[0] + splitter->sizes()[1]);
        m_frame->resize(800, 1000);
        QTRY_VERIFY(splitter->height() > 600);
        const double after = double(splitter->sizes()[0]) / (splitter->sizes()[0] + splitter->sizes()[1]);
        // After growing the window, the top pane's share stays within 0.02 of what it was.
        QVERIFY2(qAbs(after - ratio) < 0.02, qPrintable(QString("%1 vs %2").arg(after).arg(ratio)));
        m_frame->resize(800, 200);
        // Shrinking to 200 pixels still leaves each pane at least 10 pixels high.
        QTRY_VERIFY(splitter->sizes()[0] >= 10 && splitter->sizes()[1] >= 10);
    }

    void toolBarsShowAndHide() {
        QVERIFY(m_frame->MainToolBar()->isVisible());
        // The command toggles the main toolbar and clears its checked state.
        QVERIFY(m_frame->Commands().Execute(ID_VIEW_TOOLBAR));
        QVERIFY(!m_frame->MainToolBar()->isVisible());
        QVERIFY(!m_frame->Commands().State(ID_VIEW_TOOLBAR).checked);
        // Toolbar commands are counted from ID_VIEW_TOOLBAR_FIRST, and offset 1 is the address
        // bar.
        QVERIFY(m_frame->Commands().Execute(ID_VIEW_TOOLBAR_FIRST + 1)); // the address bar
        QVERIFY(!m_frame->AddressBar()->isVisible());
        QVERIFY(!m_frame->Commands().State(ID_VIEW_TOOLBAR_FIRST + 5).enabled); // no such bar
    }

    // Sixteen buttons in order with their labels and our own images; the
    // drop-down and menu-only ones open their menus.
    void mainToolBarButtons() {
        QToolBar* bar = m_frame->MainToolBar();
        QCOMPARE(bar->windowTitle(), QString("Стандартная"));
        QStringList labels;
        QList<QToolButton::ToolButtonPopupMode> modes;
        int separators = 0;
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) {
                ++separators;
                continue;
            }
            labels << a->iconText();
            // Every button must have an image at 22 by 20; a failure names the button by its
            // label.
            QVERIFY2(!a->icon().pixmap(QSize(22, 20)).isNull(), qPrintable(a->iconText()));
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            QVERIFY(button);
            modes << button->popupMode();
        }
        QCOMPARE(labels, (QStringList{"Назад", "Вперед", "Стоп", "Обновить", "Домой", "Поиск", "Избранное", "Шрифты",
                                      "Перевести", "Направление", "Выбор тематики", "Cловари",
                                      "Добавить слово в словарь", "Зарезервированные слова", "Незнакомые слова",
                                      "Автоперевод"}));
        // Separators are counted apart and are not part of labels or modes.
        QCOMPARE(separators, 3);
        using M = QToolButton::ToolButtonPopupMode;
        // drop puts a menu arrow beside a clickable button, only opens the menu on any click, and
        // plain is Qt's default, where clicking runs the command.
        const M drop = QToolButton::MenuButtonPopup, only = QToolButton::InstantPopup,
                plain = QToolButton::DelayedPopup;
        QCOMPARE(modes, (QList<M>{drop, drop, plain, plain, plain, plain, only, only, plain, drop, only, plain, plain,
                                  plain, plain, plain}));
        // Buttons are found by object name anywhere under the toolbar; a missing button yields a
        // null menu, so the QVERIFY fails rather than dereferencing.
        auto menuOf = [bar](const char* name) {
            auto* button = bar->findChild<QToolButton*>(name);
            return button ? button->menu() : nullptr;
        };
        QVERIFY(menuOf("toolButton_fonts"));
        QCOMPARE(menuOf("toolButton_fonts")->actions().size(), 5);
        QVERIFY(menuOf("toolButton_favorites"));
        // Each menu action carries its command id as data, and the favorites menu starts with the
        // add command.
        QCOMPARE(menuOf("toolButton_favorites")->actions().first()->data().toUInt(), unsigned(ID_FAVORITES_ADD));
        QVERIFY(menuOf("toolButton_direction"));
        QVERIFY(menuOf("toolButton_templates"));
    }

    void autoTranslationToggleIsSavedAtOnce() {
        // Auto-translation starts switched on for a new frame.
        QVERIFY(m_frame->m_bAutoTranslate);
        QVERIFY(m_frame->Commands().Execute(ID_AUTO_TRANSLATE));
        QVERIFY(!m_frame->m_bAutoTranslate);
        // A second registry and frame read the same files while the first frame still exists, so
        // the off value must have been written when the command ran, not at shutdown.
        CRegistry fresh(m_dir.filePath("user.reg"), m_dir.filePath("system.reg"));
        CMainFrame again(CFrameContext{fresh, *m_options, *m_offline, m_prompts, m_launcher, *m_doc, m_profile.get()});
        QVERIFY(!again.m_bAutoTranslate);
    }
};

// Creates the application and runs each private slot in turn, calling init before and cleanup
// after every test slot.
QTEST_MAIN(TestMainFrame)
#include "test_main_frame.moc"
