/*
 * Three dialogs over the current direction's reserved and unknown words, all working through
 * ITranslationSettings. CReserveWordDialog reserves one given word and closes only when that
 * succeeds. CReservedWordsDialog lists the reserved words with a substring filter, adds and
 * removes them, and rebuilds the list from the settings after every change. CUnknownWordsDialog
 * moves words out of the unknown list by adding or reserving them. All duplicate checks use
 * ContainsWord, so reserved words are compared without regard to case.
 */
#include "mt/dialogs/WordDialogs.h"

#include "mt/dialogs/DialogSupport.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

namespace {

// Membership ignores case: "Paris" is found when "paris" is reserved.
bool ContainsWord(const QStringList& words, const QString& word) {
    return words.contains(word, Qt::CaseInsensitive);
}

} // namespace

CReserveWordDialog::CReserveWordDialog(ITranslationSettings& settings, const QString& word, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("reserveWordDialog"));
    setWindowTitle(QStringLiteral("Зарезервировать слово"));
    setModal(true);
    // The prefilled word is trimmed, matching the trim applied in accept().
    m_pWord = new QLineEdit(word.trimmed(), this);
    m_pWord->setObjectName(QStringLiteral("wordEdit"));
    auto* hint = new QLabel(QStringLiteral("Зарезервированное слово остаётся в переводе без изменений."), this);
    hint->setWordWrap(true);
    m_pError = MakeErrorLabel(this);
    auto* buttons = MakeOkCancel(this, QStringLiteral("Зарезервировать"));
    QPushButton* ok = buttons->findChild<QPushButton*>(QStringLiteral("okButton"));
    // OK is enabled only while the trimmed text is non-empty, so a word made only of spaces cannot
    // be submitted with the button.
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

void CReserveWordDialog::accept() {
    const QString word = m_pWord->text().trimmed();
    if (word.isEmpty())
        return;
    // A word already reserved in any letter case is refused, and the dialog stays open showing the
    // message.
    if (ContainsWord(m_settings.GetReservedWords(), word)) {
        ShowError(m_pError, QStringLiteral("Слово «%1» уже зарезервировано.").arg(word));
        return;
    }
    const HRESULT hr = m_settings.AddReservedWord(word);
    // On failure the dialog stays open; it closes only after AddReservedWord succeeds.
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось зарезервировать слово «%1».").arg(word)));
        return;
    }
    QDialog::accept();
}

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
    // Extended selection lets RemoveSelected take several words at once; sorting keeps them in
    // alphabetical order whatever order the settings return.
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

    // Every keystroke in the filter rebuilds the list from the settings.
    connect(m_pFilter, &QLineEdit::textChanged, this, &CReservedWordsDialog::Refill);
    connect(add, &QPushButton::clicked, this, &CReservedWordsDialog::Add);
    connect(m_pNew, &QLineEdit::returnPressed, this, &CReservedWordsDialog::Add);
    connect(remove, &QPushButton::clicked, this, &CReservedWordsDialog::RemoveSelected);
    Refill();
}

void CReservedWordsDialog::Refill() {
    m_pList->clear();
    const QString filter = m_pFilter->text().trimmed();
    // The filter is a substring match that ignores case, so "ar" keeps "Paris"; an empty or
    // all-space filter shows every word.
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
    // The word is refused before AddReservedWord is called, and the typed text stays so it can be
    // corrected.
    if (ContainsWord(m_settings.GetReservedWords(), word)) {
        ShowError(m_pError, QStringLiteral("Слово «%1» уже зарезервировано.").arg(word));
        return;
    }
    const HRESULT hr = m_settings.AddReservedWord(word);
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось зарезервировать слово «%1».").arg(word)));
        return;
    }
    // The input is cleared only on success, and the list is then rebuilt to show what the settings
    // now hold.
    m_pNew->clear();
    Refill();
    // MatchFixedString compares the whole text without regard to case; if the current filter hides
    // the new word, nothing is selected.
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
    // The texts are read before Refill, which destroys the selected items. Each removal is tried
    // on its own, and all failed words are reported together, joined by commas.
    QStringList failed;
    for (const QListWidgetItem* item : selected) {
        if (FAILED(m_settings.RemoveReservedWord(item->text())))
            failed << item->text();
    }
    Refill();
    if (!failed.isEmpty())
        ShowError(m_pError, QStringLiteral("Не удалось удалить: %1.").arg(failed.join(QStringLiteral(", "))));
}

// The unknown words are read once, here. The list is not refreshed from the settings while the
// dialog is open, and a null interface leaves it empty.
CUnknownWordsDialog::CUnknownWordsDialog(ITranslationSettings& settings,
                                         std::function<bool(const QString&)> addEntry, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_addEntry(std::move(addEntry)) {
    setObjectName(QStringLiteral("unknownWordsDialog"));
    setWindowTitle(QStringLiteral("Неизвестные слова — %1").arg(settings.GetDirectionName()));
    setModal(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("wordList"));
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

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(reserve);
    side->addSpacing(12);
    side->addWidget(clear);
    side->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(listLabel, 0, 0);
    grid->addWidget(m_pList, 1, 0);
    grid->addLayout(side, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(420, 320);

    connect(add, &QPushButton::clicked, this, &CUnknownWordsDialog::AddToDictionary);
    // Activating an item does the same as the Add button.
    connect(m_pList, &QListWidget::itemActivated, this, &CUnknownWordsDialog::AddToDictionary);
    connect(reserve, &QPushButton::clicked, this, &CUnknownWordsDialog::Reserve);
    connect(clear, &QPushButton::clicked, this, &CUnknownWordsDialog::Clear);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CUnknownWordsDialog::UpdateButtons);
    // Starting on the first word makes Add and Reserve usable at once; with no words both stay
    // disabled.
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
    // The item is detached and freed. This is reached only after Current() returned a word, so a
    // current row exists.
    delete m_pList->takeItem(m_pList->currentRow());
    UpdateButtons();
}

void CUnknownWordsDialog::AddToDictionary() {
    ClearError(m_pError);
    const QString word = Current();
    // An empty callback is never called, and the word stays listed when the callback reports it
    // was not added.
    if (!word.isEmpty() && m_addEntry && m_addEntry(word))
        RemoveCurrent();
}

void CUnknownWordsDialog::Reserve() {
    ClearError(m_pError);
    const QString word = Current();
    if (word.isEmpty())
        return;
    // A word already reserved in any case gives S_FALSE, which FAILED does not count as failure,
    // so the word leaves the list without a second AddReservedWord call. For example, an unknown
    // "Paris" with "paris" already reserved is simply removed.
    const HRESULT hr = ContainsWord(m_settings.GetReservedWords(), word) ? S_FALSE
                                                                         : m_settings.AddReservedWord(word);
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось зарезервировать слово «%1».").arg(word)));
        return;
    }
    RemoveCurrent();
}

void CUnknownWordsDialog::Clear() {
    ClearError(m_pError);
    // Clears the settings' unknown-word list, not only the view.
    if (const auto unknown = m_settings.GetUnknownWords())
        unknown->Clear();
    m_pList->clear();
    UpdateButtons();
}

} // namespace lingwin::mt::dialogs
