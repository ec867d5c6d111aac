/*
 * Edits the font substitution table, which maps a font named on translated pages to the font used
 * to show it. Each row holds two editable combo boxes listing the installed families, and an event
 * filter selects the row of whichever combo gets focus. Nothing is written until accept. It first
 * checks that every non-blank row is complete and that no family appears twice, ignoring case. It
 * then removes stored families missing from the rows and sets only the new or changed pairs,
 * stopping at the first failure.
 */
#include "mt/dialogs/FontSubstitutionDialog.h"

#include "mt/dialogs/DialogSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

namespace {

// Matches ignoring case and returns the first hit; it serves both duplicate checks and comparison
// with the stored table.
const CFontSubstitution* FindFamily(const std::vector<CFontSubstitution>& list, const QString& family) {
    for (const CFontSubstitution& item : list) {
        if (item.family.compare(family, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

} // namespace

CFontSubstitutionDialog::CFontSubstitutionDialog(IFontSubstitutions& table, QWidget* parent)
    : QDialog(parent), m_table(table), m_families(QFontDatabase::families()) {
    setObjectName(QStringLiteral("fontSubstitutionDialog"));
    setWindowTitle(QStringLiteral("Замена шрифтов"));
    setModal(true);
    auto* hint =
        new QLabel(QStringLiteral("Шрифты, указанные на переведённых страницах, и шрифты, которыми их "
                                  "показывать. Имя шрифта можно выбрать из списка или ввести."),
                   this);
    hint->setWordWrap(true);
    m_pTable = new QTableWidget(0, 2, this);
    m_pTable->setObjectName(QStringLiteral("fontTable"));
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("Шрифт страницы"), QStringLiteral("Заменить на")});
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* tableLabel = new QLabel(QStringLiteral("&Таблица замены:"), this);
    tableLabel->setBuddy(m_pTable);
    auto* add = MakeButton(QStringLiteral("&Добавить"), "addButton", this);
    auto* remove = MakeButton(QStringLiteral("&Удалить"), "removeButton", this);
    m_pError = MakeErrorLabel(this);

    auto* middle = ListWithButtons(m_pTable, {add, remove});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(tableLabel);
    layout->addLayout(middle, 1);
    layout->addWidget(m_pError);
    layout->addWidget(MakeOkCancel(this));
    setMinimumSize(500, 340);

    for (const CFontSubstitution& item : table.List())
        AddRow(item.family, item.substitute);
    connect(add, &QPushButton::clicked, this, [this] {
        AddRow(QString(), QString());
        const int row = m_pTable->rowCount() - 1;
        m_pTable->selectRow(row);
        // A new row is empty and selected, with focus on its page-font combo.
        Box(row, 0)->setFocus();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const auto rows = m_pTable->selectionModel()->selectedRows();
        // Falls back to the current row when nothing is selected; with neither, row is -1 and
        // nothing is removed.
        const int row = rows.isEmpty() ? m_pTable->currentRow() : rows.first().row();
        if (row >= 0)
            m_pTable->removeRow(row);
    });
}

void CFontSubstitutionDialog::AddRow(const QString& family, const QString& substitute) {
    const int row = m_pTable->rowCount();
    m_pTable->insertRow(row);
    const QStringList texts = {family, substitute};
    for (int column = 0; column < 2; ++column) {
        auto* box = new QComboBox(m_pTable);
        box->setEditable(true);
        // NoInsert keeps typed names out of the family list; setCurrentText shows them in the edit
        // field all the same.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(m_families);
        box->setCurrentText(texts[column]);
        m_pTable->setCellWidget(row, column, box);
        // Focus in a combo selects its row, so "Удалить" removes that one.
        box->installEventFilter(this);
        // An editable combo passes focus to its line edit, so both are watched.
        box->lineEdit()->installEventFilter(this);
    }
}

bool CFontSubstitutionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Searches every row for the watched widget; the event is still passed on, so focus
        // behaves as usual.
        for (int row = 0; row < m_pTable->rowCount(); ++row) {
            for (int column = 0; column < 2; ++column) {
                QComboBox* box = Box(row, column);
                if (box && (watched == box || watched == box->lineEdit()))
                    m_pTable->selectRow(row);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QComboBox* CFontSubstitutionDialog::Box(int row, int column) const {
    // qobject_cast gives null for a cell without a combo box.
    return qobject_cast<QComboBox*>(m_pTable->cellWidget(row, column));
}

void CFontSubstitutionDialog::accept() {
    ClearError(m_pError);
    std::vector<CFontSubstitution> rows;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        const QString family = Box(row, 0)->currentText().trimmed();
        const QString substitute = Box(row, 1)->currentText().trimmed();
        // Fully blank rows, such as an added row left empty, are skipped rather than reported.
        if (family.isEmpty() && substitute.isEmpty())
            continue;
        if (family.isEmpty() || substitute.isEmpty()) {
            ShowError(m_pError,
                      QStringLiteral("Строка %1: укажите оба шрифта или удалите строку.").arg(row + 1));
            m_pTable->selectRow(row);
            Box(row, family.isEmpty() ? 0 : 1)->setFocus();
            return;
        }
        // Duplicates are found ignoring case, so mono and Mono in two rows are refused.
        if (FindFamily(rows, family)) {
            ShowError(m_pError, QStringLiteral("Шрифт «%1» указан дважды.").arg(family));
            m_pTable->selectRow(row);
            return;
        }
        rows.push_back({family, substitute});
    }
    // Removed families first, then the new and changed ones.
    const std::vector<CFontSubstitution> stored = m_table.List();
    for (const CFontSubstitution& item : stored) {
        if (FindFamily(rows, item.family))
            continue;
        const HRESULT hr = m_table.Remove(item.family);
        if (FAILED(hr)) {
            ShowError(
                m_pError,
                FailureText(hr, QStringLiteral("Не удалось убрать замену шрифта «%1».").arg(item.family)));
            return;
        }
    }
    for (const CFontSubstitution& item : rows) {
        const CFontSubstitution* old = FindFamily(stored, item.family);
        // An unchanged pair is not written again.
        if (old && *old == item)
            continue;
        const HRESULT hr = m_table.Set(item.family, item.substitute);
        if (FAILED(hr)) {
            ShowError(
                m_pError,
                FailureText(hr, QStringLiteral("Не удалось записать замену шрифта «%1».").arg(item.family)));
            return;
        }
    }
    QDialog::accept();
}

} // namespace lingwin::mt::dialogs
