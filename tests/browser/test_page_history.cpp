/*
 * Checks CPageHistory, a list of visited addresses with a cursor, and CHistoryMenu, which turns
 * that list into numbered menu items and turns a chosen id back into a move. Visit adds page1 to
 * pageN in order, leaving the cursor on the last. Adding while behind the end keeps the list when
 * the address equals the entry under the cursor; otherwise it drops every forward entry and
 * appends. Back item ids start at 50000 and Forward item ids at 50100, and item i is i+1 steps
 * away.
 */
#include <browser/HistoryMenu.h>
#include <browser/PageHistory.h>

#include <QTest>

using namespace lingwin;

namespace {

QString Page(int n) {
    return QStringLiteral("http://host.test/page%1.html").arg(n);
}

// Returns the history with its cursor on Page(count).
CPageHistory Visit(int count) {
    CPageHistory history;
    for (int i = 1; i <= count; ++i)
        history.Add(Page(i));
    return history;
}

} // namespace

class TestPageHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backTwiceThenNewPageDropsForwardEntries() {
        CPageHistory history = Visit(3);
        QVERIFY(history.Back());
        QVERIFY(history.Back());
        QCOMPARE(history.Current(), Page(1));
        QVERIFY(!history.CanGoBack());
        QVERIFY(history.CanGoForward());
        QStringList forward;
        QVERIFY(history.ListForward(forward));
        QCOMPARE(forward, QStringList({Page(2), Page(3)}));

        // The page reached by Back completes: the list stays a cursor over the same pages.
        history.Add(Page(1));
        QCOMPARE(history.Entries(), QStringList({Page(1), Page(2), Page(3)}));

        // Adding a different page at index 0 discards Page(2) and Page(3) before appending.
        history.Add(Page(4));
        QCOMPARE(history.Entries(), QStringList({Page(1), Page(4)}));
        QCOMPARE(history.Current(), Page(4));
        QVERIFY(!history.CanGoForward());
        QVERIFY(history.CanGoBack());
    }

    // Only a repeat of the current entry is merged; Page(1) after Page(2) is a new entry.
    void sameAddressTwiceIsOneEntryUnlessAnotherCameBetween() {
        CPageHistory history;
        history.Add(Page(1));
        history.Add(Page(1));
        QCOMPARE(history.Count(), 1);
        history.Add(Page(2));
        history.Add(Page(1));
        QCOMPARE(history.Entries(), QStringList({Page(1), Page(2), Page(1)}));
    }

    // Addresses compare case-sensitively, so both spellings are kept.
    void addressesDifferingInCaseAreDifferentEntries() {
        CPageHistory history;
        history.Add(QStringLiteral("http://host.test/Page.html"));
        history.Add(QStringLiteral("http://host.test/page.html"));
        QCOMPARE(history.Count(), 2);
        QCOMPARE(history.Current(), QStringLiteral("http://host.test/page.html"));
    }

    // An empty address neither adds an entry nor moves the cursor; an empty history reports index
    // -1.
    void emptyAddressesAreIgnored() {
        CPageHistory history;
        history.Add(QString());
        QCOMPARE(history.Count(), 0);
        QCOMPARE(history.CurrentIndex(), -1);
        history.Add(Page(1));
        history.Add(QString());
        QCOMPARE(history.Entries(), QStringList({Page(1)}));
    }

    void movingPastEitherEndFailsAndStaysThere() {
        CPageHistory empty;
        QVERIFY(!empty.Back());
        QVERIFY(!empty.Forward());
        QVERIFY(!empty.CanGoBack());
        QVERIFY(!empty.CanGoForward());
        QCOMPARE(empty.Current(), QString());
        // With nothing on either side, ListBack and ListForward return false and leave the output
        // list as it was, so callers cannot rely on them to clear it.
        QStringList untouched{QStringLiteral("keep")};
        QVERIFY(!empty.ListBack(untouched));
        QVERIFY(!empty.ListForward(untouched));
        QCOMPARE(untouched, QStringList({QStringLiteral("keep")}));

        CPageHistory history = Visit(2);
        QVERIFY(!history.Forward());
        QCOMPARE(history.Current(), Page(2));
        QVERIFY(history.Back());
        QVERIFY(!history.Back());
        QCOMPARE(history.Current(), Page(1));
        QVERIFY(history.Forward());
        QCOMPARE(history.Current(), Page(2));
    }

    // With 30 pages and the cursor on page 30, Back lists the earlier pages nearest first, cut to
    // kMaxListed: 29 down to 10. After 29 steps back, Forward lists pages 2 through 21.
    void listsHoldTwentyNearestFirst() {
        CPageHistory history = Visit(30);
        QStringList back;
        QVERIFY(history.ListBack(back));
        QCOMPARE(back.size(), CPageHistory::kMaxListed);
        QCOMPARE(back.first(), Page(29));
        QCOMPARE(back.last(), Page(10));

        for (int i = 0; i < 29; ++i)
            QVERIFY(history.Back());
        QStringList forward;
        QVERIFY(history.ListForward(forward));
        QCOMPARE(forward.size(), CPageHistory::kMaxListed);
        QCOMPARE(forward.first(), Page(2));
        QCOMPARE(forward.last(), Page(21));
    }

    // Back item i has id 50000+i and shows Page(24-i). With the cursor on Page(1), Forward ids
    // 50100 to 50119 show Page(2) to Page(21).
    void menusHoldTwentyItemsWithIdsFromTheNearest() {
        CPageHistory history = Visit(25);
        const auto back = CHistoryMenu::Items(history, CHistoryMenu::EDirection::Back);
        QCOMPARE(back.size(), 20);
        for (int i = 0; i < back.size(); ++i) {
            QCOMPARE(back[i].nId, 50000u + unsigned(i));
            QCOMPARE(back[i].strText, Page(24 - i));
        }
        QVERIFY(CHistoryMenu::Items(history, CHistoryMenu::EDirection::Forward).isEmpty());

        for (int i = 0; i < 24; ++i)
            history.Back();
        const auto forward = CHistoryMenu::Items(history, CHistoryMenu::EDirection::Forward);
        QCOMPARE(forward.size(), 20);
        QCOMPARE(forward.first(), (CHistoryMenu::CItem{50100, Page(2)}));
        QCOMPARE(forward.last(), (CHistoryMenu::CItem{50119, Page(21)}));
        QVERIFY(CHistoryMenu::Items(history, CHistoryMenu::EDirection::Back).isEmpty());
    }

    void buttonsChooseTheirMenus() {
        CHistoryMenu::EDirection direction = CHistoryMenu::EDirection::Forward;
        QVERIFY(CHistoryMenu::DirectionOfButton(32821, direction));
        QCOMPARE(direction, CHistoryMenu::EDirection::Back);
        QVERIFY(CHistoryMenu::DirectionOfButton(32822, direction));
        QCOMPARE(direction, CHistoryMenu::EDirection::Forward);
        // Any id other than the two button ids returns false.
        QVERIFY(!CHistoryMenu::DirectionOfButton(32823, direction));
    }

    // Each id decodes to a step count. A count past either end stops at the first or last entry
    // instead of failing; ids outside both ranges load nothing and leave the cursor alone.
    void choosingAnItemMovesThatManySteps_data() {
        QTest::addColumn<int>("startBack"); // Back steps taken before the menu opens, from page 10
        QTest::addColumn<uint>("id");
        QTest::addColumn<int>("expectedPage"); // 0: nothing to load

        QTest::newRow("nearest back item is one step") << 0 << 50000u << 9;
        QTest::newRow("third back item is three steps") << 0 << 50002u << 7;
        // 50099 means 100 steps back from page 10; the move stops at page 1.
        QTest::newRow("back beyond the first entry stops there") << 0 << 50099u << 1;
        QTest::newRow("nearest forward item") << 5 << 50100u << 6;
        QTest::newRow("third forward item") << 5 << 50102u << 8;
        // 50150 means 51 steps forward from page 5; the move stops at page 10.
        QTest::newRow("forward beyond the last entry stops there") << 5 << 50150u << 10;
        QTest::newRow("id below the menus") << 0 << 49999u << 0;
        QTest::newRow("id between the menus and the favorites") << 0 << 50200u << 0;
    }
    void choosingAnItemMovesThatManySteps() {
        QFETCH(int, startBack);
        QFETCH(uint, id);
        QFETCH(int, expectedPage);
        CPageHistory history = Visit(10);
        for (int i = 0; i < startBack; ++i)
            QVERIFY(history.Back());
        const QString before = history.Current();

        const QString target = CHistoryMenu::Choose(history, id);
        if (expectedPage == 0) {
            QVERIFY(target.isEmpty());
            QCOMPARE(history.Current(), before);
        } else {
            QCOMPARE(target, Page(expectedPage));
            QCOMPARE(history.Current(), Page(expectedPage));
        }
        // Choosing moves the cursor but never adds or removes entries.
        QCOMPARE(history.Count(), 10);
    }

    // 50002 is the third Back item, 3 steps; 50119 is the twentieth Forward item, 20 steps; 50200
    // lies outside both ranges.
    void decodeGivesDirectionAndSteps() {
        CHistoryMenu::EDirection direction;
        int steps = 0;
        QVERIFY(CHistoryMenu::Decode(50002, direction, steps));
        QCOMPARE(direction, CHistoryMenu::EDirection::Back);
        QCOMPARE(steps, 3);
        QVERIFY(CHistoryMenu::Decode(50119, direction, steps));
        QCOMPARE(direction, CHistoryMenu::EDirection::Forward);
        QCOMPARE(steps, 20);
        QVERIFY(!CHistoryMenu::Decode(50200, direction, steps));
    }
};

QTEST_APPLESS_MAIN(TestPageHistory)
#include "test_page_history.moc"
