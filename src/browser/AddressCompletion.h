#pragma once

#include "browser/CompletionRules.h"

#include <QString>
#include <QStringList>

namespace lingwin {

// The one-shot timer that lets the user pause before the address box
// completes. The window backs it with a real timer and calls
// CAddressCompletion::OnTimer when it fires; tests fire it by hand.
class ICompletionTimer {
public:
    virtual ~ICompletionTimer() = default;
    virtual void Start(int msec) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// The address box's edit field as the user left it.
struct CEditState {
    QString strText;
    qsizetype nCursor = -1;         // caret position; -1 stands for the end
    qsizetype nSelectionLength = 0; // 0 when nothing is selected
};

// A change for the window to make in the edit field: the new text, with the
// added tail selected so that typing on simply replaces it.
struct CCompletionEdit {
    bool bApply = false;
    QString strText;
    qsizetype nSelectionStart = 0;
    qsizetype nSelectionLength = 0;
    bool operator==(const CCompletionEdit&) const = default;
};

// Inline completion of the address box. The window reports what the user does
// and applies the edits it gets back; the text it sets itself must not be
// reported as an edit change. Completion waits for a pause in typing, keeps
// quiet after deleting edits (Backspace, Delete, cut, paste, clear) and after
// the box loses focus, and resumes with the next typed character.
class CAddressCompletion {
public:
    static constexpr int kDelayMs = 500;

    enum class EKey {
        Character, // anything that types a character
        Backspace,
        Delete,
        Other, // moves, modifiers: no effect
    };
    // The key of a key press, from its Qt::Key code and the text it types.
    static EKey Classify(int qtKey, const QString& text);

    CAddressCompletion(const CCompletionRules& rules, ICompletionTimer& timer)
        : m_rules(rules), m_timer(timer) {}

    void OnKey(EKey key);
    // Cut, paste or clear in the edit field.
    void OnDeletingEdit() { m_bSuppress = true; }
    // The user changed the text. May keep an earlier completion at once when
    // the user types along it; otherwise (re)starts the timer when completion
    // is due.
    CCompletionEdit OnEditChange(const CEditState& box);
    // The timer fired: completes the text against the typed-address list.
    CCompletionEdit OnTimer(const CEditState& box, const QStringList& typedUrls);
    // Focus left the box, or the box goes away.
    void OnFocusLost();

    bool IsSuppressed() const { return m_bSuppress; }
    const QString& LastCompletion() const { return m_strLast; }

private:
    enum class EMode { Typing, Timer };
    bool ShouldComplete(const CEditState& box, EMode mode, CCompletionEdit& edit);
    CCompletionEdit Complete(const QString& text, const QStringList& typedUrls);
    static CCompletionEdit Show(const QString& text, qsizetype typedLength);

    const CCompletionRules& m_rules;
    ICompletionTimer& m_timer;
    bool m_bSuppress = true; // nothing is completed before the first typed character
    QString m_strLast;       // the text the box held after the last completion (or try)
};

} // namespace lingwin
