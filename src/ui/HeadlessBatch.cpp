#include "ui/HeadlessBatch.h"

#include "ui/LingwinApp.h"

#include <engine/DirectionCommands.h>
#include <lingwin/Commands.h>
#include <translate/TranslationDriver.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineScript>

namespace lingwin {

namespace {

// Collects every readable document of the pane with its frames pointing at
// the files they will be saved in; a base keeps relative links working.
const char* kCollectScript = R"JS(
(function (dirUrl, base) {
  var out = [];
  function save(w, path) {
    var d;
    try { d = w.document; if (!d || !d.documentElement) return null; } catch (e) { return null; }
    var file = base + (path.length ? '-f' + path.join('-') : '') + '.html';
    var clone = d.documentElement.cloneNode(true);
    var copies = clone.querySelectorAll('frame, iframe');
    var live = d.querySelectorAll('frame, iframe');
    for (var i = 0; i < live.length && i < copies.length; i++) {
      var index = -1;
      for (var j = 0; j < w.frames.length; j++) if (w.frames[j] === live[i].contentWindow) { index = j; break; }
      var child = index < 0 ? null : save(w.frames[index], path.concat([index]));
      copies[i].setAttribute('src', child === null ? live[i].src : dirUrl + child);
    }
    var head = clone.querySelector('head');
    if (head && !head.querySelector('base')) {
      var b = d.createElement('base');
      b.setAttribute('href', d.URL);
      head.insertBefore(b, head.firstChild);
    }
    var doctype = d.doctype ? '<!DOCTYPE ' + d.doctype.name + '>\n' : '';
    out.push({file: file, html: doctype + clone.outerHTML});
    return file;
  }
  save(window, []);
  return out;
})(%1, %2)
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

constexpr int kPageTimeoutMs = 180000;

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
    // The batch translates each page itself: nothing else loads the lower pane.
    m_app.MainFrame()->m_bShowUntranslated = false;
    int failures = 0;
    int number = 0;
    for (const QString& address : m_cmd.addresses) {
        QString result;
        const bool ok = TranslateOne(address, ++number, result);
        failures += ok ? 0 : 1;
        m_out << (ok ? "translated " : "failed ") << address << (ok ? " -> " : ": ") << result << '\n';
        m_out.flush();
    }
    return failures ? 1 : 0;
}

bool CHeadlessBatch::TranslateOne(const QString& address, int number, QString& result) {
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
    if (!finished || !loadOk) {
        result = finished ? QStringLiteral("the page did not load") : QStringLiteral("the page took too long to load");
        return false;
    }
    WaitFor([&] { return frame->CanStartPageWork(); }, 10000);
    // Nobody is there to press Stop on a page that never settles.
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, frame, [frame] { frame->Commands().Execute(ID_GO_STOP); });
    stop.start(kPageTimeoutMs);
    frame->Driver()->TranslatePage();
    if (!stop.isActive()) {
        result = QStringLiteral("the translation took too long");
        return false;
    }
    stop.stop();
    if (!frame->Driver()->LastRunCompleted()) {
        result = QStringLiteral("the translation did not complete");
        return false;
    }
    QString file;
    if (!SaveTranslation(QStringLiteral("page%1").arg(number), file, result))
        return false;
    result = file;
    return true;
}

bool CHeadlessBatch::SaveTranslation(const QString& baseName, QString& file, QString& error) {
    QWebEnginePage* page = m_app.MainFrame()->GetPane(1)->Page();
    const QDir dir(m_cmd.saveTranslatedDir);
    const QString dirUrl = QUrl::fromLocalFile(dir.absolutePath() + QLatin1Char('/')).toString();
    QVariant answer;
    bool done = false;
    page->runJavaScript(QString::fromUtf8(kCollectScript).arg(Json(dirUrl), Json(baseName)),
                        QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                            answer = v;
                            done = true;
                        });
    if (!WaitFor([&] { return done; }, 30000) || answer.toList().isEmpty()) {
        error = QStringLiteral("the translated page could not be read");
        return false;
    }
    for (const QVariant& item : answer.toList()) {
        const QVariantMap m = item.toMap();
        QSaveFile out(dir.filePath(m.value(QStringLiteral("file")).toString()));
        if (!out.open(QIODevice::WriteOnly) || out.write(m.value(QStringLiteral("html")).toString().toUtf8()) < 0 ||
            !out.commit()) {
            error = QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString());
            return false;
        }
    }
    file = dir.filePath(baseName + QStringLiteral(".html"));
    return true;
}

} // namespace lingwin
