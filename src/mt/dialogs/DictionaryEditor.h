#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace lingwin::mt::dialogs {

class CConfirmRow;

// The entries of one user dictionary in a table with a search box; entries
// are added and changed through the entry dialog. The system dictionary
// (empty name) and read-only dictionaries are shown without editing.
class CDictionaryEditor : public QDialog {
    Q_OBJECT
public:
    CDictionaryEditor(IUserDictionaries& dictionaries, const QString& name, bool readOnly,
                      QWidget* parent = nullptr);

private:
    void Refill(const QString& selectSource, const QString& selectPos);
    void ApplyFilter();
    int CurrentEntry() const; // index into m_entries, -1 for none
    void UpdateButtons();
    void AddEntry();
    void EditEntry();
    void DeleteEntry();
    bool RunEntryDialog(const CUserEntry& entry, bool editing);

    IUserDictionaries& m_dictionaries;
    QString m_strName;
    bool m_bReadOnly;
    std::vector<CUserEntry> m_entries;
    QLineEdit* m_pSearch = nullptr;
    QTableWidget* m_pTable = nullptr;
    QWidget* m_pAdd = nullptr;
    QWidget* m_pEdit = nullptr;
    QWidget* m_pDelete = nullptr;
    CConfirmRow* m_pConfirm = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
