#include "helpers/TestHttpServer.h"

#include <app/OfflineState.h>
#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <platform/RegistryKey.h>
#include <ui/MainFrame.h>
#include <ui/StatusBar.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/UiTestSupport.h"
#include <QWebEngineProfile>

using namespace lingwin;


// Navigation in the real window: history, the address box, the status bar.
class TestNavigation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CRegistry> m_registry;
    COptions m_options;
    std::unique_ptr<COfflineState> m_offline;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;
    CLingwinDoc m_doc;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<CMainFrame> m_frame;
    CTestHttpServer m_server;

    QWebEnginePage* Source() { return m_frame->GetPane(0)->Page(); }
    void Load(const QString& path) {
        const QString url = m_server.Url(path);
        m_frame->NavigateSource(url);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == url && !Source()->isLoading(), 15000);
        QTRY_VERIFY(m_frame->CanStartPageWork());
        QTRY_COMPARE(m_frame->GetPane(0)->History().Current(), url);
    }

private Q_SLOTS:
    void initTestCase() {
        for (const char* p : {"/1.html", "/2.html", "/3.html", "/4.html"})
            m_server.SetPage(p, QByteArray("<html><body>page ") + p + "</body></html>");
    }

    void init() {
        m_registry = std::make_unique<CRegistry>(m_dir.filePath("user.reg"), m_dir.filePath("system.reg"));
        m_offline = std::make_unique<COfflineState>(*m_registry);
        m_profile = std::make_unique<QWebEngineProfile>();
        m_frame = std::make_unique<CMainFrame>(
            CFrameContext{*m_registry, m_options, *m_offline, m_prompts, m_launcher, m_doc, m_profile.get()});
        m_frame->show();
    }

    void cleanup() {
        m_frame.reset();
        m_profile.reset();
        QFile::remove(m_dir.filePath("user.reg"));
    }

    void backForwardAndTheHistoryMenu() {
        for (const char* p : {"/1.html", "/2.html", "/3.html", "/4.html"})
            Load(p);
        QVERIFY(!m_frame->Commands().State(ID_GO_FORWARD).enabled);
        QVERIFY(m_frame->Commands().Execute(ID_GO_BACK));
        QTRY_COMPARE(Source()->url().toString(), m_server.Url("/3.html"));
        QTRY_VERIFY(m_frame->CanStartPageWork());
        // The second item of the Back menu moves two steps at once.
        QVERIFY(m_frame->Commands().Execute(ID_HISTORY_BACK_FIRST + 1));
        QTRY_COMPARE(Source()->url().toString(), m_server.Url("/1.html"));
        QTRY_VERIFY(m_frame->CanStartPageWork());
        QVERIFY(!m_frame->Commands().State(ID_GO_BACK).enabled);
        QVERIFY(m_frame->Commands().Execute(ID_HISTORY_FORWARD_FIRST + 2));
        QTRY_COMPARE(Source()->url().toString(), m_server.Url("/4.html"));
    }

    void typedAddressesAreListedAndKept() {
        Load("/1.html");
        Load("/2.html");
        QComboBox* box = m_frame->AddressBox();
        QTRY_COMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), m_server.Url("/2.html"));
        m_frame.reset();
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "TypedURLs", KEY_READ));
        QCOMPARE(key.ReadString("url1"), m_server.Url("/2.html"));
        QCOMPARE(key.ReadString("url2"), m_server.Url("/1.html"));
    }

    // "Очистить" on the options sheet empties the visited pages: the address
    // list, stored and shown; a new size keeps the list.
    void clearingTheVisitedPages() {
        Load("/1.html");
        Load("/2.html");
        QComboBox* box = m_frame->AddressBox();
        QTRY_COMPARE(box->count(), 2);
        m_options.NotifyHistorySizeChanged(1);
        QCOMPARE(box->count(), 2);
        m_options.NotifyHistorySizeChanged(0);
        QCOMPARE(box->count(), 0);
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "TypedURLs", KEY_READ));
        QVERIFY(key.ReadString("url1").isEmpty());
        Load("/1.html");
        QTRY_COMPARE(box->count(), 1);
    }

    void addressBoxCompletesFromTheTypedList() {
        Load("/3.html");
        QLineEdit* edit = m_frame->AddressBox()->lineEdit();
        edit->setFocus();
        edit->clear();
        // Typed up to where only one known address fits (the box's own
        // completion alone: the toolkit's completer is off).
        const QString typed = m_server.Url("/3");
        QTest::keyClicks(edit, typed);
        // After the pause the rest of the known address is offered, selected.
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), m_server.Url("/3.html"), 3000);
        QCOMPARE(edit->selectedText(), QStringLiteral(".html"));
        // Backspace takes the offer away and none comes back until typing goes on.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::qWait(800);
        QCOMPARE(edit->text(), typed);
    }

    // In the box the user is in (its address selected to be typed over, or
    // emptied), an address the page moves on to meanwhile comes selected,
    // so what is typed replaces it instead of being added to it; a box
    // typed into is never overwritten.
    void addressBoxSelectedToTypeOverKeepsItsSelection() {
        Load("/1.html");
        QLineEdit* edit = m_frame->AddressBox()->lineEdit();
        m_frame->activateWindow();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        Source()->load(QUrl(m_server.Url("/2.html")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), m_server.Url("/2.html"), 15000);
        QCOMPARE(edit->selectedText(), edit->text());
        edit->setText(QString());
        Source()->load(QUrl(m_server.Url("/4.html")));
        QTRY_COMPARE_WITH_TIMEOUT(edit->text(), m_server.Url("/4.html"), 15000);
        QCOMPARE(edit->selectedText(), edit->text());
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("x"));
        Source()->load(QUrl(m_server.Url("/3.html")));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/3.html"), 15000);
        QTest::qWait(200);
        QCOMPARE(edit->text(), QStringLiteral("x"));
    }

    void zoneOfALoopbackPage() {
        Load("/1.html");
        auto* bar = m_frame->findChild<CCustomStatusBar*>();
        QVERIFY(bar);
        QTRY_COMPARE(bar->Model().Pane(CStatusBarModel::ZonePane).strText.trimmed(),
                     QStringLiteral("Местная интрасеть"));
        QCOMPARE(bar->Model().Pane(CStatusBarModel::MessagePane).strText.isEmpty(), false);
    }

    void webLinksOfTheHelpMenu() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "WebLinks"));
        key.WriteString("2", "Страница;" + m_server.Url("/2.html"));
        CMainFrame frame(CFrameContext{*m_registry, m_options, *m_offline, m_prompts, m_launcher, m_doc, m_profile.get()});
        QCOMPARE(frame.GetMessageString(ID_WEBLINK_FIRST + 2), m_server.Url("/2.html"));
        QVERIFY(frame.Commands().Execute(ID_WEBLINK_FIRST + 2));
        QTRY_COMPARE_WITH_TIMEOUT(frame.GetPane(0)->Page()->url().toString(), m_server.Url("/2.html"), 15000);
        QVERIFY(!frame.Commands().State(ID_WEBLINK_FIRST + 3).enabled || frame.GetMessageString(ID_WEBLINK_FIRST + 3).isEmpty());
    }

    void homeOpensTheWelcomePage() {
        QVERIFY(m_frame->Commands().Execute(ID_GO_HOME));
        // The welcome page shipped with the program, found beside its bin
        // folder (here the build folder's copy), never in the source tree.
        const QUrl welcome = QUrl::fromLocalFile(CPaths::ProgramShareDir() + "/welcome.html");
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url(), welcome, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Source()->title(), QStringLiteral("Welcome to Lingwin"), 15000);
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"
