/*
 * Exercises the reserved-word and unknown-word dialogs of CEngineDialogs against fake settings
 * built from EnglishSpanish(). The tests expect those settings to hold the reserved words Lingwin,
 * Apertium and Linux and the unknown words flibbertigibbet, grok and yeet. Each test registers an
 * OnModal handler that works the dialog by object name, opens the dialog, then checks the word
 * lists it changed. Changes are expected to reach the settings while the dialog is still open.
 * Refusals appear in errorLabel without closing it. The dictionary entry dialog is reached by
 * nesting a second handler inside the first.
 */
#include "DialogDriver.h"
#include "FakeEngine.h"

#include <mt/dialogs/EngineDialogs.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Item texts in display order, which matters because the reserved list is shown sorted.
QStringList Texts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void Select(QListWidget* list, const QString& text) {
    list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
}

} // namespace

// Reserving a word, the reserved words list and the unknown words list.
class TestWordDialogs : public QObject {
    Q_OBJECT

    dialogs::CEngineDialogs m_dialogs{[] { return nullptr; }};

private Q_SLOTS:
    // The word is passed untrimmed. The dialog is expected to show it trimmed and to compare it
    // with existing words regardless of case.
    void reserveWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("reserved");
        const QStringList before = {"Lingwin", "Apertium", "Linux"};
        // A new word is appended after the existing three, in settings order rather than sorted.
        QTest::newRow("new") << " Qt " << QString() << before + QStringList{"Qt"};
        QTest::newRow("reserved in another case") << "linux"
                                                  << "Слово «linux» уже зарезервировано." << before;
    }
    void reserveWord() {
        QFETCH(QString, word);
        QFETCH(QString, error);
        QFETCH(QStringList, reserved);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            QCOMPARE(Find<QLineEdit>(d, "wordEdit")->text(), word.trimmed());
            QVERIFY(Click(d, "okButton"));
            // On refusal the dialog stays open and must be cancelled, leaving the list unchanged.
            if (!error.isEmpty()) {
                QVERIFY(d->isVisible());
                QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), error);
                QVERIFY(Click(d, "cancelButton"));
            }
        });
        // ReserveWord returns S_OK both when the word is added and when the dialog is cancelled.
        QCOMPARE(m_dialogs.ReserveWord(settings, word), S_OK);
        QVERIFY(*ran);
        QCOMPARE(settings.GetReservedWords(), reserved);
    }

    void reservedWordsFilterAddAndRemove() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QListWidget>(d, "wordList");
            // Settings hold Lingwin, Apertium, Linux, so this order comes from the dialog.
            QCOMPARE(Texts(list), (QStringList{"Apertium", "Lingwin", "Linux"})); // sorted
            // The filter ignores case: "LIN" keeps Lingwin and Linux.
            Find<QLineEdit>(d, "filterEdit")->setText("LIN");
            QCOMPARE(Texts(list), (QStringList{"Lingwin", "Linux"}));
            Select(list, "Linux");
            QVERIFY(Click(d, "removeButton"));
            // Removal writes to the settings immediately and keeps the remaining order.
            QCOMPARE(settings.GetReservedWords(), (QStringList{"Lingwin", "Apertium"}));
            QCOMPARE(Texts(list), QStringList{"Lingwin"}); // the filter stays

            // Clearing the filter first lets the new word be listed and become current.
            Find<QLineEdit>(d, "filterEdit")->clear();
            auto* edit = Find<QLineEdit>(d, "newWordEdit");
            edit->setText("Qt");
            QVERIFY(Click(d, "addButton"));
            // Adding appends to the settings, empties the field and selects the new entry.
            QCOMPARE(settings.GetReservedWords().last(), QString("Qt"));
            QCOMPARE(edit->text(), QString());
            QCOMPARE(list->currentItem()->text(), QString("Qt"));

            // Refusals are told in the dialog and keep the typed word.
            for (const auto& [word, message] : std::vector<std::pair<QString, QString>>{
                     {"qt", "Слово «qt» уже зарезервировано."}, {"  ", "Введите слово."}}) {
                edit->setText(word);
                QVERIFY(Click(d, "addButton"));
                QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), message);
                QCOMPARE(edit->text(), word);
            }
            // Three words after removing Linux and adding Qt; the refused attempts added nothing.
            QCOMPARE(settings.GetReservedWords().size(), 3);
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.ShowReservedWords(settings);
        QVERIFY(*ran);
    }

    // Return in newWordEdit must add the word without closing the dialog. Return in the filter
    // field adds nothing and closes nothing. Only Escape closes.
    void enterInTheNewWordFieldAddsAndNothingElse() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            // With Linux selected, the test also shows Return does not remove the selected word.
            Select(Find<QListWidget>(d, "wordList"), "Linux");
            auto* edit = Find<QLineEdit>(d, "newWordEdit");
            edit->setText("Qt");
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(settings.GetReservedWords(), (QStringList{"Lingwin", "Apertium", "Linux", "Qt"}));
            QTest::keyClick(Find<QLineEdit>(d, "filterEdit"), Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(settings.GetReservedWords().size(), 4);
            QTest::keyClick(edit, Qt::Key_Escape);
            QVERIFY(!d->isVisible());
        });
        m_dialogs.ShowReservedWords(settings);
        QVERIFY(*ran);
    }

    // Reserving an unknown word removes it from the list and adds it to the reserved words.
    void unknownWordReservedLeavesTheList() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QListWidget>(d, "wordList");
            QCOMPARE(Texts(list), (QStringList{"flibbertigibbet", "grok", "yeet"}));
            Select(list, "grok");
            QVERIFY(Click(d, "reserveButton"));
            QCOMPARE(Texts(list), (QStringList{"flibbertigibbet", "yeet"}));
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.ShowUnknownWords(settings);
        QVERIFY(*ran);
        QVERIFY(settings.GetReservedWords().contains("grok"));
    }

    void unknownWordAddedToDictionary_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("added") << true;
        QTest::newRow("entry cancelled") << false;
    }
    void unknownWordAddedToDictionary() {
        QFETCH(bool, accept);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QListWidget>(d, "wordList");
            Select(list, "yeet");
            // A second handler, given d, answers the entry dialog that addToDictionaryButton opens
            // over the unknown-words dialog.
            auto entry = OnModal(
                [&](QDialog* e) {
                    QCOMPARE(Find<QLineEdit>(e, "wordEdit")->text(), QString("yeet"));
                    Find<QLineEdit>(e, "translationEdit")->setText("lanzar");
                    QVERIFY(Click(e, accept ? "okButton" : "cancelButton"));
                },
                d);
            QVERIFY(Click(d, "addToDictionaryButton"));
            QVERIFY(*entry);
            // The word leaves the list only if the entry was saved.
            QCOMPARE(Texts(list).contains("yeet"), !accept);
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.ShowUnknownWords(settings);
        QVERIFY(*ran);
        // The fake dictionaries record each addition as text in the form shown; nothing is
        // recorded when the entry is cancelled.
        QCOMPARE(settings.Dicts().added, accept ? QStringList{"Мой/yeet/n"} : QStringList());
    }

    void clearingEmptiesTheEnginesList() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            QVERIFY(Click(d, "clearButton"));
            QCOMPARE(Find<QListWidget>(d, "wordList")->count(), 0);
            // With the list empty, Click is expected to fail for the actions that need a selected
            // word.
            QVERIFY(!Click(d, "reserveButton"));
            QVERIFY(!Click(d, "addToDictionaryButton"));
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.ShowUnknownWords(settings);
        QVERIFY(*ran);
        // Clearing empties the engine's unknown words but reserves none of them, so the reserved
        // count stays at three.
        QVERIFY(settings.GetUnknownWords()->Words().isEmpty());
        QCOMPARE(settings.GetReservedWords().size(), 3);
    }
};

QTEST_MAIN(TestWordDialogs)
#include "test_word_dialogs.moc"
