#include "platform/RegFile.h"

#include <QStringDecoder>

namespace lingwin {

namespace {

QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        auto decode = QStringDecoder(QStringDecoder::Utf16);
        return decode(bytes);
    }
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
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
    return false;
}

bool ParseHexList(QStringView list, QByteArray& out) {
    out.clear();
    for (QStringView item : list.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item.isEmpty())
            continue; // a trailing comma or an empty list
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
        if (!ParseQuoted(s, pos, text) || !QStringView(s).mid(pos).trimmed().isEmpty()) {
            error = QStringLiteral("unterminated or malformed string");
            return false;
        }
        value = CRegValue::String(text);
        return true;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        const QStringView digits = data.mid(6).trimmed();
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
    root = RootFromName((slash < 0 ? inner : inner.left(slash)).toString());
    path = slash < 0 ? QString() : inner.mid(slash + 1).toString();
    return root != HKEY::Null;
}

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
    if (body.contains('\0') || body.contains('\n') || body.contains('\r'))
        return false;
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(body);
    return !decode.hasError() && text.toUtf8() == body;
}

QString FormatData(const CRegValue& v) {
    if (v.type == REG_SZ && StringFitsQuotes(v.data))
        return Quote(QString::fromUtf8(v.data.left(v.data.size() - 1)));
    if (v.type == REG_DWORD && v.data.size() == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(v.data.constData());
        const DWORD n = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
        return QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    QString out = v.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    for (qsizetype i = 0; i < v.data.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QStringLiteral("%1").arg(uchar(v.data[i]), 2, 16, QLatin1Char('0'));
    }
    return out;
}

void WriteNode(const CRegKeyNode& node, const QString& fullName, bool header, QString& out) {
    if (header) {
        out += QLatin1Char('[') + fullName + QStringLiteral("]\n");
        for (const auto& v : node.Values()) {
            out += v.name.isEmpty() ? QStringLiteral("@") : Quote(v.name);
            out += QLatin1Char('=') + FormatData(v.value) + QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    for (const CRegKeyNode* child : node.SubKeys())
        WriteNode(*child, fullName + QLatin1Char('\\') + child->Name(), true, out);
}

} // namespace

bool IsStorableKeyName(const QString& name) {
    return !name.isEmpty() && name.size() < kMaxRegistryName && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')) &&
           !name.contains(QChar(0)) && name.trimmed() == name;
}

bool IsStorableValueName(const QString& name) {
    return name.size() < kMaxRegistryName && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r')) && !name.contains(QChar(0));
}

CRegFileParse ParseRegFile(const QByteArray& bytes, bool allowDeletions) {
    CRegFileParse result;
    const QStringList lines = DecodeText(bytes).split(QLatin1Char('\n'));
    bool sawHeader = false;
    bool haveKey = false;
    HKEY keyRoot = HKEY::Null;
    QString keyPath;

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
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (!sawHeader) {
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
            const bool isDelete = inner.startsWith(u'-');
            if (isDelete)
                inner = inner.mid(1);
            if (!ParseKeyPath(inner, keyRoot, keyPath))
                return fail(lineNo, QStringLiteral("unknown root key"));
            for (const QString& segment : SplitKeyPath(keyPath))
                if (!IsStorableKeyName(segment))
                    return fail(lineNo, QStringLiteral("bad key name"));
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
    result.ok = true;
    return result;
}

QByteArray SerializeRegFile(const CRegKeyNode& node, HKEY root, const QString& path) {
    QString out = QStringLiteral("REGEDIT4\n\n");
    const QStringList segments = SplitKeyPath(path);
    QString fullName = RootName(root);
    for (const QString& s : segments)
        fullName += QLatin1Char('\\') + s;
    WriteNode(node, fullName, !segments.isEmpty() || !node.Values().empty(), out);
    return out.toUtf8();
}

} // namespace lingwin
