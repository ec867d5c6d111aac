/*
 * Modal prompt for the text to search on the web, showing the direction name as a label, or a dash
 * when the name is empty. OK is enabled only while the text is non-blank, and after exec the
 * caller reads the trimmed value through Text.
 */
#include "mt/dialogs/SearchTextDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CSearchTextDialog::CSearchTextDialog(const QString& directionName, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("searchTextDialog"));
    setWindowTitle(QStringLiteral("Поиск в Web"));
    setModal(true);
    m_pText = new QLineEdit(text, this);
    m_pText->setObjectName(QStringLiteral("textEdit"));
    // The text is preselected so that typing replaces it.
    m_pText->selectAll();
    auto* direction = new QLabel(directionName.isEmpty() ? QStringLiteral("—") : directionName, this);
    direction->setObjectName(QStringLiteral("directionLabel"));
    auto* buttons = MakeOkCancel(this, QStringLiteral("Найти"));
    QPushButton* ok = buttons->findChild<QPushButton*>(QStringLiteral("okButton"));
    // The initial state is set here as well, because the constructor's text never emits
    // textChanged.
    ok->setEnabled(!text.trimmed().isEmpty());
    connect(m_pText, &QLineEdit::textChanged, ok,
            [ok](const QString& value) { ok->setEnabled(!value.trimmed().isEmpty()); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Искать:"), m_pText);
    form->addRow(QStringLiteral("Направление:"), direction);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString CSearchTextDialog::Text() const {
    return m_pText->text().trimmed();
}

} // namespace lingwin::mt::dialogs
