/*
 * Declares the dialog that applies a chosen template to the settings it references; since it holds
 * a reference, the settings must outlive the dialog.
 */
#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QListWidget;

namespace lingwin::mt::dialogs {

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

} // namespace lingwin::mt::dialogs
