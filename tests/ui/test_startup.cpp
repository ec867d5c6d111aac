/*
 * Starts the whole program (CLingwinApp::InitInstance) against a fake engine whose state the test
 * owns in m_state, with scripted prompts and no launcher. App builds each application on paths
 * inside one temporary directory. It also passes a setup callback that registers the fake
 * components and can drop the directions class. init resets the fake state and prompts and deletes
 * the user hive before every test, so no test sees the settings another left. The tests cover
 * start-up failures, the favorites menu, the home switch, and choosing directions and templates
 * down to what is saved at exit.
 */
#include "engine/FakeEngine.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <app/Profile.h>
#include <ui/LingwinApp.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "helpers/UiTestSupport.h"

using namespace lingwin;


// Start-up of the whole program against an engine the test controls.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to the fake components through fake::Register. Tests edit it before App to shape what
    // the engine reports, and read it after commands to see what reached the engine.
    fake::State m_state;
    CScriptedPrompts m_prompts;
    CNoLauncher m_launcher;

    // Every path lies inside m_dir, so calling Paths() again after the app is gone reopens the
    // same hive files the app wrote.
    CPaths Paths() const {
        CPaths p;
        p.userHive = m_dir.filePath("user.reg");
        p.machineHive = m_dir.filePath("system.reg");
        p.dataDir = m_dir.filePath("data");
        p.cacheDir = m_dir.filePath("cache");
        p.shareDir = m_dir.filePath("share");
        return p;
    }

    std::unique_ptr<CLingwinApp> App(bool withDirections = true, const QStringList& switches = {}) {
        // Unregistering kDirectionsClass after the fakes are registered is how a test makes the
        // directions control absent.
        auto setup = [this, withDirections](mt::CComponentRegistry& r, const CPaths&) {
            fake::Register(r, m_state);
            if (!withDirections)
                r.Unregister(mt::kDirectionsClass);
        };
        // "-nosplash" is always passed, and any extra switches such as "--home" are appended after
        // it.
        return std::make_unique<CLingwinApp>(Paths(), CCommandLine::Parse(QStringList{"lingwin", "-nosplash"} + switches),
                                             &m_prompts, &m_launcher, setup);
    }

private Q_SLOTS:
    void init() {
        m_state = fake::State();
        m_prompts = CScriptedPrompts();
        // Only the user hive is deleted, which is where the saved choice checked at the end of
        // directionsAndTemplatesInTheWindow is read from.
        QFile::remove(m_dir.filePath("user.reg"));
    }

    void missingDirectionsControlEndsStartUp() {
        auto app = App(false);
        // Without the directions control, start-up fails before any main frame exists, and exactly
        // one prompt is shown, naming the missing control.
        QVERIFY(!app->InitInstance());
        QVERIFY(!app->MainFrame());
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        QVERIFY(m_prompts.Asked()[0].contains("VeltaCtlDirections"));
    }

    void noDirectionEndsStartUpSilently() {
        // With no directions and no ids, start-up also fails, but no prompt is shown.
        m_state.directions.clear();
        m_state.ids.clear();
        auto app = App();
        QVERIFY(!app->InitInstance());
        QVERIFY(m_prompts.Asked().empty());
    }

    void favoritesMenuOpensItsShortcuts() {
        QDir().mkpath(m_dir.filePath("data/Favorites/Новости"));
        QFile url(m_dir.filePath("data/Favorites/Пример.URL"));
        QVERIFY(url.open(QIODevice::WriteOnly));
        url.write("[InternetShortcut]\r\nURL=about:blank#favorite\r\n");
        url.close();
        auto app = App();
        QVERIFY(app->InitInstance());
        CMainFrame* frame = app->MainFrame();
        QMenu* favorites = nullptr;
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == QStringLiteral("&Избранное"))
                favorites = a->menu();
        QVERIFY(favorites);
        // The menu is filled when it is about to show, so the signal is emitted by hand before its
        // actions are read.
        Q_EMIT favorites->aboutToShow();
        QStringList texts;
        QAction* shortcut = nullptr;
        for (QAction* a : favorites->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            texts << a->text();
            if (a->text() == QStringLiteral("Пример"))
                shortcut = a;
        }
        // Add and organise first, then the folder, then the shortcut.
        QCOMPARE(texts, QStringList({"&Добавить в папку...", "&Открыть папку...", "Новости", "Пример"}));
        QVERIFY(shortcut);
        // The prompt of a shortcut is its address; choosing it opens that address.
        QCOMPARE(frame->GetMessageString(shortcut->data().toUInt()), QStringLiteral("about:blank#favorite"));
        shortcut->trigger();
        // Navigation is asynchronous, so the pane's URL is polled rather than read once.
        QTRY_COMPARE(frame->GetPane(0)->Page()->url().toString(), QStringLiteral("about:blank#favorite"));
    }

    // The default home page is the welcome page among the program's own files.
    void homeSwitchOpensTheWelcomePage() {
        // The page goes into the share directory set by Paths, and the pane's URL is expected to
        // be this local file.
        QVERIFY(QDir().mkpath(m_dir.filePath("share")));
        QFile page(m_dir.filePath("share/welcome.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>welcome in share</title></head><body>hi</body></html>");
        page.close();
        auto app = App(true, {"--home"});
        QVERIFY(app->InitInstance());
        QWebEnginePage* source = app->MainFrame()->GetPane(0)->Page();
        QTRY_COMPARE_WITH_TIMEOUT(source->url(), QUrl::fromLocalFile(page.fileName()), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(source->title(), QStringLiteral("welcome in share"), 15000);
    }

    void directionsAndTemplatesInTheWindow() {
        auto app = App();
        QVERIFY(app->InitInstance());
        CMainFrame* frame = app->MainFrame();
        QVERIFY(frame);
        // Wait until the frame reports it can start page work, so the status panes have been
        // filled.
        QTRY_VERIFY(frame->CanStartPageWork());
        // The status bar names the current choice; the prompts name the items.
        QTRY_COMPARE(frame->findChild<QLabel*>("DirectionPane")->text().trimmed(),
                     QStringLiteral("Английский - Испанский"));
        // ID_DIRECTION_FIRST + n and ID_TEMPLATE_FIRST + n address the n-th direction and
        // template, so +1 is the second of each.
        QCOMPARE(frame->GetMessageString(ID_DIRECTION_FIRST + 1), QStringLiteral("Белорусский - Русский"));
        QCOMPARE(frame->GetMessageString(ID_TEMPLATE_FIRST + 1), QStringLiteral("Компьютеры"));
        QVERIFY(frame->Commands().State(ID_DIRECTION_FIRST).checked);
        // Choosing a template and a direction goes to the engine, with the check marks following.
        QVERIFY(frame->Commands().Execute(ID_TEMPLATE_FIRST + 1));
        QCOMPARE(m_state.currentTemplate, QStringLiteral("Компьютеры"));
        QVERIFY(frame->Commands().State(ID_TEMPLATE_FIRST + 1).checked);
        QVERIFY(frame->Commands().Execute(ID_DIRECTION_FIRST + 1));
        QCOMPARE(m_state.current, 1);
        QVERIFY(frame->Commands().State(ID_DIRECTION_FIRST + 1).checked);
        QVERIFY(!frame->Commands().State(ID_DIRECTION_FIRST).checked);
        // While a page is being translated the choice is locked.
        frame->Flags().m_bTranslating = true;
        QVERIFY(!frame->Commands().Execute(ID_DIRECTION_FIRST));
        frame->Flags().m_bTranslating = false;
        // The menu of the "Перевод" popup lists the directions when it opens.
        QMenu* translate = nullptr;
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == QStringLiteral("Пере&вод"))
                translate = a->menu();
        QVERIFY(translate);
        QMenu* directions = nullptr;
        for (QAction* a : translate->actions())
            if (a->menu() && a->text() == QStringLiteral("&Направление"))
                directions = a->menu();
        QVERIFY(directions);
        Q_EMIT directions->aboutToShow();
        QStringList texts;
        for (QAction* a : directions->actions())
            if (a->isVisible())
                texts << a->text() + (a->isChecked() ? "*" : "");
        // The "*" marks the checked entry, which is the second direction chosen above.
        QCOMPARE(texts, QStringList({"Английский - Испанский", "Белорусский - Русский*"}));
        // A click on the direction pane opens the list with the current one checked,
        // and the pane follows a choice made there.
        QTest::mouseClick(frame->findChild<QLabel*>("DirectionPane"), Qt::LeftButton);
        QMenu* popup = nullptr;
        // The popup is created on the click and found by its object name; the assignment inside
        // QTRY keeps the pointer for later use.
        QTRY_VERIFY((popup = frame->findChild<QMenu*>("DirectionMenu")));
        QStringList marked;
        for (QAction* a : popup->actions())
            if (a->isChecked())
                marked << a->text();
        QCOMPARE(marked, QStringList{"Белорусский - Русский"});
        popup->actions().at(0)->trigger();
        QTRY_COMPARE(frame->findChild<QLabel*>("DirectionPane")->text().trimmed(),
                     QStringLiteral("Английский - Испанский"));
        // Going back to the first direction also sets the template pane to "Общий", even though
        // "Компьютеры" was chosen before.
        QTRY_COMPARE(frame->findChild<QLabel*>("TemplatePane")->text().trimmed(), QStringLiteral("Общий"));
        popup->close();
        // Choose the second direction again, so the value saved at exit belongs to it.
        frame->Commands().Execute(ID_DIRECTION_FIRST + 1);
        // The choice is stored at exit.
        app.reset();
        CRegistry registry(Paths().userHive, Paths().machineHive);
        // A fresh CRegistry on the same hive files reads the value from disk, not from the
        // destroyed app.
        QCOMPARE(CProfile(registry).GetProfileInt("Settings", "DirectionID", 0), 0x20002);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
