/*
 * Three modal dialogs for the translation direction and templates. CDirectionDialog lists the
 * installed directions along with the templates of the chosen one, reading other directions
 * through a kernel it opens separately. It changes the shared kernel only in accept, direction
 * first and template second. CSelectTemplateDialog applies a picked template of the current
 * direction on OK. CTemplateNameDialog writes nothing itself: it checks a new name against the
 * existing templates, case-insensitively, and the caller reads Name after acceptance.
 */
#include "mt/dialogs/TemplateDialogs.h"

#include "mt/dialogs/DialogSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CDirectionDialog::CDirectionDialog(IKernel& kernel, QWidget* parent) : QDialog(parent), m_kernel(kernel) {
    setObjectName(QStringLiteral("directionDialog"));
    setWindowTitle(QStringLiteral("Направление перевода"));
    setModal(true);
    m_pDirection = new QComboBox(this);
    m_pDirection->setObjectName(QStringLiteral("directionBox"));
    m_pTemplate = new QComboBox(this);
    m_pTemplate->setObjectName(QStringLiteral("templateBox"));
    m_pError = MakeErrorLabel(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Направление:"), m_pDirection);
    form->addRow(QStringLiteral("&Шаблон:"), m_pTemplate);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addStretch();
    layout->addWidget(MakeOkCancel(this));
    setMinimumWidth(400);

    // Without a directions object the combo stays empty, and the error below is shown.
    if (IDirections* directions = kernel.GetDirections()) {
        for (short i = 0; i < directions->GetDirectionCount(); ++i)
            m_pDirection->addItem(directions->GetDirectionName(i));
    }
    if (m_pDirection->count() == 0)
        ShowError(m_pError, QStringLiteral("Не установлено ни одного направления перевода."));
    m_pDirection->setCurrentIndex(kernel.GetDirectionIndex());
    // The templates are filled once explicitly, before the signal is connected, since the
    // setCurrentIndex call above fired with nothing connected yet.
    DirectionChosen(m_pDirection->currentIndex());
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, &CDirectionDialog::DirectionChosen);
}

// The template list and the error are cleared first, so a direction that fails to open leaves no
// stale templates behind. An index of -1 (an empty combo) stops here.
void CDirectionDialog::DirectionChosen(int index) {
    ClearError(m_pError);
    m_pTemplate->clear();
    if (index < 0)
        return;
    // Another direction's templates come from a kernel of its own, so the
    // kernel being set up changes only on OK.
    std::shared_ptr<ITranslationSettings> settings;
    // A kernel opened for another direction lives only until this call returns; only its template
    // names and its current template are copied into the combo.
    std::shared_ptr<IKernel> other;
    if (index == m_kernel.GetDirectionIndex()) {
        settings = m_kernel.GetSettings();
    } else if (IDirections* directions = m_kernel.GetDirections()) {
        const HRESULT hr = directions->OpenKernelByIndex(short(index), &other);
        if (FAILED(hr) || !other) {
            ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось открыть направление «%1».")
                                                    .arg(m_pDirection->itemText(index))));
            return;
        }
        settings = other->GetSettings();
    }
    // If the kernel has no directions object, settings stays null and the template combo stays
    // empty.
    if (!settings)
        return;
    m_pTemplate->addItems(TemplateNames(*settings));
    const int current = m_pTemplate->findText(settings->GetTemplate());
    // A current template missing from the list falls back to the first item. With no templates the
    // combo has no text, which accept treats as no template to set.
    m_pTemplate->setCurrentIndex(current < 0 ? 0 : current);
}

void CDirectionDialog::accept() {
    ClearError(m_pError);
    const int index = m_pDirection->currentIndex();
    if (index < 0) {
        ShowError(m_pError, QStringLiteral("Выберите направление перевода."));
        return;
    }
    // The direction is set before the template, so the template is applied to the settings of the
    // kernel after the switch. If the template then fails, the direction change stays in effect
    // while the dialog stays open.
    HRESULT hr = m_kernel.SetDirectionIndex(short(index));
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось выбрать направление «%1».")
                                                .arg(m_pDirection->currentText())));
        return;
    }
    const QString templateName = m_pTemplate->currentText();
    const auto settings = m_kernel.GetSettings();
    // An empty template name skips SetTemplate entirely.
    if (!templateName.isEmpty() && settings) {
        hr = settings->SetTemplate(templateName);
        if (FAILED(hr)) {
            ShowError(m_pError, FailureText(hr, QStringLiteral("Шаблона «%1» у этого направления нет.")
                                                    .arg(templateName)));
            return;
        }
    }
    QDialog::accept();
}

CSelectTemplateDialog::CSelectTemplateDialog(ITranslationSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("selectTemplateDialog"));
    setWindowTitle(QStringLiteral("Шаблон перевода"));
    setModal(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("templateList"));
    m_pList->addItems(TemplateNames(settings));
    const auto current = m_pList->findItems(settings.GetTemplate(), Qt::MatchExactly);
    if (!current.isEmpty())
        m_pList->setCurrentItem(current.first());
    else if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    auto* label = new QLabel(QStringLiteral("&Шаблоны направления «%1»:").arg(settings.GetDirectionName()), this);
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
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CSelectTemplateDialog::accept);
    m_pList->setFocus();
}

// With no current item the user is asked to choose. A failed SetTemplate shows its reason and
// keeps the dialog open.
void CSelectTemplateDialog::accept() {
    ClearError(m_pError);
    const QListWidgetItem* item = m_pList->currentItem();
    if (!item) {
        ShowError(m_pError, QStringLiteral("Выберите шаблон."));
        return;
    }
    const HRESULT hr = m_settings.SetTemplate(item->text());
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось выбрать шаблон «%1».").arg(item->text())));
        return;
    }
    QDialog::accept();
}

CTemplateNameDialog::CTemplateNameDialog(ITranslationSettings& settings, const QString& name, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("templateNameDialog"));
    setWindowTitle(QStringLiteral("Сохранить шаблон"));
    setModal(true);
    m_pName = new QLineEdit(name, this);
    m_pName->setObjectName(QStringLiteral("nameEdit"));
    // The given name is selected so that typing replaces it.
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
    return m_pName->text().trimmed();
}

// The name is trimmed before the checks. The duplicate check ignores case, so "Base" collides with
// an existing "base". On a collision the name is selected again so that retyping replaces it.
void CTemplateNameDialog::accept() {
    const QString name = Name();
    if (name.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Введите имя шаблона."));
        return;
    }
    if (TemplateNames(m_settings).contains(name, Qt::CaseInsensitive)) {
        ShowError(m_pError, QStringLiteral("Шаблон «%1» уже есть. Введите другое имя.").arg(name));
        m_pName->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
