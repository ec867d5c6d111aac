#pragma once

#include <QDialog>

class QLineEdit;

namespace lingwin::mt::dialogs {

// "Поиск в Web": the text to search for, in the translation direction shown.
class CSearchTextDialog : public QDialog {
    Q_OBJECT
public:
    CSearchTextDialog(const QString& directionName, const QString& text, QWidget* parent = nullptr);
    QString Text() const;

private:
    QLineEdit* m_pText = nullptr;
};

} // namespace lingwin::mt::dialogs
