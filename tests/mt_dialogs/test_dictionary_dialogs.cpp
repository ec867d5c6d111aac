/*
 * Drives the dictionary list dialog and the single-dictionary editor of CEngineDialogs through Qt
 * Test, against in-memory fakes seeded with English-Spanish and Russian-Ukrainian data. Each test
 * registers a callback with OnModal before calling the dialog method, because that call does not
 * return until the dialog is closed. The callback finds widgets by object name, then clicks and
 * types into them. The test then checks *ran, so a callback that never fired cannot pass silently.
 * Results are read back from the out parameter the dialog fills and from the fake store, which
 * keeps the dictionaries, their entries and the template's connections.
 */
#include "DialogDriver.h"
#include "FakeEngine.h"

#include <mt/EngineData.h>
#include <mt/dialogs/DialogSupport.h>
#include <mt/dialogs/EngineDialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Renders each top-level row as "name | kind", e.g. "Мой | пользовательский, подключён", so a
// whole list can be compared in one QCOMPARE in the tree's row order.
QStringList Rows(QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + " | " + list->topLevelItem(i)->text(1);
    return rows;
}

// Makes the exact-name match current; with no match, value(0) yields nullptr and the current item
// is cleared rather than left on the previous row.
void Select(QTreeWidget* list, const QString& name) {
    list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
}

// Collects "word translation" from columns 0 and 2 of the rows the search filter has not hidden,
// e.g. "dog perro"; columns 1 and 3 hold part of speech and gender.
QStringList VisibleWords(QTableWidget* table) {
    QStringList words;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->isRowHidden(row))
            words << table->item(row, 0)->text() + " " + table->item(row, 2)->text();
    }
    return words;
}

// Selects the row whose word column equals word; every row must have an item in column 0, since
// item() is dereferenced without a check.
void SelectWord(QTableWidget* table, const QString& word) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == word)
            table->selectRow(row);
    }
}

} // namespace

// The dictionaries of a direction and the editor of one dictionary.
class TestDictionaryDialogs : public QObject {
    Q_OBJECT

    dialogs::CEngineDialogs m_dialogs{[] { return nullptr; }};

private Q_SLOTS:
    // Both a system and a user dictionary must come back through the out parameter: the system one
    // carries number 0, the user ones their fake-assigned numbers, so "Второй" is 11 and "Мой" 12.
    void openHandsBackTheChosenDictionary_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<long>("number");
        QTest::addColumn<QString>("descriptor");
        // The fake numbers dictionaries from 11 on, in the order they were made.
        QTest::newRow("system") << "Английский - Испанский" << 0L << "Английский - Испанский";
        QTest::newRow("user") << "Мой" << 12L << "Мой";
    }
    void openHandsBackTheChosenDictionary() {
        QFETCH(QString, select);
        QFETCH(long, number);
        QFETCH(QString, descriptor);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QTreeWidget>(d, "dictionaryList");
            // The system dictionary comes first, then the user ones; the kind column also marks
            // the one connected to the template.
            QCOMPARE(Rows(list),
                     (QStringList{"Английский - Испанский | системный", "Второй | пользовательский",
                                  "Мой | пользовательский, подключён"}));
            Select(list, select);
            QVERIFY(Click(d, "openButton"));
        });
        std::shared_ptr<IDictionary> dictionary;
        // The call returns only after the callback has pressed Open, so the out parameter is
        // already filled when it is checked.
        QCOMPARE(m_dialogs.ShowDictionaries(settings, 0, &dictionary), S_OK);
        QVERIFY(*ran);
        QVERIFY(dictionary);
        QCOMPARE(dictionary->GetNumber(), number);
        QCOMPARE(dictionary->GetDescriptorText(), descriptor);
    }

    void createConnectAndOpen() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QTreeWidget>(d, "dictionaryList");
            auto* connected = Find<QCheckBox>(d, "connectedCheck");
            QVERIFY(!connected->isEnabled()); // the system dictionary is selected
            QVERIFY(Click(d, "createButton"));
            auto* name = Find<QLineEdit>(d, "nameEdit");
            // The duplicate check ignores case: "мой" clashes with the existing "Мой", the error
            // is shown inline and the name editor stays open.
            name->setText("мой");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), QString("Словарь «мой» уже есть."));
            QVERIFY(name->isVisibleTo(d));
            // Surrounding spaces are trimmed before saving, so both the list and the returned
            // descriptor read "Новый".
            name->setText("  Новый ");
            QVERIFY(Click(d, "nameSaveButton"));
            QVERIFY(!name->isVisibleTo(d));
            QCOMPARE(list->currentItem()->text(0), QString("Новый"));
            QVERIFY(connected->isEnabled());
            // A new dictionary starts disconnected; the checkbox text names the template, with &
            // marking the mnemonic letter.
            QVERIFY(!connected->isChecked());
            QCOMPARE(connected->text(), QString("По&дключён к шаблону «Общий»"));
            connected->click();
            // Ticking writes through to the store at once, appending the new name after the
            // already connected "Мой".
            QCOMPARE(*settings.Store().Connected("Общий"), (QStringList{"Мой", "Новый"}));
            QCOMPARE(list->currentItem()->text(1), QString("пользовательский, подключён"));
            QVERIFY(connected->isChecked());
            QVERIFY(Click(d, "openButton"));
        });
        std::shared_ptr<IDictionary> dictionary;
        m_dialogs.ShowDictionaries(settings, 0, &dictionary);
        QVERIFY(*ran);
        QVERIFY(dictionary);
        // Numbers follow creation order: 11 and 12 belong to the fixture's dictionaries, so the
        // first one made here gets 13.
        QCOMPARE(dictionary->GetNumber(), 13L);
        QCOMPARE(dictionary->GetDescriptorText(), QString("Новый"));
    }

    void enterInTheListOpensTheDictionary() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QTreeWidget>(d, "dictionaryList");
            Select(list, "Второй");
            // Return on the list acts like Open and closes the dialog.
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(!d->isVisible());
        });
        std::shared_ptr<IDictionary> dictionary;
        m_dialogs.ShowDictionaries(settings, 0, &dictionary);
        QVERIFY(*ran);
        QVERIFY(dictionary);
        QCOMPARE(dictionary->GetDescriptorText(), QString("Второй"));
    }

    void closeHandsBackNothing() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([](QDialog* d) { QVERIFY(Click(d, "closeButton")); });
        // The out parameter is seeded with a non-null descriptor, so the check below proves Close
        // clears it rather than leaving it alone.
        std::shared_ptr<IDictionary> dictionary = std::make_shared<CDictionaryDescriptor>(5, "x");
        m_dialogs.ShowDictionaries(settings, 0, &dictionary);
        QVERIFY(*ran);
        QVERIFY(!dictionary);
    }

    void renameAndDelete() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QTreeWidget>(d, "dictionaryList");
            Select(list, "Мой");
            // Esc in the name leaves the name, not the dialog.
            QVERIFY(Click(d, "renameButton"));
            // Esc cancels only the inline rename: the dialog stays up and the name field hides.
            QTest::keyClick(Find<QLineEdit>(d, "nameEdit"), Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QVERIFY(!Find<QLineEdit>(d, "nameEdit")->isVisibleTo(d));
            QVERIFY(Click(d, "renameButton"));
            // Rename pre-fills the field with the current name.
            QCOMPARE(Find<QLineEdit>(d, "nameEdit")->text(), QString("Мой"));
            Find<QLineEdit>(d, "nameEdit")->setText("Главный");
            QTest::keyClick(Find<QLineEdit>(d, "nameEdit"), Qt::Key_Return); // saves, does not open
            QVERIFY(d->isVisible());
            QCOMPARE(list->currentItem()->text(0), QString("Главный"));
            // The rename also updates the template's connection list, so the connection follows
            // the dictionary to its new name.
            QCOMPARE(*settings.Store().Connected("Общий"), QStringList{"Главный"});

            Select(list, "Второй");
            QVERIFY(Click(d, "deleteButton"));
            QVERIFY(Find<QWidget>(d, "confirmRow")->isVisibleTo(d));
            QCOMPARE(settings.Dicts().List().size(), 2); // not before the answer
            QVERIFY(Click(d, "confirmYesButton"));
            QCOMPARE(settings.Dicts().List(), QStringList{"Главный"});
            // Only the confirmation deletes; afterwards the list holds the system row and
            // "Главный", two rows.
            QCOMPARE(Rows(list).size(), 2);
            QVERIFY(Click(d, "closeButton"));
        });
        std::shared_ptr<IDictionary> dictionary;
        m_dialogs.ShowDictionaries(settings, 0, &dictionary);
        QVERIFY(*ran);
    }

    void renameTheEngineLacksIsToldInline() {
        auto store = EnglishSpanish();
        // With renaming off the fake refuses renames, so the engine's refusal must surface as an
        // inline message that names the old dictionary.
        store->renaming = false;
        CFakeSettings settings(store);
        auto ran = OnModal([&](QDialog* d) {
            Select(Find<QTreeWidget>(d, "dictionaryList"), "Мой");
            QVERIFY(Click(d, "renameButton"));
            Find<QLineEdit>(d, "nameEdit")->setText("Главный");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(),
                     QString("Не удалось переименовать словарь «Мой». Эта операция пока недоступна в модуле "
                             "перевода."));
            QVERIFY(d->isVisible());
            // The typed name survives the failure, so the user can retry or close.
            QCOMPARE(Find<QLineEdit>(d, "nameEdit")->text(), QString("Главный"));
            QVERIFY(Click(d, "closeButton"));
        });
        std::shared_ptr<IDictionary> dictionary;
        m_dialogs.ShowDictionaries(settings, 0, &dictionary);
        QVERIFY(*ran);
        // The store still holds both dictionaries under their old names.
        QCOMPARE(settings.Dicts().List(), (QStringList{"Второй", "Мой"}));
    }

    void anyDirectionsDictionaries() {
        CFakeDirections directions;
        // Two directions; the dialog opens on Russian-Ukrainian, the second store, and its combo
        // switches the list between them.
        directions.stores = {EnglishSpanish(), RussianUkrainian()};
        auto ran = OnModal([&](QDialog* d) {
            auto* direction = Find<QComboBox>(d, "directionBox");
            auto* list = Find<QTreeWidget>(d, "dictionaryList");
            QCOMPARE(direction->currentText(), QString("Русский - Украинский"));
            QCOMPARE(Rows(list),
                     (QStringList{"Русский - Украинский | системный", "Свой | пользовательский"}));
            // Index 0 is English-Spanish, whose list holds the system row plus "Второй" and "Мой".
            direction->setCurrentIndex(0);
            QCOMPARE(Rows(list).size(), 3);
            Select(list, "Второй");
            auto* connected = Find<QCheckBox>(d, "connectedCheck");
            connected->click();
            // Connecting acts on the store of the direction now chosen, appending "Второй" after
            // "Мой".
            QCOMPARE(*directions.stores[0]->Connected("Общий"), (QStringList{"Мой", "Второй"}));
            QVERIFY(Click(d, "openButton"));
        });
        std::shared_ptr<IDictionary> dictionary;
        QCOMPARE(m_dialogs.ShowDirectionDictionaries(directions, 0, 101, &dictionary), S_OK);
        QVERIFY(*ran);
        QVERIFY(dictionary);
        // The returned dictionary comes from the English-Spanish store, so it carries that
        // fixture's number 11.
        QCOMPARE(dictionary->GetNumber(), 11L);
        QCOMPARE(dictionary->GetDescriptorText(), QString("Второй"));
    }

    void editorAddsEditsFindsAndDeletes() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* table = Find<QTableWidget>(d, "entryTable");
            QCOMPARE(VisibleWords(table), QStringList{"dog perro"});
            // Column 1 shows the part of speech and column 3 the gender as words, not codes.
            QCOMPARE(table->item(0, 1)->text(), QString("Существительное"));
            QCOMPARE(table->item(0, 3)->text(), QString("мужской"));

            // The entry dialog opens modally over the editor, so its callback is registered, with
            // d passed along, before the Add click that opens it.
            auto added = OnModal(
                [](QDialog* e) {
                    // The dictionary choice is locked to the one being edited.
                    QVERIFY(!Find<QComboBox>(e, "dictionaryBox")->isEnabled());
                    Find<QLineEdit>(e, "wordEdit")->setText("cat");
                    Find<QLineEdit>(e, "translationEdit")->setText("gato");
                    QVERIFY(Click(e, "okButton"));
                },
                d);
            QVERIFY(Click(d, "addButton"));
            QVERIFY(*added);
            // Rows are sorted by word, so "cat" lands before "dog".
            QCOMPARE(VisibleWords(table), (QStringList{"cat gato", "dog perro"}));

            // Search ignores case and also matches the translation: "GAT" keeps only "cat gato".
            Find<QLineEdit>(d, "searchEdit")->setText("GAT");
            QCOMPARE(VisibleWords(table), QStringList{"cat gato"});
            // Clearing the search shows every row again before the edit.
            Find<QLineEdit>(d, "searchEdit")->clear();

            // A changed word replaces the entry rather than adding a second one.
            SelectWord(table, "cat");
            auto edited = OnModal(
                [](QDialog* e) {
                    QCOMPARE(Find<QLineEdit>(e, "translationEdit")->text(), QString("gato"));
                    Find<QLineEdit>(e, "wordEdit")->setText("kitten");
                    Find<QLineEdit>(e, "translationEdit")->setText("gatito");
                    QVERIFY(Click(e, "okButton"));
                },
                d);
            QVERIFY(Click(d, "editButton"));
            QVERIFY(*edited);
            // The edited entry replaces "cat" and sorts after "dog".
            QCOMPARE(VisibleWords(table), (QStringList{"dog perro", "kitten gatito"}));

            SelectWord(table, "dog");
            QVERIFY(Click(d, "deleteButton"));
            // Deletion waits for the confirmation, as in the list dialog.
            QVERIFY(Click(d, "confirmYesButton"));
            QCOMPARE(VisibleWords(table), QStringList{"kitten gatito"});
            QVERIFY(Click(d, "closeButton"));
        });
        // The third argument is false here and true in editorReadOnly, where add, edit and delete
        // are barred.
        QCOMPARE(m_dialogs.OpenDictionary(settings.Dicts(), "Мой", false), S_OK);
        QVERIFY(*ran);
        // Only the edited entry remains, stored with part of speech "n", gender "m" and no forms.
        QCOMPARE(settings.Dicts().Entries("Мой"),
                 (std::vector<CUserEntry>{{"kitten", "n", "gatito", "m", {}}}));
    }

    // An empty name opens the direction's system dictionary, whose entries are not listed (0
    // rows); a user dictionary opened read-only lists its one entry.
    void editorReadOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("notice");
        QTest::newRow("read-only user dictionary") << "Мой" << 1 << "Словарь открыт только для просмотра.";
        QTest::newRow("system dictionary")
            << "" << 0
            << "Это системный словарь направления: его статьи нельзя просматривать "
               "и изменять. Свои переводы добавляйте в пользовательский словарь.";
    }
    void editorReadOnly() {
        QFETCH(QString, name);
        QFETCH(int, rows);
        QFETCH(QString, notice);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* table = Find<QTableWidget>(d, "entryTable");
            QCOMPARE(table->rowCount(), rows);
            QCOMPARE(Find<QLabel>(d, "readOnlyLabel")->text(), notice);
            // A row is selected when there is one, so Edit and Delete are refused for being
            // read-only and not for lack of a selection.
            if (rows > 0)
                table->selectRow(0);
            // Click reports false for each of the three editing buttons.
            QVERIFY(!Click(d, "addButton"));
            QVERIFY(!Click(d, "editButton"));
            QVERIFY(!Click(d, "deleteButton"));
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.OpenDictionary(settings.Dicts(), name, true);
        QVERIFY(*ran);
        // "Мой" is left with its single entry.
        QCOMPARE(settings.Dicts().Entries("Мой").size(), size_t(1));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestDictionaryDialogs)
#include "test_dictionary_dialogs.moc"
