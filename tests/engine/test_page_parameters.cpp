/*
 * Tests CPageParameters, which remembers a page's direction and template in a store and applies
 * them again when the page comes back. It is built over a started CEngineClient with an in-memory
 * store. The first Remember asks once whether to use the feature; the answer sets m_bUseSmartUrl
 * and is kept in the Options key, so the question is not asked again. Lookups ignore letter case,
 * and the tests show that the fragment after # is ignored as well.
 */
#include "engine/FakeEngine.h"
#include "helpers/MemoryPageParamStore.h"

#include <app/Options.h>
#include <app/PromptService.h>
#include <engine/EngineClient.h>
#include <engine/PageParameters.h>
#include <platform/RegistryKey.h>

#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

class TestPageParameters : public QObject {
    Q_OBJECT

    fake::Host m_host;
    fake::State& m_state = m_host.state;
    CScriptedPrompts& m_prompts = m_host.prompts;
    std::unique_ptr<CEngineClient> m_client;
    std::shared_ptr<test::CMemoryPageParamStore> m_store;
    std::unique_ptr<CPageParameters> m_params;

private Q_SLOTS:
    void init() {
        // The client writes its choice at exit: it goes before the registry it writes to.
        m_params.reset();
        m_client.reset();
        m_host.Reset();
        m_client = std::make_unique<CEngineClient>(*m_host.registry, m_host.components, m_prompts, *m_host.options,
                                                   QStringList{"lingwin"});
        QVERIFY(m_client->InitKernel());
        // Shared so that the test keeps a handle for reading m_nStores while CPageParameters uses
        // the store.
        m_store = std::make_shared<test::CMemoryPageParamStore>();
        m_params = std::make_unique<CPageParameters>(*m_client, *m_host.options, *m_host.registry, m_prompts, m_store);
    }

    void theQuestionIsAskedOnce() {
        // No: the second Remember asks nothing, nothing is stored, and the feature stays off.
        m_prompts.QueueAnswer(IPromptService::AnswerNo);
        m_params->Remember("http://h/a.html");
        m_params->Remember("http://h/b.html");
        QCOMPARE(m_prompts.Asked().size(), size_t(1));
        QVERIFY(m_prompts.Asked()[0].contains(QStringLiteral("Хотели бы Вы воспользоваться этим?")));
        QVERIFY(!m_host.options->m_bUseSmartUrl);
        QCOMPARE(m_store->m_nStores, 0);
        // Kept: a new start asks no more.
        CRegistryKey key(*m_host.registry);
        QVERIFY(key.Open(HKEY::Null, "Options", KEY_READ));
        // The default of 1 is read only if nothing was written, so reading 0 shows the refusal was
        // saved.
        QCOMPARE(key.ReadNumber("UseSmartUrlFirst", 1), DWORD(0));
    }

    void aPageComesBackWithItsDirectionAndTemplate() {
        m_prompts.QueueAnswer(IPromptService::AnswerYes);
        m_client->Kernel()->SetDirectionIndex(0);
        m_client->Kernel()->GetSettings()->SetTemplate("Компьютеры");
        m_params->Remember("http://h/page.html#part");
        QVERIFY(m_host.options->m_bUseSmartUrl);
        // Elsewhere the user switches to the other direction...
        m_client->Kernel()->SetDirectionIndex(1);
        QCOMPARE(m_state.currentTemplate, QStringLiteral("Общий"));
        // ...and coming back to the page (another fragment, other letter case) restores it.
        m_params->Restore("http://H/page.html#other");
        QCOMPARE(m_client->Kernel()->GetDirectionIndex(), short(0));
        QCOMPARE(m_state.currentTemplate, QStringLiteral("Компьютеры"));
        // A page never remembered changes nothing.
        m_client->Kernel()->SetDirectionIndex(1);
        m_params->Restore("http://h/unknown.html");
        QCOMPARE(m_client->Kernel()->GetDirectionIndex(), short(1));
    }

    void offMeansNeitherStoredNorRestored() {
        m_host.options->m_bUseSmartUrlFirst = false;
        m_host.options->m_bUseSmartUrl = false;
        // The one store comes from this direct call; Remember adds none, and Restore leaves index
        // 0 as it was.
        m_store->Store("http://h/p.html", 0x20002, "Общий");
        m_params->Remember("http://h/q.html");
        m_params->Restore("http://h/p.html");
        QCOMPARE(m_store->m_nStores, 1);
        QCOMPARE(m_client->Kernel()->GetDirectionIndex(), short(0));
        QVERIFY(m_prompts.Asked().empty());
    }
};

QTEST_GUILESS_MAIN(TestPageParameters)
#include "test_page_parameters.moc"
