/*
 * Two widgets embedded in a dialog that stand in for separate prompt windows: CNameRow asks for a
 * text, and CConfirmRow asks for a yes or no. Both start hidden. Ask stores a callback and shows
 * the row, and Cancel drops the callback and hides the row again. A name row closes only when its
 * callback returns true, while a confirm row clears itself before it runs its callback.
 */
#include "mt/dialogs/InlineRows.h"

#include "mt/dialogs/DialogSupport.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lingwin::mt::dialogs {

CNameRow::CNameRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nameRow"));
    m_pPrompt = new QLabel(this);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("nameEdit"));
    m_pEdit->setMinimumWidth(180);
    // The filter routes Enter and Esc in the edit to Save and Cancel.
    m_pEdit->installEventFilter(this);
    m_pPrompt->setBuddy(m_pEdit);
    auto* save = MakeButton(QStringLiteral("Сохранить"), "nameSaveButton", this);
    auto* cancel = MakeButton(QStringLiteral("Отмена"), "nameCancelButton", this);
    connect(save, &QPushButton::clicked, this, &CNameRow::Save);
    connect(cancel, &QPushButton::clicked, this, &CNameRow::Cancel);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPrompt);
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(save);
    layout->addWidget(cancel);
    hide();
}

// Calling Ask again while the row is shown just replaces the prompt, the text and the callback.
// The initial text is selected so that typing replaces it.
void CNameRow::Ask(const QString& prompt, const QString& initial,
                   std::function<bool(const QString&)> onSave) {
    m_pPrompt->setText(prompt);
    m_pEdit->setText(initial);
    m_pEdit->selectAll();
    m_onSave = std::move(onSave);
    show();
    m_pEdit->setFocus();
}

void CNameRow::Cancel() {
    m_onSave = {};
    hide();
}

void CNameRow::Save() {
    // After Cancel there is no callback, so a late Save does nothing.
    if (!m_onSave)
        return;
    // On a false result the row and its text stay as they are for another try.
    if (m_onSave(m_pEdit->text().trimmed()))
        Cancel();
}

bool CNameRow::eventFilter(QObject* watched, QEvent* event) {
    // Enter saves the name and Esc leaves it; neither reaches the dialog's
    // own default and cancel buttons.
    if (watched == m_pEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            Cancel();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Save();
            return true;
        }
    }
    // Other keys and other watched objects go on to the base class.
    return QWidget::eventFilter(watched, event);
}

CConfirmRow::CConfirmRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confirmRow"));
    m_pQuestion = new QLabel(this);
    m_pQuestion->setWordWrap(true);
    m_pQuestion->setTextFormat(Qt::PlainText);
    m_pYes = MakeButton(QString(), "confirmYesButton", this);
    auto* no = MakeButton(QStringLiteral("Отмена"), "confirmNoButton", this);
    // Enter answers the question the focused button stands for.
    m_pYes->setAutoDefault(true);
    no->setAutoDefault(true);
    connect(m_pYes, &QPushButton::clicked, this, [this] {
        // The callback is moved out before Cancel clears m_onYes, so the row is already hidden and
        // empty when onYes runs. If onYes calls Ask again, its new callback is not wiped.
        auto onYes = std::move(m_onYes);
        Cancel();
        if (onYes)
            onYes();
    });
    connect(no, &QPushButton::clicked, this, &CConfirmRow::Cancel);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pQuestion, 1);
    layout->addWidget(m_pYes);
    layout->addWidget(no);
    hide();
}

void CConfirmRow::Ask(const QString& question, const QString& yesText, std::function<void()> onYes) {
    m_pQuestion->setText(question);
    m_pYes->setText(yesText);
    m_onYes = std::move(onYes);
    show();
    // Focusing the auto-default yes button lets Enter confirm right away.
    m_pYes->setFocus();
}

void CConfirmRow::Cancel() {
    m_onYes = {};
    hide();
}

} // namespace lingwin::mt::dialogs
