#pragma once

#include <QByteArray>
#include <QString>

namespace lingwin::mt {

// Writes `bytes` to what `path` names, and only that:
// - "/dev/stdout", "/dev/fd/N", "/proc/self/fd/N" (also at the end of a
//   chain of symbolic links): our own open descriptor, written where it
//   stands;
// - a FIFO, a device or anything else that is not a regular file: opened and
//   written in place, never replaced;
// - a regular file, reached through any symbolic links (which stay as they
//   are): replaced as a whole by a file written beside it with the old
//   file's mode and owner, so a reader sees the old file or the new one and a
//   failure leaves the old one; a file with other hard links, or one whose
//   folder we may not write, is rewritten in place instead, with the space
//   reserved first where the file system allows it;
// - a new file: created with the usual mode (0666 less the umask).
// Every write and close is checked: false with `error` set when the bytes did
// not all reach their target (a full disk, /dev/full, a closed pipe).
bool WriteTargetFile(const QString& path, const QByteArray& bytes, QString* error);

// Reads what `path` names; "/dev/stdin" and the like read our own descriptor.
bool ReadSourceFile(const QString& path, QByteArray* bytes, QString* error);

} // namespace lingwin::mt
