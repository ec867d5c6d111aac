/*
 * Builds a dialog asking for a name and a Favorites subfolder for a page shortcut, then hands both
 * to AddFavorite when OK is pressed. The name is seeded from MakeFileName of the title, or of the
 * URL when the trimmed title result is empty. OK stays enabled only while the trimmed name is
 * non-empty. accept() closes the dialog only when AddFavorite reports Written.
 */
#include "ui/dialogs/AddFavoriteDialog.h"

#include <browser/InternetShortcut.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>
#include <QPushButton>

namespace lingwin {

CAddFavoriteDialog::CAddFavoriteDialog(const QString& title, const QString& url,
                                       const QString& favoritesFolder, IPromptService& prompts,
                                       QWidget* parent)
    : QDialog(parent), m_strUrl(url), m_strRoot(favoritesFolder), m_prompts(prompts) {
    setWindowTitle(QStringLiteral("Добавить в папку"));
    QString name = MakeFileName(title, true).trimmed();
    if (name.isEmpty())
        name = MakeFileName(url, true).trimmed();
    m_pName = new QLineEdit(name, this);
    // Room for a page title, shown from its start.
    m_pName->setMinimumWidth(m_pName->fontMetrics().averageCharWidth() * 48);
    m_pName->setCursorPosition(0);
    m_pFolder = new QComboBox(this);
    // Item data keeps each folder exactly as FavoriteFolders returned it, with the empty root
    // included. Only the shown text swaps the empty entry for a label, and accept reads the data,
    // not the text.
    for (const QString& folder : FavoriteFolders(favoritesFolder))
        m_pFolder->addItem(folder.isEmpty() ? QStringLiteral("Избранное") : folder, folder);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddFavoriteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddFavoriteDialog::reject);
    connect(m_pName, &QLineEdit::textChanged, this,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    // Sets the starting state by hand, since textChanged fires only on later edits.
    ok->setEnabled(!name.isEmpty());

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Имя:"), m_pName);
    layout->addRow(QStringLiteral("Папка:"), m_pFolder);
    layout->addRow(buttons);
    // Wide enough that the window manager never cuts the title short.
    setMinimumWidth(std::max(minimumSizeHint().width(), fontMetrics().horizontalAdvance(windowTitle()) + 160));
}

void CAddFavoriteDialog::accept() {
    if (AddFavorite(m_pName->text(), m_strUrl, m_strRoot, m_pFolder->currentData().toString(), m_prompts) ==
        ShortcutResult::Written)
        QDialog::accept();
}

} // namespace lingwin
