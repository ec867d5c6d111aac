/*
 * Lets the user pick a translation direction and one of its templates for a kernel. The direction
 * box lists the kernel's installed directions and starts on its current one. Each choice refills
 * the template box: the current direction's templates come from the kernel's own settings, and any
 * other direction's come from a separate kernel opened just to read them. Nothing on the kernel
 * changes until OK, where accept sets the direction first and then the template. Failures appear
 * in the error label and keep the dialog open.
 */
#include "mt/dialogs/DirectionDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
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

    // Without a directions interface the box stays empty, and the error below says no direction is
    // installed.
    if (IDirections* directions = kernel.GetDirections()) {
        for (short i = 0; i < directions->GetDirectionCount(); ++i)
            m_pDirection->addItem(directions->GetDirectionName(i));
    }
    if (m_pDirection->count() == 0)
        ShowError(m_pError, QStringLiteral("Не установлено ни одного направления перевода."));
    // The box is filled before the signal is connected, so the call below loads the templates
    // exactly once for the starting direction. With an empty list the current index is -1, and
    // DirectionChosen returns at once.
    m_pDirection->setCurrentIndex(kernel.GetDirectionIndex());
    DirectionChosen(m_pDirection->currentIndex());
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, &CDirectionDialog::DirectionChosen);
}

void CDirectionDialog::DirectionChosen(int index) {
    ClearError(m_pError);
    m_pTemplate->clear();
    if (index < 0)
        return;
    // Another direction's templates come from a kernel of its own, so the
    // kernel being set up changes only on OK.
    std::shared_ptr<ITranslationSettings> settings;
    std::shared_ptr<IKernel> other;
    // The kernel's own direction reads its live settings. Any other index gets a kernel opened by
    // index, which is kept only while its settings are read.
    if (index == m_kernel.GetDirectionIndex()) {
        settings = m_kernel.GetSettings();
    } else if (IDirections* directions = m_kernel.GetDirections()) {
        const HRESULT hr = directions->OpenKernelByIndex(short(index), &other);
        // A failed or empty open leaves the template box empty, with the direction's name in the
        // error text.
        if (FAILED(hr) || !other) {
            ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось открыть направление «%1».")
                                                    .arg(m_pDirection->itemText(index))));
            return;
        }
        settings = other->GetSettings();
    }
    // For example, with no directions interface and another index chosen, settings stays null and
    // no templates are listed.
    if (!settings)
        return;
    m_pTemplate->addItems(TemplateNames(*settings));
    const int current = m_pTemplate->findText(settings->GetTemplate());
    // If the settings name a template the list lacks, the first entry is selected (index 0).
    m_pTemplate->setCurrentIndex(current < 0 ? 0 : current);
}

void CDirectionDialog::accept() {
    ClearError(m_pError);
    const int index = m_pDirection->currentIndex();
    if (index < 0) {
        ShowError(m_pError, QStringLiteral("Выберите направление перевода."));
        return;
    }
    HRESULT hr = m_kernel.SetDirectionIndex(short(index));
    if (FAILED(hr)) {
        ShowError(
            m_pError,
            FailureText(
                hr, QStringLiteral("Не удалось выбрать направление «%1».").arg(m_pDirection->currentText())));
        return;
    }
    const QString templateName = m_pTemplate->currentText();
    // Read after SetDirectionIndex, so the template goes to the settings of the direction just
    // chosen.
    const auto settings = m_kernel.GetSettings();
    // An empty name, as when the direction has no templates, leaves the template untouched.
    if (!templateName.isEmpty() && settings) {
        hr = settings->SetTemplate(templateName);
        // If this fails, the direction set above stays in effect while the dialog stays open to
        // show the error.
        if (FAILED(hr)) {
            ShowError(
                m_pError,
                FailureText(hr, QStringLiteral("Шаблона «%1» у этого направления нет.").arg(templateName)));
            return;
        }
    }
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
