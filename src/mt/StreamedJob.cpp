#include "mt/StreamedJob.h"

#include "mt/Charset.h"
#include "mt/FontSubstitution.h"
#include "mt/HtmlFormatter.h"
#include "mt/TargetFile.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <optional>

namespace lingwin::mt {

namespace {

bool HasLetters(const QByteArray& stream) {
    for (const CStreamToken& t : TokenizeStream(stream)) {
        if (t.blank)
            continue;
        for (QChar c : UnescapeStream(t.raw))
            if (c.isLetter())
                return true;
    }
    return false;
}

// What the pair made of each unit's text (the unit's number left out), so
// far in a run or on an earlier visit: the same text is answered from it.
using CRunAnswers = QHash<QByteArray, QByteArray>;

CJobResult Failure(HRESULT hr, const QString& reason) {
    CJobResult r;
    r.hr = hr;
    r.reason = reason;
    return r;
}

// One streamed translation: what is sent, what came back, which blocks are
// whole. The pipeline's thread runs the supplier and the answers; the job's
// thread only waits for them, so nothing here needs a lock.
class CStreamer {
public:
    static constexpr int kMaxTimeouts = 2;
    static constexpr qsizetype kMaxBadSentencesLookedFor = 32;

    CStreamer(const CJobRequest& req, const CHtmlFormatter& formatter, const QString& nodeAttribute,
              CBlockOrder& order, const CStreamedJob::Delivered& delivered, CStreamTuning tuning,
              CRunAnswers& answers)
        : m_req(req), m_fmt(formatter), m_order(order), m_delivered(delivered), m_tuning(tuning),
          m_answers(answers) {
        m_blocks = formatter.Blocks(nodeAttribute, &m_outside);
        m_replies = formatter.EmptyReplies();
        m_ownerOf.assign(m_replies.size(), -1);
        m_remaining.assign(m_blocks.size(), 0);
        m_shown.assign(m_blocks.size(), false);
        std::vector<int> nodes, parents;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            nodes.push_back(m_blocks[b].node);
            parents.push_back(m_blocks[b].parent);
            m_remaining[b] = int(m_blocks[b].units.size());
            for (int u : m_blocks[b].units)
                m_ownerOf[size_t(u)] = int(b);
        }
        m_order.SetBlocks(std::move(nodes), std::move(parents));
        m_body.resize(m_replies.size());
        for (size_t u = 0; u < m_replies.size(); ++u)
            m_body[u] = ProtectStream(formatter.UnitStream(int(u)), req.reservedWords, req.style);
        if (req.memory && req.memoryScope.IsValid()) {
            QList<QByteArray> keys;
            keys.reserve(qsizetype(m_body.size()));
            for (size_t u = 0; u < m_body.size(); ++u)
                keys << Text(int(u));
            // What the memory knows answers like what this run translated.
            const std::vector<std::optional<QByteArray>> known = req.memory->Lookup(req.memoryScope, keys);
            for (size_t u = 0; u < known.size(); ++u)
                if (known[u])
                    m_answers.insert(keys[qsizetype(u)], *known[u]);
        }
    }

    // Sends the blocks; what the pipeline answered whole is remembered,
    // however the run ends.
    bool Run(const std::atomic_bool& stop) {
        m_stop = &stop;
        const bool ok = Send(stop);
        if (m_req.memory && !m_learned.isEmpty())
            m_req.memory->Store(m_req.memoryScope, m_learned);
        m_learned.clear();
        return ok;
    }

    // The document, and the blocks whose contents in it differ from what
    // was handed over (only when some block could not keep its formatting).
    QString Document(CWordList* unknown) {
        bool safe = false;
        const QString out = m_fmt.AssembleReplies(m_replies, m_req.style, unknown, &safe);
        if (safe) {
            QList<QPair<int, QString>> again;
            std::vector<QString> html;
            for (const CHtmlFormatter::Block& b : m_blocks)
                if (b.parent < 0)
                    again.append({b.node, Finish(m_fmt.AssembleBlock(b, m_replies, m_req.style, html, true))});
            if (m_delivered && !again.isEmpty())
                m_delivered(again, m_nShown, long(m_blocks.size()));
        }
        return out;
    }

    bool anyTranslated = false;
    int crashes = 0;
    HRESULT hr = S_OK;
    QString reason;

private:
    struct Piece {
        std::vector<int> units;
        int part = -1; // one sentence of a unit sent in parts
    };

    // A unit the pipeline crashed on, sent again a sentence at a time: the
    // sentences, and the answers that came back (or the sentence itself,
    // kept, where none could).
    struct Parts {
        std::vector<QByteArray> text;
        std::vector<std::optional<std::pair<QByteArray, bool>>> answer; // text, kept
        int left = 0;
    };

    bool Send(const std::atomic_bool& stop) {
        while (!m_done || !m_retry.empty()) {
            m_issued.clear();
            if (m_req.Sending() != m_sending) {
                // The pair without its tagger from now on: its own crashes count anew.
                m_sending = m_req.Sending();
                m_firstCrash.reset();
            }
            const std::vector<CPipelineReply> replies = m_sending->RequestStream(
                [this] { return Supply(); }, m_tuning.inFlightBytes, &stop,
                [this](int i, const CPipelineReply& reply) { Answered(i, reply); });
            for (size_t i = 0; i < replies.size(); ++i) {
                const CPipelineReply& r = replies[i];
                if (r.status == CPipelineReply::Stopped)
                    return Fail(E_ABORT, r.reason);
                if (r.status == CPipelineReply::Failed) {
                    if (r.reason != CPipeline::kNotAnswered)
                        return Fail(E_FAIL, r.reason);
                    // Sent, but the pipeline broke before it: again.
                    m_retry.push_back(m_issued[i]);
                }
            }
            if (m_timeouts > kMaxTimeouts)
                return Fail(E_FAIL, m_timeoutReason);
            if (m_firstCrash && std::chrono::steady_clock::now() - *m_firstCrash >
                                    std::chrono::milliseconds(m_req.crashRecoveryMs))
                return Fail(E_FAIL, QStringLiteral("the translation pipeline keeps crashing"));
            if (stop.load())
                return Fail(E_ABORT, QStringLiteral("stopped"));
        }
        return true;
    }

    std::optional<QByteArray> Supply() {
        // The tagger turned out to crash on most text: this stream ends with
        // what is in flight, and the rest goes to the pair without it.
        if (m_req.Sending() != m_sending)
            return std::nullopt;
        std::optional<Piece> piece;
        QList<QPair<int, QString>> ready;
        while (!piece && !m_retry.empty()) {
            piece = m_retry.front();
            m_retry.pop_front();
            // A unit sent again alone whose text crashed the pipeline since.
            if (piece->part < 0 && piece->units.size() == 1 && Crashed(piece->units.front())) {
                SendInParts(piece->units.front(), ready);
                piece.reset();
            }
        }
        Deliver(ready);
        if (!piece)
            piece = NextPiece();
        if (!piece)
            return std::nullopt;
        QByteArray body;
        if (piece->part >= 0) {
            body = m_parts[piece->units.front()].text[size_t(piece->part)];
        } else {
            for (int u : piece->units)
                body += m_body[size_t(u)];
        }
        m_issued.push_back(*piece);
        return body;
    }

    // Blocks in the order asked for, small ones together; a big block's
    // units go in several requests, so its first part is not held up.
    std::optional<Piece> NextPiece() {
        Piece piece;
        qsizetype bytes = 0;
        QList<QPair<int, QString>> ready;
        while (bytes < m_tuning.requestBytes) {
            if (m_split.empty()) {
                std::optional<int> block = m_order.Next();
                if (!block && !m_outsideSent) {
                    m_outsideSent = true;
                    for (int u : m_outside)
                        m_split.push_back(u);
                }
                if (block)
                    for (int u : m_blocks[size_t(*block)].units)
                        m_split.push_back(u);
                if (!block && m_split.empty())
                    break;
            }
            while (!m_split.empty() && bytes < 4 * m_tuning.requestBytes) {
                const int u = m_split.front();
                if (!piece.units.empty() && bytes + m_body[size_t(u)].size() > 4 * m_tuning.requestBytes)
                    break;
                m_split.pop_front();
                if (!HasLetters(m_body[size_t(u)])) {
                    // Only marks and reserved words: nothing to ask the pair.
                    m_fmt.ReadReplies(m_body[size_t(u)], m_replies, false);
                    UnitDone(u, ready);
                    continue;
                }
                if (Crashed(u)) {
                    // It made the pipeline crash before: it would again.
                    SendInParts(u, ready);
                    continue;
                }
                if (const auto same = m_answers.constFind(Text(u)); same != m_answers.constEnd()) {
                    // Translated before, by an earlier visit (the memory) or
                    // earlier on this page (a heading in the contents, a
                    // table's header row, a note).
                    m_fmt.ReadReplies(Marker(u) + *same, m_replies, false);
                    UnitDone(u, ready);
                    continue;
                }
                piece.units.push_back(u);
                bytes += m_body[size_t(u)].size();
            }
        }
        Deliver(ready);
        if (piece.units.empty()) {
            m_done = true;
            return std::nullopt;
        }
        return piece;
    }

    void Answered(int i, const CPipelineReply& reply) {
        const Piece& piece = m_issued[size_t(i)];
        QList<QPair<int, QString>> ready;
        if (piece.part >= 0) {
            PartAnswered(piece.units.front(), piece.part, reply, ready);
            Deliver(ready);
            return;
        }
        auto keepSource = [&] {
            for (int u : piece.units)
                KeepSource(u, ready);
        };
        switch (reply.status) {
        case CPipelineReply::Ok: {
            if (CHtmlFormatter::MarksLost(reply.text)) {
                // Again a unit at a time, and a unit a sentence at a time, so
                // the words that lost their marks are those of one sentence
                // (as for a whole document).
                if (piece.units.size() > 1) {
                    for (auto it = piece.units.rbegin(); it != piece.units.rend(); ++it)
                        m_retry.push_front({{*it}});
                    break;
                }
                if (SplitIntoSentences(Text(piece.units.front())).size() > 1) {
                    SendInParts(piece.units.front(), ready);
                    break;
                }
            }
            // As for a whole document: an answer without letters is the
            // source kept.
            if (HasLetters(reply.text)) {
                m_fmt.ReadReplies(reply.text, m_replies, false);
                anyTranslated = true;
                Learn(piece); // before the units it lacked are filled with their source
            }
            keepSource(); // units the answer did not hold keep their text
            break;
        }
        case CPipelineReply::Lost:
            keepSource();
            break;
        case CPipelineReply::Exited:
            ++crashes;
            if (!m_firstCrash)
                m_firstCrash = std::chrono::steady_clock::now();
            if (piece.units.size() > 1) {
                // One unit at a time, so one bad sentence costs only itself.
                for (auto it = piece.units.rbegin(); it != piece.units.rend(); ++it)
                    m_retry.push_front({{*it}});
            } else {
                // The same text elsewhere on the page is not sent whole again.
                m_crashed.insert(Text(piece.units.front()));
                SendInParts(piece.units.front(), ready);
            }
            break;
        case CPipelineReply::TimedOut:
            ++m_timeouts;
            m_timeoutReason = reply.reason;
            keepSource();
            break;
        case CPipelineReply::Stopped:
        case CPipelineReply::Failed:
            break; // the caller ends the job or sends it again
        }
        Deliver(ready);
    }

    // A sentence at a time, so only the sentence the pipeline crashes on
    // keeps its source text; a sentence that crashed it before is not sent.
    // The parts go before anything new.
    void SendInParts(int u, QList<QPair<int, QString>>& ready) {
        Parts parts;
        for (const QByteArray& sentence : SplitIntoSentences(Text(u)))
            parts.text.push_back(sentence);
        if (parts.text.size() <= 1) {
            if (const std::optional<QByteArray> text = WithoutTagger(Text(u))) {
                m_fmt.ReadReplies(Marker(u) + *text, m_replies, false);
                anyTranslated = true;
                UnitDone(u, ready);
            } else {
                KeepSource(u, ready);
            }
            return;
        }
        parts.answer.resize(parts.text.size());
        std::vector<int> send;
        for (size_t p = 0; p < parts.text.size(); ++p) {
            const QByteArray& text = parts.text[p];
            if (!HasLetters(text))
                parts.answer[p] = {text, false};
            else if (m_badSentences.contains(text))
                parts.answer[p] = WithoutTaggerOrKept(text);
            else
                send.push_back(int(p));
        }
        parts.left = int(send.size());
        m_parts.insert(u, std::move(parts));
        if (send.empty()) {
            JoinParts(u, ready);
            return;
        }
        for (auto it = send.rbegin(); it != send.rend(); ++it)
            m_retry.push_front({{u}, *it});
    }

    void PartAnswered(int u, int part, const CPipelineReply& reply, QList<QPair<int, QString>>& ready) {
        const auto it = m_parts.find(u);
        if (it == m_parts.end() || part >= int(it->text.size()))
            return; // its unit is already whole
        Parts& parts = *it;
        const QByteArray& text = parts.text[size_t(part)];
        std::pair<QByteArray, bool> answer{text, true};
        switch (reply.status) {
        case CPipelineReply::Ok:
            if (HasLetters(reply.text)) {
                answer = {reply.text, false};
                anyTranslated = true;
            }
            break;
        case CPipelineReply::Lost:
            break;
        case CPipelineReply::Exited:
            ++crashes;
            if (!m_firstCrash)
                m_firstCrash = std::chrono::steady_clock::now();
            m_badSentences.insert(text);
            answer = WithoutTaggerOrKept(text);
            break;
        case CPipelineReply::TimedOut:
            ++m_timeouts;
            m_timeoutReason = reply.reason;
            break;
        case CPipelineReply::Stopped:
        case CPipelineReply::Failed:
            return; // the caller ends the job or sends it again
        }
        parts.answer[size_t(part)] = std::move(answer);
        if (--parts.left == 0)
            JoinParts(u, ready);
    }

    // A sentence the pipeline crashed on, through the pair without its
    // tagger (once for each text).
    std::optional<QByteArray> WithoutTagger(const QByteArray& text) {
        if (!m_req.withoutTagger)
            return std::nullopt;
        const auto known = m_withoutTagger.constFind(text);
        if (known != m_withoutTagger.constEnd())
            return *known;
        const std::optional<QByteArray> answer = TranslateWithoutTagger(m_req, text, m_stop);
        m_withoutTagger.insert(text, answer);
        return answer;
    }

    std::pair<QByteArray, bool> WithoutTaggerOrKept(const QByteArray& text) {
        if (const std::optional<QByteArray> answer = WithoutTagger(text)) {
            anyTranslated = true;
            return {*answer, false};
        }
        return {text, true};
    }

    // The unit's answer from its parts, each after the mark of whether it
    // was translated, as a whole document reads them.
    void JoinParts(int u, QList<QPair<int, QString>>& ready) {
        const Parts parts = m_parts.take(u);
        QByteArray joined;
        for (size_t p = 0; p < parts.answer.size(); ++p) {
            const auto& [text, kept] = *parts.answer[p];
            joined += kept ? CHtmlFormatter::KeptMark() : CHtmlFormatter::TranslatedMark();
            if (p == 0)
                joined += Marker(u);
            joined += text;
        }
        m_fmt.ReadReplies(joined, m_replies, false);
        UnitDone(u, ready);
    }

    // Each unit of the piece the answer held, as it was read from it (its
    // text after its marker), for the rest of the run and for the memory; a
    // unit whose answer starts in text kept in the source is not kept.
    void Learn(const Piece& piece) {
        const bool remember = m_req.memory && m_req.memoryScope.IsValid();
        for (int u : piece.units) {
            const CHtmlFormatter::UnitReply& reply = m_replies[size_t(u)];
            if (!reply.present || reply.kept)
                continue;
            QByteArray text;
            for (const CStreamToken& t : reply.tokens)
                text += t.raw;
            const QByteArray source = Text(u);
            if (remember)
                m_learned.append({source, text});
            m_answers.insert(source, std::move(text));
        }
    }

    // The unit keeps its source text (the rest of the answer, if any, holds
    // no part of it).
    void KeepSource(int u, QList<QPair<int, QString>>& ready) {
        m_fmt.ReadReplies(m_body[size_t(u)], m_replies, true);
        UnitDone(u, ready);
    }

    // A unit's marker, which numbers it within its document.
    QByteArray Marker(int u) const {
        const QByteArray& body = m_body[size_t(u)];
        return body.left(CHtmlFormatter::UnitMarkerLength(body));
    }

    // A unit as sent, without its number.
    QByteArray Text(int u) const {
        const QByteArray& body = m_body[size_t(u)];
        return body.mid(CHtmlFormatter::UnitMarkerLength(body));
    }

    // Whether the pipeline crashed on the same text sent alone, or on a
    // sentence of it (while there are few such sentences to look for).
    bool Crashed(int u) const {
        if (m_crashed.isEmpty())
            return false;
        const QByteArray text = Text(u);
        if (m_crashed.contains(text))
            return true;
        if (m_badSentences.size() > kMaxBadSentencesLookedFor)
            return false;
        for (const QByteArray& sentence : m_badSentences)
            if (text.contains(sentence))
                return true;
        return false;
    }

    void UnitDone(int u, QList<QPair<int, QString>>& ready) {
        const int b = m_ownerOf[size_t(u)];
        if (b < 0 || m_remaining[size_t(b)] <= 0)
            return;
        if (--m_remaining[size_t(b)] == 0)
            ready.append({b, QString()});
    }

    QString Finish(const QString& html) const {
        if (m_req.fontSubstitutions.empty())
            return html;
        return QString::fromUtf8(ApplyFontSubstitutions(html.toUtf8(), m_req.fontSubstitutions));
    }

    void Deliver(QList<QPair<int, QString>>& ready) {
        if (ready.isEmpty())
            return;
        std::vector<QString> html;
        for (auto& [b, contents] : ready) {
            contents = Finish(m_fmt.AssembleBlock(m_blocks[size_t(b)], m_replies, m_req.style, html));
            if (!m_shown[size_t(b)]) {
                m_shown[size_t(b)] = true;
                ++m_nShown;
            }
            b = m_blocks[size_t(b)].node;
        }
        if (m_delivered)
            m_delivered(ready, m_nShown, long(m_blocks.size()));
        ready.clear();
    }

    bool Fail(HRESULT code, const QString& why) {
        hr = code;
        reason = why;
        return false;
    }

    const CJobRequest& m_req;
    const CHtmlFormatter& m_fmt;
    CBlockOrder& m_order;
    const CStreamedJob::Delivered& m_delivered;
    const CStreamTuning m_tuning;
    CRunAnswers& m_answers; // shared with the run's other streamer

    std::vector<CHtmlFormatter::Block> m_blocks;
    std::vector<int> m_outside;
    bool m_outsideSent = false;
    CHtmlFormatter::Replies m_replies;
    std::vector<QByteArray> m_body; // each unit as sent
    QSet<QByteArray> m_crashed;                     // units (without their number) the pipeline crashed on alone
    QSet<QByteArray> m_badSentences;                // parts of them it crashed on too
    QHash<int, Parts> m_parts;                      // units being sent in parts
    QHash<QByteArray, std::optional<QByteArray>> m_withoutTagger; // what the pair without its tagger made of them
    const std::atomic_bool* m_stop = nullptr;
    std::shared_ptr<CPipeline> m_sending; // the pipeline of the current stream
    QList<QPair<QByteArray, QByteArray>> m_learned;  // answers to keep
    std::vector<int> m_ownerOf;
    std::vector<int> m_remaining; // units of each block not back yet
    std::vector<bool> m_shown;
    long m_nShown = 0;
    std::deque<int> m_split;    // units of the block being sent
    std::deque<Piece> m_retry;  // sent again before anything new
    std::vector<Piece> m_issued; // the requests of the current stream, in order
    bool m_done = false;
    int m_timeouts = 0;
    QString m_timeoutReason;
    std::optional<std::chrono::steady_clock::time_point> m_firstCrash;
};

} // namespace

CJobResult CStreamedJob::Run(const CJobRequest& req, const QString& nodeAttribute, CBlockOrder& order,
                             const std::atomic_bool& stop, const Delivered& delivered, CStreamTuning tuning,
                             const QString& firstScreen) {
    QByteArray bytes;
    QString readError;
    if (!ReadSourceFile(req.sourcePath, &bytes, &readError))
        return Failure(STG_E_FILENOTFOUND, QStringLiteral("cannot read %1: %2").arg(req.sourcePath, readError));
    if (!req.pipeline)
        return Failure(E_FAIL, QStringLiteral("no pipeline for the direction"));
    // A big page takes a while to read: what the reader sees first goes to
    // the pipeline meanwhile.
    auto reading = std::async(std::launch::async, [&bytes, &req] {
        const CDecodedSource decoded = DecodeSource(bytes, true, req.charsetHint);
        bytes.clear();
        return std::make_unique<CHtmlFormatter>(DeclareUtf8(decoded.text), req.formatter);
    });
    // The first screen's answers serve its blocks again in the page.
    CRunAnswers answers;
    if (!firstScreen.isEmpty()) {
        const CHtmlFormatter first(firstScreen, req.formatter);
        CBlockOrder firstOrder;
        // Its blocks come again with the page's: no progress of their own.
        const Delivered shown = [&delivered](const QList<QPair<int, QString>>& blocks, long, long) {
            if (delivered)
                delivered(blocks, 0, 0);
        };
        CStreamTuning firstTuning = tuning;
        firstTuning.requestBytes = std::min(tuning.requestBytes, tuning.firstScreenRequestBytes);
        CStreamer streamer(req, first, nodeAttribute, firstOrder, shown, firstTuning, answers);
        // A failure here is the page's too, and is reported with it; only a
        // Stop ends the job now.
        if (!streamer.Run(stop) && stop.load()) {
            reading.wait();
            return Failure(E_ABORT, QStringLiteral("stopped"));
        }
    }
    const std::unique_ptr<CHtmlFormatter> whole = reading.get();
    const CHtmlFormatter& formatter = *whole;

    CStreamer streamer(req, formatter, nodeAttribute, order, delivered, tuning, answers);
    if (!streamer.Run(stop))
        return Failure(streamer.hr, streamer.reason);
    if (streamer.crashes > 0 && !streamer.anyTranslated)
        return Failure(E_FAIL, QStringLiteral("the translation pipeline crashed on the text"));
    CWordList words;
    const QByteArray document =
        ApplyFontSubstitutions(streamer.Document(&words).toUtf8(), req.fontSubstitutions);
    QString writeError;
    if (!WriteTargetFile(req.targetPath, document, &writeError))
        return Failure(E_ACCESSDENIED, QStringLiteral("cannot write %1: %2").arg(req.targetPath, writeError));
    CJobResult result;
    result.hr = S_OK;
    result.unknownWords = words.words;
    return result;
}

} // namespace lingwin::mt
