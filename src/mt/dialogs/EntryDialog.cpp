/*
 * Edits one user-dictionary entry: the word, its part of speech, the translation, the gender of
 * nouns, the words each side inflects like, and for specialists the explicit forms. Field edits
 * restart a 300 ms single-shot timer, so a burst of typing produces one RefreshForms call. That
 * call asks the engine, through PreviewEntry, to propose like words and generate forms. Proposals
 * fill only the like fields the user left blank, and they are remembered so a later change of word
 * can replace them. OK validates, stores the entry with AddEntry, and in replace mode removes the
 * old entry whose key changed.
 */
#include "mt/dialogs/EntryDialog.h"

#include "mt/dialogs/DialogSupport.h"
#include "mt/dialogs/FormsEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

namespace {

// The name both offered by the create button and given to the dictionary that CreateDictionary
// makes.
const QString kDefaultDictionary = QStringLiteral("Пользовательский");

} // namespace

CEntryDialog::CEntryDialog(IUserDictionaries* dictionaries, CEntrySetup setup, QWidget* parent)
    : QDialog(parent), m_pDictionaries(dictionaries), m_setup(std::move(setup)) {
    setObjectName(QStringLiteral("entryDialog"));
    setWindowTitle(QStringLiteral("Статья словаря"));
    setModal(true);

    m_pWord = new QLineEdit(this);
    m_pWord->setObjectName(QStringLiteral("wordEdit"));
    m_pPos = new QComboBox(this);
    m_pPos->setObjectName(QStringLiteral("posBox"));
    // Each item carries its code as data; Entry and IsNoun read the code, not the visible name.
    for (const CCodeName& pos : PartsOfSpeech())
        m_pPos->addItem(pos.name, QLatin1String(pos.code));
    m_pTarget = new QLineEdit(this);
    m_pTarget->setObjectName(QStringLiteral("translationEdit"));
    m_pGender = new QComboBox(this);
    m_pGender->setObjectName(QStringLiteral("genderBox"));
    for (const CCodeName& gender : Genders())
        m_pGender->addItem(gender.name, QLatin1String(gender.code));
    m_pLikeSource = new QLineEdit(this);
    m_pLikeSource->setObjectName(QStringLiteral("likeSourceEdit"));
    m_pLikeSource->setToolTip(QStringLiteral("Слово словаря пары той же части речи, по образцу которого "
                                             "изменяется слово. Пусто: по правилам языка или по слову, "
                                             "которое предложит программа."));
    m_pLikeTarget = new QLineEdit(this);
    m_pLikeTarget->setObjectName(QStringLiteral("likeTargetEdit"));
    m_pLikeTarget->setToolTip(QStringLiteral("Слово словаря пары той же части речи, по образцу которого "
                                             "изменяется перевод."));
    m_pDictionary = new QComboBox(this);
    m_pDictionary->setObjectName(QStringLiteral("dictionaryBox"));
    // A fixed dictionary is shown but cannot be changed; FillDictionaries then offers exactly the
    // setup list.
    m_pDictionary->setEnabled(!m_setup.fixedDictionary);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Слово:"), m_pWord);
    form->addRow(QStringLiteral("&Часть речи:"), m_pPos);
    form->addRow(QStringLiteral("&Перевод:"), m_pTarget);
    form->addRow(QStringLiteral("&Род:"), m_pGender);
    // Kept so UpdateGender can hide the label together with the gender box for non-nouns.
    m_pGenderLabel = qobject_cast<QLabel*>(form->labelForField(m_pGender));
    form->addRow(QStringLiteral("Слово изменяется &как:"), m_pLikeSource);
    form->addRow(QStringLiteral("Перевод изменяется к&ак:"), m_pLikeTarget);
    form->addRow(QStringLiteral("Сл&оварь:"), m_pDictionary);

    // Created in the order Tab goes through them.
    m_pNoDictionary = MakeNoDictionaryRow();
    m_pForms = new CFormsEditor(this);
    m_pFormsGroup = new QGroupBox(QStringLiteral("Формы"), this);
    m_pFormsGroup->setObjectName(QStringLiteral("formsGroup"));
    auto* formsLayout = new QVBoxLayout(m_pFormsGroup);
    formsLayout->addWidget(m_pForms);
    // The specialist's level: the beginner sees the words only.
    m_pFormsGroup->setVisible(m_setup.accessLevel >= 1);

    m_pError = MakeErrorLabel(this);
    auto* buttons = MakeOkCancel(this);
    // Relies on MakeOkCancel naming its OK button okButton; m_pOk is used only to disable OK when
    // the pair is unavailable.
    m_pOk = buttons->findChild<QPushButton*>(QStringLiteral("okButton"));
    m_pRefresh = new QTimer(this);
    // Single-shot, so each start restarts the 300 ms wait instead of queuing more refreshes.
    m_pRefresh->setSingleShot(true);
    m_pRefresh->setInterval(300);
    connect(m_pRefresh, &QTimer::timeout, this, &CEntryDialog::RefreshForms);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pNoDictionary);
    layout->addWidget(m_pFormsGroup, 1);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);
    setMinimumWidth(m_setup.accessLevel >= 1 ? 520 : 380);

    connect(m_pPos, &QComboBox::currentIndexChanged, this, &CEntryDialog::UpdateGender);
    connect(m_pPos, &QComboBox::currentIndexChanged, this, &CEntryDialog::ScheduleRefresh);
    connect(m_pGender, &QComboBox::currentIndexChanged, this, &CEntryDialog::ScheduleRefresh);
    for (QLineEdit* edit : {m_pWord, m_pTarget, m_pLikeSource, m_pLikeTarget})
        connect(edit, &QLineEdit::textEdited, this, &CEntryDialog::ScheduleRefresh);
    // FillDictionaries blocks this signal while it refills the box, so only a user's choice of
    // dictionary triggers a lookup.
    connect(m_pDictionary, &QComboBox::currentIndexChanged, this, &CEntryDialog::LoadExisting);

    // ShowEntry runs before FillDictionaries because LoadExisting needs both the word field and
    // the dictionary box filled.
    ShowEntry(m_setup.entry);
    FillDictionaries(m_setup.dictionary);
    // A word alone: show its entry when the dictionary has one.
    if (m_setup.entry.target.isEmpty())
        LoadExisting();
    else
        m_original = m_setup.entry;
    (m_pWord->text().isEmpty() ? m_pWord : m_pTarget)->setFocus();
    // A pair that cannot take entries says so before anything is typed.
    const QString unavailable = m_pDictionaries ? m_pDictionaries->Unavailable() : QString();
    // When the pair cannot take entries, OK is disabled and m_bUnavailable stops every later
    // refresh, so no refresh is scheduled here.
    if (!unavailable.isEmpty()) {
        ShowError(m_pError, unavailable);
        m_bUnavailable = true;
        m_pOk->setEnabled(false);
    } else {
        ScheduleRefresh();
    }
}

void CEntryDialog::ScheduleRefresh() {
    m_pRefresh->start();
}

void CEntryDialog::RefreshForms() {
    // Stopped so that a direct call from accept or Refresh is not followed by the same refresh
    // once the timer fires.
    m_pRefresh->stop();
    if (!m_pDictionaries || m_bUnavailable)
        return;
    CUserEntry e = Entry();
    // A proposal follows the word: made again unless the user chose another.
    if (e.likeSource == m_strProposedSource)
        e.likeSource.clear();
    if (e.likeTarget == m_strProposedTarget)
        e.likeTarget.clear();
    // With no word or no translation, nothing can be generated, so only the generated forms are
    // cleared.
    if (e.source.isEmpty() || e.target.isEmpty()) {
        m_pForms->SetGenerated({});
        return;
    }
    // A copy taken before PreviewEntry fills e in, so the steps below can tell which like fields
    // the engine supplied.
    const CUserEntry asked = e;
    // The first look into a pair's paradigms may read its dictionaries.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const HRESULT hr = m_pDictionaries->PreviewEntry(&e);
    QApplication::restoreOverrideCursor();
    // A pair without previews leaves the error and the forms table as they were.
    if (hr == E_NOTIMPL)
        return;
    if (FAILED(hr)) {
        ShowError(m_pError, m_pDictionaries->LastEntryError());
        m_pForms->SetGenerated({});
        return;
    }
    ClearError(m_pError);
    // Proposals overwrite only the like fields that were sent empty, and they are stored for the
    // comparison above.
    if (asked.likeSource.isEmpty()) {
        m_strProposedSource = e.likeSource;
        m_pLikeSource->setText(e.likeSource);
    }
    if (asked.likeTarget.isEmpty()) {
        m_strProposedTarget = e.likeTarget;
        m_pLikeTarget->setText(e.likeTarget);
    }
    // The gender of a noun is that of the word it inflects like.
    if (IsNoun(e.pos) && !e.gender.isEmpty() && e.gender != m_pGender->currentData().toString()) {
        // Blocked so that setting the gender does not schedule another refresh and loop.
        const QSignalBlocker block(m_pGender);
        int index = m_pGender->findData(e.gender);
        // A gender code the box lacks is added with its name, as ShowEntry does.
        if (index < 0) {
            m_pGender->addItem(GenderName(e.gender), e.gender);
            index = m_pGender->count() - 1;
        }
        m_pGender->setCurrentIndex(index);
    }
    QStringList generated;
    // Form lines are tab-separated and begin with the side, s or t. Only the lines of a side that
    // has a like word are treated as generated.
    for (const QString& line : e.forms) {
        const QString side = line.section(QLatin1Char('\t'), 0, 0);
        if ((side == QLatin1String("s") && !e.likeSource.isEmpty()) ||
            (side == QLatin1String("t") && !e.likeTarget.isEmpty()))
            generated << line;
    }
    m_pForms->SetGenerated(generated);
}

QWidget* CEntryDialog::MakeNoDictionaryRow() {
    auto* row = new QWidget(this);
    auto* text = new QLabel(QStringLiteral("Пользовательских словарей пока нет."), row);
    auto* create = MakeButton(QStringLiteral("Создать словарь «%1»").arg(kDefaultDictionary),
                              "createDictionaryButton", row);
    // The row is visible only when m_pDictionaries is set, which CreateDictionary relies on.
    connect(create, &QPushButton::clicked, this, &CEntryDialog::CreateDictionary);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text, 1);
    layout->addWidget(create);
    return row;
}

void CEntryDialog::FillDictionaries(const QString& select) {
    const QSignalBlocker block(m_pDictionary);
    m_pDictionary->clear();
    // Setup dictionaries come first in their order, then any other existing ones are appended. For
    // example, setup A and Gone with existing B and A gives A, B.
    QStringList names = m_setup.dictionaries;
    if (m_pDictionaries && !m_setup.fixedDictionary) {
        // A template may still name a dictionary that is gone: only existing ones are offered.
        const QStringList existing = m_pDictionaries->List();
        names.removeIf([&](const QString& name) { return !existing.contains(name); });
        for (const QString& name : existing) {
            if (!names.contains(name))
                names << name;
        }
    }
    m_pDictionary->addItems(names);
    // A name that is not in the list is ignored, and the first entry added stays current.
    if (!select.isEmpty() && names.contains(select))
        m_pDictionary->setCurrentIndex(int(names.indexOf(select)));
    // The create row appears only when an interface exists but offers nothing; without the
    // interface only the error is shown.
    m_pNoDictionary->setVisible(names.isEmpty() && m_pDictionaries);
    if (!m_pDictionaries)
        ShowError(m_pError, QStringLiteral("В этом модуле перевода нет пользовательских словарей."));
}

void CEntryDialog::ShowEntry(const CUserEntry& entry) {
    m_pWord->setText(entry.source);
    // Empty codes default to noun n and masculine m; a part of speech not in the list falls back
    // to the first item.
    const int pos = m_pPos->findData(entry.pos.isEmpty() ? QStringLiteral("n") : entry.pos);
    m_pPos->setCurrentIndex(pos < 0 ? 0 : pos);
    m_pTarget->setText(entry.target);
    const QString gender = entry.gender.isEmpty() ? QStringLiteral("m") : entry.gender;
    int index = m_pGender->findData(gender);
    if (index < 0) { // "nt", "mf": kept as they were
        m_pGender->addItem(GenderName(gender), gender);
        index = m_pGender->count() - 1;
    }
    m_pGender->setCurrentIndex(index);
    // The forms of a side that inflects like a word are made again from it.
    QStringList own;
    // Lines of a side with a like word are left out here, because RefreshForms generates them
    // again; only explicit forms go into the editable list.
    for (const QString& line : entry.forms) {
        const QString side = line.section(QLatin1Char('\t'), 0, 0);
        if (!(side == QLatin1String("s") && !entry.likeSource.isEmpty()) &&
            !(side == QLatin1String("t") && !entry.likeTarget.isEmpty()))
            own << line;
    }
    m_pForms->SetForms(own);
    m_pLikeSource->setText(entry.likeSource);
    m_pLikeTarget->setText(entry.likeTarget);
    // Cleared so that like words loaded from an entry count as the user's own and are sent to the
    // engine as given.
    m_strProposedSource.clear();
    m_strProposedTarget.clear();
    UpdateGender();
}

void CEntryDialog::LoadExisting() {
    if (!m_pDictionaries || Dictionary().isEmpty())
        return;
    const QString word = m_pWord->text().trimmed();
    if (word.isEmpty())
        return;
    // An exact match wins and stops the search; otherwise the first case-insensitive match is
    // used. With entries Bank then bank and the word bank, Bank is held until bank matches
    // exactly. found points into entries, so it is used before the vector goes out of scope.
    const std::vector<CUserEntry> entries = m_pDictionaries->Entries(Dictionary());
    const CUserEntry* found = nullptr;
    for (const CUserEntry& entry : entries) {
        if (entry.source == word) {
            found = &entry;
            break;
        }
        if (!found && entry.source.compare(word, Qt::CaseInsensitive) == 0)
            found = &entry;
    }
    if (found) {
        m_original = *found;
        ShowEntry(*found);
    }
}

void CEntryDialog::UpdateGender() {
    const bool noun = IsNoun(m_pPos->currentData().toString());
    m_pGender->setVisible(noun);
    if (m_pGenderLabel)
        m_pGenderLabel->setVisible(noun);
}

void CEntryDialog::CreateDictionary() {
    ClearError(m_pError);
    HRESULT hr = m_pDictionaries->Create(kDefaultDictionary);
    if (FAILED(hr)) {
        ShowError(m_pError, FailureText(hr, QStringLiteral("Не удалось создать словарь.")));
        return;
    }
    // Prepended so that FillDictionaries keeps the new dictionary first even when the setup list
    // names others.
    m_setup.dictionaries.prepend(kDefaultDictionary);
    FillDictionaries(kDefaultDictionary);
    if (!m_setup.templateName.isEmpty()) {
        hr = m_pDictionaries->Connect(m_setup.templateName, kDefaultDictionary, true);
        // If connecting fails, the dictionary still stays created and selected; only the error is
        // shown.
        if (FAILED(hr))
            ShowError(m_pError,
                      FailureText(hr, QStringLiteral("Словарь создан, но не подключён к шаблону «%1».")
                                          .arg(m_setup.templateName)));
    }
    m_pTarget->setFocus();
}

QString CEntryDialog::Dictionary() const {
    return m_pDictionary->currentText();
}

CUserEntry CEntryDialog::Entry() const {
    CUserEntry entry;
    entry.source = m_pWord->text().trimmed();
    entry.pos = m_pPos->currentData().toString();
    entry.target = m_pTarget->text().trimmed();
    // Gender is stored only for nouns; other parts of speech get an empty gender.
    if (IsNoun(entry.pos))
        entry.gender = m_pGender->currentData().toString();
    entry.likeSource = m_pLikeSource->text().trimmed();
    entry.likeTarget = m_pLikeTarget->text().trimmed();
    // A beginner does not see the forms; an entry keeps the explicit ones it had.
    if (m_setup.accessLevel >= 1) {
        entry.forms = m_pForms->Forms();
    } else {
        // A beginner's entry keeps only the explicit forms of the entry shown for editing, leaving
        // out the sides that inflect like a word, just as ShowEntry does.
        for (const QString& line : m_original.forms) {
            const QString side = line.section(QLatin1Char('\t'), 0, 0);
            if (!(side == QLatin1String("s") && !m_original.likeSource.isEmpty()) &&
                !(side == QLatin1String("t") && !m_original.likeTarget.isEmpty()))
                entry.forms << line;
        }
    }
    return entry;
}

void CEntryDialog::accept() {
    ClearError(m_pError);
    if (!m_pDictionaries) {
        ShowError(m_pError, QStringLiteral("В этом модуле перевода нет пользовательских словарей."));
        return;
    }
    if (Dictionary().isEmpty()) {
        ShowError(m_pError, QStringLiteral("Сначала создайте пользовательский словарь."));
        return;
    }
    // A proposal made for the word as it was before the last keystroke would not fit it.
    if (m_pRefresh->isActive())
        RefreshForms();
    const CUserEntry entry = Entry();
    if (entry.source.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Введите слово."));
        m_pWord->setFocus();
        return;
    }
    if (entry.target.isEmpty()) {
        ShowError(m_pError, QStringLiteral("Введите перевод."));
        m_pTarget->setFocus();
        return;
    }
    // Asked again at save time, not taken from the m_bUnavailable flag set in the constructor.
    const QString unavailable = m_pDictionaries->Unavailable();
    if (!unavailable.isEmpty()) {
        ShowError(m_pError, unavailable);
        return;
    }
    if (m_setup.accessLevel >= 1) {
        // Form problems are checked only when the forms editor is visible.
        const QString problem = m_pForms->Problem();
        if (!problem.isEmpty()) {
            ShowError(m_pError, problem);
            m_pForms->setFocus();
            return;
        }
    }
    const HRESULT hr = m_pDictionaries->AddEntry(Dictionary(), entry);
    if (FAILED(hr)) {
        const QString reason = m_pDictionaries->LastEntryError();
        // The engine's own reason is preferred; the fallback lists the characters a word and
        // translation must not contain.
        ShowError(m_pError,
                  reason.isEmpty()
                      ? FailureText(hr, QStringLiteral("Словарь не принял статью. В слове и переводе не "
                                                       "должно быть знаков < > \\ @ ^ $ / { } [ ] # * &."))
                      : QStringLiteral("Словарь не принял статью: %1").arg(reason));
        return;
    }
    // Replace mode removes the old entry only after the new one was stored, and only when the word
    // or part of speech changed. An unchanged key removes nothing.
    if (m_setup.replaceEntry && !m_original.source.isEmpty() &&
        (m_original.source != entry.source || m_original.pos != entry.pos))
        m_pDictionaries->RemoveEntry(Dictionary(), m_original.source, m_original.pos);
    QDialog::accept();
}

std::unique_ptr<CEntryDialog> MakeEntryDialog(ITranslationSettings& settings, const QString& word,
                                              QWidget* parent) {
    CEntrySetup setup;
    // The entry is left without a translation, so the constructor looks the word up in the chosen
    // dictionary.
    setup.entry.source = word.trimmed();
    setup.dictionaries = ConnectedDictionaries(settings);
    setup.accessLevel = settings.GetAccessLevel();
    setup.templateName = settings.GetTemplate();
    return std::make_unique<CEntryDialog>(settings.GetUserDictionaries(), std::move(setup), parent);
}

} // namespace lingwin::mt::dialogs
