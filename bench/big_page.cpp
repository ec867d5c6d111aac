// Times `lingwin --headless` on one large page served from loopback, beside
// `lingwin-translate` on the same file (the engine alone) and the time the
// run allows a page of that size. Usage: big_page [MEGABYTES] (default 20).
#include "../tests/helpers/TestHttpServer.h"

#include <translate/BatchRules.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace lingwin;

namespace {

// Runs a program while the server keeps answering; the time in seconds, or
// a negative number when it failed.
double Timed(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, QString* output) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    // qWaitFor processes events between its checks, which lets the server in this process answer
    // the child's requests while the child runs; the limit is one hour.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 3600 * 1000)) {
        // On timeout the child is killed and reaped, so its exit status is a crash and the result
        // comes back negative.
        p.kill();
        p.waitForFinished();
    }
    const double seconds = double(t.elapsed()) / 1000.0;
    // Read only once the child has ended; main prints this line last.
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // The sign carries failure so the time is still reported: a run that fails after 12.3 s
    // returns -12.3, printed as "12.3 s  (failed)".
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? seconds : -seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Anything that does not read as a positive number, such as "0" or "x", gives 1 MB.
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QByteArray page = "<html><body>\n";
    const QByteArray paragraph = "<p>The old man reads the newspaper every morning before work and then he walks to "
                                 "the station with his dog.</p>\n";
    // `megabytes << 20` is the size in bytes (20 MB is 20971520); whole paragraphs are appended
    // until it is reached, so the page ends slightly larger.
    while (page.size() < qsizetype(megabytes) << 20)
        page += paragraph;
    page += "</body></html>\n";

    QTemporaryDir dir;
    CTestHttpServer server;
    // The same bytes are served and written to a file, so both programs translate identical input.
    server.SetPage("/big.html", page);
    QFile file(dir.filePath("big.html"));
    if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size())
        return 1;
    file.close();

    // Hives, data and cache point into the temporary folder, so both runs start from files that go
    // away with `dir`.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
    env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
    env.insert("LINGWIN_DATA_DIR", dir.filePath("data"));
    env.insert("LINGWIN_CACHE_DIR", dir.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Both programs are looked for in ../bin beside this program's own folder.
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin/";

    const double engine = Timed(bin + "lingwin-translate", {"-d", "eng-spa", file.fileName(), dir.filePath("engine.html")},
                                env, nullptr);
    QString line;
    const double headless = Timed(bin + "lingwin",
                                  {"--headless", "--direction", "eng-spa", "--save-translated", dir.filePath("out"),
                                   server.Url("/big.html")},
                                  env, &line);
    std::printf("page                         %.1f MB\n", double(page.size()) / (1 << 20));
    std::printf("lingwin-translate (reference) %8.1f s%s\n", std::abs(engine), engine < 0 ? "  (failed)" : "");
    std::printf("lingwin --headless            %8.1f s%s\n", std::abs(headless), headless < 0 ? "  (failed)" : "");
    // The limit is divided by 1000 and printed in seconds.
    std::printf("allowed for this size         %8.1f s\n", double(CPageTimeLimit::ForSize(page.size())) / 1000.0);
    std::printf("%s\n", qPrintable(line));
    // Only the headless run decides the exit code.
    return headless < 0 ? 1 : 0;
}
