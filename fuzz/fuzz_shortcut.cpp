// Internet shortcuts (".url") and other initialisation files of any bytes:
// reading copes, a key written reads back, and a file name made of any
// title keeps within its length and holds no half character.
#include <browser/IniFile.h>
#include <browser/InternetShortcut.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace lingwin;

namespace {

// Path of the single file that every input overwrites. It is set once in LLVMFuzzerInitialize, so
// each run reuses one folder instead of creating a file per input.
QString g_file;

// Deletes the whole folder that holds g_file. It is registered with atexit, so the temporary
// folder disappears when the fuzzer exits.
void RemoveFolder() { QDir(QFileInfo(g_file).absolutePath()).removeRecursively(); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // mkdtemp rewrites the six X's in place, so it needs the writable buffer from data(). Failure
    // aborts, because no later input could be written.
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/lingwin-fuzz-XXXXXX";
    if (!::mkdtemp(folder.data()))
        std::abort();
    g_file = QString::fromLocal8Bit(folder) + QStringLiteral("/page.url");
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString title = QString::fromUtf8(bytes);
    // Both modes of MakeFileName run on the same title. Each result must stay within 256 UTF-16
    // units and must not end on a high surrogate, which would be half a character. With replace
    // set, no slash may remain.
    for (bool replace : {false, true}) {
        const QString name = MakeFileName(title, replace);
        if (name.size() > 256 || (!name.isEmpty() && name.back().isHighSurrogate()))
            std::abort();
        if (replace && name.contains(QLatin1Char('/')))
            std::abort();
    }

    // Truncate keeps a short input from leaving behind the tail of a longer previous one.
    QFile file(g_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    (void)ReadIniString(g_file, QStringLiteral("InternetShortcut"), QStringLiteral("URL"));
    (void)ReadIniString(g_file, QStringLiteral("Channel"), QStringLiteral("CDFURL"), QStringLiteral("none"));
    const QString url = QStringLiteral("http://127.0.0.1/page?q=1#top");
    if (!WriteIniString(g_file, QStringLiteral("InternetShortcut"), QStringLiteral("URL"), url))
        std::abort();
    // The section and key are read back in lower case, so the lookup must ignore case to return
    // the URL just written.
    if (ReadIniString(g_file, QStringLiteral("internetshortcut"), QStringLiteral("url")) != url)
        std::abort();
    return 0;
}
