#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace lingwin::mt::dialogs {

// "Зарезервировать слово": the word stays untranslated on the pages.
class CReserveWordDialog : public QDialog {
    Q_OBJECT
public:
    CReserveWordDialog(ITranslationSettings& settings, const QString& word, QWidget* parent = nullptr);
    void accept() override;

private:
    ITranslationSettings& m_settings;
    QLineEdit* m_pWord = nullptr;
    QLabel* m_pError = nullptr;
};

// The reserved words of the current direction, with a filter, adding and removing.
class CReservedWordsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CReservedWordsDialog(ITranslationSettings& settings, QWidget* parent = nullptr);

private:
    void Refill();
    void Add();
    void RemoveSelected();

    ITranslationSettings& m_settings;
    QLineEdit* m_pFilter = nullptr;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pNew = nullptr;
    QLabel* m_pError = nullptr;
};

// The words the last translations did not know: add one to a dictionary,
// reserve it, or clear the list.
class CUnknownWordsDialog : public QDialog {
    Q_OBJECT
public:
    // `addEntry` opens the entry dialog for a word and says whether it was added.
    CUnknownWordsDialog(ITranslationSettings& settings, std::function<bool(const QString&)> addEntry,
                        QWidget* parent = nullptr);

private:
    QString Current() const;
    void RemoveCurrent();
    void Reserve();
    void AddToDictionary();
    void Clear();
    void UpdateButtons();

    ITranslationSettings& m_settings;
    std::function<bool(const QString&)> m_addEntry;
    QListWidget* m_pList = nullptr;
    QWidget* m_pAdd = nullptr;
    QWidget* m_pReserve = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
