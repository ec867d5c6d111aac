/*
 * Checks how CEngineClient opens the translation kernel and translates one file, against the fake
 * engine host. The start-up tests cover the failure messages and the direction and template saved
 * in the profile, or in a second registry key when an internet switch is on the command line. They
 * also check that the choice is written back when the client is destroyed. The translation tests
 * call TranslateFile with CTestSink as the event sink, which records the progress and states the
 * engine reports. The sink's translating flag lets a test stop a translation from a timer. The
 * expected results are 0 when done, 1 when stopped, and other codes for failures.
 */
#include "engine/FakeEngine.h"

#include <app/Options.h>
#include <app/Profile.h>
#include <app/PromptService.h>
#include <engine/EngineClient.h>
#include <platform/RegistryKey.h>

#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// PumpMessages processes pending events, so a test's timers fire during a translation that blocks,
// and it returns the translating flag, so clearing the flag asks the client to stop.
class CTestSink : public IEngineEventSink {
public:
    bool translating = true;
    QString currentUrl;
    QList<QPair<long, long>> progress;
    QList<long> states;
    bool IsTranslating() const override { return translating; }
    bool PumpMessages() override {
        QCoreApplication::processEvents();
        return translating;
    }
    void SetCurrentUrl(const QString& url) override { currentUrl = url; }
    void PropertyChange(const QVariant&, const QVariant&) override {}
    void StateChange(long state) override { states << state; }
    void ProgressChange(long done, long total) override { progress << qMakePair(done, total); }
};

} // namespace

class TestEngineClient : public QObject {
    Q_OBJECT

    fake::Host m_host;
    fake::State& m_state = m_host.state;
    mt::CComponentRegistry& m_components = m_host.components;
    CScriptedPrompts& m_prompts = m_host.prompts;
    CTestSink m_sink;

    // The sink is attached before any translation starts, so each client reports into the shared
    // m_sink.
    std::unique_ptr<CEngineClient> Client(const QStringList& args = {"lingwin"}) {
        auto client = std::make_unique<CEngineClient>(*m_host.registry, m_components, m_prompts, *m_host.options, args);
        client->SetEventSink(&m_sink);
        return client;
    }
    // Writes the direction id and the template under Settings, where the client looks for its
    // saved choice when it starts.
    void SaveChoice(int id, const QString& templ) {
        CProfile p(*m_host.registry);
        p.WriteProfileInt("Settings", "DirectionID", id);
        p.WriteProfileString("Settings", "Template", templ);
    }

private Q_SLOTS:
    void init() {
        m_host.Reset();
        // m_sink lives across tests, so its flag and recordings are put back here.
        m_sink.translating = true;
        m_sink.progress.clear();
        m_sink.states.clear();
    }

    void missingDirectionsControlFailsWithMessage() {
        m_components.Unregister(mt::kDirectionsClass);
        // Without the directions class, InitKernel fails and one message names that class.
        QVERIFY(!Client()->InitKernel());
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        QCOMPARE(m_prompts.Asked()[0], QStringLiteral("Невозможно проинициализировать объект класса VeltaCtlDirections."));
    }

    void failedInitializeFailsWithMessage() {
        m_state.initResult = E_FAIL;
        QVERIFY(!Client()->InitKernel());
        QCOMPARE(m_prompts.Asked()[0], QStringLiteral("Ошибка инициализации модуля перевода."));
    }

    void noDirectionFailsSilently() {
        m_state.directions.clear();
        m_state.ids.clear();
        // With no directions at all, InitKernel fails without any message, even though the engine
        // was initialised.
        QVERIFY(!Client()->InitKernel());
        QVERIFY(m_prompts.Asked().empty());
        QVERIFY(m_state.calls.contains("Initialize:LINGWIN"));
    }

    void savedDirectionThatNoLongerOpens() {
        m_state.unopenableIds = {0x10001};
        // The saved id is not tried successfully and index 0 (id 0x10001) cannot be opened, so the
        // client moves on; the saved template "Старый" is dropped.
        SaveChoice(0x30003, "Старый");
        auto client = Client();
        QVERIFY(client->InitKernel());
        // Index 0 does not open either; index 1 does, with its first template applied.
        QVERIFY(m_state.calls.contains("OpenKernelByIndex:1"));
        QCOMPARE(client->Kernel()->GetDirectionIndex(), short(1));
        QCOMPARE(client->SavedTemplate(), QStringLiteral("Общий"));
        QVERIFY(m_state.calls.contains("SetTemplate:Общий"));
        QVERIFY(m_prompts.Asked().empty());
    }

    void savedChoiceIsApplied() {
        // A saved direction that opens keeps its saved template.
        SaveChoice(0x10001, "Компьютеры");
        auto client = Client();
        QVERIFY(client->InitKernel());
        QCOMPARE(m_state.currentTemplate, QStringLiteral("Компьютеры"));
    }

    void emptyTemplateTakesTheFirst() {
        // An empty template takes the direction's first one, "Общий"; id 0x20002 is at index 1.
        SaveChoice(0x20002, "");
        auto client = Client();
        QVERIFY(client->InitKernel());
        QCOMPARE(client->Kernel()->GetDirectionIndex(), short(1));
        QCOMPARE(m_state.currentTemplate, QStringLiteral("Общий"));
    }

    void refusedIdKeepsKernelAndSkipsTemplate() {
        SaveChoice(0x10001, "Компьютеры");
        // The engine refuses the id: InitKernel still succeeds, but the saved template is not
        // applied.
        m_state.refusedIds = {0x10001};
        QVERIFY(Client()->InitKernel());
        QVERIFY(!m_state.calls.contains("SetTemplate:Компьютеры"));
    }

    void internetSwitchReadsTheOtherKey() {
        SaveChoice(0x10001, "Компьютеры");
        CRegistryKey ie4(*m_host.registry);
        QVERIFY(ie4.Create(HKEY_CURRENT_USER, "Software\\Quorvex\\VELTA 5\\VELTAIE4"));
        // The switch's own key names 0x20002, and this wins over the 0x10001 in Settings.
        ie4.WriteNumber("m_lDirID", 0x20002);
        auto client = Client({"lingwin", "-VeltaInternet"});
        QCOMPARE(client->SavedDirectionID(), 0x20002);
        QVERIFY(client->InitKernel());
        QCOMPARE(client->Kernel()->GetDirectionIndex(), short(1));
    }

    void choiceIsStoredAtExit() {
        {
            auto client = Client({"lingwin", "-VeltaInternet"});
            QVERIFY(client->InitKernel());
            client->Kernel()->SetDirectionIndex(1);
        }
        CProfile p(*m_host.registry);
        QCOMPARE(p.GetProfileInt("Settings", "DirectionID", 0), 0x20002);
        QCOMPARE(p.GetProfileString("Settings", "Template"), QStringLiteral("Общий"));
    }

    void translatesHtmlWithColours() {
        m_host.options->m_bUseColorMap = true;
        m_host.options->m_crUnknown = 0x0000FF;
        m_host.options->m_strKeepTags = "samp output";
        m_host.options->m_strKeepClasses = "highlight";
        auto client = Client();
        QVERIFY(client->InitKernel());
        QStringList seenWords;
        client->SetUnknownWordsHandler([&](const QString&, const QStringList& w) { seenWords = w; });
        const QString target = m_host.dir.filePath("out.htm");
        QCOMPARE(client->TranslateFile("http://h/p", "file:///tmp/in.htm", "file://" + target, false), 0L);
        QVERIFY(m_state.calls.contains("Translate:/tmp/in.htm->" + target));
        QVERIFY(m_state.calls.contains("CreateTranslator:130"));
        QVERIFY(m_state.calls.contains("ClearUnknown"));
        QCOMPARE(m_state.properties.value("ExFlags").toInt(), 4);
        QCOMPARE(m_state.properties.value("UseColors").toBool(), true);
        // The unknown-word colour set above reaches the engine unchanged as 0xFF.
        QCOMPARE(m_state.properties.value("ColorUnknown").toInt(), 0xFF);
        QCOMPARE(m_state.properties.value("ColorPreserved").toInt(), 0x8000);
        // The options sheet's elements to leave alone reach the engine.
        QCOMPARE(m_state.properties.value("KeepTags").toString(), QStringLiteral("samp output"));
        QCOMPARE(m_state.properties.value("KeepClasses").toString(), QStringLiteral("highlight"));
        QCOMPARE(m_sink.currentUrl, QStringLiteral("http://h/p"));
        // The fake reports progress (2, 2), ends in the done state, and passes "flibber" to the
        // unknown-words handler.
        QVERIFY(m_sink.progress.contains(qMakePair(2L, 2L)));
        QCOMPARE(m_sink.states.last(), long(mt::kStateDone));
        QCOMPARE(seenWords, QStringList{"flibber"});
        QVERIFY(QFile::exists(target));
    }

    void plainTextSetsNoProperties() {
        // With clearing of unknown words switched off, ClearUnknown is not called; the text path
        // sets no engine properties at all.
        m_host.options->m_bClearUW = false;
        auto client = Client();
        QVERIFY(client->InitKernel());
        QCOMPARE(client->TranslateFile("http://h/t.txt", "/tmp/in.txt", m_host.dir.filePath("o.txt"), true), 0L);
        QVERIFY(m_state.calls.contains("CreateTranslator:240"));
        QVERIFY(m_state.properties.isEmpty());
        QVERIFY(!m_state.calls.contains("ClearUnknown"));
    }

    void stopReturnsOneAndStopsTheEngine() {
        // The fake translation never finishes on its own; after 50 ms the timer clears the sink's
        // flag, PumpMessages returns false, and the client stops the engine and returns 1.
        m_state.finishTranslations = false;
        auto client = Client();
        QVERIFY(client->InitKernel());
        QTimer::singleShot(50, [this] { m_sink.translating = false; });
        QCOMPARE(client->TranslateFile("http://h/p", "/tmp/in.htm", m_host.dir.filePath("s.htm"), false), 1L);
        QVERIFY(m_state.stopCalled);
    }

    void engineFailureIsAnError_data() {
        QTest::addColumn<bool>("text");
        QTest::addColumn<long>("code");
        // When the engine ends in the failed state, the result is 13 for HTML and 15 for text.
        QTest::newRow("html") << false << 13L;
        QTest::newRow("text") << true << 15L;
    }
    void engineFailureIsAnError() {
        QFETCH(bool, text);
        QFETCH(long, code);
        m_state.endState = mt::kStateFailed;
        auto client = Client();
        QVERIFY(client->InitKernel());
        QCOMPARE(client->TranslateFile("http://h/p", "/tmp/in", m_host.dir.filePath("f.htm"), text), code);
    }

    void missingManagerGivesTen() {
        auto client = Client();
        QVERIFY(client->InitKernel());
        // The manager is removed after a successful start, so only TranslateFile fails: it returns
        // 10 and shows a message naming that class.
        m_components.Unregister(mt::kFTManagerClass);
        QCOMPARE(client->TranslateFile("http://h/p", "/tmp/in", m_host.dir.filePath("m.htm"), false), 10L);
        QCOMPARE(m_prompts.Asked().back(), QStringLiteral("Невозможно проинициализировать объект класса VeltaFTManager."));
    }
};

// Builds main on a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(TestEngineClient)
#include "test_engine_client.moc"
