#pragma once

#include <browser/StatusBarModel.h>

#include <QStatusBar>

class QLabel;

namespace lingwin {

// Icons drawn for this program by name ("status-offline", "zone-internet", ...).
QPixmap DrawnIcon(const QString& name, int size);

// The main window's status bar: the six panes of the model, drawn with their
// icons; clicks on the direction and template panes are reported.
class CCustomStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CCustomStatusBar(QWidget* parent = nullptr);

    CStatusBarModel& Model() { return m_model; }
    // Redraws the panes from the model.
    void Refresh();
    QLabel* PaneLabel(int pane) const { return m_labels[pane]; }

Q_SIGNALS:
    void PaneClicked(int pane, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CStatusBarModel m_model;
    QLabel* m_labels[CStatusBarModel::PaneCount] = {};
};

} // namespace lingwin
