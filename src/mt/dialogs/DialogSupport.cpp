/*
 * Shared helpers for the engine's dialogs: code-to-name tables for parts of speech and genders, an
 * error label that appears and disappears with its text, builders for buttons and layouts, and
 * small wrappers over the translation settings for reserved words and templates. The code tables
 * are function-local statics built on the first call and returned by reference, so every caller
 * shares one list. The error helpers form a set: MakeErrorLabel creates a hidden label, ShowError
 * fills it and shows it only for non-empty text, and ClearError empties and hides it.
 */
#include "mt/dialogs/DialogSupport.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lingwin::mt::dialogs {

const std::vector<CCodeName>& PartsOfSpeech() {
    static const std::vector<CCodeName> list = {
        {"n", QStringLiteral("Существительное")}, {"np", QStringLiteral("Имя собственное")},
        {"vblex", QStringLiteral("Глагол")},      {"adj", QStringLiteral("Прилагательное")},
        {"adv", QStringLiteral("Наречие")},
    };
    return list;
}

const std::vector<CCodeName>& Genders() {
    static const std::vector<CCodeName> list = {
        {"m", QStringLiteral("мужской")},
        {"f", QStringLiteral("женский")},
        {"n", QStringLiteral("средний")},
    };
    return list;
}

namespace {

// Linear search that compares the code with each entry's Latin-1 code. An unknown code comes back
// unchanged, and so does an empty one, which is how GenderName("") yields an empty string.
QString NameOf(const std::vector<CCodeName>& list, const QString& code) {
    for (const CCodeName& item : list) {
        if (code == QLatin1String(item.code))
            return item.name;
    }
    return code;
}

} // namespace

QString PartOfSpeechName(const QString& code) {
    return NameOf(PartsOfSpeech(), code);
}

QString GenderName(const QString& code) {
    // Two aliases are handled before the table lookup. "nt" maps to the table's "n" entry, and
    // "mf" gets a name the table does not hold; every other code goes through the plain lookup.
    if (code == QLatin1String("nt"))
        return NameOf(Genders(), QStringLiteral("n"));
    if (code == QLatin1String("mf"))
        return QStringLiteral("общий");
    return NameOf(Genders(), code);
}

bool IsNoun(const QString& pos) {
    // Both common ("n") and proper ("np") nouns count. The editor uses this to decide whether a
    // gender cell applies.
    return pos == QLatin1String("n") || pos == QLatin1String("np");
}

QLabel* MakeErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorLabel"));
    label->setWordWrap(true);
    // Plain-text format keeps markup inside messages, which can embed user-typed names, from being
    // rendered.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    // The colour is set through the palette's WindowText role. The label starts hidden until
    // ShowError gives it text.
    palette.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    label->setPalette(palette);
    label->hide();
    return label;
}

void ShowError(QLabel* label, const QString& text) {
    label->setText(text);
    // Visibility follows the text, so an empty string both clears and hides the label.
    label->setVisible(!text.isEmpty());
}

void ClearError(QLabel* label) {
    ShowError(label, QString());
}

QString FailureText(HRESULT hr, const QString& what) {
    // Only E_NOTIMPL gets the extra sentence; every other code returns `what` unchanged.
    if (hr == E_NOTIMPL)
        return what + QStringLiteral(" Эта операция пока недоступна в модуле перевода.");
    return what;
}

QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    // Not a default candidate: Enter in a list or a field of the dialog must
    // not press whichever button happens to come first.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* ListWithButtons(QWidget* list, std::initializer_list<QPushButton*> buttons) {
    auto* side = new QVBoxLayout;
    // A null entry becomes a 12-pixel gap. The trailing stretch keeps the buttons at the top, and
    // stretch factor 1 gives the list all spare width.
    for (QPushButton* button : buttons) {
        if (button)
            side->addWidget(button);
        else
            side->addSpacing(12);
    }
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    row->addLayout(side);
    return row;
}

QDialogButtonBox* MakeOkCancel(QDialog* dialog, const QString& okText) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    // OK is the default button, so Enter accepts the dialog; the MakeButton buttons opt out of
    // becoming default so they never take this over.
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QDialogButtonBox* MakeCloseBox(QDialog* dialog) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* close = box->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    // Close is not auto-default, so Enter does not close the dialog; only the rejected signal is
    // wired.
    close->setAutoDefault(false);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

bool IsReserved(const ITranslationSettings& settings, const QString& word) {
    // Fetches the whole reserved list on each call and tests membership without regard to letter
    // case.
    return settings.GetReservedWords().contains(word, Qt::CaseInsensitive);
}

HRESULT AddReserved(ITranslationSettings& settings, const QString& word, QLabel* error) {
    // Returns S_FALSE for an already reserved word without calling the engine and without showing
    // an error. Otherwise the engine's result is returned as is, and only a failure puts text into
    // `error`.
    if (IsReserved(settings, word))
        return S_FALSE;
    const HRESULT hr = settings.AddReservedWord(word);
    if (FAILED(hr))
        ShowError(error, FailureText(hr, QStringLiteral("Не удалось зарезервировать слово «%1».").arg(word)));
    return hr;
}

QStringList TemplateNames(const ITranslationSettings& settings) {
    QStringList names;
    // A null template list yields an empty result. Null items are skipped, so there can be fewer
    // names than Count().
    if (const auto list = settings.GetTemplates()) {
        for (short i = 0; i < list->Count(); ++i) {
            if (const auto item = list->Item(i))
                names << item->Name();
        }
    }
    return names;
}

QStringList ConnectedDictionaries(const ITranslationSettings& settings) {
    // The first template whose name equals the current one supplies the dictionaries. A missing
    // list or no match gives an empty list.
    const QString current = settings.GetTemplate();
    if (const auto list = settings.GetTemplates()) {
        for (short i = 0; i < list->Count(); ++i) {
            const auto item = list->Item(i);
            if (item && item->Name() == current)
                return item->Dictionaries();
        }
    }
    return {};
}

} // namespace lingwin::mt::dialogs
