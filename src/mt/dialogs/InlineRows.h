#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lingwin::mt::dialogs {

// A row inside a dialog that asks for a name (new or renamed dictionary or
// template) without opening another window. Enter saves, Esc hides the row.
class CNameRow : public QWidget {
    Q_OBJECT
public:
    explicit CNameRow(QWidget* parent = nullptr);

    // Shows the row; `onSave` gets the trimmed name and returns whether the
    // row may close (a refused name keeps it open for another try).
    void Ask(const QString& prompt, const QString& initial, std::function<bool(const QString&)> onSave);
    void Cancel();
    QLineEdit* Edit() const { return m_pEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Save();

    QLabel* m_pPrompt = nullptr;
    QLineEdit* m_pEdit = nullptr;
    std::function<bool(const QString&)> m_onSave;
};

// A question with two buttons inside the dialog, for confirming deletions.
class CConfirmRow : public QWidget {
    Q_OBJECT
public:
    explicit CConfirmRow(QWidget* parent = nullptr);

    void Ask(const QString& question, const QString& yesText, std::function<void()> onYes);
    void Cancel();

private:
    QLabel* m_pQuestion = nullptr;
    QPushButton* m_pYes = nullptr;
    std::function<void()> m_onYes;
};

} // namespace lingwin::mt::dialogs
