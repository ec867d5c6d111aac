// Reserves and commits entry files in a shared cache folder, prints their
// addresses and "READY", then keeps them until a line arrives on its input.
//   page_cache_writer FOLDER COUNT START-NUMBER
#include <pagememory/TranslatedPageCache.h>

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[2]);
    const auto start = static_cast<quint16>(std::atoi(argv[3]));
    lingwin::CTranslatedPageCache cache(QString::fromLocal8Bit(argv[1]), [start] { return start; });
    for (int i = 0; i < count; ++i) {
        QString fileUrl;
        const QString page = QStringLiteral("http://page/%1").arg(i);
        if (!cache.CreateEntryFile(1, page, fileUrl) || !cache.Commit(1, page, fileUrl))
            return 1;
        std::printf("%s\n", fileUrl.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("READY\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
