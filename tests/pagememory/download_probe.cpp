// Downloads one address with file sizes limited, and prints the result code
// in hex: lets a test see a write fail midway without filling a disk.
//   download_probe URL CACHE-DIR MAX-FILE-BYTES
#include <platform/DownloadThread.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
    const rlim_t limit = std::strtoull(argv[3], nullptr, 10);
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &r) != 0)
        return 3;
    lingwin::CUrlCache cache(QString::fromLocal8Bit(argv[2]));
    lingwin::CDownloadSettings settings;
    settings.strProxy.clear();
    lingwin::CDownloadThread worker(QString::fromLocal8Bit(argv[1]), cache, settings);
    if (!worker.CreateThread())
        return 4;
    while (!worker.IsFinished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("%x\n", static_cast<unsigned>(worker.GetStatus()));
    worker.Release();
    return 0;
}
