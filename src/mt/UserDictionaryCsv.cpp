/*
 * Reads and writes user dictionary entries as UTF-8 CSV. ReadEntriesCsv drops a leading byte order
 * mark and takes one record at a time from ReadRecord, which advances a shared position and line
 * counter, so a quoted field that spans lines still reports the line it started on. Each record is
 * then checked in turn for a header, a blank line, the field count and an empty word or
 * translation; a rejected line goes to the error list and reading goes on. WriteEntriesCsv writes
 * a header and quotes only the fields that need it.
 */
#include "mt/UserDictionaryCsv.h"

namespace lingwin::mt {

namespace {

// A field is quoted when it holds a comma, quote or line break, or has blanks at either end, since
// the reader trims unquoted fields: " a" is written as "\" a\"".
QString Quote(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')) && field == field.trimmed())
        return field;
    QString q = field;
    // Inner quotes are doubled: say "hi" becomes "say ""hi""".
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// One record from `pos`; false with a reason for a broken quote.
bool ReadRecord(const QString& text, qsizetype& pos, int& line, QStringList* fields, QString* error) {
    fields->clear();
    QString field;
    // `quoted` holds while inside the quotes; `wasQuoted` stays set from the opening quote to the
    // next comma, so that only blanks may follow the closing quote and the field is not trimmed.
    bool quoted = false, wasQuoted = false;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote is one literal quote; any other quote closes the
                // field.
                if (pos < text.size() && text[pos] == QLatin1Char('"')) {
                    field += c;
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                // A line break inside quotes belongs to the field but still counts in `line`, so
                // that later records report the right line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quote may only open a field, after nothing but blanks; after text (ab"c) or a
            // closed quote it is an error.
            if (!field.trimmed().isEmpty() || wasQuoted) {
                *error = QStringLiteral("кавычка внутри поля %1").arg(fields->size() + 1);
                // Skip to the end of the line so that the next line is read on its own.
                while (pos < text.size() && text[pos] != QLatin1Char('\n'))
                    ++pos;
                return false;
            }
            // Drops the blanks read before the opening quote.
            field.clear();
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            *fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n')) {
            break;
        } else if (c != QLatin1Char('\r')) {
            if (wasQuoted && !c.isSpace()) {
                *error = QStringLiteral("текст после закрывающей кавычки в поле %1").arg(fields->size() + 1);
                while (pos < text.size() && text[pos] != QLatin1Char('\n'))
                    ++pos;
                return false;
            }
            // Blanks after a closing quote are dropped.
            if (!wasQuoted)
                field += c;
        }
    }
    // The text ran out inside quotes, so everything after the opening quote was taken up and no
    // further record is read.
    if (quoted) {
        *error = QStringLiteral("кавычка не закрыта");
        return false;
    }
    *fields << (wasQuoted ? field : field.trimmed());
    return true;
}

} // namespace

std::vector<CCsvEntry> ReadEntriesCsv(const QByteArray& data, QStringList* errors) {
    std::vector<CCsvEntry> entries;
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    qsizetype pos = 0;
    int line = 0;
    bool first = true;
    while (pos < text.size()) {
        // `line` counts the lines used up so far; this record starts on the next one, and
        // ReadRecord adds any line breaks inside quoted fields.
        const int start = ++line;
        QStringList f;
        QString error;
        const bool ok = ReadRecord(text, pos, line, &f, &error);
        auto fail = [&](const QString& why) {
            if (errors)
                *errors << QStringLiteral("строка %1: %2").arg(start).arg(why);
        };
        // Only the first record can be a header, and only when it parsed and its first field is
        // "word" in any letter case.
        const bool header =
            first && ok && !f.isEmpty() && f[0].compare(QLatin1String("word"), Qt::CaseInsensitive) == 0;
        first = false;
        if (header)
            continue;
        if (!ok) {
            fail(error);
            continue;
        }
        // This also covers a line of blanks alone, since unquoted fields are trimmed.
        if (f.size() == 1 && f[0].isEmpty())
            continue; // a blank line
        // Gender is optional: "gato,n,cat" has 3 fields.
        if (f.size() < 3 || f.size() > 4) {
            fail(QStringLiteral("нужно 3 или 4 поля (слово, часть речи, перевод, род), а их %1")
                     .arg(f.size()));
            continue;
        }
        CCsvEntry e;
        e.line = start;
        e.entry.source = f[0];
        e.entry.pos = f[1];
        e.entry.target = f[2];
        e.entry.gender = f.size() > 3 ? f[3] : QString();
        if (e.entry.source.isEmpty()) {
            fail(QStringLiteral("пустое слово"));
            continue;
        }
        if (e.entry.target.isEmpty()) {
            fail(QStringLiteral("пустой перевод"));
            continue;
        }
        entries.push_back(e);
    }
    return entries;
}

QByteArray WriteEntriesCsv(const std::vector<CUserEntry>& entries) {
    QString out = QStringLiteral("word,pos,translation,gender\n");
    for (const CUserEntry& e : entries)
        out += Quote(e.source) + QLatin1Char(',') + Quote(e.pos) + QLatin1Char(',') + Quote(e.target) +
               QLatin1Char(',') + Quote(e.gender) + QLatin1Char('\n');
    return out.toUtf8();
}

} // namespace lingwin::mt
