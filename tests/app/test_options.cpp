/*
 * Tests loading and saving COptions against a CRegistry built over two temporary hive files, one
 * for the user and one for the machine. Before each test, init wipes the directory, builds a new
 * registry over the hive paths and unregisters the search component, so the SearchInWeb default
 * depends only on what that test registers. Loaded runs COptions::Load through a fresh
 * CComponentProbe over the shared component registry. Other tests cover seeding user values from
 * machine values, the start selection chosen from command-line arguments, and CProfile's typed
 * reads.
 */
#include <app/ComponentProbe.h>
#include <app/Options.h>
#include <app/Profile.h>
#include <app/Startup.h>
#include <mt/ComponentRegistry.h>
#include <platform/RegistryKey.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestOptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated by each init, so no test sees registry state left by another.
    std::unique_ptr<CRegistry> m_registry;
    // Lives across tests; init unregisters the search class so a factory registered in one test
    // does not reach the next.
    mt::CComponentRegistry m_components;

    // The two hives sit in separate subdirectories, so the user one can be made read-only on its
    // own.
    QString UserHive() const { return m_dir.filePath("user/user.reg"); }
    QString MachineHive() const { return m_dir.filePath("machine/system.reg"); }

    // Creates the parent directory first, because init only recreates the root. Truncate makes a
    // rewrite replace the whole hive.
    void WriteFile(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Creating "Options" relative to HKEY::Null names the same key COptions loads from; the
    // seeding test reads back a value written here. qFatal aborts because later checks would be
    // meaningless without the key.
    CRegistryKey& OptionsKey(CRegistryKey& key) {
        if (!key.Create(HKEY::Null, "Options"))
            qFatal("cannot create Options");
        return key;
    }

    // Builds a new probe for each call, so every load asks the component registry again. It uses
    // qFatal rather than QVERIFY because QVERIFY cannot return from a function that yields a
    // value.
    std::unique_ptr<COptions> Loaded() {
        CComponentProbe probe(m_components);
        auto options = std::make_unique<COptions>();
        if (!options->Load(*m_registry, probe))
            qFatal("load failed");
        return options;
    }

    // Expected values after loading an empty or unreadable Options key. Only SearchInWeb varies,
    // depending on whether a search component can be created.
    static void CompareWithDefaults(const COptions& o, DWORD searchInWeb) {
        QCOMPARE(o.m_bUseSmartUrl, false);
        QCOMPARE(o.m_bUseSmartUrlFirst, true);
        QCOMPARE(o.m_nSearchInWeb, searchInWeb);
        QCOMPARE(o.m_nHistorySize, DWORD(50));
        QCOMPARE(o.m_bReTransAfterChgDir, true);
        QCOMPARE(o.m_bReTransAfterChgWords, true);
        QCOMPARE(o.m_bClearUW, true);
        QCOMPARE(o.m_bSaveUWInFile, false);
        QCOMPARE(o.m_strSaveUWFileName, QString());
        QCOMPARE(o.m_nUserSkill, DWORD(0));
        QCOMPARE(o.m_bUseColorMap, false);
        QCOMPARE(o.m_crPreserved, DWORD(0x008000));
        QCOMPARE(o.m_crUnknown, DWORD(0x0000FF));
        QCOMPARE(o.m_bTranslateDeliveredSource, BOOL(false));
        QCOMPARE(o.m_strKeepTags, QString());
        QCOMPARE(o.m_strKeepClasses, QString());
    }

private Q_SLOTS:
    void init() {
        // Removing and recreating the root also drops files from the previous test, such as a
        // set-aside damaged hive.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_registry = std::make_unique<CRegistry>(UserHive(), MachineHive());
        m_components.Unregister(mt::kSearchClass);
    }

    void emptyOptionsGiveTheDefaults() {
        // With no component registered, SearchInWeb defaults to 0. Once the factory yields an
        // object, the default becomes 1.
        CompareWithDefaults(*Loaded(), 0); // no search component registered
        m_components.Register(mt::kSearchClass, [] { return std::make_shared<QObject>(); });
        CompareWithDefaults(*Loaded(), 1);
    }

    void searchComponentThatFailsToCreate() {
        // A factory returning nullptr counts as no component, so the default stays 0.
        m_components.Register(mt::kSearchClass, [] { return nullptr; });
        QCOMPARE(Loaded()->m_nSearchInWeb, DWORD(0));
    }

    void probeAnswersOncePerProcess() {
        int created = 0;
        m_components.Register(mt::kSearchClass, [&] {
            ++created;
            return std::make_shared<QObject>();
        });
        // One probe is used for two loads and the factory runs only once, so the probe keeps its
        // first answer.
        CComponentProbe probe(m_components);
        COptions options;
        QVERIFY(options.Load(*m_registry, probe));
        QVERIFY(options.Load(*m_registry, probe));
        QCOMPARE(created, 1);
    }

    void storedValuesAndTheirInvariants_data() {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QString>("field");
        QTest::addColumn<uint>("expected");
        // A stored history size of 0 is replaced on load by the default 50; a stored 7 is kept.
        QTest::newRow("history 0 reads 50") << QByteArray("\"HistorySize\"=dword:00000000") << "history" << 50u;
        QTest::newRow("history kept") << QByteArray("\"HistorySize\"=dword:00000007") << "history" << 7u;
        // SaveUWInFile stays on only when a file name is stored and ClearUW is not off. The next
        // three rows fail each condition in turn and then meet both.
        QTest::newRow("save without name") << QByteArray("\"SaveUWInFile\"=dword:00000001") << "saveuw" << 0u;
        QTest::newRow("save without clear")
            << QByteArray("\"SaveUWInFile\"=dword:00000001\n\"SaveUWFileName\"=\"/tmp/u.txt\"\n"
                          "\"ClearUW\"=dword:00000000")
            << "saveuw" << 0u;
        QTest::newRow("save with both")
            << QByteArray("\"SaveUWInFile\"=dword:00000001\n\"SaveUWFileName\"=\"/tmp/u.txt\"") << "saveuw" << 1u;
        // Three binary bytes are read low byte first: 10,20,30 gives 0x302010. Any other length is
        // ignored, and the default 0x0000FF stays.
        QTest::newRow("colour as 3 binary bytes") << QByteArray("\"ColorUnknown\"=hex:10,20,30") << "unknown"
                                                  << 0x302010u;
        QTest::newRow("colour as 5 binary bytes") << QByteArray("\"ColorUnknown\"=hex:10,20,30,40,50") << "unknown"
                                                  << 0xFFu;
        QTest::newRow("colour dword") << QByteArray("\"ColorPreserved\"=dword:00abcdef") << "preserved" << 0xabcdefu;
        // A stored 0 is kept even though the test body registers a search component, so the
        // default 1 applies only when the value is absent.
        QTest::newRow("search stays 0 when stored 0") << QByteArray("\"SearchInWeb\"=dword:00000000") << "search"
                                                      << 0u;
        QTest::newRow("skill") << QByteArray("\"UserSkill\"=dword:00000002") << "skill" << 2u;
        // SegmentMemoryMB is read through the static SegmentMemoryMegabytes rather than a COptions
        // field. Absent gives 32, 0 is kept, 0x100 gives 256, and 0xffffffff is capped at 4096.
        QTest::newRow("segment memory by default") << QByteArray() << "memory" << 32u;
        QTest::newRow("segment memory off") << QByteArray("\"SegmentMemoryMB\"=dword:00000000") << "memory" << 0u;
        QTest::newRow("segment memory set") << QByteArray("\"SegmentMemoryMB\"=dword:00000100") << "memory"
                                            << 256u;
        QTest::newRow("segment memory bounded") << QByteArray("\"SegmentMemoryMB\"=dword:ffffffff") << "memory"
                                                << 4096u;
    }
    void storedValuesAndTheirInvariants() {
        QFETCH(QByteArray, values);
        QFETCH(QString, field);
        QFETCH(uint, expected);
        // Registering the component makes an absent SearchInWeb load as 1, so the "stays 0" row
        // really tests the stored value.
        m_components.Register(mt::kSearchClass, [] { return std::make_shared<QObject>(); });
        WriteFile(UserHive(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n" +
                                  values + "\n");
        const auto holder = Loaded();
        const COptions& o = *holder;
        // Maps each row's field name to its loaded value so one table drives every check. A name
        // not in the map would compare as 0, since QHash::value returns a default.
        const QHash<QString, uint> fields = {{"history", o.m_nHistorySize}, {"saveuw", o.m_bSaveUWInFile},
                                             {"unknown", o.m_crUnknown},    {"preserved", o.m_crPreserved},
                                             {"search", o.m_nSearchInWeb},  {"skill", o.m_nUserSkill},
                                             {"memory", COptions::SegmentMemoryMegabytes(*m_registry)}};
        QCOMPARE(fields.value(field), expected);
    }

    void saveWritesEveryValueAndLoadsBack() {
        COptions o;
        o.m_bUseSmartUrl = true;
        o.m_bUseSmartUrlFirst = false;
        o.m_nSearchInWeb = 0;
        o.m_nHistorySize = 123;
        o.m_bReTransAfterChgDir = true;
        o.m_bReTransAfterChgWords = true;
        o.m_bClearUW = true;
        o.m_bSaveUWInFile = true;
        // A non-ASCII file name checks that strings round-trip through the hive.
        o.m_strSaveUWFileName = "/home/u/незнакомые.txt";
        o.m_nUserSkill = 1;
        o.m_bUseColorMap = true;
        o.m_crPreserved = 0x112233;
        o.m_crUnknown = 0x445566;
        o.m_bTranslateDeliveredSource = true;
        o.m_strKeepTags = "samp output";
        o.m_strKeepClasses = "highlight литерал";
        QVERIFY(o.Save(*m_registry));

        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        QStringList names;
        QString name;
        // The loop has no increment, so it relies on EnumValue moving i forward and returning
        // false after the last value.
        for (DWORD i = 0; key.EnumValue(i, name);)
            names << name;
        // Fixes both the set and the order of what Save writes: all 16 values, even those left at
        // defaults.
        QCOMPARE(names, QStringList({"SearchInWeb", "HistorySize", "ReTransAfterChgDir", "ReTransAfterChgWords",
                                     "ClearUW", "SaveUWInFile", "UseSmartUrl", "UseSmartUrlFirst",
                                     "SaveUWFileName", "UserSkill", "UseColorMap", "ColorPreserved",
                                     "ColorUnknown", "TranslateDeliveredSource", "KeepTags", "KeepClasses"}));
        // Strings are stored as REG_SZ and flags as REG_DWORD.
        CRegValue v;
        QVERIFY(key.QueryValue("SaveUWFileName", v));
        QCOMPARE(v.type, DWORD(REG_SZ));
        QVERIFY(key.QueryValue("UseColorMap", v));
        QCOMPARE(v.type, DWORD(REG_DWORD));

        const auto holder = Loaded();
        const COptions& back = *holder;
        QCOMPARE(back.m_bUseSmartUrl, true);
        QCOMPARE(back.m_bUseSmartUrlFirst, false);
        QCOMPARE(back.m_nHistorySize, DWORD(123));
        QCOMPARE(back.m_bReTransAfterChgDir, true);
        QCOMPARE(back.m_bReTransAfterChgWords, true);
        // SaveUWInFile survives the reload only because a name is set and ClearUW is on, as the
        // load rules above require.
        QCOMPARE(back.m_bSaveUWInFile, true);
        QCOMPARE(back.m_strSaveUWFileName, QStringLiteral("/home/u/незнакомые.txt"));
        QCOMPARE(back.m_nUserSkill, DWORD(1));
        QCOMPARE(back.m_bUseColorMap, true);
        QCOMPARE(back.m_bTranslateDeliveredSource, BOOL(true));
        QCOMPARE(back.m_crPreserved, DWORD(0x112233));
        QCOMPARE(back.m_crUnknown, DWORD(0x445566));
        QCOMPARE(back.m_strKeepTags, QStringLiteral("samp output"));
        QCOMPARE(back.m_strKeepClasses, QStringLiteral("highlight литерал"));
    }

    void damagedHiveGivesDefaults() {
        // The stray byte inside the dword makes the hive unreadable. Load still succeeds with
        // defaults, and exactly one copy of the bad file is set aside under the user.reg.damaged-
        // prefix.
        WriteFile(UserHive(), "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                              "\"HistorySize\"=dword:0000000\x01\n");
        CompareWithDefaults(*Loaded(), 0);
        QCOMPARE(QDir(m_dir.filePath("user")).entryList({"user.reg.damaged-*"}).size(), 1);
    }

    void unwritableSettingsStillLoadButSaveFails() {
        // File permissions do not restrain root, so the test cannot fail a save there.
        if (::geteuid() == 0)
            QSKIP("root may write anywhere");
        WriteFile(UserHive(), "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                              "\"HistorySize\"=dword:00000009\n");
        // With the directory readable but not writable, the hive still loads, but Save cannot
        // write. Restoring write permission afterwards lets the temporary directory delete its
        // contents.
        QFile::setPermissions(m_dir.filePath("user"), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(Loaded()->m_nHistorySize, DWORD(9));
        COptions o;
        QVERIFY(!o.Save(*m_registry));
        QFile::setPermissions(m_dir.filePath("user"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void historySizeSignal() {
        COptions o;
        QSignalSpy spy(&o, &COptions::HistorySizeChanged);
        // Each call emits the signal, including a call with 0, and the signal carries the new
        // size.
        o.NotifyHistorySizeChanged(0);
        o.NotifyHistorySizeChanged(80);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[1][0].toInt(), 80);
    }

    void seedingFillsOnlyTheUsersGaps() {
        // The machine hive holds HistorySize 99 and UseColorMap 1, and the user has only
        // HistorySize 5. Seeding must keep the user's 5 and copy just the missing UseColorMap.
        WriteFile(MachineHive(), "REGEDIT4\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                                 "\"HistorySize\"=dword:00000063\n"
                                 "\"UseColorMap\"=dword:00000001\n");
        CRegistryKey key(*m_registry);
        OptionsKey(key).WriteNumber("HistorySize", 5);
        SeedUserSettings(*m_registry);
        const auto holder = Loaded();
        const COptions& o = *holder;
        QCOMPARE(o.m_nHistorySize, DWORD(5));
        QCOMPARE(o.m_bUseColorMap, true);
    }

    void startSelection() {
        CProfile profile(*m_registry);
        // The Settings profile values are the start selection unless the switch is given. The
        // second key created below holds different values for when it is.
        QVERIFY(profile.WriteProfileInt("Settings", "DirectionID", 0x10002));
        QVERIFY(profile.WriteProfileString("Settings", "Template", "Общий"));
        CRegistryKey ie4(*m_registry);
        QVERIFY(ie4.Create(HKEY_CURRENT_USER, "Software\\Quorvex\\VELTA 5\\VELTAIE4"));
        QVERIFY(ie4.WriteNumber("m_lDirID", 0x20005));
        QVERIFY(ie4.WriteString("m_strTemplate", "Компьютеры"));

        // Without the switch, the Settings values are chosen; with the switch as its own argument,
        // the second key's values are chosen.
        CStartSelection s = ReadStartSelection(*m_registry, {"lingwin", "http://h/"});
        QCOMPARE(s.directionId, DWORD(0x10002));
        QCOMPARE(s.strTemplate, QStringLiteral("Общий"));
        s = ReadStartSelection(*m_registry, {"lingwin", "-VeltaInternet", "http://h/"});
        QCOMPARE(s.directionId, DWORD(0x20005));
        QCOMPARE(s.strTemplate, QStringLiteral("Компьютеры"));
        // The switch is found as part of any argument, and only with its exact case.
        QCOMPARE(ReadStartSelection(*m_registry, {"lingwin", "x-VeltaInternetx"}).directionId, DWORD(0x20005));
        QCOMPARE(ReadStartSelection(*m_registry, {"lingwin", "-veltainternet"}).directionId, DWORD(0x10002));
        // Without the key both stay empty.
        QVERIFY(ie4.Open(HKEY_CURRENT_USER, "Software\\Quorvex\\VELTA 5"));
        QVERIFY(ie4.DeleteSubKey("VELTAIE4"));
        // With the switch but no second key, the selection is empty rather than falling back to
        // the Settings values.
        s = ReadStartSelection(*m_registry, {"lingwin", "-VeltaInternet"});
        QCOMPARE(s.directionId, DWORD(0));
        QCOMPARE(s.strTemplate, QString());
    }

    void profileReadsOnlyItsTypes() {
        CProfile profile(*m_registry);
        // A string "1" is not read as a number, so the default 7 comes back. Once a number is
        // written, it is read. A missing section yields the default string.
        QVERIFY(profile.WriteProfileString("Settings", "AutoTranslation", "1"));
        QCOMPARE(profile.GetProfileInt("Settings", "AutoTranslation", 7), 7);
        QVERIFY(profile.WriteProfileInt("Settings", "AutoTranslation", 0));
        QCOMPARE(profile.GetProfileInt("Settings", "AutoTranslation", 7), 0);
        QCOMPARE(profile.GetProfileString("Nowhere", "x", "d"), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestOptions)
#include "test_options.moc"
