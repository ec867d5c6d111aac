// Loads pages in the window for a long while, with Stops, F9s, frame
// navigations and closes of the window at random moments, over loopback
// pages of every kind the program meets (plain pages, framesets, iframes,
// pages built by scripts, a slow page, broken pages). Before, during and
// after, it counts what a leak would make grow: processes (the browser
// engine's and the translation pipelines'), open files, files in the page
// cache and the temporary folder, threads and resident memory. The figures
// are printed side by side, the start being the reference.
//   soak [--loads N] [--seed S] [--every K] [--only KIND]
// (200 loads, seed 1, a column every 50, pages of every kind)
#include "BenchWait.h"
#include "../tests/helpers/TestHttpServer.h"

#include <app/PromptService.h>
#include <lingwin/Commands.h>
#include <translate/TranslationDriver.h>
#include <ui/LingwinApp.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

using namespace lingwin;

namespace {

// ---- what is counted -------------------------------------------------------

struct CProcInfo {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = '?';
    std::string comm;
    long rssPages = 0;
};

bool ReadProc(pid_t pid, CProcInfo& out) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name is in parentheses and may hold spaces or parentheses itself.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    out.pid = pid;
    out.comm = line.mid(open + 1, close - open - 1).toStdString();
    // close + 2 skips the ')' and the space after it, so fields[0] is the state letter, fields[1]
    // the parent pid and fields[21] the resident pages; fewer than 22 fields means the line is not
    // read.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 22)
        return false;
    out.state = fields[0].isEmpty() ? '?' : fields[0][0];
    out.ppid = fields[1].toInt();
    out.rssPages = fields[21].toLong(); // field 24 of stat
    return true;
}

// Reads every process in /proc once, then walks down from root by parent links with a stack, so
// grandchildren and deeper are found too; root itself is not in the result. A process that ends
// between the listing and its read is left out.
std::vector<CProcInfo> Descendants(pid_t root) {
    std::vector<CProcInfo> all;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            // Only entries that begin with a digit are processes; names such as "self" are
            // skipped.
            if (e->d_name[0] < '0' || e->d_name[0] > '9')
                continue;
            CProcInfo p;
            if (ReadProc(pid_t(atoi(e->d_name)), p))
                all.push_back(p);
        }
        closedir(d);
    }
    std::vector<CProcInfo> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const CProcInfo& p : all)
            if (p.ppid == parent) {
                found.push_back(p);
                parents.push_back(p.pid);
            }
    }
    return found;
}

// total counts each descriptor whose link could be read; the four kinds split it, so they always
// add up to total.
struct CFdCount {
    int total = 0, files = 0, sockets = 0, pipes = 0, other = 0;
};

// A folder that can't be opened, as for a process already gone, gives all zeros rather than an
// error.
CFdCount OpenFiles(pid_t pid) {
    CFdCount c;
    const QByteArray dir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* d = opendir(dir.constData());
    if (!d)
        return c;
    while (dirent* e = readdir(d)) {
        // Skips "." and "..".
        if (e->d_name[0] == '.')
            continue;
        char target[512];
        // readlink does not end the text with a zero, so one byte is kept free and set on the next
        // step.
        const ssize_t n = readlink((dir + '/' + e->d_name).constData(), target, sizeof target - 1);
        if (n < 0)
            continue;
        target[n] = 0;
        ++c.total;
        if (!std::strncmp(target, "socket:", 7))
            ++c.sockets;
        else if (!std::strncmp(target, "pipe:", 5))
            ++c.pipes;
        else if (target[0] == '/' && std::strncmp(target, "/dev/", 5) && std::strncmp(target, "/memfd:", 7))
            ++c.files;
        else
            ++c.other;
    }
    closedir(d);
    return c;
}

// Returns the first number after key on the first line that starts with it, or -1 if the file or
// key is missing; "VmRSS:\t 1234 kB" gives 1234 (kB), "Threads:\t12" gives 12 (a count).
long StatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Counts files under dir and all its subfolders, hidden and system ones included, not the folders
// themselves; a folder that does not exist gives 0.
int FilesUnder(const QString& dir) {
    int n = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// rfind from position 0 is a starts-with test on the process name.
bool IsEngineProcess(const std::string& comm) { return comm.rfind("QtWebEngine", 0) == 0; }

// One column of the table: a name and its figures, in the order of kRows.
struct CColumn {
    QString name;
    // Must hold one value per name in kRows and in the same order, since PrintTable reads
    // values[row] for every row.
    std::vector<long> values;
};

// Indented names are parts of the line above them; Measure fills the 18 values in exactly this
// order.
const char* const kRows[] = {
    "processes (all children)",
    "  browser engine",
    "  translation pipelines",
    "  zombies",
    "open files (this process)",
    "  regular files",
    "  sockets",
    "  pipes",
    "  other (devices, anon)",
    "open files (children)",
    "threads (this process)",
    "resident memory, MB (this)",
    "resident memory, MB (children)",
    "files: translated-page cache",
    "files: URL cache",
    "files: other cache",
    "files: temporary folder",
    "files: data folder",
};

// translated and urlcache are set inside cache in main, which is why Measure subtracts them from
// the cache count.
struct CFolders {
    QString cache, translated, urlcache, temp, data;
};

CColumn Measure(const QString& name, const CFolders& folders) {
    // The resident size in stat is in pages, so it is multiplied by the page size to get bytes.
    const long page = sysconf(_SC_PAGESIZE);
    const std::vector<CProcInfo> children = Descendants(getpid());
    long engine = 0, pipeline = 0, zombies = 0, childFds = 0, childRss = 0;
    for (const CProcInfo& p : children) {
        // A zombie is counted only as a zombie, never as engine or pipeline; any other child not
        // named as an engine process counts as a pipeline. E.g. three engine processes and one
        // pipeline give 4 processes.
        if (p.state == 'Z') {
            ++zombies;
            std::fprintf(stderr, "soak: %s: a child not waited for: %s (%d)\n", qPrintable(name), p.comm.c_str(),
                         int(p.pid));
        }
        else if (IsEngineProcess(p.comm))
            ++engine;
        else
            ++pipeline;
        childFds += OpenFiles(p.pid).total;
        childRss += p.rssPages * page;
    }
    const CFdCount fds = OpenFiles(getpid());
    const int translated = FilesUnder(folders.translated);
    const int urlcache = FilesUnder(folders.urlcache);
    // Memory goes to MB two ways: VmRSS is in kB and is divided by 1024, children's bytes are
    // shifted by 20. "other cache" is everything under cache less the two subfolders.
    return {name,
            {long(children.size()), engine, pipeline, zombies, fds.total, fds.files, fds.sockets, fds.pipes,
             fds.other, childFds, StatusKb("Threads:"), StatusKb("VmRSS:") / 1024, childRss >> 20, translated,
             urlcache, FilesUnder(folders.cache) - translated - urlcache, FilesUnder(folders.temp),
             FilesUnder(folders.data)}};
}

// A blank 32-wide label cell, then each column name right-aligned in 9 places; each row then
// repeats that layout with the figures.
void PrintTable(const std::vector<CColumn>& columns) {
    std::printf("%-32s", "");
    for (const CColumn& c : columns)
        std::printf(" %9s", qPrintable(c.name));
    std::printf("\n");
    for (size_t row = 0; row < std::size(kRows); ++row) {
        std::printf("%-32s", kRows[row]);
        for (const CColumn& c : columns)
            std::printf(" %9ld", c.values[row]);
        std::printf("\n");
    }
}

// ---- the pages ---------------------------------------------------------------

const char* const kSentences[] = {
    "The old library in the centre of the town is open on weekdays.",
    "She reads the newspaper every morning before work.",
    "The children play in the garden while their mother cooks dinner.",
    "We bought a new table for the kitchen last week.",
    "The train to the city leaves at seven in the evening.",
    "My brother writes long letters to his friends.",
};

// Sentences cycle from seed and each is numbered, so pages differ; Text(2, 3) gives sentences 2, 3
// and 4 marked (0), (1) and (2).
QByteArray Text(int seed, int paragraphs) {
    QByteArray out;
    for (int i = 0; i < paragraphs; ++i)
        out += QByteArray("<p>") + kSentences[(seed + i) % std::size(kSentences)] + " (" + QByteArray::number(i) +
               ")</p>\n";
    return out;
}

QByteArray Page(const QByteArray& title, const QByteArray& body) {
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// KindCount stays last so it counts the kinds and sizes the arrays; kKindNames must keep the same
// order.
enum EKind { Plain, Frameset, Iframes, Scripted, Slow, Broken, KindCount };
const char* const kKindNames[] = {"plain", "frameset", "iframes", "scripted", "slow", "broken"};
constexpr int kVariants = 8; // addresses of each kind: the caches see pages again

// PathOf(Slow, 3) gives "/slow/3.html".
QByteArray PathOf(EKind kind, int variant) {
    return "/" + QByteArray(kKindNames[kind]) + "/" + QByteArray::number(variant) + ".html";
}

// `other` serves the cross-origin frames.
void ServePages(CTestHttpServer& site, CTestHttpServer& other, quint16 closedPort) {
    // Used as the prefix of the cross-origin frame addresses.
    const QByteArray otherBase = other.Url(QString()).toUtf8();
    for (int v = 0; v < kVariants; ++v) {
        const QByteArray n = QByteArray::number(v);
        site.SetPage(PathOf(Plain, v), Page("Plain " + n, Text(v, 20 + 10 * v) + "<a href='/plain/" +
                                                             QByteArray::number((v + 1) % kVariants) +
                                                             ".html'>next page</a>"));
        site.SetPage("/part/" + n + ".html", Page("Part " + n, Text(v + 1, 12) + "<a href='/part/" +
                                                                  QByteArray::number((v + 1) % kVariants) +
                                                                  ".html'>next part</a>"));
        other.SetPage("/part/" + n + ".html", Page("Other " + n, Text(v + 2, 8)));
        site.SetPage(PathOf(Frameset, v),
                     "<html><head><title>Frames " + n + "</title></head><frameset cols='30%,*'>"
                     "<frame name='left' src='/part/" + n + ".html'><frameset rows='50%,*'>"
                     "<frame name='top' src='/part/" + QByteArray::number((v + 3) % kVariants) + ".html'>"
                     "<frame name='bottom' src='" + otherBase + "/part/" + n + ".html'></frameset></frameset></html>");
        // The nest page holds part v in its own iframe, so the iframes page has frames two levels
        // deep.
        site.SetPage("/nest/" + n + ".html",
                     Page("Nest " + n, Text(v + 3, 6) + "<iframe src='/part/" + n + ".html'></iframe>"));
        site.SetPage(PathOf(Iframes, v),
                     Page("Iframes " + n, Text(v, 15) + "<iframe name='a' src='/part/" + n + ".html'></iframe>"
                                          "<iframe src='/nest/" + n + ".html'></iframe><iframe src='" + otherBase +
                                          "/part/" + n + ".html'></iframe>"));
        // Built by scripts: written while loading, added after it, changed
        // for a while, and windows asked for with no click.
        site.SetPage(PathOf(Scripted, v),
                     Page("Script " + n,
                          "<script>for (var i = 0; i < 10; ++i) document.write('<p>The dog sleeps near the door ' + i + "
                          "'.</p>');</script><div id='later'></div><p id='tick'>The clock says zero.</p>"
                          "<iframe id='w'></iframe><script>"
                          "setTimeout(function(){ var d = document.getElementById('later');"
                          " for (var i = 0; i < 20; ++i) { var p = document.createElement('p');"
                          " p.textContent = 'A new line of text arrives in the evening ' + i + '.'; d.appendChild(p); } }, 150);"
                          "var k = 0, t = setInterval(function(){ document.getElementById('tick').textContent ="
                          " 'The clock says ' + (++k) + ' now.'; if (k >= 12) clearInterval(t); }, 250);"
                          "var f = document.getElementById('w').contentDocument; f.open();"
                          " f.write('<p>The written frame has a short sentence.</p>'); f.close();"
                          "for (var j = 0; j < 3; ++j) window.open('/plain/" + n + ".html');"
                          "</script>"));
        // Slow: the page itself, or one of its frames.
        if (v % 2 == 0)
            site.SetPage(PathOf(Slow, v), Page("Slow " + n, Text(v, 10)), "text/html; charset=utf-8", 2500);
        else {
            site.SetPage("/slowpart/" + n + ".html", Page("Slow part", Text(v, 5)), "text/html; charset=utf-8", 3000);
            site.SetPage(PathOf(Slow, v), Page("Slow frame " + n, Text(v, 10) + "<iframe src='/slowpart/" + n +
                                                                     ".html'></iframe>"));
        }
        // Broken: cut off, torn markup with bytes of no charset, not found,
        // a frame on a port nobody listens to.
        switch (v % 4) {
        case 0:
            site.SetPage(PathOf(Broken, v), Page("Cut", Text(v, 3)));
            site.SetAnswerLimit(PathOf(Broken, v), 0);
            break;
        case 1:
            site.SetPage(PathOf(Broken, v), "<html><head><meta charset='koi8-q'><title>Torn \xff\xfe</title><body><p>"
                                            "The broken \xc3\x28 page <b><i>has <table><tr><td>cells \xed\xa0\x80"
                                            "<script>document.write('<p>unclosed');</script><p><div");
            break;
        case 2:
            // No page is set, so the server has nothing at that path.
            break; // not found
        default:
            site.SetPage(PathOf(Broken, v), Page("Gone frame", Text(v, 4) + "<iframe src='http://127.0.0.1:" +
                                                                   QByteArray::number(closedPort) + "/x.html'></iframe>"));
        }
    }
}

// A port on the loopback address that nobody listens to.
quint16 ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is read and then let go.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// ---- the program -------------------------------------------------------------

class CCountingPrompts : public IPromptService {
public:
    // Counts and logs each message and answers with Cautious's choice for the buttons given, so no
    // message waits on a person.
    Answer Ask(const QString& text, Buttons buttons, Icon) override {
        ++asked;
        std::fprintf(stderr, "soak: asked: %s\n", qPrintable(text));
        return Cautious(buttons);
    }
    int asked = 0;
};

class CCountingLauncher : public IProcessLauncher {
public:
    // Counts the request and reports that nothing was started; the scripted pages' window.open
    // calls end up here.
    bool StartDetached(const QString&, const QStringList&) override {
        ++started;
        return false;
    }
    int started = 0;
};

// f9Keys is part of f9 and closesDeferred part of closes; stuck counts waits that ran out in Idle
// and in Restart.
struct CTally {
    int loads = 0, stops = 0, f9 = 0, f9Keys = 0, frameLinks = 0, closes = 0, closesDeferred = 0, stuck = 0;
};

class CSoak {
public:
    // The generator is held by reference and shared with main, so one seed gives one sequence of
    // random choices.
    CSoak(const CPaths& paths, std::mt19937& rng) : m_paths(paths), m_rng(rng) {}

    // Builds a new app with the prompt service and launcher, which are members and outlive it;
    // picks the "eng-spa" direction if reported and sets the frame's auto-translate flag, then
    // activates the window so F9 can reach it.
    bool Start() {
        m_app = std::make_unique<CLingwinApp>(m_paths, CCommandLine::Parse({"lingwin", "-nosplash"}), &m_prompts,
                                              &m_launcher);
        if (!m_app->InitInstance())
            return false;
        CMainFrame* frame = m_app->MainFrame();
        mt::IDirections* directions = m_app->EngineClient()->Directions();
        // With no directions the loop stops at once and the direction is left as it was.
        for (short i = 0; directions && i < directions->GetDirectionCount(); ++i)
            if (m_app->DirectionModeName(i) == QLatin1String("eng-spa"))
                frame->Commands().Execute(ID_DIRECTION_FIRST + unsigned(i));
        frame->m_bAutoTranslate = true;
        frame->activateWindow();
        return true;
    }

    // The window closed as its close box does; a close refused during a run
    // happens when the run ends. Then the program is gone and started again.
    bool Restart() {
        CMainFrame* frame = m_app->MainFrame();
        if (!frame->close())
            ++m_tally.closesDeferred;
        // Waits up to 60 s for the window to hide; past that the wait counts as stuck, but the app
        // is still destroyed and started again.
        if (!WaitUntil([&] { return !frame->isVisible(); }, 60000))
            ++m_tally.stuck;
        ++m_tally.closes;
        // The old app is destroyed before Start builds the next one.
        m_app.reset();
        return Start();
    }

    void Stop() {
        ++m_tally.stops;
        // Triggers the frame's action if it has one, as its button does; otherwise runs the
        // command directly.
        if (QAction* a = Frame()->Action(ID_GO_STOP))
            a->trigger(); // the tool bar's button
        else
            Frame()->Commands().Execute(ID_GO_STOP);
    }

    void TranslateKey() {
        ++m_tally.f9;
        // F9 is a window shortcut: it needs the window active, as a person's keyboard has it.
        if (QApplication::activeWindow() == Frame()) {
            ++m_tally.f9Keys;
            QTest::keyClick(Frame(), Qt::Key_F9);
        } else {
            Frame()->Commands().Execute(ID_TRANSLATE_PAGE);
        }
    }

    // Typed into the address box and Enter pressed.
    void Navigate(const QString& url) {
        ++m_tally.loads;
        QComboBox* box = Frame()->AddressBox();
        box->setEditText(url);
        // Enter on the box's line edit starts the load.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }

    // A link in one of the page's frames followed, as a click on it does.
    void FollowFrameLink() {
        ++m_tally.frameLinks;
        // Runs in pane 0's page and clicks the first link of the first frame that has one; a
        // cross-origin frame throws on document access, the catch skips it, so only same-origin
        // frames are followed.
        Frame()->GetPane(0)->Page()->runJavaScript(
            QStringLiteral("(function(){ for (var i = 0; i < window.frames.length; ++i) {"
                           " try { var a = window.frames[i].document.querySelector('a');"
                           " if (a) { a.click(); return; } } catch (e) {} } })()"));
    }

    // Nothing loads or translates, for a moment in a row.
    bool Idle(int timeoutMs = 60000) {
        // quiet times how long idleness has lasted; said spaces the progress lines every 10 s.
        QElapsedTimer quiet, said;
        said.start();
        const bool ok = WaitUntil(
            [&] {
                if (said.elapsed() >= 10000) {
                    // A long wait says what it waits for.
                    said.restart();
                    CMainFrame* f = Frame();
                    std::fprintf(stderr, "soak:   waiting: loading %d translating %d busy %d/%d engine loading %d/%d\n",
                                 f->Flags().m_bLoading, f->Flags().m_bTranslating, f->GetPane(0)->GetBusy(),
                                 f->GetPane(1)->GetBusy(), f->GetPane(0)->Page()->isLoading(),
                                 f->GetPane(1)->Page()->isLoading());
                }
                // Any busy check resets quiet, so 300 ms of idleness must come in a row; idle at 0
                // to 200 ms, busy at 250, idle from 400 returns true about 700.
                if (!IsIdle()) {
                    quiet.invalidate();
                    return false;
                }
                if (!quiet.isValid())
                    quiet.start();
                return quiet.elapsed() >= 300;
            },
            timeoutMs);
        if (!ok)
            ++m_tally.stuck;
        return ok;
    }

    // rng() % 100 below percent: Chance(25) is true for 25 of the 100 values.
    int Chance(int percent) { return int(m_rng() % 100) < percent; }
    // Both ends are included: Between(0, 5) gives 0 to 5.
    int Between(int low, int high) { return low + int(m_rng() % unsigned(high - low + 1)); }

    CMainFrame* Frame() const { return m_app->MainFrame(); }
    // Destroys the app, closing the window for the "closed" column.
    void End() { m_app.reset(); }
    const CTally& Tally() const { return m_tally; }
    int Prompts() const { return m_prompts.asked; }
    int Launches() const { return m_launcher.started; }

private:
    // The frame must be free to start page work and neither pane's page may still be loading.
    bool IsIdle() const {
        CMainFrame* f = Frame();
        return f->CanStartPageWork() && !f->GetPane(0)->Page()->isLoading() && !f->GetPane(1)->Page()->isLoading();
    }

    CPaths m_paths;
    std::mt19937& m_rng;
    CCountingPrompts m_prompts;
    CCountingLauncher m_launcher;
    std::unique_ptr<CLingwinApp> m_app;
    CTally m_tally;
};

int Argument(const QStringList& args, const QString& name, int fallback) {
    // Returns the word after name, or fallback if name is absent or last; a word that is not a
    // number gives 0, as toInt does.
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char* argv[]) {
    // Everything the program and its pipelines put in the temporary folder
    // lands in one of our own, so it can be counted.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/lingwin-soak-XXXXXX"));
    if (!root.isValid())
        return 1;
    QDir(root.path()).mkpath(QStringLiteral("tmp"));
    // Set before the app or any pipeline starts, so child processes inherit this folder;
    // QTemporaryDir removes it when main returns.
    qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
    // Offscreen lets the run go without a display; the two engine settings are set only if the
    // caller left them empty.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The program ends when its window closes; here it is started again.
    app.setQuitOnLastWindowClosed(false);

    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("usage: soak [--loads N] [--seed S] [--every K] [--only KIND]\n"
                    "KIND: plain frameset iframes scripted slow broken\n");
        return 0;
    }
    // Both are at least 1, so load % every never divides by zero.
    const int loads = std::max(1, Argument(args, QStringLiteral("--loads"), 200));
    const unsigned seed = unsigned(Argument(args, QStringLiteral("--seed"), 1));
    const int every = std::max(1, Argument(args, QStringLiteral("--every"), 50));
    std::mt19937 rng(seed);
    // --only KIND loads pages of one kind alone.
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    // The kind's place in kKindNames; a name not there gives KindCount and exits with 2, a missing
    // value gives -1. E.g. "--only slow" gives 4.
    const int only = onlyAt >= 0 && onlyAt + 1 < args.size()
                         ? int(std::find(std::begin(kKindNames), std::end(kKindNames), args[onlyAt + 1]) -
                               std::begin(kKindNames))
                         : -1;
    if (only >= KindCount) {
        std::fprintf(stderr, "soak: no pages of the kind %s\n", qPrintable(args[onlyAt + 1]));
        return 2;
    }

    CTestHttpServer site, other;
    ServePages(site, other, ClosedPort());

    CPaths paths{root.filePath(QStringLiteral("user.reg")), root.filePath(QStringLiteral("system.reg")),
                 root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("cache"))};
    CFolders folders;
    folders.cache = paths.cacheDir;
    // Both inside the cache folder, matching what Measure subtracts.
    folders.translated = paths.cacheDir + QStringLiteral("/cache");
    folders.urlcache = paths.cacheDir + QStringLiteral("/urlcache");
    folders.temp = root.filePath(QStringLiteral("tmp"));
    folders.data = paths.dataDir;

    std::vector<CColumn> columns;
    // Taken before the app exists, as the reference.
    columns.push_back(Measure(QStringLiteral("before"), folders));
    CSoak soak(paths, rng);
    if (!soak.Start()) {
        std::fprintf(stderr, "soak: the program did not start\n");
        return 1;
    }
    // Waits for the start page to settle before the "start" column.
    soak.Idle();
    columns.push_back(Measure(QStringLiteral("start"), folders));

    QElapsedTimer clock;
    clock.start();
    int kindCounts[KindCount] = {};
    for (int load = 1; load <= loads; ++load) {
        QElapsedTimer loadClock;
        loadClock.start();
        // The kind is drawn even with --only and then replaced, so the draw still takes a number
        // from the generator.
        EKind kind = EKind(soak.Between(0, KindCount - 1));
        if (only >= 0)
            kind = EKind(only);
        ++kindCounts[kind];
        const int variant = soak.Between(0, kVariants - 1);
        soak.Navigate(site.Url(QString::fromLatin1(PathOf(kind, variant))));
        std::string acts;
        // About one load in four is stopped 0 to 1.5 s after it starts.
        if (soak.Chance(25)) {
            // Stop during the load or the translation that follows it.
            Pump(soak.Between(0, 1500));
            soak.Stop();
            acts += " stop";
        }
        // About one load in twenty closes the window and starts the program again.
        if (soak.Chance(5)) {
            Pump(soak.Between(0, 1000));
            soak.Restart();
            acts += " close";
            soak.Idle();
        } else {
            soak.Idle();
        }
        // Only kinds whose pages have frames get a frame link, 40% of the time.
        if ((kind == Frameset || kind == Iframes) && soak.Chance(40)) {
            soak.FollowFrameLink();
            acts += " frame-link";
            Pump(200);
            soak.Idle();
        }
        if (soak.Chance(30)) {
            soak.TranslateKey();
            acts += " F9";
            // 30% of the F9s are stopped, about 9% of loads.
            if (soak.Chance(30)) {
                Pump(soak.Between(0, 600));
                soak.Stop();
                acts += " stop";
            }
            soak.Idle();
        }
        std::fprintf(stderr, "soak: load %d %s/%d%s: %lld ms\n", load, kKindNames[kind], variant, acts.c_str(),
                     loadClock.elapsed());
        // A column every `every` loads and one for the last; 120 loads with every 50 give columns
        // 50, 100 and 120.
        if (load % every == 0 || load == loads) {
            columns.push_back(Measure(QString::number(load), folders));
            std::fprintf(stderr, "soak: %d loads, %.0f s\n", load, double(clock.elapsed()) / 1000.0);
        }
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    // Some seconds with nothing to do: what is let go late has gone.
    Pump(3000);
    columns.push_back(Measure(QStringLiteral("rested"), folders));
    // The app is destroyed first, then 2 s of pumping let its processes end before the last
    // column.
    soak.End();
    Pump(2000);
    columns.push_back(Measure(QStringLiteral("closed"), folders));

    const CTally& t = soak.Tally();
    std::printf("soak: %d loads in %.0f s (seed %u), Qt %s\n", t.loads, seconds, seed, qVersion());
    std::printf("pages:");
    for (int k = 0; k < KindCount; ++k)
        std::printf(" %s %d", kKindNames[k], kindCounts[k]);
    std::printf("\nactions: %d Stops, %d F9s (%d as keys), %d frame links, %d closes (%d put off until a run"
                " ended); %d waits for quiet ran out\n",
                t.stops, t.f9, t.f9Keys, t.frameLinks, t.closes, t.closesDeferred, t.stuck);
    // Each scripted page calls window.open three times, hence 3 times its count.
    std::printf("messages asked: %d; new windows asked of the system: %d (the pages asked for %d, none by a click)\n",
                soak.Prompts(), soak.Launches(), 3 * kindCounts[Scripted]);
    std::printf("before: no window yet; start: the window idle on its start page; rested: 3 s after the last load;"
                " closed: the window gone\n\n");
    PrintTable(columns);
    return 0;
}
