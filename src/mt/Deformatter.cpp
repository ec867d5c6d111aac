/*
 * Turns documents into pipeline stream text and repairs a side effect of the external HTML
 * deformatter. Html writes UTF-8 to the program's stdin and polls it so a stop flag can end it. It
 * then joins the widened UTF-8 bytes it emits back into letters through RepairDecodedEntities.
 * PlainText normalizes line breaks and turns the gaps between lines into superblanks, adding
 * sentence marks after blank lines and at the end.
 */
#include "mt/Deformatter.h"

#include "mt/StreamText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace lingwin::mt {

namespace {

// Covers U+FF80..U+FFFF, whose low bytes 0x80..0xFF are the range of UTF-8 lead and continuation
// bytes.
bool IsMangledByte(char16_t c) {
    return c >= 0xFF80;
}

} // namespace

QString RepairDecodedEntities(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!IsMangledByte(text[i].unicode())) {
            out += text[i++];
            continue;
        }
        qsizetype j = i;
        QByteArray bytes;
        // A whole run is gathered and decoded at once; for example, U+FFC3 U+FFA9 gives the bytes
        // C3 A9.
        while (j < text.size() && IsMangledByte(text[j].unicode()))
            bytes += char(text[j++].unicode() & 0xFF);
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = dec.decode(bytes);
        // A single bad byte keeps the whole run as it was; for example, a lone U+FF80 stays.
        out += dec.hasError() ? text.mid(i, j - i) : decoded;
        i = j;
    }
    return out;
}

bool CDeformatter::Html(const QByteArray& utf8, QByteArray* stream, const std::atomic_bool& stop,
                        QString* reason) const {
    QProcess proc;
    proc.setProgram(m_strHtmlProgram);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start(QIODevice::ReadWrite);
    // Allows ten seconds to start, otherwise the failure is reported with the program name.
    if (!proc.waitForStarted(10000)) {
        *reason = QStringLiteral("cannot start %1").arg(m_strHtmlProgram);
        return false;
    }
    proc.write(utf8);
    // Closing stdin tells the program that its input is complete.
    proc.closeWriteChannel();
    QByteArray out;
    // Short waits so that Stop is seen promptly even on a large document.
    while (proc.state() != QProcess::NotRunning) {
        if (stop.load()) {
            proc.kill();
            proc.waitForFinished(2000);
            *reason = QStringLiteral("stopped");
            return false;
        }
        proc.waitForFinished(50);
        out += proc.readAllStandardOutput();
    }
    // Picks up output written between the last poll and the exit.
    out += proc.readAllStandardOutput();
    // A crash and a non-zero exit code both count as failure.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        *reason = QStringLiteral("the HTML deformatter failed");
        return false;
    }
    out.replace('\0', QByteArray());
    // Letters written as entities come out of the deformatter as UTF-8 bytes
    // widened one by one (U+FFC3 U+FFA9 for "é"); put them back together,
    // unless the document really holds characters from that range.
    const QString original = QString::fromUtf8(utf8);
    const bool documentUsesRange =
        std::any_of(original.begin(), original.end(), [](QChar c) { return IsMangledByte(c.unicode()); });
    *stream = documentUsesRange ? out : RepairDecodedEntities(QString::fromUtf8(out)).toUtf8();
    return true;
}

QByteArray CDeformatter::PlainText(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
    QByteArray out;
    qsizetype pos = 0;
    int newlines = 0;
    QString normalized = text;
    normalized.replace(breaks, QStringLiteral("\n"));
    QString line;
    auto flushLine = [&] {
        out += EscapeStreamText(line);
        line.clear();
    };
    // For example, "a\r\nb\n\nc" gives a, a one-newline superblank, b, ".[]", a two-newline
    // superblank, c, and a final ".[]". Trailing newlines become a last superblank after that
    // mark.
    for (; pos < normalized.size(); ++pos) {
        const QChar c = normalized[pos];
        if (c == QLatin1Char('\n')) {
            ++newlines;
            continue;
        }
        if (newlines > 0) {
            flushLine();
            // A blank line ends a paragraph, whatever its last character.
            if (newlines > 1)
                out += ".[]";
            out += MakeSuperblank(QString(newlines, QLatin1Char('\n')));
            newlines = 0;
        }
        line += c;
    }
    flushLine();
    out += ".[]";
    if (newlines > 0)
        out += MakeSuperblank(QString(newlines, QLatin1Char('\n')));
    return out;
}

} // namespace lingwin::mt
