#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;

namespace lingwin::mt::dialogs {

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
