#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace lingwin::mt::dialogs {

class CConfirmRow;
class CNameRow;

// The templates of the current direction: create, rename, delete, and the
// user dictionaries the selected one connects.
class CTemplateEditor : public QDialog {
    Q_OBJECT
public:
    explicit CTemplateEditor(ITranslationSettings& settings, QWidget* parent = nullptr);

private:
    QString Selected() const;
    void RefillTemplates(const QString& select);
    void RefillDictionaries();
    void DictionaryToggled(QListWidgetItem* item);
    void Create();
    void Rename();
    void Delete();

    ITranslationSettings& m_settings;
    QListWidget* m_pTemplates = nullptr;
    QListWidget* m_pDictionaries = nullptr;
    QLabel* m_pDictionariesLabel = nullptr;
    QWidget* m_pRename = nullptr;
    QWidget* m_pDelete = nullptr;
    CNameRow* m_pNameRow = nullptr;
    CConfirmRow* m_pConfirm = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
