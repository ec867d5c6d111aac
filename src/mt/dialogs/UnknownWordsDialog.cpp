/*
 * Shows the unknown-word list the settings held when the dialog opened and lets the user move
 * words out of it: adding one through the caller's addEntry callback, reserving one, or clearing
 * the whole list. A word leaves the view only when its action succeeds. The Add and Reserve
 * buttons are enabled only while a current item exists.
 */
#include "mt/dialogs/UnknownWordsDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CUnknownWordsDialog::CUnknownWordsDialog(ITranslationSettings& settings,
                                         std::function<bool(const QString&)> addEntry, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_addEntry(std::move(addEntry)) {
    setObjectName(QStringLiteral("unknownWordsDialog"));
    setWindowTitle(QStringLiteral("Неизвестные слова — %1").arg(settings.GetDirectionName()));
    setModal(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("wordList"));
    // A null unknown-words interface leaves the list empty, and the view is not refreshed from the
    // settings later.
    if (const auto unknown = settings.GetUnknownWords())
        m_pList->addItems(unknown->Words());
    auto* listLabel = new QLabel(QStringLiteral("Слова, которых не нашлось в &словарях:"), this);
    listLabel->setBuddy(m_pList);
    auto* add = MakeButton(QStringLiteral("&Добавить в словарь..."), "addToDictionaryButton", this);
    auto* reserve = MakeButton(QStringLiteral("&Зарезервировать"), "reserveButton", this);
    auto* clear = MakeButton(QStringLiteral("&Очистить список"), "clearButton", this);
    m_pAdd = add;
    m_pReserve = reserve;
    m_pError = MakeErrorLabel(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addLayout(ListWithButtons(m_pList, {add, reserve, nullptr, clear}), 1);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(420, 320);

    connect(add, &QPushButton::clicked, this, &CUnknownWordsDialog::AddToDictionary);
    // Activating an item, by double-click or Enter, does the same as the Add button.
    connect(m_pList, &QListWidget::itemActivated, this, &CUnknownWordsDialog::AddToDictionary);
    connect(reserve, &QPushButton::clicked, this, &CUnknownWordsDialog::Reserve);
    connect(clear, &QPushButton::clicked, this, &CUnknownWordsDialog::Clear);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CUnknownWordsDialog::UpdateButtons);
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    UpdateButtons();
    m_pList->setFocus();
}

QString CUnknownWordsDialog::Current() const {
    const QListWidgetItem* item = m_pList->currentItem();
    return item ? item->text() : QString();
}

void CUnknownWordsDialog::UpdateButtons() {
    const bool any = m_pList->currentItem() != nullptr;
    m_pAdd->setEnabled(any);
    m_pReserve->setEnabled(any);
}

void CUnknownWordsDialog::RemoveCurrent() {
    // takeItem detaches the current item and delete frees it. Callers reach this only after
    // Current() returned a word, so a current row exists.
    delete m_pList->takeItem(m_pList->currentRow());
    UpdateButtons();
}

void CUnknownWordsDialog::AddToDictionary() {
    ClearError(m_pError);
    const QString word = Current();
    // An empty std::function is checked first because calling it would throw; the word stays
    // listed when the callback reports it was not added.
    if (!word.isEmpty() && m_addEntry && m_addEntry(word))
        RemoveCurrent();
}

void CUnknownWordsDialog::Reserve() {
    ClearError(m_pError);
    const QString word = Current();
    if (word.isEmpty())
        return;
    // The helper is also given the error label; a failed result keeps the word in the list.
    if (FAILED(AddReserved(m_settings, word, m_pError)))
        return;
    RemoveCurrent();
}

void CUnknownWordsDialog::Clear() {
    ClearError(m_pError);
    // Clears the settings' list as well, not only the view.
    if (const auto unknown = m_settings.GetUnknownWords())
        unknown->Clear();
    m_pList->clear();
    UpdateButtons();
}

} // namespace lingwin::mt::dialogs
