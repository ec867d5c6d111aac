/*
 * Manages the reserved words of one direction. The list is read again from the settings on every
 * Refill rather than cached. Filtering, adding and removing each go through the settings and then
 * call Refill. Errors share one label, which Add and RemoveSelected clear before they start.
 */
#include "mt/dialogs/ReservedWordsDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CReservedWordsDialog::CReservedWordsDialog(ITranslationSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("reservedWordsDialog"));
    setWindowTitle(QStringLiteral("Зарезервированные слова — %1").arg(settings.GetDirectionName()));
    setModal(true);
    m_pFilter = new QLineEdit(this);
    m_pFilter->setObjectName(QStringLiteral("filterEdit"));
    m_pFilter->setPlaceholderText(QStringLiteral("часть слова"));
    m_pFilter->setClearButtonEnabled(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("wordList"));
    // Extended selection lets several words be removed at once, and sorting keeps the list in
    // order whatever order the settings return.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSortingEnabled(true);
    m_pNew = new QLineEdit(this);
    m_pNew->setObjectName(QStringLiteral("newWordEdit"));
    auto* add = MakeButton(QStringLiteral("&Добавить"), "addButton", this);
    auto* remove = MakeButton(QStringLiteral("&Удалить"), "removeButton", this);
    m_pError = MakeErrorLabel(this);

    auto* filterLabel = new QLabel(QStringLiteral("&Найти:"), this);
    filterLabel->setBuddy(m_pFilter);
    auto* newLabel = new QLabel(QStringLiteral("Н&овое слово:"), this);
    newLabel->setBuddy(m_pNew);
    auto* grid = new QGridLayout;
    grid->addWidget(filterLabel, 0, 0);
    grid->addWidget(m_pFilter, 0, 1);
    grid->addWidget(m_pList, 1, 0, 1, 2);
    grid->addWidget(remove, 1, 2, Qt::AlignTop);
    grid->addWidget(newLabel, 2, 0);
    grid->addWidget(m_pNew, 2, 1);
    grid->addWidget(add, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(380, 340);
    setTabOrder(m_pFilter, m_pList);
    setTabOrder(m_pList, remove);
    setTabOrder(remove, m_pNew);
    setTabOrder(m_pNew, add);

    // Each change to the filter queries the settings again.
    connect(m_pFilter, &QLineEdit::textChanged, this, &CReservedWordsDialog::Refill);
    connect(add, &QPushButton::clicked, this, &CReservedWordsDialog::Add);
    // Enter in the new-word edit adds the word just like the button.
    connect(m_pNew, &QLineEdit::returnPressed, this, &CReservedWordsDialog::Add);
    connect(remove, &QPushButton::clicked, this, &CReservedWordsDialog::RemoveSelected);
    Refill();
}

// The filter is a case-insensitive substring of the trimmed text: "OR" keeps "Word". An empty
// filter shows every word.
void CReservedWordsDialog::Refill() {
    m_pList->clear();
    const QString filter = m_pFilter->text().trimmed();
    for (const QString& word : m_settings.GetReservedWords()) {
        if (filter.isEmpty() || word.contains(filter, Qt::CaseInsensitive))
            m_pList->addItem(word);
    }
}

void CReservedWordsDialog::Add() {
    ClearError(m_pError);
    const QString word = m_pNew->text().trimmed();
    if (word.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Введите слово."));
        m_pNew->setFocus();
        return;
    }
    // S_FALSE is reported as a duplicate. Any result other than S_OK returns with the typed word
    // kept.
    const HRESULT hr = AddReserved(m_settings, word, m_pError);
    if (hr == S_FALSE)
        ShowError(m_pError, QStringLiteral("Слово «%1» уже зарезервировано.").arg(word));
    if (hr != S_OK)
        return;
    m_pNew->clear();
    Refill();
    // MatchFixedString is a case-insensitive whole-text match. If the current filter hides the new
    // word, nothing is found and nothing gets selected.
    const auto found = m_pList->findItems(word, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_pList->setCurrentItem(found.first());
}

void CReservedWordsDialog::RemoveSelected() {
    ClearError(m_pError);
    const auto selected = m_pList->selectedItems();
    if (selected.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Выберите слова, которые нужно удалить."));
        return;
    }
    // Failures are collected so that one failed word does not stop the others. The texts are read
    // before Refill, because clear() deletes the selected items.
    QStringList failed;
    for (const QListWidgetItem* item : selected) {
        if (FAILED(m_settings.RemoveReservedWord(item->text())))
            failed << item->text();
    }
    Refill();
    if (!failed.isEmpty())
        ShowError(m_pError, QStringLiteral("Не удалось удалить: %1.").arg(failed.join(QStringLiteral(", "))));
}

} // namespace lingwin::mt::dialogs
