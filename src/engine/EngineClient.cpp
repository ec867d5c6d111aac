#include "engine/EngineClient.h"

#include <app/Options.h>
#include <app/Profile.h>
#include <app/PromptService.h>
#include <lingwin/StringTable.h>
#include <mt/ComponentRegistry.h>
#include <mt/Translator.h>
#include <platform/UrlHelpers.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace lingwin {

namespace {
const char* kProgramName = "LINGWIN";
constexpr unsigned IDS_CANNOT_CREATE = 32772;
constexpr unsigned IDS_ENGINE_INIT_FAILED = 32774;
constexpr unsigned IDS_CANNOT_CONVERT = 32781;
} // namespace

CEngineClient::CEngineClient(CRegistry& registry, mt::CComponentRegistry& components, IPromptService& prompts,
                             COptions& options, const QStringList& arguments)
    : m_registry(registry), m_components(components), m_prompts(prompts), m_options(options) {
    const CStartSelection start = ReadStartSelection(registry, arguments);
    m_lDirID = std::int32_t(start.directionId);
    m_strTemplate = start.strTemplate;
}

CEngineClient::~CEngineClient() {
    if (m_spKernel) {
        // The choice goes to the profile even when the run started from the other key.
        CProfile profile(m_registry);
        const QString section = QLatin1String(kSettingsSection);
        if (auto settings = m_spKernel->GetSettings())
            profile.WriteProfileString(section, QStringLiteral("Template"), settings->GetTemplate());
        profile.WriteProfileInt(section, QStringLiteral("DirectionID"), int(m_spKernel->GetDirectionID()));
    }
    m_spKernel.reset();
    m_spDirections.reset();
}

void CEngineClient::ShowClassError(const char* className) {
    m_prompts.Tell(FormatString(LoadString(IDS_CANNOT_CREATE), {QLatin1String(className)}), IPromptService::Error);
}

bool CEngineClient::InitKernel() { return InitCtlDirections() && OpenDirection() && (ApplySavedChoice(), true); }

bool CEngineClient::InitCtlDirections() {
    if (m_spDirections)
        return false;
    m_spDirections = m_components.Create<mt::IDirections>(QLatin1String(mt::kDirectionsClass));
    if (!m_spDirections) {
        ShowClassError(mt::kDirectionsClass);
        return false;
    }
    if (FAILED(m_spDirections->Initialize(QLatin1String(kProgramName)))) {
        m_spDirections.reset();
        m_prompts.Tell(LoadString(IDS_ENGINE_INIT_FAILED), IPromptService::Error);
        return false;
    }
    // No direction installed: nothing to translate with, and nothing to say
    // beyond what the engine's own installation tells.
    return m_spDirections->GetDirectionCount() > 0;
}

bool CEngineClient::OpenDirection() {
    if (!m_spDirections || m_spKernel)
        return false;
    const short count = m_spDirections->GetDirectionCount();
    std::shared_ptr<mt::IKernel> kernel;
    if (FAILED(m_spDirections->OpenKernelById(m_lDirID, &kernel)) || !kernel) {
        // The saved direction is gone: the first one that opens, with its own
        // first template. Its id replaces the saved one, so that applying the
        // choice below does not hand the engine the id that just failed.
        m_strTemplate.clear();
        for (short i = 0; i < count && !kernel; ++i)
            if (FAILED(m_spDirections->OpenKernelByIndex(i, &kernel)))
                kernel.reset();
        if (kernel)
            m_lDirID = kernel->GetDirectionID();
    }
    if (kernel && m_strTemplate.isEmpty()) {
        if (auto settings = kernel->GetSettings())
            if (auto list = settings->GetTemplates())
                if (auto first = list->Item(0))
                    m_strTemplate = first->Name();
    }
    if (!kernel) {
        m_prompts.Tell(LoadString(IDS_ENGINE_INIT_FAILED), IPromptService::Error);
        return false;
    }
    m_spKernel = std::move(kernel);
    return true;
}

void CEngineClient::ApplySavedChoice() {
    // Silently: an id the engine refuses leaves the kernel as it opened,
    // and the template is not applied either.
    if (FAILED(m_spKernel->SetDirectionID(m_lDirID)))
        return;
    if (!m_strTemplate.isEmpty())
        if (auto settings = m_spKernel->GetSettings())
            settings->SetTemplate(m_strTemplate);
}

QStringList CEngineClient::UnknownWords() const {
    if (!m_spKernel)
        return {};
    auto settings = m_spKernel->GetSettings();
    auto words = settings ? settings->GetUnknownWords() : nullptr;
    return words ? words->Words() : QStringList();
}

long CEngineClient::TranslateFile(const QString& pageUrl, const QString& sourceFile, const QString& targetFile,
                                  bool plainText, const QString& charsetHint) {
    const QString source = LocalPathFromAddress(sourceFile);
    const QString target = LocalPathFromAddress(targetFile);
    if (m_pSink)
        m_pSink->SetCurrentUrl(pageUrl);
    auto manager = m_components.Create<mt::IFTManager>(QLatin1String(mt::kFTManagerClass));
    if (!manager) {
        ShowClassError(mt::kFTManagerClass);
        return kNoManager;
    }
    const short kind = plainText ? mt::kTextTranslator : mt::kHtmlTranslator;
    std::shared_ptr<mt::ITranslator> translator;
    if (FAILED(manager->CreateTranslator(kind, kind, &translator)) || !translator) {
        ShowClassError(plainText ? "TextTranslator" : "HtmlTranslator");
        return plainText ? kNoManager : kNoHtmlTranslator;
    }
    QElapsedTimer timer;
    timer.start();
    if (!m_pSink || !m_spKernel) {
        m_prompts.Tell(LoadString(IDS_CANNOT_CONVERT), IPromptService::Error);
        return plainText ? kTextFailed : kHtmlFailed;
    }
    const HRESULT hr =
        TranslateCore(*m_pSink, *translator, !plainText, m_options.m_bClearUW, [&](auto settings) {
            return translator->Translate(settings, source, target, charsetHint);
        });
    m_nTotalMs += timer.elapsed();
    if (hr == S_FALSE)
        return kStoppedByUser;
    if (FAILED(hr))
        return plainText ? kTextFailed : kHtmlFailed;
    if (m_onUnknownWords)
        m_onUnknownWords(pageUrl, UnknownWords());
    return kTranslated;
}

long CEngineClient::TranslateFileQuietly(IEngineEventSink& sink, const QString& sourceFile, const QString& targetFile) {
    if (!m_spKernel)
        return kNoManager;
    auto manager = m_components.Create<mt::IFTManager>(QLatin1String(mt::kFTManagerClass));
    std::shared_ptr<mt::ITranslator> translator;
    if (!manager || FAILED(manager->CreateTranslator(mt::kHtmlTranslator, mt::kHtmlTranslator, &translator)) ||
        !translator)
        return kNoHtmlTranslator;
    QElapsedTimer timer;
    timer.start();
    // The page's list of unknown words is the page run's: kept as it is.
    const HRESULT hr = TranslateCore(sink, *translator, true, false, [&](auto settings) {
        return translator->Translate(settings, LocalPathFromAddress(sourceFile), LocalPathFromAddress(targetFile),
                                     QStringLiteral("utf-8"));
    });
    m_nTotalMs += timer.elapsed();
    if (hr == S_FALSE)
        return kStoppedByUser;
    return FAILED(hr) ? kHtmlFailed : kTranslated;
}

HRESULT CEngineClient::TranslateCore(IEngineEventSink& sink, mt::ITranslator& translator, bool colours,
                                     bool clearUnknown, const StartTranslation& start, IStreamedRun* run) {
    bool done = false;
    long endState = 0;
    QObject guard; // ends the connections with this call
    connect(&translator, &mt::ITranslator::PropertyChange, &guard,
            [&sink](const QVariant& n, const QVariant& v) { sink.PropertyChange(n, v); });
    connect(&translator, &mt::ITranslator::ProgressChange, &guard, [&sink](long d, long t) { sink.ProgressChange(d, t); });
    connect(&translator, &mt::ITranslator::StateChange, &guard, [&sink, &done, &endState](long state) {
        if (state >= mt::kStateDone && state <= mt::kStateFailed) {
            done = true;
            endState = state;
        }
        sink.StateChange(state);
    });

    auto settings = m_spKernel->GetSettings();
    if (clearUnknown && settings)
        if (auto words = settings->GetUnknownWords())
            words->Clear();
    if (colours)
        ApplyPageOptions(translator);
    const HRESULT started = start(settings);
    if (FAILED(started)) {
        m_strLastError = translator.LastError();
        return started;
    }
    return AwaitEnd(sink, translator, done, endState, run);
}

void CEngineClient::ApplyPageOptions(mt::ITranslator& translator) {
    // A property the engine refuses skips the rest; the translation goes on.
    SUCCEEDED(translator.SetProperty(QStringLiteral("ExFlags"), 4)) &&
        SUCCEEDED(translator.SetProperty(QStringLiteral("UseColors"), bool(m_options.m_bUseColorMap))) &&
        SUCCEEDED(translator.SetProperty(QStringLiteral("ColorUnknown"), qint32(m_options.m_crUnknown))) &&
        SUCCEEDED(translator.SetProperty(QStringLiteral("ColorPreserved"), qint32(m_options.m_crPreserved)));
    // The page's own kinds of elements to leave alone, from the options
    // sheet; a list the engine refuses leaves the ones it knows.
    translator.SetProperty(QStringLiteral("KeepTags"), m_options.m_strKeepTags);
    translator.SetProperty(QStringLiteral("KeepClasses"), m_options.m_strKeepClasses);
}

HRESULT CEngineClient::AwaitEnd(IEngineEventSink& sink, mt::ITranslator& translator, const bool& done,
                                const long& endState, IStreamedRun* run) {
    if (WaitForEngine(sink, done, run) == 1) {
        if (endState == mt::kStateDone)
            return S_OK;
        // An engine that ends in failure has not translated anything, whatever
        // the wait says; the caller shows its error banner.
        m_strLastError = translator.LastError();
        return endState == mt::kStateStopped ? S_FALSE : E_FAIL;
    }
    // The user pressed Stop. Wait (briefly) for the engine to let go of the
    // target file, so that the caller can delete it for good.
    translator.Stop();
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return S_FALSE;
}

int CEngineClient::WaitForEngine(IEngineEventSink& sink, const bool& done, IStreamedRun* run) {
    // Sleeps until something happens: the engine's events and the user's
    // input both arrive as events; the tick bounds each sleep to 10 ms.
    QTimer tick;
    tick.start(10);
    QList<QList<int>> view;
    for (;;) {
        if (!sink.IsTranslating())
            return 0;
        if (done)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (done)
            return 1;
        sink.PumpMessages();
        if (run && run->Step(&view) && m_order)
            m_order->SetView(view);
    }
}

long CEngineClient::TranslateStreamed(const QString& pageUrl, const QString& sourceFile, const QString& targetFile,
                                      const QString& nodeAttribute, IStreamedRun& run) {
    const QString source = LocalPathFromAddress(sourceFile);
    const QString target = LocalPathFromAddress(targetFile);
    if (m_pSink)
        m_pSink->SetCurrentUrl(pageUrl);
    auto manager = m_components.Create<mt::IFTManager>(QLatin1String(mt::kFTManagerClass));
    if (!manager) {
        ShowClassError(mt::kFTManagerClass);
        return kNoManager;
    }
    std::shared_ptr<mt::ITranslator> translator;
    if (FAILED(manager->CreateTranslator(mt::kHtmlTranslator, mt::kHtmlTranslator, &translator)) || !translator) {
        ShowClassError("HtmlTranslator");
        return kNoHtmlTranslator;
    }
    // Only the engine's own translator can stream; another one translates
    // the whole document, which the run then shows in one piece.
    auto* streaming = dynamic_cast<mt::CTranslator*>(translator.get());
    if (!streaming)
        return TranslateFile(pageUrl, sourceFile, targetFile, false, QStringLiteral("utf-8"));
    if (!m_pSink || !m_spKernel) {
        m_prompts.Tell(LoadString(IDS_CANNOT_CONVERT), IPromptService::Error);
        return kHtmlFailed;
    }
    QElapsedTimer timer;
    timer.start();
    QObject guard; // ends the connection with this call
    connect(streaming, &mt::CTranslator::BlocksTranslated, &guard,
            [&run](const QList<QPair<int, QString>>& blocks) { run.BlocksTranslated(blocks); });
    connect(streaming, &mt::ITranslator::ProgressChange, &guard, [&run](long done, long total) {
        if (total > 0 && done >= total)
            run.AllTranslated();
    });
    m_order = std::make_shared<mt::CBlockOrder>();
    QList<QList<int>> view;
    if (run.Step(&view))
        m_order->SetView(view);
    const HRESULT hr = TranslateCore(
        *m_pSink, *streaming, true, m_options.m_bClearUW,
        [&](auto settings) {
            return streaming->TranslateStreamed(settings, source, target, nodeAttribute, m_order, m_tuning,
                                                run.FirstScreen());
        },
        &run);
    m_order.reset();
    m_nTotalMs += timer.elapsed();
    if (hr == S_FALSE)
        return kStoppedByUser;
    if (FAILED(hr))
        return kHtmlFailed;
    if (m_onUnknownWords)
        m_onUnknownWords(pageUrl, UnknownWords());
    return kTranslated;
}

bool CEngineClient::ShowEngineAbout() {
    if (!m_spDirections || !m_about)
        return false;
    return m_about() != E_NOTIMPL;
}

} // namespace lingwin
