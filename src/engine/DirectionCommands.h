#pragma once

#include <mt/EngineInterfaces.h>

#include <QString>

#include <functional>
#include <vector>

namespace lingwin {

class CEngineClient;
class COptions;
class IPromptService;
class CLingwinDoc;

// An item of a direction or template list as the menus show it.
struct CChoiceItem {
    unsigned id;
    QString text;
    bool checked;
};

// The program's side of directions and subject templates: the lists with
// their check marks and prompts, and the commands that change the choice.
class CDirectionCommands {
public:
    CDirectionCommands(CEngineClient& client, COptions& options, IPromptService& prompts, CLingwinDoc& doc);

    std::vector<CChoiceItem> DirectionItems() const;
    std::vector<CChoiceItem> TemplateItems() const;
    QString Prompt(unsigned id) const; // the name of a direction or template item; empty otherwise

    void SelectDirection(unsigned id); // 51600..51799
    void SelectTemplate(unsigned id);  // 51200..51399
    void DirectionDialog();            // 32836
    void TemplateDialog();             // 32837
    void EditTemplates();              // 32852
    void SaveAsTemplate();             // 32857

    QString CurrentDirectionName() const;
    QString CurrentTemplate() const;

    // What the window does around a change: remember the page's choice,
    // forget and translate the page again,
    // and say whether the direction now fits the page.
    std::function<void()> m_rememberPageParameters;
    std::function<void()> m_retranslate;
    std::function<void()> m_directionChanged;

private:
    void RetranslateIfAsked();
    QString TemplateName(short index) const;

    CEngineClient& m_client;
    COptions& m_options;
    IPromptService& m_prompts;
    CLingwinDoc& m_doc;
};

} // namespace lingwin
