// The main window's side of the live translation pane: changes of the
// source pane's documents reach their copies, what the reader does in a copy
// reaches the source, and an address a page's script sets counts as a page.
#include "ui/MainFrame.h"

#include "ui/WebDocument.h"

#include <app/Options.h>
#include <mt/HtmlFormatter.h>
#include <translate/FragmentBatch.h>
#include <translate/LiveTranslation.h>
#include <translate/LiveUpdates.h>
#include <translate/TranslationDriver.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineScript>

namespace lingwin {

namespace {

// The engine's events for a live update: no progress in the status bar (the
// page is shown already); it stops as soon as a run or a load begins, or the
// window goes.
class CLiveEngineSink : public IEngineEventSink {
public:
    explicit CLiveEngineSink(std::function<bool()> keepGoing) : m_keepGoing(std::move(keepGoing)) {}
    bool IsTranslating() const override { return m_keepGoing(); }
    bool PumpMessages() override { return m_keepGoing(); }
    void SetCurrentUrl(const QString&) override {}
    void PropertyChange(const QVariant&, const QVariant&) override {}
    void StateChange(long) override {}
    void ProgressChange(long, long) override {}

private:
    std::function<bool()> m_keepGoing;
};

QString JsonString(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

} // namespace

bool CMainFrame::LiveUpdatesAllowed() const {
    return m_bAutoTranslate && !m_bClosing && !m_flags.m_bTranslating && !m_flags.m_bLoading && m_pDriver &&
           !m_pDriver->m_bDeliveredSource;
}

long CMainFrame::TranslateFragments(const QStringList& fragments, QStringList* translated) {
    if (!m_pEngine)
        return -1;
    const std::int32_t direction = CurrentDirectionId();
    auto temporary = [this, direction] { return m_pPageCache->TemporaryFile(direction); };
    if (m_flags.m_bTranslating) {
        // Within a run: the run's own engine call, its progress and its Stop.
        return TranslateFragmentsThroughFiles(
            fragments, translated,
            [this](const QString& address, const QString& source, const QString& target, bool text,
                   const QString& charset) { return m_pEngine->TranslateFile(address, source, target, text, charset); },
            temporary);
    }
    return TranslateFragmentsThroughFiles(
        fragments, translated,
        [this](const QString&, const QString& source, const QString& target, bool, const QString&) {
            return m_pEngine->TranslateFileQuietly(*m_pLiveSink, source, target);
        },
        temporary);
}

void CMainFrame::CreateLiveTranslation() {
    m_pLiveSink = std::make_unique<CLiveEngineSink>([this] { return LiveUpdatesAllowed(); });
    m_pLiveScheduler = std::make_unique<CLiveScheduler>();
    m_pLive = std::make_unique<CLiveTranslation>(
        *m_pDriverHost, [this](const QStringList& in, QStringList* out) { return TranslateFragments(in, out); },
        [this](const QList<int>& framePath) { return m_pDriver->CopyGeneration(framePath); });
    // Changes under what the user keeps as written are shown as written.
    m_pLive->SetKeepNames([this] {
        CKeepNames names;
        mt::ParseKeepNames(m_ctx.options.m_strKeepTags, mt::KeepNameKind::Tag, &names.tags);
        mt::ParseKeepNames(m_ctx.options.m_strKeepClasses, mt::KeepNameKind::Class, &names.classes);
        return names;
    });
    m_liveClock.start();
    m_liveTimer = new QTimer(this);
    m_liveTimer->setSingleShot(true);
    connect(m_liveTimer, &QTimer::timeout, this, &CMainFrame::OnLiveTimer);

    CBrowserPage* source = m_pViews[0]->Page();
    connect(source, &CBrowserPage::LiveChanged, this, &CMainFrame::OnLiveChanged);
    connect(source, &CBrowserPage::ScriptNavigated, this, &CMainFrame::OnScriptNavigated);
    connect(source, &CBrowserPage::FieldValue, this,
            [this](const QList<int>& path, int node, const QString& was, const QString& value) {
                if (!m_flags.m_bTranslating)
                    m_pViews[1]->Page()->SetCopyFieldValue(path, node, was, value);
            });
    connect(source, &CBrowserPage::FieldTyped, this, [this](const QList<int>& path, int node, const QString& value) {
        if (!m_flags.m_bTranslating && m_bAutoTranslate)
            m_pViews[1]->Page()->SetCopyFieldValue(path, node, value);
    });
    connect(m_pViews[1]->Page(), &CBrowserPage::ForwardToSource, this,
            [this](const QList<int>& path, const QJsonObject& action) {
                // While a run writes the copies, their numbers are changing:
                // a link is simply followed then, and the rest waits.
                if (!m_flags.m_bTranslating)
                    m_pViews[0]->Page()->Forward(path, action);
                else if (action.value(QLatin1String("action")).toString() == QLatin1String("link"))
                    m_pViews[0]->Page()->FollowLink(CBrowserPage::LinkRequest(path, action));
            });
}

void CMainFrame::OnLiveChanged(const QList<int>& framePath) {
    // With automatic translation off the lower pane is not a copy to follow.
    if (!m_bAutoTranslate || !m_pLive)
        return;
    if (!m_livePaths.contains(framePath))
        m_livePaths.append(framePath);
    m_pLiveScheduler->Changed(m_liveClock.elapsed());
    ArmLiveTimer();
}

void CMainFrame::ArmLiveTimer() {
    const qint64 due = m_pLiveScheduler->DueIn(m_liveClock.elapsed());
    if (due >= 0 && (!m_liveTimer->isActive() || m_liveTimer->remainingTime() > due))
        m_liveTimer->start(int(due));
}

void CMainFrame::OnLiveTimer() {
    if (m_pLiveScheduler->Busy() || m_livePaths.isEmpty())
        return;
    if (!m_bAutoTranslate || m_bClosing) {
        m_livePaths.clear();
        m_pLiveScheduler->Reset();
        return;
    }
    if (!LiveUpdatesAllowed()) {
        // A run or a load: the changes wait for its end (a run that reads the
        // document again starts its watching anew).
        m_liveTimer->start(100);
        return;
    }
    const qint64 started = m_liveClock.elapsed();
    m_pLiveScheduler->Started(started);
    const QList<QList<int>> paths = std::exchange(m_livePaths, {});
    for (const QList<int>& path : paths) {
        const CLiveTranslation::Outcome outcome = m_pLive->Update(path);
        if (outcome.more && !m_livePaths.contains(path))
            m_livePaths.append(path);
        if (outcome.applied > 0)
            Q_EMIT LiveUpdateApplied(outcome.applied, outcome.engineMs);
        if (m_bClosing)
            break;
    }
    m_pLiveScheduler->Finished(m_liveClock.elapsed() - started);
    if (!m_livePaths.isEmpty())
        m_pLiveScheduler->Changed(m_liveClock.elapsed());
    ArmLiveTimer();
}

void CMainFrame::OnScriptNavigated(const QUrl& url, bool fragmentOnly) {
    const QString address = url.toString();
    const QUrl before(m_pViews[0]->History().Current());
    m_pViews[0]->History().Add(address);
    // The copy takes the new address too, without a load: it is the same
    // document, and a run finds both panes at the same page.
    const QString follow = QStringLiteral(
        "(function (u) { try { if (location.href !== u) history.replaceState(history.state, '', u); } catch (x) {}"
        " var f = decodeURIComponent(u.split('#')[1] || '');"
        " if (%1 && f) { var e = document.getElementById(f) || document.getElementsByName(f)[0];"
        " if (e) e.scrollIntoView(); } })(%2)")
                               .arg(fragmentOnly ? QStringLiteral("true") : QStringLiteral("false"), JsonString(address));
    m_pViews[1]->Page()->runJavaScript(follow, QWebEngineScript::ApplicationWorld);
    // Only the query changed (a search the page runs as the reader types
    // into it, a filter): the same page, whose copy follows its changes
    // already. A run would write the copy anew under the reader's typing.
    const auto path = [](const QUrl& u) { return u.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment); };
    if (fragmentOnly || (before.isValid() && path(before) == path(url))) {
        // The same page, further down or with new parts: its translation is
        // shown already, and follows it.
        Q_EMIT SourceDocumentCompleted(address);
        return;
    }
    // Another page as far as the reader is concerned: its parameters, its
    // place in the lists and its translation, as after a load.
    OnSourceComplete(address);
}

} // namespace lingwin
