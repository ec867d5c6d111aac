/*
 * Reads and writes the text registry export format. ParseRegFile turns a file's bytes into a list
 * of key and value operations, and SerializeRegFile writes a key tree back in REGEDIT4 form. Input
 * is UTF-16 with a byte order mark, or UTF-8 read by DecodeUtf8KeepingBytes. Output goes through
 * EncodeUtf8KeepingBytes, so the IsStorable checks refuse names that would not read back the same.
 * Parsing stops at the first fault with its line and reason and no operations. FormatData quotes a
 * string only when that reads back to the same bytes.
 */
#include "platform/RegFile.h"

#include "platform/Utf8Bytes.h"

#include <QStringDecoder>

namespace lingwin {

namespace {

// Whether a name comes back unchanged from the file it is written to. Only
// names with surrogates can fail: half characters, and kept bytes that would
// join into a valid sequence.
bool SurvivesWriting(const QString& name) {
    // Only names holding a surrogate pay for the round trip.
    for (QChar c : name)
        if (c.isSurrogate())
            return DecodeUtf8KeepingBytes(EncodeUtf8KeepingBytes(name)) == name;
    return true;
}

// The file's text; false with the line of the first fault when UTF-16 holds
// half a character or an odd byte, which the UTF-8 the file is written back
// in cannot keep.
bool DecodeText(const QByteArray& bytes, QString& text, int& badLine) {
    // Either byte order mark selects UTF-16.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16);
        text = decode(bytes);
        // The decoder waits for the second byte of a cut unit instead of failing.
        qsizetype bad = decode.hasError() || bytes.size() % 2 != 0 ? text.size() : -1;
        for (qsizetype i = 0; i < text.size() && bad < 0; ++i) {
            // A high surrogate followed by a low one is a pair and is skipped; any other surrogate
            // is the fault.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                bad = i;
        }
        if (bad >= 0) {
            badLine = int(QStringView(text).left(bad).count(QLatin1Char('\n'))) + 1;
            return false;
        }
        return true;
    }
    // This path never fails, and a leading U+FEFF is dropped.
    text = DecodeUtf8KeepingBytes(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Parses a quoted string starting at text[pos] == '"'. On success pos is past the closing quote.
bool ParseQuoted(const QString& text, qsizetype& pos, QString& out) {
    out.clear();
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c == QLatin1Char('\\') && pos + 1 < text.size() &&
            (text[pos + 1] == QLatin1Char('\\') || text[pos + 1] == QLatin1Char('"'))) {
            out += text[pos + 1];
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    // No closing quote: false, with pos at the end of the text.
    return false;
}

bool ParseHexList(QStringView list, QByteArray& out) {
    out.clear();
    for (QStringView item : list.split(QLatin1Char(','))) {
        item = item.trimmed();
        // "hex:" gives empty data, and "01,,02" gives two bytes.
        if (item.isEmpty())
            continue; // a trailing comma or an empty list
        // Two digits at most fit a byte; "1" is 0x01.
        if (item.size() > 2)
            return false;
        int value = 0;
        for (QChar c : item) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            value = value * 16 + d;
        }
        out.append(char(value));
    }
    return true;
}

// Parses what follows "=" on a value line.
bool ParseData(QStringView data, bool& isDelete, CRegValue& value, QString& error) {
    isDelete = false;
    data = data.trimmed();
    if (data == u"-") {
        isDelete = true;
        return true;
    }
    if (data.startsWith(u'"')) {
        const QString s = data.toString();
        qsizetype pos = 0;
        QString text;
        // Anything but spaces after the closing quote is an error.
        if (!ParseQuoted(s, pos, text) || !QStringView(s).mid(pos).trimmed().isEmpty()) {
            error = QStringLiteral("unterminated or malformed string");
            return false;
        }
        // Stored as encoded bytes plus a terminating NUL.
        value = {REG_SZ, EncodeUtf8KeepingBytes(text) + '\0'};
        return true;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QStringView digits = data.mid(6).trimmed();
        // One to eight hex digits fit in 32 bits. ok carries through the loop, so a bad digit
        // fails after it: "dword:0000001a" is 26, "dword:1g" fails.
        bool ok = digits.size() >= 1 && digits.size() <= 8;
        DWORD n = 0;
        for (QChar c : digits) {
            const int d = HexDigit(c);
            ok = ok && d >= 0;
            n = n * 16 + DWORD(d < 0 ? 0 : d);
        }
        if (!ok) {
            error = QStringLiteral("bad dword");
            return false;
        }
        value = CRegValue::Number(n);
        return true;
    }
    if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
        QStringView rest = data.mid(3);
        DWORD type = REG_BINARY;
        if (rest.startsWith(u'(')) {
            const qsizetype close = rest.indexOf(u')');
            // close > 1 needs at least one digit and also rejects a missing ")", where close is
            // -1.
            bool ok = close > 1;
            const QString typeText = rest.mid(1, close - 1).toString();
            type = ok ? typeText.toUInt(&ok, 16) : 0;
            if (!ok) {
                error = QStringLiteral("bad value type");
                return false;
            }
            rest = rest.mid(close + 1);
        }
        if (!rest.startsWith(u':')) {
            error = QStringLiteral("bad hex value");
            return false;
        }
        value.type = type;
        if (!ParseHexList(rest.mid(1), value.data)) {
            error = QStringLiteral("bad hex byte");
            return false;
        }
        return true;
    }
    error = QStringLiteral("unknown value form");
    return false;
}

bool ParseKeyPath(QStringView inner, HKEY& root, QString& path) {
    const qsizetype slash = inner.indexOf(u'\\');
    // The root is the text before the first backslash; a bare root gives an empty path.
    root = RootFromName((slash < 0 ? inner : inner.left(slash)).toString());
    path = slash < 0 ? QString() : inner.mid(slash + 1).toString();
    return root != HKEY::Null;
}

// Escapes exactly what ParseQuoted unescapes, so the two round-trip.
QString Quote(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// A REG_SZ goes out quoted when it reads back to the same bytes that way.
bool StringFitsQuotes(const QByteArray& data) {
    if (data.isEmpty() || data.back() != '\0')
        return false;
    const QByteArray body = data.left(data.size() - 1);
    // A NUL or line break inside would break the one-line quoted form, so such strings go out as a
    // hex list with their type.
    return !body.contains('\0') && !body.contains('\n') && !body.contains('\r');
}

QString FormatData(const CRegValue& v) {
    if (v.type == REG_SZ && StringFitsQuotes(v.data))
        return Quote(DecodeUtf8KeepingBytes(v.data.left(v.data.size() - 1)));
    // The dword form needs exactly four bytes, read little-endian: 1a 00 00 00 gives
    // "dword:0000001a".
    if (v.type == REG_DWORD && v.data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.data.constData());
        const DWORD n = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
        return QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    // Everything else is "hex:" for REG_BINARY, else the type in hex in parentheses, then
    // two-digit bytes separated by commas on a single line.
    QString out = v.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    for (qsizetype i = 0; i < v.data.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QStringLiteral("%1").arg(uchar(v.data[i]), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Writes `top` and the keys below it depth first, subkeys in order, from a
// work list rather than by recursion.
void WriteNodes(const CRegKeyNode& top, const QString& topName, bool topHeader, QString& out) {
    struct Pending {
        const CRegKeyNode* node;
        QString fullName;
        bool header;
    };
    std::vector<Pending> pending{{&top, topName, topHeader}};
    while (!pending.empty()) {
        const Pending item = std::move(pending.back());
        pending.pop_back();
        // A top without a header also drops its values, but its subkeys are still written.
        if (item.header) {
            out += QLatin1Char('[') + item.fullName + QStringLiteral("]\n");
            for (const auto& v : item.node->Values()) {
                // An empty name is written as "@", as the parser reads it.
                out += v.name.isEmpty() ? QStringLiteral("@") : Quote(v.name);
                out += QLatin1Char('=') + FormatData(v.value) + QLatin1Char('\n');
            }
            out += QLatin1Char('\n');
        }
        const std::vector<const CRegKeyNode*> children = item.node->SubKeys();
        // Pushed in reverse so the first subkey is popped first, keeping their order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, item.fullName + QLatin1Char('\\') + (*it)->Name(), true});
    }
}

} // namespace

bool IsStorableKeyName(const QString& name) {
    // Lines are trimmed on reading, so leading or trailing spaces would be lost; a backslash would
    // split the name into two keys.
    return !name.isEmpty() && name.size() < kMaxRegistryName && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QChar(0)) && name.trimmed() == name && SurvivesWriting(name);
}

bool IsStorableValueName(const QString& name) {
    // Unlike key names, a value name may be empty: the default value "@".
    return name.size() < kMaxRegistryName && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r')) && !name.contains(QChar(0)) && SurvivesWriting(name);
}

bool IsStorableKeyPath(const QString& path) {
    const QStringList segments = SplitKeyPath(path);
    if (segments.size() > kMaxKeyDepth)
        return false;
    // n segments need n-1 separators, counted into the length limit.
    qsizetype length = segments.isEmpty() ? 0 : segments.size() - 1; // the separators
    for (const QString& segment : segments) {
        if (!IsStorableKeyName(segment))
            return false;
        length += segment.size();
    }
    return length <= kMaxKeyPathLength;
}

CRegFileParse ParseRegFile(const QByteArray& bytes, bool allowDeletions) {
    CRegFileParse result;
    QString text;
    int badLine = 0;
    if (!DecodeText(bytes, text, badLine)) {
        result.errorLine = badLine;
        result.error = QStringLiteral("invalid UTF-16");
        return result;
    }
    // Each line's "\r" is chopped below, so CRLF files read the same.
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool sawHeader = false;
    bool haveKey = false;
    HKEY keyRoot = HKEY::Null;
    QString keyPath;

    // Clearing ops means a caller never applies half a file.
    auto fail = [&](int line, const QString& why) {
        result.ok = false;
        result.errorLine = line;
        result.error = why;
        result.ops.clear();
        return result;
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank and ";" lines are skipped even before the header.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (!sawHeader) {
            // The first other line must be one of the two headers.
            if (trimmed != QLatin1String("REGEDIT4") &&
                trimmed != QLatin1String("Windows Registry Editor Version 5.00"))
                return fail(lineNo, QStringLiteral("missing REGEDIT4 header"));
            sawHeader = true;
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                return fail(lineNo, QStringLiteral("unterminated key name"));
            QStringView inner = QStringView(trimmed).mid(1, trimmed.size() - 2);
            // "[-ROOT\path]" deletes the key.
            const bool isDelete = inner.startsWith(u'-');
            if (isDelete)
                inner = inner.mid(1);
            if (!ParseKeyPath(inner, keyRoot, keyPath))
                return fail(lineNo, QStringLiteral("unknown root key"));
            if (!IsStorableKeyPath(keyPath))
                return fail(lineNo, QStringLiteral("bad key name, or keys nested too deep"));
            if (isDelete && !allowDeletions)
                return fail(lineNo, QStringLiteral("key deletion not allowed here"));
            result.ops.push_back({isDelete ? CRegFileOp::DeleteKey : CRegFileOp::CreateKey, keyRoot, keyPath,
                                  {}, {}});
            // Values after a deleted key have nowhere to go.
            haveKey = !isDelete;
            continue;
        }
        // A value line; hex data may continue over lines ending in "\".
        while (line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
            line.chop(1);
            QString next = lines[++i];
            if (next.endsWith(QLatin1Char('\r')))
                next.chop(1);
            line += next.trimmed();
        }
        const QString valueLine = line.trimmed();
        // Checked after joining, so continuation lines are consumed first.
        if (!haveKey)
            return fail(lineNo, QStringLiteral("value outside a key"));
        QString name;
        qsizetype pos = 0;
        if (valueLine.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (valueLine.startsWith(QLatin1Char('"'))) {
            if (!ParseQuoted(valueLine, pos, name))
                return fail(lineNo, QStringLiteral("unterminated value name"));
        } else {
            return fail(lineNo, QStringLiteral("unrecognised line"));
        }
        // Spaces between the name and "=" are allowed.
        while (pos < valueLine.size() && valueLine[pos].isSpace())
            ++pos;
        if (pos >= valueLine.size() || valueLine[pos] != QLatin1Char('='))
            return fail(lineNo, QStringLiteral("missing '='"));
        bool isDelete = false;
        CRegValue value;
        QString error;
        if (!ParseData(QStringView(valueLine).mid(pos + 1), isDelete, value, error))
            return fail(lineNo, error);
        if (isDelete && !allowDeletions)
            return fail(lineNo, QStringLiteral("value deletion not allowed here"));
        result.ops.push_back(
            {isDelete ? CRegFileOp::DeleteValue : CRegFileOp::SetValue, keyRoot, keyPath, name, value});
    }
    if (!sawHeader && !result.ops.empty())
        return fail(1, QStringLiteral("missing REGEDIT4 header"));
    // An empty or comment-only file parses as ok with no operations.
    result.ok = true;
    return result;
}

QByteArray SerializeRegFile(const CRegKeyNode& node, HKEY root, const QString& path) {
    QString out = QStringLiteral("REGEDIT4\n\n");
    const QStringList segments = SplitKeyPath(path);
    QString fullName = RootName(root);
    for (const QString& s : segments)
        fullName += QLatin1Char('\\') + s;
    // The top gets a header only with a path below the root or values of its own; a bare root with
    // no values writes just its subkeys.
    WriteNodes(node, fullName, !segments.isEmpty() || !node.Values().empty(), out);
    // Encoded with EncodeUtf8KeepingBytes, so bytes kept on reading come out unchanged.
    return EncodeUtf8KeepingBytes(out);
}

} // namespace lingwin
