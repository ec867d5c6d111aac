#include "mt/ModeFile.h"

#include <QFile>
#include <QFileInfo>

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

CModePipeline WithWordBoundBlanks(CModePipeline p) {
    // The stages between analysis and generation only know word-bound
    // blanks spread over every word they cover; the pair's own helpers do
    // that after the analyser and take them back off before the generator.
    // A pipeline without those two stages is left as it is.
    if (p.stages.size() < 2 || p.stages.first().value(0) != QLatin1String("lt-proc"))
        return p;
    for (qsizetype i = 1; i < p.stages.size(); ++i) {
        const QStringList& stage = p.stages[i];
        if (stage.value(0) == QLatin1String("lt-proc") && stage.contains(QStringLiteral("-g"))) {
            p.stages.insert(i, {QStringLiteral("apertium-wblank-detach")});
            p.stages.insert(1, {QStringLiteral("apertium-wblank-attach")});
            return p;
        }
    }
    return p;
}

CModePipeline WithoutTagger(CModePipeline p) {
    auto program = [](const QStringList& stage) { return QFileInfo(stage.value(0)).fileName(); };
    for (qsizetype i = 1; i < p.stages.size(); ++i) {
        const QStringList& stage = p.stages[i];
        if (program(stage) != QLatin1String("apertium-tagger") || !stage.contains(QStringLiteral("-g")) ||
            program(p.stages[i - 1]) != QLatin1String("cg-proc"))
            continue;
        // -1: the first reading left; -n: without the word's surface form.
        p.stages[i - 1].insert(1, QStringLiteral("-1"));
        p.stages[i - 1].insert(1, QStringLiteral("-n"));
        p.stages.removeAt(i);
        return p;
    }
    return {};
}

CModePipeline ReadModeFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(64 * 1024);
    // The pipeline is the file's first non-empty line.
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty())
            return WithWordBoundBlanks(ParseModeLine(QString::fromUtf8(line)));
    }
    return {};
}

} // namespace lingwin::mt
