/*
 * Drives the dialogs through the real engine. Each test opens a CEngineFixture on a data directory
 * inside a QTemporaryDir and installs CEngineDialogs into the engine's context. It arms OnModal
 * with the steps a user would take, then calls the engine method that shows the dialog. The step
 * runs while that call sits in exec(), so OnModal must be armed before the call. Afterwards the
 * test checks the flag, to prove a dialog appeared, and then the engine's own state.
 */
#include "DialogDriver.h"

#include <mt/EngineData.h>
#include <mt/EngineFixture.h>
#include <mt/dialogs/EngineDialogs.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <mt/dialogs/EntryDialog.h>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

// The dialogs installed into the real engine, for the flows it already has:
// the engine's own calls open them and their changes land in its database.
class TestDialogsRealEngine : public QObject {
    Q_OBJECT

    bool Open(CEngineFixture& e, const QTemporaryDir& dir) {
        // False when the fixture cannot open the pair, which the callers turn into a failed
        // QVERIFY.
        if (!e.Open(RealConfig(dir.filePath("data")), "eng-spa"))
            return false;
        e.context->SetDialogs(std::make_shared<dialogs::CEngineDialogs>([] { return nullptr; }));
        return true;
    }

private Q_SLOTS:
    void entryGoesIntoANewDictionaryOfTheTemplate() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(Open(e, dir));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        // No user dictionaries yet, so the entry can only go into one the dialog creates.
        QVERIFY(dicts && dicts->List().isEmpty());
        auto ran = OnModal([&](QDialog* d) {
            QCOMPARE(Find<QLineEdit>(d, "wordEdit")->text(), QString("flibbertigibbet"));
            QVERIFY(Click(d, "createDictionaryButton"));
            Find<QComboBox>(d, "genderBox")->setCurrentIndex(1); // женский
            // The engine refuses markup; the dialog says so and keeps the entry.
            Find<QLineEdit>(d, "translationEdit")->setText("char<latana");
            QVERIFY(Click(d, "okButton"));
            // The refused OK leaves the dialog open with its error shown.
            QVERIFY(d->isVisible());
            QVERIFY(Find<QLabel>(d, "errorLabel")->text().startsWith("Словарь не принял статью"));
            Find<QLineEdit>(d, "translationEdit")->setText("charlatana");
            QVERIFY(Click(d, "okButton"));
        });
        // Returns only after the dialog closes, so the checks below see the saved entry.
        QCOMPARE(e.settings->ShowEntry("flibbertigibbet"), S_OK);
        QVERIFY(*ran);
        // The dictionary the dialog created carries this name.
        QCOMPARE(dicts->List(), QStringList{"Пользовательский"});
        QCOMPARE(dicts->Entries("Пользовательский"),
                 (std::vector<CUserEntry>{{"flibbertigibbet", "n", "charlatana", "f", {}}}));
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(1)); // connected to the current template
    }

    // A specialist sees the forms the proposed paradigms give; the translation
    // then produces exactly those forms.
    void proposedFormsAreWhatTheTranslationProduces() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "bel-rus", kTextTranslator));
        e.context->SetDialogs(std::make_shared<dialogs::CEngineDialogs>([] { return nullptr; }));
        QCOMPARE(e.settings->SetAccessLevel(1), S_OK);
        QMap<QString, QString> target; // tags -> form of the translation
        QString likeSource, likeTarget;
        auto ran = OnModal([&](QDialog* d) {
            QVERIFY(Click(d, "createDictionaryButton"));
            Find<QLineEdit>(d, "translationEdit")->setText("сорока");
            auto* gender = Find<QComboBox>(d, "genderBox");
            // Picks the gender by its data "f" rather than by position.
            gender->setCurrentIndex(gender->findData("f"));
            // Called before reading the like fields and the forms table.
            qobject_cast<dialogs::CEntryDialog*>(d)->Refresh();
            likeSource = Find<QLineEdit>(d, "likeSourceEdit")->text();
            likeTarget = Find<QLineEdit>(d, "likeTargetEdit")->text();
            auto* table = Find<QTableWidget>(d, "formsTable");
            for (int row = 0; row < table->rowCount(); ++row) {
                // Rows whose kind box holds "t" are forms of the translation: column 2 holds the
                // tags, column 1 the form.
                if (qobject_cast<QComboBox*>(table->cellWidget(row, 0))->currentData().toString() == "t")
                    target[table->item(row, 2)->text()] = table->item(row, 1)->text();
            }
            QVERIFY(Click(d, "okButton"));
        });
        QCOMPARE(e.settings->ShowEntry("сарока"), S_OK);
        QVERIFY(*ran);
        QVERIFY(!likeSource.isEmpty() && !likeTarget.isEmpty());
        // On failure, the message lists the tag sets that were found.
        QVERIFY2(target.size() >= 12, qPrintable(QStringList(target.keys()).join(' ')));
        struct CCase {
            const char* sentence;
            const char* tagsEnd; // of the form the translation holds
        };
        for (const CCase& c : {CCase{"Гэта сарока.", "sg.nom"}, CCase{"Няма сарокі.", "sg.gen"},
                               CCase{"Я з сарокамі.", "pl.ins"}}) {
            QString form;
            // When several tag sets end alike, the last one in key order wins.
            for (auto it = target.cbegin(); it != target.cend(); ++it) {
                if (it.key().endsWith(c.tagsEnd))
                    form = it.value();
            }
            QVERIFY2(!form.isEmpty(), c.tagsEnd);
            const QString in = dir.filePath("in.txt"), out = dir.filePath("out.txt");
            WriteAll(in, c.sentence);
            // Translates the one-sentence file and expects the run to finish, then looks for the
            // form in the output.
            QCOMPARE(RunTranslation(*e.translator, e.settings, in, out).FinalState(), long(kStateDone));
            const QString translated = QString::fromUtf8(ReadAll(out));
            QVERIFY2(translated.contains(form), qPrintable(translated + " / " + form));
        }
    }

    void reservingAWord() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(Open(e, dir));
        auto ran = OnModal([](QDialog* d) { QVERIFY(Click(d, "okButton")); });
        // Shows a confirmation, which the armed step accepts with OK.
        QCOMPARE(e.settings->ReserveWord("Lingwin"), S_OK);
        QVERIFY(*ran);
        QVERIFY(e.settings->GetReservedWords().contains("Lingwin"));
    }

    void choosingDirectionAndTemplate() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(Open(e, dir));
        const int target = e.context->Catalog().IndexOfMode("rus-ukr");
        if (target < 0)
            QSKIP("the rus-ukr pair is not installed");
        // Written straight into the database so the template box offers a second template for that
        // direction.
        QCOMPARE(CEngineData(e.context->Database()).SaveTemplate("rus-ukr", "Второй", {}), S_OK);
        const QString name = e.directions->GetDirectionName(short(target));
        auto ran = OnModal([&](QDialog* d) {
            auto* direction = Find<QComboBox>(d, "directionBox");
            // The box lists every installed direction.
            QCOMPARE(direction->count(), int(e.directions->GetDirectionCount()));
            direction->setCurrentIndex(direction->findText(name));
            auto* templates = Find<QComboBox>(d, "templateBox");
            QVERIFY(templates->findText("Второй") >= 0);
            templates->setCurrentIndex(templates->findText("Второй"));
            QVERIFY(Click(d, "okButton"));
        });
        bool confirmed = false;
        // confirmed is set only when the dialog is accepted.
        QCOMPARE(e.kernel->ShowDirectionDialog(&confirmed), S_OK);
        QVERIFY(*ran);
        QVERIFY(confirmed);
        QCOMPARE(e.kernel->GetDirectionIndex(), short(target));
        QCOMPARE(e.kernel->GetSettings()->GetTemplate(), QString("Второй"));
    }
};

QTEST_MAIN(TestDialogsRealEngine)
#include "test_dialogs_real_engine.moc"
