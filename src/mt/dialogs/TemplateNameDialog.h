#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QLineEdit;

namespace lingwin::mt::dialogs {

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
