#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QComboBox;
class QLabel;

namespace lingwin::mt::dialogs {

// "Направление перевода": a direction and one of its templates for a kernel.
class CDirectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDirectionDialog(IKernel& kernel, QWidget* parent = nullptr);
    void accept() override;

private:
    void DirectionChosen(int index);

    IKernel& m_kernel;
    QComboBox* m_pDirection = nullptr;
    QComboBox* m_pTemplate = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
