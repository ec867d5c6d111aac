#pragma once

#include <mt/EngineInterfaces.h>

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace lingwin::mt::dialogs {

// The parts of speech and genders an entry can take, with their Russian names.
struct CCodeName {
    const char* code;
    QString name;
};
const std::vector<CCodeName>& PartsOfSpeech();
const std::vector<CCodeName>& Genders();
QString PartOfSpeechName(const QString& code); // the code itself when unknown
QString GenderName(const QString& code);       // empty for an empty code
bool IsNoun(const QString& pos);

// The red line a dialog shows its errors in; hidden while there is none.
QLabel* MakeErrorLabel(QWidget* parent);
void ShowError(QLabel* label, const QString& text);
void ClearError(QLabel* label);

// What to tell the user about a failed engine call: `what` is the dialog's
// own words for the failure; an operation the engine lacks gets its own text.
QString FailureText(HRESULT hr, const QString& what);

// OK and Cancel in Russian, with object names "okButton" and "cancelButton".
QDialogButtonBox* MakeOkCancel(QDialog* dialog, const QString& okText = QStringLiteral("ОК"));
// A single "Закрыть" button ("closeButton") that rejects the dialog.
QDialogButtonBox* MakeCloseBox(QDialog* dialog);
// A button beside a list; Space presses it, Enter does not (see the source).
QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent);
// A list or table with its buttons in a column beside it, at the top; a null
// button leaves a gap between two groups of buttons.
QHBoxLayout* ListWithButtons(QWidget* list, std::initializer_list<QPushButton*> buttons);

// Whether the direction reserves the word already (reserved words ignore letter case).
bool IsReserved(const ITranslationSettings& settings, const QString& word);
// Reserves `word`: S_OK, S_FALSE when it was reserved already, or a failure
// already shown in `error`.
HRESULT AddReserved(ITranslationSettings& settings, const QString& word, QLabel* error);

// The templates of a settings object, in order.
QStringList TemplateNames(const ITranslationSettings& settings);
// The user dictionaries the settings' current template connects.
QStringList ConnectedDictionaries(const ITranslationSettings& settings);

} // namespace lingwin::mt::dialogs
