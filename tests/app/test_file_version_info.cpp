/*
 * Checks how CFileVersionInfo gets version data: from the running program, from a named engine
 * component, from a file on disk, or from a raw block passed to Parse. Each test makes a fresh
 * object, asks it to load, then reads the results through Signature, Language, CodePage,
 * FileVersionMS and QueryValue. A failed load is expected to leave QueryValue answering empty
 * strings. Block builds raw blocks: a marker, then NUL-ended key=value fields, then a closing NUL.
 */
#include <app/FileVersionInfo.h>
#include <lingwin/Version.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestFileVersionInfo : public QObject {
    Q_OBJECT

    static QByteArray Block(const QByteArrayList& fields) {
        // Builds the layout Parse reads. The marker is followed by its NUL, each field by its own
        // NUL, and one extra NUL ends the list. For {"A=1"} the bytes are the marker, NUL, "A=1",
        // NUL, NUL.
        QByteArray b("LINGWIN-VERSIONINFO");
        b += '\0';
        for (const QByteArray& f : fields)
            b += f + '\0';
        return b + '\0';
    }

private Q_SLOTS:
    // The running program and its file on disk carry the same data.
    void programAndItsFile() {
        // Create with no argument loads the running program's own data, which must carry the
        // expected language, code page, product name and version.
        CFileVersionInfo running;
        QVERIFY(running.Create());
        QCOMPARE(running.Signature(), CFileVersionInfo::kSignature);
        QCOMPARE(running.Language(), std::uint16_t(0x0419));
        QCOMPARE(running.CodePage(), std::uint16_t(0x04E3));
        QCOMPARE(running.QueryValue("ProductName"), QString("Lingwin"));
        QCOMPARE(running.QueryValue("ProductVersion"), QString(LINGWIN_VERSION));
        // FileVersionMS packs the major version into the high 16 bits and the minor version into
        // the low 16, so version 5.2 reads as 0x00050002.
        QCOMPARE(running.FileVersionMS(), std::uint32_t(LINGWIN_VERSION_MAJOR << 16 | LINGWIN_VERSION_MINOR));
        QVERIFY(running.QueryValue("NoSuchKey").isEmpty());

        CFileVersionInfo file;
        QVERIFY(file.CreateFromFile(QCoreApplication::applicationFilePath()));
        QCOMPARE(file.QueryValue("FileVersion"), running.QueryValue("FileVersion"));
        QCOMPARE(file.QueryValue("LegalCopyright"), running.QueryValue("LegalCopyright"));
        QVERIFY(!file.QueryValue("LegalCopyright").isEmpty());
    }

    void engineComponents() {
        CFileVersionInfo info;
        // With a name, Create loads that component's data. A name with no component fails, and the
        // failure also clears what the earlier load gave, so InternalName answers empty
        // afterwards.
        QVERIFY(info.Create("VeltaCtlDirections"));
        QCOMPARE(info.QueryValue("InternalName"), QString("VeltaCtlDirections"));
        QVERIFY(!info.QueryValue("FileDescription").isEmpty());
        QVERIFY(!info.Create("NoSuchComponent"));
        QVERIFY(info.QueryValue("InternalName").isEmpty());
    }

    void filesWithoutVersionData() {
        QTemporaryDir dir;
        QFile text(dir.filePath("plain.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The marker alone, as readers name it, is not a block.
        text.write(QByteArray("LINGWIN-VERSIONINFO") + '\0' + "FileVersion=1.0" + '\0' + '\0');
        text.close();
        CFileVersionInfo info;
        // The plain file and the missing path both fail, and neither failure leaves a FileVersion
        // value behind.
        QVERIFY(!info.CreateFromFile(text.fileName()));
        QVERIFY(!info.CreateFromFile(dir.filePath("missing")));
        QVERIFY(info.QueryValue("FileVersion").isEmpty());
    }

    void parsedBlocks_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("product");
        // The code page comes from the second half of the Translation value, here 04B0.
        QTest::newRow("translated") << Block({"Signature=FEEF04BD", "Translation=0409 04B0", "ProductName=P"}) << true
                                    << 0x04B0 << "P";
        // Without a translation entry the strings are asked for with code page 1252.
        QTest::newRow("no translation") << Block({"Signature=FEEF04BD", "ProductName=P"}) << true << 1252 << "P";
        // A Translation value with only the language half falls back to 1252, just as a missing
        // one does.
        QTest::newRow("short translation") << Block({"Signature=FEEF04BD", "Translation=0409", "ProductName=P"})
                                           << true << 1252 << "P";
        // A signature one digit off makes the whole block invalid, so no product name is read.
        QTest::newRow("wrong signature") << Block({"Signature=FEEF04BE", "ProductName=P"}) << false << 1252 << "";
        // A field without '=' invalidates the whole block, not just that field.
        QTest::newRow("damaged field") << Block({"Signature=FEEF04BD", "ProductName"}) << false << 1252 << "";
    }
    void parsedBlocks() {
        QFETCH(QByteArray, block);
        QFETCH(bool, valid);
        QFETCH(int, codePage);
        QFETCH(QString, product);
        CFileVersionInfo info;
        // Even when Parse fails, CodePage is expected to report 1252 and ProductName to be empty.
        QCOMPARE(info.Parse(block), valid);
        QCOMPARE(int(info.CodePage()), codePage);
        QCOMPARE(info.QueryValue("ProductName"), product);
    }
};

QTEST_GUILESS_MAIN(TestFileVersionInfo)
#include "test_file_version_info.moc"
