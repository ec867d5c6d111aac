/*
 * Implements the engine interfaces over one in-memory CFakeStore per direction, so dialog tests
 * can read back every change a dialog makes. CFakeDirections holds the stores, and opening a
 * kernel builds a CFakeKernel whose CFakeSettings holds the store of its direction; changing
 * direction swaps that store with Use. CFakeUserDictionaries and CFakeUnknownWords reach the store
 * through a pointer to the settings' shared_ptr member, so they follow each swap without being
 * rebuilt. Template lists are copied from the store on each GetTemplates call.
 * CFakeFontSubstitutions stands apart and records every write it receives.
 */
#pragma once

#include <mt/EngineInterfaces.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Small stand-ins for the engine's interfaces, holding their data in memory,
// so the dialogs can be driven through every branch, including the
// operations a real engine may not offer yet.
namespace lingwin::mt::test {

// What the engine keeps for one direction.
struct CFakeStore {
    QString directionName;
    // A vector keeps insertion order, which matters: DirectionChanged makes the first template
    // current.
    std::vector<std::pair<QString, QStringList>> templates; // name, connected dictionaries
    // Kept in insertion order, which is the order List returns.
    std::vector<std::pair<QString, std::vector<CUserEntry>>> dictionaries;
    // Remove and Rename leave old keys here, so Number also checks that the dictionary still
    // exists.
    std::map<QString, long> numbers;
    // The first AddDictionary gets 11 and the next gets 12, so EnglishSpanish numbers "Второй" 11
    // and "Мой" 12.
    long nextNumber = 11;
    QStringList reserved;
    QStringList unknown;
    bool templateEditing = true; // CreateTemplate and the others, else E_NOTIMPL
    bool renaming = true;        // IUserDictionaries::Rename, else E_NOTIMPL

    // Exact-name linear search. Null means no such template. The pointer goes into the vector, so
    // any insertion or erase invalidates it, and callers use it at once.
    QStringList* Connected(const QString& templateName) {
        for (auto& [name, connected] : templates) {
            if (name == templateName)
                return &connected;
        }
        return nullptr;
    }
    // Same search for dictionaries; null doubles as the "unknown dictionary" answer for every
    // caller.
    std::vector<CUserEntry>* Entries(const QString& dictionary) {
        for (auto& [name, entries] : dictionaries) {
            if (name == dictionary)
                return &entries;
        }
        return nullptr;
    }
    // Checks for no duplicate; Create checks first. Each call takes a fresh number, even for a
    // name that had one.
    void AddDictionary(const QString& name, std::vector<CUserEntry> entries = {}) {
        dictionaries.emplace_back(name, std::move(entries));
        numbers[name] = nextNumber++;
    }
};

// A snapshot of one template's name and connected dictionaries at the time the list was built.
class CFakeTemplate : public ITemplate {
public:
    CFakeTemplate(QString name, QStringList dictionaries)
        : m_name(std::move(name)), m_dicts(std::move(dictionaries)) {}
    QString Name() const override { return m_name; }
    QStringList Dictionaries() const override { return m_dicts; }

private:
    QString m_name;
    QStringList m_dicts;
};

class CFakeTemplateList : public ITemplateList {
public:
    // Copies each template now, so a list taken before CreateTemplate or Connect keeps the old
    // contents.
    explicit CFakeTemplateList(const CFakeStore& store) {
        for (const auto& [name, connected] : store.templates)
            m_items.push_back(std::make_shared<CFakeTemplate>(name, connected));
    }
    short Count() const override { return short(m_items.size()); }
    std::shared_ptr<ITemplate> Item(short index) const override {
        // A negative or too-large index gives null instead of reading out of range.
        return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr;
    }

private:
    std::vector<std::shared_ptr<ITemplate>> m_items;
};

class CFakeUnknownWords : public IUnknownWords {
public:
    // Holds the settings' shared_ptr by address, so after CFakeSettings::Use it reads the new
    // direction's words.
    explicit CFakeUnknownWords(std::shared_ptr<CFakeStore>* store) : m_store(store) {}
    void Clear() override { (*m_store)->unknown.clear(); }
    QStringList Words() const override { return (*m_store)->unknown; }
    HRESULT SaveToFile(const QString&, short) const override { return E_NOTIMPL; }

private:
    std::shared_ptr<CFakeStore>* m_store;
};

class CFakeUserDictionaries : public IUserDictionaries {
public:
    // Same pointer-to-pointer scheme as CFakeUnknownWords: each call goes through S() to the
    // settings' current store.
    explicit CFakeUserDictionaries(std::shared_ptr<CFakeStore>* store) : m_store(store) {}
    QStringList added; // "dictionary/source/pos" of each accepted AddEntry

    QStringList List() const override {
        QStringList names;
        for (const auto& [name, entries] : S().dictionaries)
            names << name;
        return names;
    }
    // A blank or whitespace-only name is E_INVALIDARG. An existing exact name gives S_FALSE and
    // changes nothing, so callers can tell a duplicate from an error.
    HRESULT Create(const QString& name) override {
        if (name.trimmed().isEmpty())
            return E_INVALIDARG;
        if (S().Entries(name))
            return S_FALSE;
        S().AddDictionary(name);
        return S_OK;
    }
    // Also disconnects the name from every template. Its number stays in numbers, but Number then
    // reports 0.
    HRESULT Remove(const QString& name) override {
        auto& list = S().dictionaries;
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.first == name; });
        if (it == list.end())
            return E_INVALIDARG;
        list.erase(it);
        for (auto& [t, connected] : S().templates)
            connected.removeAll(name);
        return S_OK;
    }
    std::vector<CUserEntry> Entries(const QString& dictionary) const override {
        const auto* entries = S().Entries(dictionary);
        // An unknown dictionary and an empty one give the same empty result.
        return entries ? *entries : std::vector<CUserEntry>();
    }
    // Refuses a translation holding '<', as the real store refuses markup.
    HRESULT AddEntry(const QString& dictionary, const CUserEntry& entry) override {
        auto* entries = S().Entries(dictionary);
        // Each refusal sets the message that LastEntryError returns.
        if (!entries) {
            m_strError = QStringLiteral("нет словаря «%1»").arg(dictionary);
            return E_INVALIDARG;
        }
        if (entry.target.contains(QLatin1Char('<'))) {
            m_strError = QStringLiteral("в поле «Перевод» недопустимый знак «<»");
            return E_INVALIDARG;
        }
        // Cleared on success so a message from an earlier refusal does not linger.
        m_strError.clear();
        // Same source and part of speech replace the old entry: adding dog/n twice leaves one
        // dog/n, the later one, at the end.
        std::erase_if(*entries,
                      [&](const CUserEntry& e) { return e.source == entry.source && e.pos == entry.pos; });
        entries->push_back(entry);
        // For example, "Мой/dog/n".
        added << dictionary + '/' + entry.source + '/' + entry.pos;
        return S_OK;
    }
    HRESULT RemoveEntry(const QString& dictionary, const QString& source, const QString& pos) override {
        auto* entries = S().Entries(dictionary);
        if (!entries)
            return E_INVALIDARG;
        // Removes every match. S_OK when any went, S_FALSE when none matched.
        return std::erase_if(*entries,
                             [&](const CUserEntry& e) { return e.source == source && e.pos == pos; })
                   ? S_OK
                   : S_FALSE;
    }
    HRESULT Connect(const QString& templateName, const QString& dictionary, bool connect) override {
        QStringList* connected = S().Connected(templateName);
        if (!connected || !S().Entries(dictionary))
            return E_INVALIDARG;
        // Removing first means connecting twice leaves one copy, and a repeated connect moves the
        // name to the end; with connect false it is only removed.
        connected->removeAll(dictionary);
        if (connect)
            connected->append(dictionary);
        return S_OK;
    }
    HRESULT Rebuild() override { return S_OK; }
    QString LastBuildError() const override { return {}; }
    // The public field below, empty by default.
    QString Unavailable() override { return unavailable; }
    // With `proposing`, a translation inflects like "<translation>-like" unless
    // it names a word; "nothing" is no word of the pair.
    HRESULT PreviewEntry(CUserEntry* entry) override {
        // Counted on every call, even when not proposing, so tests can see the dialog asked for a
        // preview.
        ++previews;
        if (!proposing)
            return S_OK;
        // The refusal leaves the entry untouched.
        if (entry->likeTarget == QLatin1String("nothing")) {
            m_strError = QStringLiteral("Изменяется как (перевод): слова «nothing» нет в словаре пары");
            return E_INVALIDARG;
        }
        // Only an empty likeTarget is filled: "casa" gives "casa-like".
        if (entry->likeTarget.isEmpty())
            entry->likeTarget = entry->target + QStringLiteral("-like");
        // Each form is kind, form and tags separated by tabs, e.g. "t\tcasa\tn.sg" and
        // "t\tcasas\tn.pl". They are appended to any forms the entry already holds.
        entry->forms << QStringLiteral("t\t%1\tn.sg").arg(entry->target)
                     << QStringLiteral("t\t%1s\tn.pl").arg(entry->target);
        return S_OK;
    }
    QString unavailable; // why the direction takes no entries
    int previews = 0;
    // Off by default, in which case PreviewEntry succeeds and leaves the entry as it was.
    bool proposing = false;
    // When renaming is off, this defers to the IUserDictionaries base. An existing target name,
    // including one equal to from, gives S_FALSE. The rename keeps the entries and the list
    // position, copies the number and rewrites every template's connections. An unknown from gives
    // E_INVALIDARG.
    HRESULT Rename(const QString& from, const QString& to) override {
        if (!S().renaming)
            return IUserDictionaries::Rename(from, to);
        if (S().Entries(to))
            return S_FALSE;
        for (auto& [name, entries] : S().dictionaries) {
            if (name == from) {
                name = to;
                S().numbers[to] = S().numbers[from];
                for (auto& [t, connected] : S().templates) {
                    for (QString& d : connected) {
                        if (d == from)
                            d = to;
                    }
                }
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    long Number(const QString& name) const override {
        const auto it = S().numbers.find(name);
        // 0 for a name never numbered and for a removed or renamed-away one, whose key is still in
        // numbers.
        return it == S().numbers.end() || !S().Entries(name) ? 0 : it->second;
    }
    QString LastEntryError() const override { return m_strError; }

private:
    // Dereferences afresh on each call, so a store swapped in by Use is seen at once.
    CFakeStore& S() const { return **m_store; }
    std::shared_ptr<CFakeStore>* m_store;
    QString m_strError;
};

class CFakeSettings : public ITranslationSettings {
public:
    // m_store is declared before m_dicts and m_unknown, so it holds the store when they take its
    // address. The constructor then picks the first template as current.
    explicit CFakeSettings(std::shared_ptr<CFakeStore> store)
        : m_store(std::move(store)), m_dicts(&m_store),
          m_unknown(std::make_shared<CFakeUnknownWords>(&m_store)) {
        DirectionChanged();
    }
    // Switches direction: the store is replaced and current resets to that store's first template.
    void Use(std::shared_ptr<CFakeStore> store) {
        m_store = std::move(store);
        DirectionChanged();
    }
    void DirectionChanged() {
        // No templates leaves current empty, which SetTemplate and GetUserDictionaryCount treat as
        // no template.
        current = m_store->templates.empty() ? QString() : m_store->templates.front().first;
    }
    CFakeStore& Store() { return *m_store; }
    CFakeUserDictionaries& Dicts() { return m_dicts; }

    // Public so tests can read or set it directly.
    QString current;
    long level = 0;

    QString GetDirectionName() const override { return m_store->directionName; }
    QString GetTemplate() const override { return current; }
    // Only an existing template name is accepted; the current one is unchanged otherwise.
    HRESULT SetTemplate(const QString& name) override {
        if (!m_store->Connected(name))
            return E_INVALIDARG;
        current = name;
        return S_OK;
    }
    HRESULT SetAccessLevel(long value) override {
        level = value;
        return S_OK;
    }
    long GetAccessLevel() const override { return level; }
    std::shared_ptr<ITemplateList> GetTemplates() const override {
        // A fresh snapshot each call.
        return std::make_shared<CFakeTemplateList>(*m_store);
    }
    std::shared_ptr<IUnknownWords> GetUnknownWords() const override { return m_unknown; }
    // Counts the dictionaries connected to the current template: in EnglishSpanish, "Общий" gives
    // 1 and no current template gives 0.
    short GetUserDictionaryCount() const override {
        const QStringList* connected = m_store->Connected(current);
        return connected ? short(connected->size()) : 0;
    }
    IUserDictionaries* GetUserDictionaries() override { return &m_dicts; }
    QStringList GetReservedWords() const override { return m_store->reserved; }
    // A blank word is refused. Duplicates are not checked, so adding a word twice stores it twice.
    HRESULT AddReservedWord(const QString& word) override {
        if (word.trimmed().isEmpty())
            return E_INVALIDARG;
        m_store->reserved << word;
        return S_OK;
    }
    HRESULT RemoveReservedWord(const QString& word) override {
        // Removes every copy of the word.
        return m_store->reserved.removeAll(word) ? S_OK : S_FALSE;
    }
    HRESULT ShowReservedWords() override { return E_NOTIMPL; }
    HRESULT ShowUnknownWords() override { return E_NOTIMPL; }
    HRESULT EditTemplates() override { return E_NOTIMPL; }
    HRESULT ShowDictionaries(long, std::shared_ptr<IDictionary>*) override { return E_NOTIMPL; }
    HRESULT ShowEntry(const QString&) override { return E_NOTIMPL; }
    HRESULT ReserveWord(const QString&) override { return E_NOTIMPL; }
    HRESULT SelectTemplate(bool*) override { return E_NOTIMPL; }

    // With templateEditing off, this defers to the base. An empty name is E_INVALIDARG, though
    // untrimmed, unlike Create. An existing name gives S_FALSE. The dictionary names are stored as
    // given, without checking them.
    HRESULT CreateTemplate(const QString& name, const QStringList& dictionaries) override {
        if (!m_store->templateEditing)
            return ITranslationSettings::CreateTemplate(name, dictionaries);
        if (name.isEmpty())
            return E_INVALIDARG;
        if (m_store->Connected(name))
            return S_FALSE;
        m_store->templates.emplace_back(name, dictionaries);
        return S_OK;
    }
    // An existing target gives S_FALSE. The current template follows its rename, and an unknown
    // from gives E_INVALIDARG.
    HRESULT RenameTemplate(const QString& from, const QString& to) override {
        if (!m_store->templateEditing)
            return ITranslationSettings::RenameTemplate(from, to);
        if (m_store->Connected(to))
            return S_FALSE;
        for (auto& [name, connected] : m_store->templates) {
            if (name == from) {
                name = to;
                if (current == from)
                    current = to;
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    HRESULT DeleteTemplate(const QString& name) override {
        if (!m_store->templateEditing)
            return ITranslationSettings::DeleteTemplate(name);
        // With exactly one template the result is E_FAIL whatever name is passed. An unknown name
        // among several still gives S_OK with nothing removed.
        if (m_store->templates.size() == 1)
            return E_FAIL;
        std::erase_if(m_store->templates, [&](const auto& t) { return t.first == name; });
        // A deleted current template falls back to the first one left.
        if (current == name)
            DirectionChanged();
        return S_OK;
    }

private:
    std::shared_ptr<CFakeStore> m_store;
    CFakeUserDictionaries m_dicts;
    std::shared_ptr<CFakeUnknownWords> m_unknown;
};

class CFakeDirections;

// Direction id is 100 plus the index: id 101 is index 1.
class CFakeKernel : public IKernel {
public:
    CFakeKernel(CFakeDirections& directions, int index);
    IDirections* GetDirections() override;
    std::shared_ptr<ITranslationSettings> GetSettings() override { return settings; }
    std::int32_t GetDirectionID() const override { return 100 + index; }
    // Maps back by subtracting 100, so SetDirectionIndex does the range check.
    HRESULT SetDirectionID(std::int32_t id) override { return SetDirectionIndex(short(id - 100)); }
    short GetDirectionIndex() const override { return short(index); }
    HRESULT SetDirectionIndex(short value) override;
    HRESULT ShowDirectionDialog(bool*) override { return E_NOTIMPL; }

    CFakeDirections& directions;
    int index;
    // Made once per kernel. Changing direction swaps the store inside it, so a settings pointer
    // taken earlier follows the change.
    std::shared_ptr<CFakeSettings> settings;
};

// Directions with ids 100, 101, ...; each kernel opened on one shares its store.
class CFakeDirections : public IDirections {
public:
    // A direction's index is its position here.
    std::vector<std::shared_ptr<CFakeStore>> stores;
    // Counts successful opens only.
    int kernelsOpened = 0;

    HRESULT Initialize(const QString&) override { return S_OK; }
    short GetDirectionCount() const override { return short(stores.size()); }
    QString GetDirectionName(short index) const override {
        return index >= 0 && index < GetDirectionCount() ? stores[size_t(index)]->directionName : QString();
    }
    HRESULT OpenKernelById(std::int32_t id, std::shared_ptr<IKernel>* kernel) override {
        return OpenKernelByIndex(short(id - 100), kernel);
    }
    // Each call builds a new kernel and settings over the same store. Two kernels on one direction
    // therefore share data but keep separate current templates and access levels.
    HRESULT OpenKernelByIndex(short index, std::shared_ptr<IKernel>* kernel) override {
        if (index < 0 || index >= GetDirectionCount())
            return E_INVALIDARG;
        ++kernelsOpened;
        *kernel = std::make_shared<CFakeKernel>(*this, index);
        return S_OK;
    }
    HRESULT ShowDirectionDictionaries(long, std::int32_t, std::shared_ptr<IDictionary>*) override {
        return E_NOTIMPL;
    }
    HRESULT FillDirectionMenu(CMenuModel*, int) const override { return E_NOTIMPL; }
    HRESULT FillTemplateMenu(CMenuModel*, int, short) const override { return E_NOTIMPL; }
    HRESULT ShowAbout() override { return E_NOTIMPL; }
};

// Expects a valid index; stores[i] is not checked here, which is why OpenKernelByIndex checks it
// first.
inline CFakeKernel::CFakeKernel(CFakeDirections& dirs, int i)
    : directions(dirs), index(i), settings(std::make_shared<CFakeSettings>(dirs.stores[size_t(i)])) {
}

inline IDirections* CFakeKernel::GetDirections() {
    return &directions;
}

// Rejects an out-of-range index before touching the kernel, so a failed call leaves the index and
// store as they were.
inline HRESULT CFakeKernel::SetDirectionIndex(short value) {
    if (value < 0 || value >= directions.GetDirectionCount())
        return E_INVALIDARG;
    index = value;
    settings->Use(directions.stores[size_t(value)]);
    return S_OK;
}

// writes logs each Set and Remove call in order, including removals that matched nothing. Set
// refuses an empty family before logging it.
class CFakeFontSubstitutions : public IFontSubstitutions {
public:
    std::vector<CFontSubstitution> list;
    QStringList writes; // "set family=substitute", "remove family"

    std::vector<CFontSubstitution> List() const override { return list; }
    HRESULT Set(const QString& family, const QString& substitute) override {
        if (family.isEmpty())
            return E_INVALIDARG;
        writes << QStringLiteral("set %1=%2").arg(family, substitute);
        for (CFontSubstitution& item : list) {
            // Families match without regard to case: Set("arial", x) replaces an "Arial" item and
            // keeps the new spelling.
            if (item.family.compare(family, Qt::CaseInsensitive) == 0) {
                item = {family, substitute};
                return S_OK;
            }
        }
        list.push_back({family, substitute});
        return S_OK;
    }
    HRESULT Remove(const QString& family) override {
        writes << QStringLiteral("remove %1").arg(family);
        // Removes every case-insensitive match, and gives S_FALSE if none matched.
        return std::erase_if(list,
                             [&](const CFontSubstitution& item) {
                                 return item.family.compare(family, Qt::CaseInsensitive) == 0;
                             })
                   ? S_OK
                   : S_FALSE;
    }
};

// Two directions: English-Spanish with templates "Общий" (connecting
// "Мой") and "Техника", dictionaries "Мой" and "Второй"; Russian-Ukrainian
// with one template and a dictionary "Свой".
inline std::shared_ptr<CFakeStore> EnglishSpanish() {
    auto store = std::make_shared<CFakeStore>();
    store->directionName = QStringLiteral("Английский - Испанский");
    // "Общий" comes first, so it becomes the current template.
    store->templates = {{QStringLiteral("Общий"), {QStringLiteral("Мой")}}, {QStringLiteral("Техника"), {}}};
    // Added in this order, "Второй" gets number 11 and "Мой" 12.
    store->AddDictionary(QStringLiteral("Второй"), {{"house", "n", "casa", "f", {}}});
    store->AddDictionary(QStringLiteral("Мой"), {{"dog", "n", "perro", "m", {}}});
    store->reserved = {QStringLiteral("Lingwin"), QStringLiteral("Apertium"), QStringLiteral("Linux")};
    store->unknown = {QStringLiteral("flibbertigibbet"), QStringLiteral("grok"), QStringLiteral("yeet")};
    return store;
}

inline std::shared_ptr<CFakeStore> RussianUkrainian() {
    auto store = std::make_shared<CFakeStore>();
    store->directionName = QStringLiteral("Русский - Украинский");
    // A single template, so DeleteTemplate always gives E_FAIL here.
    store->templates = {{QStringLiteral("Основной"), {}}};
    store->AddDictionary(QStringLiteral("Свой"));
    return store;
}

} // namespace lingwin::mt::test
