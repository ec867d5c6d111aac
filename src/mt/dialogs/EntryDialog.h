#pragma once

#include <mt/EngineInterfaces.h>

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace lingwin::mt::dialogs {

class CFormsEditor;

// What the entry dialog starts from.
struct CEntrySetup {
    CUserEntry entry;             // the fields to show; a word alone looks its entry up
    QStringList dictionaries;     // the user dictionaries to offer, in order
    QString dictionary;           // the one chosen at first (empty: the first offered)
    bool fixedDictionary = false; // the dictionary editor's: no choice
    long accessLevel = 0;         // 0 beginner; from 1 on the explicit forms too
    QString templateName;         // a dictionary created here is connected to it
    // Editing an entry of the dictionary editor: a changed word or part of
    // speech replaces the entry instead of adding a second one.
    bool replaceEntry = false;
};

// A user dictionary entry: word, part of speech, translation, the gender of
// nouns, the words of the pair each side inflects like (proposed by the
// engine, or the user's) and, for specialists, the forms that gives and
// explicit forms. OK stores it in the chosen
// dictionary; a refusal is shown in the dialog, which stays open.
class CEntryDialog : public QDialog {
    Q_OBJECT
public:
    CEntryDialog(IUserDictionaries* dictionaries, CEntrySetup setup, QWidget* parent = nullptr);

    void accept() override;
    // Brings the proposals and the forms table up to date now (they follow
    // the fields after a short pause).
    void Refresh() { RefreshForms(); }
    CUserEntry Entry() const;
    QString Dictionary() const;

private:
    void FillDictionaries(const QString& select);
    void ShowEntry(const CUserEntry& entry);
    void LoadExisting(); // shows the chosen dictionary's entry for the word, if any
    void UpdateGender();
    void CreateDictionary();
    // Asks the engine for the like words it proposes and the forms they give.
    void RefreshForms();
    void ScheduleRefresh();
    QWidget* MakeNoDictionaryRow();

    IUserDictionaries* m_pDictionaries;
    CEntrySetup m_setup;
    CUserEntry m_original; // the entry shown for editing, if any
    QLineEdit* m_pWord = nullptr;
    QComboBox* m_pPos = nullptr;
    QLineEdit* m_pTarget = nullptr;
    QLabel* m_pGenderLabel = nullptr;
    QComboBox* m_pGender = nullptr;
    QComboBox* m_pDictionary = nullptr;
    QLineEdit* m_pLikeSource = nullptr;
    QLineEdit* m_pLikeTarget = nullptr;
    QString m_strProposedSource, m_strProposedTarget; // what the engine last proposed
    QTimer* m_pRefresh = nullptr;
    QPushButton* m_pOk = nullptr;
    bool m_bUnavailable = false; // the direction's pair cannot take entries
    QGroupBox* m_pFormsGroup = nullptr;
    CFormsEditor* m_pForms = nullptr;
    QWidget* m_pNoDictionary = nullptr;
    QLabel* m_pError = nullptr;
};

// The entry dialog for a word of the settings' direction: the dictionaries the
// current template connects come first.
std::unique_ptr<CEntryDialog> MakeEntryDialog(ITranslationSettings& settings, const QString& word,
                                              QWidget* parent);

} // namespace lingwin::mt::dialogs
