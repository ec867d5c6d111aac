#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The registry's vocabulary: roots, value types, access rights and result codes,
// with the numbers the settings files and callers have always used.
namespace lingwin {

using LONG = std::int32_t;
using DWORD = std::uint32_t;
using REGSAM = std::uint32_t;
using BOOL = bool;

// A predefined root. Zero stands for "no root": the application's own user key.
enum class HKEY : std::uint32_t {
    Null = 0,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
};
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

QString RootName(HKEY root);      // "HKEY_CURRENT_USER", ...; empty for Null
HKEY RootFromName(const QString&); // accepts the long names and HKCU / HKLM; Null when unknown

enum : DWORD {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

enum : REGSAM {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
};

enum : LONG {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_WRITE_FAULT = 29,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,
    ERROR_KEY_DELETED = 1018,
};

enum : DWORD {
    REG_CREATED_NEW_KEY = 1,
    REG_OPENED_EXISTING_KEY = 2,
};

// Longest key or value name the enumerations hand out, terminator included.
inline constexpr int kMaxRegistryName = 261;

// How deep keys may nest below a root, and how long the path to one may be:
// far beyond any real use, and low enough that a hostile settings file can
// neither exhaust the stack nor make the next write of the file enormous (every
// key on a path is written out with its full path).
inline constexpr int kMaxKeyDepth = 256;
inline constexpr int kMaxKeyPathLength = 8192;

// One typed value, its data kept byte for byte. A REG_SZ holds UTF-8 text
// followed by its terminating zero, as written by WriteString.
struct CRegValue {
    DWORD type = REG_NONE;
    QByteArray data;

    static CRegValue String(const QString& text);
    static CRegValue Number(DWORD n);
    static CRegValue Binary(const QByteArray& bytes);

    bool operator==(const CRegValue&) const = default;
};

} // namespace lingwin
