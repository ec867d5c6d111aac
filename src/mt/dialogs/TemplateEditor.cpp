/*
 * Edits the templates of the settings' current direction. The left list holds template names, and
 * the right list holds the user dictionaries with a check box each, showing which ones the
 * selected template connects. Create and Rename ask through the inline name row and Delete through
 * the inline confirm row, each cancelling the other row first so that only one question is open.
 * Every change goes to ITranslationSettings or IUserDictionaries first, and the lists are then
 * rebuilt from them, so the widgets show stored state rather than local edits.
 */
#include "mt/dialogs/TemplateEditor.h"

#include "mt/dialogs/DialogSupport.h"
#include "mt/dialogs/InlineRows.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

CTemplateEditor::CTemplateEditor(ITranslationSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("templateEditor"));
    setWindowTitle(QStringLiteral("Шаблоны — %1").arg(settings.GetDirectionName()));
    setModal(true);

    m_pTemplates = new QListWidget(this);
    m_pTemplates->setObjectName(QStringLiteral("templateList"));
    m_pDictionaries = new QListWidget(this);
    m_pDictionaries->setObjectName(QStringLiteral("dictionaryList"));
    auto* templatesLabel = new QLabel(QStringLiteral("&Шаблоны:"), this);
    templatesLabel->setBuddy(m_pTemplates);
    m_pDictionariesLabel = new QLabel(this);
    m_pDictionariesLabel->setBuddy(m_pDictionaries);
    auto* create = MakeButton(QStringLiteral("&Создать..."), "createButton", this);
    auto* rename = MakeButton(QStringLiteral("&Переименовать..."), "renameButton", this);
    auto* remove = MakeButton(QStringLiteral("&Удалить"), "deleteButton", this);
    m_pRename = rename;
    m_pDelete = remove;
    m_pNameRow = new CNameRow(this);
    m_pConfirm = new CConfirmRow(this);
    m_pError = MakeErrorLabel(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(create);
    buttons->addWidget(rename);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(templatesLabel, 0, 0);
    grid->addWidget(m_pDictionariesLabel, 0, 1);
    grid->addWidget(m_pTemplates, 1, 0);
    grid->addWidget(m_pDictionaries, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addWidget(m_pNameRow);
    layout->addWidget(m_pConfirm);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(520, 340);
    setTabOrder(m_pTemplates, m_pDictionaries);
    setTabOrder(m_pDictionaries, create);

    // A pending delete question names the template that was selected when it was asked, so it is
    // dropped when the selection moves; the dictionary list then follows the new selection.
    connect(m_pTemplates, &QListWidget::currentRowChanged, this, [this] {
        m_pConfirm->Cancel();
        RefillDictionaries();
    });
    connect(m_pDictionaries, &QListWidget::itemChanged, this, &CTemplateEditor::DictionaryToggled);
    connect(create, &QPushButton::clicked, this, &CTemplateEditor::Create);
    connect(rename, &QPushButton::clicked, this, &CTemplateEditor::Rename);
    connect(remove, &QPushButton::clicked, this, &CTemplateEditor::Delete);
    // Opens on the template the settings report as current, or on the first row if that name is
    // not in the list.
    RefillTemplates(settings.GetTemplate());
    m_pTemplates->setFocus();
}

QString CTemplateEditor::Selected() const {
    const QListWidgetItem* item = m_pTemplates->currentItem();
    return item ? item->text() : QString();
}

void CTemplateEditor::RefillTemplates(const QString& select) {
    // Blocks currentRowChanged while the list is cleared and refilled, so the handler neither
    // cancels a confirmation nor rebuilds dictionaries for each passing row; RefillDictionaries
    // runs once at the end instead.
    const QSignalBlocker block(m_pTemplates);
    m_pTemplates->clear();
    m_pTemplates->addItems(TemplateNames(m_settings));
    // The match is exact and case-sensitive. With no match the first row is taken, and an empty
    // list leaves no current item, so Selected() returns an empty string.
    const auto found = m_pTemplates->findItems(select, Qt::MatchExactly);
    if (!found.isEmpty())
        m_pTemplates->setCurrentItem(found.first());
    else if (m_pTemplates->count() > 0)
        m_pTemplates->setCurrentRow(0);
    RefillDictionaries();
}

void CTemplateEditor::RefillDictionaries() {
    // Blocks itemChanged while items are built and their check states set; otherwise each
    // setCheckState would reach DictionaryToggled and call Connect again.
    const QSignalBlocker block(m_pDictionaries);
    m_pDictionaries->clear();
    const QString name = Selected();
    // With no selected template, Rename and Delete are disabled; the dictionary list also stays
    // empty and disabled when there is no dictionary interface.
    m_pRename->setEnabled(!name.isEmpty());
    m_pDelete->setEnabled(!name.isEmpty());
    m_pDictionariesLabel->setText(name.isEmpty() ? QStringLiteral("С&ловари шаблона:")
                                                 : QStringLiteral("С&ловари шаблона «%1»:").arg(name));
    IUserDictionaries* dictionaries = m_settings.GetUserDictionaries();
    m_pDictionaries->setEnabled(!name.isEmpty() && dictionaries);
    if (name.isEmpty() || !dictionaries)
        return;
    QStringList connected;
    // Looks up the selected template's connected dictionaries by name. If several items share the
    // name the last one wins, and if none matches every box starts unchecked.
    if (const auto list = m_settings.GetTemplates()) {
        for (short i = 0; i < list->Count(); ++i) {
            if (const auto item = list->Item(i); item && item->Name() == name)
                connected = item->Dictionaries();
        }
    }
    for (const QString& dictionary : dictionaries->List()) {
        auto* item = new QListWidgetItem(dictionary, m_pDictionaries);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(connected.contains(dictionary) ? Qt::Checked : Qt::Unchecked);
    }
    // The placeholder has no flags, so it can be neither checked nor selected.
    if (m_pDictionaries->count() == 0) {
        auto* item = new QListWidgetItem(QStringLiteral("(пользовательских словарей нет)"), m_pDictionaries);
        item->setFlags(Qt::NoItemFlags);
    }
}

void CTemplateEditor::DictionaryToggled(QListWidgetItem* item) {
    ClearError(m_pError);
    IUserDictionaries* dictionaries = m_settings.GetUserDictionaries();
    const QString templateName = Selected();
    if (!dictionaries || templateName.isEmpty())
        return;
    const bool connect = item->checkState() == Qt::Checked;
    const HRESULT hr = dictionaries->Connect(templateName, item->text(), connect);
    // For example, checking a dictionary whose Connect fails shows it unchecked again after the
    // rebuild, since the template's stored list lacks it.
    if (FAILED(hr)) {
        ShowError(m_pError,
                  FailureText(
                      hr, QStringLiteral("Не удалось изменить подключение словаря «%1».").arg(item->text())));
        RefillDictionaries(); // back to what the template has
    }
}

void CTemplateEditor::Create() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    // The callback returns false for each rejected name, and true only once the template exists
    // and the list has been rebuilt to select it.
    m_pNameRow->Ask(QStringLiteral("Имя нового шаблона:"), QString(), [this](const QString& name) {
        if (name.isEmpty()) {
            ShowError(m_pError, QStringLiteral("Введите имя шаблона."));
            return false;
        }
        // The check ignores case: with a template "Base", a new "base" is refused before
        // CreateTemplate is called.
        if (TemplateNames(m_settings).contains(name, Qt::CaseInsensitive)) {
            ShowError(m_pError, QStringLiteral("Шаблон «%1» уже есть.").arg(name));
            return false;
        }
        const HRESULT hr = m_settings.CreateTemplate(name, {});
        // S_FALSE also counts as a refusal and is reported as an existing name.
        if (FAILED(hr) || hr == S_FALSE) {
            ShowError(m_pError,
                      hr == S_FALSE
                          ? QStringLiteral("Шаблон «%1» уже есть.").arg(name)
                          : FailureText(hr, QStringLiteral("Не удалось создать шаблон «%1».").arg(name)));
            return false;
        }
        ClearError(m_pError);
        RefillTemplates(name);
        return true;
    });
}

void CTemplateEditor::Rename() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    const QString from = Selected();
    if (from.isEmpty())
        return;
    // The lambda keeps the name that was selected when the row opened, so the rename applies to it
    // even if the selection changes meanwhile.
    m_pNameRow->Ask(QStringLiteral("Новое имя шаблона:"), from, [this, from](const QString& to) {
        if (to.isEmpty()) {
            ShowError(m_pError, QStringLiteral("Введите имя шаблона."));
            return false;
        }
        // An unchanged name succeeds without calling RenameTemplate. A case-only change such as
        // "Base" to "base" is not equal, so it goes to the settings, which decide on clashes
        // because there is no local duplicate check here.
        if (to == from)
            return true;
        const HRESULT hr = m_settings.RenameTemplate(from, to);
        if (FAILED(hr) || hr == S_FALSE) {
            ShowError(m_pError, hr == S_FALSE
                                    ? QStringLiteral("Шаблон «%1» уже есть.").arg(to)
                                    : FailureText(hr, QStringLiteral("Не удалось переименовать шаблон "
                                                                     "«%1».")
                                                          .arg(from)));
            return false;
        }
        ClearError(m_pError);
        RefillTemplates(to);
        return true;
    });
}

void CTemplateEditor::Delete() {
    ClearError(m_pError);
    m_pNameRow->Cancel();
    const QString name = Selected();
    if (name.isEmpty())
        return;
    m_pConfirm->Ask(
        QStringLiteral("Удалить шаблон «%1»?").arg(name), QStringLiteral("Удалить"), [this, name] {
            const HRESULT hr = m_settings.DeleteTemplate(name);
            // E_FAIL is read as the refusal to delete a direction's last template; other failures
            // get the generic message.
            if (hr == E_FAIL)
                ShowError(m_pError, QStringLiteral("Последний шаблон направления удалить нельзя."));
            else if (FAILED(hr))
                ShowError(m_pError,
                          FailureText(hr, QStringLiteral("Не удалось удалить шаблон «%1».").arg(name)));
            // After a failure the same template stays selected. After success the selection goes
            // to the settings' current template, or to the first row if that name is absent.
            RefillTemplates(FAILED(hr) ? name : m_settings.GetTemplate());
        });
}

} // namespace lingwin::mt::dialogs
