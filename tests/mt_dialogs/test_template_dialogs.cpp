/*
 * Drives the engine's template dialogs through CEngineDialogs using fake stores and settings. Each
 * test registers a handler with OnModal before the call that opens the dialog. The handler reads
 * and operates the dialog's widgets, found by object name. After the call returns, the test checks
 * the call's result and what it left in the fake settings or store. The flag OnModal returns is
 * dereferenced after the call to prove the handler actually ran.
 */
#include "DialogDriver.h"
#include "FakeEngine.h"

#include <mt/dialogs/EngineDialogs.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Lists a combo box's entries in order, so a whole set can be compared in one QCOMPARE.
QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Joins each item's text with " +" or " -" for its check state, so text and state are compared
// together. For example, a checked "Мой" becomes "Мой +".
QStringList Checked(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? " +" : " -");
    return items;
}

// findItems(...).value(0) yields a null item when nothing matches, so a wrong name leaves no
// current item instead of failing here.
void Select(QListWidget* list, const QString& text) {
    list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
}

// Keeps only the names from the store's (name, connected dictionaries) pairs, in the store's own
// order.
QStringList TemplateNames(const CFakeStore& store) {
    QStringList names;
    for (const auto& [name, connected] : store.templates)
        names << name;
    return names;
}

} // namespace

// Choosing a direction and a template, editing templates, naming a new one.
class TestTemplateDialogs : public QObject {
    Q_OBJECT

    dialogs::CEngineDialogs m_dialogs{[] { return nullptr; }};

private Q_SLOTS:
    // Each row runs directionDialog once, ending with OK or with Cancel.
    void directionDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("cancel") << false;
    }
    void directionDialog() {
        QFETCH(bool, accept);
        CFakeDirections directions;
        directions.stores = {EnglishSpanish(), RussianUkrainian()};
        // A second template on the second direction means switching direction must also refill the
        // template box with two entries.
        directions.stores[1]->templates.emplace_back("Технический", QStringList());
        std::shared_ptr<IKernel> kernel;
        // Starts the kernel on direction 0, the state the dialog must leave untouched on Cancel.
        QCOMPARE(directions.OpenKernelByIndex(0, &kernel), S_OK);
        auto ran = OnModal([&](QDialog* d) {
            auto* direction = Find<QComboBox>(d, "directionBox");
            auto* templates = Find<QComboBox>(d, "templateBox");
            QCOMPARE(Items(direction), (QStringList{"Английский - Испанский", "Русский - Украинский"}));
            QCOMPARE(direction->currentIndex(), 0);
            QCOMPARE(Items(templates), (QStringList{"Общий", "Техника"}));
            // Changing the direction refills the template box at once from that direction's store.
            direction->setCurrentIndex(1);
            QCOMPARE(Items(templates), (QStringList{"Основной", "Технический"}));
            QCOMPARE(kernel->GetDirectionIndex(), short(0)); // nothing changes before OK
            templates->setCurrentIndex(1);
            QVERIFY(Click(d, accept ? "okButton" : "cancelButton"));
        });
        // Starts as the opposite of the expected outcome, so the final comparison proves the call
        // wrote the flag.
        bool confirmed = !accept;
        QCOMPARE(m_dialogs.ShowDirectionDialog(*kernel, &confirmed), S_OK);
        QVERIFY(*ran);
        QCOMPARE(confirmed, accept);
        // On Cancel both the direction and the template keep their starting values, index 0 and
        // "Общий".
        QCOMPARE(kernel->GetDirectionIndex(), short(accept ? 1 : 0));
        QCOMPARE(kernel->GetSettings()->GetTemplate(), QString(accept ? "Технический" : "Общий"));
    }

    void selectTemplate_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("cancel") << false;
    }
    void selectTemplate() {
        QFETCH(bool, accept);
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* list = Find<QListWidget>(d, "templateList");
            QCOMPARE(list->count(), 2);
            // The dialog is expected to preselect the settings' current template.
            QCOMPARE(list->currentItem()->text(), QString("Общий"));
            Select(list, "Техника");
            QVERIFY(Click(d, accept ? "okButton" : "cancelButton"));
        });
        // Same opposite-start trick as in directionDialog.
        bool confirmed = !accept;
        m_dialogs.SelectTemplate(settings, &confirmed);
        QVERIFY(*ran);
        QCOMPARE(confirmed, accept);
        QCOMPARE(settings.GetTemplate(), QString(accept ? "Техника" : "Общий"));
    }

    // One dialog session covers connecting a dictionary, creating, renaming and deleting
    // templates, and the fake store is inspected while the dialog is still open.
    void templateEditorConnectsCreatesRenamesDeletes() {
        CFakeSettings settings(EnglishSpanish());
        CFakeStore& store = settings.Store();
        auto ran = OnModal([&](QDialog* d) {
            auto* templates = Find<QListWidget>(d, "templateList");
            auto* dictionaries = Find<QListWidget>(d, "dictionaryList");
            QCOMPARE(templates->currentItem()->text(), QString("Общий"));
            QCOMPARE(Checked(dictionaries), (QStringList{"Второй -", "Мой +"}));
            Select(templates, "Техника");
            QCOMPARE(Checked(dictionaries), (QStringList{"Второй -", "Мой -"}));
            // Checking a box writes through to the store immediately, and only for the selected
            // template; "Общий" keeps just "Мой".
            dictionaries->item(0)->setCheckState(Qt::Checked);
            QCOMPARE(*store.Connected("Техника"), QStringList{"Второй"});
            QCOMPARE(*store.Connected("Общий"), QStringList{"Мой"});

            QVERIFY(Click(d, "createButton"));
            // A name that differs from an existing one only in letter case is refused, and the
            // message appears in errorLabel.
            Find<QLineEdit>(d, "nameEdit")->setText("общий");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), QString("Шаблон «общий» уже есть."));
            Find<QLineEdit>(d, "nameEdit")->setText("Новости");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(templates->currentItem()->text(), QString("Новости"));

            QVERIFY(Click(d, "renameButton"));
            Find<QLineEdit>(d, "nameEdit")->setText("Пресса");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(templates->currentItem()->text(), QString("Пресса"));

            Select(templates, "Техника");
            // Deletion needs confirmation. Three templates (Общий, Техника, Пресса) minus Техника
            // leave two.
            QVERIFY(Click(d, "deleteButton"));
            QVERIFY(Click(d, "confirmYesButton"));
            QCOMPARE(templates->count(), 2);
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.EditTemplates(settings);
        QVERIFY(*ran);
        // The created template was renamed rather than duplicated, and Техника is gone.
        QCOMPARE(TemplateNames(store), (QStringList{"Общий", "Пресса"}));
    }

    // Both refusals keep the dialog open and report in errorLabel instead of a separate message
    // box.
    void templateEditorRefusalsAreToldInline() {
        auto store = RussianUkrainian();
        CFakeSettings settings(store);
        auto ran = OnModal([&](QDialog* d) {
            // RussianUkrainian's only template is the one selected, so deleting it must be
            // refused.
            QVERIFY(Click(d, "deleteButton"));
            QVERIFY(Click(d, "confirmYesButton"));
            QCOMPARE(Find<QLabel>(d, "errorLabel")->text(),
                     QString("Последний шаблон направления удалить нельзя."));
            QCOMPARE(Find<QListWidget>(d, "templateList")->count(), 1);

            // Turning off the fake store's template editing makes creation fail in the store even
            // though "Второй" passes the dialog's own name checks.
            store->templateEditing = false;
            QVERIFY(Click(d, "createButton"));
            Find<QLineEdit>(d, "nameEdit")->setText("Второй");
            QVERIFY(Click(d, "nameSaveButton"));
            QCOMPARE(
                Find<QLabel>(d, "errorLabel")->text(),
                QString(
                    "Не удалось создать шаблон «Второй». Эта операция пока недоступна в модуле перевода."));
            // After the failure the name editor stays shown with the typed name, so the user can
            // retry.
            QVERIFY(Find<QLineEdit>(d, "nameEdit")->isVisibleTo(d));
            QCOMPARE(Find<QLineEdit>(d, "nameEdit")->text(), QString("Второй"));
            QVERIFY(Click(d, "closeButton"));
        });
        m_dialogs.EditTemplates(settings);
        QVERIFY(*ran);
        // Neither refused action changed the store.
        QCOMPARE(TemplateNames(*store), QStringList{"Основной"});
    }

    // Blank and duplicate names keep the dialog open, an accepted name comes back trimmed, and
    // Cancel leaves the name as it was.
    void templateName() {
        CFakeSettings settings(EnglishSpanish());
        auto ran = OnModal([&](QDialog* d) {
            auto* name = Find<QLineEdit>(d, "nameEdit");
            QCOMPARE(name->text(), QString("Общий"));
            // A whitespace-only name counts as empty, and "техника" clashes with "Техника"
            // regardless of case.
            for (const auto& [typed, message] : std::vector<std::pair<QString, QString>>{
                     {"  ", "Введите имя шаблона."},
                     {"техника", "Шаблон «техника» уже есть. Введите другое имя."}}) {
                name->setText(typed);
                QVERIFY(Click(d, "okButton"));
                QVERIFY(d->isVisible());
                QCOMPARE(Find<QLabel>(d, "errorLabel")->text(), message);
            }
            // The surrounding spaces are expected to be trimmed from the returned name.
            name->setText(" Мой шаблон ");
            QVERIFY(Click(d, "okButton"));
        });
        QString name = "Общий";
        bool confirmed = false;
        QCOMPARE(m_dialogs.AskTemplateName(settings, &name, &confirmed), S_OK);
        QVERIFY(*ran);
        QVERIFY(confirmed);
        QCOMPARE(name, QString("Мой шаблон"));

        // Cancel must report not confirmed and leave the name from the previous call untouched.
        auto cancelled = OnModal([](QDialog* d) { QVERIFY(Click(d, "cancelButton")); });
        m_dialogs.AskTemplateName(settings, &name, &confirmed);
        QVERIFY(*cancelled);
        QVERIFY(!confirmed);
        QCOMPARE(name, QString("Мой шаблон"));
    }
};

QTEST_MAIN(TestTemplateDialogs)
#include "test_template_dialogs.moc"
