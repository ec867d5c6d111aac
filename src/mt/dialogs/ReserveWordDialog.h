#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

class QLabel;
class QLineEdit;

namespace lingwin::mt::dialogs {

// "Зарезервировать слово": the word stays untranslated on the pages.
class CReserveWordDialog : public QDialog {
    Q_OBJECT
public:
    CReserveWordDialog(ITranslationSettings& settings, const QString& word, QWidget* parent = nullptr);
    void accept() override;

private:
    ITranslationSettings& m_settings;
    QLineEdit* m_pWord = nullptr;
    QLabel* m_pError = nullptr;
};

} // namespace lingwin::mt::dialogs
