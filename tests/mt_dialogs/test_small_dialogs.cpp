/*
 * Tests three smaller dialogs of CEngineDialogs: the font substitution table over a fake that logs
 * each write, the web search prompt, and the About box with and without a direction count. Font
 * edits stay in the table and reach the fake only when OK passes the row checks. Each test checks
 * after the call that its OnModal callback ran.
 */
#include "DialogDriver.h"
#include "FakeEngine.h"

#include <mt/EngineVersions.h>
#include <mt/dialogs/EngineDialogs.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Returns the combo box in a table cell, or nullptr when the cell holds some other widget or none.
QComboBox* Cell(QTableWidget* table, int row, int column) {
    return qobject_cast<QComboBox*>(table->cellWidget(row, column));
}

// Three family/substitute pairs shown in this order, so row 1 is Times New Roman.
std::vector<CFontSubstitution> StartingFonts() {
    return {{"Arial", "Liberation Sans"}, {"Times New Roman", "DejaVu Serif"}, {"Verdana", "DejaVu Sans"}};
}

} // namespace

// The font substitution table, the web search text and the About box.
class TestSmallDialogs : public QObject {
    Q_OBJECT

    dialogs::CEngineDialogs m_dialogs{[] { return nullptr; }};

    // Changes Arial's substitute, removes Times New Roman, adds Courier.
    static void EditFonts(QDialog* d) {
        auto* table = Find<QTableWidget>(d, "fontTable");
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(Cell(table, 1, 0)->currentText(), QString("Times New Roman"));
        // The substitute combo is editable, so names can be typed, not only picked.
        QVERIFY(Cell(table, 0, 1)->isEditable());
        Cell(table, 0, 1)->setCurrentText("DejaVu Sans");
        table->selectRow(1);
        QVERIFY(Click(d, "removeButton"));
        QVERIFY(Click(d, "addButton"));
        // Removing one row and adding one leaves three, with the new empty row last at index 2.
        QCOMPARE(table->rowCount(), 3);
        Cell(table, 2, 0)->setCurrentText("Courier");
        Cell(table, 2, 1)->setCurrentText("Liberation Mono");
    }

private Q_SLOTS:
    void fontTableWritesOnOkOnly_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("writes");
        // OK writes the removal first, then a set for each changed or new row; Verdana is
        // unchanged and is not rewritten. Cancel writes nothing.
        QTest::newRow("OK") << true
                            << QStringList{"remove Times New Roman", "set Arial=DejaVu Sans",
                                           "set Courier=Liberation Mono"};
        QTest::newRow("cancel") << false << QStringList();
    }
    void fontTableWritesOnOkOnly() {
        QFETCH(bool, accept);
        QFETCH(QStringList, writes);
        CFakeFontSubstitutions fonts;
        fonts.list = StartingFonts();
        auto ran = OnModal([&](QDialog* d) {
            EditFonts(d);
            // Nothing is written while the dialog is still open.
            QVERIFY(fonts.writes.isEmpty());
            QVERIFY(Click(d, accept ? "okButton" : "cancelButton"));
        });
        QCOMPARE(m_dialogs.ShowFontSubstitution(fonts), S_OK);
        QVERIFY(*ran);
        QCOMPARE(fonts.writes, writes);
        const std::vector<CFontSubstitution> edited = {
            {"Arial", "DejaVu Sans"}, {"Verdana", "DejaVu Sans"}, {"Courier", "Liberation Mono"}};
        // The fake's list shows the edits only when OK was pressed.
        QCOMPARE(fonts.list, accept ? edited : StartingFonts());
    }

    void fontTableRefusesIncompleteRows_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("substitute");
        QTest::addColumn<QString>("message");
        // The added row is index 3, shown to the user as row 4; "arial" matches the existing Arial
        // despite its case, so it counts as a duplicate, and the message quotes it as typed.
        QTest::newRow("no substitute") << "Tahoma"
                                       << ""
                                       << "Строка 4: укажите оба шрифта или удалите строку.";
        QTest::newRow("no family") << ""
                                   << "Tahoma"
                                   << "Строка 4: укажите оба шрифта или удалите строку.";
        QTest::newRow("twice") << "arial"
                               << "Tahoma"
                               << "Шрифт «arial» указан дважды.";
    }
    void fontTableRefusesIncompleteRows() {
        QFETCH(QString, family);
        QFETCH(QString, substitute);
        QFETCH(QString, message);
        CFakeFontSubstitutions fonts;
        fonts.list = StartingFonts();
        auto ran = OnModal([&](QDialog* d) {
            auto* table = Find<QTableWidget>(d, "fontTable");
            QVERIFY(Click(d, "addButton"));
            Cell(table, 3, 0)->setCurrentText(family);
            Cell(table, 3, 1)->setCurrentText(substitute);
            QVERIFY(Click(d, "okButton"));
            QVERIFY(d->isVisible());
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), message);
            // The bad row is kept so it can be fixed.
            QCOMPARE(table->rowCount(), 4);
            QVERIFY(Click(d, "cancelButton"));
        });
        m_dialogs.ShowFontSubstitution(fonts);
        QVERIFY(*ran);
        QVERIFY(fonts.writes.isEmpty());
    }

    void searchText_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("search") << true;
        QTest::newRow("cancel") << false;
    }
    void searchText() {
        QFETCH(bool, accept);
        auto ran = OnModal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QString("Поиск в Web"));
            QCOMPARE(Find<QLabel>(d, "directionLabel")->text(), QString("Английский - Испанский"));
            auto* text = Find<QLineEdit>(d, "textEdit");
            QCOMPARE(text->text(), QString("old maps"));
            text->setText("  ");
            QVERIFY(!Click(d, "okButton")); // nothing to search for
            // Surrounding spaces are trimmed from the text handed back.
            text->setText(" old sea maps ");
            QVERIFY(Click(d, accept ? "okButton" : "cancelButton"));
        });
        QString text = "old maps";
        // confirmed starts opposite to the expected answer, so the check proves the dialog set it.
        bool confirmed = !accept;
        QCOMPARE(m_dialogs.AskSearchText("Английский - Испанский", &text, &confirmed), S_OK);
        QVERIFY(*ran);
        QCOMPARE(confirmed, accept);
        // Cancel leaves the caller's text as it was.
        QCOMPARE(text, QString(accept ? "old sea maps" : "old maps"));
    }

    void aboutListsTheComponents() {
        dialogs::CEngineDialogs withCount([] { return nullptr; });
        // Only this instance has a direction count, so the label must show only for it, with 7 in
        // its text.
        withCount.SetDirectionCount([] { return 7; });
        for (auto* dialogs : {&m_dialogs, &withCount}) {
            auto ran = OnModal([&](QDialog* d) {
                auto* list = Find<QTreeWidget>(d, "componentList");
                const auto components = EngineComponentVersions();
                // One row per component from EngineComponentVersions; the first carries name,
                // description and version in columns 0 to 2.
                QCOMPARE(list->topLevelItemCount(), int(components.size()));
                QCOMPARE(list->topLevelItem(0)->text(0), components[0].name);
                QCOMPARE(list->topLevelItem(0)->text(1), components[0].description);
                QCOMPARE(list->topLevelItem(0)->text(2), components[0].version);
                auto* count = Find<QLabel>(d, "directionCountLabel");
                QCOMPARE(count->isVisibleTo(d), dialogs == &withCount);
                if (dialogs == &withCount)
                    QCOMPARE(count->text(), QString("Установлено направлений перевода: 7"));
                QVERIFY(Click(d, "okButton"));
            });
            QCOMPARE(dialogs->About(), S_OK);
            QVERIFY(*ran);
        }
    }
};

QTEST_MAIN(TestSmallDialogs)
#include "test_small_dialogs.moc"
