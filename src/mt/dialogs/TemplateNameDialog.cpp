/*
 * Asks for a template name and only validates it. accept() closes the dialog only for a trimmed,
 * non-empty name that no template of the current direction has, compared without regard to case,
 * and the caller reads the result through Name().
 */
#include "mt/dialogs/TemplateNameDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CTemplateNameDialog::CTemplateNameDialog(ITranslationSettings& settings, const QString& name, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("templateNameDialog"));
    setWindowTitle(QStringLiteral("Сохранить шаблон"));
    setModal(true);
    m_pName = new QLineEdit(name, this);
    m_pName->setObjectName(QStringLiteral("nameEdit"));
    // The suggested name starts selected, so typing replaces it.
    m_pName->selectAll();
    m_pError = MakeErrorLabel(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Имя шаблона:"), m_pName);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addWidget(MakeOkCancel(this));
    setMinimumWidth(340);
}

QString CTemplateNameDialog::Name() const {
    // The text is trimmed, so " Test " and "Test" count as the same name, both for the checks and
    // for the caller.
    return m_pName->text().trimmed();
}

void CTemplateNameDialog::accept() {
    const QString name = Name();
    if (name.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Введите имя шаблона."));
        return;
    }
    if (TemplateNames(m_settings).contains(name, Qt::CaseInsensitive)) {
        ShowError(m_pError, QStringLiteral("Шаблон «%1» уже есть. Введите другое имя.").arg(name));
        // Reselecting the rejected name lets the next keystroke replace it.
        m_pName->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
