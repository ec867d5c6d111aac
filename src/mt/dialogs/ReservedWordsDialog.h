#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace lingwin::mt::dialogs {

// The reserved words of the current direction, with a filter, adding and removing.
class CReservedWordsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CReservedWordsDialog(ITranslationSettings& settings, QWidget* parent = nullptr);

private:
    void Refill();
    void Add();
    void RemoveSelected();

    ITranslationSettings& m_settings;
    QLineEdit* m_pFilter = nullptr;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pNew = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
