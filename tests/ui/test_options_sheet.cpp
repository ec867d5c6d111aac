/*
 * Drives the options sheet with a per-test registry, scripted prompts and an in-memory
 * page-parameter store. It checks tab order and last-page memory, how controls enable and uncheck
 * one another, and validation that keeps the sheet open on the offending tab. It also checks that
 * accept writes COptions and the registry while reject leaves them. Sheet() installs a file
 * chooser that returns nothing, so no real dialog opens unless a test sets its own. init resets
 * everything except m_options, which persists across cases, so several tests put back the fields
 * they changed.
 */
#include <app/Options.h>
#include <app/PromptService.h>
#include <helpers/MemoryPageParamStore.h>
#include <mt/EngineInterfaces.h>
#include <platform/RegistryKey.h>
#include <ui/dialogs/ColorButton.h>
#include <ui/dialogs/OptionsSheet.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lingwin;

namespace {

// Returns the first child of type T whose text equals the given text exactly. A miss aborts the
// whole run through qFatal, so the final return is never reached.
template <class T> T* Find(QWidget* root, const QString& text) {
    for (T* w : root->findChildren<T*>())
        if (w->text() == text)
            return w;
    qFatal("no control \"%s\"", qPrintable(text));
    return nullptr;
}

} // namespace

class TestOptionsSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CRegistry> m_registry;
    // Asked() lists the questions the sheet raised, and QueueAnswer supplies answers in advance.
    // init replaces the object for each case.
    CScriptedPrompts m_prompts;
    test::CMemoryPageParamStore m_store;
    COptions m_options;
    // Handed to every sheet, which stores the tab it closed on here and opens on it next time.
    int m_nLastPage = 0;

    // The true argument marks web search as available. The default chooser's empty result makes
    // any browse act as cancel.
    std::unique_ptr<COptionsSheet> Sheet() {
        auto sheet =
            std::make_unique<COptionsSheet>(m_options, *m_registry, m_prompts, &m_store, true, m_nLastPage);
        sheet->SetFileChooser([](QWidget*, const QString&) { return QString(); });
        return sheet;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_registry = std::make_unique<CRegistry>(m_dir->filePath("user.reg"), m_dir->filePath("system.reg"));
        m_prompts = CScriptedPrompts();
        m_store = test::CMemoryPageParamStore();
        m_nLastPage = 0;
    }

    void pagesInOrderAndReopensOnLastPage() {
        auto sheet = Sheet();
        QCOMPARE(sheet->Tabs()->count(), 3);
        QCOMPARE(sheet->Tabs()->tabText(0), QString("Разное"));
        QCOMPARE(sheet->Tabs()->tabText(1), QString("Перевод"));
        QCOMPARE(sheet->Tabs()->tabText(2), QString("Цвета"));
        sheet->Tabs()->setCurrentIndex(2);
        sheet->reject();
        // Even reject records the current tab, and the next sheet reopens on tab 2.
        QCOMPARE(m_nLastPage, 2);
        QCOMPARE(Sheet()->Tabs()->currentIndex(), 2);
    }

    // The chosen search action is never shown greyed out: the dialog choice
    // is disabled only where the engine has no search, and then not chosen.
    void searchChoiceIsNeverAGreyedSelection_data() {
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("dialogChecked");
        QTest::newRow("available, dialog") << true << 1 << true;
        QTest::newRow("available, page") << true << 0 << false;
        // A stored 1 selects the dialog and 0 the search page. When search is unavailable, a
        // stored 1 falls back to the page choice, which stays checked and enabled.
        QTest::newRow("unavailable, dialog stored") << false << 1 << false;
        QTest::newRow("unavailable, page") << false << 0 << false;
    }
    void searchChoiceIsNeverAGreyedSelection() {
        QFETCH(bool, available);
        QFETCH(int, stored);
        QFETCH(bool, dialogChecked);
        m_options.m_nSearchInWeb = DWORD(stored);
        COptionsSheet sheet(m_options, *m_registry, m_prompts, &m_store, available, m_nLastPage);
        auto* dialog = Find<QRadioButton>(&sheet, "Открыть диалоговое окно \"Поиск в Web\"");
        auto* page = Find<QRadioButton>(&sheet, "Перейти на страницу поисковой системы");
        QCOMPARE(dialog->isEnabled(), available);
        QCOMPARE(dialog->isChecked(), dialogChecked);
        QCOMPARE(page->isChecked(), !dialogChecked);
        // Whichever button is checked must also be enabled.
        for (QRadioButton* b : {dialog, page})
            QVERIFY(!b->isChecked() || b->isEnabled());
        // From the page choice the dialog can be chosen again where it works.
        if (available) {
            dialog->click();
            QVERIFY(dialog->isChecked());
        }
    }

    // Every setting of the translation page sits under a heading; the
    // colour rows read as plain labels.
    void translationSettingsHaveHeadings() {
        auto sheet = Sheet();
        QWidget* translation = sheet->Tabs()->widget(1);
        for (QCheckBox* box : translation->findChildren<QCheckBox*>())
            QVERIFY2(qobject_cast<QGroupBox*>(box->parentWidget()), qPrintable(box->text()));
        for (QRadioButton* b : translation->findChildren<QRadioButton*>())
            QVERIFY2(qobject_cast<QGroupBox*>(b->parentWidget()), qPrintable(b->text()));
        for (QLabel* label : sheet->Tabs()->widget(2)->findChildren<QLabel*>())
            QVERIFY2(!label->text().startsWith(QLatin1Char('<')) && !label->text().startsWith(QChar(0x2039)),
                     qPrintable(label->text()));
    }

    // Out-of-range values are corrected once the field is left: 0 reads back as 1 and 40000 as
    // 32000.
    void historySizeCorrectedOnLeaving() {
        auto sheet = Sheet();
        auto* spin = sheet->findChild<QSpinBox*>("historySize");
        spin->setValue(0);
        // setValue does not emit editingFinished, so the test emits it to act as leaving the
        // field.
        Q_EMIT spin->editingFinished();
        QCOMPARE(spin->value(), 1);
        spin->setValue(40000);
        Q_EMIT spin->editingFinished();
        QCOMPARE(spin->value(), 32000);
    }

    void notClearingDisablesSaving() {
        auto sheet = Sheet();
        auto* save = Find<QCheckBox>(sheet.get(), "Сохранять в файле");
        auto* fileName = sheet->findChild<QLineEdit*>();
        fileName->setText("/tmp/uw.txt");
        // setText does not emit textEdited, so the signal is emitted by hand to make the change
        // look typed.
        Q_EMIT fileName->textEdited(fileName->text());
        save->click();
        QVERIFY(save->isChecked());
        QVERIFY(fileName->isEnabled());
        // Choosing not to clear unchecks and disables saving, and also disables the file name
        // field and its browse button.
        Find<QRadioButton>(sheet.get(), "Не очищать")->click();
        QVERIFY(!save->isChecked());
        QVERIFY(!save->isEnabled());
        QVERIFY(!fileName->isEnabled());
        QVERIFY(!Find<QPushButton>(sheet.get(), "Обзор...")->isEnabled());
    }

    // Checking save while the name is empty asks the chooser exactly once. Its empty answer leaves
    // the box unchecked.
    void checkingSaveWithoutNameBrowsesAndCancelUnchecks() {
        auto sheet = Sheet();
        int asked = 0;
        sheet->SetFileChooser([&](QWidget*, const QString&) {
            ++asked;
            return QString();
        });
        auto* save = Find<QCheckBox>(sheet.get(), "Сохранять в файле");
        save->click();
        QCOMPARE(asked, 1);
        QVERIFY(!save->isChecked());
    }

    void okWithoutFileNameStaysOpenOnTranslationPage() {
        auto sheet = Sheet();
        sheet->SetFileChooser([](QWidget*, const QString&) { return QString("/tmp/x.txt"); });
        auto* save = Find<QCheckBox>(sheet.get(), "Сохранять в файле");
        save->click();
        auto* fileName = sheet->findChild<QLineEdit*>();
        QCOMPARE(fileName->text(), QString("/tmp/x.txt"));
        fileName->clear();
        Q_EMIT fileName->textEdited(QString());
        sheet->Tabs()->setCurrentIndex(0);
        // open() makes the sheet visible, so the test can see that accept keeps it open. The sheet
        // switches back to the translation tab, asks for a file name and writes nothing to
        // m_options.
        sheet->open();
        sheet->accept();
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        QCOMPARE(sheet->Tabs()->currentIndex(), 1);
        QCOMPARE(m_prompts.Asked().back(), QString("Укажите имя файла"));
        QVERIFY(!m_options.m_bSaveUWInFile);
        sheet->reject();
    }

    void clearingButtonsActAtOnce() {
        auto sheet = Sheet();
        QSignalSpy told(&m_options, &COptions::HistorySizeChanged);
        // The queued Yes answers any confirmation the buttons raise. Both buttons act before
        // reject closes the sheet, so one HistorySizeChanged signal and one store clear show they
        // do not wait for OK.
        m_prompts.QueueAnswer(IPromptService::AnswerYes);
        sheet->findChild<QPushButton*>("clearHistory")->click();
        sheet->findChild<QPushButton*>("clearPageMemory")->click();
        sheet->reject();
        QCOMPARE(told.size(), 1);
        QCOMPARE(m_store.m_nCleared, 1);
    }

    void colorsFollowTheCheckBoxAndOkSaves() {
        m_options.m_bUseColorMap = false;
        auto sheet = Sheet();
        auto* preserved = sheet->findChild<CColorButton*>("colorPreserved");
        QVERIFY(!preserved->isEnabled());
        Find<QCheckBox>(sheet.get(), "Использовать цветовую подсветку")->click();
        QVERIFY(preserved->isEnabled());
        sheet->SetColorChooser(
            [](QWidget*, const QColor&) { return std::optional<QColor>(QColor(0x11, 0x22, 0x33)); });
        preserved->click();
        // The chooser returns red 0x11, green 0x22, blue 0x33, and the button stores it as
        // 0x332211, red in the low byte and blue in the high. accept writes that value to
        // m_options and to the Options key.
        QCOMPARE(preserved->Color(), DWORD(0x332211));
        sheet->accept();
        QCOMPARE(m_options.m_bUseColorMap, BOOL(true));
        QCOMPARE(m_options.m_crPreserved, DWORD(0x332211));
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        QCOMPARE(key.ReadNumber("ColorPreserved"), DWORD(0x332211));
    }

    // Off unless chosen; checked and accepted, it is kept with the other options.
    void deliveredSourceIsAnOption() {
        auto sheet = Sheet();
        auto* box = Find<QCheckBox>(sheet.get(), "Переводить исходный текст страницы (как загружен с сервера)");
        QVERIFY(!box->isChecked());
        box->click();
        sheet->accept();
        QCOMPARE(m_options.m_bTranslateDeliveredSource, BOOL(true));
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        QCOMPARE(key.ReadBool("TranslateDeliveredSource", false), BOOL(true));
        // m_options outlives the case, so the option is turned back off for later tests.
        m_options.m_bTranslateDeliveredSource = false;
    }

    // The tags and classes to leave untranslated are typed on "Перевод";
    // a name that is none keeps the sheet open on that field with a message
    // naming it, and once put right both lists are kept.
    void keepNamesAreTypedCheckedAndSaved() {
        auto sheet = Sheet();
        auto* tags = sheet->findChild<QLineEdit*>("keepTags");
        auto* classes = sheet->findChild<QLineEdit*>("keepClasses");
        QVERIFY(tags && classes);
        QCOMPARE(Find<QLabel>(sheet.get(), "Не переводить теги:")->buddy(), tags);
        QCOMPARE(Find<QLabel>(sheet.get(), "Не переводить элементы классов:")->buddy(), classes);
        QVERIFY(sheet->Tabs()->widget(1)->isAncestorOf(tags));
        // Sets the text and emits textEdited, as a typed change would.
        auto type = [](QLineEdit* edit, const QString& text) {
            edit->setText(text);
            Q_EMIT edit->textEdited(text);
        };
        type(tags, "samp, output");
        type(classes, "highlight .literal");
        sheet->Tabs()->setCurrentIndex(0);
        sheet->open();
        sheet->accept();
        // ".literal" is not a valid name, so accept from tab 0 keeps the sheet open. It moves to
        // the translation tab, focuses the classes field, names the bad entry in the prompt and
        // saves neither list.
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->Tabs()->currentIndex(), 1);
        QVERIFY2(m_prompts.Asked().back().contains("«.literal»"), qPrintable(m_prompts.Asked().back()));
        QCOMPARE(sheet->focusWidget(), classes);
        QCOMPARE(m_options.m_strKeepTags, QString());
        type(classes, "highlight, literal");
        sheet->accept();
        QVERIFY(!sheet->isVisible());
        // Commas and spaces both separate names, and saved lists are joined by single spaces.
        // "samp, output" becomes "samp output", and "highlight, literal" becomes "highlight
        // literal".
        QCOMPARE(m_options.m_strKeepTags, QString("samp output"));
        QCOMPARE(m_options.m_strKeepClasses, QString("highlight literal"));
        CRegistryKey key(*m_registry);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        QCOMPARE(key.ReadString("KeepTags"), QString("samp output"));
        // The next sheet shows what was kept.
        QCOMPARE(Sheet()->findChild<QLineEdit*>("keepClasses")->text(), QString("highlight literal"));
        // Cleared so later cases start with empty lists.
        m_options.m_strKeepTags.clear();
        m_options.m_strKeepClasses.clear();
    }

    void cancelWritesNothing() {
        auto sheet = Sheet();
        Find<QRadioButton>(sheet.get(), "Не очищать")->click();
        sheet->reject();
        // Rejecting after choosing not to clear leaves m_bClearUW true.
        QCOMPARE(m_options.m_bClearUW, BOOL(true));
    }
};

QTEST_MAIN(TestOptionsSheet)
#include "test_options_sheet.moc"
