#pragma once

#include <QObject>
#include <QString>

namespace lingwin {

// The state of the main window that decides whether it may close now.
struct CFrameFlags {
    bool m_bLoading = false;     // the source pane is loading a page
    bool m_bTranslating = false; // a translation run is active
    bool m_bClosePending = false; // a close was refused and waits for the run's end
};

// The single document: the window title, the refusal of a close while the
// window is busy, and the flag the template editor reads.
class CLingwinDoc : public QObject {
    Q_OBJECT
public:
    explicit CLingwinDoc(QObject* parent = nullptr) : QObject(parent) {}

    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    // "Title - Lingwin", or "Lingwin" for an untitled page.
    QString FrameCaption() const;

    // While a page loads or translates the close is refused and left pending.
    bool CanCloseFrame(CFrameFlags& flags) const;

    // The engine reports a template change; only the current one matters.
    void OnTemplateChanged(long directionId, const QString& name, long currentDirectionId,
                           const QString& currentTemplate);
    bool m_bTemplateChanged = false;

Q_SIGNALS:
    void TitleChanged(const QString& caption);

private:
    QString m_strTitle;
};

} // namespace lingwin
