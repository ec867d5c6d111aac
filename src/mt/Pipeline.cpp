#include "mt/Pipeline.h"

#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lingwin::mt {

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

} // namespace

CPipeline::CPipeline(CModePipeline mode, CPipelineTimings timings)
    : m_mode(std::move(mode)), m_timings(timings),
      m_strSession(QUuid::createUuid().toString(QUuid::Id128).toLatin1()) {
    m_thread = std::thread([this] { ThreadMain(); });
}

CPipeline::~CPipeline() {
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

std::vector<int> CPipeline::ProcessIds() const {
    std::lock_guard lock(m_pidMutex);
    return m_pids;
}

CPipelineReply CPipeline::Request(const QByteArray& body, const std::atomic_bool* stop) {
    auto job = std::make_shared<Job>();
    job->body = body;
    job->stop = stop;
    std::unique_lock lock(m_mutex);
    if (m_bQuit)
        return {CPipelineReply::Failed, {}, QStringLiteral("the engine is shutting down")};
    m_queue.push_back(job);
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return job->done; });
    return job->reply;
}

void CPipeline::ThreadMain() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_bQuit || !m_queue.empty(); });
            if (m_bQuit) {
                for (auto& j : m_queue) {
                    j->reply = {CPipelineReply::Failed, {}, QStringLiteral("the engine is shutting down")};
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
        CPipelineReply reply = Serve(*job);
        {
            std::lock_guard lock(m_mutex);
            job->reply = std::move(reply);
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
    std::vector<std::vector<char*>> argv(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        for (QByteArray& a : args[i])
            argv[i].push_back(a.data());
        argv[i].push_back(nullptr);
    }

    // A socket on the writing side lets us write with MSG_NOSIGNAL: a dead
    // stage gives an error, not SIGPIPE.
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        *reason = QStringLiteral("cannot create a socket pair");
        return false;
    }
    ::shutdown(sv[0], SHUT_RD);
    int prevRead = sv[1];
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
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
        if (pid == 0) {
            ::setpgid(0, m_pgid);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(126);
            ::signal(SIGPIPE, SIG_DFL);
            ::dup2(prevRead, 0);
            ::dup2(p[1], 1);
            if (devNull >= 0)
                ::dup2(devNull, 2);
            ::execv(paths[i].constData(), argv[i].data());
            ::_exit(127);
        }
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
    m_inFd = sv[0];
    m_outFd = prevRead;
    {
        std::lock_guard lock(m_pidMutex);
        m_pids = pids;
    }
    if (!ok) {
        *reason = QStringLiteral("cannot start the pipeline");
        Kill();
        return false;
    }
    SetNonBlocking(m_inFd);
    SetNonBlocking(m_outFd);
    m_nStarts.fetch_add(1);
    m_bRunning = true;
    return true;
}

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

CPipelineReply CPipeline::Serve(const Job& job) {
    auto stopped = [&] { return job.stop && job.stop->load(); };
    if (stopped())
        return {CPipelineReply::Stopped, {}, QStringLiteral("stopped")};
    if (m_inFd < 0) {
        QString reason;
        if (!Start(&reason))
            return {CPipelineReply::Failed, {}, reason};
    }

    ++m_nSerial;
    const QByteArray id = m_strSession + QByteArray::number(m_nSerial);
    const QByteArray begin = "[lwb" + id + "]";
    const QByteArray end = "[lwe" + id + "]";
    QByteArray request;
    request.reserve(job.body.size() + begin.size() + end.size() + 4);
    request += begin;
    request += job.body;
    request += end;
    request += '\0';

    QByteArray out;
    qsizetype written = 0;
    auto lastProgress = Clock::now();
    bool sawBareFlush = false;
    auto lastData = Clock::now();
    char buf[65536];

    auto fail = [&](CPipelineReply::Status status, const QString& reason) {
        Kill();
        return CPipelineReply{status, {}, reason};
    };

    for (;;) {
        if (stopped())
            return fail(CPipelineReply::Stopped, QStringLiteral("stopped"));

        pollfd fds[2];
        int n = 0;
        fds[n++] = {m_outFd, POLLIN, 0};
        if (written < request.size())
            fds[n++] = {m_inFd, POLLOUT, 0};
        const int r = ::poll(fds, n, 50);
        if (r < 0 && errno != EINTR)
            return fail(CPipelineReply::Failed, QStringLiteral("poll failed"));

        if (r > 0 && n > 1 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::send(m_inFd, request.constData() + written,
                                     size_t(std::min<qsizetype>(request.size() - written, 65536)), MSG_NOSIGNAL);
            if (w > 0) {
                written += w;
                lastProgress = Clock::now();
            } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                return fail(CPipelineReply::Exited, QStringLiteral("a stage of the pipeline exited"));
            }
        }
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t got = ::read(m_outFd, buf, sizeof buf);
            if (got == 0)
                return fail(CPipelineReply::Exited, QStringLiteral("a stage of the pipeline exited"));
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                return fail(CPipelineReply::Failed, QStringLiteral("cannot read from the pipeline"));
            if (got > 0) {
                out.append(buf, got);
                lastProgress = lastData = Clock::now();
                const qsizetype endAt = out.indexOf(end);
                if (endAt >= 0 && out.indexOf('\0', endAt) >= 0) {
                    const qsizetype beginAt = out.lastIndexOf(begin, endAt);
                    if (beginAt < 0)
                        return fail(CPipelineReply::Lost, QStringLiteral("the begin marker was lost"));
                    QByteArray text = out.mid(beginAt + begin.size(), endAt - beginAt - begin.size());
                    text.replace('\0', QByteArray()); // stray flushes inside the answer
                    return {CPipelineReply::Ok, text, {}};
                }
                // A flush without our end marker: the text was dropped, unless
                // the rest is still on its way.
                if (endAt < 0 && out.contains('\0'))
                    sawBareFlush = true;
            }
        }
        if (sawBareFlush && MsSince(lastData) >= m_timings.lostReplyGraceMs)
            return fail(CPipelineReply::Lost, QStringLiteral("the pipeline returned nothing for the text"));
        if (MsSince(lastProgress) >= m_timings.requestTimeoutMs)
            return fail(CPipelineReply::TimedOut, QStringLiteral("the pipeline did not answer in time"));
    }
}

} // namespace lingwin::mt
