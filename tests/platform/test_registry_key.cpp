/*
 * Covers CRegistryKey over a CRegistry built on a user hive and a machine hive in a temporary
 * folder; both files are removed and the registry rebuilt before each test. Keys opened with the
 * HKEY::Null root land below the application's key under HKEY_CURRENT_USER. The tests check create
 * dispositions, path joining, reads with defaults and type rules, names that match regardless of
 * case but keep their stored case, enumeration order, errors reported by GetLastResult, name
 * limits, and copying values and whole trees from the machine hive into the user hive without
 * overwriting.
 */
#include <platform/RegistryKey.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestRegistryKey : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init, so no test sees a registry the previous one used.
    std::unique_ptr<CRegistry> m_registry;

    QString UserHive() const { return m_dir.filePath("user.reg"); }
    QString MachineHive() const { return m_dir.filePath("system.reg"); }

    void WriteFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private Q_SLOTS:
    void init() {
        QFile::remove(UserHive());
        QFile::remove(MachineHive());
        m_registry = std::make_unique<CRegistry>(UserHive(), MachineHive());
    }

    void nullRootLandsUnderTheApplicationKey() {
        CRegistryKey key(*m_registry);
        QVERIFY(!key.Open(HKEY::Null, "Options"));
        // Open only opens; until Create runs, the key is reported not found.
        QCOMPARE(key.GetLastResult(), ERROR_FILE_NOT_FOUND);
        DWORD disposition = 0;
        QVERIFY(key.Create(HKEY::Null, "Options", KEY_ALL_ACCESS, &disposition));
        QCOMPARE(disposition, DWORD(REG_CREATED_NEW_KEY));
        // GetPath gives the full path from the root, with the application key in front of
        // "Options".
        QCOMPARE(key.GetPath(), QStringLiteral("Software\\Quorvex\\VELTA 5\\Lingwin\\Options"));
        QCOMPARE(key.GetRoot(), HKEY_CURRENT_USER);

        CRegistryKey same(*m_registry);
        QVERIFY(same.Open(HKEY_CURRENT_USER, "Software\\Quorvex\\VELTA 5\\Lingwin\\Options"));
        // Creating a key that already exists opens it and reports REG_OPENED_EXISTING_KEY.
        QVERIFY(same.Create(HKEY::Null, "Options", KEY_ALL_ACCESS, &disposition));
        QCOMPARE(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    }

    void joinKeyPath() {
        QCOMPARE(JoinKeyPath("", "B"), QStringLiteral("B"));
        QCOMPARE(JoinKeyPath("A", "B"), QStringLiteral("A\\B"));
        // A trailing separator is kept and no backslash is added, whether it is a backslash or a
        // slash; an empty base gives the child alone.
        QCOMPARE(JoinKeyPath("A\\", "B"), QStringLiteral("A\\B"));
        QCOMPARE(JoinKeyPath("A/", "B"), QStringLiteral("A/B"));
    }

    void readNumber_data() {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("expected");
        const uint def = 0xDEF;
        // Binary data of up to four bytes reads little-endian: 34 12 gives 0x1234 and 00 80 ff
        // gives 0xff8000.
        QTest::newRow("binary 2 bytes") << uint(REG_BINARY) << QByteArray("\x34\x12", 2) << 0x1234u;
        QTest::newRow("binary 3 bytes") << uint(REG_BINARY) << QByteArray("\x00\x80\xff", 3) << 0xff8000u;
        QTest::newRow("binary 4 bytes") << uint(REG_BINARY) << QByteArray("\x01\x00\x00\x80", 4) << 0x80000001u;
        // Five bytes do not fit a DWORD, so the default is returned.
        QTest::newRow("binary 5 bytes") << uint(REG_BINARY) << QByteArray("\x01\x02\x03\x04\x05", 5) << def;
        // Empty binary data reads as 0, not as the default.
        QTest::newRow("binary 0 bytes") << uint(REG_BINARY) << QByteArray() << 0u;
        QTest::newRow("dword 0") << uint(REG_DWORD) << CRegValue::Number(0).data << 0u;
        QTest::newRow("dword") << uint(REG_DWORD) << CRegValue::Number(0xFFFFFFFF).data << 0xFFFFFFFFu;
        // An 8-byte value of another type is not read as a number.
        QTest::newRow("8-byte value") << uint(11) << QByteArray(8, '\x01') << def;
    }
    void readNumber() {
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(uint, expected);
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "Numbers"));
        QVERIFY(key.SetValue("N", {type, data}));
        // 0xDEF as the default makes any row that fails to read stand out.
        QCOMPARE(uint(key.ReadNumber("N", 0xDEF)), expected);
    }

    void missingValuesGiveDefaults() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "X"));
        QCOMPARE(key.ReadNumber("missing", 77), DWORD(77));
        QCOMPARE(key.ReadString("missing", "dflt"), QStringLiteral("dflt"));
        QVERIFY(key.ReadBool("missing", true));
        // A string of size 0 reads as the default; the empty string written
        // by WriteString (its terminator only) is a real empty string.
        QVERIFY(key.SetValue("zero", {REG_SZ, QByteArray()}));
        QCOMPARE(key.ReadString("zero", "dflt"), QStringLiteral("dflt"));
        QVERIFY(key.WriteString("empty", ""));
        QCOMPARE(key.ReadString("empty", "dflt"), QString(""));
        // A closed key reads defaults and refuses writes.
        CRegistryKey closed(*m_registry);
        QCOMPARE(closed.ReadNumber("N", 5), DWORD(5));
        // A key that was never opened refuses writes with ERROR_INVALID_HANDLE.
        QVERIFY(!closed.WriteNumber("N", 1));
        QCOMPARE(closed.GetLastResult(), ERROR_INVALID_HANDLE);
    }

    void valuesKeepTheirTypeAndNameCase() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "Typed"));
        QVERIFY(key.WriteString("Text", "Английский - Испанский"));
        QVERIFY(key.WriteNumber("Num", 7));
        QVERIFY(key.WriteString("", "unnamed"));
        QVERIFY(key.WriteString("TEXT", "replaced")); // same value, other case
        // A fresh registry reads from disk, so everything below checks what was saved.
        CRegistry fresh(UserHive(), MachineHive());
        CRegistryKey again(fresh);
        QVERIFY(again.Open(HKEY::Null, "typed", KEY_READ));
        // "replaced" overwrote the "Text" value, yet enumeration still shows the name as first
        // written, "Text".
        QCOMPARE(again.ReadString("text"), QStringLiteral("replaced"));
        QCOMPARE(again.ReadNumber("num"), DWORD(7));
        CRegValue v;
        QVERIFY(again.QueryValue("Num", v));
        QCOMPARE(v.type, DWORD(REG_DWORD));
        DWORD index = 0;
        QString name;
        // EnumValue advances index itself and returns values in the order they were written.
        QVERIFY(again.EnumValue(index, name));
        QCOMPARE(name, QStringLiteral("Text"));
        QVERIFY(again.EnumValue(index, name));
        QCOMPARE(name, QStringLiteral("Num"));
        QVERIFY(!again.EnumValue(index, name)); // the unnamed one is skipped without the flag
        QCOMPARE(again.GetLastResult(), ERROR_NO_MORE_ITEMS);
        index = 0;
        QStringList all;
        while (again.EnumValue(index, name, true))
            all << name;
        // With the third argument true the unnamed value is included in its written place, last.
        QCOMPARE(all, QStringList({"Text", "Num", ""}));
    }

    void enumSubKeysAndDelete() {
        CRegistryKey key(*m_registry);
        // Creating Beta\Deep also creates Beta.
        for (const char* sub : {"Zeta", "alpha", "Beta\\Deep"})
            QVERIFY(key.Create(HKEY::Null, QString("Tree\\") + sub));
        QVERIFY(key.Open(HKEY::Null, "Tree"));
        DWORD index = 0;
        QString name;
        QStringList names;
        while (key.EnumSubKey(index, name))
            names << name;
        // Subkeys are listed sorted without regard to case, so alpha comes before Beta and Zeta.
        QCOMPARE(names, QStringList({"alpha", "Beta", "Zeta"}));
        // The end of the enumeration clears name.
        QVERIFY(name.isEmpty());
        // Deleting "beta" in the other case removes Beta together with its subkey Deep.
        QVERIFY(key.DeleteSubKey("beta"));
        QVERIFY(!CRegistryKey(*m_registry).Open(HKEY::Null, "Tree\\Beta\\Deep"));
        QVERIFY(!key.DeleteSubKey("beta"));
        QCOMPARE(key.GetLastResult(), ERROR_FILE_NOT_FOUND);
    }

    void readOnlyAccessRefusesWrites() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "RO"));
        // Reopening the same handle with KEY_READ drops its write access.
        QVERIFY(key.Open(HKEY::Null, "RO", KEY_READ));
        QVERIFY(!key.WriteNumber("x", 1));
        QCOMPARE(key.GetLastResult(), ERROR_ACCESS_DENIED);
    }

    void keyDeletedByAnotherHandle() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "Gone\\Child"));
        CRegistryKey parent(*m_registry);
        QVERIFY(parent.Open(HKEY::Null, "Gone"));
        QVERIFY(parent.DeleteSubKey("Child"));
        // A handle whose key was deleted through another handle fails with ERROR_KEY_DELETED.
        QVERIFY(!key.WriteNumber("x", 1));
        QCOMPARE(key.GetLastResult(), ERROR_KEY_DELETED);
    }

    void namesThatCannotBeStoredAreRefused() {
        CRegistryKey key(*m_registry);
        // A newline cannot be kept in a key name, so the name is refused.
        QVERIFY(!key.Create(HKEY::Null, QString("Bad\nName")));
        QCOMPARE(key.GetLastResult(), ERROR_INVALID_PARAMETER);
        // Below the application's key, a path of the greatest depth reaches past it.
        const QString deepest = QString("k\\").repeated(kMaxKeyDepth - 1) + "k";
        QVERIFY(key.Create(HKEY_CURRENT_USER, deepest));
        QVERIFY(!key.Create(HKEY::Null, deepest));
        QCOMPARE(key.GetLastResult(), ERROR_INVALID_PARAMETER);
        QVERIFY(key.Create(HKEY::Null, "Good"));
        // Value names are checked the same way as key names.
        QVERIFY(!key.WriteNumber("line\nbreak", 1));
        QCOMPARE(key.GetLastResult(), ERROR_INVALID_PARAMETER);
    }

    void copyValueKeepsTypeAndBytes() {
        CRegistryKey src(*m_registry);
        // The source key is in the machine hive and the target in the user hive, so CopyValue
        // crosses hives.
        QVERIFY(src.Create(HKEY_LOCAL_MACHINE, "Src"));
        QVERIFY(src.SetValue("Bin", {REG_BINARY, QByteArray("\x00\x01\x02", 3)}));
        CRegistryKey dst(*m_registry);
        QVERIFY(dst.Create(HKEY_CURRENT_USER, "Dst"));
        QVERIFY(dst.CopyValue(src, "Bin"));
        CRegValue v;
        QVERIFY(dst.QueryValue("Bin", v));
        QCOMPARE(v, CRegValue({REG_BINARY, QByteArray("\x00\x01\x02", 3)}));
        // A missing source value makes CopyValue return false.
        QVERIFY(!dst.CopyValue(src, "Missing"));
    }

    void copyTreeIntoExistingKeepsUserValues() {
        WriteFile(MachineHive(), "REGEDIT4\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                                 "\"HistorySize\"=dword:00000064\n"
                                 "\"ClearUW\"=dword:00000000\n"
                                 "@=\"machine default\"\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Quorvex\\VELTA 5\\Lingwin\\WebLinks]\n"
                                 "\"1\"=\"Сайт;http://example.org/\"\n");
        CRegistryKey user(*m_registry);
        QVERIFY(user.Create(HKEY::Null, "Options"));
        // The user's HistorySize is set first, so the copy below must leave it alone.
        QVERIFY(user.WriteNumber("HistorySize", 10));
        const QString path = "Software\\Quorvex\\VELTA 5\\Lingwin\\";
        // The return value is the number of values copied into the user hive.
        const int copied = CopyRegistryTree(*m_registry, path, HKEY_LOCAL_MACHINE, QString(), HKEY_CURRENT_USER);
        // ClearUW and the unnamed value into the existing key; WebLinks "1" into a new one.
        QCOMPARE(copied, 3);
        // The user's 10 is kept over the machine's 0x64.
        QCOMPARE(user.ReadNumber("HistorySize"), DWORD(10));
        QCOMPARE(user.ReadNumber("ClearUW", 1), DWORD(0));
        QCOMPARE(user.ReadString(""), QStringLiteral("machine default"));
        CRegistryKey links(*m_registry);
        QVERIFY(links.Open(HKEY::Null, "WebLinks"));
        QCOMPARE(links.ReadString("1"), QStringLiteral("Сайт;http://example.org/"));
        // A second run finds nothing missing.
        QCOMPARE(CopyRegistryTree(*m_registry, path, HKEY_LOCAL_MACHINE, QString(), HKEY_CURRENT_USER), 0);
    }

    void copyTreeWithoutSourceCopiesNothing() {
        QCOMPARE(CopyRegistryTree(*m_registry, "Software\\Nothing", HKEY_LOCAL_MACHINE, QString(), HKEY_CURRENT_USER),
                 0);
        // With nothing to copy, no user hive file is created.
        QVERIFY(!QFile::exists(UserHive()));
    }

    void openByStringId() {
        CRegistryKey key(*m_registry);
        // The numeric overload turns the id into a key name below the application key.
        QVERIFY(key.Create(HKEY::Null, 32782u)); // "TypedURLs"
        QCOMPARE(key.GetPath(), QStringLiteral("Software\\Quorvex\\VELTA 5\\Lingwin\\TypedURLs"));
    }
};

QTEST_GUILESS_MAIN(TestRegistryKey)
#include "test_registry_key.moc"
