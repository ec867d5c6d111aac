/*
 * Builds the page-opening dialog: an editable combo box filled from the typed-URL list read from
 * the registry, with OK, Cancel and a browse button. The list is sorted case-insensitively and the
 * box starts blank. OK's enabled state follows the edit text through UpdateOk. Browse calls the
 * replaceable file chooser and puts a chosen path into the box. The default chooser is a
 * QFileDialog limited to existing files, using the HTML filter from the string table.
 */
#include "ui/dialogs/OpenPageDialog.h"

#include "ui/dialogs/FileFilter.h"

#include <browser/TypedUrlList.h>
#include <lingwin/StringTable.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace lingwin {

namespace {

constexpr unsigned IDS_HTML_FILE_FILTER = 105;

QString DefaultChooseFile(QWidget* parent) {
    QFileDialog dialog(parent, QString(), QString(), DialogFilter(LoadString(IDS_HTML_FILE_FILTER)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

} // namespace

COpenPageDialog::COpenPageDialog(CRegistry& registry, QWidget* parent)
    : QDialog(parent), m_chooseFile(DefaultChooseFile) {
    setWindowTitle(QStringLiteral("Открытие страницы"));
    auto* text = new QLabel(QStringLiteral("Введите адрес Internet-документа или папки и нажмите OK. Они "
                                           "будут открыты и переведены Lingwin."),
                            this);
    text->setWordWrap(true);

    m_pAddress = new QComboBox(this);
    m_pAddress->setEditable(true);
    // NoInsert stops Enter from adding the typed text as a new item, so the list holds only what
    // was loaded.
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    CTypedUrlList typed;
    typed.Load(registry);
    QStringList items = typed.Items();
    items.sort(Qt::CaseInsensitive);
    m_pAddress->addItems(items);
    // Index -1 plus an empty edit text clears the field that addItems would have filled with the
    // first sorted entry.
    m_pAddress->setCurrentIndex(-1);
    m_pAddress->setEditText(QString());

    auto* buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    auto* browse = buttons->addButton(QStringLiteral("&Обзор..."), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &COpenPageDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COpenPageDialog::reject);
    connect(browse, &QPushButton::clicked, this, &COpenPageDialog::Browse);
    connect(m_pAddress, &QComboBox::editTextChanged, this, &COpenPageDialog::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_pAddress);
    layout->addWidget(buttons);
    UpdateOk();
}

QString COpenPageDialog::Address() const {
    return m_pAddress->currentText();
}

void COpenPageDialog::UpdateOk() {
    m_pOk->setEnabled(!m_pAddress->currentText().isEmpty());
}

void COpenPageDialog::Browse() {
    const QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    // An empty path from a cancelled chooser returned above, so only a real choice replaces the
    // typed text.
    m_pAddress->setEditText(path);
    UpdateOk();
    // Moving focus to OK lets a following Enter accept the chosen path.
    if (m_pOk->isEnabled())
        m_pOk->setFocus();
}

} // namespace lingwin
