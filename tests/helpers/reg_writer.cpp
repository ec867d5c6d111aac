// Writes COUNT values named PREFIX<n> into the user hive at HIVE, one write
// each, as a second process of the program would. COUNT 0 writes forever.
//   reg_writer HIVE PREFIX COUNT
#include <platform/RegistryKey.h>

#include <QCoreApplication>

#include <cstdio>

using namespace lingwin;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: reg_writer HIVE PREFIX COUNT\n");
        return 2;
    }
    CRegistry registry(QString::fromLocal8Bit(argv[1]), QStringLiteral("/nonexistent/system.reg"));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const long count = std::atol(argv[3]);
    CRegistryKey key(registry);
    if (!key.Create(HKEY::Null, QStringLiteral("Concurrent")))
        return 1;
    for (long i = 0; count == 0 || i < count; ++i) {
        // Big enough values that a write takes a while and a kill lands inside it.
        const QString text = QStringLiteral("%1-%2-").arg(prefix).arg(i) + QString(200, QLatin1Char('x'));
        if (!key.WriteString(prefix + QString::number(i % (count == 0 ? 500 : count)), text)) {
            std::fprintf(stderr, "write %ld failed: %d\n", i, int(key.GetLastResult()));
            return 1;
        }
    }
    return 0;
}
