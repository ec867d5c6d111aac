/*
 * Converts predefined roots to and from their names, and builds typed values in the byte layout
 * that CRegistryKey's readers decode.
 */
#include "platform/RegistryTypes.h"

namespace lingwin {

QString RootName(HKEY root) {
    switch (root) {
    case HKEY::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY::Null:
        break;
    }
    return {};
}

HKEY RootFromName(const QString& name) {
    // Input is trimmed and upper-cased, so " hkcu " maps to CurrentUser.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("HKEY_CURRENT_USER") || n == QLatin1String("HKCU"))
        return HKEY::CurrentUser;
    if (n == QLatin1String("HKEY_LOCAL_MACHINE") || n == QLatin1String("HKLM"))
        return HKEY::LocalMachine;
    return HKEY::Null;
}

CRegValue CRegValue::String(const QString& text) {
    // For example, "hi" becomes the bytes 68 69 00.
    QByteArray data = text.toUtf8();
    data.append('\0');
    return {REG_SZ, data};
}

CRegValue CRegValue::Number(DWORD n) {
    // Little-endian, as ReadNumber reads it: 0x12345678 is stored as 78 56 34 12.
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((n >> (8 * i)) & 0xFF);
    return {REG_DWORD, data};
}

CRegValue CRegValue::Binary(const QByteArray& bytes) { return {REG_BINARY, bytes}; }

} // namespace lingwin
