/*
 * Keeps the document title and builds the frame caption from it and the application title in the
 * string table. TitleChanged is emitted only when the title actually changes.
 */
#include "app/LingwinDoc.h"

#include <lingwin/StringTable.h>

namespace lingwin {

void CLingwinDoc::SetTitle(const QString& title) {
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    Q_EMIT TitleChanged(FrameCaption());
}

QString CLingwinDoc::FrameCaption() const {
    const QString app = LoadString(IDR_APP_TITLE);
    return m_strTitle.isEmpty() ? app : m_strTitle + QStringLiteral(" - ") + app;
}

bool CLingwinDoc::CanCloseFrame(CFrameFlags& flags) const {
    // A refused close is recorded in the flags as pending, and the loading flag is cleared.
    if (flags.m_bTranslating || flags.m_bLoading) {
        flags.m_bLoading = false;
        flags.m_bClosePending = true;
        return false;
    }
    return true;
}

void CLingwinDoc::OnTemplateChanged(long directionId, const QString& name, long currentDirectionId,
                                    const QString& currentTemplate) {
    // The flag is only ever set here, never cleared. Changes to any other direction or template
    // are ignored.
    if (directionId == currentDirectionId && name == currentTemplate)
        m_bTemplateChanged = true;
}

} // namespace lingwin
