#pragma once

#include "engine/StreamedRun.h"
#include <mt/EngineInterfaces.h>
#include <mt/StreamedJob.h>
#include <platform/HResult.h>

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace lingwin {

class COptions;
class CRegistry;
class IPromptService;
namespace mt {
class CComponentRegistry;
}

// The window's side of a translation: its run flag, its message pump, and
// the handlers of the engine's events.
class IEngineEventSink {
public:
    virtual ~IEngineEventSink() = default;
    virtual bool IsTranslating() const = 0;      // cleared by Stop
    virtual bool PumpMessages() = 0;            // returns IsTranslating()
    virtual void SetCurrentUrl(const QString& url) = 0;
    virtual void PropertyChange(const QVariant& name, const QVariant& value) = 0;
    virtual void StateChange(long state) = 0;
    virtual void ProgressChange(long done, long total) = 0;
};

// Result codes of TranslateFile; callers tell only 0, 1 and the rest apart.
enum TranslateResult : long {
    kTranslated = 0,
    kStoppedByUser = 1,
    kNoManager = 10,
    kNoHtmlTranslator = 11,
    kHtmlFailed = 13,
    kTextFailed = 15,
};

// The program's one engine client: owns the directions control and the
// kernel of the current direction, remembers direction and template between
// runs, and translates one file into another while the window stays alive.
class CEngineClient : public QObject {
    Q_OBJECT
public:
    CEngineClient(CRegistry& registry, mt::CComponentRegistry& components, IPromptService& prompts,
                  COptions& options, const QStringList& arguments);
    ~CEngineClient() override; // stores direction and template

    // Starts the engine: directions control, kernel, saved choice. False ends start-up.
    bool InitKernel();

    // Translates sourceFile into targetFile (both may be file addresses).
    long TranslateFile(const QString& pageUrl, const QString& sourceFile, const QString& targetFile, bool plainText,
                       const QString& charsetHint = {});

    // An HTML file translated for the window's own work outside a page's
    // run (parts of a page shown already): its events go to `sink`, which
    // also says when to stop; the page's unknown words are left alone.
    long TranslateFileQuietly(IEngineEventSink& sink, const QString& sourceFile, const QString& targetFile);

    // Translates an HTML copy block by block while `run` shows the blocks
    // (see IStreamedRun); results as TranslateFile.
    long TranslateStreamed(const QString& pageUrl, const QString& sourceFile, const QString& targetFile,
                           const QString& nodeAttribute, IStreamedRun& run);

    // True when the engine showed its About box; false: the program shows its own.
    bool ShowEngineAbout();
    void SetAboutBox(std::function<HRESULT()> about) { m_about = std::move(about); }

    void SetEventSink(IEngineEventSink* sink) { m_pSink = sink; }
    // The words the engine did not know in the last translation.
    QStringList UnknownWords() const;
    // Called after each successful translation with the page and its unknown words.
    void SetUnknownWordsHandler(std::function<void(const QString& pageUrl, const QStringList& words)> handler) {
        m_onUnknownWords = std::move(handler);
    }

    // How much a streamed translation keeps in the pipeline (measurements).
    void SetStreamTuning(mt::CStreamTuning tuning) { m_tuning = tuning; }

    mt::IKernel* Kernel() const { return m_spKernel.get(); }
    // The kernel's translation settings; null without a kernel.
    std::shared_ptr<mt::ITranslationSettings> Settings() const {
        return m_spKernel ? m_spKernel->GetSettings() : nullptr;
    }
    mt::IDirections* Directions() const { return m_spDirections.get(); }
    std::int32_t SavedDirectionID() const { return m_lDirID; }
    const QString& SavedTemplate() const { return m_strTemplate; }
    QString LastError() const { return m_strLastError; }
    // Time spent in TranslateFile so far, for measurements.
    qint64 TotalTranslateMs() const { return m_nTotalMs; }

private:
    bool InitCtlDirections();
    bool OpenDirection();
    void ApplySavedChoice();
    // One engine call: the translator's events go to `sink`, `start` sets
    // it going with the kernel's settings, then the wait for its end.
    using StartTranslation = std::function<HRESULT(std::shared_ptr<mt::ITranslationSettings>)>;
    HRESULT TranslateCore(IEngineEventSink& sink, mt::ITranslator& translator, bool colours, bool clearUnknown,
                          const StartTranslation& start, IStreamedRun* run = nullptr);
    int WaitForEngine(IEngineEventSink& sink, const bool& done, IStreamedRun* run = nullptr);
    // The translator's properties from the options.
    void ApplyPageOptions(mt::ITranslator& translator);
    // Waits for the end state; a Stop on the way is passed to the engine.
    HRESULT AwaitEnd(IEngineEventSink& sink, mt::ITranslator& translator, const bool& done, const long& endState,
                     IStreamedRun* run);
    void ShowClassError(const char* className);

    CRegistry& m_registry;
    mt::CComponentRegistry& m_components;
    IPromptService& m_prompts;
    COptions& m_options;
    IEngineEventSink* m_pSink = nullptr;
    std::function<HRESULT()> m_about;
    std::function<void(const QString&, const QStringList&)> m_onUnknownWords;

    std::shared_ptr<mt::IKernel> m_spKernel;
    std::shared_ptr<mt::IDirections> m_spDirections;
    std::int32_t m_lDirID = 0;
    QString m_strTemplate;
    QString m_strLastError;
    qint64 m_nTotalMs = 0;
    mt::CStreamTuning m_tuning;
    std::shared_ptr<mt::CBlockOrder> m_order; // of the streamed translation under way
};

} // namespace lingwin
