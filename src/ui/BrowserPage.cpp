#include "ui/BrowserPage.h"

#include <app/LingwinDoc.h>
#include <translate/LiveUpdates.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineScriptCollection>

namespace lingwin {

namespace {

// The frame's place in its pane, the index of each frame on the way down
// from the top window: both pane scripts report it, and get it where they
// say /*framePath*/.
const char* kFramePathScript = R"JS(function framePath() {
    var path = [], w = window;
    try {
      while (w !== w.top) {
        var parent = w.parent, index = -1;
        for (var i = 0; i < parent.frames.length; i++) {
          if (parent.frames[i] === w) { index = i; break; }
        }
        path.unshift(index);
        w = parent;
      }
    } catch (e) {}
    return path;
  })JS";

QString WithFramePath(const char* script) {
    return QString::fromUtf8(script).replace(QLatin1String("/*framePath*/"), QString::fromUtf8(kFramePathScript));
}

// Runs in every frame of a pane, in a world page scripts cannot see. It
// reports the clicks and form submissions that start navigations, and the
// completion of every frame's document, as console messages carrying a token
// that only this process knows.
const char* kPaneScript = R"JS(
(function () {
  if (window.__lingwinPaneInstall) { window.__lingwinPaneInstall(); return; }
  var token = %1;
  /*framePath*/
  function report(o) { o.path = framePath(); console.log(token + JSON.stringify(o)); }
  // The translation pane hands what the reader does in its copy to the
  // source node of the element it was done to (numbered when the copy was
  // written; see the copy's index).
  var forwarding = %2;
  function sameDocument(a) {
    var h = a.getAttribute('href') || '';
    return h.charAt(0) === '#' || (a.hash && a.href.split('#')[0] === location.href.split('#')[0]);
  }
  function forward(el, o) {
    while (el && el.__lingwinNode === undefined) el = el.parentNode;
    if (!el) return false;
    o.kind = 'forward';
    o.node = el.__lingwinNode;
    report(o);
    return true;
  }
  // Only what the user did counts: events a page's script makes are not trusted.
  // document.open() takes every listener off the document, so a document the
  // program writes gets them again (its new root element has no mark yet).
  window.__lingwinPaneInstall = function () {
  var root = document.documentElement;
  if (!root || root.__lingwinPaneListening) return;
  root.__lingwinPaneListening = true;
  // A label's click clicks its control too, and that click counts as the
  // reader's: the source's label does the same, so it is not sent again
  // (a checkbox behind a menu label would be ticked twice).
  var byLabel = null;
  document.addEventListener('click', function (e) {
    if (!e.isTrusted) return;
    if (byLabel && e.target === byLabel) { byLabel = null; return; }
    byLabel = null;
    var a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
    if (a && forwarding && sameDocument(a)) {
      // A link within the page (a tab, a "more" link): the source page's
      // own handler decides what it does, not this copy.
      e.preventDefault();
      forward(e.target, {action: 'click'});
      return;
    }
    // A link to another page: the source page's own handler may do
    // something else with it (open a menu, load a part by script); when it
    // does not, the program follows the link in the source pane.
    if (a && forwarding && !e.defaultPrevented && e.button === 0 &&
        !(e.ctrlKey || e.shiftKey || e.altKey || e.metaKey) &&
        forward(e.target, {action: 'link', url: a.href, target: a.target || ''})) {
      e.preventDefault();
      return;
    }
    if (a) { report({kind: 'link', url: a.href, target: a.target || ''}); return; }
    if (!forwarding) return;
    // A button that sends its form: the form's own report carries it.
    var b = e.target.closest ? e.target.closest('button, input') : null;
    if (b && b.form && (b.type === 'submit' || b.type === 'image')) return;
    var label = e.target.closest ? e.target.closest('label') : null;
    if (label && label.control && !label.control.contains(e.target)) {
      byLabel = label.control;
      setTimeout(function () { byLabel = null; }, 0);
    }
    forward(e.target, {action: 'click'});
  }, true);
  if (forwarding) {
    document.addEventListener('input', function (e) {
      var t = e.target;
      if (!e.isTrusted || !t || t.value === undefined || t.type === 'checkbox' || t.type === 'radio') return;
      if (t.localName === 'select') return;
      forward(t, {action: 'input', value: String(t.value)});
    }, true);
    // Keys pressed in a field reach the source's field too (without
    // typing anything there: the input above does that), for pages that
    // search as the reader types by their keyup, or move in a list by keys.
    ['keydown', 'keyup'].forEach(function (type) {
      document.addEventListener(type, function (e) {
        var t = e.target;
        if (!e.isTrusted || !t || (t.localName !== 'input' && t.localName !== 'textarea')) return;
        forward(t, {action: 'key', type: type, key: String(e.key || ''), code: String(e.code || ''),
                    mods: (e.ctrlKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0)});
      }, true);
    });
    // A field the reader enters or leaves: the source's field hears of it
    // (a search box that clears its "Search" when entered, a list of
    // suggestions that opens), and what it then holds comes back here.
    document.addEventListener('focusin', function (e) {
      var t = e.target;
      if (!e.isTrusted || !t || (t.localName !== 'input' && t.localName !== 'textarea')) return;
      forward(t, {action: 'focus', value: String(t.value)});
    }, true);
    document.addEventListener('focusout', function (e) {
      var t = e.target;
      if (!e.isTrusted || !t || (t.localName !== 'input' && t.localName !== 'textarea')) return;
      forward(t, {action: 'blur', value: String(t.value)});
    }, true);
    document.addEventListener('change', function (e) {
      var t = e.target;
      if (!e.isTrusted || !t || t.value === undefined || t.type === 'checkbox' || t.type === 'radio') return;
      forward(t, t.localName === 'select' ? {action: 'select', index: t.selectedIndex, value: String(t.value)}
                                          : {action: 'change', value: String(t.value)});
    }, true);
  }
  document.addEventListener('submit', function (e) {
    if (!e.isTrusted) return;
    var f = e.target, fields = [];
    try {
      new FormData(f).forEach(function (v, k) { if (typeof v === 'string') fields.push([k, v]); });
    } catch (x) {}
    report({kind: 'form', url: f.action, method: (f.method || 'get').toLowerCase(),
            enctype: f.enctype || '', target: f.target || '', fields: fields});
  }, true);
  };
  window.__lingwinPaneInstall();
  function complete() { report({kind: 'complete', url: location.href}); }
  if (document.readyState === 'complete') complete();
  else window.addEventListener('load', complete);
})();
)JS";

// Keeps, in the program's world of every frame of the source pane, when the
// document's text last changed and when it loaded: a translation reads the
// document once it has been still for a while.
const char* kActivityScript = R"JS(
(function () {
  if (window.__lingwinActivity) return;
  var now = function () { return performance.now(); };
  var a = window.__lingwinActivity = {last: now(), loaded: document.readyState === 'complete' ? now() : -1};
  new MutationObserver(function () { a.last = now(); })
      .observe(document, {childList: true, subtree: true, characterData: true});
  if (a.loaded < 0) window.addEventListener('load', function () { a.loaded = now(); });
})();
)JS";

// Follows the changes of every frame's document of the source pane once a
// translation has read it (the reading starts it anew): the nearest element
// the reading numbered above each change, with the numbered ones above it,
// kept until the program takes them; one message to the program per batch.
// At most %2 elements are kept apart; past that the whole body counts as
// changed, so a page that changes everything at once costs no more memory.
const char* kLiveScript = R"JS(
(function () {
  if (window.__lingwinLiveWatch) return;
  var token = %1, most = %2, copied = %3;
  /*framePath*/
  var live = null;
  var hidden = {script: 1, style: 1, link: 1, meta: 1, noscript: 1, template: 1};
  function unseen(list) {
    for (var i = 0; i < list.length; i++) {
      var n = list[i];
      if (n.nodeType === 8 || (n.nodeType === 1 && hidden[n.localName] === 1)) continue;
      return false;
    }
    return true;
  }
  function numbered(n) { while (n && n.__lingwinId === undefined) n = n.parentNode; return n; }
  function note(l, el) {
    if (!el || l.overflow) return;
    var id = el.__lingwinId;
    if (l.dirty.has(id)) return;
    if (l.dirty.size >= most) { l.overflow = true; l.dirty = new Map(); return; }
    var chain = [];
    for (var n = el; n; n = n.parentNode) if (n.__lingwinId !== undefined) chain.push(n.__lingwinId);
    l.dirty.set(id, chain);
  }
  window.__lingwinLiveWatch = function () {
    if (live) live.observer.disconnect();
    var l = live = {dirty: new Map(), attrs: new Map(), overflow: false, told: false};
    l.observer = new MutationObserver(function (records) {
      for (var i = 0; i < records.length && !l.overflow; i++) {
        var r = records[i], t = r.target;
        if (r.type === 'attributes' && copied.indexOf(r.attributeName) >= 0) {
          // How the element shows: its newest value goes to the copy as it is.
          if (t.__lingwinId !== undefined) {
            if (l.attrs.size >= most) { l.overflow = true; continue; }
            var v = t.getAttribute(r.attributeName);
            l.attrs.set(t.__lingwinId + ' ' + r.attributeName, [t.__lingwinId, r.attributeName, v]);
          }
          continue;
        }
        // Scripts, styles and comments come and go unseen (a page's counters
        // add them all the time): nothing in the copy changes with them.
        if (r.type === 'childList' && unseen(r.addedNodes) && unseen(r.removedNodes)) continue;
        // A text attribute shows in its element's opening tag: the element
        // above it is written again.
        note(l, numbered(r.type === 'childList' ? t : t.parentNode));
      }
      if (!l.told && (l.dirty.size || l.attrs.size || l.overflow)) {
        l.told = true;
        console.log(token + JSON.stringify({kind: 'live', path: framePath()}));
      }
    });
    l.observer.observe(document, {childList: true, subtree: true, characterData: true, attributes: true,
                                  attributeFilter: ['title', 'alt', 'placeholder', 'aria-label', 'value'].concat(copied)});
  };
  // What the reader types or chooses in a field of the page itself goes to
  // the same field of the copy (a password never leaves the page).
  function field(e) {
    var el = e.target;
    if (!e.isTrusted || !el || el.__lingwinId === undefined) return;
    var tag = el.localName, type = String(el.type || '').toLowerCase();
    if (tag !== 'textarea' && tag !== 'select' && (tag !== 'input' ||
        ['checkbox', 'radio', 'password', 'file', 'hidden'].indexOf(type) >= 0)) return;
    console.log(token + JSON.stringify({kind: 'field', path: framePath(), node: el.__lingwinId, value: String(el.value)}));
  }
  document.addEventListener('input', field, true);
  document.addEventListener('change', field, true);
  window.__lingwinLiveTake = function () {
    var l = live;
    if (!l) return null;
    var out = {chains: Array.from(l.dirty.values()), attrs: Array.from(l.attrs.values()), overflow: l.overflow,
               body: document.body && document.body.__lingwinId !== undefined ? document.body.__lingwinId : -1};
    l.dirty = new Map(); l.attrs = new Map(); l.overflow = false; l.told = false;
    return out;
  };
})();
)JS";

// Does in the source pane what the reader did to the copy's element: the
// element found by its number from the last reading, the page's handlers
// run as for the reader's own action.
const char* kForwardScript = R"JS(
(function (req) {
  var w = window;
  for (var i = 0; i < req.path.length; i++) {
    var n = req.path[i];
    if (n < 0 || n >= w.frames.length) return false;
    w = w.frames[n];
  }
  var el = w.__lingwinNodes ? w.__lingwinNodes[req.node] : null;
  if (!el || !el.isConnected) return false;
  function fire(type) { el.dispatchEvent(new w.Event(type, {bubbles: true})); }
  if (req.action === 'link') {
    // The page's handlers see the click; a link none of them took is
    // followed by the program, as any link of the copy, not by the page.
    var seen = false, taken = false;
    var last = function (e) {
      seen = true;
      taken = e.defaultPrevented;
      var a = e.target && e.target.closest ? e.target.closest('a[href], area[href]') : null;
      // A script address is the page's own business.
      if (!taken && a && a.protocol === 'javascript:') taken = true;
      else if (!taken) e.preventDefault();
    };
    w.addEventListener('click', last);
    try {
      el.dispatchEvent(new w.MouseEvent('click', {bubbles: true, cancelable: true, composed: true, view: w,
                                                  detail: 1, button: 0}));
    } finally {
      w.removeEventListener('click', last);
    }
    // Unseen: a handler stopped the click on its way, and the page does
    // with it whatever it does.
    return seen && !taken ? 'follow' : 'taken';
  }
  if (req.action === 'click') {
    if (typeof el.click === 'function') el.click();
    else el.dispatchEvent(new w.MouseEvent('click', {bubbles: true, cancelable: true, view: w}));
  } else if (req.action === 'input' || req.action === 'change') {
    if (el.value === undefined) return false;
    el.value = req.value;
    fire(req.action);
  } else if (req.action === 'focus' || req.action === 'blur') {
    // The events a field gets when the reader enters or leaves it; the
    // source pane itself keeps the window's focus where it is.
    var into = req.action === 'focus';
    el.dispatchEvent(new w.FocusEvent(into ? 'focus' : 'blur', {view: w}));
    el.dispatchEvent(new w.FocusEvent(into ? 'focusin' : 'focusout', {bubbles: true, view: w}));
    return el.value === undefined ? null : String(el.value);
  } else if (req.action === 'key') {
    var m = req.mods;
    el.dispatchEvent(new w.KeyboardEvent(req.type === 'keyup' ? 'keyup' : 'keydown',
                                         {bubbles: true, cancelable: true, composed: true, view: w, key: req.key,
                                          code: req.code, ctrlKey: !!(m & 1), shiftKey: !!(m & 2),
                                          altKey: !!(m & 4), metaKey: !!(m & 8)}));
  } else if (req.action === 'select') {
    if (el.localName !== 'select') return false;
    if (req.index >= 0 && req.index < el.options.length) el.selectedIndex = req.index; else el.value = req.value;
    fire('input');
    fire('change');
  } else {
    return false;
  }
  return true;
})(%1)
)JS";

// Carries out a navigation in the frame at `path`, in the same world.
const char* kNavigateScript = R"JS(
(function (req) {
  var w = window;
  for (var i = 0; i < req.path.length; i++) {
    var n = req.path[i];
    if (n < 0 || n >= w.frames.length) { w = window; break; }
    w = w.frames[n];
  }
  if (req.form && req.method === 'post') {
    var doc = null;
    try { doc = w.document; } catch (e) { doc = null; }
    var host = doc || document;
    var f = host.createElement('form');
    f.method = 'post';
    f.action = req.url;
    if (req.enctype) f.enctype = req.enctype;
    f.target = req.target || '_self';
    f.style.display = 'none';
    req.fields.forEach(function (kv) {
      var input = host.createElement('input');
      input.type = 'hidden'; input.name = kv[0]; input.value = kv[1];
      f.appendChild(input);
    });
    (host.body || host.documentElement).appendChild(f);
    f.submit();
    f.remove();
    return;
  }
  if (req.target && req.target !== '_self') { w.open(req.url, req.target); return; }
  w.location.href = req.url;
})(%1);
)JS";

QString NewToken() {
    return QStringLiteral("lingwin:%1:").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString StripQuery(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(); }

} // namespace

CBrowserPage::CBrowserPage(QWebEngineProfile* profile, int paneIndex, CFrameFlags& flags, QObject* parent)
    : QWebEnginePage(profile, parent), m_nPaneIndex(paneIndex), m_flags(flags), m_strToken(NewToken()) {
    InstallScripts();
    // Scripts open windows only from a gesture; the allowance decides the rest.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::newWindowRequested, this, &CBrowserPage::OnNewWindowRequested);
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_bBusy = true; });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        constexpr int kAborted = -3; // stopped, or replaced by another load
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            m_strLoadError.clear();
        else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                 info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() != kAborted)
            m_strLoadError = info.errorString().isEmpty() ? QString::number(info.errorCode()) : info.errorString();
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_bBusy = false;
        m_lastComplete = url();
        Q_EMIT DocumentComplete(url().toString(), true);
    });
    // The page's script changed the address without a load (history.pushState,
    // replaceState, a new fragment): a page change all the same. Looked at
    // once the event that said so is over, when a load would have begun.
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        if (m_nPaneIndex != 0 || m_bBusy)
            return;
        QTimer::singleShot(0, this, [this] {
            const QUrl now = url();
            if (m_bBusy || now == m_lastComplete || !m_lastComplete.isValid() || now.isEmpty())
                return;
            const bool fragmentOnly =
                now.adjusted(QUrl::RemoveFragment) == m_lastComplete.adjusted(QUrl::RemoveFragment);
            m_lastComplete = now;
            Q_EMIT ScriptNavigated(now, fragmentOnly);
        });
    });
    connect(this, &QWebEnginePage::linkHovered, this, &CBrowserPage::StatusText);
}

void CBrowserPage::InstallScripts() {
    QWebEngineScript script;
    script.setName(QStringLiteral("lingwin-pane"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    const QString token = QString::fromUtf8(QJsonDocument(QJsonArray{m_strToken}).toJson(QJsonDocument::Compact));
    const QString tokenJs = token.mid(1, token.size() - 2);
    script.setSourceCode(WithFramePath(kPaneScript)
                             .arg(tokenJs, m_nPaneIndex == 1 ? QStringLiteral("true") : QStringLiteral("false")));
    scripts().insert(script);
    if (m_nPaneIndex == 0) {
        QWebEngineScript activity;
        activity.setName(QStringLiteral("lingwin-activity"));
        activity.setWorldId(QWebEngineScript::ApplicationWorld);
        activity.setInjectionPoint(QWebEngineScript::DocumentReady);
        activity.setRunsOnSubFrames(true);
        activity.setSourceCode(QString::fromUtf8(kActivityScript));
        scripts().insert(activity);
        QWebEngineScript live;
        live.setName(QStringLiteral("lingwin-live"));
        live.setWorldId(QWebEngineScript::ApplicationWorld);
        live.setInjectionPoint(QWebEngineScript::DocumentCreation);
        live.setRunsOnSubFrames(true);
        live.setSourceCode(WithFramePath(kLiveScript)
                               .arg(tokenJs)
                               .arg(kMaxLiveChanges)
                               .arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(CopiedAttributes()))
                                                          .toJson(QJsonDocument::Compact))));
        scripts().insert(live);
    }
}

void CBrowserPage::Navigate(const QUrl& url) { load(url); }

void CBrowserPage::Forward(const QList<int>& framePath, const QJsonObject& action) {
    QJsonArray path;
    for (int i : framePath)
        path.append(i);
    QJsonObject req{{"path", path},
                    {"node", action.value(QLatin1String("node")).toInt(-1)},
                    {"action", action.value(QLatin1String("action")).toString()},
                    {"value", action.value(QLatin1String("value")).toString()},
                    {"index", action.value(QLatin1String("index")).toInt(-1)},
                    {"type", action.value(QLatin1String("type")).toString()},
                    {"key", action.value(QLatin1String("key")).toString()},
                    {"code", action.value(QLatin1String("code")).toString()},
                    {"mods", action.value(QLatin1String("mods")).toInt()}};
    const QString script =
        QString::fromUtf8(kForwardScript).arg(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
    const QString kind = action.value(QLatin1String("action")).toString();
    if (kind == QLatin1String("focus") || kind == QLatin1String("blur")) {
        // What the field holds after its handlers ran goes back to the copy.
        runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, framePath, action](const QVariant& value) {
            if (value.typeId() == QMetaType::QString)
                Q_EMIT FieldValue(framePath, action.value(QLatin1String("node")).toInt(-1),
                                  action.value(QLatin1String("value")).toString(), value.toString());
        });
        return;
    }
    if (kind != QLatin1String("link")) {
        // As JSON, never as script text.
        runJavaScript(script, QWebEngineScript::ApplicationWorld);
        return;
    }
    // A link no handler of the page took, or whose element is gone, is
    // followed as the copy's links always are.
    const CNavigationRequest link = LinkRequest(framePath, action);
    runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, link](const QVariant& result) {
        if (result.toString() != QLatin1String("taken"))
            FollowLink(link);
    });
}

void CBrowserPage::FollowLink(const CNavigationRequest& link) {
    // A link to a new window, clicked by the reader, opens one as it does
    // from the source pane; the program's own script could not.
    if (link.target.compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0) {
        if (m_nPaneIndex == 0 && m_makeNewWindowPage && m_popups.Allow(true))
            if (CBrowserPage* page = m_makeNewWindowPage())
                page->Navigate(link.url);
        return;
    }
    Navigate(link);
}

void CBrowserPage::SetCopyFieldValue(const QList<int>& framePath, int node, const QString& was, const QString& value) {
    SetCopyFieldValue(framePath, node, QJsonValue(was), value);
}

void CBrowserPage::SetCopyFieldValue(const QList<int>& framePath, int node, const QString& value) {
    SetCopyFieldValue(framePath, node, QJsonValue(QJsonValue::Null), value);
}

void CBrowserPage::SetCopyFieldValue(const QList<int>& framePath, int node, const QJsonValue& was,
                                     const QString& value) {
    QJsonArray path;
    for (int i : framePath)
        path.append(i);
    const QJsonObject req{{"path", path}, {"node", node}, {"was", was}, {"value", value}};
    // As JSON, never as script text. What the reader typed meanwhile stays:
    // the field holds what it held, or (no `was`) the reader is not in it.
    runJavaScript(QStringLiteral("(function (req) { var w = window;"
                                 " for (var i = 0; i < req.path.length; i++) {"
                                 "   if (req.path[i] >= w.frames.length) return; w = w.frames[req.path[i]]; }"
                                 " var e = w.__lingwinCopy && w.__lingwinCopy.map.get(req.node);"
                                 " if (!e || e.value === undefined || e.value === req.value) return;"
                                 " var d = e.ownerDocument, typing = d.hasFocus() && d.activeElement === e;"
                                 " if (req.was === null ? !typing : e.value === req.was) e.value = req.value; })(%1)")
                      .arg(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact))),
                  QWebEngineScript::ApplicationWorld);
}

CNavigationRequest CBrowserPage::LinkRequest(const QList<int>& framePath, const QJsonObject& action) {
    CNavigationRequest request;
    request.framePath = framePath;
    request.url = QUrl(action.value(QLatin1String("url")).toString());
    request.target = action.value(QLatin1String("target")).toString();
    return request;
}

void CBrowserPage::Navigate(const CNavigationRequest& request) {
    if (request.framePath.isEmpty() && !request.isForm && request.target.isEmpty()) {
        load(request.url);
        return;
    }
    QJsonArray path;
    for (int i : request.framePath)
        path.append(i);
    QJsonArray fields;
    for (const auto& [k, v] : request.fields)
        fields.append(QJsonArray{k, v});
    const QJsonObject req{{"path", path},       {"url", request.url.toString()}, {"target", request.target},
                          {"form", request.isForm}, {"method", request.method},  {"enctype", request.enctype},
                          {"fields", fields}};
    // The request crosses into the script as JSON, never as script text.
    runJavaScript(QString::fromUtf8(kNavigateScript).arg(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact))),
                  QWebEngineScript::ApplicationWorld);
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    switch (m_nPaneIndex) {
    case -1:
        // A page asked for a new window: show the address in a new process.
        if (isMainFrame && url.isValid() && !url.isEmpty() && url.toString() != QLatin1String("about:blank"))
            Q_EMIT NewProcessRequested(url);
        return false;
    case 0:
        m_flags.m_bLoading = true;
        if (isMainFrame) {
            m_popups.NewPage();
            // Leaving the page a run translates ends the run, as Stop does,
            // while the new page loads: it is translated once it is there,
            // and never shown under the translation of the page it replaced.
            if (m_flags.m_bTranslating && url.adjusted(QUrl::RemoveFragment) != this->url().adjusted(QUrl::RemoveFragment))
                m_flags.m_bTranslating = false;
        }
        return true;
    default:
        break;
    }
    // The translation pane: the program's own loads, synchronisation while a
    // run is active and redirects of accepted loads go ahead.
    if (type == NavigationTypeTyped || type == NavigationTypeRedirect || m_flags.m_bTranslating ||
        m_flags.m_bLoading || url.isEmpty())
        return true;
    // The user followed a link or a form in the translated page: the source
    // pane loads it, and the translation follows from there.
    Replay(url, isMainFrame, 3);
    return false;
}

void CBrowserPage::Replay(const QUrl& url, bool isMainFrame, int retries) {
    CNavigationRequest request;
    if (TakeReport(url, request)) {
        request.url = url.isValid() && !request.isForm ? url : request.url;
        if (request.isForm && request.method != QLatin1String("post"))
            request = CNavigationRequest{request.framePath, url, request.target, QStringLiteral("get"), {}, {}, false};
        Q_EMIT ReplayInSource(request);
        return;
    }
    if (retries > 0) {
        // The script's report may still be on its way.
        QTimer::singleShot(40, this, [this, url, isMainFrame, retries] { Replay(url, isMainFrame, retries - 1); });
        return;
    }
    // No click or submit of the user's led here: the translated page's own
    // script moved, and the source pane must not follow it (it would load a
    // frame's page in place of the whole page).
}

bool CBrowserPage::TakeReport(const QUrl& url, CNavigationRequest& out) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!m_reports.empty() && now - m_reports.front().at > 5000)
        m_reports.pop_front();
    for (auto it = m_reports.rbegin(); it != m_reports.rend(); ++it) {
        const CNavigationRequest& r = it->request;
        const bool match = r.isForm ? StripQuery(r.url) == StripQuery(url)
                                    : r.url.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment);
        if (match) {
            out = r;
            m_reports.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType) {
    // Answered with the request itself, which says whether the user asked.
    return nullptr;
}

void CBrowserPage::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // Only the source pane may open windows, from the user's gesture, and
    // those become new processes.
    if (m_nPaneIndex != 0 || !m_makeNewWindowPage || !m_popups.Allow(request.isUserInitiated()))
        return;
    if (CBrowserPage* page = m_makeNewWindowPage())
        request.openIn(page);
}

void CBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                            const QString&) {
    if (!message.startsWith(m_strToken))
        return;
    const QJsonObject o = QJsonDocument::fromJson(message.mid(m_strToken.size()).toUtf8()).object();
    const QString kind = o.value(QLatin1String("kind")).toString();
    QList<int> path;
    for (const auto& v : o.value(QLatin1String("path")).toArray())
        path.append(v.toInt());
    const QUrl url(o.value(QLatin1String("url")).toString());
    if (kind == QLatin1String("live")) {
        if (m_nPaneIndex == 0)
            Q_EMIT LiveChanged(path);
        return;
    }
    if (kind == QLatin1String("forward")) {
        if (m_nPaneIndex == 1)
            Q_EMIT ForwardToSource(path, o);
        return;
    }
    if (kind == QLatin1String("field")) {
        if (m_nPaneIndex == 0)
            Q_EMIT FieldTyped(path, o.value(QLatin1String("node")).toInt(-1), o.value(QLatin1String("value")).toString());
        return;
    }
    if (kind == QLatin1String("complete")) {
        // The top document's completion comes from the load itself.
        if (!path.isEmpty())
            Q_EMIT DocumentComplete(url.toString(), false);
        return;
    }
    CNavigationRequest r;
    r.framePath = path;
    r.url = url;
    r.target = o.value(QLatin1String("target")).toString();
    r.isForm = kind == QLatin1String("form");
    if (r.isForm) {
        r.method = o.value(QLatin1String("method")).toString();
        r.enctype = o.value(QLatin1String("enctype")).toString();
        for (const auto& kv : o.value(QLatin1String("fields")).toArray())
            r.fields.append({kv.toArray().at(0).toString(), kv.toArray().at(1).toString()});
    }
    m_reports.push_back({r, QDateTime::currentMSecsSinceEpoch()});
    if (m_reports.size() > 32)
        m_reports.pop_front();
}

} // namespace lingwin
