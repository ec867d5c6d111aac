/*
 * Parses the NUL-separated version block into numeric fields and a map of strings keyed by full
 * string path. Create supplies the program's own block or builds one in the same format from the
 * engine component list. CreateFromFile cuts a block out of a file's bytes, and all three paths
 * end in Parse, which first clears earlier state. QueryValue rebuilds the path from the stored
 * language and code page, so lookups find only strings stored under the translation the block
 * named.
 */
#include "app/FileVersionInfo.h"

#include <lingwin/VersionResource.h>
#include <mt/EngineVersions.h>

#include <QFile>
#include <QList>

namespace lingwin {

namespace {

// Language and code page are each written as four zero-padded lowercase hex digits: language 0 and
// code page 1252 give "\StringFileInfo\000004e4\<name>".
QString StringPath(std::uint16_t language, std::uint16_t codePage, const QString& name) {
    return QStringLiteral("\\StringFileInfo\\%1%2\\%3")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .arg(name);
}

QByteArray Field(const char* key, const QString& value) { return QByteArray(key) + '=' + value.toUtf8() + '\0'; }

} // namespace

void CFileVersionInfo::Reset() {
    *this = CFileVersionInfo();
}

bool CFileVersionInfo::Parse(const QByteArray& block) {
    Reset();
    // A block that does not start with the marker is refused before any field is read.
    const QList<QByteArray> fields = block.split('\0');
    if (fields.isEmpty() || fields.front() != kVersionMarker)
        return false;
    QMap<QByteArray, QString> values;
    QList<QPair<QByteArray, QString>> strings;
    // Stops at the first empty field, so anything after the double NUL is ignored.
    for (qsizetype i = 1; i < fields.size() && !fields[i].isEmpty(); ++i) {
        const qsizetype eq = fields[i].indexOf('=');
        // A field with no "=" or with an empty key fails the whole parse; the fields were already
        // reset at the start.
        if (eq <= 0)
            return false; // damaged
        const QByteArray key = fields[i].left(eq);
        const QString value = QString::fromUtf8(fields[i].mid(eq + 1));
        if (key == "Signature" || key == "Translation")
            values[key] = value;
        else
            strings.append({key, value});
        // FileVersion is kept both as a string and for the numeric split below.
        if (key == "FileVersion")
            values[key] = value;
    }
    bool ok = false;
    m_nSignature = values.value("Signature").toUInt(&ok, 16);
    // A missing or non-hex signature fails here, just as a different value does.
    if (!ok || m_nSignature != kSignature) {
        Reset();
        return false;
    }
    // "a.b.c.d" into the two 32-bit halves.
    const QStringList parts = values.value("FileVersion").split(QLatin1Char('.'));
    // Missing parts count as 0 and each part is cut to 16 bits, so "1.2.3" gives MS 0x00010002 and
    // LS 0x00030000.
    auto part = [&parts](int i) { return i < parts.size() ? parts[i].toUInt() & 0xFFFF : 0u; };
    m_nFileVersionMS = part(0) << 16 | part(1);
    m_nFileVersionLS = part(2) << 16 | part(3);
    const QStringList translation = values.value("Translation").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Anything other than exactly two hex words leaves the defaults: language 0, code page 1252.
    if (translation.size() == 2) {
        m_nLanguage = std::uint16_t(translation[0].toUInt(nullptr, 16));
        m_nCodePage = std::uint16_t(translation[1].toUInt(nullptr, 16));
    }
    // The strings sit in the block the translation entry names (language 0,
    // code page 1252 without one).
    for (const auto& [key, value] : strings)
        m_strings[StringPath(m_nLanguage, m_nCodePage, QString::fromUtf8(key))] = value;
    m_bLoaded = true;
    return true;
}

bool CFileVersionInfo::Create(const QString& module) {
    if (module.isEmpty()) {
        std::size_t size = 0;
        const char* block = VersionResource(&size);
        return Parse(QByteArray(block, qsizetype(size)));
    }
    for (const mt::CComponentVersion& c : mt::EngineComponentVersions()) {
        if (c.name.compare(module, Qt::CaseInsensitive) != 0)
            continue;
        // Same layout as the compiled-in block, ending with the extra NUL that makes the empty
        // last field.
        QByteArray block = QByteArray(kVersionMarker) + '\0';
        block += Field("Signature", QStringLiteral("FEEF04BD"));
        block += Field("FileVersion", c.version);
        block += Field("ProductVersion", c.version);
        block += Field("Translation", QStringLiteral("0419 04E3"));
        block += Field("FileDescription", c.description);
        block += Field("InternalName", c.name);
        block += Field("ProductName", QStringLiteral("Lingwin"));
        block += '\0';
        return Parse(block);
    }
    // No component name matched; names are compared case-insensitively.
    Reset();
    return false;
}

bool CFileVersionInfo::CreateFromFile(const QString& path) {
    Reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // The marker alone also appears where readers name it; the block is
    // the place where the signature follows it.
    const QByteArray start = QByteArray(kVersionMarker) + '\0' + "Signature=";
    const qsizetype at = data.indexOf(start);
    if (at < 0)
        return false;
    // The block ends at the first double NUL after the marker. Both NULs are kept so that Parse
    // sees the empty final field.
    const qsizetype end = data.indexOf(QByteArray(2, '\0'), at);
    if (end < 0)
        return false;
    return Parse(data.mid(at, end - at + 2));
}

QString CFileVersionInfo::QueryValue(const QString& name) const {
    // Before a successful parse every name gives an empty string.
    if (!m_bLoaded)
        return {};
    return m_strings.value(StringPath(m_nLanguage, m_nCodePage, name));
}

} // namespace lingwin
