/*
 * Edits an entry's explicit word forms as a three-column table: a side combo, the surface form and
 * the tags. It converts between the table and lines of the form "side<TAB>surface<TAB>tags". User
 * rows and generated rows share one table, and a row counts as generated when its surface item is
 * not editable; SetGenerated sets that and IsGenerated reads it. Forms and Problem skip generated
 * rows and rows left wholly empty, while Generated returns only the read-only rows. SetForms
 * empties the whole table, generated rows included, so SetGenerated has to run after SetForms for
 * generated rows to stay visible.
 */
#include "mt/dialogs/FormsEditor.h"

#include "mt/dialogs/DialogSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace lingwin::mt::dialogs {

CFormsEditor::CFormsEditor(QWidget* parent) : QWidget(parent) {
    m_pTable = new QTableWidget(0, 3, this);
    m_pTable->setObjectName(QStringLiteral("formsTable"));
    m_pTable->setHorizontalHeaderLabels(
        {QStringLiteral("Язык"), QStringLiteral("Форма"), QStringLiteral("Признаки")});
    m_pTable->horizontalHeaderItem(2)->setToolTip(
        QStringLiteral("Через точку, как в словарях пары: n.pl, vblex.past"));
    m_pTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setMinimumHeight(110);
    // With Tab key navigation off, Tab moves focus out of the table to the buttons instead of from
    // cell to cell.
    m_pTable->setTabKeyNavigation(false);

    auto* add = MakeButton(QStringLiteral("Добавить &форму"), "addFormButton", this);
    auto* remove = MakeButton(QStringLiteral("Удалить фор&му"), "removeFormButton", this);
    // The new row is appended at the very end, after any generated rows, and its surface cell
    // (column 1) becomes current so typing starts there.
    connect(add, &QPushButton::clicked, this, [this] {
        AddRow();
        m_pTable->setCurrentCell(m_pTable->rowCount() - 1, 1);
        m_pTable->setFocus();
    });
    // Only an editable current row is removed; with no current row (-1) or a generated one, the
    // click does nothing.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_pTable->currentRow() >= 0 && !IsGenerated(m_pTable->currentRow()))
            m_pTable->removeRow(m_pTable->currentRow());
    });

    auto* layout = ListWithButtons(m_pTable, {add, remove});
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
}

// The combo stores the code "s" or "t" as item data. Any side other than "t", empty or unknown
// included, selects "s": for example, side "x" gives index 0 and so "s".
void CFormsEditor::AddRow(const QString& side, const QString& surface, const QString& tags) {
    const int row = m_pTable->rowCount();
    m_pTable->insertRow(row);
    auto* box = new QComboBox(m_pTable);
    box->addItem(QStringLiteral("исходный"), QStringLiteral("s"));
    box->addItem(QStringLiteral("перевода"), QStringLiteral("t"));
    box->setCurrentIndex(side == QLatin1String("t") ? 1 : 0);
    m_pTable->setCellWidget(row, 0, box);
    // Items are created with default, editable flags, which is what keeps IsGenerated false for
    // rows added here.
    m_pTable->setItem(row, 1, new QTableWidgetItem(surface));
    m_pTable->setItem(row, 2, new QTableWidgetItem(tags));
}

void CFormsEditor::SetForms(const QStringList& forms) {
    m_pTable->setRowCount(0);
    for (const QString& line : forms) {
        // QStringList::value gives an empty string for a missing part, so "s\tcats" yields empty
        // tags. Parts after the third are dropped.
        const QStringList parts = line.split(QLatin1Char('\t'));
        AddRow(parts.value(0), parts.value(1), parts.value(2));
    }
}

QString CFormsEditor::Side(int row) const {
    auto* box = qobject_cast<QComboBox*>(m_pTable->cellWidget(row, 0));
    // A row with no combo in column 0 reads as the source side "s".
    return box ? box->currentData().toString() : QStringLiteral("s");
}

QString CFormsEditor::Cell(int row, int column) const {
    const QTableWidgetItem* item = m_pTable->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// A row with no item in column 1 counts as a user row.
bool CFormsEditor::IsGenerated(int row) const {
    const QTableWidgetItem* item = m_pTable->item(row, 1);
    return item && !(item->flags() & Qt::ItemIsEditable);
}

void CFormsEditor::SetGenerated(const QStringList& forms) {
    // The loop walks backwards so that removing a row never shifts rows not yet visited.
    for (int row = m_pTable->rowCount() - 1; row >= 0; --row) {
        if (IsGenerated(row))
            m_pTable->removeRow(row);
    }
    for (const QString& line : forms) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        AddRow(parts.value(0), parts.value(1), parts.value(2));
        const int row = m_pTable->rowCount() - 1;
        // Dropping ItemIsEditable marks the row as generated, and disabling the combo keeps its
        // side fixed as well.
        for (int column : {1, 2})
            m_pTable->item(row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_pTable->cellWidget(row, 0)->setEnabled(false);
    }
}

QStringList CFormsEditor::Generated() const {
    QStringList forms;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        if (IsGenerated(row))
            forms << Side(row) + QLatin1Char('\t') + Cell(row, 1) + QLatin1Char('\t') + Cell(row, 2);
    }
    return forms;
}

QStringList CFormsEditor::Forms() const {
    QStringList forms;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        if (IsGenerated(row))
            continue;
        const QString surface = Cell(row, 1), tags = Cell(row, 2);
        // A row with only one of the two cells filled is still returned; Problem is what reports
        // it.
        if (surface.isEmpty() && tags.isEmpty())
            continue;
        forms << Side(row) + QLatin1Char('\t') + surface + QLatin1Char('\t') + tags;
    }
    return forms;
}

// Only the first problem is reported. The number is the row's table position plus one, counted
// over all rows, so the third table row is reported as "Форма 3". A row with tags but no surface
// gets the surface message, because that check comes first.
QString CFormsEditor::Problem() const {
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        if (IsGenerated(row))
            continue;
        const QString surface = Cell(row, 1), tags = Cell(row, 2);
        if (surface.isEmpty() && tags.isEmpty())
            continue;
        if (surface.isEmpty())
            return QStringLiteral("Форма %1: не указана сама форма.").arg(row + 1);
        if (tags.isEmpty())
            return QStringLiteral("Форма %1: не указаны признаки.").arg(row + 1);
        // Tags are dot-separated: "n pl" is rejected, while "n.pl" passes.
        if (tags.contains(QLatin1Char(' ')))
            return QStringLiteral("Форма %1: признаки пишутся через точку, без пробелов.").arg(row + 1);
    }
    return {};
}

} // namespace lingwin::mt::dialogs
