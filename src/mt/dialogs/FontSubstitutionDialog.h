#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QComboBox;
class QLabel;
class QTableWidget;

namespace lingwin::mt::dialogs {

// "Замена шрифтов": the font families of translated pages and the ones shown
// in their place. Nothing is written before OK.
class CFontSubstitutionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFontSubstitutionDialog(IFontSubstitutions& table, QWidget* parent = nullptr);
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddRow(const QString& family, const QString& substitute);
    QComboBox* Box(int row, int column) const;

    IFontSubstitutions& m_table;
    QStringList m_families; // installed, for the combos
    QTableWidget* m_pTable = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
