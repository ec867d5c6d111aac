#include "ui/WebDocument.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEngineScript>

#include <mt/HtmlFormatter.h>
#include <platform/UrlHelpers.h>
#include <translate/LiveUpdates.h>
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

// Reads a document, or the contents of elements of it, in document order
// without recursion (a tree of any depth), into the items the translation
// library reads. Each element read is numbered in this world (its index in
// w.__lingwinNodes, kept as the element's __lingwinId), for whoever maps a
// node of the copy back to its source node; the page itself is never changed.
const char* kWalkFunctions = R"JS(
var maxNodes = %1, maxChars = %2;
var chars = 0, count = 0, big = false;
// Code as the page shows it, whatever its tags: text kept as written, or on
// one line, in a fixed-width font (a listing made of <div>s, a signature in
// a heading, the pieces of a function's signature in a manual). Below an
// element already left alone nothing is looked at again.
var lwKeptTags = %3; // those whose contents the formatter leaves alone
var lwUnread = {script: 1, style: 1, head: 1, svg: 1, math: 1}; // never shown as text
var lwCodeRoot = null;
function lwShowsAsCode(el) {
  var view = el.ownerDocument.defaultView;
  if (!view) return false;
  var s = view.getComputedStyle(el);
  var ws = s.whiteSpace, collapse = s.whiteSpaceCollapse;
  if (!(ws === 'pre' || ws === 'pre-wrap' || ws === 'break-spaces' || ws === 'nowrap' ||
        collapse === 'preserve' || collapse === 'break-spaces' || s.textWrapMode === 'nowrap'))
    return false;
  return /(^|,)\s*monospace\s*(,|$)/i.test(s.fontFamily);
}
// Whether what an element holds is left untranslated by where it stands:
// the nearest element that says so (translate, a tag or class that keeps
// its contents, code as the page shows it), itself or above it.
function lwKeptWhere(el, userTags, userClasses) {
  for (var e = el; e && e.nodeType === 1; e = e.parentElement) {
    var tr = e.getAttribute('translate');
    if (tr !== null) {
      tr = tr.trim().toLowerCase();
      if (tr === 'no') return true;
      if (tr === 'yes' || tr === '') return false;
    }
    if (lwKeptTags[e.localName] === 1) return true;
    if (e.classList && e.classList.contains('notranslate')) return true;
    if (userTags && userTags[e.localName] === 1) return true;
    if (userClasses && e.classList)
      for (var c = 0; c < userClasses.length; c++) if (e.classList.contains(userClasses[c])) return true;
    if (lwShowsAsCode(e)) return true;
  }
  return false;
}
function lwOpen(el, out, nodes, renumber) {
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
  if (!lwCodeRoot) {
    if (lwKeptTags[tag] === 1 || lwUnread[tag] === 1) {
      lwCodeRoot = el;
    } else if (lwShowsAsCode(el)) {
      lwCodeRoot = el;
      if (!st) st = {};
      st.k = 1;
    }
  }
  var id = el.__lingwinId;
  if (renumber || id === undefined || nodes[id] !== el) { id = nodes.length; nodes.push(el); el.__lingwinId = id; }
  out.push([1, id, tag, attrs, st]);
}
function lwClose(el, out) {
  out.push([2]);
  if (el === lwCodeRoot) lwCodeRoot = null;
}
// Below root, and root itself when withRoot.
function lwWalk(root, withRoot, out, nodes, renumber) {
  lwCodeRoot = null;
  var node = withRoot ? root : root.firstChild;
  while (node) {
    var t = node.nodeType;
    if (t === 1) {
      lwOpen(node, out, nodes, renumber);
      ++count;
      if (node.firstChild) { node = node.firstChild; continue; }
      lwClose(node, out);
    } else if (t === 3 || t === 4) {
      out.push([3, node.data]);
      chars += node.data.length;
      ++count;
    }
    if (count > maxNodes || chars > maxChars || nodes.length > 2 * maxNodes) { big = true; return; }
    while (node !== root && !node.nextSibling) {
      node = node.parentNode;
      if (node === root && !withRoot) break;
      lwClose(node, out);
    }
    node = node === root ? null : node.nextSibling;
  }
}
)JS";

const char* kReadDocumentBody = R"JS(
var out = [], nodes = [];
var root = d.documentElement;
if (!root) return null;
var dt = d.doctype;
if (dt) out.push([0, dt.name, dt.publicId, dt.systemId]);
lwWalk(root, true, out, nodes, true);
w.__lingwinNodes = big ? null : nodes;
// Changes are followed from this reading on.
if (!big && w.__lingwinLiveWatch) w.__lingwinLiveWatch();
return JSON.stringify({u: String(d.URL), cs: String(d.characterSet), ct: String(d.contentType), big: big,
                       n: big ? [] : out});
)JS";

const char* kReadContentsBody = R"JS(
var ids = %1, nodes = w.__lingwinNodes, userTags = %2, userClasses = %3;
if (!nodes) return null;
var parts = [], kept = [];
for (var i = 0; i < ids.length && !big; i++) {
  var el = nodes[ids[i]];
  if (!el || !el.isConnected || el.ownerDocument !== d) { parts.push(null); kept.push(false); continue; }
  var out = [];
  lwWalk(el, false, out, nodes, false);
  parts.push(out);
  kept.push(lwKeptWhere(el, userTags, userClasses));
}
return JSON.stringify({big: big, p: big ? [] : parts, k: kept});
)JS";

QString WalkFunctions() {
    QJsonObject kept;
    for (const QString& tag : mt::LeftAloneTags())
        kept.insert(tag, 1);
    return QString::fromUtf8(kWalkFunctions)
        .arg(kMaxSnapshotNodes)
        .arg(kMaxSnapshotChars)
        .arg(QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
}

// Indexes the elements of a copy written into the translation pane by the
// source node each names, in this world only, and takes the attribute off
// (nothing saved from the pane carries it). `lwIndex(root)` indexes the
// elements below root.
const char* kCopyIndexBody = R"JS(
var lwAttr = %1;
var lwCopy = w.__lingwinCopy;
function lwIndex(root) {
  lwCopy.changes = (lwCopy.changes || 0) + 1;
  var list = root.querySelectorAll('[' + lwAttr + ']');
  for (var i = 0; i < list.length; i++) {
    var el = list[i], id = parseInt(el.getAttribute(lwAttr), 10);
    el.removeAttribute(lwAttr);
    if (id >= 0) { lwCopy.map.set(id, el); el.__lingwinNode = id; }
  }
}
)JS";

QString CopyIndexBody() { return QString::fromUtf8(kCopyIndexBody).arg(Json(QString::fromLatin1(kCopyNodeAttribute))); }

const char* kReplaceContentsBody = R"JS(
var list = %1, missing = [];
if (!lwCopy) return list.map(function (p) { return p[0]; });
// While the copy is still being written, the elements the parser has not
// closed yet (those holding its last node) would get the rest of their
// contents after ours: they wait, as those not written yet do.
var open = null;
if (lwCopy.writing) { open = d; while (open.lastChild) open = open.lastChild; }
var sx = w.scrollX, sy = w.scrollY;
// A field the reader is typing in keeps the focus and the caret when the
// contents around it are replaced.
var active = d.activeElement, activeNode = active ? active.__lingwinNode : undefined, caret = null;
if (activeNode !== undefined) { try { caret = [active.selectionStart, active.selectionEnd]; } catch (x) {} }
for (var i = 0; i < list.length; i++) {
  var el = lwCopy.map.get(list[i][0]);
  if (!el || !el.isConnected || el.ownerDocument !== d || (open && el.contains(open))) {
    missing.push(list[i][0]);
    continue;
  }
  // The old descendants leave the index with the old contents.
  var old = el.getElementsByTagName('*');
  for (var j = 0; j < old.length; j++) {
    var n = old[j].__lingwinNode;
    if (n !== undefined && lwCopy.map.get(n) === old[j]) lwCopy.map.delete(n);
  }
  el.innerHTML = list[i][1];
  lwIndex(el);
}
if (activeNode !== undefined && !active.isConnected) {
  var again = lwCopy.map.get(activeNode);
  if (again && again.focus) {
    again.focus({preventScroll: true});
    if (caret) { try { again.setSelectionRange(caret[0], caret[1]); } catch (x) {} }
  }
}
if (w.scrollX !== sx || w.scrollY !== sy) w.scrollTo(sx, sy);
return missing;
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
    // One banner per document, replaced in place, always brought into view
    // in its own window: a frame's banner leaves the page around the frame
    // where its reader has it.
    return m_window.Call(QStringLiteral(
                             "var html = %1;"
                             "function show(e) { var r = e.getBoundingClientRect();"
                             "  if (r.top < 0 || r.top >= w.innerHeight) w.scrollBy(0, r.top); }"
                             "var old = d.getElementById('ZORBAMELXY');"
                             "if (old) { show(old); old.outerHTML = html; return true; }"
                             "if (!d.body || d.body.tagName !== 'BODY') return false;"
                             "d.body.insertAdjacentHTML('afterbegin', html);"
                             "var b = d.getElementById('ZORBAMELXY'); if (b) show(b);"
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
                              // A new copy, a new index of its nodes.
                              "w.__lingwinCopy = {map: new Map()};") +
            CopyIndexBody() + QStringLiteral("lwIndex(d); return true;"),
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
    const HRESULT hr = m_window.Call(WalkFunctions() + QString::fromUtf8(kReadDocumentBody), &r);
    if (FAILED(hr))
        return hr;
    if (r.typeId() != QMetaType::QString)
        return E_FAIL;
    return ParseDomSnapshot(r.toString().toUtf8(), *snapshot) ? S_OK : E_FAIL;
}

HRESULT CWebDocument::ReplaceNodeContents(const QList<QPair<int, QString>>& contents, QList<int>* missing) {
    if (contents.isEmpty())
        return S_OK;
    QJsonArray list;
    for (const auto& [node, html] : contents)
        list.append(QJsonArray{node, html});
    m_snapshot.reset();
    QVariant r;
    const HRESULT hr = m_window.Call(
        CopyIndexBody() + QString::fromUtf8(kReplaceContentsBody)
                              .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))),
        &r);
    if (FAILED(hr))
        return hr;
    const QVariantList gone = r.toList();
    if (missing)
        for (const QVariant& v : gone)
            missing->append(v.toInt());
    return gone.isEmpty() ? S_OK : S_FALSE;
}

HRESULT CWebDocument::TakeLiveChanges(CLiveChanges* changes) {
    QVariant r;
    const HRESULT hr = m_window.Call(QStringLiteral("var t = w.__lingwinLiveTake ? w.__lingwinLiveTake() : null;"
                                                    "return t ? JSON.stringify(t) : null;"),
                                     &r);
    if (FAILED(hr))
        return hr;
    if (r.typeId() != QMetaType::QString)
        return E_NOTIMPL; // not watched: never read, or too big to follow
    const QJsonObject o = QJsonDocument::fromJson(r.toString().toUtf8()).object();
    changes->overflow = o.value(QLatin1String("overflow")).toBool();
    changes->body = o.value(QLatin1String("body")).toInt(-1);
    changes->attributes.clear();
    for (const QJsonValue& a : o.value(QLatin1String("attrs")).toArray()) {
        const QJsonArray v = a.toArray();
        changes->attributes.append({v.at(0).toInt(-1), v.at(1).toString(), v.at(2).toString(), v.at(2).isNull()});
    }
    changes->chains.clear();
    for (const QJsonValue& c : o.value(QLatin1String("chains")).toArray()) {
        QList<int> chain;
        for (const QJsonValue& n : c.toArray())
            chain.append(n.toInt(-1));
        changes->chains.append(chain);
    }
    return S_OK;
}

HRESULT CWebDocument::ReadNodeContents(const QList<int>& nodes, const CKeepNames& keep,
                                       std::vector<CNodeContents>* contents) {
    QJsonArray ids;
    for (int n : nodes)
        ids.append(n);
    QJsonObject tags;
    for (const QString& tag : keep.tags)
        tags.insert(tag.toLower(), 1);
    const auto json = [](const auto& value) { return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)); };
    QVariant r;
    const HRESULT hr = m_window.Call(
        WalkFunctions() + QString::fromUtf8(kReadContentsBody)
                              .arg(json(ids), json(tags), json(QJsonArray::fromStringList(keep.classes))),
        &r);
    if (FAILED(hr))
        return hr;
    if (r.typeId() != QMetaType::QString)
        return E_FAIL;
    const QJsonObject o = QJsonDocument::fromJson(r.toString().toUtf8()).object();
    if (o.value(QLatin1String("big")).toBool())
        return S_FALSE;
    const QJsonArray parts = o.value(QLatin1String("p")).toArray();
    const QJsonArray kept = o.value(QLatin1String("k")).toArray();
    contents->clear();
    for (qsizetype i = 0; i < parts.size() && i < nodes.size(); ++i) {
        CNodeContents c;
        c.node = nodes[i];
        c.gone = !parts[i].isArray();
        c.kept = kept.at(i).toBool();
        if (!c.gone && !ParseDomItems(parts[i].toArray(), c.items))
            return E_FAIL;
        contents->push_back(std::move(c));
    }
    return S_OK;
}

HRESULT CWebDocument::SetNodeAttributes(const QList<CAttributeChange>& changes) {
    QJsonArray list;
    for (const CAttributeChange& c : changes)
        if (IsCopiedAttribute(c.name))
            list.append(QJsonArray{c.node, c.name, c.removed ? QJsonValue() : QJsonValue(c.value)});
    if (list.isEmpty())
        return S_OK;
    return m_window.Call(QStringLiteral("var list = %1, c = w.__lingwinCopy; if (!c) return false;"
                                        "list.forEach(function (a) { var el = c.map.get(a[0]); if (!el) return;"
                                        " if (a[2] === null) el.removeAttribute(a[1]); else el.setAttribute(a[1], a[2]); });"
                                        "return true;")
                             .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))),
                         nullptr);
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

HRESULT CWebDocument::OpenForWriting() {
    m_snapshot.reset();
    // As Write does it, without the content: the pieces follow. The index of
    // the copy's nodes grows with them.
    // A field the reader is typing in comes back in the new copy with what
    // was typed, the focus and the caret (CloseWriting), when the new copy
    // has the same field at the same place.
    return m_window.Call(QStringLiteral("var a = d.activeElement, keep = null;"
                                        "if (a && a.__lingwinNode !== undefined &&"
                                        "    (a.localName === 'input' || a.localName === 'textarea')) {"
                                        "  keep = {node: a.__lingwinNode, tag: a.localName, id: a.id, name: a.name,"
                                        "          value: a.value, caret: null};"
                                        "  try { keep.caret = [a.selectionStart, a.selectionEnd]; } catch (x) {} }"
                                        "if (w.scrollX || w.scrollY) w.scrollTo(0, 0);"
                                        "var u = d.URL; d.open('text/html');"
                                        "if (d.URL !== u) { try { w.history.replaceState(w.history.state, '', u); }"
                                        " catch (x) {} }"
                                        "w.__lingwinCopy = {map: new Map(), writing: true, keep: keep};"
                                        "return true;"),
                         nullptr);
}

HRESULT CWebDocument::WritePart(const QString& html) {
    return m_window.Call(QStringLiteral("d.write(%1); if (!w.__lingwinCopy) return true;").arg(Json(html)) +
                             CopyIndexBody() + QStringLiteral("lwIndex(d); return true;"),
                         nullptr);
}

HRESULT CWebDocument::CloseWriting() {
    // As Write ends: the pane's listeners again, and the index made whole.
    return m_window.Call(QStringLiteral("d.close(); if (w.__lingwinPaneInstall) w.__lingwinPaneInstall();"
                                        "if (!w.__lingwinCopy) w.__lingwinCopy = {map: new Map()};"
                                        "w.__lingwinCopy.writing = false;") +
                             CopyIndexBody() +
                             QStringLiteral("lwIndex(d);"
                                            "var k = w.__lingwinCopy.keep; w.__lingwinCopy.keep = null;"
                                            "var e = k ? w.__lingwinCopy.map.get(k.node) : null;"
                                            "if (e && e.localName === k.tag && e.id === k.id && e.name === k.name) {"
                                            "  if (e.value !== k.value) e.value = k.value;"
                                            "  e.focus({preventScroll: true});"
                                            "  if (k.caret) { try { e.setSelectionRange(k.caret[0], k.caret[1]); }"
                                            "                 catch (x) {} } }"
                                            "return true;"),
                         nullptr);
}

HRESULT CWebDocument::ScrollToNode(int node, double top) {
    QVariant r;
    const HRESULT hr = m_window.Call(QStringLiteral("var e = w.__lingwinCopy && w.__lingwinCopy.map.get(%1);"
                                                    "if (!e || !e.isConnected) return false;"
                                                    "var by = Math.round(e.getBoundingClientRect().top - %2);"
                                                    "if (by) w.scrollBy(0, by); return true;")
                                         .arg(node)
                                         .arg(top),
                                     &r);
    return FAILED(hr) ? hr : (r.toBool() ? S_OK : S_FALSE);
}

namespace {

// What the window shows, at 32 rows of 3 points: the numbers of the
// element at each point and of those around it, innermost first, the first
// chain being the first one that scrolls with the page (with where its
// element starts), so a fixed header never places the view. Script
// expressions fill it in: %1 an element `e`'s number (or null), %2 what the
// view depends on besides the scroll and the window's size (null: nothing
// known, so no view is kept), %3 the kind of numbering, %4 the numbering
// itself (a new one makes a view found before worthless).
const char* kViewNodesBody = R"JS(
var out = [], top = 0, W = w.innerWidth, H = w.innerHeight, now = w.performance.now();
var extra = %2, owner = %4, key = extra === null ? null : [%3, w.scrollX, w.scrollY, W, H, extra].join();
var last = w.__lingwinView;
if (key && last && last.key === key && last.owner === owner && now - last.at < 2000) return last.r;
// The view is placed by its first element that scrolls with the page: a
// header fixed to the window stays where it is whatever the scroll.
function pinned(e) {
  for (; e && e.nodeType === 1; e = e.parentElement) {
    var p = w.getComputedStyle(e).position;
    if (p === 'fixed' || p === 'sticky') return true; }
  return false; }
var anchor = -1, firstTop = 0;
for (var r = 0; r < 32; r++) for (var c = 0; c < 3; c++) {
  var e = d.elementFromPoint(W * (c + 0.5) / 3, H * (r + 0.5) / 32), chain = [], inner = null;
  for (; e && chain.length < 64; e = e.parentElement) {
    var n = %1;
    if (n !== null && n !== undefined && n !== '') {
      if (!inner) inner = e;
      chain.push(Number(n)); } }
  if (!chain.length || (out.length && String(out[out.length - 1]) === String(chain))) continue;
  out.push(chain);
  if (out.length === 1) firstTop = inner.getBoundingClientRect().top;
  if (anchor < 0 && !pinned(inner)) { anchor = out.length - 1; top = inner.getBoundingClientRect().top; } }
if (anchor > 0) out.unshift(out.splice(anchor, 1)[0]);
else if (anchor < 0) top = firstTop;
var result = {c: out, t: top};
w.__lingwinView = key ? {key: key, owner: owner, at: now, r: result} : null;
return result;
)JS";

HRESULT ReadViewNodes(const QVariant& r, QList<QList<int>>* chains, double* top) {
    chains->clear();
    const QVariantMap m = r.toMap();
    if (top)
        *top = m.value(QStringLiteral("t")).toDouble();
    for (const QVariant& chain : m.value(QStringLiteral("c")).toList()) {
        QList<int> nodes;
        for (const QVariant& n : chain.toList())
            nodes << n.toInt();
        chains->append(nodes);
    }
    return S_OK;
}

} // namespace

HRESULT CWebDocument::GetViewNodes(const QString& attribute, QList<QList<int>>* chains, double* top) {
    // Without an attribute, the numbers are those of the reading script's
    // list of nodes (the source pane's own document). The rows of points are
    // about a line of text apart, so a block of one line is seldom missed; a
    // point on the same elements as the one before gives nothing new.
    // A view that did not move over a document that did not change is the
    // one found last time, for two seconds at most (a picture or a font
    // that came in may move things too): a run asks every 150 ms, and the
    // points cost the renderer about a second in a run of a long page. The
    // source pane's activity script says when its document last changed.
    QString prelude = QStringLiteral("var attr = %1, map = null;").arg(Json(attribute));
    if (attribute.isEmpty())
        prelude += QStringLiteral("var nodes = w.__lingwinNodes; if (!nodes) return [];"
                                  "map = w.__lingwinNodeMap;"
                                  "if (!map || w.__lingwinNodeMapOf !== nodes) {"
                                  "  map = new Map(); for (var i = 0; i < nodes.length; i++) map.set(nodes[i], i);"
                                  "  w.__lingwinNodeMap = map; w.__lingwinNodeMapOf = nodes; }");
    prelude += QStringLiteral("var changed = w.__lingwinActivity ? w.__lingwinActivity.last : null;");
    QVariant r;
    const HRESULT hr = m_window.Call(
        prelude + QString::fromUtf8(kViewNodesBody)
                      .arg(attribute.isEmpty() ? QStringLiteral("map.get(e)") : QStringLiteral("e.getAttribute(attr)"),
                           QStringLiteral("changed"), QStringLiteral("attr"),
                           attribute.isEmpty() ? QStringLiteral("nodes") : QStringLiteral("null")),
        &r);
    return FAILED(hr) ? hr : ReadViewNodes(r, chains, top);
}

HRESULT CWebDocument::GetCopyViewNodes(QList<QList<int>>* chains, double* top) {
    // Every piece written and every put counts as a change of the copy.
    QVariant r;
    const HRESULT hr = m_window.Call(
        QStringLiteral("var lwc = w.__lingwinCopy; if (!lwc) return [];") +
            QString::fromUtf8(kViewNodesBody)
                .arg(QStringLiteral("e.__lingwinNode"), QStringLiteral("lwc.changes || 0"), QStringLiteral("'copy'"),
                     QStringLiteral("lwc.map")),
        &r);
    return FAILED(hr) ? hr : ReadViewNodes(r, chains, top);
}

} // namespace lingwin
