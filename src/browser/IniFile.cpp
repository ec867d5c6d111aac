#include "browser/IniFile.h"

#include "platform/Utf8Bytes.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace lingwin {

namespace {

constexpr QChar kByteOrderMark(0xFEFF);

// Reads the lines of a file; false when it cannot be opened. Bytes that are
// not UTF-8 are kept, so that lines nobody changes are written back as they
// were; `bom` tells whether the file starts with a byte-order mark.
bool ReadLines(const QString& file, QStringList& lines, bool* bom = nullptr) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = DecodeUtf8KeepingBytes(f.readAll());
    if (bom)
        *bom = text.startsWith(kByteOrderMark);
    if (text.startsWith(kByteOrderMark))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

// The name of a "[Section]" line, or a null string for any other line.
QString SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}

// Splits "Key=Value"; false for lines without "=" or comments.
bool SplitKey(const QString& line, QString& key, QString& value) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return true;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ReadIniString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue) {
    QStringList lines;
    if (!ReadLines(file, lines))
        return defaultValue;
    bool inSection = false;
    for (const QString& line : lines) {
        const QString name = SectionName(line);
        if (!name.isNull()) {
            inSection = SameName(name, section);
            continue;
        }
        QString k, v;
        if (inSection && SplitKey(line, k, v) && SameName(k, key))
            return Utf8ForDisplay(v);
    }
    return defaultValue;
}

bool WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value) {
    QStringList lines;
    bool bom = false;
    ReadLines(file, lines, &bom); // a missing file starts empty
    const QString newLine = key + QLatin1Char('=') + value;
    int sectionAt = -1;
    int insertAt = -1; // after the section's last non-blank line
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        const QString name = SectionName(lines[i]);
        if (!name.isNull()) {
            if (sectionAt >= 0)
                break; // the next section: the key was not in ours
            if (SameName(name, section)) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        QString k, v;
        if (SplitKey(lines[i], k, v) && SameName(k, key)) {
            lines[i] = newLine;
            done = true;
        } else if (!lines[i].trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!done) {
        if (sectionAt >= 0) {
            lines.insert(insertAt, newLine);
        } else {
            lines << QLatin1Char('[') + section + QLatin1Char(']') << newLine;
        }
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EncodeUtf8KeepingBytes((bom ? QString(kByteOrderMark) : QString()) +
                                                    lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

} // namespace lingwin
