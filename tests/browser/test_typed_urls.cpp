/*
 * Covers CTypedUrlList, which loads addresses from values url1, url2 and onward of a TypedURLs
 * key, keeps them newest first and saves them back. Also covers AddressFromTyped and
 * CVisitedPages. Every test gets a fresh CRegistry over hive files in its own temporary folder.
 * Store writes values directly through CRegistryKey, and Stored enumerates them back as name=value
 * pairs, so loading and saving are each checked apart from the list.
 */
#include <browser/TypedUrlList.h>
#include <browser/VisitedPages.h>
#include <platform/RegistryKey.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace lingwin;

namespace {

QString Url(int n) {
    return QStringLiteral("http://site%1.test/").arg(n);
}

} // namespace

class TestTypedUrls : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CRegistry> m_registry;

    // The same path is used to build m_registry and to make the hive read-only.
    QString UserHive() const { return m_dir->filePath("user.reg"); }

    // Stores values url1..urlN under TypedURLs, skipping the numbers in `gaps`.
    void Store(int count, const QList<int>& gaps = {}) {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, "TypedURLs"));
        for (int i = 1; i <= count; ++i)
            if (!gaps.contains(i))
                QVERIFY(key.WriteString(QStringLiteral("url%1").arg(i), Url(i)));
    }

    // An absent key gives an empty list instead of a failure.
    QStringList Stored() const {
        QStringList urls;
        CRegistryKey key(*m_registry);
        if (!key.Open(HKEY::Null, "TypedURLs", KEY_READ))
            return urls;
        QString name;
        // The loop never increments index itself; it depends on EnumValue to advance it and to
        // return false after the last value.
        for (DWORD index = 0; key.EnumValue(index, name);)
            urls.append(name + QLatin1Char('=') + key.ReadString(name));
        return urls;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_registry = std::make_unique<CRegistry>(UserHive(), m_dir->filePath("system.reg"));
    }

    // What is typed into the address box: files that exist, web addresses
    // typed without their scheme, and what is neither.
    void typedAddresses_data() {
        QTest::addColumn<QString>("typed");
        // %1 in either column is replaced by the temporary folder before the call.
        QTest::addColumn<QString>("expected"); // %1: the working folder
        QTest::newRow("host, port and path") << "127.0.0.1:8780/doc/a.html" << "http://127.0.0.1:8780/doc/a.html";
        QTest::newRow("a domain") << "www.example.com" << "http://www.example.com";
        QTest::newRow("a full address") << "https://example.org/x?y=1" << "https://example.org/x?y=1";
        QTest::newRow("spaces around") << "  localhost:8080  " << "http://localhost:8080";
        // Names that resolve against the working folder become file addresses; "two words" is
        // taken as a file path too, though no such file exists.
        QTest::newRow("a file here") << "page.html" << "file://%1/page.html";
        QTest::newRow("a file below") << "./sub/inner.html" << "file://%1/sub/inner.html";
        QTest::newRow("a file by its path") << "%1/page.html" << "file://%1/page.html";
        QTest::newRow("about") << "about:blank" << "about:blank";
        QTest::newRow("words") << "two words" << "file://%1/two words";
    }
    void typedAddresses() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString folder = m_dir->path();
        QVERIFY(QDir(folder).mkpath("sub"));
        for (const char* name : {"page.html", "sub/inner.html"}) {
            QFile f(m_dir->filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(AddressFromTyped(typed.arg(folder), folder).toString(), expected.arg(folder));
    }

    // Load on a missing key returns false and also empties what Add had put in the list.
    void missingKeyGivesAnEmptyList() {
        CTypedUrlList list;
        list.Add(Url(1));
        QVERIFY(!list.Load(*m_registry));
        QCOMPARE(list.Count(), 0);
    }

    void twentyFiveStoredValuesLoadWhole() {
        Store(25);
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        QCOMPARE(list.Count(), 25);
        QCOMPARE(list.Items().first(), Url(1));
        QCOMPARE(list.Items().last(), Url(25));

        // Above the limit nothing is dropped: the limit acts only at exactly 20.
        list.Add(Url(100));
        list.Add(Url(101));
        QCOMPARE(list.Count(), 27);
        // New addresses go first, and the stored ones keep their order behind them.
        QCOMPARE(list.Items().first(), Url(101));
        QCOMPARE(list.Items().last(), Url(25));
    }

    // Loading reads url1, url2 and onward and stops at the first missing number: without url4,
    // three load; without url1, none load, yet Load still returns true.
    void aGapInTheNumberingEndsTheList_data() {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<int>("loaded");
        QTest::newRow("url4 missing") << QList<int>{4} << 3;
        QTest::newRow("url1 missing") << QList<int>{1} << 0;
        QTest::newRow("no gap") << QList<int>{} << 8;
    }
    void aGapInTheNumberingEndsTheList() {
        QFETCH(QList<int>, gaps);
        QFETCH(int, loaded);
        Store(8, gaps);
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        QCOMPARE(list.Count(), loaded);
        for (int i = 0; i < loaded; ++i)
            QCOMPARE(list.Items().at(i), Url(i + 1));
    }

    // An empty url3 ends the list just as a missing one would.
    void anEmptyValueEndsTheListToo() {
        Store(5);
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "TypedURLs"));
        QVERIFY(key.WriteString("url3", QString()));
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        QCOMPARE(list.Items(), QStringList({Url(1), Url(2)}));
    }

    // An address matching an entry except in case replaces that entry at the top, keeping the new
    // spelling.
    void aKnownAddressMovesToTheTopInAnyCase() {
        CTypedUrlList list;
        for (int i = 1; i <= 5; ++i)
            list.Add(Url(i));
        QCOMPARE(list.Items(), QStringList({Url(5), Url(4), Url(3), Url(2), Url(1)}));

        const QString shouted = Url(2).toUpper();
        QVERIFY(list.Add(shouted));
        QCOMPARE(list.Items(), QStringList({shouted, Url(5), Url(4), Url(3), Url(1)}));
        QVERIFY(list.Add(Url(1)));
        QCOMPARE(list.Items(), QStringList({Url(1), shouted, Url(5), Url(4), Url(3)}));
    }

    // At 19 the new address fits. At exactly 20 the oldest, Url(20), is dropped. At 21 nothing is
    // dropped and the list reaches 22.
    void theLimitDropsTheOldestOnlyAtExactlyTwenty_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("19 grows") << 19 << 20;
        QTest::newRow("20 stays") << 20 << 20;
        QTest::newRow("21 grows") << 21 << 22;
    }
    void theLimitDropsTheOldestOnlyAtExactlyTwenty() {
        QFETCH(int, before);
        QFETCH(int, after);
        Store(before);
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        list.Add(Url(999));
        QCOMPARE(list.Count(), after);
        QCOMPARE(list.Items().first(), Url(999));
        // The oldest goes only when the list was full.
        QCOMPARE(list.Items().contains(Url(before)), after > before);
    }

    // Re-adding an address already in a full list only moves it up; Url(19) becomes the last.
    void aKnownAddressAtTheLimitDropsNothing() {
        Store(20);
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        list.Add(Url(20));
        QCOMPARE(list.Count(), 20);
        QCOMPARE(list.Items().first(), Url(20));
        QCOMPARE(list.Items().last(), Url(19));
    }

    void emptyAddressesAreNotAdded() {
        CTypedUrlList list;
        QVERIFY(!list.Add(QString()));
        QCOMPARE(list.Count(), 0);
    }

    // Save deletes url3 to url8 as well as rewriting the key, numbering from url1 for the newest.
    void savingRewritesTheKeyNewestFirst() {
        Store(8);
        CTypedUrlList list;
        list.Add(Url(2));
        list.Add(Url(1));
        QCOMPARE(list.Save(*m_registry), ERROR_SUCCESS);
        // The eight old values are gone, not merely overwritten.
        QCOMPARE(Stored(), QStringList({"url1=" + Url(1), "url2=" + Url(2)}));

        // Loading what was saved gives back the same order.
        CTypedUrlList again;
        QVERIFY(again.Load(*m_registry));
        QCOMPARE(again.Items(), list.Items());
    }

    // After an empty list is saved the key still opens, with no values left.
    void savingAnEmptyListLeavesAnEmptyKey() {
        Store(3);
        CTypedUrlList list;
        QCOMPARE(list.Save(*m_registry), ERROR_SUCCESS);
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "TypedURLs", KEY_READ));
        QVERIFY(Stored().isEmpty());
    }

    // A read-only hive in a read-only folder must still load but refuse the save. Where the
    // process can write anyway, as access() shows, the folder's write bit is restored and the test
    // is skipped.
    void aReadOnlySettingsFileStillLoadsAndRefusesTheSave() {
        Store(3);
        QVERIFY(QFile::setPermissions(UserHive(), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner));
        if (::access(QFile::encodeName(UserHive()).constData(), W_OK) == 0) {
            QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running with rights that ignore file permissions");
        }
        CTypedUrlList list;
        QVERIFY(list.Load(*m_registry));
        QCOMPARE(list.Count(), 3);
        list.Add(Url(9));
        QVERIFY(list.Save(*m_registry) != ERROR_SUCCESS);
        // Write access is restored so the temporary folder can be removed at the end of the test.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        CTypedUrlList stored;
        QVERIFY(stored.Load(*m_registry));
        // The failed save left the three stored values as they were, with no Url(9).
        QCOMPARE(stored.Items(), QStringList({Url(1), Url(2), Url(3)}));
    }

    // The visited-pages list behind the history size: newest first, each
    // page once, and what no longer fits handed back to be forgotten.
    void visitedPagesFollowTheHistorySize() {
        // Limit 3; Add returns whatever falls off the end, and an empty address is ignored.
        CVisitedPages pages(3);
        QVERIFY(pages.Add("http://a/").isEmpty());
        QVERIFY(pages.Add("http://b/").isEmpty());
        QVERIFY(pages.Add("http://a/").isEmpty()); // moves up, no copy
        QVERIFY(pages.Add(QString()).isEmpty());
        QCOMPARE(pages.Items(), (QStringList{"http://a/", "http://b/"}));
        pages.Add("http://c/");
        // With a, b in the list, adding c gives c, a, b, and adding d pushes b out and returns it.
        QCOMPARE(pages.Add("http://d/"), QStringList{"http://b/"});
        QCOMPARE(pages.Items(), (QStringList{"http://d/", "http://c/", "http://a/"}));
        // Shrinking to one keeps d and returns the dropped entries oldest first: a, then c.
        QCOMPARE(pages.SetLimit(1), (QStringList{"http://a/", "http://c/"}));
        QCOMPARE(pages.SetLimit(0), QStringList{}); // never below one
        QCOMPARE(pages.Limit(), 1);
        pages.Clear();
        QVERIFY(pages.Items().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestTypedUrls)
#include "test_typed_urls.moc"
