#include "ui/HeadlessBatch.h"

#include "ui/LingwinApp.h"

#include <engine/DirectionCommands.h>
#include <lingwin/Commands.h>
#include <translate/BatchRules.h>
#include <translate/TranslationDriver.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineScript>

namespace lingwin {

namespace {

// The doctype of every readable document of the source pane, by frame path:
// the saved copy keeps the page's own, public and system ids included.
const char* kDoctypeScript = R"JS(
(function () {
  var out = {};
  function describe(t) {
    if (!t) return '';
    var s = '<!DOCTYPE ' + t.name;
    if (t.publicId) s += ' PUBLIC "' + t.publicId + '"';
    if (t.systemId) s += (t.publicId ? '' : ' SYSTEM') + ' "' + t.systemId + '"';
    return s + '>\n';
  }
  function walk(w, path) {
    var d;
    try { d = w.document; if (!d) return; } catch (e) { return; }
    out[path.join('-')] = describe(d.doctype);
    for (var i = 0; i < w.frames.length; i++) walk(w.frames[i], path.concat([i]));
  }
  walk(window, []);
  return out;
})()
)JS";

// Characters of markup in the readable documents of the pane.
const char* kSizeScript = R"JS(
(function () {
  var n = 0;
  function walk(w) {
    try { n += w.document.documentElement.outerHTML.length; } catch (e) { return; }
    for (var i = 0; i < w.frames.length; i++) walk(w.frames[i]);
  }
  walk(window);
  return n;
})()
)JS";

// Collects every readable document of the pane with its frames pointing at
// the files they will be saved in; a base keeps relative links working. A
// saved copy is read from disk later, so it carries no live script: scripts
// and handlers are dropped, and a policy stops whatever is left. Documents
// still being parsed (a written page waiting for an external script) are
// counted, never saved cut off; frames of another origin are counted.
const char* kCollectScript = R"JS(
(function (dirUrl, base, doctypes) {
  var out = [], foreign = 0, incomplete = 0;
  var urlAttributes = {href: 1, src: 1, action: 1, formaction: 1, data: 1, 'xlink:href': 1};
  function clean(root) {
    var scripts = root.querySelectorAll('script');
    for (var i = 0; i < scripts.length; i++) scripts[i].remove();
    var all = [root].concat(Array.prototype.slice.call(root.querySelectorAll('*')));
    for (var k = 0; k < all.length; k++) {
      var el = all[k];
      for (var j = el.attributes.length - 1; j >= 0; j--) {
        var name = el.attributes[j].name.toLowerCase(), value = el.attributes[j].value;
        if (name.indexOf('on') === 0 || name === 'srcdoc' ||
            (urlAttributes[name] && /^[\s\u0000-\u001f]*javascript:/i.test(value)))
          el.removeAttribute(el.attributes[j].name);
      }
    }
  }
  function save(w, path) {
    var d;
    try { d = w.document; if (!d || !d.documentElement) return null; } catch (e) { foreign++; return null; }
    if (d.readyState !== 'complete') incomplete++;
    var key = path.join('-');
    var file = base + (path.length ? '-f' + key : '') + '.html';
    var clone = d.documentElement.cloneNode(true);
    var copies = clone.querySelectorAll('frame, iframe');
    var live = d.querySelectorAll('frame, iframe');
    for (var i = 0; i < live.length && i < copies.length; i++) {
      var index = -1;
      for (var j = 0; j < w.frames.length; j++) if (w.frames[j] === live[i].contentWindow) { index = j; break; }
      var child = index < 0 ? null : save(w.frames[index], path.concat([index]));
      copies[i].setAttribute('src', child === null ? live[i].src : dirUrl + child);
    }
    clean(clone);
    var head = clone.querySelector('head');
    if (!head) {
      head = d.createElement('head');
      clone.insertBefore(head, clone.firstChild);
    }
    if (!head.querySelector('base')) {
      var b = d.createElement('base');
      b.setAttribute('href', d.URL);
      head.insertBefore(b, head.firstChild);
    }
    var policy = d.createElement('meta');
    policy.setAttribute('http-equiv', 'Content-Security-Policy');
    policy.setAttribute('content', "script-src 'none'; object-src 'none'");
    head.insertBefore(policy, head.firstChild);
    var doctype = Object.prototype.hasOwnProperty.call(doctypes, key) ? doctypes[key]
                : (d.doctype ? '<!DOCTYPE ' + d.doctype.name + '>\n' : '');
    out.push({file: file, html: doctype + clone.outerHTML});
    return file;
  }
  save(window, []);
  return {documents: out, foreign: foreign, incomplete: incomplete};
})(%1, %2, %3)
)JS";

QString Json(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

// Lets the pages and the engine work until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs a script in a pane and waits for its answer.
QVariant Evaluate(QWebEnginePage* page, const QString& script, bool* answered = nullptr) {
    QVariant answer;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        answer = v;
        done = true;
    });
    const bool ok = WaitFor([&] { return done; }, 30000);
    if (answered)
        *answered = ok;
    return answer;
}

// A translated document being parsed still (an external script on its way)
// gets this long to finish before the page counts as incomplete.
constexpr int kSettleMs = 30000;

} // namespace

CHeadlessBatch::CHeadlessBatch(CLingwinApp& app, const CCommandLine& cmd, QTextStream& out)
    : m_app(app), m_cmd(cmd), m_out(out) {}

bool CHeadlessBatch::ChooseDirection(QString& error) {
    CMainFrame* frame = m_app.MainFrame();
    if (!m_cmd.direction.isEmpty()) {
        mt::CEngineContext* engine = m_app.EngineContext();
        const int found = engine ? engine->Catalog().Find(m_cmd.direction) : -1;
        if (found < 0) {
            error = QStringLiteral("no direction %1").arg(m_cmd.direction);
            return false;
        }
        frame->Commands().Execute(ID_DIRECTION_FIRST + unsigned(found));
    }
    if (!m_cmd.templateName.isEmpty()) {
        auto settings = m_app.EngineClient()->Kernel()->GetSettings();
        if (!settings || FAILED(settings->SetTemplate(m_cmd.templateName))) {
            error = QStringLiteral("no template %1").arg(m_cmd.templateName);
            return false;
        }
    }
    return true;
}

int CHeadlessBatch::Run() {
    if (m_cmd.saveTranslatedDir.isEmpty() || m_cmd.addresses.isEmpty()) {
        m_out << "lingwin: --headless needs --save-translated DIR and at least one address\n";
        return 2;
    }
    if (!QDir().mkpath(m_cmd.saveTranslatedDir)) {
        m_out << "lingwin: cannot create " << m_cmd.saveTranslatedDir << '\n';
        return 2;
    }
    QString error;
    if (!ChooseDirection(error)) {
        m_out << "lingwin: " << error << '\n';
        return 2;
    }
    // Pages are translated on request only, never because of a setting.
    m_app.MainFrame()->m_bAutoTranslate = false;
    m_app.MainFrame()->Driver()->m_settle.quietMs = m_cmd.settleMs;
    // Nobody would see a window a page opens.
    m_app.MainFrame()->GetPane(0)->Page()->Popups().SetEnabled(false);
    // The batch translates each page itself: nothing else loads the lower pane.
    m_app.MainFrame()->m_bShowUntranslated = false;
    int failures = 0;
    int number = 0;
    for (const QString& address : m_cmd.addresses) {
        const CBatchOutcome outcome = TranslateOne(address, ++number);
        failures += outcome.kind == CBatchOutcome::EKind::Translated ? 0 : 1;
        m_out << outcome.Line() << '\n';
        m_out.flush();
    }
    return failures ? 1 : 0;
}

CBatchOutcome CHeadlessBatch::TranslateOne(const QString& address, int number) {
    CMainFrame* frame = m_app.MainFrame();
    QWebEnginePage* source = frame->GetPane(0)->Page();
    bool loaded = false;
    bool loadOk = false;
    auto connection = connect(source, &QWebEnginePage::loadFinished, this, [&](bool ok) {
        loaded = true;
        loadOk = ok;
    });
    frame->NavigateSource(QFileInfo::exists(address) ? QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath()).toString()
                                                     : address);
    const bool finished = WaitFor([&] { return loaded; }, 60000);
    disconnect(connection);
    if (!finished || !loadOk)
        return CBatchOutcome::Failure(address, finished ? QStringLiteral("the page did not load")
                                                        : QStringLiteral("the page took too long to load"));
    WaitFor([&] { return frame->CanStartPageWork(); }, 10000);
    // The engine's time grows with the text: so does the allowance, up to
    // the largest page a run takes on at all.
    const qint64 size = Evaluate(source, QString::fromUtf8(kSizeScript)).toLongLong();
    if (CPageTimeLimit::TooBig(size))
        return CBatchOutcome::Failure(address, QStringLiteral("the page is too big to translate (%1, at most %2)")
                                                   .arg(FormatSize(size), FormatSize(CPageTimeLimit::kLargestBytes)));
    const qint64 limitMs = CPageTimeLimit::ForSize(size);
    // Nobody is there to press Stop on a page that never settles.
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, frame, [frame] { frame->Commands().Execute(ID_GO_STOP); });
    stop.start(int(limitMs));
    frame->Driver()->TranslatePage();
    if (!stop.isActive())
        return CBatchOutcome::Failure(address, QStringLiteral("the translation took longer than the %1 s allowed for %2")
                                                   .arg(limitMs / 1000)
                                                   .arg(FormatSize(size)));
    stop.stop();
    if (frame->Driver()->LastRunGaveUp())
        return CBatchOutcome::Failure(address, QStringLiteral("the page did not load for its translation"));
    if (!frame->Driver()->LastRunCompleted())
        return CBatchOutcome::Failure(address, QStringLiteral("the translation did not complete"));
    QString file;
    QString error;
    int foreign = 0;
    if (!SaveTranslation(QStringLiteral("page%1").arg(number), file, foreign, error))
        return CBatchOutcome::Failure(address, error);
    return CBatchOutcome::Saved(address, file, foreign);
}

bool CHeadlessBatch::SaveTranslation(const QString& baseName, QString& file, int& foreignFrames, QString& error) {
    QWebEnginePage* source = m_app.MainFrame()->GetPane(0)->Page();
    QWebEnginePage* page = m_app.MainFrame()->GetPane(1)->Page();
    const QDir dir(m_cmd.saveTranslatedDir);
    const QString dirUrl = QUrl::fromLocalFile(dir.absolutePath() + QLatin1Char('/')).toString();
    const QVariant doctypes = Evaluate(source, QString::fromUtf8(kDoctypeScript));
    const QString doctypesJson =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(doctypes.toMap())).toJson(QJsonDocument::Compact));
    const QString script = QString::fromUtf8(kCollectScript).arg(Json(dirUrl), Json(baseName), doctypesJson);
    QVariantMap answer;
    QElapsedTimer settle;
    settle.start();
    for (;;) {
        bool answered = false;
        answer = Evaluate(page, script, &answered).toMap();
        if (!answered || answer.value(QStringLiteral("documents")).toList().isEmpty()) {
            error = QStringLiteral("the translated page could not be read");
            return false;
        }
        if (answer.value(QStringLiteral("incomplete")).toInt() == 0)
            break;
        // A part of the page is still being parsed: saved now, it would be cut off.
        if (settle.elapsed() > kSettleMs) {
            error = QStringLiteral("the translated page did not finish loading");
            return false;
        }
        WaitFor([] { return false; }, 100);
    }
    for (const QVariant& item : answer.value(QStringLiteral("documents")).toList()) {
        const QVariantMap m = item.toMap();
        QSaveFile out(dir.filePath(m.value(QStringLiteral("file")).toString()));
        if (!out.open(QIODevice::WriteOnly) || out.write(m.value(QStringLiteral("html")).toString().toUtf8()) < 0 ||
            !out.commit()) {
            error = QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString());
            return false;
        }
    }
    foreignFrames = answer.value(QStringLiteral("foreign")).toInt();
    file = dir.filePath(baseName + QStringLiteral(".html"));
    return true;
}

} // namespace lingwin
