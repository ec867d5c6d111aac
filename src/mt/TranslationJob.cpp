#include "mt/TranslationJob.h"

#include "mt/Charset.h"

#include <QFile>
#include <QSaveFile>

namespace lingwin::mt {

namespace {

CJobResult Failure(HRESULT hr, const QString& reason) {
    CJobResult r;
    r.hr = hr;
    r.reason = reason;
    return r;
}

bool HasLetters(const QByteArray& stream) {
    for (const CStreamToken& t : TokenizeStream(stream)) {
        if (t.blank)
            continue;
        for (QChar c : UnescapeStream(t.raw)) {
            if (c.isLetter())
                return true;
        }
    }
    return false;
}

// Sends blocks through the pipeline and puts the document together. A block
// the engine drops keeps its source text; a block a stage crashes on is tried
// again piece by piece, so one bad sentence costs only itself.
struct CBlockSender {
    static constexpr int kMaxCrashes = 5;

    CBlockSender(const CJobRequest& request, const std::atomic_bool& stopFlag) : req(request), stop(stopFlag) {}

    bool Send(const QByteArray& block, bool mayResplit) {
        if (!HasLetters(block)) {
            // Markup only: nothing to translate.
            document += ReformatStream(block, req.style, &unknown);
            return true;
        }
        const CPipelineReply reply = req.pipeline->Request(block, &stop);
        switch (reply.status) {
        case CPipelineReply::Ok:
            if (HasLetters(reply.text)) {
                document += ReformatStream(reply.text, req.style, &unknown);
                anyTranslated = true;
            } else {
                KeepSource(block);
            }
            return true;
        case CPipelineReply::Lost:
            KeepSource(block);
            return true;
        case CPipelineReply::Exited: {
            if (++crashes > kMaxCrashes)
                return Fail(E_FAIL, QStringLiteral("the translation pipeline keeps crashing"));
            const QList<QByteArray> pieces = mayResplit ? SplitStream(block, 1) : QList<QByteArray>();
            if (pieces.size() <= 1) {
                KeepSource(block);
                return true;
            }
            for (const QByteArray& piece : pieces) {
                if (!Send(piece, false))
                    return false;
            }
            return true;
        }
        case CPipelineReply::Stopped:
            return Fail(E_ABORT, reply.reason);
        case CPipelineReply::TimedOut:
        case CPipelineReply::Failed:
            break;
        }
        return Fail(E_FAIL, reply.reason);
    }

    void KeepSource(const QByteArray& block) {
        document += ReformatStream(block, req.style, nullptr);
        StreamWords(block, &unknown);
    }

    bool Fail(HRESULT code, const QString& why) {
        hr = code;
        reason = why;
        return false;
    }

    const CJobRequest& req;
    const std::atomic_bool& stop;
    QByteArray document;
    CWordList unknown;
    int crashes = 0;
    bool anyTranslated = false;
    HRESULT hr = S_OK;
    QString reason;
};

} // namespace

CJobResult CTranslationJob::Run(const CJobRequest& req, const std::atomic_bool& stop, const Progress& progress) {
    QFile src(req.sourcePath);
    if (!src.open(QIODevice::ReadOnly))
        return Failure(STG_E_FILENOTFOUND, QStringLiteral("cannot read %1").arg(req.sourcePath));
    const QByteArray bytes = src.readAll();
    src.close();
    if (!req.pipeline)
        return Failure(E_FAIL, QStringLiteral("no pipeline for the direction"));

    const CDecodedSource decoded = DecodeSource(bytes, req.style.html, req.charsetHint);
    QByteArray stream;
    if (req.style.html) {
        QString reason;
        const QByteArray utf8 = DeclareUtf8(decoded.text).toUtf8();
        if (!CDeformatter(req.deformatterProgram).Html(utf8, &stream, stop, &reason))
            return Failure(stop.load() ? E_ABORT : E_FAIL, reason);
    } else {
        stream = CDeformatter::PlainText(decoded.text);
    }
    stream = ProtectStream(stream, req.reservedWords, req.style);
    const QList<QByteArray> blocks = SplitStream(stream, req.blockBytes);

    CBlockSender sender(req, stop);
    const long total = long(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (!sender.Send(blocks[i], true))
            return Failure(sender.hr, sender.reason);
        if (progress)
            progress(long(i) + 1, total);
    }
    // A pair that crashed on every piece of text is broken, not picky.
    if (sender.crashes > 0 && !sender.anyTranslated)
        return Failure(E_FAIL, QStringLiteral("the translation pipeline crashed on the text"));

    CJobResult result;
    const QByteArray& document = sender.document;
    QSaveFile target(req.targetPath);
    target.setDirectWriteFallback(true);
    if (!target.open(QIODevice::WriteOnly) || target.write(document) != document.size() || !target.commit())
        return Failure(E_ACCESSDENIED, QStringLiteral("cannot write %1").arg(req.targetPath));
    result.hr = S_OK;
    result.unknownWords = sender.unknown.words;
    return result;
}

} // namespace lingwin::mt
