/*
 * Runs one file translation at a time on a worker std::thread owned by the translator. Prepare
 * checks the settings and paths. It fills a CJobRequest from the translator's style and formatter
 * options, the reserved words, the context's block sizes, pipelines and segment memory. Start
 * launches the worker. Its progress and result come back as queued calls on the translator's
 * thread, where m_bRunning is cleared and StateChange is emitted. Each job gets a new shared stop
 * flag, which Stop and the destructor set; the destructor then joins the worker. CFTManager makes
 * translators of the two accepted kinds.
 */
#include "mt/Translator.h"

#include "mt/FontSubstitution.h"
#include "mt/TranslationJob.h"
#include "mt/TranslationSettings.h"

#include <QFileInfo>

namespace lingwin::mt {

CTranslator::CTranslator(short kind, std::shared_ptr<CEngineContext> context, QObject* parent)
    : ITranslator(parent), m_nKind(kind), m_context(std::move(context)) {
    m_style.html = kind == kHtmlTranslator;
}

CTranslator::~CTranslator() {
    // The flag is raised before the join, so the destructor waits only until the job notices it,
    // not for the whole document.
    if (m_stop)
        m_stop->store(true);
    Join();
}

void CTranslator::Join() {
    if (m_worker.joinable())
        m_worker.join();
}

HRESULT CTranslator::SetProperty(const QString& name, const QVariant& value) {
    bool ok = false;
    // A name not listed here returns E_INVALIDARG and changes nothing.
    if (name == QLatin1String("ExFlags")) {
        m_nExFlags = long(value.toLongLong(&ok));
    } else if (name == QLatin1String("UseColors")) {
        // VARIANT_TRUE arrives as -1, any non-zero is true.
        ok = value.canConvert<bool>();
        m_style.useColors = value.toBool();
    } else if (name == QLatin1String("ColorUnknown")) {
        // Keeps the low 24 bits: 0x12FF8800 is stored as 0xFF8800.
        m_style.colorUnknown = std::uint32_t(value.toLongLong(&ok)) & 0xFFFFFF;
    } else if (name == QLatin1String("ColorPreserved")) {
        m_style.colorPreserved = std::uint32_t(value.toLongLong(&ok)) & 0xFFFFFF;
    } else if (name == QLatin1String("KeepTags") || name == QLatin1String("KeepClasses")) {
        // Names apart by spaces or commas: more elements left as written.
        // A list with a name that is none keeps the list there was.
        const bool tags = name == QLatin1String("KeepTags");
        QStringList names;
        ok = value.canConvert<QString>() &&
             ParseKeepNames(value.toString(), tags ? KeepNameKind::Tag : KeepNameKind::Class, &names);
        // The kept list is replaced only when the whole value parsed.
        if (ok)
            (tags ? m_formatter.keepTags : m_formatter.keepClasses) = names;
    } else {
        return E_INVALIDARG;
    }
    return ok ? S_OK : E_INVALIDARG;
}

bool CTranslator::Prepare(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile,
                          const QString& targetFile, const QString& charsetHint, CJobRequest* out, HRESULT* hr) {
    *hr = S_OK;
    // Checks run in this order: a job already running gives E_UNEXPECTED; settings that are not
    // this engine's CTranslationSettings, or an empty path, give E_INVALIDARG; a mode path that
    // cannot be resolved gives E_FAIL.
    if (m_bRunning) {
        *hr = E_UNEXPECTED;
        return false;
    }
    auto* own = dynamic_cast<CTranslationSettings*>(settings.get());
    if (!own || sourceFile.isEmpty() || targetFile.isEmpty()) {
        *hr = E_INVALIDARG;
        return false;
    }
    // This may rebuild the user-dictionary copy of the pair on the calling thread, before any
    // worker exists.
    const QString modePath = own->ModePath();
    if (modePath.isEmpty()) {
        *hr = E_FAIL;
        return false;
    }
    // The previous worker has finished once m_bRunning is false, but its std::thread must still be
    // joined: Start assigns a new one, and assigning to a joinable std::thread calls
    // std::terminate.
    Join();

    CJobRequest& req = *out;
    req.sourcePath = sourceFile;
    req.targetPath = targetFile;
    req.charsetHint = charsetHint;
    req.style = m_style;
    req.formatter = m_formatter;
    // The translator's kind overrides any style setting, and plain-text output never carries
    // colours.
    req.style.html = m_nKind == kHtmlTranslator;
    if (!req.style.html)
        req.style.useColors = false;
    req.reservedWords = own->GetReservedWords();
    req.blockBytes = m_context->Config().blockBytes;
    req.blocksPerDocument = m_context->Config().blocksPerDocument;
    // One slot per direction and template, so a rebuilt copy of the pair
    // replaces the template's pipeline; a job already running keeps the old one.
    req.pipeline =
        m_context->Pipelines().ForSlot(own->ModeName() + QLatin1Char('\n') + own->GetTemplate(), modePath);
    // May be null; the job then has no fallback pipeline to use when a sentence crashes the main
    // one.
    req.withoutTagger = m_context->Pipelines().WithoutTaggerFor(modePath);
    if ((req.memory = m_context->SegmentMemory())) {
        // Reserved words are taken out of the stream before it is sent, so
        // the bytes sent are the whole key within a direction and template;
        // the generation says which build of the pair answered them.
        req.memoryScope.scope = (own->ModeName() + QLatin1Char('\n') + own->GetTemplate()).toUtf8();
        // The generation comes from the mode file's contents read here, so remembered segments
        // from another build of the pair do not match.
        req.memoryScope.generation = PipelineGeneration(ReadModeFile(modePath));
    }
    if (req.style.html)
        req.fontSubstitutions = CFontSubstitutions(m_context->Database()).List();
    return true;
}

template <typename Work>
void CTranslator::Start(Work work, std::shared_ptr<CUnknownWords> unknown) {
    // The worker captures its own share of the flag, so Stop or the destructor can still reach it
    // after a later Start replaces m_stop.
    m_stop = std::make_shared<std::atomic_bool>(false);
    // Set before the thread starts, so a second Translate made before the result arrives is
    // refused in Prepare.
    m_bRunning = true;
    m_strError.clear();
    auto stop = m_stop;
    m_worker = std::thread([this, work, stop, unknown] {
        const CJobResult result = work(*stop);
        QMetaObject::invokeMethod(
            this,
            [this, result, unknown] {
                m_bRunning = false;
                // E_ABORT means stopped and any other failure means failed; every success code,
                // S_FALSE included, counts as done. Unknown words are kept only on done; otherwise
                // the reason becomes LastError.
                long state = kStateDone;
                if (result.hr == E_ABORT)
                    state = kStateStopped;
                else if (FAILED(result.hr))
                    state = kStateFailed;
                if (state == kStateDone)
                    unknown->Add(result.unknownWords);
                else
                    m_strError = result.reason;
                emit StateChange(state);
            },
            Qt::QueuedConnection);
    });
}

// Returns S_OK as soon as the worker starts; the outcome arrives later through StateChange.
HRESULT CTranslator::Translate(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile,
                               const QString& targetFile, const QString& charsetHint) {
    CJobRequest req;
    HRESULT hr = S_OK;
    if (!Prepare(settings, sourceFile, targetFile, charsetHint, &req, &hr))
        return hr;
    // Prepare has already accepted the settings, so this cast is not null.
    auto* own = dynamic_cast<CTranslationSettings*>(settings.get());
    Start(
        [this, req](const std::atomic_bool& stop) {
            return CTranslationJob::Run(req, stop, [this](long done, long total) {
                // Progress is reported on the worker thread and queued to the translator's thread,
                // which emits the signal.
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit ProgressChange(done, total); }, Qt::QueuedConnection);
            });
        },
        own->UnknownWords());
    return S_OK;
}

HRESULT CTranslator::TranslateStreamed(std::shared_ptr<ITranslationSettings> settings,
                                       const QString& sourceFile, const QString& targetFile,
                                       const QString& nodeAttribute, std::shared_ptr<CBlockOrder> order,
                                       CStreamTuning tuning, const QString& firstScreen) {
    // Only HTML translators with a block order can stream. The charset is fixed to UTF-8 for the
    // copy the pane shows.
    if (m_nKind != kHtmlTranslator || !order)
        return E_INVALIDARG;
    CJobRequest req;
    HRESULT hr = S_OK;
    // The copy the pane shows is UTF-8 and says so.
    if (!Prepare(settings, sourceFile, targetFile, QStringLiteral("utf-8"), &req, &hr))
        return hr;
    auto* own = dynamic_cast<CTranslationSettings*>(settings.get());
    Start(
        [this, req, nodeAttribute, order, tuning, firstScreen](const std::atomic_bool& stop) {
            return CStreamedJob::Run(
                req, nodeAttribute, *order, stop,
                [this](const QList<QPair<int, QString>>& blocks, long done, long total) {
                    // Blocks and progress go in one queued call, so each BlocksTranslated comes
                    // just before the ProgressChange that counts it.
                    QMetaObject::invokeMethod(
                        this,
                        [this, blocks, done, total] {
                            emit BlocksTranslated(blocks);
                            emit ProgressChange(done, total);
                        },
                        Qt::QueuedConnection);
                },
                tuning, firstScreen);
        },
        own->UnknownWords());
    return S_OK;
}

// This only asks the job to stop, and returns S_OK even when no job has run. The flag stays set,
// but the next Start makes a new one.
HRESULT CTranslator::Stop() {
    if (m_stop)
        m_stop->store(true);
    return S_OK;
}

HRESULT CFTManager::CreateTranslator(short kind, short kind2, std::shared_ptr<ITranslator>* translator) {
    // The second kind is ignored; every translator shares the manager's engine context.
    Q_UNUSED(kind2);
    if (!translator)
        return E_POINTER;
    if (kind != kHtmlTranslator && kind != kTextTranslator)
        return E_INVALIDARG;
    *translator = std::make_shared<CTranslator>(kind, m_context);
    return S_OK;
}

} // namespace lingwin::mt
