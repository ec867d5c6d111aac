#include "ui/WebDocument.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineScript>

#include <platform/UrlHelpers.h>
#include <translate/RenderedDocument.h>

namespace lingwin {

namespace {

QString Json(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QString JsonPath(const QList<int>& path) {
    QJsonArray a;
    for (int i : path)
        a.append(i);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Finds the window, then runs the body; errors come back as {e: ...}.
const char* kCallTemplate = R"JS(
(function () {
  var w = window, path = %1;
  for (var i = 0; i < path.length; i++) {
    if (path[i] >= w.frames.length) return {e: 'gone'};
    w = w.frames[path[i]];
  }
  var d = null;
  try { d = w.document; if (%2 && !d) return {e: 'gone'}; }
  catch (x) { if (%2) return {e: 'denied'}; }
  try { return {r: (function () { %3 })()}; }
  catch (x) { return {e: (x && x.name === 'SecurityError') ? 'denied' : String(x)}; }
})()
)JS";

// Reads the document in document order, without recursion (a tree of any
// depth), into the items the translation library reads. The elements are
// kept in this world, numbered as they are sent, for whoever maps a node of
// the copy back to its source node; the page itself is never changed.
const char* kReadDocumentBody = R"JS(
var maxNodes = %1, maxChars = %2;
var out = [], nodes = [], chars = 0, big = false, count = 0;
var root = d.documentElement;
if (!root) return null;
var dt = d.doctype;
if (dt) out.push([0, dt.name, dt.publicId, dt.systemId]);
function open(el) {
  var attrs = [], list = el.attributes;
  for (var i = 0; i < list.length; i++) { attrs.push(list[i].name, list[i].value); chars += list[i].value.length; }
  var tag = el.localName, st = 0;
  if (tag === 'input') {
    var type = (el.type || '').toLowerCase();
    st = (type === 'checkbox' || type === 'radio') ? {c: el.checked} : {v: String(el.value)};
  } else if (tag === 'textarea') {
    st = {v: String(el.value)};
  } else if (tag === 'option') {
    st = {s: el.selected};
  } else if (tag === 'iframe' || tag === 'frame') {
    try { st = {f: String(el.contentWindow.location.href)}; } catch (x) { st = 0; }
  }
  nodes.push(el);
  out.push([1, nodes.length - 1, tag, attrs, st]);
}
var node = root;
while (node) {
  var t = node.nodeType;
  if (t === 1) {
    open(node);
    ++count;
    if (node.firstChild) { node = node.firstChild; continue; }
    out.push([2]);
  } else if (t === 3 || t === 4) {
    out.push([3, node.data]);
    chars += node.data.length;
    ++count;
  }
  if (count > maxNodes || chars > maxChars) { big = true; break; }
  while (node !== root && !node.nextSibling) { node = node.parentNode; out.push([2]); }
  node = node === root ? null : node.nextSibling;
}
w.__lingwinNodes = big ? null : nodes;
return JSON.stringify({u: String(d.URL), cs: String(d.characterSet), ct: String(d.contentType), big: big,
                       n: big ? [] : out});
)JS";

} // namespace

HRESULT CWebWindow::Call(const QString& body, QVariant* result, bool needsDocument) const {
    if (!m_page)
        return E_HANDLE;
    const QString script = QString::fromUtf8(kCallTemplate)
                               .arg(JsonPath(m_path), needsDocument ? QStringLiteral("true") : QStringLiteral("false"),
                                    body);
    bool done = false;
    QVariant answer;
    auto alive = std::make_shared<bool>(true);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&done, &answer, alive](const QVariant& v) {
        if (!*alive)
            return;
        answer = v;
        done = true;
    });
    // Events go on while we wait, as they do everywhere in a translation run.
    QTimer tick;
    tick.start(20);
    while (!done && m_page)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    *alive = false;
    if (!done)
        return E_HANDLE;
    // No answer at all: the document went away in the middle of the call.
    if (!answer.isValid() || answer.typeId() != QMetaType::QVariantMap)
        return E_FAIL;
    const QVariantMap map = answer.toMap();
    if (map.contains(QStringLiteral("e"))) {
        const QString e = map.value(QStringLiteral("e")).toString();
        return e == QLatin1String("denied") ? E_ACCESSDENIED : E_FAIL;
    }
    if (result)
        *result = map.value(QStringLiteral("r"));
    return S_OK;
}

HRESULT CWebWindow::get_document(std::shared_ptr<IHtmlDocument>* document) {
    QVariant r;
    const HRESULT hr = Call(QStringLiteral("return {u: String(d.URL), s: String(d.readyState), m: String(d.contentType),"
                                           " c: String(d.characterSet)};"),
                            &r);
    if (FAILED(hr))
        return hr;
    const QVariantMap m = r.toMap();
    *document = std::make_shared<CWebDocument>(
        *this, CDocumentSnapshot{DocumentAddress(m.value(QStringLiteral("u")).toString()), m.value(QStringLiteral("s")).toString(),
                                 m.value(QStringLiteral("m")).toString(), m.value(QStringLiteral("c")).toString()});
    return S_OK;
}

QString CWebWindow::DocumentAddress(const QString& url) const {
    // The browser engine's page for a load of the source pane that failed has
    // an address of its own, which no pane can load; it stands for the address
    // that failed, so the translation pane is sent there and fails the same
    // way. (The translation pane's own error page stays what it is: a page
    // that did not come.)
    if (m_bSource && m_path.isEmpty() && m_page && url.startsWith(QLatin1String("chrome-error:")))
        return m_page->url().toString();
    return url;
}

HRESULT CWebWindow::get_length(long* frames) {
    QVariant r;
    const HRESULT hr = Call(QStringLiteral("return w.frames.length;"), &r, false);
    if (SUCCEEDED(hr))
        m_nKnownFrames = *frames = long(r.toLongLong());
    return hr;
}

HRESULT CWebWindow::item(long index, std::shared_ptr<IHtmlWindow>* frame) {
    long count = m_nKnownFrames;
    if (index >= count) {
        const HRESULT hr = get_length(&count);
        if (FAILED(hr))
            return hr;
    }
    if (index < 0 || index >= count)
        return E_INVALIDARG;
    QList<int> path = m_path;
    path.append(int(index));
    *frame = std::make_shared<CWebWindow>(m_page, path);
    return S_OK;
}

HRESULT CWebWindow::navigate(const QString& url) {
    // A page key of a local file has lost a slash after "file:"; load the file
    // itself, with the query its script may read.
    const QUrl target(LoadableAddress(url));
    if (m_path.isEmpty() && m_page) {
        m_page->load(target);
        return S_OK;
    }
    // Allowed even for a frame of another origin: only its location changes.
    return Call(QStringLiteral("w.location.href = %1; return true;").arg(Json(target.toString(QUrl::FullyEncoded))),
                nullptr, false);
}

HRESULT CWebDocument::String(const char* expression, QString* out) {
    QVariant r;
    const HRESULT hr = m_window.Call(QStringLiteral("return String(%1);").arg(QLatin1String(expression)), &r);
    if (SUCCEEDED(hr))
        *out = r.toString();
    return hr;
}

HRESULT CWebDocument::get_URL(QString* url) {
    if (m_snapshot) {
        *url = m_snapshot->url;
        return S_OK;
    }
    const HRESULT hr = String("d.URL", url);
    if (SUCCEEDED(hr))
        *url = m_window.DocumentAddress(*url);
    return hr;
}

HRESULT CWebDocument::get_readyState(QString* state) {
    if (m_snapshot) {
        *state = m_snapshot->readyState;
        return S_OK;
    }
    return String("d.readyState", state);
}

HRESULT CWebDocument::get_mimeType(QString* type) {
    if (m_snapshot) {
        *type = m_snapshot->mimeType;
        return S_OK;
    }
    return String("d.contentType", type);
}

HRESULT CWebDocument::get_body(CBodyInfo* body) {
    QVariant r;
    const HRESULT hr = m_window.Call(
        QStringLiteral("var b = d.body; if (!b) return null;"
                       " return {tag: b.tagName, text: /\\S/.test(b.innerText || b.textContent || '')};"),
        &r);
    if (FAILED(hr))
        return hr;
    const QVariantMap m = r.toMap();
    body->hasBody = !m.isEmpty();
    body->tagName = m.value(QStringLiteral("tag")).toString();
    body->hasText = m.value(QStringLiteral("text")).toBool();
    return S_OK;
}

HRESULT CWebDocument::InsertBanner(const QString& html) {
    // One banner per document, replaced in place, always brought into view.
    return m_window.Call(QStringLiteral(
                             "var html = %1;"
                             "var old = d.getElementById('ZORBAMELXY');"
                             "if (old) { old.scrollIntoView(); old.outerHTML = html; return true; }"
                             "if (!d.body || d.body.tagName !== 'BODY') return false;"
                             "d.body.insertAdjacentHTML('afterbegin', html);"
                             "var b = d.getElementById('ZORBAMELXY'); if (b) b.scrollIntoView();"
                             "return true;")
                             .arg(Json(html)),
                         nullptr);
}

HRESULT CWebDocument::Write(const QString& content, bool plainText) {
    // Text is shown as text: escaped inside a preformatted block, since a
    // document opened by script is always parsed as HTML.
    const QString body =
        plainText ? QStringLiteral("var t = %1; var p = d.createElement('pre'); p.textContent = t;"
                                   "var html = '<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>'"
                                   " + p.outerHTML + '</body></html>';")
                        .arg(Json(content))
                  : QStringLiteral("var html = %1;").arg(Json(content));
    m_snapshot.reset();
    // The new content starts at its top, as a freshly loaded page does.
    return m_window.Call(
        body + QStringLiteral("if (w.scrollX || w.scrollY) w.scrollTo(0, 0);" // before, where it costs no layout
                              "var u = d.URL; d.open('text/html');"
                              // Opening a frame's document from here gives it the top page's
                              // address; it keeps its own, so its relative links stay right.
                              "if (d.URL !== u) { try { w.history.replaceState(w.history.state, '', u); } catch (x) {} }"
                              "d.write(html); d.close();"
                              // The pane's own listeners went with the old document.
                              "if (w.__lingwinPaneInstall) w.__lingwinPaneInstall();"
                              "return true;"),
        nullptr);
}

HRESULT CWebDocument::ScrollToAnchor(const QString& name) {
    QVariant r;
    const HRESULT hr = m_window.Call(QStringLiteral("var n = %1.toLowerCase(); var a = d.anchors;"
                                                    "for (var i = 0; i < a.length; i++)"
                                                    "  if ((a[i].name || '').toLowerCase() === n)"
                                                    "    { a[i].scrollIntoView(); return true; }"
                                                    "return false;")
                                         .arg(Json(name)),
                                     &r);
    return FAILED(hr) ? hr : (r.toBool() ? S_OK : S_FALSE);
}

HRESULT CWebDocument::put_charset(const QString& charset) {
    // Remembered on the document for saving; the text itself stays as it is.
    return m_window.Call(
        QStringLiteral("d.documentElement && d.documentElement.setAttribute('data-lingwin-charset', %1); return true;")
            .arg(Json(charset)),
        nullptr);
}

HRESULT CWebDocument::get_characterSet(QString* charset) {
    if (m_snapshot) {
        *charset = m_snapshot->characterSet;
        return S_OK;
    }
    return String("d.characterSet", charset);
}

HRESULT CWebDocument::GetRenderedDocument(CDomSnapshot* snapshot) {
    QVariant r;
    const HRESULT hr = m_window.Call(
        QString::fromUtf8(kReadDocumentBody).arg(kMaxSnapshotNodes).arg(kMaxSnapshotChars), &r);
    if (FAILED(hr))
        return hr;
    if (r.typeId() != QMetaType::QString)
        return E_FAIL;
    return ParseDomSnapshot(r.toString().toUtf8(), *snapshot) ? S_OK : E_FAIL;
}

HRESULT CWebDocument::get_activity(CDocumentActivity* activity) {
    // Kept by the pane's activity script in this world; absent, the document
    // is taken as still.
    QVariant r;
    const HRESULT hr = m_window.Call(QStringLiteral("var a = w.__lingwinActivity; if (!a) return null;"
                                                    "var now = w.performance.now();"
                                                    "return {q: now - a.last, l: a.loaded < 0 ? 0 : now - a.loaded};"),
                                     &r);
    if (FAILED(hr))
        return hr;
    if (r.typeId() != QMetaType::QVariantMap)
        return E_NOTIMPL;
    const QVariantMap m = r.toMap();
    activity->quietForMs = qint64(m.value(QStringLiteral("q")).toDouble());
    activity->sinceLoadMs = qint64(m.value(QStringLiteral("l")).toDouble());
    return S_OK;
}

} // namespace lingwin
