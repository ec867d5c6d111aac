/*
 * Starts and stops the translator's desktop application. InitInstance builds everything in
 * dependency order: settings, engine components, options, the engine client (start-up ends if its
 * kernel fails), the command objects, a browser profile whose request interceptor enforces offline
 * mode and local-file rules, and then the main frame, which receives the engine. ExitInstance,
 * also run by the destructor, tears these objects down again. A splash screen and a screenshot
 * mode hang off the same start-up; the screenshot mode polls until the panes are idle, grabs the
 * window and quits.
 */
#include "ui/LingwinApp.h"

#include <app/Startup.h>
#include <mt/EngineComponents.h>
#include <mt/dialogs/EngineDialogs.h>
#include <pagememory/UnknownWordsFile.h>
#include <platform/LocalFileAccess.h>
#include <lingwin/Commands.h>
#include <lingwin/StringTable.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <cstdio>

namespace lingwin {

// While "Work offline" is on, nothing goes to the network; a page from disk
// reads only the files below its own folder.
class COfflineInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit COfflineInterceptor(COfflineState& offline) : m_offline(offline) {}
    // The two checks are independent. A network scheme is blocked only while offline, and a local
    // file is blocked whenever LocalRequestAllowed refuses it, online or not.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) &&
            m_offline.IsOffline())
            info.block(true);
        if (info.requestUrl().isLocalFile()) {
            CLocalRequest request;
            request.topPage = info.firstPartyUrl().toString();
            request.requested = info.requestUrl().toString();
            request.kind = Kind(info.resourceType());
            // Read from the file system at request time, so a path that is a folder right now
            // counts as one whatever its URL looks like.
            request.isFolder = QFileInfo(info.requestUrl().toLocalFile()).isDir();
            if (!LocalRequestAllowed(request))
                info.block(true);
        }
    }
    // Sorts a resource type into the classes LocalRequestAllowed judges: a top page, a frame or
    // embedded object, something a page reads as data or runs as a worker, and any other type.
    static CLocalRequest::EKind Kind(QWebEngineUrlRequestInfo::ResourceType type) {
        switch (type) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            return CLocalRequest::EKind::Page;
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeObject:
            return CLocalRequest::EKind::Frame;
        case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
        case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
        case QWebEngineUrlRequestInfo::ResourceTypeWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
        case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
            return CLocalRequest::EKind::Readable;
        default:
            return CLocalRequest::EKind::Other;
        }
    }

private:
    COfflineState& m_offline;
};

namespace {

// Hides on the first key or mouse press, which it swallows, or after 750 ms.
class CSplash : public QSplashScreen {
public:
    explicit CSplash(const QPixmap& picture) : QSplashScreen(picture) {
        // The filter is application-wide, so a press in any window closes the splash, and
        // returning true keeps that press from reaching its target.
        qApp->installEventFilter(this);
        QTimer::singleShot(750, this, &QWidget::close);
        // The splash is deleted on close, whether by timer or by press, and destroying the filter
        // object also removes it from the application.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            close();
            return true;
        default:
            return false;
        }
    }
};

QPixmap SplashPicture() {
    QPixmap picture(420, 220);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1, QColor(0x0b, 0x21, 0x40));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"), 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(0, 40, 420, 70), Qt::AlignCenter, QStringLiteral("Lingwin"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(QRect(0, 120, 420, 30), Qt::AlignCenter, QStringLiteral("Перевод Web-страниц"));
    p.setPen(QColor(0x9f, 0xc5, 0xf8));
    p.drawText(QRect(0, 150, 420, 30), Qt::AlignCenter, QStringLiteral("English ⇄ Español · Беларуская ⇄ Русский"));
    return picture;
}

QString StartUrl(const QString& argument) {
    if (argument.isEmpty())
        return {};
    // A file named on the command line opens as a file, relative to here.
    const QFileInfo file(argument);
    // An argument naming an existing file, such as docs/a.html, becomes a file URL built from its
    // absolute path. Anything else, such as a web address, passes through unchanged.
    if (file.exists())
        return QUrl::fromLocalFile(file.absoluteFilePath()).toString();
    return argument;
}

} // namespace

// Prompts come from the caller when given. Otherwise they come from widgets, or from the console
// when a screenshot file is named. The launcher likewise falls back to the app's own.
CLingwinApp::CLingwinApp(const CPaths& paths, CCommandLine commandLine, IPromptService* prompts,
                         IProcessLauncher* launcher, ComponentSetup components)
    : m_paths(paths), m_cmd(std::move(commandLine)), m_registry(paths.userHive, paths.machineHive),
      m_offline(m_registry), m_probe(m_components), m_prompts(prompts                           ? *prompts
                : m_cmd.screenshotFile.isEmpty() ? static_cast<IPromptService&>(m_widgetPrompts)
                                                 : m_consolePrompts),
      m_launcher(launcher ? *launcher : m_processLauncher), m_setupComponents(std::move(components)) {
    if (!m_setupComponents)
        m_setupComponents = [this](mt::CComponentRegistry& registry, const CPaths& p) {
            mt::CEngineConfig config = mt::CEngineConfig::Defaults(p.dataDir);
            // The option is in megabytes: 64 becomes 64 * 1024 * 1024 = 67108864 bytes.
            config.memoryBytes = qint64(COptions::SegmentMemoryMegabytes(m_registry)) * 1024 * 1024;
            m_engineContext = mt::RegisterEngineComponents(registry, config);
            // The engine's dialogs open over the main window.
            auto dialogs = std::make_shared<mt::dialogs::CEngineDialogs>([this] { return m_pFrame.get(); });
            dialogs->SetDirectionCount([this] { return int(m_engineContext->Catalog().Directions().size()); });
            m_engineContext->SetDialogs(std::move(dialogs));
        };
}

// Calling ExitInstance twice is harmless, because resetting an already empty pointer does nothing.
CLingwinApp::~CLingwinApp() { ExitInstance(); }

void InstallToolkitTranslations() {
    // The interface is Russian: the toolkit's own buttons and standard
    // dialogs ("Да", "Отмена", "Обзор…") too. Once per process.
    static bool installed = false;
    // Without an application object nothing is marked installed, so a later call can still install
    // the catalogs.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalog : {"qtbase_ru", "qtwebengine_ru"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        // Each catalog is looked up in the toolkit's translations folder. The application owns a
        // translator that loads, and one that fails to load is deleted at once.
        if (translator->load(QLatin1String(catalog), dir))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

bool CLingwinApp::InitInstance() {
    InstallToolkitTranslations();
    // Machine-wide defaults fill the user's gaps; then the options are read.
    SeedUserSettings(m_registry);
    // Components must exist before the options load, since the probe over them is passed to Load,
    // and the engine client is then built from both.
    m_setupComponents(m_components, m_paths);
    m_options.Load(m_registry, m_probe);

    // Without a working engine there is nothing to translate with: the
    // engine client has told the user why, and start-up ends.
    m_pEngineClient = std::make_unique<CEngineClient>(m_registry, m_components, m_prompts, m_options, m_cmd.arguments);
    if (!m_pEngineClient->InitKernel()) {
        m_pEngineClient.reset();
        return false;
    }
    m_pChoices = std::make_unique<CDirectionCommands>(*m_pEngineClient, m_options, m_prompts, m_doc);
    m_pTools = std::make_unique<CDictionaryCommands>(*m_pEngineClient, m_components, m_options, m_prompts);
    m_pDocSink = std::make_unique<CDocumentSink>(*m_pEngineClient, m_doc);
    m_pDocSink->Connect();
    m_pEngineClient->SetAboutBox([this] {
        mt::IDirections* directions = m_pEngineClient->Directions();
        return directions ? directions->ShowAbout() : E_NOTIMPL;
    });
    // The engine's unknown words of each translated document go to the
    // chosen file when the options ask for it.
    m_pEngineClient->SetUnknownWordsHandler([this](const QString& pageUrl, const QStringList& words) {
        // Nothing is written unless saving is switched on and a file name is set; each call
        // appends one block for the page.
        if (m_options.m_bSaveUWInFile && !m_options.m_strSaveUWFileName.isEmpty())
            CUnknownWordsFile(m_options.m_strSaveUWFileName)
                .AppendBlock(pageUrl, m_pChoices->CurrentDirectionName(), words);
    });

    m_profile = std::make_unique<QWebEngineProfile>();
    m_interceptor = std::make_unique<COfflineInterceptor>(m_offline);
    // The interceptor is set before the frame is created with this profile, so every request of
    // the frame's pages passes through it.
    m_profile->setUrlRequestInterceptor(m_interceptor.get());

    CFrameContext context{m_registry, m_options, m_offline, m_prompts, m_launcher, m_doc, m_profile.get(), m_paths};
    m_pFrame = std::make_unique<CMainFrame>(context);
    m_widgetPrompts.SetParent(m_pFrame.get());
    m_pPageParameters = std::make_unique<CPageParameters>(
        *m_pEngineClient, m_options, m_registry, m_prompts,
        m_components.Create<mt::IPageParamStore>(QLatin1String(mt::kPageParamsClass)));
    m_pFrame->AttachEngine(*m_pEngineClient, *m_pChoices, m_pPageParameters.get(), m_pTools.get());
    m_pFrame->Commands().Add(ID_APP_ABOUT, [this](unsigned) {
        // The engine's own box comes first; the program's dialog shows only when the engine shows
        // none.
        if (!m_pEngineClient->ShowEngineAbout())
            ShowAboutDialog(m_pFrame.get());
    });
    if (m_cmd.showSplash)
        ShowSplash();
    m_pFrame->show();
    if (qEnvironmentVariableIsSet(kOpenedFromWindowVariable)) {
        // Its own children are not opened from a window.
        qunsetenv(kOpenedFromWindowVariable);
        QWidget* frame = m_pFrame.get();
        // Deferred to the event loop, so raising and activating happen after show has taken
        // effect.
        QTimer::singleShot(0, frame, [frame] {
            frame->raise();
            frame->activateWindow();
        });
    }
    // A batch run loads its pages itself, one after the other.
    m_pFrame->OpenStartAddress(m_cmd.headless ? QString() : StartUrl(m_cmd.startAddress));
    // Going home is also skipped in a batch run, which loads its own pages.
    if (m_cmd.goHome && !m_cmd.headless)
        m_pFrame->Commands().Execute(ID_GO_HOME);
    if (!m_cmd.screenshotFile.isEmpty())
        TakeScreenshotWhenReady();
    return true;
}

QString CLingwinApp::DirectionModeName(int index) const {
    if (!m_engineContext)
        return {};
    const auto& directions = m_engineContext->Catalog().Directions();
    // Empty when no engine is registered or the index is outside the catalog.
    return index >= 0 && index < int(directions.size()) ? directions[size_t(index)].mode : QString();
}

int CLingwinApp::ExitInstance() {
    // The frame goes first, while the engine objects it was attached to still exist.
    m_pFrame.reset();
    m_pPageParameters.reset();
    m_pTools.reset();
    m_pDocSink.reset();
    m_pChoices.reset();
    // Stores the direction and template for the next start.
    m_pEngineClient.reset();
    // Pages go before the profile that made them.
    m_profile.reset();
    return 0;
}

void CLingwinApp::ShowSplash() {
    auto* splash = new CSplash(SplashPicture());
    const QRect frame = m_pFrame->frameGeometry();
    splash->move(frame.center() - splash->rect().center());
    splash->show();
}

void CLingwinApp::TakeScreenshotWhenReady() {
    // Ready once both panes have loaded and no load or translation has run
    // for a few polls in a row (automatic translation follows the load).
    auto quiet = std::make_shared<int>(0);
    // The poll timer belongs to the app. The shared counter and the clock live as long as the
    // lambda needs them, and the clock is deleted once, when polling stops.
    auto poll = new QTimer(this);
    QElapsedTimer* clock = new QElapsedTimer;
    clock->start();
    connect(poll, &QTimer::timeout, this, [this, quiet, poll, clock] {
        CMainFrame* frame = m_pFrame.get();
        const bool idle = frame && frame->CanStartPageWork() && !frame->GetPane(0)->Page()->isLoading() &&
                          !frame->GetPane(1)->Page()->isLoading() && frame->GetPane(0)->Page()->url().isValid();
        *quiet = idle ? *quiet + 1 : 0;
        // After 60 s the window is grabbed whether it is idle or not.
        if (*quiet < 5 && clock->elapsed() < 60000)
            return;
        poll->stop();
        delete clock;
        const QPixmap shot = m_pFrame->grab();
        const bool ok = shot.save(m_cmd.screenshotFile);
        if (!ok)
            std::fprintf(stderr, "lingwin: cannot save %s\n", qPrintable(m_cmd.screenshotFile));
        Q_EMIT StartPageShown();
        // The exit code is 0 when the image was saved and 1 when it was not; the signal goes out
        // before the exit.
        QCoreApplication::exit(ok ? 0 : 1);
    });
    poll->start(150);
}

} // namespace lingwin
