/*
 * Fakes for the engine's directions, kernel, settings, translator, manager and tool components,
 * all holding a reference to one State that scripts their results and logs the calls made into it.
 * Register installs factories for them in a CComponentRegistry. Host bundles that registry with a
 * fresh settings registry, prompts and options. The translator reports progress and its end state
 * through QTimer, so a test must run an event loop to see a translation finish.
 */
#pragma once

// A scriptable stand-in for the engine's components, to drive the program's
// side of the engine through the cases a real engine rarely shows.
#include <app/Options.h>
#include <app/PromptService.h>
#include <mt/ComponentRegistry.h>
#include <platform/Registry.h>
#include <mt/EngineInterfaces.h>

#include <QFile>
#include <QMap>

#include <functional>
#include <QTemporaryDir>
#include <QTimer>

namespace fake {

using namespace lingwin;
using namespace lingwin::mt;

// Made by the dictionary dialogs when State::chosenDictionary is 0 or more.
struct Dictionary : IDictionary {
    explicit Dictionary(long n) : number(n) {}
    long number;
    long GetNumber() const override { return number; }
    QString GetDescriptorText() const override { return QString("словарь %1").arg(number); }
};

// Shared, scripted engine state. directions, ids and templates are parallel lists indexed by
// current: with the defaults, current 1 means "Белорусский - Русский", id 0x20002 and the single
// template "Общий".
struct State {
    QStringList directions{"Английский - Испанский", "Белорусский - Русский"};
    QList<std::int32_t> ids{0x10001, 0x20002};
    QList<QStringList> templates{{"Общий", "Компьютеры"}, {"Общий"}};
    QSet<std::int32_t> refusedIds;   // SetDirectionID refuses these
    QSet<std::int32_t> unopenableIds; // OpenKernelById fails for these
    HRESULT initResult = S_OK;
    int current = 0;
    QString currentTemplate;
    // Log of calls in the order made, as "Name" or "Name:argument"; direction ids in it are
    // written in hex.
    QStringList calls;
    long endState = kStateDone; // how a translation ends
    bool finishTranslations = true; // false: the translator never ends by itself
    QVariantMap properties;
    QStringList unknown{"flibber"};
    bool stopCalled = false;
    // The dictionary dialogs.
    short userDictionaries = 0;
    short userDictionariesAfterDialog = 0; // the count once the dictionaries dialog closed
    HRESULT dialogResult = S_OK;           // what every dictionary dialog returns
    long chosenDictionary = -1;            // a dialog hands back this number; -1: none
    long accessLevel = -1;
    QList<IKernelEvents*> sinks;           // advised on the kernel
    IUserDictionaries* userDictionaryStore = nullptr; // none: the engine cannot make one itself
    std::function<void()> duringEntry;                // what the user does in the entry dialog
};

// Template list over a copy of names; Item builds a new template object per call and returns
// nullptr for an index outside 0 to Count()-1.
class Templates : public ITemplateList {
public:
    explicit Templates(QStringList names) : m_names(std::move(names)) {}
    short Count() const override { return short(m_names.size()); }
    std::shared_ptr<ITemplate> Item(short index) const override {
        struct T : ITemplate {
            QString n;
            QString Name() const override { return n; }
            QStringList Dictionaries() const override { return {}; }
        };
        if (index < 0 || index >= m_names.size())
            return nullptr;
        auto t = std::make_shared<T>();
        t->n = m_names[index];
        return t;
    }
    QStringList m_names;
};

// Reads and logs through State, so its words follow later changes to State::unknown.
class WordList : public IUnknownWords {
public:
    explicit WordList(State& s) : m_s(s) {}
    void Clear() override { m_s.calls << "ClearUnknown"; }
    QStringList Words() const override { return m_s.unknown; }
    HRESULT SaveToFile(const QString&, short) const override { return S_OK; }
    State& m_s;
};

// Settings for the current direction; like Kernel it reads State at call time, so objects made
// earlier see later direction changes.
class Settings : public ITranslationSettings {
public:
    explicit Settings(State& s) : m_s(s) {}
    QString GetDirectionName() const override { return m_s.directions.value(m_s.current); }
    QString GetTemplate() const override { return m_s.currentTemplate; }
    HRESULT SetTemplate(const QString& name) override {
        m_s.calls << "SetTemplate:" + name;
        // The call is logged even when refused; a name counts only if it is in the current
        // direction's template list.
        if (!m_s.templates.value(m_s.current).contains(name))
            return E_INVALIDARG;
        m_s.currentTemplate = name;
        return S_OK;
    }
    HRESULT SetAccessLevel(long level) override {
        m_s.accessLevel = level;
        return S_OK;
    }
    long GetAccessLevel() const override { return m_s.accessLevel; }
    std::shared_ptr<ITemplateList> GetTemplates() const override {
        return std::make_shared<Templates>(m_s.templates.value(m_s.current));
    }
    std::shared_ptr<IUnknownWords> GetUnknownWords() const override { return std::make_shared<WordList>(m_s); }
    short GetUserDictionaryCount() const override { return m_s.userDictionaries; }
    QStringList GetReservedWords() const override { return {}; }
    HRESULT AddReservedWord(const QString&) override { return S_OK; }
    HRESULT RemoveReservedWord(const QString&) override { return S_OK; }
    HRESULT ShowReservedWords() override { return Dialog("ShowReservedWords"); }
    HRESULT ShowUnknownWords() override { return Dialog("ShowUnknownWords"); }
    HRESULT EditTemplates() override { return E_NOTIMPL; }
    // The dictionary count takes its after-dialog value whatever the dialog returns, and a chosen
    // dictionary is handed back even when dialogResult is a failure code; flags are logged in hex.
    HRESULT ShowDictionaries(long flags, std::shared_ptr<IDictionary>* dictionary) override {
        m_s.userDictionaries = m_s.userDictionariesAfterDialog;
        if (m_s.chosenDictionary >= 0)
            *dictionary = std::make_shared<Dictionary>(m_s.chosenDictionary);
        return Dialog(QString("ShowDictionaries:%1").arg(flags, 0, 16));
    }
    HRESULT ShowEntry(const QString& word) override {
        // Runs the scripted user action before the call is logged, so calls it triggers appear
        // ahead of "ShowEntry:".
        if (m_s.duringEntry)
            m_s.duringEntry();
        return Dialog("ShowEntry:" + word);
    }
    IUserDictionaries* GetUserDictionaries() override { return m_s.userDictionaryStore; }
    HRESULT ReserveWord(const QString& word) override { return Dialog("ReserveWord:" + word); }
    HRESULT Dialog(const QString& call) {
        m_s.calls << call;
        return m_s.dialogResult;
    }
    // Never logged and never confirms, whatever dialogResult says.
    HRESULT SelectTemplate(bool* confirmed) override {
        *confirmed = false;
        return S_OK;
    }
    State& m_s;
};

// Declared ahead so Kernel can hold the Directions that opened it.
class Directions;

class Kernel : public IKernel {
public:
    Kernel(State& s, Directions* d) : m_s(s), m_d(d) {}
    IDirections* GetDirections() override;
    std::shared_ptr<ITranslationSettings> GetSettings() override { return std::make_shared<Settings>(m_s); }
    std::int32_t GetDirectionID() const override { return m_s.ids.value(m_s.current); }
    // Logs the id in hex; unlike SetDirectionIndex it keeps the current template.
    HRESULT SetDirectionID(std::int32_t id) override {
        m_s.calls << QString("SetDirectionID:%1").arg(id, 0, 16);
        if (m_s.refusedIds.contains(id) || !m_s.ids.contains(id))
            return E_INVALIDARG;
        m_s.current = int(m_s.ids.indexOf(id));
        return S_OK;
    }
    short GetDirectionIndex() const override { return short(m_s.current); }
    // Switching by index also selects that direction's first template, or an empty name if it has
    // none.
    HRESULT SetDirectionIndex(short index) override {
        m_s.calls << QString("SetDirectionIndex:%1").arg(index);
        if (index < 0 || index >= m_s.directions.size())
            return E_INVALIDARG;
        m_s.current = index;
        m_s.currentTemplate = m_s.templates.value(index).value(0);
        return S_OK;
    }
    HRESULT ShowDirectionDialog(bool* confirmed) override {
        *confirmed = false;
        return S_OK;
    }
    // Sinks are kept in a list, so a sink advised twice must be unadvised twice; unadvising an
    // unknown sink gives E_INVALIDARG.
    HRESULT Advise(IKernelEvents* sink) override {
        m_s.sinks << sink;
        return S_OK;
    }
    HRESULT Unadvise(IKernelEvents* sink) override { return m_s.sinks.removeOne(sink) ? S_OK : E_INVALIDARG; }
    State& m_s;
    Directions* m_d;
};

class Directions : public QObject, public IDirections {
public:
    explicit Directions(State& s) : m_s(s) {}
    HRESULT Initialize(const QString& client) override {
        m_s.calls << "Initialize:" + client;
        return m_s.initResult;
    }
    short GetDirectionCount() const override { return short(m_s.directions.size()); }
    QString GetDirectionName(short index) const override { return m_s.directions.value(index); }
    // Every kernel shares State, so opening a kernel moves current for all kernels and settings
    // already made.
    HRESULT OpenKernelById(std::int32_t id, std::shared_ptr<IKernel>* kernel) override {
        m_s.calls << QString("OpenKernelById:%1").arg(id, 0, 16);
        if (!m_s.ids.contains(id) || m_s.unopenableIds.contains(id))
            return E_INVALIDARG;
        m_s.current = int(m_s.ids.indexOf(id));
        *kernel = std::make_shared<Kernel>(m_s, this);
        return S_OK;
    }
    HRESULT OpenKernelByIndex(short index, std::shared_ptr<IKernel>* kernel) override {
        m_s.calls << QString("OpenKernelByIndex:%1").arg(index);
        // A direction counts as unopenable through the id at the same index in ids.
        if (index < 0 || index >= m_s.directions.size() || m_s.unopenableIds.contains(m_s.ids.value(index)))
            return E_INVALIDARG;
        m_s.current = index;
        *kernel = std::make_shared<Kernel>(m_s, this);
        return S_OK;
    }
    HRESULT ShowDirectionDictionaries(long flags, std::int32_t id, std::shared_ptr<IDictionary>* dictionary) override {
        // flags are logged in decimal here, but the id in hex.
        m_s.calls << QString("ShowDirectionDictionaries:%1:%2").arg(flags).arg(id, 0, 16);
        if (m_s.chosenDictionary >= 0)
            *dictionary = std::make_shared<Dictionary>(m_s.chosenDictionary);
        return m_s.dialogResult;
    }
    HRESULT ShowAbout() override { return E_NOTIMPL; }
    // Menu ids run from firstId: with firstId 100 the default directions get 100 and 101.
    HRESULT FillDirectionMenu(CMenuModel* menu, int firstId) const override {
        for (int i = 0; i < m_s.directions.size(); ++i)
            menu->push_back({firstId + i, m_s.directions[i]});
        return S_OK;
    }
    // Lists the templates of the direction at index, not of the current one.
    HRESULT FillTemplateMenu(CMenuModel* menu, int firstId, short index) const override {
        const QStringList names = m_s.templates.value(index);
        for (int i = 0; i < names.size(); ++i)
            menu->push_back({firstId + i, names[i]});
        return S_OK;
    }
    State& m_s;
};

// Defined after Directions is complete, since converting Directions* to IDirections* needs the
// full class.
inline IDirections* Kernel::GetDirections() { return m_d; }

class Translator : public ITranslator {
public:
    explicit Translator(State& s) : m_s(s) {}
    HRESULT SetProperty(const QString& name, const QVariant& value) override {
        m_s.properties[name] = value;
        return S_OK;
    }
    HRESULT Translate(std::shared_ptr<ITranslationSettings>, const QString& source, const QString& target,
                      const QString&) override {
        m_s.calls << "Translate:" + source + "->" + target;
        // Half progress arrives after 5 ms whether or not the translation is set to finish.
        QTimer::singleShot(5, this, [this] { Q_EMIT ProgressChange(1, 2); });
        if (!m_s.finishTranslations)
            return S_OK;
        // After 10 ms the target file gets a fixed page, then full progress and the scripted
        // endState; the timer is tied to this translator, so it is dropped if the translator is
        // destroyed first.
        QTimer::singleShot(10, this, [this, target] {
            QFile out(target);
            if (out.open(QIODevice::WriteOnly))
                out.write("<html><body>translated</body></html>");
            out.close();
            Q_EMIT ProgressChange(2, 2);
            Q_EMIT StateChange(m_s.endState);
        });
        return S_OK;
    }
    HRESULT Stop() override {
        m_s.stopCalled = true;
        // Reports kStateStopped after 5 ms; a finish timer already started by Translate keeps
        // running.
        QTimer::singleShot(5, this, [this] { Q_EMIT StateChange(kStateStopped); });
        return S_OK;
    }
    QString LastError() const override { return {}; }
    State& m_s;
};

class Manager : public QObject, public IFTManager {
public:
    explicit Manager(State& s) : m_s(s) {}
    // Each call makes a new Translator over the same State; the second short is ignored.
    HRESULT CreateTranslator(short kind, short, std::shared_ptr<ITranslator>* t) override {
        m_s.calls << QString("CreateTranslator:%1").arg(kind);
        *t = std::make_shared<Translator>(m_s);
        return S_OK;
    }
    State& m_s;
};

// The tool components: they record what they were asked.
class DictionaryEditor : public QObject, public IDictionaryEditor {
public:
    explicit DictionaryEditor(State& s) : m_s(s) {}
    HRESULT OpenDictionary(long number, const QString& text) override {
        m_s.calls << QString("OpenDictionary:%1:%2").arg(number).arg(text);
        return S_OK;
    }
    State& m_s;
};

class FontSubstitution : public QObject, public IFontSubstitutionComponent {
public:
    explicit FontSubstitution(State& s) : m_s(s) {}
    HRESULT Show() override {
        m_s.calls << "ShowFonts";
        return S_OK;
    }
    State& m_s;
};

// Registers the fake components over `state` (which must outlive the registry's products).
inline void Register(CComponentRegistry& registry, State& state) {
    // Factories capture state by reference, so every component they make shares the test's single
    // State.
    registry.Register(kDirectionsClass, [&state] { return std::make_shared<Directions>(state); });
    registry.Register(kFTManagerClass, [&state] { return std::make_shared<Manager>(state); });
    registry.Register(kDictEditorClass, [&state] { return std::make_shared<DictionaryEditor>(state); });
    registry.Register(kFontSubstClass, [&state] { return std::make_shared<FontSubstitution>(state); });
}

// What an engine client is made with, fresh for every test: settings in a
// temporary folder, the scripted engine, prompts and options. Clients made
// over it must be gone before Reset().
struct Host {
    // Members are destroyed in reverse order, so the temporary folder outlives the registry made
    // over its files.
    QTemporaryDir dir;
    std::unique_ptr<CRegistry> registry;
    State state;
    CComponentRegistry components;
    CScriptedPrompts prompts;
    std::unique_ptr<COptions> options;

    // Removing user.reg before reopening drops settings from earlier tests; state is reset before
    // Register, and components is replaced so no factory from the last test survives.
    void Reset() {
        QFile::remove(dir.filePath("user.reg"));
        registry = std::make_unique<CRegistry>(dir.filePath("user.reg"), dir.filePath("system.reg"));
        state = State();
        components = CComponentRegistry();
        Register(components, state);
        prompts = CScriptedPrompts();
        options = std::make_unique<COptions>();
    }
};

} // namespace fake
