#pragma once

#include "mt/ModeFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lingwin::mt {

struct CPipelineReply {
    enum Status {
        Ok,       // text is the pipeline's answer to this request and nothing else
        Lost,     // the pipeline flushed without our end marker: it dropped the text
        TimedOut, // no progress for the time-out; the pipeline was killed
        Exited,   // a stage exited or crashed on this request; restarted for the next
        Failed,   // it could not start
        Stopped,  // the caller asked to stop; the pipeline was killed
    };
    Status status = Failed;
    QByteArray text;
    QString reason;
};

struct CPipelineTimings {
    int requestTimeoutMs = 30000;
    int lostReplyGraceMs = 1500;
    int idleShutdownMs = 0; // 0: kept running until the pipeline is destroyed
};

// One direction's running programs, started on first use and kept warm.
// Each request is framed by a unique begin and end marker (superblanks every
// stage passes through) and answered with exactly what lies between them, so
// answers can never be mixed up. A broken pipeline is killed as a whole
// process group and started again for the next request.
// The processes are started and served by a thread of the pipeline's own:
// they are bound to die with it (parent-death signal), so no stage outlives
// the program even when it crashes.
class CPipeline {
public:
    CPipeline(CModePipeline mode, CPipelineTimings timings);
    ~CPipeline();
    CPipeline(const CPipeline&) = delete;
    CPipeline& operator=(const CPipeline&) = delete;

    // Blocks until the answer; `stop` (may be null) is watched throughout.
    CPipelineReply Request(const QByteArray& body, const std::atomic_bool* stop);

    // Sends all the requests without waiting for each answer, so every stage
    // stays busy, and returns one reply per request in order. `answered`
    // (may be empty) is called on the pipeline's thread as each answer is
    // complete. When a request fails, the ones after it are left unanswered
    // (status Failed, reason kNotAnswered) for the caller to send again.
    using Answered = std::function<void(int index, const CPipelineReply& reply)>;
    std::vector<CPipelineReply> RequestMany(const QList<QByteArray>& bodies, const std::atomic_bool* stop,
                                            const Answered& answered = {});
    static const QString kNotAnswered;

    // Like RequestMany, but the requests come from `next`, asked on the
    // pipeline's thread whenever less than `inFlightBytes` of what was sent
    // is still unanswered; it returns nothing when there is no more. So the
    // caller decides what goes next at the last moment, and the stages never
    // run dry while it has work. The replies are those of the requests in the
    // order `next` gave them.
    using Supplier = std::function<std::optional<QByteArray>()>;
    std::vector<CPipelineReply> RequestStream(const Supplier& next, qsizetype inFlightBytes,
                                              const std::atomic_bool* stop, const Answered& answered = {});

    int StartCount() const { return m_nStarts.load(); }
    // Whether a stage crashes on much of the text it is given (a tagger whose
    // model was made for other versions of the tools does that on every
    // other sentence): kManyCrashes crashes at least, and at most
    // kAnswersPerCrash good answers for each. Each crash costs a restart of
    // every stage, and one bad sentence in a block is up to three crashes
    // (the block, its unit, the sentence alone).
    static constexpr int kManyCrashes = 12;
    static constexpr int kAnswersPerCrash = 4;
    bool CrashesOften() const;
    bool IsRunning() const { return m_bRunning.load(); }
    std::vector<int> ProcessIds() const; // of the running stages

private:
    struct Job {
        QList<QByteArray> bodies;
        const std::atomic_bool* stop = nullptr;
        Answered answered;
        Supplier next; // when set, `bodies` grows from it as the job is served
        qsizetype inFlightBytes = 0;
        std::vector<CPipelineReply> replies;
        bool done = false;
    };

    void ThreadMain();
    std::vector<CPipelineReply> Serve(Job& job);
    bool Start(QString* reason);
    void Kill();

    const CModePipeline m_mode;
    const CPipelineTimings m_timings;

    std::mutex m_mutex; // guards the queue and the job states
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_bQuit = false;

    // Owned by the pipeline's thread.
    int m_inFd = -1;  // the first stage's stdin
    int m_outFd = -1; // the last stage's stdout
    std::vector<int> m_pids;
    int m_pgid = 0;
    quint64 m_nSerial = 0;
    QByteArray m_strSession;

    mutable std::mutex m_pidMutex;
    std::atomic_int m_nStarts{0};
    std::atomic_int m_nAnswers{0}; // requests answered in full
    std::atomic_int m_nCrashes{0}; // requests a stage exited on
    std::atomic_bool m_bRunning{false};
    std::thread m_thread;
};

} // namespace lingwin::mt
