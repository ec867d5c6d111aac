// lingwin-reg: reads and changes Lingwin's settings hives from scripts.
#include <platform/Paths.h>
#include <platform/RegFile.h>
#include <platform/RegistryKey.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>

#include "ProgramInfo.h"

using namespace lingwin;

namespace {

// Printed on standard output for --help and on standard error when the command line is wrong.
const char* kUsage =
    "Usage: lingwin-reg [--machine] COMMAND ...\n"
    "  export [KEY]                     print the hive, or one key and all below it, as REGEDIT4\n"
    "  import FILE                      apply a REGEDIT4 file (\"-\" reads standard input)\n"
    "  get KEY NAME                     print one value (NAME \"@\" is the unnamed value)\n"
    "  set KEY NAME sz|dword|binary VALUE\n"
    "                                   write one value; dword as decimal or 0x hex,\n"
    "                                   binary as hex bytes (\"01 ff\", \"01,ff\" or \"01ff\")\n"
    "  delete KEY [NAME]                delete a value, or a key with everything below it\n"
    "KEY is written in full, e.g. \"HKEY_CURRENT_USER\\Software\\Quorvex\\VELTA 5\\Lingwin\\Options\";\n"
    "without a root it is taken below the selected hive's root.\n"
    "--machine selects the machine hive ($LINGWIN_SYSTEM_HIVE) instead of the user's ($LINGWIN_USER_HIVE).\n"
    "  -h, --help                       show this help\n"
    "  -v, --version                    show the program's name and version\n";

// The default code 2 stands for a bad command line. Callers pass 1 when an operation on the hives
// fails.
int Fail(const QString& message, int code = 2) {
    std::fprintf(stderr, "lingwin-reg: %s\n", message.toLocal8Bit().constData());
    return code;
}

// A root together with the path below it. Root stays HKEY::Null until ParseKey sets it.
struct KeyName {
    HKEY root = HKEY::Null;
    QString path;
};

// The part before the first backslash is tried as a root name; if it is none, the whole text is a
// path under defaultRoot. "HKEY_CURRENT_USER\Software\X" gives {HKEY_CURRENT_USER, "Software\X"},
// "Software\X" gives {defaultRoot, "Software\X"}, and a bare root gives an empty path.
KeyName ParseKey(const QString& text, HKEY defaultRoot) {
    const qsizetype slash = text.indexOf(QLatin1Char('\\'));
    const HKEY root = RootFromName(slash < 0 ? text : text.left(slash));
    if (root == HKEY::Null)
        return {defaultRoot, text};
    return {root, slash < 0 ? QString() : text.mid(slash + 1)};
}

// Turns the few codes a user can act on into words; any other code is printed as its number.
QString ErrorText(LONG code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("not found");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("permission denied");
    case ERROR_DISK_FULL:
        return QStringLiteral("disk full");
    case ERROR_INVALID_PARAMETER:
        return QStringLiteral("name cannot be stored");
    default:
        return QStringLiteral("error %1").arg(code);
    }
}

// String values end at the first NUL. A 4-byte DWORD is read little-endian, so bytes 01 02 00 00
// print 513. Any other type, or a DWORD of another size, prints as space-separated hex bytes.
QString FormatValue(const CRegValue& value) {
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        const qsizetype end = value.data.indexOf('\0');
        return QString::fromUtf8(end < 0 ? value.data : value.data.left(end));
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD n = 0;
        for (int i = 0; i < 4; ++i)
            n |= DWORD(uchar(value.data[i])) << (8 * i);
        return QString::number(n);
    }
    return QString::fromLatin1(value.data.toHex(' '));
}

std::optional<CRegValue> ParseValue(const QString& type, const QString& text) {
    if (type == QLatin1String("sz"))
        return CRegValue::String(text);
    // Decimal, or hex after 0x in either case. The value must fit in 32 bits, so "0x1F" gives 31
    // and "4294967296" is refused.
    if (type == QLatin1String("dword")) {
        bool ok = false;
        const qulonglong n = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                 ? text.mid(2).toULongLong(&ok, 16)
                                 : text.toULongLong(&ok, 10);
        if (!ok || n > 0xFFFFFFFFull)
            return std::nullopt;
        return CRegValue::Number(DWORD(n));
    }
    // Spaces and commas are dropped first, so "01 ff", "01,ff" and "01ff" all give the bytes 01
    // ff. An odd count such as "1ff" is refused.
    if (type == QLatin1String("binary")) {
        QString digits = text;
        digits.remove(QLatin1Char(' ')).remove(QLatin1Char(','));
        if (digits.size() % 2 != 0)
            return std::nullopt;
        for (QChar c : digits)
            if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return std::nullopt;
        return CRegValue::Binary(QByteArray::fromHex(digits.toLatin1()));
    }
    // Any type other than sz, dword or binary is refused the same way as a bad value.
    return std::nullopt;
}

// "@" names the key's unnamed value, which is addressed with an empty name.
QString ValueName(const QString& name) { return name == QLatin1String("@") ? QString() : name; }

int Export(CRegistry& registry, const KeyName& key) {
    CRegistryHive* hive = registry.Hive(key.root);
    // Works on a snapshot of the hive. A missing key exits with 1 instead of printing an empty
    // file.
    const auto tree = hive->Snapshot();
    const CRegKeyNode* node = tree->Find(key.path);
    if (!node)
        return Fail(QStringLiteral("no key %1\\%2").arg(RootName(key.root), key.path), 1);
    // The root and path are passed so that the output names each key in full, below the one asked
    // for.
    const QByteArray text = SerializeRegFile(*node, key.root, key.path);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

int Import(CRegistry& registry, const QString& fileName) {
    QFile file;
    // "-" opens standard input instead of a file.
    const bool opened = fileName == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                       : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened)
        return Fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    const CRegFileParse parse = ParseRegFile(file.readAll(), true);
    // A file that does not parse is refused with its line number before anything is changed.
    if (!parse.ok)
        return Fail(QStringLiteral("%1, line %2: %3").arg(fileName).arg(parse.errorLine).arg(parse.error));
    // Every hive the file touches changes in one write.
    std::optional<CRegistryBatch> user, machine;
    // By the end of this loop, user holds a batch if any operation is under HKEY_CURRENT_USER, and
    // machine holds one if any is under another root.
    for (const CRegFileOp& op : parse.ops)
        (op.root == HKEY_CURRENT_USER ? user : machine).emplace(registry, op.root);
    // Operations run in file order. The first failure returns 1 before the commit loop below is
    // reached.
    for (const CRegFileOp& op : parse.ops) {
        CRegistryKey key(registry);
        bool ok = true;
        switch (op.kind) {
        case CRegFileOp::CreateKey:
            ok = key.Create(op.root, op.path);
            break;
        case CRegFileOp::SetValue:
            // The key is created first, so a value can be set under a key the file never created.
            ok = key.Create(op.root, op.path) && key.SetValue(op.name, op.value);
            break;
        case CRegFileOp::DeleteValue:
            // Deleting what is not there is no error in an import.
            ok = !key.Open(op.root, op.path) || key.DeleteValue(op.name) ||
                 key.GetLastResult() == ERROR_FILE_NOT_FOUND;
            break;
        // The path is split into the parent and the last segment, because a key is deleted through
        // its parent. An empty path, or a parent or key that is already missing, counts as done.
        case CRegFileOp::DeleteKey: {
            QStringList segments = SplitKeyPath(op.path);
            const QString last = segments.isEmpty() ? QString() : segments.takeLast();
            ok = last.isEmpty() || !key.Open(op.root, segments.join(QLatin1Char('\\'))) || key.DeleteSubKey(last) ||
                 key.GetLastResult() == ERROR_FILE_NOT_FOUND;
            break;
        }
        }
        if (!ok)
            return Fail(QStringLiteral("%1\\%2: %3").arg(RootName(op.root), op.path, ErrorText(key.GetLastResult())),
                        1);
    }
    // Each batch that was opened is committed, user first. A failed commit exits with 1.
    for (auto* batch : {&user, &machine})
        if (*batch && (*batch)->Commit() != ERROR_SUCCESS)
            return Fail(QStringLiteral("cannot write the settings file"), 1);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Only in front of the command: a value to set may be any text.
    if (AnswerInfoSwitch(argc < 2 ? argc : 2, argv, "lingwin-reg", kUsage))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --machine is taken out wherever it stands, even after the command.
    const bool machine = args.removeAll(QStringLiteral("--machine")) > 0;
    // Without a command, the usage goes to standard error with 2. --help or -h after --machine
    // goes to standard output with 0, since the check above saw only argv[1].
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const HKEY defaultRoot = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const CPaths paths = CPaths::FromEnvironment();
    CRegistry registry(paths.userHive, paths.machineHive);
    const QString command = args.takeFirst();

    // Without a KEY, the whole selected hive is exported.
    if (command == QLatin1String("export") && args.size() <= 1)
        return Export(registry, args.isEmpty() ? KeyName{defaultRoot, {}} : ParseKey(args[0], defaultRoot));
    if (command == QLatin1String("import") && args.size() == 1)
        return Import(registry, args[0]);
    if (command == QLatin1String("get") && args.size() == 2) {
        const KeyName name = ParseKey(args[0], defaultRoot);
        CRegistryKey key(registry);
        CRegValue value;
        // The key is opened for reading only. A missing key and a missing value each exit with 1
        // and their own message.
        if (!key.Open(name.root, name.path, KEY_READ))
            return Fail(QStringLiteral("no key %1").arg(args[0]), 1);
        if (!key.QueryValue(ValueName(args[1]), value))
            return Fail(QStringLiteral("no value %1 in %2").arg(args[1], args[0]), 1);
        QTextStream(stdout) << FormatValue(value) << '\n';
        return 0;
    }
    if (command == QLatin1String("set") && args.size() == 4) {
        const KeyName name = ParseKey(args[0], defaultRoot);
        // The value is parsed before the key is touched, so a bad value changes nothing and exits
        // with 2.
        const std::optional<CRegValue> value = ParseValue(args[2], args[3]);
        if (!value)
            return Fail(QStringLiteral("bad %1 value: %2").arg(args[2], args[3]));
        CRegistryKey key(registry);
        if (!key.Create(name.root, name.path) || !key.SetValue(ValueName(args[1]), *value))
            return Fail(QStringLiteral("%1: %2").arg(args[0], ErrorText(key.GetLastResult())), 1);
        return 0;
    }
    if (command == QLatin1String("delete") && (args.size() == 1 || args.size() == 2)) {
        const KeyName name = ParseKey(args[0], defaultRoot);
        CRegistryKey key(registry);
        // With a NAME, only that value is deleted and the key is left in place.
        if (args.size() == 2) {
            if (!key.Open(name.root, name.path) || !key.DeleteValue(ValueName(args[1])))
                return Fail(QStringLiteral("%1: %2").arg(args[0], ErrorText(key.GetLastResult())), 1);
            return 0;
        }
        QStringList segments = SplitKeyPath(name.path);
        // A KEY that is only a root, such as "HKEY_CURRENT_USER", leaves no segments. It is
        // refused with 2 instead of emptying the hive.
        if (segments.isEmpty())
            return Fail(QStringLiteral("will not delete a whole root"));
        const QString last = segments.takeLast();
        if (!key.Open(name.root, segments.join(QLatin1Char('\\'))) || !key.DeleteSubKey(last))
            return Fail(QStringLiteral("%1: %2").arg(args[0], ErrorText(key.GetLastResult())), 1);
        return 0;
    }
    // Unknown commands and wrong argument counts both end here, with the usage on standard error
    // and exit code 2.
    std::fputs(kUsage, stderr);
    return Fail(QStringLiteral("bad command line"));
}
