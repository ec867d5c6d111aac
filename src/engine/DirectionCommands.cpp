/*
 * Builds the direction and template menus from the engine and carries out their commands. A
 * command id minus ID_DIRECTION_FIRST or ID_TEMPLATE_FIRST is the engine's index, and ids above
 * the range's last id are dropped. After a successful selection the optional callbacks run in a
 * fixed order: page parameters are remembered, then a new direction is reported, then the page is
 * retranslated when the direction option is set.
 */
#include "engine/DirectionCommands.h"

#include "engine/EngineClient.h"

#include <app/LingwinDoc.h>
#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <lingwin/StringTable.h>

namespace lingwin {

namespace {
constexpr unsigned IDS_TEMPLATE_CHANGED = 32790;
}

CDirectionCommands::CDirectionCommands(CEngineClient& client, COptions& options, IPromptService& prompts,
                                       CLingwinDoc& doc)
    : m_client(client), m_options(options), m_prompts(prompts), m_doc(doc) {}

std::vector<CChoiceItem> CDirectionCommands::DirectionItems() const {
    std::vector<CChoiceItem> items;
    mt::IDirections* directions = m_client.Directions();
    mt::IKernel* kernel = m_client.Kernel();
    mt::CMenuModel menu;
    // A missing interface or a failed fill gives an empty list.
    if (!directions || !kernel || FAILED(directions->FillDirectionMenu(&menu, ID_DIRECTION_FIRST)))
        return items;
    const short current = kernel->GetDirectionIndex();
    for (const mt::CMenuItem& item : menu)
        if (unsigned(item.id) <= ID_DIRECTION_LAST)
            items.push_back({unsigned(item.id), item.text, item.id - int(ID_DIRECTION_FIRST) == current});
    return items;
}

std::vector<CChoiceItem> CDirectionCommands::TemplateItems() const {
    std::vector<CChoiceItem> items;
    mt::IKernel* kernel = m_client.Kernel();
    mt::CMenuModel menu;
    if (!kernel || !kernel->GetDirections() ||
        FAILED(kernel->GetDirections()->FillTemplateMenu(&menu, ID_TEMPLATE_FIRST, kernel->GetDirectionIndex())))
        return items;
    const QString current = CurrentTemplate();
    for (const mt::CMenuItem& item : menu)
        if (unsigned(item.id) <= ID_TEMPLATE_LAST)
            items.push_back({unsigned(item.id), item.text,
                             TemplateName(short(item.id - int(ID_TEMPLATE_FIRST))) == current});
    return items;
}

QString CDirectionCommands::TemplateName(short index) const {
    // A missing settings object, list or item gives an empty name, which SelectTemplate takes as
    // nothing to select.
    auto settings = m_client.Settings();
    auto list = settings ? settings->GetTemplates() : nullptr;
    auto item = list ? list->Item(index) : nullptr;
    return item ? item->Name() : QString();
}

QString CDirectionCommands::Prompt(unsigned id) const {
    if (id >= ID_DIRECTION_FIRST && id <= ID_DIRECTION_LAST) {
        mt::IKernel* kernel = m_client.Kernel();
        // Uses the kernel's directions and falls back to the client's only when there is no
        // kernel.
        mt::IDirections* directions = kernel ? kernel->GetDirections() : m_client.Directions();
        return directions ? directions->GetDirectionName(short(id - ID_DIRECTION_FIRST)) : QString();
    }
    if (id >= ID_TEMPLATE_FIRST && id <= ID_TEMPLATE_LAST)
        return TemplateName(short(id - ID_TEMPLATE_FIRST));
    return {};
}

QString CDirectionCommands::CurrentDirectionName() const {
    auto settings = m_client.Settings();
    return settings ? settings->GetDirectionName() : QString();
}

QString CDirectionCommands::CurrentTemplate() const {
    auto settings = m_client.Settings();
    return settings ? settings->GetTemplate() : QString();
}

void CDirectionCommands::RetranslateIfAsked() {
    if (m_options.m_bReTransAfterChgDir && m_retranslate)
        m_retranslate();
}

void CDirectionCommands::SelectDirection(unsigned id) {
    mt::IKernel* kernel = m_client.Kernel();
    if (!kernel || id < ID_DIRECTION_FIRST || id > ID_DIRECTION_LAST)
        return;
    if (FAILED(kernel->SetDirectionIndex(short(id - ID_DIRECTION_FIRST))))
        return;
    // Reached only after the engine accepted the index, so a failed switch changes nothing else.
    if (m_rememberPageParameters)
        m_rememberPageParameters();
    if (m_directionChanged)
        m_directionChanged();
    RetranslateIfAsked();
}

void CDirectionCommands::SelectTemplate(unsigned id) {
    auto settings = m_client.Settings();
    if (!settings || id < ID_TEMPLATE_FIRST || id > ID_TEMPLATE_LAST)
        return;
    const QString name = TemplateName(short(id - ID_TEMPLATE_FIRST));
    // An empty name stops here, before any callback runs.
    if (name.isEmpty() || FAILED(settings->SetTemplate(name)))
        return;
    if (m_rememberPageParameters)
        m_rememberPageParameters();
    RetranslateIfAsked();
}

void CDirectionCommands::DirectionDialog() {
    mt::IKernel* kernel = m_client.Kernel();
    bool confirmed = false;
    // Only a dialog closed with confirmation counts, and, unlike SelectDirection, it does not call
    // m_rememberPageParameters.
    if (kernel && SUCCEEDED(kernel->ShowDirectionDialog(&confirmed)) && confirmed) {
        if (m_directionChanged)
            m_directionChanged();
        RetranslateIfAsked();
    }
}

void CDirectionCommands::TemplateDialog() {
    auto settings = m_client.Settings();
    bool confirmed = false;
    if (settings && SUCCEEDED(settings->SelectTemplate(&confirmed)) && confirmed)
        RetranslateIfAsked();
}

void CDirectionCommands::EditTemplates() {
    auto settings = m_client.Settings();
    if (!settings)
        return;
    // Cleared first, so only a change flagged during this editing session leads to the question.
    m_doc.m_bTemplateChanged = false;
    if (FAILED(settings->EditTemplates()))
        return;
    if (m_doc.m_bTemplateChanged &&
        m_prompts.Ask(LoadString(IDS_TEMPLATE_CHANGED), IPromptService::YesNo, IPromptService::Information) ==
            IPromptService::AnswerYes)
        settings->SetTemplate(settings->GetTemplate()); // the engine reloads the edited template
}

void CDirectionCommands::SaveAsTemplate() {
    // Kernels without a template saver leave the command without effect; its
    // result is not looked at either way.
    if (auto* saver = dynamic_cast<mt::ITemplateSaver*>(m_client.Kernel()))
        saver->SaveAsTemplate();
}

} // namespace lingwin
