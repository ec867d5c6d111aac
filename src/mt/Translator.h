#pragma once

#include "mt/EngineContext.h"
#include "mt/EngineInterfaces.h"
#include "mt/HtmlFormatter.h"
#include "mt/StreamText.h"
#include "mt/StreamedJob.h"

#include <QList>
#include <QPair>

#include <atomic>
#include <memory>
#include <thread>

namespace lingwin::mt {

// Translates one file at a time on a thread of its own. Its events are
// queued to the thread the translator lives on (the UI thread), in order:
// progress after each block, then one StateChange once the target file is
// written and closed (or left alone, when stopped or failed).
class CTranslator : public ITranslator {
    Q_OBJECT
public:
    CTranslator(short kind, std::shared_ptr<CEngineContext> context, QObject* parent = nullptr);
    ~CTranslator() override;

    HRESULT SetProperty(const QString& name, const QVariant& value) override;
    HRESULT Translate(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile,
                      const QString& targetFile, const QString& charsetHint = {}) override;
    // An HTML document shown while it is translated: its blocks (elements
    // carrying `nodeAttribute`) go in the order `order` gives, each reported
    // by BlocksTranslated as it is done; progress counts blocks. The target
    // gets the whole document, as Translate writes it. `firstScreen` (may be
    // empty): blocks the reader sees first, translated before all else (see
    // CStreamedJob::Run).
    HRESULT TranslateStreamed(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile,
                              const QString& targetFile, const QString& nodeAttribute,
                              std::shared_ptr<CBlockOrder> order, CStreamTuning tuning = {},
                              const QString& firstScreen = {});
    HRESULT Stop() override;
    QString LastError() const override { return m_strError; }

    short Kind() const { return m_nKind; }
    bool IsRunning() const { return m_bRunning; }

Q_SIGNALS:
    // (node, contents) of blocks just translated.
    void BlocksTranslated(const QList<QPair<int, QString>>& blocks);

private:
    void Join();
    // The request of either kind of translation; false when it cannot start.
    bool Prepare(std::shared_ptr<ITranslationSettings> settings, const QString& sourceFile, const QString& targetFile,
                 const QString& charsetHint, struct CJobRequest* req, HRESULT* hr);
    template <typename Work>
    void Start(Work work, std::shared_ptr<class CUnknownWords> unknown);

    const short m_nKind;
    std::shared_ptr<CEngineContext> m_context;
    CMarkupStyle m_style;
    CFormatterOptions m_formatter;
    long m_nExFlags = 0;
    bool m_bRunning = false;
    QString m_strError;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::thread m_worker;
};

class CFTManager : public QObject, public IFTManager {
    Q_OBJECT
public:
    explicit CFTManager(std::shared_ptr<CEngineContext> context) : m_context(std::move(context)) {}
    HRESULT CreateTranslator(short kind, short kind2, std::shared_ptr<ITranslator>* translator) override;

private:
    std::shared_ptr<CEngineContext> m_context;
};

} // namespace lingwin::mt
