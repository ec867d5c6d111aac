#include "mt/ModeFile.h"

#include <QFile>

namespace lingwin::mt {

namespace {

// Shell-like words of one line: quotes and backslashes as sh reads them, and
// "|" outside quotes as its own word. Nothing is expanded.
QStringList SplitWords(const QString& line, bool* ok) {
    QStringList words;
    QString cur;
    bool inWord = false;
    *ok = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = line.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) {
                *ok = false;
                return {};
            }
            cur += line.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            ++i;
            for (; i < line.size() && line[i] != QLatin1Char('"'); ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size())
                    ++i;
                cur += line[i];
            }
            if (i >= line.size()) {
                *ok = false;
                return {};
            }
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            cur += line[++i];
            inWord = true;
        } else if (c == QLatin1Char('|')) {
            if (inWord)
                words << cur;
            cur.clear();
            inWord = false;
            words << QStringLiteral("|");
        } else if (c.isSpace()) {
            if (inWord)
                words << cur;
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord)
        words << cur;
    return words;
}

} // namespace

CModePipeline ParseModeLine(const QString& line) {
    bool ok = false;
    const QStringList words = SplitWords(line.trimmed(), &ok);
    CModePipeline p;
    if (!ok)
        return p;
    QStringList stage;
    auto close = [&]() -> bool {
        if (stage.isEmpty())
            return false;
        stage.insert(1, QStringLiteral("-z"));
        p.stages << stage;
        stage.clear();
        return true;
    };
    for (const QString& w : words) {
        if (w == QLatin1String("|")) {
            if (!close())
                return {};
            continue;
        }
        if (w == QLatin1String("$1"))
            stage << QStringLiteral("-g");
        else if (w.startsWith(QLatin1Char('$')))
            continue; // other placeholders stand for options we do not use
        else
            stage << w;
    }
    if (!close())
        return {};
    return p;
}

CModePipeline ReadModeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(64 * 1024);
    // The pipeline is the file's first non-empty line.
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty())
            return ParseModeLine(QString::fromUtf8(line));
    }
    return {};
}

} // namespace lingwin::mt
