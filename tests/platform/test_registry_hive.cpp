/*
 * Checks the file-backed hive behind CRegistry across processes and failures. A helper program,
 * reg_writer, built beside the test, writes values into a hive while the test waits for it or
 * kills it. The tests require the hive to stay parseable and complete under concurrent and killed
 * writers, and a damaged file to be renamed aside while reads return defaults. They also require
 * bytes that are not UTF-8 to survive unrelated writes, a read-only folder to refuse write access,
 * a batch to write once, and a new file to be private. init removes the hive folder before each
 * test.
 */
#include <platform/RegFile.h>
#include <platform/RegistryKey.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace lingwin;

namespace {

// Called below with the hive path, a name prefix and a count.
QString WriterPath() { return QCoreApplication::applicationDirPath() + "/reg_writer"; }

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegistryHive : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The hive sits in its own subfolder so init can remove it wholesale and the chmod test can
    // lock just that folder.
    QString Hive() const { return m_dir.filePath("hive/user.reg"); }

private Q_SLOTS:
    void init() { QDir(m_dir.filePath("hive")).removeRecursively(); }

    // Two processes writing different values into one hive at once lose nothing.
    void concurrentWritersLoseNothing() {
        QProcess a, b;
        // Both writers start before either is waited for, so their writes overlap.
        a.start(WriterPath(), {Hive(), "a", "300"});
        b.start(WriterPath(), {Hive(), "b", "300"});
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        // No machine hive exists at "/nonexistent", so only the user hive is read.
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        QVERIFY(key.Open(HKEY::Null, "Concurrent", KEY_READ));
        for (const char* prefix : {"a", "b"}) {
            for (int i = 0; i < 300; ++i) {
                const QString name = QString(prefix) + QString::number(i);
                // All 600 values must be present, so neither writer's save may drop values the
                // other wrote.
                QVERIFY2(key.ReadString(name).startsWith(QString("%1-%2-").arg(prefix).arg(i)), qPrintable(name));
            }
        }
    }

    // A writer killed at any moment leaves the old or the new file, never a torn one.
    void killedWriterNeverLeavesATornFile() {
        CRegistry registry(Hive(), "/nonexistent");
        {
            CRegistryKey key(registry);
            QVERIFY(key.Create(HKEY::Null, "Concurrent"));
            // Marker is written before any writer runs and must survive every kill.
            QVERIFY(key.WriteString("Marker", "kept"));
        }
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 25; ++round) {
            QProcess writer;
            writer.start(WriterPath(), {Hive(), "k", "0"});
            QVERIFY(writer.waitForStarted());
            // bounded(60) gives 0 to 59, so each writer is killed 20 to 79 ms after it starts.
            QTest::qWait(20 + int(rng->bounded(60)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished());
            // After each kill the file must parse in full and still hold Marker.
            const CRegFileParse parse = ParseRegFile(ReadFile(Hive()), false);
            QVERIFY2(parse.ok, qPrintable(QString("round %1: %2").arg(round).arg(parse.error)));
            CRegistryKey key(registry);
            QVERIFY(key.Open(HKEY::Null, "Concurrent", KEY_READ));
            QCOMPARE(key.ReadString("Marker"), QStringLiteral("kept"));
        }
        // The writers did get to write, so the kills landed among writes.
        CRegistryKey written(registry);
        QVERIFY(written.Open(HKEY::Null, "Concurrent", KEY_READ));
        // k0 exists, which shows at least one writer completed a write before being killed.
        QVERIFY(written.ValueExists("k0"));
        // Nothing was judged damaged, and the next writer clears the dead ones' temporaries.
        QVERIFY(QDir(m_dir.filePath("hive")).entryList({"*.damaged-*"}).isEmpty());
        CRegistry fresh(Hive(), "/nonexistent");
        CRegistryKey key(fresh);
        QVERIFY(key.Create(HKEY::Null, "Concurrent"));
        QVERIFY(key.WriteNumber("after", 1));
        // Temporaries named user.reg.tmp-* left by the killed writers must be gone after this
        // write; QDir::Hidden includes them even if hidden.
        QVERIFY(QDir(m_dir.filePath("hive")).entryList({"user.reg.tmp-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void readersSeeOtherProcessesWrites() {
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        QVERIFY(key.Create(HKEY::Null, "Concurrent"));
        // The key exists but p0 does not yet, so the default is returned.
        QCOMPARE(key.ReadString("p0", "none"), QStringLiteral("none"));
        QProcess writer;
        writer.start(WriterPath(), {Hive(), "p", "1"});
        QVERIFY(writer.waitForFinished());
        // The same open handle, with no reopen, must see the other process's write.
        QVERIFY(key.ReadString("p0").startsWith("p-0-"));
    }

    void damagedHiveIsKeptAsideAndReadsDefault_data() {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("cut short") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Opt");
        // Keys nested 100,000 deep: as deep as that, any recursive walk of the tree overflows the stack.
        QTest::newRow("nested far too deep")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options" +
                   QByteArray("\\k").repeated(100000) + "]\n\"HistorySize\"=dword:00000001\n";
    }
    void damagedHiveIsKeptAsideAndReadsDefault() {
        QFETCH(QByteArray, damaged);
        QDir().mkpath(m_dir.filePath("hive"));
        {
            QFile f(Hive());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        // The damaged file counts as an empty hive, so Options is not found and ReadNumber on the
        // unopened key returns the default 50.
        QVERIFY(!key.Open(HKEY::Null, "Options"));
        QCOMPARE(key.ReadNumber("HistorySize", 50), DWORD(50));
        const QStringList aside = QDir(m_dir.filePath("hive")).entryList({"user.reg.damaged-*"});
        QCOMPARE(aside.size(), 1);
        // Exactly one copy is set aside, byte for byte the same as what was written.
        QCOMPARE(ReadFile(m_dir.filePath("hive/" + aside[0])), damaged);
        // Writing afterwards starts a good file.
        QVERIFY(key.Create(HKEY::Null, "Options"));
        QVERIFY(key.WriteNumber("HistorySize", 9));
        // The next write replaces the damaged file with one that parses.
        QVERIFY(ParseRegFile(ReadFile(Hive()), false).ok);
    }

    // A write elsewhere in the hive leaves a value that is not UTF-8 as it was.
    void unrelatedWriteKeepsUndecodableText() {
        QDir().mkpath(m_dir.filePath("hive"));
        const QByteArray kept = "[HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options]\n"
                                "\"Folder\"=\"/home/\xe9t\xe9/\xd0\"\n";
        {
            QFile f(Hive());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("REGEDIT4\n\n" + kept);
        }
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey other(registry);
        QVERIFY(other.Create(HKEY::Null, "Settings"));
        QVERIFY(other.WriteNumber("Unrelated", 1));
        // Writing Settings rewrites the file, and the Options section must appear in it unchanged.
        QVERIFY2(ReadFile(Hive()).contains(kept), ReadFile(Hive()).constData());
        CRegistryKey options(registry);
        QVERIFY(options.Open(HKEY::Null, "Options", KEY_READ));
        CRegValue value;
        QVERIFY(options.QueryValue("Folder", value));
        // 11 bytes of path plus the terminating zero make 12.
        QCOMPARE(value.data, QByteArray("/home/\xe9t\xe9/\xd0\0", 12));
    }

    void hiveOfAnotherRootIsDamaged() {
        QDir().mkpath(m_dir.filePath("hive"));
        QFile f(Hive());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A user hive that holds an HKEY_LOCAL_MACHINE section is treated as damaged and set
        // aside.
        f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
        f.close();
        CRegistry registry(Hive(), "/nonexistent");
        QVERIFY(!CRegistryKey(registry).Open(HKEY_CURRENT_USER, "Software"));
        QCOMPARE(QDir(m_dir.filePath("hive")).entryList({"user.reg.damaged-*"}).size(), 1);
    }

    void unwritableHiveReadsButRefusesWrites() {
        // Root ignores the folder's permissions, so the refusal could not be observed.
        if (::geteuid() == 0)
            QSKIP("root may write anywhere");
        QDir().mkpath(m_dir.filePath("hive"));
        {
            QFile f(Hive());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=dword:00000003\n");
        }
        ::chmod(QFile::encodeName(m_dir.filePath("hive")).constData(), 0555);
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        QVERIFY(!key.Open(HKEY_CURRENT_USER, "K", KEY_ALL_ACCESS));
        // The refusal comes at Open, before any write, as ERROR_ACCESS_DENIED; a read-only open
        // still succeeds.
        QCOMPARE(key.GetLastResult(), ERROR_ACCESS_DENIED);
        QVERIFY(key.Open(HKEY_CURRENT_USER, "K", KEY_READ));
        QCOMPARE(key.ReadNumber("v"), DWORD(3));
        ::chmod(QFile::encodeName(m_dir.filePath("hive")).constData(), 0755);
    }

    void batchWritesTheFileOnce() {
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        QVERIFY(key.Create(HKEY::Null, "B"));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(Hive()).constData(), &before), 0);
        {
            // Writes to HKEY_CURRENT_USER are held until the batch goes out of scope.
            CRegistryBatch batch(registry, HKEY_CURRENT_USER);
            for (int i = 0; i < 20; ++i)
                QVERIFY(key.WriteNumber(QString::number(i), DWORD(i)));
            QCOMPARE(key.ReadNumber("19"), DWORD(19)); // the batch reads its own writes
            struct stat during {};
            QCOMPARE(::stat(QFile::encodeName(Hive()).constData(), &during), 0);
            // An unchanged inode shows the file was not replaced while the batch was open.
            QCOMPARE(during.st_ino, before.st_ino); // nothing written yet
        }
        // A new CRegistry reads from disk, which shows the batch's end wrote the file.
        CRegistry fresh(Hive(), "/nonexistent");
        CRegistryKey again(fresh);
        QVERIFY(again.Open(HKEY::Null, "B", KEY_READ));
        QCOMPARE(again.ReadNumber("19"), DWORD(19));
    }

    void newHiveFileIsPrivate() {
        CRegistry registry(Hive(), "/nonexistent");
        CRegistryKey key(registry);
        QVERIFY(key.Create(HKEY::Null, "P"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(Hive()).constData(), &st), 0);
        // Only the owner may read or write the new file.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }
};

QTEST_GUILESS_MAIN(TestRegistryHive)
#include "test_registry_hive.moc"
