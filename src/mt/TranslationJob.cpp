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

    CJobResult result;
    CWordList unknown;
    QByteArray document;
    const long total = long(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (stop.load())
            return Failure(E_ABORT, QStringLiteral("stopped"));
        const QByteArray& block = blocks[i];
        if (!HasLetters(block)) {
            // Nothing to translate: markup only, never sent.
            document += ReformatStream(block, req.style, &unknown);
        } else {
            const CPipelineReply reply = req.pipeline->Request(block, &stop);
            switch (reply.status) {
            case CPipelineReply::Ok:
                if (HasLetters(reply.text)) {
                    document += ReformatStream(reply.text, req.style, &unknown);
                    break;
                }
                [[fallthrough]];
            case CPipelineReply::Lost:
                // The engine dropped this text: keep it as it was, its words unknown.
                document += ReformatStream(block, req.style, nullptr);
                StreamWords(block, &unknown);
                break;
            case CPipelineReply::Stopped:
                return Failure(E_ABORT, reply.reason);
            case CPipelineReply::TimedOut:
            case CPipelineReply::Failed:
                return Failure(E_FAIL, reply.reason);
            }
        }
        if (progress)
            progress(long(i) + 1, total);
    }

    QSaveFile target(req.targetPath);
    target.setDirectWriteFallback(true);
    if (!target.open(QIODevice::WriteOnly) || target.write(document) != document.size() || !target.commit())
        return Failure(E_ACCESSDENIED, QStringLiteral("cannot write %1").arg(req.targetPath));
    result.hr = S_OK;
    result.unknownWords = unknown.words;
    return result;
}

} // namespace lingwin::mt
