#include "mt/TargetFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lingwin::mt {

namespace {

// What a path comes to once its symbolic links are followed.
struct CResolved {
    int ownFd = -1;      // >= 0: one of our own descriptors
    QByteArray path;     // otherwise the last name of the chain
    bool exists = false; // `path` names something (st holds what)
    struct stat st {};
};

// Names of our own descriptors, which reopening would get wrong (a file
// opened for appending, a socket, a terminal shared with others).
int OwnDescriptor(const QByteArray& path) {
    if (path == "/dev/stdin")
        return 0;
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    static const QRegularExpression fdPath(
        QStringLiteral("^(?:/dev/fd|/proc/self/fd|/proc/(\\d+)/fd)/(\\d+)$"));
    const auto m = fdPath.match(QString::fromLatin1(path));
    if (!m.hasMatch())
        return -1;
    if (m.capturedLength(1) > 0 && m.captured(1).toLongLong() != ::getpid())
        return -1;
    bool ok = false;
    const int fd = m.captured(2).toInt(&ok);
    return ok ? fd : -1;
}

QByteArray DirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool Resolve(const QByteArray& start, CResolved* r, QString* error) {
    QByteArray p = start;
    for (int hops = 0; hops < 40; ++hops) {
        r->ownFd = OwnDescriptor(p);
        if (r->ownFd >= 0)
            return true;
        r->path = p;
        if (::lstat(p.constData(), &r->st) != 0) {
            if (errno != ENOENT) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            r->exists = false;
            return true;
        }
        // Another process's descriptors are links to no real path: opened
        // as they are.
        if (!S_ISLNK(r->st.st_mode) || p.startsWith("/proc/")) {
            r->exists = true;
            if (S_ISLNK(r->st.st_mode) && ::stat(p.constData(), &r->st) != 0)
                r->exists = false;
            return true;
        }
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(p.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size()) {
            *error = QStringLiteral("cannot read the link");
            return false;
        }
        target.truncate(n);
        p = target.startsWith('/') ? target : DirectoryOf(p) + '/' + target;
    }
    *error = QString::fromLocal8Bit(std::strerror(ELOOP));
    return false;
}

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// All of `bytes`, whatever the descriptor (a non-blocking one is waited for).
bool WriteAll(int fd, const QByteArray& bytes, QString* error) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (w > 0) {
            done += w;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, -1);
        } else if (w < 0 && errno != EINTR) {
            *error = ErrnoText();
            return false;
        }
    }
    return true;
}

bool CloseChecked(int fd, QString* error) {
    if (::close(fd) != 0 && errno != EINTR) {
        *error = ErrnoText();
        return false;
    }
    return true;
}

// Writes into the existing object itself: devices, FIFOs, hard-linked files.
bool WriteInPlace(const CResolved& r, const QByteArray& bytes, QString* error) {
    const int fd = ::open(r.path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = ErrnoText();
        return false;
    }
    bool ok = true;
    if (r.exists && S_ISREG(r.st.st_mode)) {
        // The room is taken before the old content is touched, so a full
        // disk or a file-size limit fails here and not half-way through.
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            rlim_t(bytes.size()) > limit.rlim_cur) {
            errno = EFBIG;
            *error = ErrnoText();
            ::close(fd);
            return false;
        }
        if (bytes.size() > r.st.st_size &&
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS) {
            *error = ErrnoText();
            ::close(fd);
            return false;
        }
        ok = WriteAll(fd, bytes, error);
        if (ok && ::ftruncate(fd, off_t(bytes.size())) != 0) {
            *error = ErrnoText();
            ok = false;
        }
    } else {
        ok = WriteAll(fd, bytes, error);
    }
    return CloseChecked(fd, error) && ok;
}

// A new file beside `path`, made with 0666 (the umask applies).
int CreateBeside(const QByteArray& path, QByteArray* name) {
    for (int tries = 0; tries < 100; ++tries) {
        *name = path + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// 0: done; 1: failed (error set); 2: not possible here, write in place.
int WriteBesideAndRename(const CResolved& r, const QByteArray& bytes, QString* error) {
    QByteArray temp;
    const int fd = CreateBeside(r.path, &temp);
    if (fd < 0)
        return r.exists ? 2 : (*error = ErrnoText(), 1);
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        return code;
    };
    if (r.exists) {
        // The file keeps its mode and its owner; where the owner cannot be
        // kept, the file is written in place instead.
        if (::fchmod(fd, r.st.st_mode & 07777) != 0)
            return fail(2);
        if ((r.st.st_uid != ::geteuid() || r.st.st_gid != ::getegid()) &&
            ::fchown(fd, r.st.st_uid, r.st.st_gid) != 0)
            return fail(2);
    }
    if (!WriteAll(fd, bytes, error))
        return fail(1);
    const int closed = ::close(fd);
    if (closed != 0 && errno != EINTR) {
        *error = ErrnoText();
        ::unlink(temp.constData());
        return 1;
    }
    if (::rename(temp.constData(), r.path.constData()) != 0) {
        *error = ErrnoText();
        ::unlink(temp.constData());
        return 1;
    }
    return 0;
}

} // namespace

bool WriteTargetFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString why;
    CResolved r;
    if (!Resolve(QFile::encodeName(path), &r, &why)) {
        *error = why;
        return false;
    }
    if (r.ownFd >= 0) {
        // Written where the descriptor stands, nothing held back in a buffer.
        if (!WriteAll(r.ownFd, bytes, &why)) {
            *error = why;
            return false;
        }
        return true;
    }
    bool ok = true;
    if (r.exists && (!S_ISREG(r.st.st_mode) || r.st.st_nlink > 1)) {
        ok = WriteInPlace(r, bytes, &why);
    } else {
        const int done = WriteBesideAndRename(r, bytes, &why);
        ok = done == 0 || (done == 2 && WriteInPlace(r, bytes, &why));
    }
    if (!ok)
        *error = why;
    return ok;
}

bool ReadSourceFile(const QString& path, QByteArray* bytes, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int own = OwnDescriptor(native);
    QFile f(path);
    const bool opened = own >= 0 ? f.open(own, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                                 : f.open(QIODevice::ReadOnly);
    if (!opened) {
        *error = f.errorString();
        return false;
    }
    *bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace lingwin::mt
