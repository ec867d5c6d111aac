// Time to rebuild a pair's private copy after a change to the user entries,
// for a few entries: the figure the dictionary dialogs wait for.
//
//   build/bench/user_dictionary [mode] [entries]     (eng-spa, 5 by default)

#include <mt/UserDictionaryBuild.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace lingwin::mt;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.size() > 1 ? args[1] : QStringLiteral("eng-spa");
    const int count = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    const QString pair = QStringLiteral("/usr/share/apertium/modes/%1.mode").arg(mode);
    QTemporaryDir dir;

    std::vector<CUserEntry> entries;
    std::vector<qint64> times;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        // Each round changes the entries, so each one really rebuilds.
        entries.clear();
        for (int i = 0; i < count; ++i)
            entries.push_back({QStringLiteral("zworb%1x%2").arg(round).arg(i),
                               QStringLiteral("n"),
                               QStringLiteral("zvorba%1x%2").arg(round).arg(i),
                               QStringLiteral("f"),
                               {}});
        QElapsedTimer t;
        t.start();
        const auto r = CUserDictionaryBuilder::Build(dir.path(), mode, pair, entries);
        times.push_back(t.elapsed());
        if (!r.ok || !r.rebuilt) {
            std::fprintf(stderr, "build failed: %s\n", qPrintable(r.error));
            return 1;
        }
    }
    QElapsedTimer t;
    t.start();
    CUserDictionaryBuilder::Build(dir.path(), mode, pair, entries);
    const qint64 reuse = t.elapsed();
    std::sort(times.begin(), times.end());
    std::printf(
        "%s, %d entries: rebuild median %lld ms (min %lld, max %lld) over %d rounds; unchanged %lld ms\n",
        qPrintable(mode), count, static_cast<long long>(times[times.size() / 2]),
        static_cast<long long>(times.front()), static_cast<long long>(times.back()), rounds,
        static_cast<long long>(reuse));
    return 0;
}
