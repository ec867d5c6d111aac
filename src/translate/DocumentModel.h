#pragma once

#include <platform/HResult.h>
#include "translate/RenderedDocument.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// A pane's documents as the translation code sees them: a window (the top
// window of a pane, or one of its frames, recursively) and its document.
// Every call answers synchronously; a frame from another origin answers
// E_ACCESSDENIED for anything that would read or change its document.
namespace lingwin {

class IHtmlDocument;
struct CLiveChanges;
struct CAttributeChange;

// The contents of one element of the source pane, read again.
struct CNodeContents {
    int node = -1;
    bool gone = false; // the element is no longer in the document
    // It stands where the page keeps text untranslated (in code, under
    // translate="no"): its contents are shown as they are.
    bool kept = false;
    std::vector<CDomItem> items;
};

// The elements the user keeps as written, beside those always kept: tag
// names in lower case, class names as written.
struct CKeepNames {
    QStringList tags;
    QStringList classes;
};

// How still a document is: how long its text has gone unchanged and how long
// ago it finished loading, in milliseconds of the page's own clock.
struct CDocumentActivity {
    qint64 quietForMs = 0;
    qint64 sinceLoadMs = 0;
};

class IHtmlWindow {
public:
    virtual ~IHtmlWindow() = default;
    virtual HRESULT get_document(std::shared_ptr<IHtmlDocument>* document) = 0;
    virtual HRESULT get_length(long* frames) = 0;
    virtual HRESULT item(long index, std::shared_ptr<IHtmlWindow>* frame) = 0;
    virtual HRESULT navigate(const QString& url) = 0;
};

struct CBodyInfo {
    bool hasBody = false;
    QString tagName;   // "BODY", "FRAMESET", ...
    bool hasText = false; // the body's innerText is not empty
};

class IHtmlDocument {
public:
    virtual ~IHtmlDocument() = default;
    virtual HRESULT get_URL(QString* url) = 0;
    virtual HRESULT get_readyState(QString* state) = 0;
    virtual HRESULT get_mimeType(QString* type) = 0;
    virtual HRESULT get_body(CBodyInfo* body) = 0;
    // The banner with the id "ZORBAMELXY": replaced when there, else put
    // first in the body; scrolled into view.
    virtual HRESULT InsertBanner(const QString& html) = 0;
    // Replaces the whole document with `content` (HTML, or text shown as text).
    virtual HRESULT Write(const QString& content, bool plainText) = 0;
    // Scrolls to the named anchor; S_FALSE when there is none.
    virtual HRESULT ScrollToAnchor(const QString& name) = 0;
    // The charset the document is saved with.
    virtual HRESULT put_charset(const QString& charset) = 0;

    // The charset the browser decoded the document with (E_NOTIMPL when unknown).
    virtual HRESULT get_characterSet(QString*) { return E_NOTIMPL; }
    // The document as it is rendered now, read without running anything of
    // the page's own; E_NOTIMPL where the model cannot read it.
    virtual HRESULT GetRenderedDocument(CDomSnapshot*) { return E_NOTIMPL; }
    virtual HRESULT get_activity(CDocumentActivity*) { return E_NOTIMPL; }
    // A copy written into the translation pane: replaces the children of
    // each element whose source node is `first` with the HTML `second`,
    // keeping the pane where it is scrolled. Numbers no element of the copy
    // has (any more) are skipped, and listed in `missing` when given:
    // S_FALSE then, S_OK when all were applied. While a copy is being written
    // in pieces, those not written yet and those the parser has not closed
    // yet are missing too.
    virtual HRESULT ReplaceNodeContents(const QList<QPair<int, QString>>&, QList<int>* missing = nullptr) {
        (void)missing;
        return E_NOTIMPL;
    }
    // A copy written into the translation pane: sets (or removes) attributes
    // of its elements by source node, the ones IsCopiedAttribute names only.
    virtual HRESULT SetNodeAttributes(const QList<CAttributeChange>& changes) {
        (void)changes;
        return E_NOTIMPL;
    }
    // The source pane, after GetRenderedDocument: what changed since the last
    // call (the watcher starts anew with each reading of the document).
    virtual HRESULT TakeLiveChanges(CLiveChanges*) { return E_NOTIMPL; }
    // The source pane: the contents of the elements numbered `nodes`, read
    // as GetRenderedDocument reads (elements new since then get new numbers);
    // S_FALSE, with nothing read, when they are more than it reads at once.
    // Elements under one `keep` names count as kept too.
    virtual HRESULT ReadNodeContents(const QList<int>& nodes, const CKeepNames& keep,
                                     std::vector<CNodeContents>* contents) {
        (void)nodes;
        (void)keep;
        (void)contents;
        return E_NOTIMPL;
    }
    // A document written in pieces, shown as it comes: opened (empty),
    // each piece parsed as it is added, then closed (a copy's elements are
    // indexed by source node as they are written, as Write does).
    virtual HRESULT OpenForWriting() { return E_NOTIMPL; }
    virtual HRESULT WritePart(const QString&) { return E_NOTIMPL; }
    virtual HRESULT CloseWriting() { return E_NOTIMPL; }
    // What the window shows: at points spread over it, the numbers in
    // `attribute` of the element there and of those around it, innermost first.
    // The first chain is that of the first point whose element scrolls with
    // the page (not in a header fixed to the window), when there is one;
    // `top` (may be null) gets where its element starts, from the top of
    // the view.
    virtual HRESULT GetViewNodes(const QString&, QList<QList<int>>*, double* top = nullptr) {
        (void)top;
        return E_NOTIMPL;
    }
    // The same for a copy written by OpenForWriting, numbered by the source
    // nodes its elements were written for.
    virtual HRESULT GetCopyViewNodes(QList<QList<int>>*, double* top = nullptr) {
        (void)top;
        return E_NOTIMPL;
    }
    // A copy written into the translation pane: scrolls so that its element
    // of source node `node` starts `top` pixels below the top of the view;
    // S_FALSE when it has none.
    virtual HRESULT ScrollToNode(int, double) { return E_NOTIMPL; }
};

} // namespace lingwin
