#pragma once

#include "mt/EngineDatabase.h"
#include "mt/EngineInterfaces.h"

#include <QSet>

namespace lingwin::mt {

class CTemplate : public ITemplate {
public:
    CTemplate(QString name, QStringList dictionaries)
        : m_strName(std::move(name)), m_dictionaries(std::move(dictionaries)) {}
    QString Name() const override { return m_strName; }
    QStringList Dictionaries() const override { return m_dictionaries; }

private:
    QString m_strName;
    QStringList m_dictionaries;
};

class CTemplateList : public ITemplateList {
public:
    explicit CTemplateList(std::vector<std::shared_ptr<ITemplate>> items) : m_items(std::move(items)) {}
    short Count() const override { return short(m_items.size()); }
    std::shared_ptr<ITemplate> Item(short index) const override;

private:
    std::vector<std::shared_ptr<ITemplate>> m_items;
};

// Templates and reserved words of each direction, as kept in the database.
class CEngineData {
public:
    explicit CEngineData(CEngineDatabase& db) : m_db(db) {}

    std::shared_ptr<CTemplateList> Templates(const QString& mode) const;
    // Adds or replaces a template; a new one goes to the end of the list.
    HRESULT SaveTemplate(const QString& mode, const QString& name, const QStringList& dictionaries);
    bool HasTemplate(const QString& mode, const QString& name) const;
    // S_FALSE when the name exists; E_INVALIDARG for a name a list cannot hold.
    HRESULT CreateTemplate(const QString& mode, const QString& name, const QStringList& dictionaries);
    // Keeps the template's place and dictionaries. E_INVALIDARG when `from`
    // is missing or `to` is not a name; S_FALSE when `to` exists.
    HRESULT RenameTemplate(const QString& mode, const QString& from, const QString& to);
    // E_FAIL for the direction's last template.
    HRESULT DeleteTemplate(const QString& mode, const QString& name);
    static bool ValidTemplateName(const QString& name);

    QStringList ReservedWords(const QString& mode) const;
    HRESULT AddReservedWord(const QString& mode, const QString& word);
    HRESULT RemoveReservedWord(const QString& mode, const QString& word);

private:
    CEngineDatabase& m_db;
};

// The meta key under which the last good build of a direction's template is kept.
inline QString LastBuildKey(const QString& mode, const QString& templateName) {
    return QStringLiteral("user_mode\n") + mode + QLatin1Char('\n') + templateName;
}

// A dictionary as the dictionary dialogs hand it back: a user dictionary is
// its number and name, the pair's own dictionary of a direction is number 0
// and the direction's name.
class CDictionaryDescriptor : public IDictionary {
public:
    CDictionaryDescriptor(long number, QString text) : m_nNumber(number), m_strText(std::move(text)) {}
    long GetNumber() const override { return m_nNumber; }
    QString GetDescriptorText() const override { return m_strText; }

private:
    long m_nNumber;
    QString m_strText;
};

class CUnknownWords : public IUnknownWords {
public:
    void Clear() override {
        m_words.clear();
        m_seen.clear();
    }
    QStringList Words() const override { return m_words; }
    HRESULT SaveToFile(const QString& path, short format) const override;
    void Add(const QStringList& words); // keeps first appearance order, each word once

private:
    QStringList m_words;
    QSet<QString> m_seen;
};

} // namespace lingwin::mt
