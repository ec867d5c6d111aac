#pragma once

#include <QWidget>

class QTableWidget;

namespace lingwin::mt::dialogs {

// The explicit forms of an entry as a small table: side, surface form and the
// pair's tags; kept as the lines "side<TAB>surface<TAB>tags" of CUserEntry::forms.
class CFormsEditor : public QWidget {
    Q_OBJECT
public:
    explicit CFormsEditor(QWidget* parent = nullptr);

    void SetForms(const QStringList& forms);
    // Rows the user edits; rows left wholly empty and generated rows are skipped.
    QStringList Forms() const;
    // Replaces the generated rows (forms made from the words an entry inflects
    // like): shown after the user's, read-only.
    void SetGenerated(const QStringList& forms);
    QStringList Generated() const;
    // What is wrong with a row, in words for the user; empty when all are complete.
    QString Problem() const;
    QTableWidget* Table() const { return m_pTable; }
    void AddRow(const QString& side = QStringLiteral("s"), const QString& surface = {},
                const QString& tags = {});

private:
    QString Side(int row) const;
    bool IsGenerated(int row) const;
    QString Cell(int row, int column) const;

    QTableWidget* m_pTable = nullptr;
};

} // namespace lingwin::mt::dialogs
