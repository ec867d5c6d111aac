#pragma once

#include <mt/EngineInterfaces.h>

#include <QString>

#include <memory>

namespace lingwin {

class CEngineClient;
class COptions;
class CRegistry;
class IPromptService;

// Remembers for every page the direction and subject template it was last
// translated with, and puts them back when the page is opened again.
class CPageParameters {
public:
    CPageParameters(CEngineClient& client, COptions& options, CRegistry& registry, IPromptService& prompts,
                    std::shared_ptr<mt::IPageParamStore> store)
        : m_client(client), m_options(options), m_registry(registry), m_prompts(prompts), m_store(std::move(store)) {}

    // After a completed translation, and after a choice from the lists.
    // `pageUrl` is the source pane's top document address.
    void Remember(const QString& pageUrl);
    // After a document of the source pane completed, before automatic translation.
    void Restore(const QString& pageUrl);

    mt::IPageParamStore* Store() const { return m_store.get(); }

private:
    CEngineClient& m_client;
    COptions& m_options;
    CRegistry& m_registry;
    IPromptService& m_prompts;
    std::shared_ptr<mt::IPageParamStore> m_store;
};

} // namespace lingwin
