/*
 * Dialog showing one user dictionary's entries in a sortable four-column table (word, part of
 * speech, translation, gender), filtered by a search box, with add, edit and delete. Refill
 * reloads m_entries and stores each row's index into m_entries on every cell, so rows can be
 * sorted and hidden while CurrentEntry still maps the selection back to its entry. Adding and
 * editing run a modal entry dialog fixed to this dictionary, and deleting asks in an inline
 * confirmation row. An empty name stands for the system dictionary: nothing is listed and editing
 * is off.
 */
#include "mt/dialogs/DictionaryEditor.h"

#include "mt/dialogs/DialogSupport.h"
#include "mt/dialogs/EntryDialog.h"
#include "mt/dialogs/InlineRows.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

namespace {

// Holds the row's index into m_entries. It stays valid until the next Refill replaces m_entries.
constexpr int kEntryRole = Qt::UserRole;

} // namespace

CDictionaryEditor::CDictionaryEditor(IUserDictionaries& dictionaries, const QString& name, bool readOnly,
                                     QWidget* parent)
    : QDialog(parent), m_dictionaries(dictionaries), m_strName(name),
      m_bReadOnly(readOnly || name.isEmpty()) {
    setObjectName(QStringLiteral("dictionaryEditor"));
    setWindowTitle(name.isEmpty() ? QStringLiteral("Системный словарь")
                                  : QStringLiteral("Словарь «%1»").arg(name));
    setModal(true);

    m_pSearch = new QLineEdit(this);
    m_pSearch->setObjectName(QStringLiteral("searchEdit"));
    m_pSearch->setPlaceholderText(QStringLiteral("слово или перевод"));
    m_pSearch->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(QStringLiteral("&Найти:"), this);
    searchLabel->setBuddy(m_pSearch);

    m_pTable = new QTableWidget(0, 4, this);
    m_pTable->setObjectName(QStringLiteral("entryTable"));
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("Слово"), QStringLiteral("Часть речи"),
                                         QStringLiteral("Перевод"), QStringLiteral("Род")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // Without Tab-key navigation inside the table, Tab moves focus on to the buttons.
    m_pTable->setTabKeyNavigation(false);

    auto* add = MakeButton(QStringLiteral("&Добавить..."), "addButton", this);
    auto* edit = MakeButton(QStringLiteral("&Изменить..."), "editButton", this);
    auto* remove = MakeButton(QStringLiteral("&Удалить"), "deleteButton", this);
    m_pAdd = add;
    m_pEdit = edit;
    m_pDelete = remove;
    m_pConfirm = new CConfirmRow(this);
    m_pError = MakeErrorLabel(this);
    auto* notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("readOnlyLabel"));
    notice->setWordWrap(true);
    if (name.isEmpty())
        notice->setText(QStringLiteral("Это системный словарь направления: его статьи нельзя просматривать и "
                                       "изменять. Свои переводы добавляйте в пользовательский словарь."));
    else if (readOnly)
        notice->setText(QStringLiteral("Словарь открыт только для просмотра."));
    // The notice shows only when read-only. For a named read-only dictionary it carries the
    // view-only line.
    notice->setVisible(m_bReadOnly);
    // The pair's own dictionary has no entries to list here.
    m_pSearch->setEnabled(!name.isEmpty());
    m_pTable->setEnabled(!name.isEmpty());

    auto* search = new QHBoxLayout;
    search->addWidget(searchLabel);
    search->addWidget(m_pSearch, 1);
    auto* middle = ListWithButtons(m_pTable, {add, edit, remove});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addLayout(search);
    layout->addLayout(middle, 1);
    layout->addWidget(m_pConfirm);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(560, 380);

    connect(m_pSearch, &QLineEdit::textChanged, this, &CDictionaryEditor::ApplyFilter);
    connect(m_pTable, &QTableWidget::itemSelectionChanged, this, &CDictionaryEditor::UpdateButtons);
    // Double-click or Enter on a cell opens the edit dialog, but only for an editable dictionary.
    connect(m_pTable, &QTableWidget::cellActivated, this, [this] {
        if (!m_bReadOnly)
            EditEntry();
    });
    connect(add, &QPushButton::clicked, this, &CDictionaryEditor::AddEntry);
    connect(edit, &QPushButton::clicked, this, &CDictionaryEditor::EditEntry);
    connect(remove, &QPushButton::clicked, this, &CDictionaryEditor::DeleteEntry);
    Refill(QString(), QString());
    m_pSearch->setFocus();
}

void CDictionaryEditor::Refill(const QString& selectSource, const QString& selectPos) {
    // The system dictionary is never queried; it always shows an empty table.
    m_entries = m_strName.isEmpty() ? std::vector<CUserEntry>() : m_dictionaries.Entries(m_strName);
    // Sorting stays off while cells are set, because with sorting on the table can move a row
    // mid-fill and scatter one entry's cells. Sorting is restored and applied by word afterwards.
    m_pTable->setSortingEnabled(false);
    m_pTable->setRowCount(0);
    // Setting the row count to 0 first discards the old items before the new rows are created.
    m_pTable->setRowCount(int(m_entries.size()));
    int select = -1;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const CUserEntry& e = m_entries[size_t(i)];
        const QStringList cells = {
            e.source, PartOfSpeechName(e.pos), e.target,
            IsNoun(e.pos) ? GenderName(e.gender.isEmpty() ? QStringLiteral("m") : e.gender) : QString()};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setData(kEntryRole, i);
            m_pTable->setItem(i, column, item);
        }
        // The row to select must match both word and part of speech, case-sensitively. It is
        // recorded as an m_entries index before sorting and located by its role afterwards.
        if (e.source == selectSource && e.pos == selectPos)
            select = i;
    }
    m_pTable->setSortingEnabled(true);
    m_pTable->sortByColumn(0, Qt::AscendingOrder);
    // The filter is reapplied so the current search text stays in effect after a reload.
    ApplyFilter();
    if (select >= 0) {
        for (int row = 0; row < m_pTable->rowCount(); ++row) {
            if (m_pTable->item(row, 0)->data(kEntryRole).toInt() == select)
                m_pTable->selectRow(row);
        }
    }
    UpdateButtons();
}

void CDictionaryEditor::ApplyFilter() {
    // Hides rows rather than removing them, so the stored indices stay valid. A row matches when
    // its word or translation contains the trimmed text, ignoring case; empty text shows every
    // row.
    const QString text = m_pSearch->text().trimmed();
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        const bool match = text.isEmpty() ||
                           m_pTable->item(row, 0)->text().contains(text, Qt::CaseInsensitive) ||
                           m_pTable->item(row, 2)->text().contains(text, Qt::CaseInsensitive);
        m_pTable->setRowHidden(row, !match);
    }
}

int CDictionaryEditor::CurrentEntry() const {
    const auto rows = m_pTable->selectionModel()->selectedRows();
    // A selected row hidden by the filter counts as no selection, so edit and delete never act on
    // an entry that is out of view.
    if (rows.isEmpty() || m_pTable->isRowHidden(rows.first().row()))
        return -1;
    return m_pTable->item(rows.first().row(), 0)->data(kEntryRole).toInt();
}

void CDictionaryEditor::UpdateButtons() {
    const bool any = CurrentEntry() >= 0;
    m_pAdd->setEnabled(!m_bReadOnly);
    m_pEdit->setEnabled(!m_bReadOnly && any);
    m_pDelete->setEnabled(!m_bReadOnly && any);
}

bool CDictionaryEditor::RunEntryDialog(const CUserEntry& entry, bool editing) {
    CEntrySetup setup;
    setup.entry = entry;
    // Only this dictionary is offered and it cannot be changed. replaceEntry tells the entry
    // dialog whether it replaces `entry` or adds a new one.
    setup.dictionaries = {m_strName};
    setup.dictionary = m_strName;
    setup.fixedDictionary = true;
    setup.accessLevel = 1; // the editor shows everything an entry holds
    setup.replaceEntry = editing;
    CEntryDialog dialog(&m_dictionaries, std::move(setup), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // On accept the table is reloaded and the saved entry is selected by its word and part of
    // speech, which may differ from the originals. A cancel returns false and reloads nothing.
    const CUserEntry saved = dialog.Entry();
    Refill(saved.source, saved.pos);
    return true;
}

void CDictionaryEditor::AddEntry() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    if (!m_bReadOnly)
        RunEntryDialog(CUserEntry{m_pSearch->text().trimmed(), {}, {}, {}, {}}, false);
}

void CDictionaryEditor::EditEntry() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    const int index = CurrentEntry();
    if (!m_bReadOnly && index >= 0)
        RunEntryDialog(m_entries[size_t(index)], true);
}

void CDictionaryEditor::DeleteEntry() {
    ClearError(m_pError);
    const int index = CurrentEntry();
    if (m_bReadOnly || index < 0)
        return;
    // The entry is copied by value into the confirmation callback, because m_entries may be
    // replaced by a Refill before the user confirms.
    const CUserEntry entry = m_entries[size_t(index)];
    m_pConfirm->Ask(
        QStringLiteral("Удалить статью «%1» (%2)?").arg(entry.source, PartOfSpeechName(entry.pos)),
        QStringLiteral("Удалить"), [this, entry] {
            // Removal is keyed by word and part of speech. The table is reloaded afterwards with
            // no row selected, whether or not the removal succeeded.
            const HRESULT hr = m_dictionaries.RemoveEntry(m_strName, entry.source, entry.pos);
            if (FAILED(hr))
                ShowError(
                    m_pError,
                    FailureText(hr, QStringLiteral("Не удалось удалить статью «%1».").arg(entry.source)));
            Refill(QString(), QString());
        });
}

} // namespace lingwin::mt::dialogs
