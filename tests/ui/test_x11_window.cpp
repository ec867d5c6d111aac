// The main window as a person uses it: under a real X server with a window
// manager, keys and clicks sent through XTest. Run by run-under-x.sh.
#include "helpers/TestHttpServer.h"
#include "helpers/UiTestSupport.h"
#include "ui/x11/XInput.h"

#include <lingwin/Commands.h>
#include <ui/LingwinApp.h>
#include <ui/StatusBar.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEngineView>

#include <signal.h>

using namespace lingwin;
using namespace xinput;

namespace {

class CRecordingLauncher : public IProcessLauncher {
public:
    bool StartDetached(const QString&, const QStringList& arguments) override {
        calls.append(arguments);
        return true;
    }
    QList<QStringList> calls;
};

QString BodyText(QWebEnginePage* page) {
    return Eval(page, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// The centre of an element of a page, in the view's coordinates.
QPoint ElementCentre(QWebEnginePage* page, const QString& id) {
    const QVariantList r = Eval(page, QStringLiteral("(function(){ var b = document.getElementById('%1')"
                                                     ".getBoundingClientRect(); return [b.left + b.width / 2,"
                                                     " b.top + b.height / 2]; })()")
                                          .arg(id))
                               .toList();
    return r.size() == 2 ? QPoint(int(r[0].toDouble()), int(r[1].toDouble())) : QPoint();
}

} // namespace

class TestX11Window : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CTestHttpServer m_server;
    CRecordingLauncher m_launcher;
    std::unique_ptr<CLingwinApp> m_app;
    QStringList m_firstQuestionEnglish;
    bool m_bFirstQuestionAnswered = false;

    CMainFrame* Frame() { return m_app->MainFrame(); }
    QWebEnginePage* Source() { return Frame()->GetPane(0)->Page(); }
    QWebEnginePage* Translation() { return Frame()->GetPane(1)->Page(); }

    QString m_strProfile = QStringLiteral("first"); // a folder of m_dir per person

    CPaths Paths() {
        CPaths paths;
        paths.userHive = m_dir.filePath(m_strProfile + "/user.reg");
        paths.machineHive = m_dir.filePath(m_strProfile + "/system.reg");
        paths.dataDir = m_dir.filePath(m_strProfile + "/data");
        paths.cacheDir = m_dir.filePath(m_strProfile + "/cache");
        return paths;
    }

    // Double-clicks a word of a page, as a person selects it.
    void SelectWord(int pane, const QString& id) {
        const QPoint at = ElementCentre(Frame()->GetPane(pane)->Page(), id);
        QVERIFY(!at.isNull());
        QVERIFY(MoveTo(Frame()->GetPane(pane)->mapToGlobal(at)));
        QVERIFY(XDo({"click", "--repeat", "2", "--delay", "80", "1"}));
        QTRY_VERIFY(!Frame()->GetPane(pane)->Page()->selectedText().isEmpty());
    }

    // Starts the program as a person does: the window shown by the window
    // manager, the keyboard in it. Message boxes are real ones.
    void Start() {
        // A first start asks whether to remember each page's parameters:
        // in Russian, and answered "Нет" with the mouse.
        std::shared_ptr<bool> asked;
        if (!QFile::exists(Paths().userHive))
            asked = OnModal([this](QWidget* box) {
                m_firstQuestionEnglish = EnglishTexts(box, {QStringLiteral("Lingwin")});
                m_bFirstQuestionAnswered = ClickButton(box, QStringLiteral("Нет"));
                if (!m_bFirstQuestionAnswered)
                    ClickButton(box, QStringLiteral("No"));
            });
        m_app = std::make_unique<CLingwinApp>(Paths(), CCommandLine::Parse({"lingwin", "-nosplash"}), nullptr,
                                              &m_launcher);
        QVERIFY(m_app->InitInstance());
        if (asked)
            QTRY_VERIFY_WITH_TIMEOUT(*asked, 20000);
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        QVERIFY(Activate(Frame()));
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->CanStartPageWork(), 20000);
    }

    void Restart() {
        m_app.reset();
        Start();
    }

    void Idle() {
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->CanStartPageWork() && !Source()->isLoading() && !Translation()->isLoading(),
                                 60000);
        // Long enough for the idle-time update to enable the commands again.
        QTest::qWait(400);
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->CanStartPageWork(), 60000);
    }

    // Types an address into the address box and presses `key`.
    // Like a person, it looks at the box before pressing the key and types
    // again what did not arrive as typed (xdotool under load may drop a
    // character or a Shift).
    void TypeAddress(const QString& url, const QString& key = QStringLiteral("Return")) {
        QLineEdit* edit = Frame()->AddressBox()->lineEdit();
        for (int attempt = 0;; ++attempt) {
            QVERIFY(Click(Frame()->AddressBox()));
            QVERIFY(Key(QStringLiteral("ctrl+a")));
            QVERIFY(Type(url));
            // The box completes from its list: the completed tail is dropped,
            // as a person does who wants exactly what was typed.
            QTest::qWait(400);
            QVERIFY(Key(QStringLiteral("Delete")));
            if (QTest::qWaitFor([&] { return edit->text() == url; }, 3000))
                break;
            QVERIFY2(attempt < 2, qPrintable(QStringLiteral("typed %1, box holds %2").arg(url, edit->text())));
            qWarning("typed %s, box holds %s: typing it again", qPrintable(url), qPrintable(edit->text()));
        }
        QVERIFY(Key(key));
    }

    void Open(const QString& url) {
        TypeAddress(url);
        // What the box held and where the pane went, should it not arrive.
        QTRY_VERIFY2_WITH_TIMEOUT(Source()->url().toString() == url,
                                  qPrintable(QStringLiteral("typed %1, box holds %2, source at %3")
                                                 .arg(url, Frame()->AddressBox()->currentText(),
                                                      Source()->url().toString())),
                                  15000);
        Idle();
    }

    void SetAutoTranslate(bool on) {
        if (Frame()->m_bAutoTranslate != on)
            QVERIFY(Key(QStringLiteral("F12")));
        QTRY_COMPARE(Frame()->m_bAutoTranslate, on);
        Idle();
    }

    void SelectDirection(const QString& name) {
        mt::IDirections* directions = m_app->EngineClient()->Directions();
        for (short i = 0; i < directions->GetDirectionCount(); ++i)
            if (directions->GetDirectionName(i) == name)
                QVERIFY(Frame()->Commands().Execute(ID_DIRECTION_FIRST + i));
        QCOMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(), name);
    }

    QMenu* TopMenu(const QString& title) {
        for (QAction* a : Frame()->menuBar()->actions())
            if (a->menu() && a->text().remove(QLatin1Char('&')) == title)
                return a->menu();
        return nullptr;
    }

    // Opens a top menu with the mouse and clicks the item of command `id`,
    // as a person finds a dialog.
    bool ClickMenuItem(const QString& title, unsigned id) {
        QMenu* menu = TopMenu(title);
        QAction* item = Frame()->Action(id);
        if (!menu || !item)
            return false;
        const QRect head = Frame()->menuBar()->actionGeometry(menu->menuAction());
        if (!Click(Frame()->menuBar(), head.center()) || !QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
            return false;
        QTest::qWait(100);
        return Click(menu, menu->actionGeometry(item).center());
    }

    // Clicks the button of a message box or dialog whose text is `text`.
    static bool ClickButton(QWidget* window, const QString& text) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text().remove(QLatin1Char('&')) == text)
                return Click(b);
        return false;
    }

    QString ShotsDir() const { return QStringLiteral(LINGWIN_BINARY_DIR "/x11-screens"); }

private Q_SLOTS:
    void initTestCase() {
        m_server.SetPage("/a.html", "<html><head><title>Page A</title></head><body>"
                                    "<p>The old library is open.</p><p><a id='next' href='/b.html'>The next page</a></p>"
                                    "</body></html>");
        m_server.SetPage("/b.html", "<html><head><title>Page B</title></head><body>"
                                    "<p>The house is big.</p><p><a id='back' href='/a.html'>The first page</a></p>"
                                    "</body></html>");
        m_server.SetPage("/ru.html", "<html lang='ru'><head><title>Страница</title></head><body>"
                                     "<p>Старая библиотека открыта.</p></body></html>");
        m_server.SetPage("/house.html", "<html lang='en'><head><title>House</title></head><body>"
                                        "<p>The house is <span id='w2'>big</span>.</p><p>The <span id='w1'>flibbertigibbet</span> "
                                        "is here.</p>"
                                        "<p><a id='next' href='/b.html'>The next page</a></p></body></html>");
        m_server.SetPage("/c.html", "<html><head><title>Page C</title></head><body><p>The dog is sleeping.</p>"
                                    "</body></html>");
        for (const char* key : {"Return", "KP_Enter", "Escape"})
            m_server.SetPage(QByteArray("/typed-") + key + ".html", "<html><body><p>The cat is black.</p></body></html>");
        Start();
        SelectDirection(QStringLiteral("Английский - Испанский"));
    }

    void cleanup() {
        CancelWatches();
        if (QTest::currentTestFailed()) {
            Screenshot(ShotsDir(), QString::fromLatin1(QTest::currentTestFunction()) +
                                       (QTest::currentDataTag() ? QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag())
                                                                : QString()));
            // A failed step may leave a dialog open: close it so the next test starts clean.
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                QApplication::processEvents();
            }
        }
        Activate(Frame());
    }

    void cleanupTestCase() { m_app.reset(); }

    // The toolkit's own buttons speak Russian from the first question on.
    void firstStartQuestionSpeaksRussian() {
        QVERIFY2(m_firstQuestionEnglish.isEmpty(), qPrintable(m_firstQuestionEnglish.join(QStringLiteral(" | "))));
        QVERIFY(m_bFirstQuestionAnswered);
    }

    // Enter, keypad Enter and Esc in the address box open what was typed.
    void keyInTheAddressBoxOpensThePage_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"Return", "KP_Enter", "Escape"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void keyInTheAddressBoxOpensThePage() {
        QFETCH(QString, key);
        const QByteArray path = "/typed-" + key.toLatin1() + ".html";
        TypeAddress(m_server.Url(QString::fromLatin1(path)), key);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.CountRequests("GET", path) > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url(QString::fromLatin1(path)), 10000);
        Idle();
    }

    // Once a page is shown the status bar is idle, whatever the mouse
    // passed over on the way, and nothing is drawn over its panes.
    void statusBarIsIdleAfterThePageLoads() {
        QToolBar* bar = Frame()->AddressBar();
        QVERIFY(MoveTo(bar->widgetForAction(Frame()->Action(ID_GO_ADDRESS))->mapToGlobal(QPoint(5, 5))));
        QTest::qWait(300);
        TypeAddress(m_server.Url("/c.html"));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/c.html"), 15000);
        Idle();
        QVERIFY(MoveTo(Frame()->GetPane(0)->mapToGlobal(QPoint(400, 200))));
        QTRY_COMPARE(Frame()->MessageText(), QStringLiteral("Готово"));
        QCOMPARE(Frame()->statusBar()->currentMessage(), QString());
        auto* message = Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("MessagePane"));
        QVERIFY(message && message->isVisible());
    }

    // However long the status text, the window keeps its size.
    void windowKeepsItsSizeWhateverTheStatusText() {
        const QRect before = WindowGeometry(Frame());
        QVERIFY(before.width() > 0);
        const QString longUrl = m_server.Url("/" + QString(400, QLatin1Char('x')) + ".html");
        Frame()->SetMessageText(QStringLiteral("Перевод: %1 – 42%").arg(longUrl));
        QTest::qWait(300);
        QCOMPARE(WindowGeometry(Frame()).size(), before.size());
        QVERIFY(Frame()->frameGeometry().right() <= Frame()->screen()->geometry().right() + 1);
        Frame()->SetMessageText(QString());
    }

    // A long address in the typed list never pushes the address box out
    // of its bar, now or after a restart.
    void addressBoxKeepsItsShareWithALongTypedAddress() {
        const QString longUrl = m_server.Url("/a.html?" + QString(300, QLatin1Char('q')));
        Frame()->NavigateSource(longUrl);
        QTRY_VERIFY_WITH_TIMEOUT(Source()->url().toString() == longUrl, 15000);
        Idle();
        const QRect before = WindowGeometry(Frame());
        Restart();
        QCOMPARE(WindowGeometry(Frame()).size(), before.size());
        QComboBox* box = Frame()->AddressBox();
        QVERIFY(box->isVisible());
        QVERIFY(box->width() >= Frame()->AddressBar()->width() / 2);
        QVERIFY(Frame()->AddressBar()->geometry().right() <= Frame()->centralWidget()->geometry().right() + 1);
        // And it still takes what is typed.
        Open(m_server.Url("/c.html"));
    }

    // The window's size and position come back at the next start.
    void sizeAndPositionAreKeptBetweenRuns() {
        const QString id = QString::number(Frame()->winId());
        QVERIFY(XDo({"windowsize", "--sync", id, "900", "640"}));
        QVERIFY(XDo({"windowmove", "--sync", id, "60", "40"}));
        QTest::qWait(300);
        const QRect before = WindowGeometry(Frame());
        QCOMPARE(before.size(), QSize(900, 640));
        Restart();
        QTRY_COMPARE(WindowGeometry(Frame()), before);
    }

    // A right click on the bars offers them and their settings; what the
    // user hides stays hidden at the next start, and the settings bring it back.
    void barsAreReachedFromTheirMenuAndKept() {
        auto barMenu = [this]() -> QMenu* {
            QToolBar* bar = Frame()->MainToolBar();
            if (!Click(bar, QPoint(3, bar->height() / 2), 3))
                return nullptr;
            QMenu* menu = nullptr;
            (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000);
            return menu;
        };
        auto item = [](QMenu* menu, const QString& text) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text().remove(QLatin1Char('&')) == text)
                    return a;
            return nullptr;
        };
        QMenu* menu = barMenu();
        QVERIFY(menu);
        QAction* addressBar = item(menu, QStringLiteral("Адресная панель"));
        QVERIFY(addressBar && item(menu, QStringLiteral("Настройка...")));
        QVERIFY(Click(menu, menu->actionGeometry(addressBar).center()));
        QTRY_VERIFY(!Frame()->AddressBar()->isVisible());
        Restart();
        QTest::qWait(200);
        QVERIFY(!Frame()->AddressBar()->isVisible());

        bool shown = false;
        auto ran = OnModal([&shown](QWidget* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Адресная панель") && !box->isChecked())
                    Click(box);
            shown = true;
            Key(QStringLiteral("Escape"));
        }, Frame());
        QVERIFY((menu = barMenu()));
        QAction* customize = item(menu, QStringLiteral("Настройка..."));
        QVERIFY(customize);
        QVERIFY(Click(menu, menu->actionGeometry(customize).center()));
        QTRY_VERIFY_WITH_TIMEOUT(*ran && !QApplication::activeModalWidget(), 10000);
        QVERIFY(shown);
        QTRY_VERIFY(Frame()->AddressBar()->isVisible());
    }

    // Resizing with the window manager keeps the panes' shares; dragging
    // the splitter moves the border between them.
    void resizeAndDragTheSplitter() {
        auto* splitter = qobject_cast<QSplitter*>(Frame()->centralWidget());
        QVERIFY(splitter);
        const QList<int> before = splitter->sizes();
        const QString id = QString::number(Frame()->winId());
        QVERIFY(XDo({"windowsize", "--sync", id, "1000", "800"}));
        QTRY_COMPARE(WindowGeometry(Frame()).size(), QSize(1000, 800));
        QTRY_VERIFY(splitter->sizes().value(0) + splitter->sizes().value(1) > before.value(0) + before.value(1));
        const QList<int> resized = splitter->sizes();
        QVERIFY(qAbs(resized[0] * before[1] - resized[1] * before[0]) < (before[0] + before[1]) * 20);

        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        QVERIFY(Drag(handle, grip, grip + QPoint(0, 120)));
        QTRY_VERIFY(qAbs(splitter->sizes().value(0) - (resized[0] + 120)) <= 4);
    }

    // A link clicked in either pane opens in the source pane, and the
    // translation pane follows.
    void clickALinkInEachPane_data() {
        QTest::addColumn<int>("pane");
        QTest::newRow("source") << 0;
        QTest::newRow("translation") << 1;
    }
    void clickALinkInEachPane() {
        QFETCH(int, pane);
        SetAutoTranslate(true);
        Open(m_server.Url("/a.html"));
        QWebEnginePage* page = Frame()->GetPane(pane)->Page();
        if (pane == 1)
            QTRY_VERIFY_WITH_TIMEOUT(BodyText(page).contains(QStringLiteral("biblioteca")), 20000);
        const QPoint at = ElementCentre(page, QStringLiteral("next"));
        QVERIFY(!at.isNull());
        QVERIFY(Click(Frame()->GetPane(pane), at));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/b.html"), 15000);
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("casa")), 20000);
    }

    // With automatic translation off, the lower pane follows the upper
    // one untranslated and the status bar says how to translate it.
    void untranslatedPageIsNeverShownUnderAnotherTranslation() {
        SetAutoTranslate(true);
        Open(m_server.Url("/a.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("biblioteca")), 20000);
        SetAutoTranslate(false);
        Open(m_server.Url("/b.html"));
        QTRY_COMPARE_WITH_TIMEOUT(Translation()->url().toString(), m_server.Url("/b.html"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("The house is big")), 15000);
        QVERIFY(!BodyText(Translation()).contains(QStringLiteral("biblioteca")));
        QTRY_VERIFY(Frame()->MessageText().contains(QStringLiteral("F9")));
        // Once the pane has loaded, F9 translates it.
        Idle();
        QVERIFY(Frame()->MessageText().contains(QStringLiteral("F9")));
        QVERIFY(Key(QStringLiteral("F9")));
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("casa")), 20000);
        Idle();
        SetAutoTranslate(true);
    }

    // With automatic translation on, another direction translates the page again.
    void changingTheDirectionTranslatesAgain() {
        SetAutoTranslate(true);
        Open(m_server.Url("/a.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("biblioteca")), 20000);
        // Through the status bar's direction menu, with the mouse.
        QWidget* pane = Frame()->statusBar()->findChild<QWidget*>(QStringLiteral("DirectionPane"));
        QVERIFY(Click(pane));
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = Frame()->findChild<QMenu*>(QStringLiteral("DirectionMenu"))) && menu->isVisible());
        QAction* other = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Английский - Испанский"))
                other = a;
        QVERIFY(other);
        // Leave it and choose it again through the menu: a change of direction.
        QAction* first = nullptr;
        for (QAction* a : menu->actions())
            if (a != other && a->isEnabled() && !a->text().isEmpty())
                first = a;
        QVERIFY(first);
        const QString chosen = first->text();
        QVERIFY(Click(menu, menu->actionGeometry(first).center()));
        QTRY_COMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(), chosen);
        Idle();
        QVERIFY(!BodyText(Translation()).contains(QStringLiteral("biblioteca")));
        SelectDirection(QStringLiteral("Английский - Испанский"));
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("biblioteca")), 20000);
    }

    // The shortcuts the menus show do what the menus do.
    void menuShortcuts() {
        Open(m_server.Url("/a.html"));
        Open(m_server.Url("/b.html"));
        QVERIFY(Frame()->GetPane(0)->History().CanGoBack());
        QVERIFY(Click(Frame()->GetPane(0), QPoint(600, 300)));
        QVERIFY(Key(QStringLiteral("alt+Left")));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/a.html"), 15000);
        Idle();

        // Ctrl+L from a pane: the address box, its text typed over.
        QVERIFY(Click(Frame()->GetPane(1), QPoint(600, 100)));
        QVERIFY(Key(QStringLiteral("ctrl+l")));
        QTRY_VERIFY(Frame()->AddressBox()->lineEdit()->hasFocus());
        // An Alt chord no menu takes types nothing over the address.
        QVERIFY(Key(QStringLiteral("alt+f")));
        QTest::qWait(300);
        QCOMPARE(Frame()->AddressBox()->lineEdit()->text(), m_server.Url("/a.html"));
        QVERIFY(Type(m_server.Url("/b.html")));
        QTest::qWait(400);
        QVERIFY(Key(QStringLiteral("Delete"))); // what the box completed
        QVERIFY(Key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/b.html"), 15000);
        Idle();

        const int launched = m_launcher.calls.size();
        QVERIFY(Key(QStringLiteral("ctrl+n")));
        QTRY_COMPARE(m_launcher.calls.size(), launched + 1);

        const bool automatic = Frame()->m_bAutoTranslate;
        QVERIFY(Key(QStringLiteral("F12")));
        QTRY_COMPARE(Frame()->m_bAutoTranslate, !automatic);
        QVERIFY(Key(QStringLiteral("F12")));
        QTRY_COMPARE(Frame()->m_bAutoTranslate, automatic);
        Idle();

        // Each of these opens its dialog, closed again with Esc.
        const std::pair<const char*, QString> dialogs[] = {
            {"alt+F8", QStringLiteral("Неизвестные слова")},
            {"ctrl+F8", QStringLiteral("Зарезервировать слово")},
            {"ctrl+o", QStringLiteral("Открытие страницы")},
        };
        for (const auto& [keys, title] : dialogs) {
            // A word list closed may translate the page again; the next
            // command waits for that, as its menu item does.
            Idle();
            QString seen;
            bool escaped = false;
            auto ran = OnModal([&seen, &escaped](QWidget* modal) {
                seen = modal->windowTitle();
                Key(QStringLiteral("Escape"));
                escaped = QTest::qWaitFor([modal] { return !modal->isVisible(); }, 3000);
                if (!escaped) // never left open for the tests after this one
                    static_cast<QDialog*>(modal)->reject();
            });
            QVERIFY(Key(QString::fromLatin1(keys)));
            QVERIFY2(QTest::qWaitFor([&] { return *ran && !QApplication::activeModalWidget(); }, 10000), keys);
            QVERIFY2(seen.startsWith(title), qPrintable(QStringLiteral("%1: %2").arg(keys, seen)));
            QVERIFY2(escaped, keys);
        }
    }

    // Every dialog of the menus opens from its menu with the mouse, speaks
    // Russian, and closes with Esc.
    void dialogsOpenFromTheirMenus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<unsigned>("id");
        const std::pair<const char*, unsigned> items[] = {
            {"Файл", ID_FILE_OPEN_PAGE},          {"Файл", ID_FILE_PROPERTIES},
            {"Правка", ID_EDIT_FIND_SOURCE},      {"Избранное", ID_FAVORITES_ADD},
            {"Перевод", ID_DIRECTION_DIALOG},     {"Перевод", ID_SELECT_TEMPLATE},
            {"Перевод", ID_RESERVE_WORD},         {"Перевод", ID_RESERVED_WORDS},
            {"Перевод", ID_UNKNOWN_WORDS},        {"Перевод", ID_DICTIONARIES},
            {"Перевод", ID_FONT_SUBSTITUTION},    {"Сервис", ID_OPTIONS},
            {"Сервис", ID_INTERNET_OPTIONS},      {"Справка", ID_APP_ABOUT},
        };
        for (const auto& [menu, id] : items)
            QTest::newRow(qPrintable(QString::number(id))) << QString::fromUtf8(menu) << id;
    }
    void dialogsOpenFromTheirMenus() {
        QFETCH(QString, menu);
        QFETCH(unsigned, id);
        Idle();
        QStringList english;
        QSize size;
        QString title;
        QPointer<QWidget> opened;
        auto ran = OnModal([&](QWidget* modal) {
            opened = modal;
            QTest::qWait(200);
            english = EnglishTexts(modal, {QStringLiteral("Lingwin"), QStringLiteral("Apertium")});
            size = modal->size();
            title = modal->windowTitle();
            Key(QStringLiteral("Escape"));
        }, Frame());
        QVERIFY(ClickMenuItem(menu, id));
        QVERIFY(QTest::qWaitFor([&] { return *ran && (!opened || !opened->isVisible()); }, 15000));
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
        // The title is never cut short.
        QVERIFY2(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) < size.width(),
                 qPrintable(title));
    }

    // A window started from another one (Ctrl+N, a link in a new window) is
    // another run of the program; the window manager would leave it behind
    // the window the user just pressed the key in, so it comes to the front
    // itself. Both runs are the real program, in a profile of the test's.
    void openedWindowComesToTheFront() {
        QTemporaryDir home;
        // A copy of this profile's settings: it asks nothing at its start.
        QVERIFY(QFile::copy(Paths().userHive, home.filePath("user.reg")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("LINGWIN_USER_HIVE", home.filePath("user.reg"));
        environment.insert("LINGWIN_SYSTEM_HIVE", home.filePath("system.reg"));
        environment.remove(QLatin1String(kOpenedFromWindowVariable));
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(LINGWIN_BINARY_DIR "/bin/lingwin"), {QStringLiteral("-nosplash")});
        QVERIFY(first.waitForStarted());
        auto activePid = [] {
            QByteArray out;
            Run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}, &out);
            return out.trimmed().toLongLong();
        };
        QList<qint64> others;
        auto stop = qScopeGuard([&] {
            for (qint64 pid : others)
                ::kill(pid_t(pid), SIGTERM);
            first.terminate();
            first.waitForFinished(20000);
            QVERIFY(Activate(Frame()));
        });
        QVERIFY(QTest::qWaitFor([&] { return activePid() == first.processId(); }, 90000));
        QTest::qWait(1000);
        QVERIFY(Key(QStringLiteral("ctrl+n")));
        const bool front = QTest::qWaitFor(
            [&] {
                const qint64 pid = activePid();
                if (pid > 0 && pid != first.processId() && pid != QCoreApplication::applicationPid() &&
                    !others.contains(pid))
                    others << pid;
                return !others.isEmpty();
            },
            90000);
        // One left behind is found by its profile, to be ended too.
        const QByteArray hive = "LINGWIN_USER_HIVE=" + home.filePath("user.reg").toUtf8();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
            const qint64 pid = entry.toLongLong();
            if (pid > 0 && pid != first.processId() && !others.contains(pid) && environ.open(QIODevice::ReadOnly) &&
                environ.readAll().split('\0').contains(hive))
                others << pid;
        }
        QVERIFY2(front, qPrintable(QStringLiteral("still in front: %1").arg(activePid())));
    }

    // A page that says it is Russian under English to Spanish: the bar says
    // so, the directions from Russian come first in its menu, and nothing
    // changes by itself.
    void declaredLanguageHint() {
        SetAutoTranslate(true);
        Open(m_server.Url("/ru.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->MessageText().contains(QStringLiteral("«русский»")), 10000);
        QCOMPARE(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName(),
                 QStringLiteral("Английский - Испанский"));
        QWidget* pane = Frame()->statusBar()->findChild<QWidget*>(QStringLiteral("DirectionPane"));
        QVERIFY(Click(pane));
        QPointer<QMenu> menu;
        QTRY_VERIFY((menu = Frame()->findChild<QMenu*>(QStringLiteral("DirectionMenu"))) && menu->isVisible());
        const QList<QAction*> items = menu->actions();
        QVERIFY(!items.isEmpty());
        QVERIFY2(items.first()->text().startsWith(QStringLiteral("Русский")), qPrintable(items.first()->text()));
        // A direction from Russian taken: the hint goes at once, and does
        // not come back when the page has been translated again. The page is
        // translated again after the menu's click is over, not inside it:
        // the menu deletes itself when it closes.
        QString directionInClick;
        QObject::connect(items.first(), &QAction::triggered, [&] {
            directionInClick = m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName();
        });
        QVERIFY(Click(menu, menu->actionGeometry(items.first()).center()));
        QTRY_VERIFY(!menu || !menu->isVisible());
        QCOMPARE(directionInClick, QStringLiteral("Английский - Испанский"));
        QTRY_VERIFY(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName().startsWith(QStringLiteral("Русский")));
        QVERIFY(m_app->EngineClient()->Kernel()->GetSettings()->GetDirectionName().startsWith(QStringLiteral("Русский")));
        QVERIFY2(!Frame()->MessageText().contains(QStringLiteral("«русский»")), qPrintable(Frame()->MessageText()));
        Idle();
        QVERIFY2(!Frame()->MessageText().contains(QStringLiteral("«русский»")), qPrintable(Frame()->MessageText()));
        // Back to English: the bar says it again.
        SelectDirection(QStringLiteral("Английский - Испанский"));
        Idle();
        QVERIFY2(Frame()->MessageText().contains(QStringLiteral("«русский»")), qPrintable(Frame()->MessageText()));
        // A page in the direction's own language says nothing of the kind.
        Open(m_server.Url("/a.html"));
        QVERIFY(!Frame()->MessageText().contains(QStringLiteral("«")));
        // Without automatic translation the hint is said too, and the
        // untranslated pane's load does not take its place.
        SetAutoTranslate(false);
        Open(m_server.Url("/ru.html"));
        QTRY_VERIFY_WITH_TIMEOUT(Frame()->MessageText().contains(QStringLiteral("«русский»")), 10000);
        QTest::qWait(1000);
        QVERIFY2(Frame()->MessageText().contains(QStringLiteral("«русский»")), qPrintable(Frame()->MessageText()));
        SetAutoTranslate(true);
    }

    // A newcomer's first minutes, in a fresh profile: start, type an
    // address, Enter, F9, a link in the translation, a word added with F8,
    // a word reserved, the options. The window never changes size by itself
    // and nothing it shows is English.
    void newcomersFirstMinutes() {
        m_strProfile = QStringLiteral("newcomer");
        m_app.reset();
        m_firstQuestionEnglish.clear();
        m_bFirstQuestionAnswered = false;
        Start();
        QVERIFY2(m_firstQuestionEnglish.isEmpty(), qPrintable(m_firstQuestionEnglish.join(" | ")));
        QVERIFY(m_bFirstQuestionAnswered);
        SelectDirection(QStringLiteral("Английский - Испанский"));
        const QRect window = WindowGeometry(Frame());

        Open(m_server.Url("/a.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("biblioteca")), 20000);
        QVERIFY(Key(QStringLiteral("F9")));
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("biblioteca")), 20000);
        QCOMPARE(WindowGeometry(Frame()), window);

        // A link followed in the translation.
        Open(m_server.Url("/house.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("casa")), 20000);
        QVERIFY(Click(Frame()->GetPane(1), ElementCentre(Translation(), QStringLiteral("next"))));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/b.html"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Translation()->url().toString(), m_server.Url("/b.html"), 15000);
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("casa")), 20000);
        Idle();
        QVERIFY(Key(QStringLiteral("alt+Left")));
        QTRY_COMPARE_WITH_TIMEOUT(Source()->url().toString(), m_server.Url("/house.html"), 15000);
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("casa")), 20000);

        // F8 on the selected word: no dictionary yet, "Да" connects one and
        // the entry opens with the word; after OK the page shows the new word.
        SelectWord(0, QStringLiteral("w1"));
        QStringList english;
        QString offered;
        bool question = false;
        auto entry = OnModal([&](QWidget* box) {
            english << EnglishTexts(box, {QStringLiteral("Lingwin")});
            question = qobject_cast<QMessageBox*>(box) != nullptr;
            OnModal([&](QWidget* dialog) {
                english << EnglishTexts(dialog);
                if (auto* word = dialog->findChild<QLineEdit*>(QStringLiteral("wordEdit")))
                    offered = word->text();
                Click(dialog->findChild<QLineEdit*>(QStringLiteral("translationEdit")));
                Type(QStringLiteral("zorbacasa"));
                Click(dialog->findChild<QPushButton*>(QStringLiteral("okButton")));
            }, box);
            ClickButton(box, QStringLiteral("Да"));
        });
        QVERIFY(Key(QStringLiteral("F8")));
        QTRY_VERIFY_WITH_TIMEOUT(*entry && !QApplication::activeModalWidget(), 20000);
        QVERIFY(question);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
        QCOMPARE(offered, QStringLiteral("flibbertigibbet"));
        {
            auto settings = m_app->EngineClient()->Settings();
            QVERIFY(settings && settings->GetUserDictionaries());
            const auto entries = settings->GetUserDictionaries()->Entries(QStringLiteral("Пользовательский"));
            QCOMPARE(entries.size(), size_t(1));
            QCOMPARE(entries.front().target, QStringLiteral("zorbacasa"));
        }
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("zorbacasa")), 30000);
        // A second F8 asks nothing: the dictionary is connected.
        auto again = OnModal([&](QWidget* dialog) {
            question = qobject_cast<QMessageBox*>(dialog) != nullptr;
            Key(QStringLiteral("Escape"));
        });
        QVERIFY(Key(QStringLiteral("F8")));
        QTRY_VERIFY_WITH_TIMEOUT(*again && !QApplication::activeModalWidget(), 20000);
        QVERIFY(!question);
        Idle();

        // Ctrl+F8 reserves the selected word: it stays English in the translation.
        SelectWord(0, QStringLiteral("w2"));
        auto reserve = OnModal([&](QWidget* dialog) {
            if (auto* word = dialog->findChild<QLineEdit*>(QStringLiteral("wordEdit")))
                offered = word->text();
            Click(dialog->findChild<QPushButton*>(QStringLiteral("okButton")));
        });
        QVERIFY(Key(QStringLiteral("ctrl+F8")));
        QTRY_VERIFY_WITH_TIMEOUT(*reserve && !QApplication::activeModalWidget(), 20000);
        QCOMPARE(offered, QStringLiteral("big"));
        Idle();
        QTRY_VERIFY_WITH_TIMEOUT(BodyText(Translation()).contains(QStringLiteral("big")), 30000);

        // The options, in Russian.
        auto options = OnModal([&](QWidget* sheet) {
            english = EnglishTexts(sheet);
            Key(QStringLiteral("Escape"));
        });
        QVERIFY(ClickMenuItem(QStringLiteral("Сервис"), ID_OPTIONS));
        QTRY_VERIFY_WITH_TIMEOUT(*options && !QApplication::activeModalWidget(), 20000);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(" | ")));
        QCOMPARE(WindowGeometry(Frame()), window);
    }
};

QTEST_MAIN(TestX11Window)
#include "test_x11_window.moc"
