/*
 * Stores and restores each page's direction and template through the page store, when the
 * smart-URL option is on. Remember asks once whether to turn that option on. Restore changes the
 * kernel only where the stored values differ or are set.
 */
#include "engine/PageParameters.h"

#include "engine/EngineClient.h"

#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/StringTable.h>
#include <platform/UrlHelpers.h>

namespace lingwin {

namespace {
constexpr unsigned IDS_SMART_URL_QUESTION = 32777;

// Normalized and without fragment, so "page#a" and "page#b" share one entry.
QString PageKey(const QString& url) { return StripFragment(NormalizeUrl(url)); }
} // namespace

void CPageParameters::Remember(const QString& pageUrl) {
    if (m_options.m_bUseSmartUrlFirst) {
        // Asked once: the first time there is something to remember.
        if (m_prompts.Ask(LoadString(IDS_SMART_URL_QUESTION), IPromptService::YesNo, IPromptService::Information) ==
            IPromptService::AnswerYes)
            m_options.m_bUseSmartUrl = true;
        // Cleared and saved whatever the answer, so the question is not asked again.
        m_options.m_bUseSmartUrlFirst = false;
        m_options.Save(m_registry);
    }
    mt::IKernel* kernel = m_client.Kernel();
    // With the option off, the question above still runs but nothing is stored.
    if (!m_options.m_bUseSmartUrl || !m_store || !kernel || pageUrl.isEmpty())
        return;
    auto settings = kernel->GetSettings();
    m_store->Store(PageKey(pageUrl), kernel->GetDirectionID(), settings ? settings->GetTemplate() : QString());
}

void CPageParameters::Restore(const QString& pageUrl) {
    mt::IKernel* kernel = m_client.Kernel();
    if (!m_options.m_bUseSmartUrl || !m_store || !kernel || pageUrl.isEmpty())
        return;
    const std::optional<mt::CPageParams> params = m_store->Lookup(PageKey(pageUrl));
    if (!params)
        return;
    // Errors end the restoring where they occur; translation goes on anyway.
    if (kernel->GetDirectionID() != params->Direction() && FAILED(kernel->SetDirectionID(params->Direction())))
        return;
    // An empty stored template leaves the kernel's current template as it is.
    if (auto settings = kernel->GetSettings(); settings && !params->Template().isEmpty())
        settings->SetTemplate(params->Template());
}

} // namespace lingwin
