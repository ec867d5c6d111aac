#pragma once

#include "platform/RegTree.h"

#include <vector>

namespace lingwin {

// One step of a REGEDIT4 file, in file order.
struct CRegFileOp {
    enum Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = CreateKey;
    HKEY root = HKEY::Null;
    QString path; // below the root
    QString name; // value name; empty for the unnamed value
    CRegValue value;
};

struct CRegFileParse {
    bool ok = false;
    int errorLine = 0; // 1-based, when !ok
    QString error;
    std::vector<CRegFileOp> ops;
};

// Reads the REGEDIT4 export form (the "Version 5.00" header and UTF-16 files
// are accepted too). Deletions ("[-KEY]", "name"=-) are refused unless allowed.
CRegFileParse ParseRegFile(const QByteArray& bytes, bool allowDeletions);

// Writes `node`, which lives at `path` below `root`, and everything under it.
// A node at the root itself gets a section only when it holds values.
QByteArray SerializeRegFile(const CRegKeyNode& node, HKEY root, const QString& path);

// Whether a name can be written to a settings file and read back unchanged.
bool IsStorableKeyName(const QString& name);
bool IsStorableValueName(const QString& name);
// Whether every segment of a key path below a root is storable, and the path
// keeps within kMaxKeyDepth and kMaxKeyPathLength.
bool IsStorableKeyPath(const QString& path);

} // namespace lingwin
