#pragma once

#include <translate/DocumentModel.h>

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>

#include <optional>

namespace lingwin {

// The document model over a web page: a window is a frame path from the
// pane's top window; every call runs a small script in the program's own
// script world and waits for its answer while events go on.
class CWebWindow : public IHtmlWindow {
public:
    // `source`: the window of the pane the user navigates, whose error pages
    // stand for the address that failed (see DocumentAddress).
    CWebWindow(QWebEnginePage* page, QList<int> path, bool source = false)
        : m_page(page), m_path(std::move(path)), m_bSource(source) {}

    HRESULT get_document(std::shared_ptr<IHtmlDocument>* document) override;
    HRESULT get_length(long* frames) override;
    HRESULT item(long index, std::shared_ptr<IHtmlWindow>* frame) override;
    HRESULT navigate(const QString& url) override;

    // Runs `body` with `w` (the window) and `d` (its document, unless the
    // frame is of another origin) defined; the result travels back as JSON.
    HRESULT Call(const QString& body, QVariant* result, bool needsDocument = true) const;
    // A document's address as the program knows it (see the definition).
    QString DocumentAddress(const QString& url) const;

private:
    QPointer<QWebEnginePage> m_page;
    QList<int> m_path;
    // The frame count this window last read: a frame below it needs no
    // second count (every script call finds out when a frame has gone).
    long m_nKnownFrames = -1;
    bool m_bSource = false;
};

// What a document is at the moment it is handed out; read in the same call
// that finds it, so walking a page costs one script call per document.
struct CDocumentSnapshot {
    QString url;
    QString readyState;
    QString mimeType;
    QString characterSet;
};

class CWebDocument : public IHtmlDocument {
public:
    CWebDocument(CWebWindow window, std::optional<CDocumentSnapshot> snapshot = std::nullopt)
        : m_window(std::move(window)), m_snapshot(std::move(snapshot)) {}

    HRESULT get_URL(QString* url) override;
    HRESULT get_readyState(QString* state) override;
    HRESULT get_mimeType(QString* type) override;
    HRESULT get_body(CBodyInfo* body) override;
    HRESULT InsertBanner(const QString& html) override;
    HRESULT Write(const QString& content, bool plainText) override;
    HRESULT ScrollToAnchor(const QString& name) override;
    HRESULT put_charset(const QString& charset) override;
    HRESULT get_characterSet(QString* charset) override;
    HRESULT GetRenderedDocument(CDomSnapshot* snapshot) override;
    HRESULT get_activity(CDocumentActivity* activity) override;
    HRESULT ReplaceNodeContents(const QList<QPair<int, QString>>& contents, QList<int>* missing = nullptr) override;
    HRESULT TakeLiveChanges(CLiveChanges* changes) override;
    HRESULT ReadNodeContents(const QList<int>& nodes, const CKeepNames& keep,
                             std::vector<CNodeContents>* contents) override;
    HRESULT SetNodeAttributes(const QList<CAttributeChange>& changes) override;
    HRESULT OpenForWriting() override;
    HRESULT WritePart(const QString& html) override;
    HRESULT CloseWriting() override;
    HRESULT GetViewNodes(const QString& attribute, QList<QList<int>>* chains, double* top = nullptr) override;
    HRESULT GetCopyViewNodes(QList<QList<int>>* chains, double* top = nullptr) override;
    HRESULT ScrollToNode(int node, double top) override;

private:
    HRESULT String(const char* expression, QString* out);
    CWebWindow m_window;
    // Dropped once the program changes the document itself.
    std::optional<CDocumentSnapshot> m_snapshot;
};

} // namespace lingwin
