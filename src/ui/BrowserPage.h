#pragma once

#include <browser/PopupAllowance.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWebEnginePage>

#include <deque>

namespace lingwin {

struct CFrameFlags;

// A navigation the user started inside a pane's document: which frame (the
// index path from the top window), where to, and a form's fields.
struct CNavigationRequest {
    QList<int> framePath;
    QUrl url;
    QString target;
    QString method = QStringLiteral("get");
    QString enctype;
    QList<QPair<QString, QString>> fields;
    bool isForm = false;
};

// The web page of one pane. The pane index decides how navigations are
// handled: 0 loads what it is asked, 1 hands what the user follows in a
// translated page to the source pane (and nothing a script does there),
// -1 turns new-window requests into new processes of the program.
class CBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    CBrowserPage(QWebEngineProfile* profile, int paneIndex, CFrameFlags& flags, QObject* parent = nullptr);

    int PaneIndex() const { return m_nPaneIndex; }
    bool IsBusy() const { return m_bBusy; }
    // Why the last load of the page failed, when the browser engine shows
    // its own error page instead (nothing reached, refused, cut off);
    // empty after a load that gave a page, a server's error page included,
    // and after one stopped.
    const QString& LoadError() const { return m_strLoadError; }

    // Loads an address the program itself chose (never replayed).
    void Navigate(const QUrl& url);
    // Carries out a navigation in the frame given by its path, with a form's fields.
    void Navigate(const CNavigationRequest& request);
    // Pane 0: does to the element numbered `action.node` of the frame at
    // `framePath` what the reader did to its copy (click, input, change,
    // select, a key pressed in a field, a field entered or left: FieldValue
    // then says what the field holds).
    // A link ("link": its `url` and `target`) goes to the page's handlers
    // first, and is followed (Navigate) when none of them took it.
    void Forward(const QList<int>& framePath, const QJsonObject& action);
    // Pane 1: the copy's field of source node `node` takes `value`, when it
    // still holds `was` (the reader has not typed into it since).
    void SetCopyFieldValue(const QList<int>& framePath, int node, const QString& was, const QString& value);
    // Pane 1: the same with what the reader typed above, unless the reader
    // is in the copy's field.
    void SetCopyFieldValue(const QList<int>& framePath, int node, const QString& value);
    // The navigation a forwarded link asks for when it is simply followed.
    static CNavigationRequest LinkRequest(const QList<int>& framePath, const QJsonObject& action);
    // Pane 0: follows a link the reader clicked in the translation pane
    // (a new window for "_blank").
    void FollowLink(const CNavigationRequest& link);

    // The hidden page for new windows, made on first need.
    void SetNewWindowTarget(std::function<CBrowserPage*()> make) { m_makeNewWindowPage = std::move(make); }
    // Which requests for a new window the page's documents get.
    CPopupAllowance& Popups() { return m_popups; }

Q_SIGNALS:
    void DocumentComplete(const QString& url, bool topLevel);
    void ReplayInSource(const CNavigationRequest& request); // pane 1
    void NewProcessRequested(const QUrl& url);              // pane -1
    void StatusText(const QString& text);
    // Pane 0: a document read for its translation changed (the frame's path).
    void LiveChanged(const QList<int>& framePath);
    // Pane 1: the reader acted on an element of the copy.
    void ForwardToSource(const QList<int>& framePath, const QJsonObject& action);
    // Pane 0: what a field holds after the reader entered or left its copy
    // (`was`: what the copy's field held then).
    void FieldValue(const QList<int>& framePath, int node, const QString& was, const QString& value);
    // Pane 0: what the reader typed or chose in a field of the page itself.
    void FieldTyped(const QList<int>& framePath, int node, const QString& value);
    // Pane 0: the address changed without a load; `fragmentOnly` when only
    // its fragment did.
    void ScriptNavigated(const QUrl& url, bool fragmentOnly);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    struct Report {
        CNavigationRequest request;
        qint64 at = 0;
    };
    void InstallScripts();
    void SetCopyFieldValue(const QList<int>& framePath, int node, const QJsonValue& was, const QString& value);
    void OnNewWindowRequested(class QWebEngineNewWindowRequest& request);
    bool TakeReport(const QUrl& url, CNavigationRequest& out);
    void Replay(const QUrl& url, bool isMainFrame, int retries);

    const int m_nPaneIndex;
    CFrameFlags& m_flags;
    const QString m_strToken;
    bool m_bBusy = false;
    QString m_strLoadError;
    QUrl m_lastComplete; // the address of the last load, or script navigation
    std::deque<Report> m_reports; // recent clicks and submits reported by the pane's script
    std::function<CBrowserPage*()> m_makeNewWindowPage;
    CPopupAllowance m_popups;
};

} // namespace lingwin

Q_DECLARE_METATYPE(lingwin::CNavigationRequest)
