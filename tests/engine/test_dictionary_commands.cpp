/*
 * Drives CDictionaryCommands against the scripted fake engine host and checks three things for
 * each command: which dialogs reach the engine, what the user is asked, and how many times the
 * page is translated again. init resets the fake host and turns on translating again after word
 * changes. It then builds and starts a CEngineClient, and builds the commands on top of it with a
 * retranslate hook that only counts. DialogCalls trims the engine's call log down to what a
 * command itself did by dropping the calls made while the kernel opens. cleanup destroys the
 * commands before the client they were built on.
 */
#include "engine/FakeEngine.h"

#include <app/LingwinDoc.h>
#include <app/Options.h>
#include <app/PromptService.h>
#include <engine/DictionaryCommands.h>
#include <engine/DirectionCommands.h>
#include <engine/DocumentSink.h>
#include <engine/EngineClient.h>
#include <platform/Registry.h>

#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

// The dictionary and tool commands against a scripted engine: which dialog
// opens, what is asked, and when the page is translated again.
class TestDictionaryCommands : public QObject {
    Q_OBJECT

    fake::Host m_host;
    // Members are initialised in declaration order, so these references bind to parts of m_host,
    // which is already constructed above them.
    fake::State& m_state = m_host.state;
    CScriptedPrompts& m_prompts = m_host.prompts;
    std::unique_ptr<CEngineClient> m_client;
    std::unique_ptr<CDictionaryCommands> m_commands;
    // Counts calls of the retranslate hook installed in init; it is set back to zero for each
    // test.
    int m_nRetranslations = 0;

    // Drops the start-up calls by prefix, so "Initialize:LINGWIN" or "SetTemplate:…" disappear
    // while "ShowEntry:cat" stays; the tests can then compare exact lists.
    QStringList DialogCalls() const {
        QStringList calls;
        for (const QString& c : m_state.calls)
            if (!c.startsWith("Initialize") && !c.startsWith("OpenKernel") && !c.startsWith("SetDirection") &&
                !c.startsWith("SetTemplate"))
                calls << c;
        return calls;
    }

private Q_SLOTS:
    void cleanup() {
        // The commands were built from *m_client, so they are released first.
        m_commands.reset();
        m_client.reset();
    }

    void init() {
        // Clears whatever was built on the old host before Reset replaces its state.
        cleanup();
        m_host.Reset();
        // On by default here so every retranslation shows in the count; optionOffNeverRetranslates
        // switches it off.
        m_host.options->m_bReTransAfterChgWords = true;
        m_client = std::make_unique<CEngineClient>(*m_host.registry, m_host.components, m_prompts, *m_host.options,
                                                   QStringList{"lingwin"});
        QVERIFY(m_client->InitKernel());
        m_commands = std::make_unique<CDictionaryCommands>(*m_client, m_host.components, *m_host.options, m_prompts);
        m_nRetranslations = 0;
        // Replaces the real retranslation with a counter, so the tests see how many times a
        // command would translate the page again without translating anything.
        m_commands->m_retranslate = [this] { ++m_nRetranslations; };
    }

    // F8 without a user dictionary asks first; only Yes goes on, and Yes
    // with still no dictionary counts as done without opening the entry.
    void entryWithoutUserDictionary_data() {
        // Columns: the answer queued for the single question, how many user dictionaries the fake
        // reports once the dictionaries dialog closes, the dialog calls expected, and the
        // retranslations expected.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("countAfter");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("retranslations");
        QTest::newRow("no") << int(IPromptService::AnswerNo) << 0 << QStringList{} << 0;
        QTest::newRow("cancel") << int(IPromptService::AnswerCancel) << 0 << QStringList{} << 0;
        // Yes opens the dictionaries dialog, and the page is translated once even though no
        // dictionary appeared and no entry dialog follows.
        QTest::newRow("yes, still none") << int(IPromptService::AnswerYes) << 0
                                         << QStringList{"ShowDictionaries:0"} << 1;
        QTest::newRow("yes, one connected") << int(IPromptService::AnswerYes) << 1
                                            << QStringList{"ShowDictionaries:0", "ShowEntry:"} << 1;
    }
    void entryWithoutUserDictionary() {
        QFETCH(int, answer);
        QFETCH(int, countAfter);
        QFETCH(QStringList, calls);
        QFETCH(int, retranslations);
        // Read by the fake after the dictionaries dialog, as if the user had connected that many
        // dictionaries in it.
        m_state.userDictionariesAfterDialog = short(countAfter);
        m_prompts.QueueAnswer(IPromptService::Answer(answer));
        m_commands->DictionaryEntry();
        // Exactly one question is asked whatever the answer; only its opening words are checked on
        // the next line.
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        QVERIFY(m_prompts.Asked().front().startsWith("К Вашей системе не подключен"));
        QCOMPARE(DialogCalls(), calls);
        QCOMPARE(m_nRetranslations, retranslations);
    }

    // Where the engine can make a user dictionary, "Yes" makes and connects
    // one and the entry opens at once with the selected word; the page is
    // translated again only when an entry was added.
    void yesConnectsADictionaryAndOpensTheEntry_data() {
        QTest::addColumn<bool>("addsEntry");
        QTest::newRow("entry added") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void yesConnectsADictionaryAndOpensTheEntry() {
        QFETCH(bool, addsEntry);
        // In-memory user dictionary store. Create answers S_FALSE for a name that already exists,
        // and Connect logs "Connect:template:dictionary:on" and sets the fake's dictionary count
        // to 1, so the command then finds a connected dictionary.
        struct CStore : mt::IUserDictionaries {
            fake::State& s;
            QMap<QString, std::vector<mt::CUserEntry>> entries;
            QStringList connected;
            explicit CStore(fake::State& state) : s(state) {}
            QStringList List() const override { return entries.keys(); }
            HRESULT Create(const QString& name) override {
                if (entries.contains(name))
                    return S_FALSE;
                entries[name];
                return S_OK;
            }
            HRESULT Remove(const QString&) override { return E_NOTIMPL; }
            std::vector<mt::CUserEntry> Entries(const QString& d) const override { return entries.value(d); }
            HRESULT AddEntry(const QString& d, const mt::CUserEntry& e) override {
                entries[d].push_back(e);
                return S_OK;
            }
            HRESULT RemoveEntry(const QString&, const QString&, const QString&) override { return E_NOTIMPL; }
            HRESULT Connect(const QString& templ, const QString& d, bool on) override {
                // The bool goes through the integer overload of arg, so on is logged as 1.
                s.calls << QString("Connect:%1:%2:%3").arg(templ, d).arg(on);
                s.userDictionaries = 1;
                return S_OK;
            }
            HRESULT Rebuild() override { return S_OK; }
            QString LastBuildError() const override { return {}; }
        } store(m_state);
        // The fake uses this store until it is cleared again just after the command; clearing it
        // keeps the fake from pointing at this local once the test ends.
        m_state.userDictionaryStore = &store;
        if (addsEntry)
            m_state.duringEntry = [&store] { store.AddEntry("Пользовательский", {"cat", "n", "gato", "m", {}}); };
        m_prompts.QueueAnswer(IPromptService::AnswerYes);
        m_commands->DictionaryEntry("cat");
        m_state.userDictionaryStore = nullptr;
        m_state.duringEntry = nullptr;
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        const QStringList calls = DialogCalls();
        QCOMPARE(calls.size(), 2);
        // The template part may vary, so only the dictionary's name and the connect flag are
        // checked.
        QVERIFY2(calls[0].startsWith("Connect:") && calls[0].endsWith(":Пользовательский:1"), qPrintable(calls[0]));
        QCOMPARE(calls[1], QString("ShowEntry:cat"));
        QVERIFY(store.entries.contains("Пользовательский"));
        // 1 for the row where an entry was added, 0 for the cancelled one.
        QCOMPARE(m_nRetranslations, addsEntry ? 1 : 0);
    }

    void entryPassesTheAccessLevel() {
        // With a dictionary already connected, no question is asked, and the skill option reaches
        // the engine as the access level.
        m_state.userDictionaries = 1;
        m_host.options->m_nUserSkill = 1;
        QVERIFY(m_commands->OpenDictionaryEntry("cat"));
        QCOMPARE(m_state.accessLevel, 1L);
        QCOMPARE(DialogCalls(), QStringList{"ShowEntry:cat"});
        QVERIFY(m_prompts.Asked().empty());
        // A failing dialog makes OpenDictionaryEntry return false.
        m_state.dialogResult = E_FAIL;
        QVERIFY(!m_commands->OpenDictionaryEntry("cat"));
    }

    // Reserve, unknown and reserved words translate again unless the engine failed.
    void wordListCommands() {
        m_commands->ReserveWord("Lingwin");
        m_commands->UnknownWords();
        m_commands->ReservedWords();
        QCOMPARE(DialogCalls(), (QStringList{"ReserveWord:Lingwin", "ShowUnknownWords", "ShowReservedWords"}));
        // Each of the three successful commands translated once.
        QCOMPARE(m_nRetranslations, 3);
        // With every dialog failing, none of the three commands translates again, so the count
        // stays at 3.
        m_state.dialogResult = E_FAIL;
        m_commands->ReserveWord(QString());
        m_commands->UnknownWords();
        m_commands->ReservedWords();
        QCOMPARE(m_nRetranslations, 3);
    }

    void optionOffNeverRetranslates() {
        m_host.options->m_bReTransAfterChgWords = false;
        // A dictionary is connected so that DictionaryEntry goes straight to the entry without
        // asking.
        m_state.userDictionaries = 1;
        m_commands->DictionaryEntry();
        m_commands->ReserveWord("x");
        m_commands->UnknownWords();
        m_commands->ReservedWords();
        m_commands->Dictionaries();
        m_commands->AllDictionaries();
        QCOMPARE(m_nRetranslations, 0);
    }

    // A dictionary chosen in a dictionaries dialog opens in the editor and
    // nothing is translated; closing without one translates again.
    void dictionariesDialogs() {
        m_commands->Dictionaries();
        // Closing the dialog with no dictionary chosen causes the single retranslation.
        QCOMPARE(DialogCalls(), QStringList{"ShowDictionaries:10000"});
        QCOMPARE(m_nRetranslations, 1);

        m_state.calls.clear();
        // The fake now reports dictionary 7 as chosen, so both dialogs open it in the editor and
        // nothing is translated.
        m_state.chosenDictionary = 7;
        int busy = 0;
        // Adds 1 for busy on and subtracts 1 for busy off; ending at 0 means the calls were
        // balanced.
        m_commands->m_busy = [&busy](bool on) { busy += on ? 1 : -1; };
        m_commands->Dictionaries();
        m_commands->AllDictionaries();
        QCOMPARE(DialogCalls(), (QStringList{"ShowDictionaries:10000", "OpenDictionary:7:словарь 7",
                                             "ShowDirectionDictionaries:0:10001", "OpenDictionary:7:словарь 7"}));
        QCOMPARE(m_nRetranslations, 1);
        QCOMPARE(busy, 0);

        // No editor installed: the command ends quietly.
        m_host.components.Unregister(mt::kDictEditorClass);
        m_commands->Dictionaries();
        QVERIFY(m_prompts.Asked().empty());
        // Neither a prompt nor a retranslation follows the missing editor.
        QCOMPARE(m_nRetranslations, 1);
    }

    void fontSubstitution() {
        // With the font component registered, the dialog opens and no message is shown.
        m_commands->FontSubstitution();
        QCOMPARE(DialogCalls(), QStringList{"ShowFonts"});
        QVERIFY(m_prompts.Asked().empty());
        m_host.components.Unregister(mt::kFontSubstClass);
        m_commands->FontSubstitution();
        // Without it, one failure message is shown and the page is never translated again.
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        QCOMPARE(m_prompts.Asked().front(), QString("Невозможно проинициализировать объект класса Lingwin."));
        QCOMPARE(m_nRetranslations, 0);
    }

    void searchWithoutComponentFallsBack() {
        // With the host as init leaves it, SearchAddress gives no value and shows one message.
        QVERIFY(!m_commands->SearchAddress("cats").has_value());
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
    }

    // The document hears of changes to the current template only, and the
    // template editor then asks whether to reload it.
    void documentSinkAndTemplateEditor() {
        CLingwinDoc doc;
        {
            CDocumentSink sink(*m_client, doc);
            // Connecting registers the sink with the fake, which keeps it in its sinks list.
            sink.Connect();
            QVERIFY(sink.IsConnected());
            QCOMPARE(m_state.sinks.size(), 1);
            const std::int32_t id = m_client->Kernel()->GetDirectionID();
            const QString current = m_client->Kernel()->GetSettings()->GetTemplate();
            // Same direction, another template: the document is not told.
            m_state.sinks.front()->TemplateChanged(id, "Компьютеры");
            // Current template, but another direction id: not told either.
            m_state.sinks.front()->TemplateChanged(id + 1, current);
            QVERIFY(!doc.m_bTemplateChanged);
            // Only the current direction and the current template together set the flag.
            m_state.sinks.front()->TemplateChanged(id, current);
            QVERIFY(doc.m_bTemplateChanged);
        }
        QVERIFY(m_state.sinks.isEmpty()); // unadvised when the sink goes
    }
};

// Builds main on a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestDictionaryCommands)
#include "test_dictionary_commands.moc"
