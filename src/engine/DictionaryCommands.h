#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lingwin {

class CEngineClient;
class COptions;
class IPromptService;
namespace mt {
class CComponentRegistry;
class ITranslationSettings;
} // namespace mt

// The dictionary and tool commands: they open the engine's dialogs, and
// translate the page again afterwards when the options ask for it.
class CDictionaryCommands {
public:
    CDictionaryCommands(CEngineClient& client, mt::CComponentRegistry& components, COptions& options,
                        IPromptService& prompts);

    // Opens the dictionary entry for `word`, offering to connect a user
    // dictionary first when there is none. True when the command counts as done.
    bool OpenDictionaryEntry(const QString& word);
    // Whether the last entry dialog changed any user dictionary.
    bool EntriesChanged() const { return m_bEntriesChanged; }

    void DictionaryEntry(const QString& word = {}); // 32838; `word` (the selection) pre-fills the entry
    void ReserveWord(const QString& word);   // 32859; `word` pre-fills the dialog
    void UnknownWords();                      // 32840
    void ReservedWords();                     // 32839
    void AllDictionaries();                   // 32841
    void Dictionaries();                      // 32856
    void FontSubstitution();                  // 32842

    // The search component's address for `text`: nullopt when the component
    // cannot be created (the caller falls back to its own search), an empty
    // string when there is nothing to open.
    std::optional<QString> SearchAddress(const QString& text);
    // Whether the engine has a search component at all.
    bool CanSearch() const;

    // Forget the page's translations and translate it again.
    std::function<void()> m_retranslate;
    // Shows or hides the wait cursor around slow engine work.
    std::function<void(bool)> m_busy;

private:
    void RetranslateIfAsked();
    void OpenInEditor(long number, const QString& descriptor);
    bool ConnectFirstUserDictionary(mt::ITranslationSettings& settings);

    CEngineClient& m_client;
    mt::CComponentRegistry& m_components;
    COptions& m_options;
    IPromptService& m_prompts;
    bool m_bEntriesChanged = false;
};

} // namespace lingwin
