/*
 * Checks CPageParamStore, which keeps a direction id and a template name for each page address in
 * an engine database file. A manual clock is handed to each store, so a test can age entries by
 * moving the clock forward instead of waiting. Stores made on the same database file share the
 * stored pages and the keep-days setting, and entries older than the kept days are dropped when
 * looked up. The last test gets the store from the component registry, to check that it uses the
 * engine's data folder and the clock it was given.
 */
#include <mt/ComponentRegistry.h>
#include <mt/EngineComponents.h>
#include <mt/PageParamStore.h>

#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;

namespace {

// A clock the test moves by hand.
struct CManualClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::function<QDateTime()> Fn() {
        // The function holds a pointer to this clock, so the clock must outlive every store given
        // it; moving now changes what each store sees.
        return [this] { return now; };
    }
};

// Each call makes a new database object on the same engine.db file in the folder.
std::shared_ptr<CEngineDatabase> Db(const QTemporaryDir& dir) {
    return std::make_shared<CEngineDatabase>(dir.filePath(QStringLiteral("engine.db")));
}

} // namespace

class TestPageParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storeReplacesAndLookupFindsAnyLetterCase() {
        QTemporaryDir dir;
        CManualClock clock;
        CPageParamStore store(Db(dir), clock.Fn());
        QVERIFY(!store.Lookup("http://example.test/a"));
        QCOMPARE(store.Store("http://Example.test/A", 0x10002, QStringLiteral("Медицина")), S_OK);
        auto p = store.Lookup("http://example.test/a");
        QVERIFY(p);
        QCOMPARE(p->Direction(), 0x10002);
        QCOMPARE(p->Template(), QStringLiteral("Медицина"));
        // Storing again for the same page replaces both values; an empty template is kept as
        // empty.
        QCOMPARE(store.Store("http://example.test/a", 0x20001, QString()), S_OK);
        p = store.Lookup("HTTP://EXAMPLE.TEST/A");
        QVERIFY(p);
        QCOMPARE(p->Direction(), 0x20001);
        QCOMPARE(p->Template(), QString());
        QVERIFY(!store.Lookup("http://example.test/b"));
        // An empty address is refused.
        QCOMPARE(store.Store(QString(), 1, "x"), E_INVALIDARG);
    }

    void entriesExpireAfterTheKeptDays_data() {
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("found");
        // keepDays 0 means the setting is left at its default of 7 days.
        QTest::newRow("default 7 days, 6 days old") << 0 << 6 * 24 << true;
        // The limit is inclusive: an entry exactly 7 days old is still found, and one hour more
        // drops it.
        QTest::newRow("default 7 days, exactly 7 days old") << 0 << 7 * 24 << true;
        QTest::newRow("default 7 days, 7 days and an hour old") << 0 << 7 * 24 + 1 << false;
        QTest::newRow("1 day, 23 hours old") << 1 << 23 << true;
        QTest::newRow("1 day, 25 hours old") << 1 << 25 << false;
        QTest::newRow("999 days, 998 days old") << 999 << 998 * 24 << true;
    }
    void entriesExpireAfterTheKeptDays() {
        QFETCH(int, keepDays);
        QFETCH(int, ageHours);
        QFETCH(bool, found);
        QTemporaryDir dir;
        CManualClock clock;
        CPageParamStore store(Db(dir), clock.Fn());
        if (keepDays)
            QCOMPARE(store.SetKeepDays(keepDays), S_OK);
        store.Store("http://a.test/", 0x10001, "t");
        clock.now = clock.now.addSecs(qint64(ageHours) * 3600);
        QCOMPARE(bool(store.Lookup("http://a.test/")), found);
        // An expired entry is purged, not only hidden: a longer keep does not bring it back.
        if (!found) {
            // 999 is accepted as a keep value.
            QCOMPARE(store.SetKeepDays(999), S_OK);
            QVERIFY(!store.Lookup("http://a.test/"));
        }
    }

    void keepDaysHasARange() {
        QTemporaryDir dir;
        CManualClock clock;
        CPageParamStore store(Db(dir), clock.Fn());
        QCOMPARE(store.GetKeepDays(), 7);
        // Only 1 to 999 days are accepted; a refused value leaves the setting unchanged.
        QCOMPARE(store.SetKeepDays(0), E_INVALIDARG);
        QCOMPARE(store.SetKeepDays(1000), E_INVALIDARG);
        QCOMPARE(store.SetKeepDays(-5), E_INVALIDARG);
        QCOMPARE(store.GetKeepDays(), 7);
        QCOMPARE(store.SetKeepDays(30), S_OK);
        // Kept with the data: another store object on the same file sees it.
        CPageParamStore other(Db(dir), clock.Fn());
        QCOMPARE(other.GetKeepDays(), 30);
    }

    void clearAllForgetsEveryPage() {
        QTemporaryDir dir;
        CManualClock clock;
        CPageParamStore store(Db(dir), clock.Fn());
        store.Store("http://a.test/", 1, "a");
        store.Store("http://b.test/", 2, "b");
        // A second store object on the same file sees the first one's pages, and its ClearAll
        // removes them for both.
        CPageParamStore other(Db(dir), clock.Fn());
        QVERIFY(other.Lookup("http://b.test/"));
        QCOMPARE(other.ClearAll(), S_OK);
        QVERIFY(!store.Lookup("http://a.test/"));
        QVERIFY(!store.Lookup("http://b.test/"));
    }

    void registeredStoreUsesTheEngineDataAndClock() {
        QTemporaryDir dir;
        CManualClock clock;
        CComponentRegistry registry;
        CEngineConfig config;
        config.dataDir = dir.path();
        // The registry's store must use config.dataDir for engine.db and the given clock for
        // expiry.
        RegisterEngineComponents(registry, config, clock.Fn());
        auto store = registry.Create<IPageParamStore>(QLatin1String(kPageParamsClass));
        QVERIFY(store);
        store->Store("http://a.test/", 5, "x");
        QVERIFY(QFile::exists(dir.filePath("engine.db")));
        // Eight days is past the default keep of 7 days, so the entry must be gone.
        clock.now = clock.now.addDays(8);
        QVERIFY(!store->Lookup("http://a.test/"));
    }
};

QTEST_GUILESS_MAIN(TestPageParams)
#include "test_page_params.moc"
