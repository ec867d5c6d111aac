/*
 * Tests the open-page dialog against a registry that is fresh for each case. Typed addresses saved
 * with CTypedUrlList are read back into the address combo box. The OK button follows whether the
 * box holds any text. The browse button goes through a file chooser the test injects. DialogFilter
 * turns string-table entries into Qt file-dialog filter strings.
 */
#include <browser/TypedUrlList.h>
#include <lingwin/StringTable.h>
#include <platform/Registry.h>
#include <ui/dialogs/FileFilter.h>
#include <ui/dialogs/OpenPageDialog.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lingwin;

class TestOpenPageDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CRegistry> m_registry;

    // Matches the browse button by its exact label, mnemonic ampersand included. It returns null
    // when nothing matches, which the caller checks with QVERIFY.
    QPushButton* Browse(COpenPageDialog& dialog) {
        for (auto* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "&Обзор...")
                return b;
        return nullptr;
    }

private Q_SLOTS:
    // Runs before every test function, so each case gets a new temporary directory. The registry's
    // two backing files live inside it and go away with it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_registry = std::make_unique<CRegistry>(m_dir->filePath("user.reg"), m_dir->filePath("system.reg"));
    }

    void typedAddressesOfferedSortedAndOkFollowsText() {
        CTypedUrlList typed;
        typed.Add("http://b.test/");
        typed.Add("http://a.test/");
        typed.Add("http://c.test/");
        QCOMPARE(typed.Save(*m_registry), LONG(ERROR_SUCCESS));

        COpenPageDialog dialog(*m_registry);
        QComboBox* box = dialog.AddressBox();
        // The addresses were added as b, a, c, yet a comes first and c last: the dialog lists them
        // sorted. Its edit text starts empty, so OK starts disabled.
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QString("http://a.test/"));
        QCOMPARE(box->itemText(2), QString("http://c.test/"));
        QVERIFY(box->currentText().isEmpty());
        QVERIFY(!dialog.OkButton()->isEnabled());
        box->setEditText("  example.test/page?x=1 ");
        QVERIFY(dialog.OkButton()->isEnabled());
        QCOMPARE(dialog.Address(), QString("  example.test/page?x=1 ")); // exactly as typed
        box->setEditText(QString());
        QVERIFY(!dialog.OkButton()->isEnabled());
        // Picking a stored entry fills the edit text, so OK is enabled again.
        box->setCurrentIndex(1);
        QVERIFY(dialog.OkButton()->isEnabled());
    }

    void browsePutsTheFileIntoTheBox_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen") << "/tmp/page.html"
                                << "/tmp/page.html";
        // The chooser returns an empty string here, which the dialog treats as cancel. The box
        // keeps what was typed, and OK stays enabled.
        QTest::newRow("cancelled") << ""
                                   << "typed";
    }
    void browsePutsTheFileIntoTheBox() {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        COpenPageDialog dialog(*m_registry);
        dialog.AddressBox()->setEditText("typed");
        // Replaces the real file dialog with a lambda that returns this row's fetched value,
        // captured by reference.
        dialog.SetFileChooser([&](QWidget*) { return chosen; });
        QPushButton* browse = Browse(dialog);
        QVERIFY(browse);
        browse->click();
        QCOMPARE(dialog.Address(), expected);
        QVERIFY(dialog.OkButton()->isEnabled());
    }

    void filtersForTheFileDialog_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filter");
        // Each table entry must come out as a description and pattern pair followed by the
        // all-files pair, joined by Qt's ";;" separator.
        QTest::newRow("105") << LoadString(105) << "HTML файлы (*.htm *.html);;Все файлы (*.*)";
        QTest::newRow("108") << LoadString(108) << "Текстовые файлы (*.txt);;Все файлы (*.*)";
    }
    void filtersForTheFileDialog() {
        QFETCH(QString, table);
        QFETCH(QString, filter);
        QCOMPARE(DialogFilter(table), filter);
    }
};

QTEST_MAIN(TestOpenPageDialog)
#include "test_open_page_dialog.moc"
