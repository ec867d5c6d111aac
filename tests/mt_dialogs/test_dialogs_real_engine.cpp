#include "DialogDriver.h"

#include <mt/EngineData.h>
#include <mt/EngineFixture.h>
#include <mt/dialogs/EngineDialogs.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

// The dialogs installed into the real engine, for the flows it already has:
// the engine's own calls open them and their changes land in its database.
class TestDialogsRealEngine : public QObject {
    Q_OBJECT

    bool Open(CEngineFixture& e, const QTemporaryDir& dir) {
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
        QVERIFY(dicts && dicts->List().isEmpty());
        auto ran = OnModal([&](QDialog* d) {
            QCOMPARE(Find<QLineEdit>(d, "wordEdit")->text(), QString("flibbertigibbet"));
            QVERIFY(Click(d, "createDictionaryButton"));
            Find<QComboBox>(d, "genderBox")->setCurrentIndex(1); // женский
            // The engine refuses markup; the dialog says so and keeps the entry.
            Find<QLineEdit>(d, "translationEdit")->setText("char<latana");
            QVERIFY(Click(d, "okButton"));
            QVERIFY(d->isVisible());
            QVERIFY(Find<QLabel>(d, "errorLabel")->text().startsWith("Словарь не принял статью"));
            Find<QLineEdit>(d, "translationEdit")->setText("charlatana");
            QVERIFY(Click(d, "okButton"));
        });
        QCOMPARE(e.settings->ShowEntry("flibbertigibbet"), S_OK);
        QVERIFY(*ran);
        QCOMPARE(dicts->List(), QStringList{"Пользовательский"});
        QCOMPARE(dicts->Entries("Пользовательский"),
                 (std::vector<CUserEntry>{{"flibbertigibbet", "n", "charlatana", "f", {}}}));
        QCOMPARE(e.settings->GetUserDictionaryCount(), short(1)); // connected to the current template
    }

    void reservingAWord() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(Open(e, dir));
        auto ran = OnModal([](QDialog* d) { QVERIFY(Click(d, "okButton")); });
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
        QCOMPARE(CEngineData(e.context->Database()).SaveTemplate("rus-ukr", "Второй", {}), S_OK);
        const QString name = e.directions->GetDirectionName(short(target));
        auto ran = OnModal([&](QDialog* d) {
            auto* direction = Find<QComboBox>(d, "directionBox");
            QCOMPARE(direction->count(), int(e.directions->GetDirectionCount()));
            direction->setCurrentIndex(direction->findText(name));
            auto* templates = Find<QComboBox>(d, "templateBox");
            QVERIFY(templates->findText("Второй") >= 0);
            templates->setCurrentIndex(templates->findText("Второй"));
            QVERIFY(Click(d, "okButton"));
        });
        bool confirmed = false;
        QCOMPARE(e.kernel->ShowDirectionDialog(&confirmed), S_OK);
        QVERIFY(*ran);
        QVERIFY(confirmed);
        QCOMPARE(e.kernel->GetDirectionIndex(), short(target));
        QCOMPARE(e.kernel->GetSettings()->GetTemplate(), QString("Второй"));
    }
};

QTEST_MAIN(TestDialogsRealEngine)
#include "test_dialogs_real_engine.moc"
