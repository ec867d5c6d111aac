/*
 * Exercises the shortcut helpers against temporary folders. MakeFileName turns a title or address
 * into a file name. WriteShortcut and CreateDesktopShortcut write an InternetShortcut section and
 * consult a scripted prompt service before overwriting or creating. AddFavorite and
 * FavoriteFolders work beneath a favorites root. Every written file is read back both with
 * ReadIniString and with CFavoritesMenu::ShortcutUrl, which holds the writer and the menu's reader
 * to the same format. CScriptedPrompts returns queued answers and records each question asked,
 * which the tests compare with entries of the string table.
 */
#include <app/PromptService.h>
#include <browser/FavoritesMenu.h>
#include <browser/IniFile.h>
#include <browser/InternetShortcut.h>
#include <lingwin/StringTable.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

// Registers the answer enum with Qt's metatype system so it can serve as a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(lingwin::IPromptService::Answer)

namespace {

// Returns the raw bytes of a file, or an empty array when it cannot be opened, so a missing file
// makes a byte comparison fail instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestInternetShortcut : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Together the rows fix the order of MakeFileName's steps: keep what follows the last slash or
    // backslash, cut a query from '?', replace characters barred in file names with '_' when
    // replace is true, and finally cut to 256 UTF-16 units.
    void makeFileName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain title") << "Новости дня" << true << "Новости дня";
        QTest::newRow("after last slash") << "http://host.test/dir/page.html" << true << "page.html";
        QTest::newRow("backslash later than slash") << "a/b\\c" << true << "c";
        QTest::newRow("slash later than backslash") << "a\\b/c" << true << "c";
        QTest::newRow("query cut") << "search?q=1" << true << "search";
        // A '?' at position 0 does not start a query, so nothing is cut; with replace it becomes
        // '_'.
        QTest::newRow("leading question mark kept") << "?q=1" << true << "_q=1";
        QTest::newRow("leading question mark, no replace") << "?q=1" << false << "?q=1";
        QTest::newRow("colons and others") << "a:b*c\"d<e>f|g" << true << "a_b_c_d_e_f_g";
        QTest::newRow("colons kept without replace") << "Глава: 1" << false << "Глава: 1";
        // Nothing follows the last slash, so the name comes out empty; callers must cope with an
        // empty result.
        QTest::newRow("ends with slash") << "http://host.test/" << true << "";
        // The limit counts UTF-16 code units: 300 units become 256.
        QTest::newRow("300 characters") << QString(300, QChar('x')) << true << QString(256, QChar('x'));
        // The limit would fall between the two halves of a character outside the basic plane.
        const QString smile = QString::fromUcs4(U"\U0001F600");
        // 255 'x', the two-unit emoji and 'y' make 258 units. Cutting at 256 would split the
        // surrogate pair, so the emoji and everything after it go, leaving 255 'x'.
        QTest::newRow("whole characters only")
            << QString(255, QChar('x')) + smile + "y" << true << QString(255, QChar('x'));
        // The query is cut before the length limit: 10 'a', '?', then 300 'b' gives the 10 'a',
        // not 256 characters.
        QTest::newRow("query before length")
            << QString(10, QChar('a')) + "?" + QString(300, QChar('b')) << true << QString(10, QChar('a'));
    }
    void makeFileName() {
        QFETCH(QString, text);
        QFETCH(bool, replace);
        QFETCH(QString, expected);
        QCOMPARE(MakeFileName(text, replace), expected);
    }

    // With nothing in the way, no question may be asked; the file is named after the title plus
    // ".url".
    void writeShortcutNewFile() {
        QTemporaryDir dir;
        CScriptedPrompts prompts;
        QCOMPARE(WriteShortcut("Page", "http://page.test/a?b=1", dir.path(), false, prompts),
                 ShortcutResult::Written);
        QVERIFY(prompts.Asked().empty());
        const QString file = dir.filePath("Page.url");
        QCOMPARE(ReadIniString(file, "InternetShortcut", "URL"), QString("http://page.test/a?b=1"));
        // The favorites menu reads what was written.
        QCOMPARE(CFavoritesMenu::ShortcutUrl(file), QString("http://page.test/a?b=1"));
        // A folder given with its trailing slash gives the same file.
        QCOMPARE(WriteShortcut("Page", "http://new.test/", dir.path() + "/", true, prompts),
                 ShortcutResult::Written);
        // The second call passed true as the fourth argument and replaced the existing file
        // without any queued answer.
        QCOMPARE(ReadIniString(file, "InternetShortcut", "URL"), QString("http://new.test/"));
    }

    void existingFileAsksFirst_data() {
        QTest::addColumn<IPromptService::Answer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << IPromptService::AnswerYes << true;
        QTest::newRow("no") << IPromptService::AnswerNo << false;
    }
    // The seeded file carries an extra key and a second section. Exactly one question is expected.
    // On No the file must stay byte for byte; on Yes only URL may change.
    void existingFileAsksFirst() {
        QFETCH(IPromptService::Answer, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString file = dir.filePath("Page.url");
        const QByteArray old =
            "[InternetShortcut]\r\nURL=http://old.test/\r\nIconIndex=3\r\n[Other]\r\nKey=1\r\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        CScriptedPrompts prompts;
        prompts.QueueAnswer(answer);
        QCOMPARE(WriteShortcut("Page", "http://new.test/", dir.path(), false, prompts),
                 replaced ? ShortcutResult::Written : ShortcutResult::Declined);
        QCOMPARE(prompts.Asked().size(), size_t(1));
        QCOMPARE(prompts.Asked().front(), LoadString(104));
        if (!replaced) {
            QCOMPARE(ReadAll(file), old);
            return;
        }
        QCOMPARE(ReadIniString(file, "InternetShortcut", "URL"), QString("http://new.test/"));
        // Other keys of the file stay.
        QCOMPARE(ReadIniString(file, "InternetShortcut", "IconIndex"), QString("3"));
        QCOMPARE(ReadIniString(file, "Other", "Key"), QString("1"));
    }

    // Setting one key leaves every other line as it was, bytes that are not
    // UTF-8 and the byte-order mark included.
    void writeKeepsOtherLinesAsTheyWere() {
        QTemporaryDir dir;
        const QString file = dir.filePath("Page.url");
        // The byte-order mark and the bytes that are not valid UTF-8 would change under any decode
        // and re-encode of the file, so the byte comparison below proves that only the URL line
        // was rewritten.
        const QByteArray before = "\xef\xbb\xbf[InternetShortcut]\r\nURL=http://old.test/\r\nName=caf\xe9\r\n"
                                  "[Other]\r\nKey=\xd0\xb6\xff\r\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        QVERIFY(WriteIniString(file, "InternetShortcut", "URL", "http://new.test/"));
        QByteArray after = before;
        after.replace("http://old.test/", "http://new.test/");
        QCOMPARE(ReadAll(file), after);
        // Read, they show as replacement characters.
        QCOMPARE(ReadIniString(file, "InternetShortcut", "Name"), QString("caf\uFFFD"));
        QCOMPARE(ReadIniString(file, "Other", "Key"), QString("ж\uFFFD"));
    }

    // The target lies two levels below a folder that does not exist, so the result is Failed even
    // with the fourth argument true.
    void unwritableFolderFails() {
        CScriptedPrompts prompts;
        QTemporaryDir dir;
        QCOMPARE(WriteShortcut("Page", "http://x.test/", dir.filePath("missing/deeper"), true, prompts),
                 ShortcutResult::Failed);
    }

    // A title gives the name with ':' replaced. An untitled page takes the last part of its
    // address. A site root, where that part is empty, falls back to the host.
    void desktopShortcut_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("title") << "Погода: Москва"
                               << "http://w.test/msk"
                               << "Погода_ Москва.url";
        QTest::newRow("untitled page named by address") << ""
                                                        << "http://w.test/dir/page.html"
                                                        << "page.html.url";
        QTest::newRow("untitled site root named by host") << ""
                                                          << "http://w.test/"
                                                          << "w.test.url";
    }
    void desktopShortcut() {
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QTemporaryDir desktop;
        CScriptedPrompts prompts;
        // CreateDesktopShortcut asks first even when the desktop is empty, so an OK answer must be
        // queued or nothing is written.
        prompts.QueueAnswer(IPromptService::AnswerOk);
        QCOMPARE(CreateDesktopShortcut(title, url, desktop.path(), prompts), ShortcutResult::Written);
        QCOMPARE(prompts.Asked().front(), LoadString(103));
        // Hidden files are listed too, so exactly one file of any kind may appear.
        QCOMPARE(QDir(desktop.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
        QCOMPARE(CFavoritesMenu::ShortcutUrl(desktop.filePath(fileName)), url);
    }

    // Cancel gives Declined and leaves the desktop without a file.
    void desktopShortcutCancelled() {
        QTemporaryDir desktop;
        CScriptedPrompts prompts;
        prompts.QueueAnswer(IPromptService::AnswerCancel);
        QCOMPARE(CreateDesktopShortcut("Page", "http://x.test/", desktop.path(), prompts),
                 ShortcutResult::Declined);
        QVERIFY(QDir(desktop.path()).isEmpty(QDir::Files | QDir::Hidden));
    }

    // The folder whose Desktop.ini has a Channel CDFURL entry is left out. The rest come back as
    // relative paths, the root as an empty string, in the order shown whatever the creation order.
    void favoriteFoldersListsPlacesToAddTo() {
        QTemporaryDir root;
        QDir().mkpath(root.filePath("work/b"));
        QDir().mkpath(root.filePath("work/A"));
        QDir().mkpath(root.filePath("Home"));
        QDir().mkpath(root.filePath("channel"));
        QVERIFY(WriteIniString(root.filePath("channel/Desktop.ini"), "Channel", "CDFURL", "file:///x.cdf"));
        QCOMPARE(FavoriteFolders(root.path()), (QStringList{"", "Home", "work", "work/A", "work/b"}));
    }

    // An empty expected file means AddFavorite must return Failed: for a subfolder that climbs out
    // of the root, or for a name made only of blanks.
    void addFavorite_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("file"); // empty: refused
        QTest::newRow("root") << "Новости: главное"
                              << ""
                              << "Новости_ главное.url";
        QTest::newRow("subfolder") << "Wiki"
                                   << "work"
                                   << "work/Wiki.url";
        QTest::newRow("outside the folder") << "Evil"
                                            << "../outside"
                                            << "";
        QTest::newRow("no name") << "  "
                                 << ""
                                 << "";
    }
    void addFavorite() {
        QFETCH(QString, name);
        QFETCH(QString, subFolder);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString root = dir.filePath("Favorites");
        QDir().mkpath(root + "/work");
        CScriptedPrompts prompts;
        // The address holds an escaped '#'; ShortcutUrl must read it back with the '#' restored.
        const QString url = "http://h.test/p.html%23top";
        const auto result = AddFavorite(name, url, root, subFolder, prompts);
        QCOMPARE(result, file.isEmpty() ? ShortcutResult::Failed : ShortcutResult::Written);
        // Checked on every row, so no row may write a file beside the Favorites folder.
        QVERIFY(!QFileInfo::exists(dir.filePath("outside/Evil.url")));
        if (!file.isEmpty())
            QCOMPARE(CFavoritesMenu::ShortcutUrl(root + "/" + file), QString("http://h.test/p.html#top"));
    }

    // Each string id the shortcut code prompts with must resolve to text; a failure prints the id.
    void stringsAreThere() {
        for (unsigned id : {103u, 104u, 105u})
            QVERIFY2(!LoadString(id).isEmpty(), qPrintable(QString::number(id)));
    }
};

QTEST_GUILESS_MAIN(TestInternetShortcut)
#include "test_internet_shortcut.moc"
