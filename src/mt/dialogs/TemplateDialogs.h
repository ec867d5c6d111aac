#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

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

// One of the current direction's templates.
class CSelectTemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit CSelectTemplateDialog(ITranslationSettings& settings, QWidget* parent = nullptr);
    void accept() override;

private:
    ITranslationSettings& m_settings;
    QListWidget* m_pList = nullptr;
    QLabel* m_pError = nullptr;
};

// The name of a new template: not empty and not one the direction has.
class CTemplateNameDialog : public QDialog {
    Q_OBJECT
public:
    CTemplateNameDialog(ITranslationSettings& settings, const QString& name, QWidget* parent = nullptr);
    void accept() override;
    QString Name() const;

private:
    ITranslationSettings& m_settings;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
