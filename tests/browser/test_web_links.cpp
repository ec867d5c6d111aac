/*
 * Checks that CWebLinks builds its list from values of the WebLinks key shaped "name;address", and
 * that Find maps a command id back to an item.
 */
#include <browser/WebLinks.h>
#include <platform/RegistryKey.h>

#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestWebLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linksFromTheirKey() {
        QTemporaryDir dir;
        CRegistry registry(dir.filePath("user.reg"), dir.filePath("system.reg"));
        CWebLinks links;
        links.Load(registry);
        QVERIFY(links.Links().isEmpty()); // no key: an empty submenu

        CRegistryKey key(registry);
        QVERIFY(key.Create(HKEY::Null, "WebLinks"));
        key.WriteString("1", "Сайт программы;http://example.org/lingwin/");
        key.WriteString("2", "Без адреса;");
        key.WriteString("3", "no separator");
        // Only the first ";" splits, so the address keeps the later semicolons.
        key.WriteString("5", "Пятая;http://example.org/5;with;more");
        // Number 50 gives no item; the three kept items are 1, 2 and 5, in that order.
        key.WriteString("50", "Too far;http://example.org/50");
        links.Load(registry);
        QCOMPARE(links.Links().size(), 3);
        QCOMPARE(links.Links()[0].name, QStringLiteral("Сайт программы"));
        QCOMPARE(links.Links()[1].address, QString()); // "Name;" has an empty address
        QCOMPARE(links.Links()[2].number, 5);
        QCOMPARE(links.Links()[2].address, QStringLiteral("http://example.org/5;with;more"));
        // Command ids are 51400 plus the item number: 51401 is item 1 and 51405 is item 5.
        QVERIFY(links.Find(51401));
        QVERIFY(!links.Find(51403)); // the value without ";" has no item
        QCOMPARE(links.Find(51405)->name, QStringLiteral("Пятая"));
        QVERIFY(!links.Find(51450));
    }
};

QTEST_GUILESS_MAIN(TestWebLinks)
#include "test_web_links.moc"
