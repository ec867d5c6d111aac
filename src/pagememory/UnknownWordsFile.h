#pragma once

#include <QString>
#include <QStringList>

namespace lingwin {

// The running text file of unknown words: after each translated document one
// block is added at its end, the file is never truncated or rewritten.
//   <page address>(<direction name>) CR LF
//   <word> CR LF   (one line per word, as many as there are)
//   CR LF
// Text is UTF-8. Line breaks inside the parts become blanks so a block always
// keeps its shape.
class CUnknownWordsFile {
public:
    explicit CUnknownWordsFile(const QString& path) : m_strPath(path) {}

    // False when the file cannot be opened or written; callers stay silent.
    bool AppendBlock(const QString& pageUrl, const QString& directionName, const QStringList& words) const;

    static QByteArray FormatBlock(const QString& pageUrl, const QString& directionName,
                                  const QStringList& words);

private:
    QString m_strPath;
};

} // namespace lingwin
