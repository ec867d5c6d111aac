#pragma once

#include <platform/HResult.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What the program sees of the translation engine. Components are made by
// the component registry (CComponentRegistry) by class name; every other
// object comes from them. All calls are made on the UI thread.
namespace lingwin::mt {

class IKernel;
class ITranslationSettings;

// A list a menu is built from: item id and text, in order.
struct CMenuItem {
    int id = 0;
    QString text;
    bool operator==(const CMenuItem&) const = default;
};
using CMenuModel = std::vector<CMenuItem>;

// A dictionary a dictionary dialog hands back.
class IDictionary {
public:
    virtual ~IDictionary() = default;
    virtual long GetNumber() const = 0;
    virtual QString GetDescriptorText() const = 0;
};

class ITemplate {
public:
    virtual ~ITemplate() = default;
    virtual QString Name() const = 0;
    virtual QStringList Dictionaries() const = 0; // the user dictionaries it connects
};

// One entry of a user dictionary. `forms`, when given, replaces the forms the
// engine would make itself: each line is "side<TAB>surface<TAB>tags", side
// "s" (source) or "t" (target), tags dot-separated as the pair spells them
// ("n.pl", "vblex.past").
struct CUserEntry {
    QString source; // word or phrase
    QString pos;    // "n", "np", "vblex", "adj", "adv"
    QString target; // word or phrase
    // "m", "f", "n" (or "nt"), "mf": the target noun's, or the source noun's
    // when only the source language has genders; empty is masculine.
    QString gender;
    QStringList forms; // explicit forms, see above
    // "Inflects like": a word of the pair's own dictionary, of the same part of
    // speech, whose paradigm the source word (or the translation) follows. The
    // forms it gives are kept in `forms` when the entry is stored.
    QString likeSource{};
    QString likeTarget{};
    bool operator==(const CUserEntry&) const = default;
};

// The user dictionaries of one direction and the templates that connect them.
// Changes take effect with the next translation: the pair is rebuilt then,
// and only when the connected entries changed.
class IUserDictionaries {
public:
    virtual ~IUserDictionaries() = default;
    virtual QStringList List() const = 0;
    virtual HRESULT Create(const QString& name) = 0; // S_FALSE when it exists
    virtual HRESULT Remove(const QString& name) = 0; // also disconnects it from every template
    virtual std::vector<CUserEntry> Entries(const QString& dictionary) const = 0;
    // Adds or replaces (same source and part of speech); E_INVALIDARG for a bad entry.
    virtual HRESULT AddEntry(const QString& dictionary, const CUserEntry& entry) = 0;
    virtual HRESULT RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) = 0;
    // Connects or disconnects a dictionary for a template of this direction.
    virtual HRESULT Connect(const QString& templateName, const QString& dictionary, bool connect) = 0;
    // Builds the current template's pair now (translations do it themselves);
    // on failure LastBuildError() says why and the last good build stays in use.
    virtual HRESULT Rebuild() = 0;
    virtual QString LastBuildError() const = 0;

    // S_FALSE when `to` exists already; templates that connect it follow the new name.
    virtual HRESULT Rename(const QString& from, const QString& to) { (void)from, (void)to; return E_NOTIMPL; }
    // The dictionary's number, stable for its life (0 when there is no such dictionary).
    virtual long Number(const QString& name) const { (void)name; return 0; }
    // Why the last AddEntry or Rename was refused, naming the field.
    virtual QString LastEntryError() const { return {}; }
    // Why entries cannot be added to this direction at all (its pair cannot be
    // compiled with them), in words for the user; empty when they can.
    virtual QString Unavailable() { return {}; }
    // The entry as AddEntry would store it: the like words the program
    // proposes where it would, and the forms they give in `forms`. Fails as
    // AddEntry would, with the reason in LastEntryError().
    virtual HRESULT PreviewEntry(CUserEntry* entry) { (void)entry; return E_NOTIMPL; }
};

class ITemplateList {
public:
    virtual ~ITemplateList() = default;
    virtual short Count() const = 0;
    virtual std::shared_ptr<ITemplate> Item(short index) const = 0; // null when out of range
};

class IUnknownWords {
public:
    virtual ~IUnknownWords() = default;
    virtual void Clear() = 0;
    virtual QStringList Words() const = 0;
    // One word per line, UTF-8. `format` must be 0.
    virtual HRESULT SaveToFile(const QString& path, short format) const = 0;
};

class IDirections {
public:
    virtual ~IDirections() = default;
    virtual HRESULT Initialize(const QString& clientName) = 0;
    virtual short GetDirectionCount() const = 0;
    virtual QString GetDirectionName(short index) const = 0; // empty when out of range
    virtual HRESULT OpenKernelById(std::int32_t directionId, std::shared_ptr<IKernel>* kernel) = 0;
    virtual HRESULT OpenKernelByIndex(short index, std::shared_ptr<IKernel>* kernel) = 0;
    virtual HRESULT ShowDirectionDictionaries(long flags, std::int32_t directionId,
                                              std::shared_ptr<IDictionary>* dictionary) = 0;
    // Item id = firstId + index.
    virtual HRESULT FillDirectionMenu(CMenuModel* menu, int firstId) const = 0;
    virtual HRESULT FillTemplateMenu(CMenuModel* menu, int firstId, short directionIndex) const = 0;
    // The engine's About box (E_NOTIMPL while no dialogs are installed).
    virtual HRESULT ShowAbout() = 0;
};

// Notifications of the kernel, advised by the program's document.
class IKernelEvents {
public:
    virtual ~IKernelEvents() = default;
    // A template of a direction was changed (edited, renamed or its dictionaries reconnected).
    virtual void TemplateChanged(std::int32_t directionId, const QString& templateName) = 0;
};

// Offered by kernels that can save the current settings as a new template
// (reached with dynamic_cast from IKernel).
class ITemplateSaver {
public:
    virtual ~ITemplateSaver() = default;
    // Asks for a name and saves the current template's dictionaries under it.
    virtual HRESULT SaveAsTemplate() = 0;
};

class IKernel {
public:
    virtual ~IKernel() = default;
    virtual IDirections* GetDirections() = 0;
    virtual std::shared_ptr<ITranslationSettings> GetSettings() = 0;
    virtual std::int32_t GetDirectionID() const = 0;
    virtual HRESULT SetDirectionID(std::int32_t id) = 0;
    virtual short GetDirectionIndex() const = 0;
    virtual HRESULT SetDirectionIndex(short index) = 0;
    virtual HRESULT ShowDirectionDialog(bool* confirmed) = 0;
    // Event sinks; the kernel does not own them.
    virtual HRESULT Advise(IKernelEvents* sink) { (void)sink; return E_NOTIMPL; }
    virtual HRESULT Unadvise(IKernelEvents* sink) { (void)sink; return E_NOTIMPL; }
};

class ITranslationSettings {
public:
    virtual ~ITranslationSettings() = default;
    virtual QString GetDirectionName() const = 0;
    virtual QString GetTemplate() const = 0;
    virtual HRESULT SetTemplate(const QString& name) = 0; // E_INVALIDARG for a name the direction lacks
    virtual HRESULT SetAccessLevel(long level) = 0;
    virtual long GetAccessLevel() const = 0;
    virtual std::shared_ptr<ITemplateList> GetTemplates() const = 0;
    virtual std::shared_ptr<IUnknownWords> GetUnknownWords() const = 0;
    virtual short GetUserDictionaryCount() const = 0;
    // Null where the engine keeps no user dictionaries.
    virtual IUserDictionaries* GetUserDictionaries() { return nullptr; }

    // Reserved words of the current direction: whole words, any letter case.
    virtual QStringList GetReservedWords() const = 0;
    virtual HRESULT AddReservedWord(const QString& word) = 0;
    virtual HRESULT RemoveReservedWord(const QString& word) = 0;

    // The engine's dialogs (E_NOTIMPL while none are installed).
    virtual HRESULT ShowReservedWords() = 0;
    virtual HRESULT ShowUnknownWords() = 0;
    virtual HRESULT EditTemplates() = 0;
    virtual HRESULT ShowDictionaries(long flags, std::shared_ptr<IDictionary>* dictionary) = 0;
    virtual HRESULT ShowEntry(const QString& word) = 0;
    virtual HRESULT ReserveWord(const QString& word) = 0;
    virtual HRESULT SelectTemplate(bool* confirmed) = 0;

    // Template editing for the current direction. Every change notifies the
    // kernel's sinks. S_FALSE when the new name exists already; E_INVALIDARG
    // for an empty name; E_FAIL when deleting the direction's last template.
    virtual HRESULT CreateTemplate(const QString& name, const QStringList& dictionaries) {
        (void)name, (void)dictionaries;
        return E_NOTIMPL;
    }
    virtual HRESULT RenameTemplate(const QString& from, const QString& to) { (void)from, (void)to; return E_NOTIMPL; }
    virtual HRESULT DeleteTemplate(const QString& name) { (void)name; return E_NOTIMPL; }
};

// Font families of translated pages and the families shown in their place.
struct CFontSubstitution {
    QString family;
    QString substitute;
    bool operator==(const CFontSubstitution&) const = default;
};

// The font substitution table, kept in the engine's database (one for all
// directions) and applied to the font faces and families of translated HTML.
class IFontSubstitutions {
public:
    virtual ~IFontSubstitutions() = default;
    virtual std::vector<CFontSubstitution> List() const = 0;
    // Adds or replaces (families compare without letter case); E_INVALIDARG for an empty name.
    virtual HRESULT Set(const QString& family, const QString& substitute) = 0;
    virtual HRESULT Remove(const QString& family) = 0;
};

// Component "VeltaFontSubst": the font substitution dialog.
class IFontSubstitutionComponent {
public:
    virtual ~IFontSubstitutionComponent() = default;
    virtual HRESULT Show() = 0;
};

// Component "VeltaDictEditor": the editor of one dictionary, as a dictionary
// dialog handed it back (IDictionary::GetNumber and GetDescriptorText).
class IDictionaryEditor {
public:
    virtual ~IDictionaryEditor() = default;
    virtual HRESULT OpenDictionary(long number, const QString& descriptorText) = 0;
};

// Component "VeltaSearch": asks for a search text and returns the address to
// open (empty when the user cancelled).
class ISearchComponent {
public:
    virtual ~ISearchComponent() = default;
    virtual HRESULT Search(const QString& clientName, std::int32_t directionId, const QString& templateName,
                           const QString& text, QString* address) = 0;
};

// A component of the engine, for About boxes.
struct CComponentVersion {
    QString name;        // e.g. "VeltaCtlDirections"
    QString description; // Russian, one line
    QString version;     // "major.minor.patch.build"
};

// States a translator ends in.
enum : long { kStateDone = 4, kStateStopped = 5, kStateFailed = 6 };
// Translator kinds.
enum : short { kHtmlTranslator = 130, kTextTranslator = 240 };

class ITranslator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual HRESULT SetProperty(const QString& name, const QVariant& value) = 0;
    // Returns at once; the end is reported by StateChange. `charsetHint` is
    // the charset the server named, if any.
    virtual HRESULT Translate(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile,
                              const QString& targetFile, const QString& charsetHint = {}) = 0;
    virtual HRESULT Stop() = 0;
    // Why the last translation failed, for messages and logs.
    virtual QString LastError() const = 0;

Q_SIGNALS:
    void PropertyChange(const QVariant& name, const QVariant& value);
    void StateChange(long state);
    void ProgressChange(long done, long total);
};

class IFTManager {
public:
    virtual ~IFTManager() = default;
    virtual HRESULT CreateTranslator(short kind, short kind2, std::shared_ptr<ITranslator>* translator) = 0;
};

struct CPageParams {
    std::int32_t direction = 0;
    QString templateName;
    std::int32_t Direction() const { return direction; }
    const QString& Template() const { return templateName; }
};

class IPageParamStore {
public:
    virtual ~IPageParamStore() = default;
    virtual HRESULT Store(const QString& pageAddress, std::int32_t direction,
                          const QString& templateName) = 0;
    virtual std::optional<CPageParams> Lookup(const QString& pageAddress) = 0;
    virtual HRESULT ClearAll() = 0;
    virtual int GetKeepDays() const = 0;
    virtual HRESULT SetKeepDays(int days) = 0; // E_INVALIDARG outside 1..999
};

// The engine's memory of translated segments, offered by the per-page
// parameter store where the engine keeps one.
class ITranslationMemory {
public:
    virtual ~ITranslationMemory() = default;
    virtual HRESULT ClearMemory() = 0;
};

} // namespace lingwin::mt
