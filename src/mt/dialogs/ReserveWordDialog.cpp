/*
 * Modal dialog that reserves one word in the given translation settings. The word comes in
 * pre-filled and trimmed, OK is enabled only while the text is non-blank, and accept adds the word
 * through AddReserved. The dialog closes only when AddReserved returns S_OK.
 */
#include "mt/dialogs/ReserveWordDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CReserveWordDialog::CReserveWordDialog(ITranslationSettings& settings, const QString& word, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("reserveWordDialog"));
    setWindowTitle(QStringLiteral("Зарезервировать слово"));
    setModal(true);
    m_pWord = new QLineEdit(word.trimmed(), this);
    m_pWord->setObjectName(QStringLiteral("wordEdit"));
    auto* hint =
        new QLabel(QStringLiteral("Зарезервированное слово остаётся в переводе без изменений."), this);
    hint->setWordWrap(true);
    m_pError = MakeErrorLabel(this);
    auto* buttons = MakeOkCancel(this, QStringLiteral("Зарезервировать"));
    QPushButton* ok = buttons->findChild<QPushButton*>(QStringLiteral("okButton"));
    // OK follows the trimmed text as it is typed.
    connect(m_pWord, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    ok->setEnabled(!m_pWord->text().isEmpty());

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Слово:"), m_pWord);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);
    setMinimumWidth(340);
}

// A blank trimmed word does nothing. A result of S_FALSE is shown as "already reserved", and any
// result other than S_OK keeps the dialog open.
void CReserveWordDialog::accept() {
    const QString word = m_pWord->text().trimmed();
    if (word.isEmpty())
        return;
    const HRESULT hr = AddReserved(m_settings, word, m_pError);
    if (hr == S_FALSE)
        ShowError(m_pError, QStringLiteral("Слово «%1» уже зарезервировано.").arg(word));
    if (hr != S_OK)
        return;
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
