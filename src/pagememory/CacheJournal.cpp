#include "pagememory/CacheJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lingwin {

namespace {

const QString kJournalPrefix = QStringLiteral(".owner-");

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A journal names only files of the folder itself.
bool IsPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

} // namespace

CCacheJournal::CCacheJournal(const QString& directory) : m_strDirectory(directory) {
    RemoveLeftovers(directory);
    // Made under another name, locked, then given its real one, so no other
    // process ever sees it unlocked.
    const QString suffix = QString::number(::getpid()) + QLatin1Char('-') +
                           QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString pending = QDir(directory).filePath(QStringLiteral(".pending-") + suffix);
    m_fd = ::open(Native(pending).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return; // a folder we cannot write: no cache files either
    m_strJournal = QDir(directory).filePath(kJournalPrefix + suffix);
    if (::flock(m_fd, LOCK_EX) != 0 ||
        ::rename(Native(pending).constData(), Native(m_strJournal).constData()) != 0) {
        ::unlink(Native(pending).constData());
        ::close(m_fd);
        m_fd = -1;
        m_strJournal.clear();
    }
}

CCacheJournal::~CCacheJournal() {
    if (m_fd < 0)
        return;
    ::unlink(Native(m_strJournal).constData());
    ::close(m_fd);
}

void CCacheJournal::Note(char op, const QString& path) {
    if (m_fd < 0)
        return;
    const QByteArray line = op + QFileInfo(path).fileName().toUtf8() + '\n';
    // One write with O_APPEND: a line is never torn by another write.
    if (::write(m_fd, line.constData(), size_t(line.size())) < 0) {
        // Nothing more to do: at worst a file outlives a crash.
    }
}

void CCacheJournal::Made(const QString& path) {
    Note('+', path);
}

void CCacheJournal::Deleting(const QString& path) {
    Note('-', path);
}

void CCacheJournal::RemoveLeftovers(const QString& directory) {
    const QDir dir(directory);
    for (const QString& name :
         dir.entryList({kJournalPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QString journal = dir.filePath(name);
        const int fd = ::open(Native(journal).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // its process lives
            continue;
        }
        QFile f;
        QSet<QString> files;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QString file = QString::fromUtf8(line.mid(1));
                if (!IsPlainName(file))
                    continue;
                if (line.startsWith('+'))
                    files.insert(file);
                else if (line.startsWith('-'))
                    files.remove(file);
            }
        }
        for (const QString& file : std::as_const(files)) {
            ::unlink(Native(dir.filePath(file)).constData());
            // A translation that was being written beside it.
            for (const QString& beside :
                 dir.entryList({file + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
                ::unlink(Native(dir.filePath(beside)).constData());
        }
        ::unlink(Native(journal).constData());
        ::close(fd);
    }
}

} // namespace lingwin
