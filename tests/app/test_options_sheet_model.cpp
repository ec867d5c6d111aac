/*
 * Tests COptionsSheetModel, an editable copy of COptions paired with an optional page parameter
 * store. Construction copies the options and the store's keep-days and enforces the dependencies
 * between fields. Direct field writes and the Set methods change only the copy. Accept either
 * refuses with a CRefusal, writing nothing back to the COptions or the registry, or writes the
 * copy back, saves it, updates the store and emits HistorySizeChanged. ClearHistory and
 * ClearPageMemory act at once through an IPromptService, answered here by CScriptedPrompts. Each
 * test gets a fresh registry over new temporary hive files.
 */
#include <app/Options.h>
#include <app/OptionsSheetModel.h>
#include <app/PromptService.h>
#include <helpers/MemoryPageParamStore.h>
#include <lingwin/StringTable.h>
#include <mt/EngineInterfaces.h>
#include <platform/RegistryKey.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lingwin;

// Declaring the metatype lets IPromptService::Answer be used as a QTest data column.
Q_DECLARE_METATYPE(lingwin::IPromptService::Answer)

class TestOptionsSheetModel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Both members are recreated in init. Replacing the directory pointer deletes the old
    // directory and its hives, so every test starts with empty ones.
    std::unique_ptr<CRegistry> m_registry;

    // Returns the sentinel when the Options key or the value is missing, so a test can tell
    // "nothing written" from a stored 0.
    DWORD StoredNumber(const QString& name) {
        CRegistryKey key(*m_registry);
        if (!key.Open(HKEY::Null, "Options", KEY_READ))
            return 0xDEADBEEF;
        return key.ReadNumber(name, 0xDEADBEEF);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_registry = std::make_unique<CRegistry>(m_dir->filePath("user.reg"), m_dir->filePath("system.reg"));
    }

    void historySizeIsClamped_data() {
        QTest::addColumn<DWORD>("typed");
        QTest::addColumn<DWORD>("shown");
        // The history size is clamped to 1..32000. DWORD(-5) is 4294967291, above the maximum, so
        // it becomes 32000 rather than 1.
        QTest::newRow("0") << DWORD(0) << DWORD(1);
        QTest::newRow("1") << DWORD(1) << DWORD(1);
        QTest::newRow("32000") << DWORD(32000) << DWORD(32000);
        QTest::newRow("40000") << DWORD(40000) << DWORD(32000);
        QTest::newRow("negative typed, read without sign") << DWORD(-5) << DWORD(32000);
    }
    void historySizeIsClamped() {
        QFETCH(DWORD, typed);
        QFETCH(DWORD, shown);
        QCOMPARE(COptionsSheetModel::ClampHistorySize(typed), shown);
    }

    void copiesTheOptionsIn() {
        COptions o;
        o.m_nSearchInWeb = 0;
        o.m_nHistorySize = 77;
        o.m_bClearUW = false;
        o.m_bSaveUWInFile = true; // cannot stay on without clearing
        o.m_strSaveUWFileName = "/tmp/uw.txt";
        o.m_bUseSmartUrl = true;
        o.m_nUserSkill = 1;
        o.m_bUseColorMap = true;
        o.m_crPreserved = 0x123456;
        test::CMemoryPageParamStore store(30);
        COptionsSheetModel m(o, &store);
        QCOMPARE(m.m_nSearchInWeb, DWORD(0));
        QCOMPARE(m.m_nHistorySize, DWORD(77));
        // ClearUW off shows as clear index 1. It also drops SaveUWInFile from the copy, while the
        // file name is still carried over.
        QCOMPARE(m.m_nClearIndex, 1);
        QVERIFY(!m.m_bSaveUWInFile);
        QCOMPARE(m.m_strSaveUWFileName, QString("/tmp/uw.txt"));
        QVERIFY(m.m_bUseSmartUrl);
        // Keep-days comes from the store, here 30.
        QCOMPARE(m.m_nKeepDays, 30);
        QCOMPARE(m.m_nUserSkill, DWORD(1));
        QVERIFY(m.ColorsEnabled());
        QCOMPARE(m.m_crPreserved, DWORD(0x123456));
    }

    void translationEnabling_data() {
        QTest::addColumn<int>("clearIndex");
        QTest::addColumn<bool>("saveInFile");
        QTest::addColumn<bool>("haveStore");
        QTest::addColumn<bool>("smartUrl");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<bool>("saveChecked");
        QTest::addColumn<bool>("fileEnabled");
        QTest::addColumn<bool>("smartEnabled");
        QTest::addColumn<bool>("smartChecked");
        QTest::addColumn<bool>("daysEnabled");
        // The rows show four rules. The file name field follows the save box, keep-days follows
        // SmartURL, clearing off (index 1) disables and unchecks saving, and with no store
        // SmartURL is disabled and unchecked.
        QTest::newRow("clearing, saving")
            << 0 << true << true << true << true << true << true << true << true << true;
        QTest::newRow("clearing, not saving")
            << 0 << false << true << false << true << false << false << true << false << false;
        QTest::newRow("not clearing unchecks saving")
            << 1 << true << true << true << false << false << false << true << true << true;
        QTest::newRow("no store turns SmartURL off")
            << 0 << false << false << true << true << false << false << false << false << false;
    }
    void translationEnabling() {
        QFETCH(int, clearIndex);
        QFETCH(bool, saveInFile);
        QFETCH(bool, haveStore);
        QFETCH(bool, smartUrl);
        test::CMemoryPageParamStore store(30);
        COptions o;
        // A file name is set so that SetSaveInFile(true) does not ask for a file to be chosen.
        o.m_strSaveUWFileName = "/tmp/uw.txt";
        o.m_bUseSmartUrl = smartUrl;
        COptionsSheetModel m(o, haveStore ? &store : nullptr);
        // Saving is set before the clear index, so the third row shows clearing off unchecking a
        // box that was already on.
        m.SetSaveInFile(saveInFile);
        m.SetClearIndex(clearIndex);
        const auto e = m.TranslationEnabling();
        QTEST(e.saveInFile, "saveEnabled");
        QTEST(bool(m.m_bSaveUWInFile), "saveChecked");
        QTEST(e.fileName, "fileEnabled");
        QTEST(e.smartUrl, "smartEnabled");
        QTEST(bool(m.m_bUseSmartUrl), "smartChecked");
        QTEST(e.keepDays, "daysEnabled");
    }

    void checkingSaveWithoutNameAsksForFile() {
        COptions o;
        test::CMemoryPageParamStore store(30);
        COptionsSheetModel m(o, &store);
        // SetSaveInFile returns true when the caller must open a file chooser. A cancel with no
        // name unchecks the box, and a chosen file keeps it checked.
        QVERIFY(m.SetSaveInFile(true)); // no name: browse now
        m.BrowseCancelled();
        QVERIFY(!m.m_bSaveUWInFile);
        QVERIFY(m.SetSaveInFile(true));
        m.BrowseChose("/tmp/words.txt");
        QVERIFY(m.m_bSaveUWInFile);
        QVERIFY(!m.SetSaveInFile(true)); // a name is there now
        m.BrowseCancelled();             // cancelling with a name keeps the box
        QVERIFY(m.m_bSaveUWInFile);
    }

    void okWithoutFileNameIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        // A name of only blanks counts as no name.
        QTest::newRow("blanks") << QString("   ");
    }
    void okWithoutFileNameIsRefused() {
        QFETCH(QString, name);
        COptions o;
        o.m_nHistorySize = 10;
        test::CMemoryPageParamStore store(30);
        COptionsSheetModel m(o, &store);
        m.m_bSaveUWInFile = true;
        m.m_strSaveUWFileName = name;
        m.m_nHistorySize = 99;
        COptionsSheetModel::CRefusal refusal;
        // The refusal points to the translation page with a message. The COptions keeps its
        // history size and the registry has no HistorySize, so nothing was applied.
        QVERIFY(!m.Accept(o, *m_registry, &refusal));
        QVERIFY(refusal.refused);
        QCOMPARE(refusal.page, COptionsSheetModel::TranslationPage);
        QCOMPARE(refusal.message, QString("Укажите имя файла"));
        QCOMPARE(o.m_nHistorySize, DWORD(10)); // nothing written back
        QCOMPARE(StoredNumber("HistorySize"), DWORD(0xDEADBEEF));
    }

    void keepDaysOutOfRangeIsRefused_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("accepted");
        // Keep-days is accepted from 1 to 999. A refusal leaves the store at 30 and its message
        // names the upper bound.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("999") << 999 << true;
        QTest::newRow("1000") << 1000 << false;
    }
    void keepDaysOutOfRangeIsRefused() {
        QFETCH(int, days);
        QFETCH(bool, accepted);
        COptions o;
        test::CMemoryPageParamStore store(30);
        COptionsSheetModel m(o, &store);
        m.m_nKeepDays = days;
        COptionsSheetModel::CRefusal refusal;
        QCOMPARE(m.Accept(o, *m_registry, &refusal), accepted);
        QCOMPARE(store.m_nDays, accepted ? days : 30);
        if (!accepted) {
            QCOMPARE(refusal.page, COptionsSheetModel::TranslationPage);
            QVERIFY(refusal.message.contains("999"));
        }
    }

    // The tags and classes to leave untranslated: names apart by spaces or
    // commas are kept once each, in the form the engine reads; a name that
    // is none refuses OK on "Перевод", naming it and its field, and writes
    // nothing.
    void keepNamesAreCheckedAndStored_data() {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("classes");
        QTest::addColumn<int>("badField"); // COptionsSheetModel::Field
        QTest::addColumn<QString>("badName");
        QTest::addColumn<QString>("storedTags");
        QTest::addColumn<QString>("storedClasses");
        QTest::newRow("empty") << "" << "" << int(COptionsSheetModel::NoField) << "" << "" << "";
        // Tags split at commas and whitespace are lower-cased and deduplicated: " SAMP,output ,,
        // samp\tmy-widget" becomes "samp output my-widget". In the classes a semicolon separates
        // too, and the repeated highlight is dropped.
        QTest::newRow("commas, spaces, case, repeats")
            << " SAMP,output ,,  samp\tmy-widget" << "highlight, source-code;литерал highlight"
            << int(COptionsSheetModel::NoField) << "" << "samp output my-widget" << "highlight source-code литерал";
        // Markup brackets, a leading digit, a leading dot and a quote each make a name invalid.
        // The refusal names the first bad name in «» and says which field holds it.
        QTest::newRow("a tag written as markup") << "code <samp>" << "" << int(COptionsSheetModel::KeepTagsField)
                                                 << "<samp>" << "" << "";
        QTest::newRow("a tag starting with a digit") << "h1 1h" << "" << int(COptionsSheetModel::KeepTagsField)
                                                     << "1h" << "" << "";
        QTest::newRow("a class written as a selector")
            << "samp" << "ok .highlight" << int(COptionsSheetModel::KeepClassesField) << ".highlight" << "" << "";
        QTest::newRow("a class with a quote") << "" << "a\"b" << int(COptionsSheetModel::KeepClassesField) << "a\"b"
                                              << "" << "";
    }
    void keepNamesAreCheckedAndStored() {
        QFETCH(QString, tags);
        QFETCH(QString, classes);
        QFETCH(int, badField);
        QFETCH(QString, badName);
        QFETCH(QString, storedTags);
        QFETCH(QString, storedClasses);
        COptions o;
        o.m_strKeepTags = "kbd";
        // No store is given. The initial "kbd" shows the copy is taken from the COptions and lets
        // the test see it left intact on refusal.
        COptionsSheetModel m(o, nullptr);
        QCOMPARE(m.m_strKeepTags, QString("kbd"));
        m.m_strKeepTags = tags;
        m.m_strKeepClasses = classes;
        COptionsSheetModel::CRefusal refusal;
        const bool accepted = m.Accept(o, *m_registry, &refusal);
        QCOMPARE(accepted, badField == COptionsSheetModel::NoField);
        CRegistryKey key(*m_registry);
        if (!accepted) {
            QCOMPARE(int(refusal.field), badField);
            QCOMPARE(refusal.page, COptionsSheetModel::TranslationPage);
            QVERIFY2(refusal.message.contains(QStringLiteral("«%1»").arg(badName)), qPrintable(refusal.message));
            QVERIFY(refusal.message.contains(QStringLiteral("пробелами или запятыми")));
            QCOMPARE(o.m_strKeepTags, QString("kbd"));
            // A refused Accept creates no Options key at all.
            QVERIFY(!key.Open(HKEY::Null, "Options", KEY_READ));
            return;
        }
        QCOMPARE(o.m_strKeepTags, storedTags);
        QCOMPARE(o.m_strKeepClasses, storedClasses);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        QCOMPARE(key.ReadString("KeepTags"), storedTags);
        QCOMPARE(key.ReadString("KeepClasses"), storedClasses);
    }

    void acceptWritesSavesAndTells() {
        COptions o;
        test::CMemoryPageParamStore store(30);
        COptionsSheetModel m(o, &store);
        m.m_nSearchInWeb = 0;
        // 40000 is clamped to 32000 on Accept. That clamped value is both emitted and stored, and
        // clear index 1 is saved as ClearUW 0.
        m.m_nHistorySize = 40000;
        m.SetClearIndex(1);
        m.m_bReTransAfterChgDir = true;
        m.m_nUserSkill = 1;
        m.m_bUseColorMap = true;
        m.m_crUnknown = 0xABCDEF;
        m.m_nKeepDays = 12;
        QSignalSpy told(&o, &COptions::HistorySizeChanged);
        QVERIFY(m.Accept(o, *m_registry));
        QCOMPARE(o.m_nHistorySize, DWORD(32000));
        QCOMPARE(o.m_bClearUW, BOOL(false));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toInt(), 32000);
        QCOMPARE(store.m_nDays, 12);
        QCOMPARE(StoredNumber("HistorySize"), DWORD(32000));
        QCOMPARE(StoredNumber("SearchInWeb"), DWORD(0));
        QCOMPARE(StoredNumber("ClearUW"), DWORD(0));
        QCOMPARE(StoredNumber("ReTransAfterChgDir"), DWORD(1));
        QCOMPARE(StoredNumber("UserSkill"), DWORD(1));
        QCOMPARE(StoredNumber("ColorUnknown"), DWORD(0xABCDEF));
    }

    void clearingActsAtOnce_data() {
        QTest::addColumn<IPromptService::Answer>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes") << IPromptService::AnswerYes << 1;
        QTest::newRow("no") << IPromptService::AnswerNo << 0;
    }
    void clearingActsAtOnce() {
        QFETCH(IPromptService::Answer, answer);
        QFETCH(int, expected);
        COptions o;
        QSignalSpy told(&o, &COptions::HistorySizeChanged);
        CScriptedPrompts prompts;
        prompts.QueueAnswer(answer);
        // ClearHistory asks string 107. On yes it emits HistorySizeChanged with 0 and returns
        // true; on no it emits nothing and returns false.
        QCOMPARE(COptionsSheetModel::ClearHistory(o, prompts), expected == 1);
        QCOMPARE(prompts.Asked().front(), LoadString(107));
        QCOMPARE(told.size(), expected);
        if (expected)
            QCOMPARE(told.at(0).at(0).toInt(), 0);

        test::CMemoryPageParamStore store(30);
        CScriptedPrompts none;
        // A store that does not offer segment memory is cleared once without any question.
        COptionsSheetModel(o, &store).ClearPageMemory(none);
        QCOMPARE(store.m_nCleared, 1);
        QVERIFY(none.Asked().empty()); // a store with no segment memory: nothing more to offer
        COptionsSheetModel(o, nullptr).ClearPageMemory(none); // no store: nothing to do, no crash
    }

    // Clearing the page memory offers to clear the segment memory as well,
    // and only a yes clears it; a failure to clear is said.
    void clearingPageMemoryOffersTheSegmentMemory_data() {
        QTest::addColumn<IPromptService::Answer>("answer");
        QTest::addColumn<HRESULT>("result");
        QTest::addColumn<int>("cleared");
        QTest::addColumn<int>("questions");
        QTest::newRow("yes") << IPromptService::AnswerYes << S_OK << 1 << 1;
        QTest::newRow("no") << IPromptService::AnswerNo << S_OK << 0 << 1;
        QTest::newRow("yes, fails") << IPromptService::AnswerYes << E_FAIL << 1 << 2;
    }
    void clearingPageMemoryOffersTheSegmentMemory() {
        QFETCH(IPromptService::Answer, answer);
        QFETCH(HRESULT, result);
        QFETCH(int, cleared);
        QFETCH(int, questions);
        // Implementing both interfaces gives the model a store with segment memory. m_result sets
        // what ClearMemory reports.
        struct Store : test::CMemoryPageParamStore, mt::ITranslationMemory {
            HRESULT ClearMemory() override {
                ++m_nMemoryCleared;
                return m_result;
            }
            int m_nMemoryCleared = 0;
            HRESULT m_result = S_OK;
        } store;
        store.m_result = result;
        COptions o;
        CScriptedPrompts prompts;
        prompts.QueueAnswer(answer);
        // The second answer acknowledges the failure notice, so a failed clear takes two prompts
        // instead of one.
        prompts.QueueAnswer(IPromptService::AnswerOk);
        COptionsSheetModel(o, &store).ClearPageMemory(prompts);
        QCOMPARE(store.m_nCleared, 1);
        QCOMPARE(store.m_nMemoryCleared, cleared);
        QCOMPARE(int(prompts.Asked().size()), questions);
    }

    void noStoreKeepsDefaultDaysAndStillSaves() {
        COptions o;
        o.m_bUseSmartUrl = true;
        COptionsSheetModel m(o, nullptr);
        // With no store, keep-days falls back to kDefaultKeepDays and SmartURL is forced off.
        // Accept still saves and writes the off state back to the COptions.
        QCOMPARE(m.m_nKeepDays, COptionsSheetModel::kDefaultKeepDays);
        QVERIFY(!m.m_bUseSmartUrl);
        m.m_nHistorySize = 5;
        QVERIFY(m.Accept(o, *m_registry));
        QCOMPARE(StoredNumber("HistorySize"), DWORD(5));
        QCOMPARE(o.m_bUseSmartUrl, BOOL(false));
    }
};

QTEST_GUILESS_MAIN(TestOptionsSheetModel)
#include "test_options_sheet_model.moc"
