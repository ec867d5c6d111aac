#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace lingwin {

class IPromptService;

// "Добавить в папку": a name and a folder below the Favorites folder for a
// shortcut to the current page. The dialog closes only when the shortcut was
// written; a kept existing favorite or a failed write leaves it open.
class CAddFavoriteDialog : public QDialog {
    Q_OBJECT
public:
    CAddFavoriteDialog(const QString& title, const QString& url, const QString& favoritesFolder,
                       IPromptService& prompts, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_pName; }
    QComboBox* FolderBox() const { return m_pFolder; }

    void accept() override;

private:
    QString m_strUrl;
    QString m_strRoot;
    IPromptService& m_prompts;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pFolder = nullptr;
};

} // namespace lingwin
