/*
 * Runs the engine's dictionary dialogs and tools, then calls m_retranslate when the changed-words
 * option is set and the command had an effect. The entry command snapshots every user dictionary
 * entry before and after its dialog, and m_bEntriesChanged carries the result of comparing them. A
 * dictionary picker that returns a dictionary hands it to a separately created editor component
 * instead of retranslating. Components that cannot be created are reported through the prompt
 * service, except the editor.
 */
#include "engine/DictionaryCommands.h"

#include "engine/EngineClient.h"

#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/StringTable.h>
#include <mt/ComponentRegistry.h>
#include <mt/EngineInterfaces.h>

namespace lingwin {

namespace {
constexpr unsigned IDS_NO_USER_DICTIONARY = 32775;
constexpr unsigned IDS_CANNOT_CREATE_CLASS = 32772;
constexpr long kDictionariesFlags = 0x10000;
const char* kClientName = "LINGWIN";

// The dictionary a first entry goes to, as the engine's own tools name it.
const char* kFirstUserDictionary = "Пользовательский";

// Every entry of every user dictionary of the direction, to tell whether a
// dialog changed any; nullopt when the engine does not say.
std::optional<std::vector<mt::CUserEntry>> AllEntries(mt::ITranslationSettings& settings) {
    // A missing dictionaries interface gives nullopt, which OpenDictionaryEntry counts as a
    // change.
    mt::IUserDictionaries* dictionaries = settings.GetUserDictionaries();
    if (!dictionaries)
        return std::nullopt;
    std::vector<mt::CUserEntry> all;
    for (const QString& name : dictionaries->List())
        for (mt::CUserEntry& entry : dictionaries->Entries(name))
            all.push_back(std::move(entry));
    return all;
}
} // namespace

CDictionaryCommands::CDictionaryCommands(CEngineClient& client, mt::CComponentRegistry& components,
                                         COptions& options, IPromptService& prompts)
    : m_client(client), m_components(components), m_options(options), m_prompts(prompts) {}

void CDictionaryCommands::RetranslateIfAsked() {
    if (m_options.m_bReTransAfterChgWords && m_retranslate)
        m_retranslate();
}

bool CDictionaryCommands::OpenDictionaryEntry(const QString& word) {
    auto settings = m_client.Settings();
    if (!settings)
        return false;
    // Reset on each call, so EntriesChanged describes only this command.
    m_bEntriesChanged = false;
    if (settings->GetUserDictionaryCount() == 0) {
        if (m_prompts.Ask(LoadString(IDS_NO_USER_DICTIONARY), IPromptService::YesNoCancel,
                          IPromptService::Question) != IPromptService::AnswerYes)
            return false;
        // "Yes" connects one: the user's own dictionary, made when missing.
        // Without that ability the dictionaries dialog lets the user do it.
        if (!ConnectFirstUserDictionary(*settings)) {
            // The chosen dictionary is ignored; only whether any user dictionary is connected
            // afterwards matters.
            std::shared_ptr<mt::IDictionary> ignored;
            settings->ShowDictionaries(0, &ignored);
            // Set without a comparison, because this dialog runs before any snapshot is taken.
            m_bEntriesChanged = true;
            // Still none connected: the command counts as done, but the entry dialog never opens.
            if (settings->GetUserDictionaryCount() == 0)
                return true;
        }
    }
    // The skill option is passed as the access level. A failure ends the command as not done,
    // before any snapshot.
    if (FAILED(settings->SetAccessLevel(long(m_options.m_nUserSkill))))
        return false;
    const auto before = AllEntries(*settings);
    if (FAILED(settings->ShowEntry(word)))
        return false;
    const auto after = AllEntries(*settings);
    // A missing snapshot on either side counts as a change, so a retranslation happens rather than
    // being missed.
    m_bEntriesChanged = m_bEntriesChanged || !before || !after || *before != *after;
    return true;
}

bool CDictionaryCommands::ConnectFirstUserDictionary(mt::ITranslationSettings& settings) {
    mt::IUserDictionaries* dictionaries = settings.GetUserDictionaries();
    if (!dictionaries)
        return false;
    const QString name = QString::fromUtf8(kFirstUserDictionary);
    // Success is judged by the connected count afterwards, not only by the two calls succeeding.
    if (FAILED(dictionaries->Create(name)) || FAILED(dictionaries->Connect(settings.GetTemplate(), name, true)))
        return false;
    return settings.GetUserDictionaryCount() > 0;
}

void CDictionaryCommands::DictionaryEntry(const QString& word) {
    // Translated again only when an entry came or went: a cancelled dialog
    // leaves the page as it is.
    if (OpenDictionaryEntry(word) && m_bEntriesChanged)
        RetranslateIfAsked();
}

void CDictionaryCommands::ReserveWord(const QString& word) {
    auto settings = m_client.Settings();
    if (settings && SUCCEEDED(settings->ReserveWord(word)))
        RetranslateIfAsked();
}

void CDictionaryCommands::UnknownWords() {
    auto settings = m_client.Settings();
    if (settings && SUCCEEDED(settings->ShowUnknownWords()))
        RetranslateIfAsked();
}

void CDictionaryCommands::ReservedWords() {
    auto settings = m_client.Settings();
    if (settings && SUCCEEDED(settings->ShowReservedWords()))
        RetranslateIfAsked();
}

void CDictionaryCommands::AllDictionaries() {
    mt::IDirections* directions = m_client.Directions();
    mt::IKernel* kernel = m_client.Kernel();
    if (!directions || !kernel)
        return;
    std::shared_ptr<mt::IDictionary> dictionary;
    if (FAILED(directions->ShowDirectionDictionaries(0, kernel->GetDirectionID(), &dictionary)))
        return;
    // Closing without a picked dictionary may still have changed the dictionaries, so it
    // retranslates when asked.
    if (dictionary)
        OpenInEditor(dictionary->GetNumber(), dictionary->GetDescriptorText());
    else
        RetranslateIfAsked();
}

void CDictionaryCommands::Dictionaries() {
    auto settings = m_client.Settings();
    if (!settings)
        return;
    std::shared_ptr<mt::IDictionary> dictionary;
    if (FAILED(settings->ShowDictionaries(kDictionariesFlags, &dictionary)))
        return;
    if (dictionary)
        OpenInEditor(dictionary->GetNumber(), dictionary->GetDescriptorText());
    else
        RetranslateIfAsked();
}

void CDictionaryCommands::OpenInEditor(long number, const QString& descriptor) {
    // The busy callback brackets only the creation of the component; the editor opens after the
    // cursor is restored.
    if (m_busy)
        m_busy(true);
    auto object = m_components.Create(QLatin1String(mt::kDictEditorClass));
    auto* editor = dynamic_cast<mt::IDictionaryEditor*>(object.get());
    if (m_busy)
        m_busy(false);
    // A component that cannot be created, or lacks the editor interface, is skipped without a
    // message, unlike FontSubstitution.
    if (editor)
        editor->OpenDictionary(number, descriptor);
}

void CDictionaryCommands::FontSubstitution() {
    auto object = m_components.Create(QLatin1String(mt::kFontSubstClass));
    auto* fonts = dynamic_cast<mt::IFontSubstitutionComponent*>(object.get());
    if (!fonts) {
        m_prompts.Tell(FormatString(LoadString(IDS_CANNOT_CREATE_CLASS), {LoadString(IDR_APP_TITLE)}));
        return;
    }
    fonts->Show();
}

bool CDictionaryCommands::CanSearch() const {
    return m_components.IsRegistered(QLatin1String(mt::kSearchClass));
}

std::optional<QString> CDictionaryCommands::SearchAddress(const QString& text) {
    auto object = m_components.Create(QLatin1String(mt::kSearchClass));
    auto* search = dynamic_cast<mt::ISearchComponent*>(object.get());
    if (!search) {
        m_prompts.Tell(FormatString(LoadString(IDS_CANNOT_CREATE_CLASS), {LoadString(IDR_APP_TITLE)}));
        return std::nullopt;
    }
    mt::IKernel* kernel = m_client.Kernel();
    // Without a kernel or settings the search still runs, with direction 0 and an empty template.
    auto settings = kernel ? kernel->GetSettings() : nullptr;
    QString address;
    // A failed search gives an empty string rather than nullopt, so the caller treats it as
    // nothing to open and does not fall back.
    if (FAILED(search->Search(QLatin1String(kClientName), kernel ? kernel->GetDirectionID() : 0,
                              settings ? settings->GetTemplate() : QString(), text, &address)))
        return QString();
    return address;
}

} // namespace lingwin
