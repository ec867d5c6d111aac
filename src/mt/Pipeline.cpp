/*
 * Runs a chain of external programs as child processes joined by pipes and serves queued jobs on
 * one worker thread. A caller of Request, RequestMany or RequestStream puts a Job on m_queue under
 * m_mutex and waits on m_cv until ThreadMain, having taken the jobs in order, marks it done with
 * Serve's replies. Serve starts the stages on demand through Start, wraps each body in
 * serial-numbered begin and end markers and a NUL, writes and reads without blocking under poll,
 * and cuts each answer out of the output by its markers. Any failure, time-out or stop goes
 * through Kill, so the next job finds no stages and starts them again. The descriptors, the
 * process group and the serial are used only on the worker thread; m_pids is also read by
 * ProcessIds under m_pidMutex.
 */
#include "mt/Pipeline.h"

#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lingwin::mt {

namespace {
// How much lower than the program the translation stages run.
constexpr int kStageNiceness = 4;

using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed since `t`, truncated, as an int.
int MsSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// ORs into the current status flags so that the others are kept.
void SetNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

// The Id128 form is the UUID's 32 hex digits, so markers from two pipelines never match each
// other. The thread starts in the body, after every member it reads has been initialised.
CPipeline::CPipeline(CModePipeline mode, CPipelineTimings timings)
    : m_mode(std::move(mode)), m_timings(timings),
      m_strSession(QUuid::createUuid().toString(QUuid::Id128).toLatin1()) {
    m_thread = std::thread([this] { ThreadMain(); });
}

// m_bQuit is set under the lock so the worker's wait predicate sees it; the join returns only
// after the worker has failed the queued jobs and killed the stages.
CPipeline::~CPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

// A copy under m_pidMutex, since Start and Kill replace the list on the worker thread.
std::vector<int> CPipeline::ProcessIds() const {
    std::lock_guard lock(m_pidMutex);
    return m_pids;
}

const QString CPipeline::kNotAnswered = QStringLiteral("not answered");

// RequestMany always returns one reply per body, even when the pipeline is quitting, so front() is
// this body's reply.
CPipelineReply CPipeline::Request(const QByteArray& body, const std::atomic_bool* stop) {
    return RequestMany({body}, stop).front();
}

// The job is shared by the caller and the queue; the caller blocks until the worker sets `done`
// under m_mutex. Once quitting, nothing is queued and every body gets Failed with kNotAnswered.
std::vector<CPipelineReply> CPipeline::RequestMany(const QList<QByteArray>& bodies,
                                                   const std::atomic_bool* stop, const Answered& answered) {
    auto job = std::make_shared<Job>();
    job->bodies = bodies;
    job->stop = stop;
    job->answered = answered;
    std::unique_lock lock(m_mutex);
    if (m_bQuit)
        return std::vector<CPipelineReply>(size_t(bodies.size()), {CPipelineReply::Failed, {}, kNotAnswered});
    m_queue.push_back(job);
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return job->done; });
    return job->replies;
}

// The floor of 1 lets pull ask `next` for more once nothing sent is unanswered (0 < 1); with 0 it
// never would, and the job would only end on the time-out. A quitting pipeline returns no replies,
// since the number of requests is not known.
std::vector<CPipelineReply> CPipeline::RequestStream(const Supplier& next, qsizetype inFlightBytes,
                                                     const std::atomic_bool* stop, const Answered& answered) {
    auto job = std::make_shared<Job>();
    job->next = next;
    job->inFlightBytes = std::max<qsizetype>(inFlightBytes, 1);
    job->stop = stop;
    job->answered = answered;
    std::unique_lock lock(m_mutex);
    if (m_bQuit)
        return {};
    m_queue.push_back(job);
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return job->done; });
    return job->replies;
}

void CPipeline::ThreadMain() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            auto ready = [&] { return m_bQuit || !m_queue.empty(); };
            // Idle shutdown applies only while stages run (m_inFd >= 0). After Kill m_inFd is -1,
            // so the next pass waits without a time limit until a request comes.
            if (m_timings.idleShutdownMs > 0 && m_inFd >= 0) {
                // A pipeline nobody used for a while gives its memory back;
                // the next request starts it again.
                if (!m_cv.wait_for(lock, std::chrono::milliseconds(m_timings.idleShutdownMs), ready)) {
                    lock.unlock();
                    Kill();
                    continue;
                }
            } else {
                m_cv.wait(lock, ready);
            }
            // A streamed job's bodies are still empty here, so it is finished with no replies at
            // all.
            if (m_bQuit) {
                for (auto& j : m_queue) {
                    j->replies.assign(size_t(j->bodies.size()), {CPipelineReply::Failed, {}, kNotAnswered});
                    j->done = true;
                }
                m_queue.clear();
                lock.unlock();
                m_cv.notify_all();
                break;
            }
            job = m_queue.front();
            m_queue.pop_front();
        }
        // Served without m_mutex, so callers can queue more meanwhile; jobs run one at a time,
        // first in first out.
        std::vector<CPipelineReply> replies = Serve(*job);
        {
            std::lock_guard lock(m_mutex);
            job->replies = std::move(replies);
            job->done = true;
        }
        m_cv.notify_all();
    }
    Kill();
}

bool CPipeline::Start(QString* reason) {
    if (!m_mode.IsValid()) {
        *reason = QStringLiteral("the mode file holds no pipeline");
        return false;
    }
    // Everything the children need is prepared before fork: after it, only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> paths;
    std::vector<std::vector<QByteArray>> args;
    for (const QStringList& stage : m_mode.stages) {
        QString exe = stage.first();
        // A name without a slash is looked up on PATH; findExecutable gives an empty string when
        // it is not there.
        if (!exe.contains(QLatin1Char('/')))
            exe = QStandardPaths::findExecutable(exe);
        if (exe.isEmpty() || ::access(exe.toLocal8Bit().constData(), X_OK) != 0) {
            *reason = QStringLiteral("program not found: %1").arg(stage.first());
            return false;
        }
        paths.push_back(exe.toLocal8Bit());
        std::vector<QByteArray> a;
        for (const QString& s : stage)
            a.push_back(s.toLocal8Bit());
        args.push_back(std::move(a));
    }
    // Each argv[i] is a null-terminated array of pointers into args[i], which stays alive in this
    // frame through every fork and execv.
    std::vector<std::vector<char*>> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        for (QByteArray& a : args[i])
            argv[i].push_back(a.data());
        argv[i].push_back(nullptr);
    }

    // A socket on the writing side lets us write with MSG_NOSIGNAL: a dead
    // stage gives an error, not SIGPIPE.
    int sv[2];
    // Both ends are close-on-exec. dup2 onto 0, 1 and 2 gives descriptors without that flag, so
    // across execv each stage keeps only its stdin, stdout and stderr.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        *reason = QStringLiteral("cannot create a socket pair");
        return false;
    }
    ::shutdown(sv[0], SHUT_RD);
    // The read side the next stage takes as stdin: first the socket's other end, then each stage's
    // pipe.
    int prevRead = sv[1];
    // When /dev/null cannot be opened, the stages keep the program's stderr.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Taken before fork, so a child can tell whether its parent died before the death signal was
    // set.
    const pid_t parent = ::getpid();
    m_pgid = 0;
    std::vector<int> pids;
    bool ok = true;
    for (size_t i = 0; i < argv.size() && ok; ++i) {
        int p[2];
        if (::pipe2(p, O_CLOEXEC) != 0) {
            ok = false;
            break;
        }
        const pid_t pid = ::fork();
        // With m_pgid still 0 the first child leads a new group with its own pid; later children
        // join that group. The death signal reaches the child when the thread that forked it
        // exits.
        if (pid == 0) {
            ::setpgid(0, m_pgid);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent died before prctl took effect, so no signal would ever come.
            if (::getppid() != parent)
                ::_exit(126);
            ::signal(SIGPIPE, SIG_DFL);
            // Below the window and its panes: a long translation must not
            // hold back what the reader sees of it.
            (void)::setpriority(PRIO_PROCESS, 0, kStageNiceness);
            ::dup2(prevRead, 0);
            ::dup2(p[1], 1);
            if (devNull >= 0)
                ::dup2(devNull, 2);
            ::execv(paths[i].constData(), argv[i].data());
            ::_exit(127);
        }
        // Fork failed: this pipe is closed; prevRead is still open and, kept as m_outFd, is closed
        // by Kill.
        if (pid < 0) {
            ::close(p[0]);
            ::close(p[1]);
            ok = false;
            break;
        }
        if (m_pgid == 0)
            m_pgid = pid;
        ::setpgid(pid, m_pgid); // also from here, so the group exists whoever runs first
        pids.push_back(pid);
        ::close(prevRead);
        ::close(p[1]);
        prevRead = p[0];
    }
    if (devNull >= 0)
        ::close(devNull);
    // Set even when a fork failed, so Kill below closes them.
    m_inFd = sv[0];
    m_outFd = prevRead;
    {
        std::lock_guard lock(m_pidMutex);
        m_pids = pids;
    }
    // Kills any stages already started and closes the descriptors.
    if (!ok) {
        *reason = QStringLiteral("cannot start the pipeline");
        Kill();
        return false;
    }
    // Nonblocking, so send and read in Serve's poll loop never hang.
    SetNonBlocking(m_inFd);
    SetNonBlocking(m_outFd);
    m_nStarts.fetch_add(1);
    m_bRunning = true;
    return true;
}

// The whole group goes first, then each pid in case it had not joined yet; each is reaped with
// waitpid (retried on EINTR) so none is left a zombie. Resetting m_inFd to -1 is what tells Serve
// and ThreadMain that no stages run.
void CPipeline::Kill() {
    if (m_pgid > 0)
        ::kill(-m_pgid, SIGKILL);
    std::vector<int> pids;
    {
        std::lock_guard lock(m_pidMutex);
        pids.swap(m_pids);
    }
    for (int pid : pids) {
        ::kill(pid, SIGKILL); // in case it had not joined the group yet
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_inFd >= 0)
        ::close(m_inFd);
    if (m_outFd >= 0)
        ::close(m_outFd);
    m_inFd = m_outFd = -1;
    m_pgid = 0;
    m_bRunning = false;
}

// Example: 12 crashes with 48 answers gives 48 >= 48, true; 12 with 49 answers, or 11 crashes,
// gives false.
bool CPipeline::CrashesOften() const {
    const int crashes = m_nCrashes.load();
    return crashes >= kManyCrashes && crashes * kAnswersPerCrash >= m_nAnswers.load();
}

std::vector<CPipelineReply> CPipeline::Serve(Job& job) {
    // A streamed job starts with its first request; the rest follow as
    // the answers come back.
    bool exhausted = !job.next;
    if (job.next) {
        if (std::optional<QByteArray> first = job.next())
            job.bodies.append(*first);
        else
            exhausted = true;
    }
    qsizetype n = job.bodies.size();
    // Replies not reached stay Failed with kNotAnswered, which callers read as "send again".
    std::vector<CPipelineReply> replies(size_t(n), {CPipelineReply::Failed, {}, kNotAnswered});
    if (n == 0)
        return replies;
    auto stopped = [&] { return job.stop && job.stop->load(); };
    qsizetype k = 0; // the request whose answer we wait for
    // Settles request k only, counts an Exited status as a crash, reports it through `answered`
    // and returns every reply.
    auto finish = [&](CPipelineReply::Status status, const QString& reason, bool kill) {
        if (kill)
            Kill();
        if (status == CPipelineReply::Exited)
            ++m_nCrashes;
        replies[size_t(k)] = {status, {}, reason};
        if (job.answered)
            job.answered(int(k), replies[size_t(k)]);
        return replies;
    };
    // Nothing of this job was sent yet, so the stages are left running.
    if (stopped())
        return finish(CPipelineReply::Stopped, QStringLiteral("stopped"), false);
    // Also runs after an idle shutdown or after a failure killed the stages.
    if (m_inFd < 0) {
        QString reason;
        if (!Start(&reason))
            return finish(CPipelineReply::Failed, reason, false);
    }

    // Markers carry a serial number, so an answer that never came shows as
    // soon as a later request's begin marker does.
    const QByteArray beginPrefix = "[lwb" + m_strSession + "-";
    // One serial per request in job order. m_nSerial only grows across jobs and restarts, so an
    // old marker never matches a new request.
    std::vector<quint64> serials;
    QByteArray request;
    qsizetype unansweredBytes = 0; // of the requests from k on
    // Example: serial 7 gives "[lwb<session>-7]", the body, "[lwe<session>-7]" and a NUL. Only the
    // body's size counts towards unansweredBytes.
    auto frame = [&](qsizetype i) {
        serials.push_back(++m_nSerial);
        const QByteArray id = QByteArray::number(serials[size_t(i)]);
        request += beginPrefix + id + "]";
        request += job.bodies[i];
        request += "[lwe" + m_strSession + "-" + id + "]";
        request += '\0';
        unansweredBytes += job.bodies[i].size();
    };
    for (qsizetype i = 0; i < n; ++i)
        frame(i);
    // Only streamed jobs reach `next` here. Example: with inFlightBytes 1000 and a first body of
    // 400, one of 700 more is asked for (1100); the next is asked for once 400 is answered and 700
    // < 1000.
    auto pull = [&] {
        while (!exhausted && unansweredBytes < job.inFlightBytes) {
            std::optional<QByteArray> body = job.next();
            if (!body) {
                exhausted = true;
                break;
            }
            job.bodies.append(*body);
            replies.push_back({CPipelineReply::Failed, {}, kNotAnswered});
            frame(n++);
        }
    };
    pull();
    auto beginOf = [&](qsizetype i) { return beginPrefix + QByteArray::number(serials[size_t(i)]) + "]"; };
    auto endOf = [&](qsizetype i) {
        return "[lwe" + m_strSession + "-" + QByteArray::number(serials[size_t(i)]) + "]";
    };
    // Where the first marker (begin or end) of a request after k stands in
    // `out`, or -1: either shows that k's answer is over.
    const QByteArray endPrefix = "[lwe" + m_strSession + "-";
    // Occurrences of each prefix are scanned in order; markers whose text before ']' is not a
    // number are skipped, and a marker whose ']' has not arrived yet ends the scan of that prefix.
    // Serials grow with request order, so a larger serial means a later request.
    auto laterMarker = [&](const QByteArray& out) -> qsizetype {
        qsizetype first = -1;
        for (const QByteArray& prefix : {beginPrefix, endPrefix}) {
            for (qsizetype pos = out.indexOf(prefix); pos >= 0 && (first < 0 || pos < first);
                 pos = out.indexOf(prefix, pos + 1)) {
                const qsizetype close = out.indexOf(']', pos);
                if (close < 0)
                    break;
                bool ok = false;
                const quint64 serial =
                    out.mid(pos + prefix.size(), close - pos - prefix.size()).toULongLong(&ok);
                if (ok && serial > serials[size_t(k)]) {
                    first = pos;
                    break;
                }
            }
        }
        return first;
    };

    // Output not yet settled; each answer taken is removed from its front.
    QByteArray out;
    qsizetype written = 0;
    auto lastProgress = Clock::now();
    auto lastData = Clock::now();
    bool sawBareFlush = false;
    char buf[65536];

    for (;;) {
        if (stopped())
            return finish(CPipelineReply::Stopped, QStringLiteral("stopped"), true);

        // Input is polled only while request bytes remain. The 50 ms time-out makes the stop flag
        // and both timers be checked at least that often.
        pollfd fds[2];
        int nfds = 0;
        fds[nfds++] = {m_outFd, POLLIN, 0};
        if (written < request.size())
            fds[nfds++] = {m_inFd, POLLOUT, 0};
        const int r = ::poll(fds, nfds, 50);
        // On EINTR r is negative, so the sends and reads below are skipped and the loop polls
        // again.
        if (r < 0 && errno != EINTR)
            return finish(CPipelineReply::Failed, QStringLiteral("poll failed"), true);

        // POLLERR or POLLHUP also tries a send, so a dead first stage shows up as a send error and
        // then as Exited.
        if (r > 0 && nfds > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w =
                ::send(m_inFd, request.constData() + written,
                       size_t(std::min<qsizetype>(request.size() - written, 65536)), MSG_NOSIGNAL);
            if (w > 0) {
                written += w;
                lastProgress = Clock::now();
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return finish(CPipelineReply::Exited, QStringLiteral("a stage of the pipeline exited"), true);
            }
        }
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::read(m_outFd, buf, sizeof buf);
            // End of file: the last stage closed its stdout.
            if (got == 0)
                return finish(CPipelineReply::Exited, QStringLiteral("a stage of the pipeline exited"), true);
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                return finish(CPipelineReply::Failed, QStringLiteral("cannot read from the pipeline"), true);
            if (got > 0) {
                out.append(buf, got);
                lastProgress = lastData = Clock::now();
                // Take every answer that is complete.
                while (k < n) {
                    const QByteArray end = endOf(k);
                    const qsizetype endAt = out.indexOf(end);
                    const qsizetype later = laterMarker(out);
                    if (endAt >= 0 && (later < 0 || later > endAt)) {
                        // The whole flush up to its NUL must be here before it is cut off, or a
                        // NUL still to come would later count as a bare flush.
                        const qsizetype nulAt = out.indexOf('\0', endAt);
                        if (nulAt < 0)
                            break; // the flush is still on its way
                        const QByteArray begin = beginOf(k);
                        // The nearest begin marker before the end marker. Example: out
                        // "[lwbS-3]hi[lweS-3]\0" gives "hi" and leaves out empty.
                        const qsizetype beginAt = out.lastIndexOf(begin, endAt);
                        if (beginAt < 0) {
                            replies[size_t(k)] = {
                                CPipelineReply::Lost, {}, QStringLiteral("the begin marker was lost")};
                        } else {
                            QByteArray text = out.mid(beginAt + begin.size(), endAt - beginAt - begin.size());
                            text.replace('\0', QByteArray()); // stray flushes inside the answer
                            replies[size_t(k)] = {CPipelineReply::Ok, text, {}};
                            ++m_nAnswers;
                        }
                        out.remove(0, nulAt + 1);
                    } else if (later >= 0) {
                        // A later answer began (or ended): this one was dropped.
                        replies[size_t(k)] = {CPipelineReply::Lost,
                                              {},
                                              QStringLiteral("the pipeline returned nothing for the text")};
                        // The later marker stays at the front, so the next request's answer is
                        // parsed from it.
                        out.remove(0, later);
                    } else {
                        // Flushes without our end marker: the texts were
                        // dropped, unless the rest is still on its way. While
                        // some request has not flushed yet, its answer (with
                        // its markers) will tell; only when every one has is
                        // there nothing more to wait for.
                        sawBareFlush = out.count('\0') >= n - k;
                        break;
                    }
                    // Each settled request frees its body's bytes from the budget, so pull may
                    // send more.
                    sawBareFlush = false;
                    unansweredBytes -= job.bodies[k].size();
                    if (job.answered)
                        job.answered(int(k), replies[size_t(k)]);
                    ++k;
                    pull();
                }
                // For a stream, more may still be asked for, so the job ends only when `next` has
                // run out as well.
                if (k == n && exhausted)
                    return replies;
            }
        }
        if (sawBareFlush && MsSince(lastData) >= m_timings.lostReplyGraceMs) {
            // Every request left has flushed with nothing of ours: all were
            // dropped. Killed all the same, so a late remainder can never
            // reach the next request.
            Kill();
            for (; k < n; ++k) {
                replies[size_t(k)] = {
                    CPipelineReply::Lost, {}, QStringLiteral("the pipeline returned nothing for the text")};
                if (job.answered)
                    job.answered(int(k), replies[size_t(k)]);
            }
            return replies;
        }
        // Measured from the last write or read, not from the job's start, so a long job that keeps
        // moving is never timed out.
        if (MsSince(lastProgress) >= m_timings.requestTimeoutMs)
            return finish(CPipelineReply::TimedOut, QStringLiteral("the pipeline did not answer in time"),
                          true);
    }
}

} // namespace lingwin::mt
