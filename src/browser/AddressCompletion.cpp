/*
 * Decides when the address box completes. Key presses and deleting edits switch suppression on and
 * off. Each edit change either keeps an earlier tail the user is typing along, or restarts the
 * one-shot timer, and the timer asks CCompletionRules for a tail. m_strLast holds the text after
 * the last completion or attempt, so an unchanged text is not completed twice.
 */
#include "browser/AddressCompletion.h"

namespace lingwin {

CAddressCompletion::EKey CAddressCompletion::Classify(int qtKey, const QString& text) {
    if (qtKey == Qt::Key_Backspace)
        return EKey::Backspace;
    if (qtKey == Qt::Key_Delete)
        return EKey::Delete;
    return text.isEmpty() ? EKey::Other : EKey::Character;
}

void CAddressCompletion::OnKey(EKey key) {
    switch (key) {
    case EKey::Character:
        m_bSuppress = false;
        break;
    case EKey::Backspace:
    case EKey::Delete:
        m_bSuppress = true;
        break;
    case EKey::Other:
        break;
    }
}

CCompletionEdit CAddressCompletion::Show(const QString& text, qsizetype typedLength) {
    return {true, text, typedLength, text.size() - typedLength};
}

bool CAddressCompletion::ShouldComplete(const CEditState& box, EMode mode, CCompletionEdit& edit) {
    const QString& text = box.strText;
    // Clearing m_strLast here lets the same text complete again once suppression ends or the text
    // changes back.
    if (m_bSuppress || text.isEmpty() || text.compare(m_strLast, Qt::CaseInsensitive) == 0) {
        m_strLast.clear();
        return false;
    }
    // A tail lands at the end of the text: while the user edits inside it or
    // holds a selection, adding one would pull the caret away.
    const qsizetype cursor = box.nCursor < 0 ? text.size() : box.nCursor;
    if (cursor != text.size() || box.nSelectionLength != 0)
        return false;
    if (mode == EMode::Typing && text.size() < m_strLast.size() &&
        m_strLast.startsWith(text, Qt::CaseInsensitive)) {
        // Typing along the offered tail keeps it, in the letters the user typed.
        m_strLast = text + m_strLast.mid(text.size());
        edit = Show(m_strLast, text.size());
        return false;
    }
    return true;
}

CCompletionEdit CAddressCompletion::OnEditChange(const CEditState& box) {
    m_timer.Stop();
    CCompletionEdit edit;
    if (ShouldComplete(box, EMode::Typing, edit) && !m_timer.IsActive())
        m_timer.Start(kDelayMs);
    return edit;
}

CCompletionEdit CAddressCompletion::OnTimer(const CEditState& box, const QStringList& typedUrls) {
    m_timer.Stop();
    CCompletionEdit edit;
    if (!ShouldComplete(box, EMode::Timer, edit))
        return edit;
    return Complete(box.strText, typedUrls);
}

CCompletionEdit CAddressCompletion::Complete(const QString& text, const QStringList& typedUrls) {
    m_strLast = text;
    if (text.isEmpty())
        return {};
    const QString tail = m_rules.Completion(text, typedUrls);
    if (tail.isEmpty())
        return {};
    m_strLast = text + tail;
    return Show(m_strLast, text.size());
}

void CAddressCompletion::OnFocusLost() {
    m_timer.Stop();
    m_strLast.clear();
    m_bSuppress = true;
}

} // namespace lingwin
