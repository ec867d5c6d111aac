#include "mt/TranslationJob.h"

#include "mt/Charset.h"
#include "mt/FontSubstitution.h"
#include "mt/HtmlFormatter.h"
#include "mt/MemoizedRequests.h"
#include "mt/TargetFile.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <optional>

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

// Sends blocks through the pipeline and puts the document together. All
// blocks go at once, so every stage of the pipeline stays busy. A block the
// engine drops keeps its source text; a block a stage crashes on is tried
// again piece by piece, so one bad sentence costs only itself, however many
// such sentences a page has. What bounds the retries is the time they take.
class CBlockSender {
public:
    // Each time-out costs the full wait; a pair that keeps hanging is broken.
    static constexpr int kMaxTimeouts = 2;

    CBlockSender(const CJobRequest& request, const std::atomic_bool& stopFlag)
        : m_req(request), m_stop(stopFlag) {}

    bool Run(const QList<QByteArray>& blocks, const CTranslationJob::Progress& progress) {
        const long total = long(blocks.size());
        std::atomic_long reported{0};
        auto report = [&](long done) {
            // Called from the pipeline's thread too; never goes backwards.
            long prev = reported.load();
            while (done > prev && !reported.compare_exchange_weak(prev, done)) {
            }
            if (done > prev && progress)
                progress(done, total);
        };
        std::vector<Item> queue;
        for (qsizetype i = 0; i < blocks.size(); ++i)
            queue.push_back({blocks[i], true, long(i), true});
        while (!queue.empty()) {
            std::vector<Item> items;
            items.swap(queue);
            SplitAroundCrashes(items);
            QList<QByteArray> bodies;
            std::vector<size_t> itemOfBody;
            std::vector<int> bodyOfItem(items.size(), -1);
            for (size_t i = 0; i < items.size(); ++i) {
                if (CrashedBefore(items[i].block)) {
                    bodyOfItem[i] = kCrashedBefore;
                    continue;
                }
                if (HasLetters(items[i].block)) {
                    bodyOfItem[i] = int(bodies.size());
                    itemOfBody.push_back(i);
                    bodies << items[i].block;
                }
            }
            std::vector<CPipelineReply> replies;
            if (m_req.Sending() != m_sending) {
                // The pair without its tagger from now on: its own crashes count anew.
                m_sending = m_req.Sending();
                firstCrash.reset();
            }
            if (!bodies.isEmpty()) {
                replies = RequestThroughMemory(
                    *m_sending, m_req.memory.get(), m_req.memoryScope, bodies, &m_stop,
                    [&](int body, const CPipelineReply& reply) {
                        const Item& item = items[itemOfBody[size_t(body)]];
                        const bool handled =
                            reply.status == CPipelineReply::Ok || reply.status == CPipelineReply::Lost;
                        if (handled && item.lastOfOriginal)
                            report(item.original + 1);
                    });
            }
            for (size_t i = 0; i < items.size(); ++i) {
                const Item& item = items[i];
                if (bodyOfItem[i] == kCrashedBefore) {
                    EmitCrashed(item.block);
                    if (item.lastOfOriginal)
                        report(item.original + 1);
                    continue;
                }
                if (bodyOfItem[i] < 0) {
                    // Markup only: nothing to translate.
                    Emit(item.block, true);
                    continue;
                }
                const CPipelineReply& reply = replies[size_t(bodyOfItem[i])];
                switch (reply.status) {
                case CPipelineReply::Ok:
                    if (item.mayResplit && CHtmlFormatter::MarksLost(reply.text)) {
                        // Again a unit at a time, so the words that lost
                        // their marks are those of one unit.
                        const QList<QByteArray> units = CHtmlFormatter::SplitAtUnits(item.block);
                        if (units.size() > 1) {
                            if (!SendAgain(units, true))
                                return Fail(E_ABORT, QStringLiteral("stopped"));
                            continue;
                        }
                    }
                    if (HasLetters(reply.text)) {
                        Emit(reply.text, true);
                        anyTranslated = true;
                    } else {
                        KeepSource(item.block);
                    }
                    continue;
                case CPipelineReply::Lost:
                    KeepSource(item.block);
                    continue;
                case CPipelineReply::Exited: {
                    ++crashes;
                    if (!firstCrash)
                        firstCrash = std::chrono::steady_clock::now();
                    else if (std::chrono::steady_clock::now() - *firstCrash >
                             std::chrono::milliseconds(m_req.crashRecoveryMs))
                        return Fail(E_FAIL, QStringLiteral("the translation pipeline keeps crashing"));
                    QList<QByteArray> pieces;
                    if (item.mayResplit)
                        pieces = SplitIntoSentences(item.block);
                    if (pieces.size() <= 1) {
                        EmitCrashed(item.block);
                        if (item.lastOfOriginal)
                            report(item.original + 1);
                        queue.assign(items.begin() + long(i) + 1, items.end());
                    } else {
                        for (qsizetype p = 0; p < pieces.size(); ++p)
                            queue.push_back({pieces[p], false, item.original,
                                             item.lastOfOriginal && p + 1 == pieces.size()});
                        queue.insert(queue.end(), items.begin() + long(i) + 1, items.end());
                    }
                    break;
                }
                case CPipelineReply::Stopped:
                    return Fail(E_ABORT, reply.reason);
                case CPipelineReply::TimedOut:
                    // The pipeline was restarted: this block keeps its
                    // source text and the rest goes again.
                    KeepSource(item.block);
                    if (item.lastOfOriginal)
                        report(item.original + 1);
                    timeoutReason = reply.reason;
                    if (++timeouts > kMaxTimeouts)
                        return Fail(E_FAIL, reply.reason);
                    queue.assign(items.begin() + long(i) + 1, items.end());
                    break;
                case CPipelineReply::Failed:
                    return Fail(E_FAIL, reply.reason);
                }
                break; // the rest goes again in the next round
            }
        }
        report(total);
        return true;
    }

    bool rawStream = false;
    QByteArray document;
    CWordList unknown;
    int crashes = 0;
    int timeouts = 0;
    QString timeoutReason;
    std::optional<std::chrono::steady_clock::time_point> firstCrash;
    bool anyTranslated = false;
    HRESULT hr = S_OK;
    QString reason;

private:
    struct Item {
        QByteArray block;
        bool mayResplit = true;
        long original = 0;          // index of the block it belongs to
        bool lastOfOriginal = true; // finishing it finishes that block
    };

    // With `rawStream` the document is the translated stream itself, each
    // block after a mark that says whether it is the source kept as it was;
    // the HTML formatter puts it together.
    void Emit(const QByteArray& stream, bool translated) {
        if (rawStream)
            document += (translated ? CHtmlFormatter::TranslatedMark() : CHtmlFormatter::KeptMark()) + stream;
        else
            document += ReformatStream(stream, m_req.style, translated ? &unknown : nullptr);
    }

    static constexpr int kCrashedBefore = -2;
    static constexpr qsizetype kMaxCrashedLookedFor = 32;

    // A unit's marker at the start of a piece, and what follows it.
    static std::pair<QByteArray, QByteArray> SplitMarker(const QByteArray& piece) {
        const qsizetype length = CHtmlFormatter::UnitMarkerLength(piece);
        return {piece.left(length), piece.mid(length)};
    }

    // Whether the pipeline crashed on this text (whatever its unit) before.
    bool CrashedBefore(const QByteArray& piece) const {
        return !m_crashed.isEmpty() && m_crashed.contains(SplitMarker(piece).second);
    }

    // Blocks holding a text the pipeline crashed on are cut into their
    // sentences before they are sent, so it does not crash on it again.
    void SplitAroundCrashes(std::vector<Item>& items) const {
        if (m_crashed.isEmpty() || m_crashed.size() > kMaxCrashedLookedFor)
            return;
        std::vector<Item> out;
        for (const Item& item : items) {
            const bool holds = item.mayResplit && std::any_of(m_crashed.keyBegin(), m_crashed.keyEnd(),
                                                              [&](const QByteArray& t) { return item.block.contains(t); });
            if (!holds) {
                out.push_back(item);
                continue;
            }
            const QList<QByteArray> pieces = SplitIntoSentences(item.block);
            for (qsizetype p = 0; p < pieces.size(); ++p)
                out.push_back({pieces[p], false, item.original, item.lastOfOriginal && p + 1 == pieces.size()});
        }
        items.swap(out);
    }

    // Pieces of a block sent again and written in order; with `bySentence`
    // a piece whose answer lost marks goes again a sentence at a time.
    // False when stopped.
    bool SendAgain(const QList<QByteArray>& pieces, bool bySentence) {
        qsizetype next = 0;
        while (next < pieces.size()) {
            const QList<QByteArray> rest = pieces.mid(next);
            const std::vector<CPipelineReply> replies = m_sending->RequestMany(rest, &m_stop);
            qsizetype done = 0;
            for (const CPipelineReply& reply : replies) {
                if (reply.status == CPipelineReply::Stopped)
                    return false;
                if (reply.status == CPipelineReply::Failed && reply.reason == CPipeline::kNotAnswered)
                    break; // after a crash: again
                const QByteArray& piece = rest[done++];
                if (reply.status == CPipelineReply::Ok && bySentence && CHtmlFormatter::MarksLost(reply.text)) {
                    const QList<QByteArray> sentences = SplitIntoSentences(piece);
                    if (sentences.size() > 1) {
                        if (!SendAgain(sentences, false))
                            return false;
                        continue;
                    }
                }
                if (reply.status == CPipelineReply::Ok && HasLetters(reply.text)) {
                    Emit(reply.text, true);
                    anyTranslated = true;
                } else if (reply.status == CPipelineReply::Exited) {
                    EmitCrashed(piece);
                } else {
                    KeepSource(piece);
                }
            }
            if (done == 0) { // never the same piece again for want of an answer
                KeepSource(rest.first());
                done = 1;
            }
            next += done;
        }
        return true;
    }

    // Text the pipeline crashed on alone: through the pair without its
    // tagger if it has one (once for each text), else as it was.
    void EmitCrashed(const QByteArray& block) {
        const auto [marker, text] = SplitMarker(block);
        if (text.contains("[lw:u")) {
            // More than one unit: not to be told apart again.
            const auto answer = TranslateWithoutTagger(m_req, block, &m_stop);
            if (answer)
                Emit(*answer, true);
            else
                KeepSource(block);
            anyTranslated = anyTranslated || answer;
            return;
        }
        if (!m_crashed.contains(text))
            m_crashed.insert(text, TranslateWithoutTagger(m_req, text, &m_stop));
        const std::optional<QByteArray>& answer = m_crashed[text];
        if (answer) {
            Emit(marker + *answer, true);
            anyTranslated = true;
        } else {
            KeepSource(block);
        }
    }

    void KeepSource(const QByteArray& block) {
        Emit(block, false);
        if (!rawStream)
            StreamWords(block, &unknown);
    }

    bool Fail(HRESULT code, const QString& why) {
        hr = code;
        reason = why;
        return false;
    }

    const CJobRequest& m_req;
    const std::atomic_bool& m_stop;
    std::shared_ptr<CPipeline> m_sending; // the pipeline of this round
    QHash<QByteArray, std::optional<QByteArray>> m_crashed; // texts (without their unit) and what the pair without its tagger made of them
};

} // namespace

std::optional<QByteArray> TranslateWithoutTagger(const CJobRequest& request, const QByteArray& text,
                                                 const std::atomic_bool* stop) {
    if (!request.withoutTagger)
        return std::nullopt;
    const CPipelineReply reply = request.withoutTagger->Request(text, stop);
    if (reply.status != CPipelineReply::Ok || !HasLetters(reply.text))
        return std::nullopt;
    return reply.text;
}

CJobResult CTranslationJob::Run(const CJobRequest& req, const std::atomic_bool& stop,
                                const Progress& progress) {
    QByteArray bytes;
    QString readError;
    if (!ReadSourceFile(req.sourcePath, &bytes, &readError))
        return Failure(STG_E_FILENOTFOUND,
                       QStringLiteral("cannot read %1: %2").arg(req.sourcePath, readError));
    if (!req.pipeline)
        return Failure(E_FAIL, QStringLiteral("no pipeline for the direction"));

    const CDecodedSource decoded = DecodeSource(bytes, req.style.html, req.charsetHint);
    // HTML: only the text goes to the pair, the formatter keeps the markup.
    std::unique_ptr<CHtmlFormatter> formatter;
    QByteArray stream;
    if (req.style.html) {
        CFormatterOptions options = req.formatter;
        options.reservedWords = req.reservedWords;
        formatter = std::make_unique<CHtmlFormatter>(DeclareUtf8(decoded.text), options);
        stream = formatter->Stream();
    } else {
        stream = CDeformatter::PlainText(decoded.text);
    }
    stream = ProtectStream(stream, req.reservedWords, req.style);
    const QList<QByteArray> blocks =
        SplitStream(stream, BlockBytesFor(stream.size(), req.blockBytes, req.blocksPerDocument));

    CBlockSender sender(req, stop);
    sender.rawStream = formatter != nullptr;
    if (!sender.Run(blocks, progress))
        return Failure(sender.hr, sender.reason);
    // A pair that crashed on every piece of text is broken, not picky.
    if (sender.crashes > 0 && !sender.anyTranslated)
        return Failure(E_FAIL, QStringLiteral("the translation pipeline crashed on the text"));
    if (sender.timeouts > 0 && !sender.anyTranslated)
        return Failure(E_FAIL, sender.timeoutReason);
    if (formatter) {
        CWordList words;
        sender.document = formatter->Assemble(sender.document, req.style, &words).toUtf8();
        sender.unknown = words;
    }

    CJobResult result;
    const QByteArray document =
        req.style.html ? ApplyFontSubstitutions(sender.document, req.fontSubstitutions) : sender.document;
    QString writeError;
    if (!WriteTargetFile(req.targetPath, document, &writeError))
        return Failure(E_ACCESSDENIED, QStringLiteral("cannot write %1: %2").arg(req.targetPath, writeError));
    result.hr = S_OK;
    result.unknownWords = sender.unknown.words;
    return result;
}

} // namespace lingwin::mt
