/*
 * Dialog listing a direction's dictionaries: one system row for the direction itself and one row
 * per user dictionary, with create, rename, delete, connect and open actions. It runs in two
 * modes: bound to one settings object, or with a direction combo box where each choice opens a
 * kernel whose settings replace m_pSettings. Every action clears the error line, works through the
 * settings' user dictionaries, then calls Refill, which rebuilds the list and reselects a named
 * row before UpdateControls decides which buttons apply. Name entry and delete confirmation use
 * inline rows below the list; each action cancels the other row first. Open stores a descriptor in
 * m_chosen and accepts.
 */
#include "mt/dialogs/DictionariesDialog.h"

#include <mt/EngineData.h>

#include "mt/dialogs/DialogSupport.h"
#include "mt/dialogs/InlineRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

namespace {

// Item data roles on column 0. kNameRole holds a user dictionary's name, and kSystemRole marks the
// system row, which carries no name, so an empty SelectedName means either the system row or no
// row.
constexpr int kNameRole = Qt::UserRole;
constexpr int kSystemRole = Qt::UserRole + 1;

} // namespace

CDictionariesDialog::CDictionariesDialog(ITranslationSettings& settings, QWidget* parent)
    : QDialog(parent), m_pSettings(&settings) {
    // In this mode m_pDirections stays null and DirectionChosen is never connected. The list is
    // filled straight from the given settings.
    Build(false);
    Refill(QString());
}

CDictionariesDialog::CDictionariesDialog(IDirections& directions, std::int32_t directionId, QWidget* parent)
    : QDialog(parent), m_pDirections(&directions) {
    Build(true);
    // Index 0 is the fallback when no id is given (0), when opening the kernel fails, or when it
    // returns null. This kernel is local and released when the constructor ends; DirectionChosen
    // opens its own kernel by index.
    int index = 0;
    std::shared_ptr<IKernel> kernel;
    if (directionId != 0 && SUCCEEDED(directions.OpenKernelById(directionId, &kernel)) && kernel)
        index = kernel->GetDirectionIndex();
    for (short i = 0; i < directions.GetDirectionCount(); ++i)
        m_pDirection->addItem(directions.GetDirectionName(i));
    // With no directions the dialog stays empty and shows an error. Returning here also leaves the
    // combo box unconnected.
    if (m_pDirection->count() == 0) {
        ShowError(m_pError, QStringLiteral("Не установлено ни одного направления перевода."));
        Refill(QString());
        return;
    }
    // DirectionChosen is called once directly and the signal is connected only afterwards. The
    // first direction therefore opens exactly once, whether or not setCurrentIndex changes the
    // index.
    m_pDirection->setCurrentIndex(index);
    DirectionChosen(index);
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, &CDictionariesDialog::DirectionChosen);
}

void CDictionariesDialog::Build(bool withDirections) {
    setObjectName(QStringLiteral("dictionariesDialog"));
    setWindowTitle(QStringLiteral("Словари"));
    setModal(true);

    m_pDirection = new QComboBox(this);
    m_pDirection->setObjectName(QStringLiteral("directionBox"));
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("dictionaryList"));
    m_pList->setHeaderLabels({QStringLiteral("Словарь"), QStringLiteral("Вид")});
    // Flat list with no expand decorations. The name column stretches and the kind column fits its
    // text; stretchLastSection is turned off so the kind column does not also take the spare
    // width.
    m_pList->setRootIsDecorated(false);
    m_pList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pConnected = new QCheckBox(QStringLiteral("По&дключён к текущему шаблону"), this);
    m_pConnected->setObjectName(QStringLiteral("connectedCheck"));

    auto* create = MakeButton(QStringLiteral("&Создать..."), "createButton", this);
    auto* rename = MakeButton(QStringLiteral("&Переименовать..."), "renameButton", this);
    auto* remove = MakeButton(QStringLiteral("&Удалить"), "deleteButton", this);
    auto* open = MakeButton(QStringLiteral("&Открыть"), "openButton", this);
    // Open is the default button, so Enter opens the current dictionary, even though MakeButton
    // turned auto-default off for all four buttons.
    open->setDefault(true);
    m_pCreate = create;
    m_pRename = rename;
    m_pDelete = remove;
    m_pOpen = open;
    m_pNameRow = new CNameRow(this);
    m_pConfirm = new CConfirmRow(this);
    m_pError = MakeErrorLabel(this);

    // The nullptr inserts a gap that separates Open from the editing buttons.
    auto* middle = ListWithButtons(m_pList, {open, nullptr, create, rename, remove});

    auto* layout = new QVBoxLayout(this);
    if (withDirections) {
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("&Направление:"), m_pDirection);
        layout->addLayout(form);
    } else {
        // The combo box is still created in settings mode and only hidden, so m_pDirection is
        // never null for the tab order below.
        m_pDirection->hide();
    }
    auto* listLabel = new QLabel(QStringLiteral("С&ловари направления:"), this);
    listLabel->setBuddy(m_pList);
    layout->addWidget(listLabel);
    layout->addLayout(middle, 1);
    layout->addWidget(m_pConnected);
    layout->addWidget(m_pNameRow);
    layout->addWidget(m_pConfirm);
    layout->addWidget(m_pError);
    layout->addWidget(MakeCloseBox(this));
    setMinimumSize(560, 380);
    setTabOrder(m_pDirection, m_pList);
    setTabOrder(m_pList, open);
    setTabOrder(open, create);
    setTabOrder(create, rename);
    setTabOrder(rename, remove);
    setTabOrder(remove, m_pConnected);

    // Changing the current row cancels a pending delete confirmation, which is bound to the name
    // captured when it was asked. The name row is left as it is.
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] {
        m_pConfirm->Cancel();
        UpdateControls();
    });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CDictionariesDialog::Open);
    connect(create, &QPushButton::clicked, this, &CDictionariesDialog::Create);
    connect(rename, &QPushButton::clicked, this, &CDictionariesDialog::Rename);
    connect(remove, &QPushButton::clicked, this, &CDictionariesDialog::Delete);
    connect(open, &QPushButton::clicked, this, &CDictionariesDialog::Open);
    connect(m_pConnected, &QCheckBox::clicked, this, &CDictionariesDialog::ConnectToggled);
}

// Switching direction drops both inline rows and the previous kernel. m_pSettings is cleared
// before the reopen, so a failed open shows an empty list and disabled controls, not the previous
// direction's dictionaries.
void CDictionariesDialog::DirectionChosen(int index) {
    ClearError(m_pError);
    m_pNameRow->Cancel();
    m_pConfirm->Cancel();
    m_kernel.reset();
    m_pSettings = nullptr;
    const HRESULT hr = m_pDirections->OpenKernelByIndex(short(index), &m_kernel);
    if (FAILED(hr) || !m_kernel) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось открыть направление «%1».")
                                                .arg(m_pDirections->GetDirectionName(short(index)))));
    } else {
        // m_pSettings is taken with .get() from the kernel's settings pointer; it is cleared
        // together with m_kernel above.
        m_pSettings = m_kernel->GetSettings().get();
    }
    Refill(QString());
}

IUserDictionaries* CDictionariesDialog::Dictionaries() const {
    // Null when no direction is open or the settings offer no user dictionaries. UpdateControls
    // treats null as "not editable".
    return m_pSettings ? m_pSettings->GetUserDictionaries() : nullptr;
}

// Rebuilds the list from scratch: the system row first, then the user dictionaries in the order
// List() returns them. `select` names a user dictionary to make current. For example,
// Refill("Tech") after creating "Tech" selects its row, while an empty or unmatched name leaves
// the system row current.
void CDictionariesDialog::Refill(const QString& select) {
    m_pList->clear();
    if (!m_pSettings) {
        UpdateControls();
        return;
    }
    const QStringList connected = ConnectedDictionaries(*m_pSettings);
    // The system row shows the direction's name, carries only kSystemRole, and has no kNameRole
    // data.
    auto* system =
        new QTreeWidgetItem(m_pList, {m_pSettings->GetDirectionName(), QStringLiteral("системный")});
    system->setData(0, kSystemRole, true);
    system->setToolTip(0, QStringLiteral("Словарь направления; изменить его нельзя."));
    QTreeWidgetItem* current = system;
    if (IUserDictionaries* dictionaries = Dictionaries()) {
        for (const QString& name : dictionaries->List()) {
            // `connected` is read once per refill. Membership is an exact, case-sensitive match on
            // the name.
            const QString kind = connected.contains(name) ? QStringLiteral("пользовательский, подключён")
                                                          : QStringLiteral("пользовательский");
            auto* item = new QTreeWidgetItem(m_pList, {name, kind});
            item->setData(0, kNameRole, name);
            if (name == select)
                current = item;
        }
    }
    m_pList->setCurrentItem(current);
    UpdateControls();
}

bool CDictionariesDialog::SystemSelected() const {
    const QTreeWidgetItem* item = m_pList->currentItem();
    return item && item->data(0, kSystemRole).toBool();
}

QString CDictionariesDialog::SelectedName() const {
    const QTreeWidgetItem* item = m_pList->currentItem();
    return item ? item->data(0, kNameRole).toString() : QString();
}

void CDictionariesDialog::UpdateControls() {
    // Rename and Delete need a user row and a dictionaries interface, while Open needs any row at
    // all. The connect box also needs a current template name.
    const bool user = !SelectedName().isEmpty();
    const bool editable = Dictionaries() != nullptr;
    m_pCreate->setEnabled(editable);
    m_pRename->setEnabled(editable && user);
    m_pDelete->setEnabled(editable && user);
    m_pOpen->setEnabled(user || SystemSelected());
    const QString templateName = m_pSettings ? m_pSettings->GetTemplate() : QString();
    m_pConnected->setText(templateName.isEmpty()
                              ? QStringLiteral("По&дключён к текущему шаблону")
                              : QStringLiteral("По&дключён к шаблону «%1»").arg(templateName));
    m_pConnected->setEnabled(editable && user && !templateName.isEmpty());
    // The checked state is recomputed from the template's dictionary list, so after a click it
    // reflects what the engine reports rather than the click itself.
    m_pConnected->setChecked(user && m_pSettings &&
                             ConnectedDictionaries(*m_pSettings).contains(SelectedName()));
}

void CDictionariesDialog::Create() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    // The callback returns false on every path that shows an error and true otherwise. Without a
    // dictionaries interface it returns true with no engine call.
    m_pNameRow->Ask(QStringLiteral("Имя нового словаря:"), QString(), [this](const QString& name) {
        IUserDictionaries* dictionaries = Dictionaries();
        if (name.isEmpty()) {
            ShowError(m_pError, QStringLiteral("Введите имя словаря."));
            return false;
        }
        if (!dictionaries)
            return true;
        // Duplicates are caught without regard to case before the engine is called, so "tech" is
        // refused when "Tech" exists.
        if (dictionaries->List().contains(name, Qt::CaseInsensitive)) {
            ShowError(m_pError, QStringLiteral("Словарь «%1» уже есть.").arg(name));
            return false;
        }
        const HRESULT hr = dictionaries->Create(name);
        // S_FALSE passes SUCCEEDED, yet here it is reported as an existing dictionary.
        if (FAILED(hr) || hr == S_FALSE) {
            ShowError(m_pError,
                      hr == S_FALSE
                          ? QStringLiteral("Словарь «%1» уже есть.").arg(name)
                          : FailureText(hr, QStringLiteral("Не удалось создать словарь «%1».").arg(name)));
            return false;
        }
        ClearError(m_pError);
        Refill(name);
        return true;
    });
}

void CDictionariesDialog::Rename() {
    ClearError(m_pError);
    m_pConfirm->Cancel();
    const QString from = SelectedName();
    if (from.isEmpty())
        return;
    // `from` is captured when the row opens, so the rename applies to that dictionary even if the
    // selection moves. An unchanged name returns true with no engine call; the comparison is
    // case-sensitive, so "tech" to "Tech" still reaches the engine.
    m_pNameRow->Ask(QStringLiteral("Новое имя словаря:"), from, [this, from](const QString& to) {
        IUserDictionaries* dictionaries = Dictionaries();
        if (to.isEmpty()) {
            ShowError(m_pError, QStringLiteral("Введите имя словаря."));
            return false;
        }
        if (!dictionaries || to == from)
            return true;
        const HRESULT hr = dictionaries->Rename(from, to);
        if (FAILED(hr) || hr == S_FALSE) {
            // Message priority: S_FALSE means the name is taken; otherwise the engine's
            // LastEntryError text is used if it has any; otherwise FailureText applies.
            const QString reason = dictionaries->LastEntryError();
            ShowError(m_pError, hr == S_FALSE ? QStringLiteral("Словарь «%1» уже есть.").arg(to)
                                : !reason.isEmpty()
                                    ? QStringLiteral("Словарь не переименован: %1").arg(reason)
                                    : FailureText(hr, QStringLiteral("Не удалось переименовать "
                                                                     "словарь «%1».")
                                                          .arg(from)));
            return false;
        }
        ClearError(m_pError);
        Refill(to);
        return true;
    });
}

void CDictionariesDialog::Delete() {
    ClearError(m_pError);
    m_pNameRow->Cancel();
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    // The name is captured for the confirmation. After removal, whether it succeeded or not,
    // Refill with an empty name puts the selection back on the system row.
    m_pConfirm->Ask(
        QStringLiteral("Удалить словарь «%1» со всеми статьями?").arg(name), QStringLiteral("Удалить"),
        [this, name] {
            const HRESULT hr = Dictionaries()->Remove(name);
            if (FAILED(hr))
                ShowError(m_pError,
                          FailureText(hr, QStringLiteral("Не удалось удалить словарь «%1».").arg(name)));
            Refill(QString());
        });
}

// `connect` is the check box's new state, and the template is read at the moment of the click.
// Refill(name) updates the kind column and resets the box from the engine, so after a failure the
// box shows the real state again.
void CDictionariesDialog::ConnectToggled(bool connect) {
    ClearError(m_pError);
    const QString name = SelectedName();
    IUserDictionaries* dictionaries = Dictionaries();
    if (name.isEmpty() || !dictionaries || !m_pSettings)
        return;
    const HRESULT hr = dictionaries->Connect(m_pSettings->GetTemplate(), name, connect);
    if (FAILED(hr))
        ShowError(m_pError,
                  FailureText(hr, QStringLiteral("Не удалось изменить подключение словаря «%1».").arg(name)));
    Refill(name);
}

// Double-clicking a row also arrives here. The system dictionary gets number 0 and the direction's
// name; a user dictionary gets the number the interface assigns. m_chosen is set only on these
// paths, so a dialog closed another way leaves Chosen() null.
void CDictionariesDialog::Open() {
    ClearError(m_pError);
    if (SystemSelected()) {
        m_chosen = std::make_shared<CDictionaryDescriptor>(0, m_pSettings->GetDirectionName());
    } else {
        const QString name = SelectedName();
        if (name.isEmpty() || !Dictionaries())
            return;
        m_chosen = std::make_shared<CDictionaryDescriptor>(Dictionaries()->Number(name), name);
    }
    accept();
}

} // namespace lingwin::mt::dialogs
