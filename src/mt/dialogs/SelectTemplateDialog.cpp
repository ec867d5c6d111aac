/*
 * Lets the user pick one of the current direction's templates and applies the choice to the
 * settings on OK. The list preselects the current template by exact match and otherwise falls back
 * to the first row. An empty list shows its error at once. accept reports a missing selection or a
 * failed SetTemplate and keeps the dialog open.
 */
#include "mt/dialogs/SelectTemplateDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CSelectTemplateDialog::CSelectTemplateDialog(ITranslationSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("selectTemplateDialog"));
    setWindowTitle(QStringLiteral("Шаблон перевода"));
    setModal(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("templateList"));
    m_pList->addItems(TemplateNames(settings));
    // An exact, case-sensitive match is used; if the current template is not among the names, the
    // first row is chosen.
    const auto current = m_pList->findItems(settings.GetTemplate(), Qt::MatchExactly);
    if (!current.isEmpty())
        m_pList->setCurrentItem(current.first());
    else if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    auto* label =
        new QLabel(QStringLiteral("&Шаблоны направления «%1»:").arg(settings.GetDirectionName()), this);
    label->setBuddy(m_pList);
    m_pError = MakeErrorLabel(this);
    if (m_pList->count() == 0)
        ShowError(m_pError, QStringLiteral("У этого направления нет шаблонов."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pList, 1);
    layout->addWidget(m_pError);
    layout->addWidget(MakeOkCancel(this));
    setMinimumSize(320, 280);
    // A double-click goes through accept, so the same checks and the same SetTemplate call apply.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CSelectTemplateDialog::accept);
    m_pList->setFocus();
}

void CSelectTemplateDialog::accept() {
    ClearError(m_pError);
    const QListWidgetItem* item = m_pList->currentItem();
    if (!item) {
        ShowError(m_pError, QStringLiteral("Выберите шаблон."));
        return;
    }
    const HRESULT hr = m_settings.SetTemplate(item->text());
    if (FAILED(hr)) {
        ShowError(m_pError,
                  FailureText(hr, QStringLiteral("Не удалось выбрать шаблон «%1».").arg(item->text())));
        return;
    }
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
