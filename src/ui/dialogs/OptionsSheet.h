#pragma once

#include <app/OptionsSheetModel.h>

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace lingwin {

class CColorButton;
class COptions;
class CRegistry;
class IPromptService;
namespace mt {
class IPageParamStore;
}

// "Параметры": the pages "Разное", "Перевод" and "Цвета" over a copy of the
// options. OK writes the copy back and saves it; Cancel writes nothing, but
// "Очистить" and "&Очистить память" act at once. The sheet opens on the page
// that was active when the last one closed; the window keeps that number.
class COptionsSheet : public QDialog {
    Q_OBJECT
public:
    // Asks for a file to save unknown words to; empty when cancelled.
    using FileChooser = std::function<QString(QWidget* parent, const QString& current)>;
    // Asks for a colour; nothing when cancelled.
    using ColorChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>;

    COptionsSheet(COptions& options, CRegistry& registry, IPromptService& prompts, mt::IPageParamStore* store,
                  bool searchDialogAvailable, int& lastPage, QWidget* parent = nullptr);

    // The standard dialogs unless replaced (tests replace them).
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }

    const COptionsSheetModel& Model() const { return m_model; }
    QTabWidget* Tabs() const { return m_pTabs; }

    void accept() override;
    void done(int result) override;

private:
    QWidget* MakeGeneralPage(bool searchDialogAvailable);
    QWidget* MakeTranslationPage();
    QWidget* MakeColorsPage();
    // Copies the controls into the model, applies the rule, shows the result.
    void ReadTranslationControls();
    void ShowTranslationState();
    void ShowColorsState();
    void Browse();
    void PickColor(CColorButton* button);

    COptions& m_options;
    CRegistry& m_registry;
    IPromptService& m_prompts;
    int& m_nLastPage;
    COptionsSheetModel m_model;
    FileChooser m_chooseFile;
    ColorChooser m_chooseColor;
    bool m_bUpdating = false;

    QTabWidget* m_pTabs = nullptr;
    // Разное
    QButtonGroup* m_pSearchGroup = nullptr;
    QSpinBox* m_pHistorySize = nullptr;
    // Перевод
    QCheckBox* m_pReTransWords = nullptr;
    QCheckBox* m_pReTransDir = nullptr;
    QRadioButton* m_pClear = nullptr;
    QRadioButton* m_pKeep = nullptr;
    QCheckBox* m_pSaveInFile = nullptr;
    QLineEdit* m_pFileName = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QCheckBox* m_pSmartUrl = nullptr;
    QLabel* m_pDaysLabel = nullptr;
    QSpinBox* m_pDays = nullptr;
    QComboBox* m_pSkill = nullptr;
    QCheckBox* m_pDeliveredSource = nullptr;
    QLineEdit* m_pKeepTags = nullptr;
    QLineEdit* m_pKeepClasses = nullptr;
    // Цвета
    QCheckBox* m_pUseColors = nullptr;
    QList<QWidget*> m_colorControls;
    CColorButton* m_pPreserved = nullptr;
    CColorButton* m_pUnknown = nullptr;
};

} // namespace lingwin
