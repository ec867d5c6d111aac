/*
 * Builds the options dialog as three tabs over a COptionsSheetModel made from the options and the
 * page-parameter store. Controls write into the model as they change, and the model decides what
 * is enabled and whether OK may close. Translation-page controls funnel into
 * ReadTranslationControls, which copies all of them, applies the model's rule, and redraws through
 * ShowTranslationState under the m_bUpdating guard. accept commits through the model's Accept; on
 * refusal it switches to the named tab, warns and focuses the field. done stores the current tab
 * in the caller's lastPage reference.
 */
#include "ui/dialogs/OptionsSheet.h"

#include <QGroupBox>

#include "ui/dialogs/ColorButton.h"
#include "ui/dialogs/FileFilter.h"

#include <app/Options.h>
#include <app/PromptService.h>
#include <lingwin/StringTable.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lingwin {

namespace {

constexpr unsigned IDS_OPTIONS_CAPTION = 106;
constexpr unsigned IDS_TEXT_FILE_FILTER = 108;

// A save-mode dialog opening at the current file name, so a file that does not exist yet may be
// chosen. A name typed without a suffix gets .txt appended.
QString DefaultChooseFile(QWidget* parent, const QString& current) {
    QFileDialog dialog(parent, QString(), current, DialogFilter(LoadString(IDS_TEXT_FILE_FILTER)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

// QColorDialog::getColor returns an invalid colour on cancel, which becomes nullopt so PickColor
// leaves the button alone.
std::optional<QColor> DefaultChooseColor(QWidget* parent, const QColor& current) {
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace

// options, registry, prompts and lastPage are held by reference and must outlive the sheet;
// m_model is built here from options and store.
COptionsSheet::COptionsSheet(COptions& options, CRegistry& registry, IPromptService& prompts,
                             mt::IPageParamStore* store, bool searchDialogAvailable, int& lastPage,
                             QWidget* parent)
    : QDialog(parent), m_options(options), m_registry(registry), m_prompts(prompts), m_nLastPage(lastPage),
      m_model(options, store), m_chooseFile(DefaultChooseFile), m_chooseColor(DefaultChooseColor) {
    setWindowTitle(LoadString(IDS_OPTIONS_CAPTION));
    m_pTabs = new QTabWidget(this);
    m_pTabs->addTab(MakeGeneralPage(searchDialogAvailable), QStringLiteral("Разное"));
    m_pTabs->addTab(MakeTranslationPage(), QStringLiteral("Перевод"));
    m_pTabs->addTab(MakeColorsPage(), QStringLiteral("Цвета"));
    // A saved index out of range, such as -1 or a number past the last tab, leaves the first tab
    // shown.
    if (m_nLastPage >= 0 && m_nLastPage < m_pTabs->count())
        m_pTabs->setCurrentIndex(m_nLastPage);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsSheet::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
    // Applies the model's enabling to the new controls once every page exists. The initial
    // setChecked calls ran before their signals were connected, so nothing else triggers this.
    ShowTranslationState();
    ShowColorsState();
}

QWidget* COptionsSheet::MakeGeneralPage(bool searchDialogAvailable) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Button ids 0 and 1 are the stored m_nSearchInWeb values, so idClicked writes the id straight
    // into the model.
    m_pSearchGroup = new QButtonGroup(page);
    auto* searchPage = new QRadioButton(QStringLiteral("Перейти на страницу поисковой системы"), page);
    auto* searchDialog = new QRadioButton(QStringLiteral("Открыть диалоговое окно \"Поиск в Web\""), page);
    m_pSearchGroup->addButton(searchPage, 0);
    m_pSearchGroup->addButton(searchDialog, 1);
    // The dialog choice is greyed out only where it cannot work, and never
    // shown chosen then.
    searchDialog->setEnabled(searchDialogAvailable);
    if (!searchDialogAvailable)
        m_model.m_nSearchInWeb = 0;
    // Any nonzero stored value shows as the dialog choice.
    m_pSearchGroup->button(m_model.m_nSearchInWeb ? 1 : 0)->setChecked(true);
    connect(m_pSearchGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.m_nSearchInWeb = DWORD(id); });
    layout->addWidget(searchPage);
    layout->addWidget(searchDialog);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Максимальный размер списка :"), page);
    // A wider range than allowed, so a typed 0 or 40000 can be corrected
    // instead of silently refused.
    m_pHistorySize = new QSpinBox(page);
    m_pHistorySize->setObjectName(QStringLiteral("historySize"));
    m_pHistorySize->setRange(0, 99999999);
    m_pHistorySize->setValue(int(m_model.m_nHistorySize));
    label->setBuddy(m_pHistorySize);
    // On leaving the field the value is clamped and written back. For example, a typed 0 is
    // replaced by whatever ClampHistorySize returns for it.
    connect(m_pHistorySize, &QSpinBox::editingFinished, this, [this] {
        m_model.m_nHistorySize = COptionsSheetModel::ClampHistorySize(DWORD(m_pHistorySize->value()));
        m_pHistorySize->setValue(int(m_model.m_nHistorySize));
    });
    // Each change also stores a clamped value but leaves the box alone, so a number being typed is
    // not rewritten midway.
    connect(m_pHistorySize, &QSpinBox::valueChanged, this, [this](int value) {
        m_model.m_nHistorySize = COptionsSheetModel::ClampHistorySize(DWORD(value));
    });
    auto* clear = new QPushButton(QStringLiteral("Очистить"), page);
    clear->setObjectName(QStringLiteral("clearHistory"));
    // Acts on the live m_options rather than the model copy, so Cancel does not undo it.
    connect(clear, &QPushButton::clicked, this,
            [this] { COptionsSheetModel::ClearHistory(m_options, m_prompts); });
    row->addWidget(label);
    row->addWidget(m_pHistorySize);
    row->addWidget(clear);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* COptionsSheet::MakeTranslationPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_pReTransWords =
        new QCheckBox(QStringLiteral("После изменения списка используемых словарей, ввода слова в словарь "
                                     "или изменения списка зарезервированных слов"),
                      page);
    m_pReTransWords->setChecked(m_model.m_bReTransAfterChgWords);
    m_pReTransDir = new QCheckBox(QStringLiteral("После смены направления перевода или тематики"), page);
    m_pReTransDir->setChecked(m_model.m_bReTransAfterChgDir);
    // Each set of settings under its heading.
    auto group = [page, layout](const QString& title) {
        auto* box = new QGroupBox(title, page);
        layout->addWidget(box);
        return new QVBoxLayout(box);
    };
    QVBoxLayout* again = group(QStringLiteral("Переводить страницу заново"));
    again->addWidget(m_pReTransWords);
    again->addWidget(m_pReTransDir);

    // In m_nClearIndex, 0 means clear and any other value means keep; ReadTranslationControls
    // writes back only 0 or 1.
    m_pClear = new QRadioButton(QStringLiteral("Очищать при переводе новой страницы"), page);
    m_pKeep = new QRadioButton(QStringLiteral("Не очищать"), page);
    (m_model.m_nClearIndex == 0 ? m_pClear : m_pKeep)->setChecked(true);
    QVBoxLayout* unknown = group(QStringLiteral("Список незнакомых слов"));
    unknown->addWidget(m_pClear);
    unknown->addWidget(m_pKeep);

    auto* fileRow = new QHBoxLayout;
    m_pSaveInFile = new QCheckBox(QStringLiteral("Сохранять в файле"), page);
    m_pFileName = new QLineEdit(m_model.m_strSaveUWFileName, page);
    m_pFileName->setCursorPosition(
        m_pFileName->text().size()); // the end of a long path is what tells files apart
    m_pBrowse = new QPushButton(QStringLiteral("Обзор..."), page);
    fileRow->addWidget(m_pSaveInFile);
    fileRow->addWidget(m_pFileName, 1);
    fileRow->addWidget(m_pBrowse);
    unknown->addLayout(fileRow);

    m_pSmartUrl = new QCheckBox(QStringLiteral("Запоминать параметры перевода для каждой страницы"), page);
    QVBoxLayout* memory = group(QStringLiteral("Параметры перевода страниц"));
    memory->addWidget(m_pSmartUrl);
    auto* daysRow = new QHBoxLayout;
    m_pDaysLabel = new QLabel(QStringLiteral("Сколько дней хранить параметры:"), page);
    m_pDays = new QSpinBox(page);
    // The spin box range equals the model's allowed range, so m_nKeepDays read back from it cannot
    // leave that range.
    m_pDays->setRange(COptionsSheetModel::kMinKeepDays, COptionsSheetModel::kMaxKeepDays);
    m_pDays->setValue(m_model.m_nKeepDays);
    m_pDaysLabel->setBuddy(m_pDays);
    auto* clearMemory = new QPushButton(QStringLiteral("&Очистить память"), page);
    clearMemory->setObjectName(QStringLiteral("clearPageMemory"));
    // Disabled when the model reports no store, since clearing page memory then has nothing to act
    // on.
    clearMemory->setEnabled(m_model.IsStoreAvailable());
    daysRow->addWidget(m_pDaysLabel);
    daysRow->addWidget(m_pDays);
    daysRow->addWidget(clearMemory);
    memory->addLayout(daysRow);

    auto* skillRow = new QHBoxLayout;
    auto* skillLabel = new QLabel(QStringLiteral("Уровень доступа к словарям:"), page);
    m_pSkill = new QComboBox(page);
    m_pSkill->addItems({QStringLiteral("Начинающий"), QStringLiteral("Специалист")});
    // The stored skill is used directly as the index; ReadTranslationControls maps an index of -1
    // back to 0.
    m_pSkill->setCurrentIndex(int(m_model.m_nUserSkill));
    skillLabel->setBuddy(m_pSkill);
    skillRow->addWidget(skillLabel);
    skillRow->addWidget(m_pSkill, 1);
    group(QStringLiteral("Словари"))->addLayout(skillRow);
    m_pDeliveredSource =
        new QCheckBox(QStringLiteral("Переводить исходный текст страницы (как загружен с сервера)"), page);
    m_pDeliveredSource->setObjectName(QStringLiteral("deliveredSource"));
    m_pDeliveredSource->setChecked(m_model.m_bTranslateDeliveredSource);
    QVBoxLayout* text = group(QStringLiteral("Текст страницы"));
    text->addWidget(m_pDeliveredSource);
    // Code, "translate=no" and the class "notranslate" are always left
    // alone; these add the page's own kinds of such elements.
    auto* keepGrid = new QGridLayout;
    // Adds a label buddied to a new named edit on the given grid row and returns the edit.
    auto keepRow = [&](int row, const QString& label, const QString& name, const QString& value) {
        auto* l = new QLabel(label, page);
        auto* edit = new QLineEdit(value, page);
        edit->setObjectName(name);
        l->setBuddy(edit);
        keepGrid->addWidget(l, row, 0);
        keepGrid->addWidget(edit, row, 1);
        return edit;
    };
    m_pKeepTags =
        keepRow(0, QStringLiteral("Не переводить теги:"), QStringLiteral("keepTags"), m_model.m_strKeepTags);
    m_pKeepClasses = keepRow(1, QStringLiteral("Не переводить элементы классов:"),
                             QStringLiteral("keepClasses"), m_model.m_strKeepClasses);
    m_pKeepTags->setPlaceholderText(QStringLiteral("например: samp, output"));
    m_pKeepClasses->setPlaceholderText(QStringLiteral("например: highlight, literal"));
    auto* keepHint =
        new QLabel(QStringLiteral("Имена разделяются пробелами или запятыми. Код, элементы с "
                                  "translate=\"no\" и класса notranslate не переводятся всегда."),
                   page);
    keepHint->setWordWrap(true);
    keepGrid->addWidget(keepHint, 2, 0, 1, 2);
    text->addLayout(keepGrid);
    layout->addStretch();

    // Every plain control triggers one full re-read rather than a per-field update. The model's
    // rule, followed by ShowTranslationState, can change the save, file name and smart-URL
    // controls as well as the one edited.
    auto read = [this] { ReadTranslationControls(); };
    connect(m_pReTransWords, &QCheckBox::toggled, this, read);
    connect(m_pReTransDir, &QCheckBox::toggled, this, read);
    connect(m_pClear, &QRadioButton::toggled, this, read);
    // textEdited, unlike textChanged, does not fire for the setText done in ShowTranslationState.
    connect(m_pFileName, &QLineEdit::textEdited, this, read);
    connect(m_pSmartUrl, &QCheckBox::toggled, this, read);
    connect(m_pDeliveredSource, &QCheckBox::toggled, this, read);
    connect(m_pDays, &QSpinBox::valueChanged, this, read);
    connect(m_pSkill, &QComboBox::currentIndexChanged, this, read);
    connect(m_pKeepTags, &QLineEdit::textEdited, this, read);
    connect(m_pKeepClasses, &QLineEdit::textEdited, this, read);
    // clicked fires only for user clicks, not for the setChecked in ShowTranslationState. Controls
    // are read first so the model is current. When SetSaveInFile returns true a file is asked for
    // at once. The state is redrawn afterwards in either case, so it also shows whatever Browse
    // left in the model.
    connect(m_pSaveInFile, &QCheckBox::clicked, this, [this](bool checked) {
        ReadTranslationControls();
        if (m_model.SetSaveInFile(checked))
            Browse();
        ShowTranslationState();
    });
    connect(m_pBrowse, &QPushButton::clicked, this, &COptionsSheet::Browse);
    connect(clearMemory, &QPushButton::clicked, this, [this] { m_model.ClearPageMemory(m_prompts); });
    return page;
}

QWidget* COptionsSheet::MakeColorsPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    m_pUseColors = new QCheckBox(QStringLiteral("Использовать цветовую подсветку"), page);
    m_pUseColors->setChecked(m_model.m_bUseColorMap);
    layout->addWidget(m_pUseColors, 0, 0, 1, 4);

    auto addRow = [&](int row, const QString& text, DWORD color, DWORD standard) {
        auto* label = new QLabel(text, page);
        auto* button = new CColorButton(page);
        button->SetColor(color);
        auto* standardLabel = new QLabel(QStringLiteral("Стандартный:"), page);
        auto* standardButton = new CColorButton(page);
        standardButton->SetColor(standard);
        layout->addWidget(label, row, 0);
        layout->addWidget(button, row, 1);
        layout->addWidget(standardLabel, row, 2);
        layout->addWidget(standardButton, row, 3);
        // Every widget of the row, standard ones included, is collected so ShowColorsState can
        // enable or disable them together.
        m_colorControls << label << button << standardLabel << standardButton;
        connect(button, &QPushButton::clicked, this, [this, button] { PickColor(button); });
        // Resets the paired button to its standard colour, then copies both buttons' colours into
        // the model. m_pPreserved and m_pUnknown are read at click time, after both rows exist.
        connect(standardButton, &QPushButton::clicked, this, [this, button, standard] {
            button->SetColor(standard);
            m_model.m_crPreserved = m_pPreserved->Color();
            m_model.m_crUnknown = m_pUnknown->Color();
        });
        return button;
    };
    m_pPreserved = addRow(1, QStringLiteral("Зарезервированные слова:"), m_model.m_crPreserved,
                          COptionsSheetModel::kStandardPreserved);
    m_pUnknown = addRow(2, QStringLiteral("Незнакомые слова:"), m_model.m_crUnknown,
                        COptionsSheetModel::kStandardUnknown);
    m_pPreserved->setObjectName(QStringLiteral("colorPreserved"));
    m_pUnknown->setObjectName(QStringLiteral("colorUnknown"));
    // Row 3 takes the spare height, keeping the colour rows at the top.
    layout->setRowStretch(3, 1);
    connect(m_pUseColors, &QCheckBox::toggled, this, [this](bool on) {
        m_model.m_bUseColorMap = on;
        ShowColorsState();
    });
    return page;
}

void COptionsSheet::ReadTranslationControls() {
    // Set while ShowTranslationState writes to the controls; without this check, their signals
    // would re-enter here and read a half-updated set.
    if (m_bUpdating)
        return;
    m_model.m_bReTransAfterChgWords = m_pReTransWords->isChecked();
    m_model.m_bReTransAfterChgDir = m_pReTransDir->isChecked();
    m_model.m_nClearIndex = m_pClear->isChecked() ? 0 : 1;
    m_model.m_bSaveUWInFile = m_pSaveInFile->isChecked();
    m_model.m_strSaveUWFileName = m_pFileName->text();
    m_model.m_bUseSmartUrl = m_pSmartUrl->isChecked();
    m_model.m_nKeepDays = m_pDays->value();
    // currentIndex is -1 when nothing is selected; max keeps the cast to DWORD from wrapping to a
    // huge value.
    m_model.m_nUserSkill = DWORD(std::max(0, m_pSkill->currentIndex()));
    m_model.m_bTranslateDeliveredSource = m_pDeliveredSource->isChecked();
    m_model.m_strKeepTags = m_pKeepTags->text();
    m_model.m_strKeepClasses = m_pKeepClasses->text();
    // The rule runs only after every field is read, so it sees their combined state.
    m_model.ApplyTranslationRule();
    ShowTranslationState();
}

void COptionsSheet::ShowTranslationState() {
    m_bUpdating = true;
    const auto e = m_model.TranslationEnabling();
    // The check box is always rewritten from the model, because the rule or a Browse result may
    // have changed the flag.
    m_pSaveInFile->setChecked(m_model.m_bSaveUWInFile);
    m_pSaveInFile->setEnabled(e.saveInFile);
    // Compared first, because setText on an equal string would still move the cursor to the end
    // and clear the edit's undo history.
    if (m_pFileName->text() != m_model.m_strSaveUWFileName)
        m_pFileName->setText(m_model.m_strSaveUWFileName);
    m_pFileName->setEnabled(e.fileName);
    m_pBrowse->setEnabled(e.fileName);
    m_pSmartUrl->setChecked(m_model.m_bUseSmartUrl);
    m_pSmartUrl->setEnabled(e.smartUrl);
    m_pDays->setEnabled(e.keepDays);
    m_pDaysLabel->setEnabled(e.keepDays);
    m_bUpdating = false;
}

void COptionsSheet::ShowColorsState() {
    for (QWidget* w : m_colorControls)
        w->setEnabled(m_model.ColorsEnabled());
}

void COptionsSheet::Browse() {
    // Opens at the current file name. An empty result counts as a cancel, and the model decides
    // what that means for the save option.
    const QString path = m_chooseFile(this, m_model.m_strSaveUWFileName);
    if (path.isEmpty())
        m_model.BrowseCancelled();
    else
        m_model.BrowseChose(path);
    ShowTranslationState();
}

void COptionsSheet::PickColor(CColorButton* button) {
    // Starts the chooser at the button's own colour; nullopt leaves both button and model
    // unchanged.
    const auto chosen = m_chooseColor(this, CColorButton::ToQColor(button->Color()));
    if (!chosen)
        return;
    button->SetColor(CColorButton::FromQColor(*chosen));
    m_model.m_crPreserved = m_pPreserved->Color();
    m_model.m_crUnknown = m_pUnknown->Color();
}

void COptionsSheet::accept() {
    // Read again here so a value typed but not yet confirmed by editingFinished is still clamped
    // and kept.
    m_model.m_nHistorySize = COptionsSheetModel::ClampHistorySize(DWORD(m_pHistorySize->value()));
    ReadTranslationControls();
    COptionsSheetModel::CRefusal refusal;
    // On refusal, the model fills refusal with the tab index, the message and the field to blame,
    // and the dialog stays open.
    if (!m_model.Accept(m_options, m_registry, &refusal)) {
        m_pTabs->setCurrentIndex(refusal.page);
        m_prompts.Tell(refusal.message, IPromptService::Warning);
        // Focus goes to the named edit. Any other field falls back to the browse button when that
        // is enabled.
        if (refusal.field == COptionsSheetModel::KeepTagsField)
            m_pKeepTags->setFocus();
        else if (refusal.field == COptionsSheetModel::KeepClassesField)
            m_pKeepClasses->setFocus();
        else if (m_pBrowse->isEnabled())
            m_pBrowse->setFocus();
        return;
    }
    QDialog::accept();
}

void COptionsSheet::done(int result) {
    // done runs for OK, Cancel and closing alike, so the tab is remembered on every way out. A
    // refused OK returns before reaching it.
    m_nLastPage = m_pTabs->currentIndex();
    QDialog::done(result);
}

} // namespace lingwin
