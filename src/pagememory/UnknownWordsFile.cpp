/*
 * FormatBlock builds one block per translated document in memory. AppendBlock adds that block to
 * the end of the file through an append-only descriptor, creating the file when needed. The file
 * is opened and closed on every call, so no descriptor is kept between documents.
 */
#include "pagememory/UnknownWordsFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lingwin {

namespace {

QByteArray OneLine(const QString& text) {
    QString line = text;
    // CR LF pairs are replaced first so each pair becomes a single blank: "a\r\nb" gives "a b",
    // not "a  b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.toUtf8();
}

} // namespace

QByteArray CUnknownWordsFile::FormatBlock(const QString& pageUrl, const QString& directionName,
                                          const QStringList& words) {
    QByteArray block = OneLine(pageUrl) + '(' + OneLine(directionName) + ")\r\n";
    for (const QString& word : words)
        block += OneLine(word) + "\r\n";
    block += "\r\n";
    return block;
}

bool CUnknownWordsFile::AppendBlock(const QString& pageUrl, const QString& directionName,
                                    const QStringList& words) const {
    if (m_strPath.isEmpty())
        return false;
    const int fd =
        ::open(QFile::encodeName(m_strPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // One write per block, so blocks of two windows appending at once do not interleave.
    const QByteArray block = FormatBlock(pageUrl, directionName, words);
    qsizetype done = 0;
    bool ok = true;
    while (done < block.size()) {
        const ssize_t w = ::write(fd, block.constData() + done, static_cast<size_t>(block.size() - done));
        // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
        // spin.
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        done += w;
    }
    // A failed close also reports failure, even when every write succeeded.
    return ::close(fd) == 0 && ok;
}

} // namespace lingwin
