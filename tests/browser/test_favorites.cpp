/*
 * Tests the favorites menu, which turns a folder tree into menu items with command ids. Subfolders
 * come first, then .url shortcuts, and a channel folder becomes a single item when its definition
 * yields a link. The menu object hands out ids from 50201 upward as top and folder menus are
 * built, keeps a lookup from id to item for navigation, and gives the disabled "(Empty)" entry
 * 50200. Web channel definitions are read only from the URL cache passed to the constructor.
 */
#include <browser/FavoritesMenu.h>
#include <platform/InetErrors.h>
#include <platform/Paths.h>
#include <platform/UrlCache.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace lingwin;

namespace {

// QVERIFY inside this void helper returns from it on failure and fails the running test. Missing
// parent folders are created first.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void WriteShortcutFile(const QString& path, const QString& url) {
    // The URL has to come from the InternetShortcut section; the BASEURL in the DEFAULT section
    // before it is a different address.
    WriteFile(path, "[DEFAULT]\r\nBASEURL=http://other.test/\r\n[InternetShortcut]\r\nURL=" + url.toUtf8() +
                        "\r\n");
}

QStringList Texts(const QList<CFavoriteMenuItem>& items) {
    QStringList texts;
    for (const auto& item : items)
        texts << item.text;
    return texts;
}

} // namespace

class TestFavorites : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString Root() const { return m_dir->filePath("Favorites"); }

    // A channel folder whose Desktop.ini names `cdfUrl`.
    void MakeChannel(const QString& name, const QString& cdfUrl) {
        WriteFile(Root() + "/" + name + "/Desktop.ini",
                  "[.ShellClassInfo]\r\nIconIndex=0\r\n[Channel]\r\nCDFURL=" + cdfUrl.toUtf8() + "\r\n");
    }

private Q_SLOTS:
    // Runs before every test and data row, so each case starts with an empty Favorites folder.
    // Replacing the pointer deletes the previous temporary directory.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir().mkpath(Root());
    }

    // FavoritesFolder both returns the path below dataDir and creates the folder.
    void favoritesFolderIsMadeBelowTheDataFolder() {
        CPaths paths;
        paths.dataDir = m_dir->filePath("data");
        const QString folder = CFavoritesMenu::FavoritesFolder(paths);
        QCOMPARE(folder, paths.dataDir + "/Favorites");
        QVERIFY(QFileInfo(folder).isDir());
    }

    void emptyFolderShowsDisabledEmptyItem() {
        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        QCOMPARE(items.size(), 1);
        // The placeholder takes 50200, one below the first real id. It is disabled, has no
        // navigation target and is absent from the lookup.
        QCOMPARE(items[0].id, 50200u);
        QCOMPARE(items[0].text, QString("(Empty)"));
        QVERIFY(!items[0].enabled);
        QVERIFY(!CFavoritesMenu::IsCommandEnabled(50200));
        QVERIFY(menu.NavigationTarget(50200).isEmpty());
        QVERIFY(menu.Lookup(50200) == nullptr);
        // A folder that does not exist shows the same.
        QCOMPARE(Texts(menu.BuildTopMenu(m_dir->filePath("missing"))), QStringList{"(Empty)"});
    }

    void foldersComeFirstThenShortcuts() {
        WriteShortcutFile(Root() + "/b news.url", "http://b.test/");
        WriteShortcutFile(Root() + "/A search.url", "http://a.test/");
        WriteFile(Root() + "/notes.txt", "URL=http://not.shown/");
        QDir().mkpath(Root() + "/Zeta");
        QDir().mkpath(Root() + "/alpha");

        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        // Folders sort before shortcuts, and each group is ordered without regard to case ("alpha"
        // before "Zeta", "A search" before "b news"). notes.txt is left out even though it holds a
        // URL line.
        QCOMPARE(Texts(items), (QStringList{"alpha", "Zeta", "A search", "b news"}));
        for (int i = 0; i < items.size(); ++i) {
            // Ids follow display order one by one, starting at 50201.
            QCOMPARE(items[i].id, 50201u + unsigned(i));
            QVERIFY(items[i].enabled);
            QVERIFY(CFavoritesMenu::IsCommandEnabled(items[i].id));
        }
        QVERIFY(items[0].isFolder && items[1].isFolder);
        QCOMPARE(items[0].target, Root() + "/alpha");
        QVERIFY(menu.NavigationTarget(items[0].id).isEmpty()); // a folder never navigates
        QCOMPARE(menu.NavigationTarget(items[2].id), QString("http://a.test/"));
        QCOMPARE(menu.Lookup(items[3].id)->path, Root() + "/b news.url");
    }

    void shortcutNames_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        // The extension matches in any case and only the final ".url" is removed, so dots and
        // blanks inside the name stay.
        QTest::newRow("capital extension") << "Home.URL"
                                           << "Home";
        QTest::newRow("mixed extension") << "Home.Url"
                                         << "Home";
        QTest::newRow("several dots") << "www.example.com.url"
                                      << "www.example.com";
        QTest::newRow("dot and blank") << "v. 2.0 notes.url"
                                       << "v. 2.0 notes";
    }
    void shortcutNames() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        WriteShortcutFile(Root() + "/" + file, "http://x.test/");
        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        QCOMPARE(Texts(items), QStringList{text});
        QCOMPARE(items[0].target, QString("http://x.test/"));
    }

    void shortcutUrl_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("isOwnPath");
        QTest::addColumn<QString>("url");
        // The URL key is looked up in the InternetShortcut section, with section and key names
        // matched in any case and blanks around '=' trimmed. A .url file without that key gives
        // its own path, and a file with another extension gives empty text.
        QTest::newRow("plain") << "a.url" << QByteArray("[InternetShortcut]\nURL=http://a.test/x?y=1\n")
                               << false << "http://a.test/x?y=1";
        QTest::newRow("section and key in other case")
            << "b.url" << QByteArray("[internetshortcut]\r\nurl = http://b.test/\r\n") << false
            << "http://b.test/";
        QTest::newRow("no URL opens itself")
            << "c.url" << QByteArray("[InternetShortcut]\nIconIndex=1\n") << true << "";
        QTest::newRow("URL in another section")
            << "d.url" << QByteArray("[Other]\nURL=http://no.test/\n") << true << "";
        QTest::newRow("not a shortcut")
            << "e.txt" << QByteArray("[InternetShortcut]\nURL=http://no.test/\n") << false << "";
    }
    void shortcutUrl() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, isOwnPath);
        QFETCH(QString, url);
        const QString path = Root() + "/" + file;
        WriteFile(path, content);
        QCOMPARE(CFavoritesMenu::ShortcutUrl(path), isOwnPath ? path : url);
    }

    void shortPathIsNoShortcut() {
        // Eight characters or fewer cannot hold a name and ".url".
        QVERIFY(CFavoritesMenu::ShortcutUrl("/a/b.url").isEmpty());
    }

    void subfolderIsFilledWhenOpenedAndNumberingGoesOn() {
        QDir().mkpath(Root() + "/Work/Empty");
        WriteShortcutFile(Root() + "/Work/Wiki.url", "http://wiki.test/");
        WriteShortcutFile(Root() + "/Top.url", "http://top.test/");

        CFavoritesMenu menu;
        const auto top = menu.BuildTopMenu(Root());
        QCOMPARE(Texts(top), (QStringList{"Work", "Top"}));
        QVERIFY(top[0].isFolder);

        // A submenu is built from the folder item's target only when it is opened. Its ids
        // continue after the last id handed out, so top-menu items and submenu items can all be
        // looked up together.
        const auto work = menu.BuildFolderMenu(menu.Lookup(top[0].id)->target);
        QCOMPARE(Texts(work), (QStringList{"Empty", "Wiki"}));
        QCOMPARE(work[0].id, top.last().id + 1);
        QCOMPARE(menu.NavigationTarget(work[1].id), QString("http://wiki.test/"));
        // Entries of the top menu stay valid while submenus open.
        QCOMPARE(menu.NavigationTarget(top[1].id), QString("http://top.test/"));

        const auto empty = menu.BuildFolderMenu(work[0].target);
        QCOMPARE(Texts(empty), QStringList{"(Empty)"});
        // An empty subfolder gets the 50200 placeholder and uses up no id.
        QCOMPARE(empty[0].id, 50200u);

        // Opening the same folder again gives new ids; a new top menu starts over.
        const auto again = menu.BuildFolderMenu(work[0].target.section('/', 0, -2));
        QCOMPARE(again[0].id, work.last().id + 1);
        QCOMPARE(menu.BuildTopMenu(Root())[0].id, 50201u);
        QVERIFY(menu.Lookup(again[0].id) == nullptr);
    }

    // A channel folder becomes one navigable item only when the whole definition parses as XML and
    // the root element has an HREF. An HREF only on a child, text that is not XML, or XML broken
    // after the root leaves it a plain folder.
    void channelWithLocalDefinitionIsOneItem_data() {
        QTest::addColumn<QByteArray>("definition");
        QTest::addColumn<QString>("expected"); // empty: shown as a plain folder
        QTest::newRow("root HREF") << QByteArray(
                                          "<?xml version=\"1.0\"?>\n<CHANNEL HREF=\"http://channel.test/\" "
                                          "BASE=\"http://b.test/\"><ITEM HREF=\"http://item.test/\"/>"
                                          "</CHANNEL>")
                                   << "http://channel.test/";
        QTest::newRow("HREF only on a child")
            << QByteArray("<CHANNEL><ITEM HREF=\"http://item.test/\"/></CHANNEL>") << "";
        QTest::newRow("not XML") << QByteArray("this is not a channel") << "";
        QTest::newRow("broken after the root")
            << QByteArray("<CHANNEL HREF=\"http://channel.test/\"><ITEM></CHANNEL>") << "";
    }
    void channelWithLocalDefinitionIsOneItem() {
        QFETCH(QByteArray, definition);
        QFETCH(QString, expected);
        const QString cdf = m_dir->filePath("defs/my channel.cdf");
        WriteFile(cdf, definition);
        // CDFURL is a fully encoded file URL, so the blank in "my channel.cdf" appears as %20 and
        // has to be decoded before the file can be opened.
        MakeChannel("News channel", QUrl::fromLocalFile(cdf).toString(QUrl::FullyEncoded));

        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        QCOMPARE(Texts(items), QStringList{"News channel"});
        // Either way, the item keeps the channel folder as its path.
        QCOMPARE(items[0].isFolder, expected.isEmpty());
        QCOMPARE(items[0].path, Root() + "/News channel");
        QCOMPARE(menu.NavigationTarget(items[0].id), expected);
    }

    void channelOnTheWebComesOnlyFromTheCache() {
        const QString web = "http://channels.test/news.cdf";
        MakeChannel("Web channel", web);

        // Without a cache, or with a cache lacking this address, a web channel stays a folder.
        // ReadChannelHref then clears its output and returns INET_E_RESOURCE_NOT_FOUND.
        CFavoritesMenu noCache;
        QVERIFY(noCache.BuildTopMenu(Root())[0].isFolder);
        QString href = "left over";
        QCOMPARE(noCache.ReadChannelHref(web, href), INET_E_RESOURCE_NOT_FOUND);
        QVERIFY(href.isEmpty());

        CUrlCache cache(m_dir->filePath("cache"));
        CFavoritesMenu notCached(&cache);
        QVERIFY(notCached.BuildTopMenu(Root())[0].isFolder);

        // CreateDownloadFile gives a file to write into, and Store records it under the entry's
        // address. After that, the cached definition's root HREF is used.
        const QString download = cache.CreateDownloadFile();
        WriteFile(download, "<CHANNEL HREF=\"http://cached.test/\"></CHANNEL>");
        CUrlCacheEntry entry;
        entry.strUrl = web;
        entry.strContentType = "application/x-cdf";
        QCOMPARE(cache.Store(download, entry), S_OK);
        CFavoritesMenu cached(&cache);
        const auto items = cached.BuildTopMenu(Root());
        QVERIFY(!items[0].isFolder);
        QCOMPARE(items[0].target, QString("http://cached.test/"));
    }

    void desktopIniWithoutChannelIsPlainFolder() {
        // An empty CDFURL counts as no channel.
        WriteFile(Root() + "/Styled/Desktop.ini",
                  "[.ShellClassInfo]\r\nIconResource=x\r\n[Channel]\r\nCDFURL=\r\n");
        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        QCOMPARE(Texts(items), QStringList{"Styled"});
        QVERIFY(items[0].isFolder);
    }

    void idsStopAt51199() {
        // 1000 shortcuts: the last fits at 51199 only when one is left out.
        for (int i = 0; i < 1000; ++i)
            WriteShortcutFile(Root() + QString("/s%1.url").arg(i, 4, 10, QChar('0')),
                              QString("http://s%1.test/").arg(i));
        CFavoritesMenu menu;
        const auto items = menu.BuildTopMenu(Root());
        // Ids from 50201 to 51199 leave room for 999 items, so the thousandth shortcut is dropped.
        // Zero-padded names keep the sort numeric, which makes s0998 the last item shown.
        QCOMPARE(items.size(), 999);
        QCOMPARE(items.first().id, 50201u);
        QCOMPARE(items.last().id, 51199u);
        QCOMPARE(items.last().text, QString("s0998"));
        // 51200 lies past the range, so it is neither a favorites command nor known to the lookup.
        QVERIFY(!CFavoritesMenu::IsFavoriteCommand(51200));
        QVERIFY(menu.Lookup(51200) == nullptr);
        // Once full, a submenu adds nothing, and says so by being empty rather than "(Empty)".
        QVERIFY(menu.BuildFolderMenu(Root()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFavorites)
#include "test_favorites.moc"
