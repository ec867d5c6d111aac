/*
 * Exercises the dictionary entry dialog opened by CEngineDialogs::ShowEntry over the in-memory
 * fake store. The tests cover which dictionary it offers, how it trims and validates input, and
 * how it reports refusals without losing what was typed. They also check how the access level and
 * the part of speech decide which fields appear, and how proposals from the engine fill the
 * fields. Each test registers its callback with OnModal before ShowEntry, which returns once the
 * dialog is closed. It then checks the fake's added log, written as "dictionary/word/pos", and the
 * stored CUserEntry.
 */
#include "DialogDriver.h"
#include "FakeEngine.h"

#include <mt/dialogs/EngineDialogs.h>
#include <mt/dialogs/EntryDialog.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Returns a pointer into the store's entry list for the given word, or nullptr when the dictionary
// has no entry for it; the pointer is good only while that list is unchanged.
const CUserEntry* FindEntry(CFakeStore& store, const QString& dictionary, const QString& source) {
    for (const CUserEntry& e : *store.Entries(dictionary)) {
        if (e.source == source)
            return &e;
    }
    return nullptr;
}

// Picks the item whose data is the code, e.g. "m" or "adj"; an unknown code gives findData -1,
// which leaves no item selected.
void Choose(QComboBox* box, const QString& code) {
    box->setCurrentIndex(box->findData(code));
}

} // namespace

// The dictionary entry dialog, over an engine that keeps its data in memory.
class TestEntryDialog : public QObject {
    Q_OBJECT

    dialogs::CEngineDialogs m_dialogs{[] { return nullptr; }};

private Q_SLOTS:
    void addsTheEntryToTheTemplatesDictionary() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([](QDialog* d) {
            QCOMPARE(Find<QLineEdit>(d, "wordEdit")->text(), QString("cat"));
            // "Мой" is connected to the current template, so it is offered first.
            QCOMPARE(Find<QComboBox>(d, "dictionaryBox")->currentText(), QString("Мой"));
            // Two user dictionaries can take the entry.
            QCOMPARE(Find<QComboBox>(d, "dictionaryBox")->count(), 2);
            Find<QLineEdit>(d, "translationEdit")->setText(" gato ");
            Choose(Find<QComboBox>(d, "genderBox"), "m");
            QVERIFY(Click(d, "okButton"));
        });
        // The word is passed with spaces and shown and stored trimmed as "cat"; the translation "
        // gato " is trimmed too.
        QCOMPARE(m_dialogs.ShowEntry(settings, "  cat "), S_OK);
        QVERIFY(*ran);
        // No part of speech was chosen, so the default "n" is recorded.
        QCOMPARE(settings.Dicts().added, QStringList{"Мой/cat/n"});
        const CUserEntry* e = FindEntry(settings.Store(), "Мой", "cat");
        QVERIFY(e);
        QCOMPARE(*e, (CUserEntry{"cat", "n", "gato", "m", {}}));
    }

    // The like words the engine proposes fill their fields and follow the
    // word; the forms they give are shown, read-only, beside the user's own.
    void proposalsAndTheirFormsFollowTheFields() {
        CFakeSettings settings(EnglishSpanish());
        // Level 1 shows the forms table, and proposing makes the fake suggest a like word, which
        // the checks show as "<translation>-like" with a form made by appending "s".
        settings.level = 1;
        settings.Dicts().proposing = true;
        auto ran = OnModal([&](QDialog* d) {
            auto* dialog = qobject_cast<dialogs::CEntryDialog*>(d);
            auto* translation = Find<QLineEdit>(d, "translationEdit");
            auto* like = Find<QLineEdit>(d, "likeTargetEdit");
            auto* table = Find<QTableWidget>(d, "formsTable");
            QTest::keyClicks(translation, "gato");
            // Refresh brings the proposal and the forms table up to date with what was typed
            // before they are read.
            dialog->Refresh();
            QCOMPARE(like->text(), QString("gato-like"));
            // Row 1 holds the form the proposal gives, "gatos", and it cannot be edited.
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(table->item(1, 1)->text(), QString("gatos"));
            QVERIFY(!(table->item(1, 1)->flags() & Qt::ItemIsEditable));
            // The proposal follows the translation ...
            QTest::keyClicks(translation, "z");
            dialog->Refresh();
            // Typing "z" makes the translation "gatoz", so the proposal and its form move to
            // "gatoz-like" and "gatozs".
            QCOMPARE(like->text(), QString("gatoz-like"));
            QCOMPARE(table->item(1, 1)->text(), QString("gatozs"));
            // ... a word the user names stays, and a bad one is refused by name.
            like->clear();
            QTest::keyClicks(like, "nothing");
            dialog->Refresh();
            // An unknown like word is refused with a message naming its field, and no proposed
            // forms are shown.
            QVERIFY(Find<QLabel>(d, "errorLabel")->text().contains("Изменяется как (перевод)"));
            QCOMPARE(table->rowCount(), 0);
            like->clear();
            QTest::keyClicks(like, "perro");
            dialog->Refresh();
            // A valid word the user typed is kept rather than replaced by a new proposal.
            QCOMPARE(like->text(), QString("perro"));
            QCOMPARE(table->rowCount(), 2);
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "cat");
        QVERIFY(*ran);
        const CUserEntry* e = FindEntry(settings.Store(), "Мой", "cat");
        QVERIFY(e);
        // The like word the user chose is what gets stored.
        QCOMPARE(e->likeTarget, QString("perro"));
        QVERIFY(e->forms.isEmpty()); // the engine makes the like forms again when it stores the entry
    }

    // A direction whose pair cannot take entries says so at once and takes none.
    void unavailableDirectionSaysSoFirst() {
        CFakeSettings settings(EnglishSpanish());
        // A non-empty unavailable message makes the fake's direction reject entries.
        settings.Dicts().unavailable = "Направление «eng-spa» не может принять статьи";
        auto ran = OnModal([&](QDialog* d) {
            QVERIFY(Find<QLabel>(d, "errorLabel")->text().contains("не может принять статьи"));
            // OK is disabled from the start, so the callback leaves through reject().
            QVERIFY(!Find<QAbstractButton>(d, "okButton")->isEnabled());
            d->reject();
        });
        m_dialogs.ShowEntry(settings, "cat");
        QVERIFY(*ran);
        QVERIFY(settings.Dicts().added.isEmpty());
        // No preview was requested while the direction was unavailable.
        QCOMPARE(settings.Dicts().previews, 0);
    }

    void refusalKeepsTheDialogOpenWithTheReason_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("message");
        // One refusal comes from the engine with its own reason; the other comes from the dialog
        // for a translation that is only spaces.
        QTest::newRow("engine refuses") << "ga<to"
                                        << "Словарь не принял статью: в поле «Перевод» недопустимый знак «<»";
        QTest::newRow("empty translation") << "   "
                                           << "Введите перевод.";
    }
    void refusalKeepsTheDialogOpenWithTheReason() {
        QFETCH(QString, translation);
        QFETCH(QString, message);
        CFakeSettings settings(EnglishSpanish());
        // The entry count is taken first, to show that a refusal writes nothing.
        const size_t before = settings.Store().Entries("Мой")->size();
        auto ran = OnModal([&](QDialog* d) {
            Find<QLineEdit>(d, "translationEdit")->setText(translation);
            // adj is not the default part of speech, so checking posBox after the refusal proves
            // the choice was kept.
            Choose(Find<QComboBox>(d, "posBox"), "adj");
            QVERIFY(Click(d, "okButton"));
            // A refused OK keeps the dialog open with the reason visible.
            QVERIFY(d->isVisible());
            auto* error = Find<QLabel>(d, "errorLabel");
            QVERIFY(error->isVisibleTo(d));
            QCOMPARE(error->text(), message);
            // Nothing the user typed is lost.
            QCOMPARE(Find<QLineEdit>(d, "wordEdit")->text(), QString("quick"));
            QCOMPARE(Find<QLineEdit>(d, "translationEdit")->text(), translation);
            QCOMPARE(Find<QComboBox>(d, "posBox")->currentData().toString(), QString("adj"));
            QCOMPARE(settings.Store().Entries("Мой")->size(), before);
            QVERIFY(settings.Dicts().added.isEmpty());
            // A valid translation then goes through on the same dialog.
            Find<QLineEdit>(d, "translationEdit")->setText("rápido");
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "quick");
        QVERIFY(*ran);
        QCOMPARE(settings.Dicts().added, QStringList{"Мой/quick/adj"});
        QCOMPARE(FindEntry(settings.Store(), "Мой", "quick")->target, QString("rápido"));
        QCOMPARE(FindEntry(settings.Store(), "Мой", "quick")->gender, QString()); // adjectives have none here
    }

    // Level 0 hides the forms editor; level 1 shows it.
    void accessLevelDecidesTheFormsEditor_data() {
        QTest::addColumn<long>("level");
        QTest::addColumn<bool>("formsShown");
        QTest::newRow("beginner") << 0L << false;
        QTest::newRow("specialist") << 1L << true;
    }
    void accessLevelDecidesTheFormsEditor() {
        QFETCH(long, level);
        QFETCH(bool, formsShown);
        CFakeSettings settings(EnglishSpanish());
        settings.level = level;
        // Forms are stored as tab-separated code, form and tags; front() of "Мой" is the "dog"
        // entry the dialog will show.
        const QStringList oldForms = {"s\tdoggies\tn.pl"};
        settings.Store().Entries("Мой")->front().forms = oldForms;
        auto ran = OnModal([&](QDialog* d) {
            QCOMPARE(Find<QGroupBox>(d, "formsGroup")->isVisibleTo(d), formsShown);
            // The entry the dictionary has for the word is shown for editing.
            QCOMPARE(Find<QLineEdit>(d, "translationEdit")->text(), QString("perro"));
            if (formsShown) {
                auto* table = Find<QTableWidget>(d, "formsTable");
                QCOMPARE(table->rowCount(), 1);
                QCOMPARE(table->item(0, 1)->text(), QString("doggies"));
                QVERIFY(Click(d, "addFormButton"));
                table->item(1, 1)->setText("perros");
                // Index 1 of the code combo is "t", as the stored result "t\tperros\tn.pl" shows.
                qobject_cast<QComboBox*>(table->cellWidget(1, 0))->setCurrentIndex(1);
                // Tags missing: refused in the dialog.
                QVERIFY(Click(d, "okButton"));
                // Forms are numbered from 1 in the message, so the added second row is "Форма 2".
                QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), QString("Форма 2: не указаны признаки."));
                table->item(1, 2)->setText("n.pl");
            }
            Find<QLineEdit>(d, "translationEdit")->setText("can");
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "dog");
        QVERIFY(*ran);
        const CUserEntry* e = FindEntry(settings.Store(), "Мой", "dog");
        // The translation change is stored at either level.
        QCOMPARE(e->target, QString("can"));
        // A beginner does not see the forms, and keeps them.
        const QStringList newForms = {"s\tdoggies\tn.pl", "t\tperros\tn.pl"};
        QCOMPARE(e->forms, formsShown ? newForms : oldForms);
    }

    void switchingDictionaryShowsItsEntry() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([](QDialog* d) {
            QCOMPARE(Find<QLineEdit>(d, "translationEdit")->text(), QString()); // "Мой" lacks it
            // Switching dictionary loads that dictionary's entry for the word: "Второй" has
            // "house" as "casa", feminine.
            Find<QComboBox>(d, "dictionaryBox")->setCurrentText("Второй");
            QCOMPARE(Find<QLineEdit>(d, "translationEdit")->text(), QString("casa"));
            QCOMPARE(Find<QComboBox>(d, "genderBox")->currentData().toString(), QString("f"));
            Choose(Find<QComboBox>(d, "genderBox"), "m");
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "house");
        QVERIFY(*ran);
        // The entry is written to the dictionary chosen in the box, with the changed gender.
        QCOMPARE(settings.Dicts().added, QStringList{"Второй/house/n"});
        QCOMPARE(FindEntry(settings.Store(), "Второй", "house")->gender, QString("m"));
    }

    // Only the noun codes "n" and "np" show gender; the three other parts of speech hide it.
    void genderOnlyForNouns_data() {
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("gender");
        QTest::newRow("noun") << "n" << true;
        QTest::newRow("proper noun") << "np" << true;
        QTest::newRow("verb") << "vblex" << false;
        QTest::newRow("adjective") << "adj" << false;
        QTest::newRow("adverb") << "adv" << false;
    }
    void genderOnlyForNouns() {
        QFETCH(QString, pos);
        QFETCH(bool, gender);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* posBox = Find<QComboBox>(d, "posBox");
            // The box offers exactly the five parts of speech in the data rows.
            QCOMPARE(posBox->count(), 5);
            Choose(posBox, pos);
            QCOMPARE(Find<QComboBox>(d, "genderBox")->isVisibleTo(d), gender);
            // Gender "f" is set even when the box is hidden, to prove a hidden gender is not
            // stored.
            Choose(Find<QComboBox>(d, "genderBox"), "f");
            Find<QLineEdit>(d, "translationEdit")->setText("x");
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "word");
        QVERIFY(*ran);
        const CUserEntry* e = FindEntry(settings.Store(), "Мой", "word");
        QVERIFY(e);
        QCOMPARE(e->pos, pos);
        // Only nouns keep "f"; for the others the stored gender is empty.
        QCOMPARE(e->gender, gender ? QString("f") : QString());
    }

    void withoutDictionariesOffersToCreateOne() {
        auto store = EnglishSpanish();
        store->dictionaries.clear(); // the template still names "Мой"
        CFakeSettings settings(store);
        auto ran = OnModal([&](QDialog* d) {
            // With no dictionaries the box is empty, and OK is refused with a request to create
            // one first.
            QCOMPARE(Find<QComboBox>(d, "dictionaryBox")->count(), 0);
            Find<QLineEdit>(d, "translationEdit")->setText("gato");
            QVERIFY(Click(d, "okButton"));
            QVERIFY(d->isVisible());
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(),
                     QString("Сначала создайте пользовательский словарь."));
            // Creating adds "Пользовательский", selects it, hides the button and keeps the typed
            // translation.
            QVERIFY(Click(d, "createDictionaryButton"));
            QCOMPARE(Find<QComboBox>(d, "dictionaryBox")->currentText(), QString("Пользовательский"));
            QVERIFY(!Find<QAbstractButton>(d, "createDictionaryButton")->isVisibleTo(d));
            QCOMPARE(Find<QLineEdit>(d, "translationEdit")->text(), QString("gato"));
            QVERIFY(Click(d, "okButton"));
        });
        m_dialogs.ShowEntry(settings, "cat");
        QVERIFY(*ran);
        // The new dictionary is connected to the template after "Мой", which the template still
        // named.
        QCOMPARE(*store->Connected("Общий"), (QStringList{"Мой", "Пользовательский"}));
        QCOMPARE(settings.Dicts().added, QStringList{"Пользовательский/cat/n"});
    }

    void enterIsOkAndEscapeIsCancel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("added");
        // The key is stored as int and cast back to Qt::Key; Enter must add the entry and Esc must
        // add nothing.
        QTest::newRow("Enter") << int(Qt::Key_Return) << QStringList{"Мой/cat/n"};
        QTest::newRow("Esc") << int(Qt::Key_Escape) << QStringList();
    }
    void enterIsOkAndEscapeIsCancel() {
        QFETCH(int, key);
        QFETCH(QStringList, added);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* translation = Find<QLineEdit>(d, "translationEdit");
            QVERIFY(translation->hasFocus()); // the word is given, the translation is asked
            QTest::keyClicks(translation, "gato");
            // Either key closes the dialog straight from the translation field.
            QTest::keyClick(translation, Qt::Key(key));
            QVERIFY(!d->isVisible());
        });
        m_dialogs.ShowEntry(settings, "cat");
        QVERIFY(*ran);
        QCOMPARE(settings.Dicts().added, added);
    }

    void cancelWritesNothing() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([](QDialog* d) {
            Find<QLineEdit>(d, "translationEdit")->setText("gato");
            // Cancel writes nothing even with a translation typed.
            QVERIFY(Click(d, "cancelButton"));
        });
        m_dialogs.ShowEntry(settings, "cat");
        QVERIFY(*ran);
        QVERIFY(settings.Dicts().added.isEmpty());
    }
};

QTEST_MAIN(TestEntryDialog)
#include "test_entry_dialog.moc"
