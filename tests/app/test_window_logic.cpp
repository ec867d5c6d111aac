/*
 * Checks the window-level logic without a GUI. It covers how the command table routes ids and id
 * ranges to handlers and reports their state, and when the document lets a frame close. It also
 * covers how titles and the template-changed flag update, how the offline switch is shared through
 * the registry, how format strings and command texts come out, and how the command line is parsed.
 * Each slot builds its own objects, so no state passes between tests, and each _data slot feeds
 * the slot of the same name through QFETCH.
 */
#include <app/CommandLine.h>
#include <app/CommandTable.h>
#include <app/LingwinDoc.h>
#include <app/OfflineState.h>
#include <lingwin/StringTable.h>
#include <platform/Registry.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestWindowLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Id 10 gets a handler and a state callback that reads `enabled`, the range 100..199 is
    // inclusive at both ends and has only a handler, and 20 is a placeholder. Only calls whose
    // handler actually ran append to `ran`, which is why the final list holds just 10, 150 and
    // 199.
    void commandTableRoutesIdsAndRanges() {
        CCommandTable t;
        QList<unsigned> ran;
        bool enabled = true;
        t.Add(10, [&](unsigned id) { ran << id; }, [&](unsigned) { return CCmdState{enabled, true}; });
        t.AddRange(100, 199, [&](unsigned id) { ran << id; });
        t.AddPlaceholder(20);
        QVERIFY(t.Execute(10));
        QVERIFY(t.Execute(150));
        QVERIFY(t.Execute(199));
        QVERIFY(!t.Execute(200)); // beyond the range
        QVERIFY(!t.Execute(99));
        QVERIFY(t.HasHandler(20));
        QVERIFY(!t.Execute(20)); // placeholder: present but disabled
        QCOMPARE(t.State(20).enabled, false);
        QCOMPARE(t.State(30).enabled, false); // unknown
        // Changing the captured flag after registration shows the state callback is asked again on
        // each call. From then on Execute refuses 10, and State reports it disabled while the
        // second field stays as the callback returns it.
        enabled = false;
        QVERIFY(!t.Execute(10));
        QCOMPARE(t.State(10), (CCmdState{false, true}));
        QCOMPARE(ran, (QList<unsigned>{10, 150, 199}));
    }

    // One row per mix of the two busy flags: a frame may close only when it is neither loading nor
    // translating.
    void deferredClose_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("translating");
        QTest::addColumn<bool>("closes");
        QTest::newRow("idle") << false << false << true;
        QTest::newRow("loading") << true << false << false;
        QTest::newRow("translating") << false << true << false;
        QTest::newRow("both") << true << true << false;
    }
    void deferredClose() {
        QFETCH(bool, loading);
        QFETCH(bool, translating);
        QFETCH(bool, closes);
        CLingwinDoc doc;
        // The third field is the close-pending flag, starting false. CanCloseFrame changes the
        // flags in place, so the checks after it test its side effects: a refusal sets pending,
        // loading ends false in every row, and translating is left as it was.
        CFrameFlags flags{loading, translating, false};
        QCOMPARE(doc.CanCloseFrame(flags), closes);
        QCOMPARE(flags.m_bClosePending, !closes);
        QVERIFY(!flags.m_bLoading); // a refused close clears the loading flag
        QCOMPARE(flags.m_bTranslating, translating);
    }

    void titleAndTemplateFlag() {
        CLingwinDoc doc;
        QSignalSpy spy(&doc, &CLingwinDoc::TitleChanged);
        QCOMPARE(doc.FrameCaption(), QStringLiteral("Lingwin"));
        // SetTitle emits TitleChanged once, carrying the title joined to the bare caption by " -
        // ".
        doc.SetTitle("Новости");
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toString(), QStringLiteral("Новости - Lingwin"));
        // The flag is set here only when both the number and the name of the first pair equal the
        // second pair. A different number (5 against 6) or a different name leaves it clear.
        doc.OnTemplateChanged(5, "Общий", 6, "Общий");
        doc.OnTemplateChanged(6, "Другой", 6, "Общий");
        QVERIFY(!doc.m_bTemplateChanged);
        doc.OnTemplateChanged(6, "Общий", 6, "Общий");
        QVERIFY(doc.m_bTemplateChanged);
    }

    void offlineStateIsShared() {
        QTemporaryDir dir;
        // Two registry objects over the same pair of files act like two running copies of the
        // program. What one writes, the other reads back, so the offline state lives in the files
        // and not in either object.
        CRegistry a(dir.filePath("user.reg"), dir.filePath("sys.reg"));
        CRegistry b(dir.filePath("user.reg"), dir.filePath("sys.reg"));
        COfflineState one(a), other(b);
        QVERIFY(!other.IsOffline());
        QVERIFY(one.SetOffline(true));
        QVERIFY(other.IsOffline()); // another process of the program sees it
        QVERIFY(other.SetOffline(false));
        QVERIFY(!one.IsOffline());
    }

    void formatString() {
        QCOMPARE(FormatString(LoadString(32785), {"http://h/", "42"}), QStringLiteral("Перевод:  http://h/ - 42%"));
        // Each %s takes the next argument in order, and a missing argument becomes empty text.
        QCOMPARE(FormatString("%s and %s", {"a"}), QStringLiteral("a and "));
        // %% gives one percent sign, while any other conversion, such as %x, is left exactly as
        // written.
        QCOMPARE(FormatString("100%% %x", {}), QStringLiteral("100% %x"));
        // One command id yields two different texts, the status prompt and the tooltip.
        QCOMPARE(CommandPrompt(32838), QStringLiteral("Открытие словарной статьи"));
        QCOMPARE(CommandTooltip(32838), QStringLiteral("Добавить слово в словарь"));
    }

    // Columns give the expected start address, whether -VeltaInternet was seen, the screenshot
    // file and whether --home was given.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<bool>("home");
        QTest::newRow("none") << QStringList{"lingwin"} << "" << false << "" << false;
        // The first argument that is not a switch becomes the address, even when it holds "-" or
        // "?". The switch is still recognised after the address, and --screenshot consumes the
        // next argument as its file.
        QTest::newRow("address") << QStringList{"lingwin", "http://h/p?a=-b"} << "http://h/p?a=-b" << false << "" << false;
        QTest::newRow("switch anywhere") << QStringList{"lingwin", "x.html", "-VeltaInternet"} << "x.html" << true
                                         << "" << false;
        QTest::newRow("screenshot") << QStringList{"lingwin", "--screenshot", "/tmp/s.png", "/a b/c.html"}
                                    << "/a b/c.html" << false << "/tmp/s.png" << false;
        QTest::newRow("home") << QStringList{"lingwin", "--home", "--screenshot", "s.png"} << "" << false << "s.png"
                              << true;
        QTest::newRow("first address wins") << QStringList{"lingwin", "a", "b"} << "a" << false << "" << false;
    }

    // --settle takes its figure, which is never an address; a bad one leaves the default.
    void settle_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("default") << QStringList{"lingwin", "--headless", "a"} << 500 << QStringList{"a"};
        QTest::newRow("given") << QStringList{"lingwin", "--settle", "1200", "a"} << 1200 << QStringList{"a"};
        QTest::newRow("not a figure") << QStringList{"lingwin", "--settle", "soon", "a"} << 500 << QStringList{"a"};
        // A negative figure is rejected just like a word. In the default row, --headless takes no
        // value, so "a" after it is still an address.
        QTest::newRow("negative") << QStringList{"lingwin", "--settle", "-5", "a"} << 500 << QStringList{"a"};
    }
    void settle() {
        QFETCH(QStringList, args);
        QFETCH(int, ms);
        QFETCH(QStringList, addresses);
        const CCommandLine cmd = CCommandLine::Parse(args);
        QCOMPARE(cmd.settleMs, ms);
        QCOMPARE(cmd.addresses, addresses);
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, address);
        QFETCH(bool, internet);
        QFETCH(QString, shot);
        QFETCH(bool, home);
        const CCommandLine cmd = CCommandLine::Parse(args);
        QCOMPARE(cmd.startAddress, address);
        QCOMPARE(cmd.veltaInternet, internet);
        QCOMPARE(cmd.screenshotFile, shot);
        QCOMPARE(cmd.goHome, home);
    }
};

// Creates a QCoreApplication with no GUI, which is enough for the document's signal and the
// temporary registry files.
QTEST_GUILESS_MAIN(TestWindowLogic)
#include "test_window_logic.moc"
