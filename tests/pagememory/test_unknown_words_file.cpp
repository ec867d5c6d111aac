// The unknown-words file: blocks appended in order, never truncated, silent
// failure when the file cannot be had.
#include <pagememory/UnknownWordsFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUnknownWordsFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

private Q_SLOTS:
    void blockLayout_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("block");
        // A block is the URL with the direction in parentheses on one CRLF line, then each word on
        // its own CRLF line, then an empty CRLF line that ends the block.
        QTest::newRow("words") << "http://a/"
                               << "Англо-испанский" << QStringList{"foo", "barz"}
                               << QByteArray("http://a/(Англо-испанский)\r\nfoo\r\nbarz\r\n\r\n");
        QTest::newRow("no words") << "http://a/f.html"
                                  << "Eng-Spa" << QStringList{}
                                  << QByteArray("http://a/f.html(Eng-Spa)\r\n\r\n");
        QTest::newRow("line breaks kept out")
            << "http://a/\r\nx"
            << "D\n"
            << QStringList{"a\nb"} << QByteArray("http://a/ x(D )\r\na b\r\n\r\n");
    }
    void blockLayout() {
        QFETCH(QString, url);
        QFETCH(QString, direction);
        QFETCH(QStringList, words);
        QFETCH(QByteArray, block);
        QCOMPARE(CUnknownWordsFile::FormatBlock(url, direction, words), block);
    }

    void appendsAfterWhatIsThere() {
        const QString path = m_tmp.filePath(QStringLiteral("uw.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier\r\n");
        }
        const CUnknownWordsFile file(path);
        QVERIFY(file.AppendBlock(QStringLiteral("http://a/"), QStringLiteral("D1"), {QStringLiteral("one")}));
        QVERIFY(file.AppendBlock(QStringLiteral("http://a/frame.html"), QStringLiteral("D1"), {}));
        // The earlier bytes stay, and the two blocks follow them in the order they were appended.
        QCOMPARE(ReadAll(path), QByteArray("earlier\r\n") +
                                    CUnknownWordsFile::FormatBlock("http://a/", "D1", {"one"}) +
                                    CUnknownWordsFile::FormatBlock("http://a/frame.html", "D1", {}));
    }

    void createdWhenMissing() {
        const QString path = m_tmp.filePath(QStringLiteral("new.txt"));
        // The file did not exist before this call. Appending creates it, and it holds exactly one
        // block.
        QVERIFY(CUnknownWordsFile(path).AppendBlock(QStringLiteral("u"), QStringLiteral("d"),
                                                    {QStringLiteral("w")}));
        QCOMPARE(ReadAll(path), CUnknownWordsFile::FormatBlock("u", "d", {"w"}));
    }

    // An empty name, a folder that does not exist, a folder instead of a file, and /dev/full,
    // where opening works but every write fails for lack of space.
    void unusableFileIsSilent_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("no name") << QString();
        QTest::newRow("missing folder") << m_tmp.filePath(QStringLiteral("nowhere/uw.txt"));
        QTest::newRow("a folder") << m_tmp.path();
        QTest::newRow("full disk") << QStringLiteral("/dev/full");
    }
    void unusableFileIsSilent() {
        QFETCH(QString, path);
        // Failure is shown only by the false result: the caller sees no other error.
        QVERIFY(!CUnknownWordsFile(path).AppendBlock(QStringLiteral("u"), QStringLiteral("d"), {}));
        // Appending must not create the missing folder along the way.
        QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("nowhere"))));
    }
};

QTEST_MAIN(TestUnknownWordsFile)
#include "test_unknown_words_file.moc"
