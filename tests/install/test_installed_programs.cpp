/*
 * Installs the build into a fresh prefix under a temporary folder with cmake --install --strip,
 * then checks the installed layout, the desktop entry, that no installed file names the source or
 * build folder, and that the programs run from that prefix. Programs are started through Hidden,
 * which runs each one under unshare with the kHideAndRun script, so the source and build folders
 * are covered by empty read-only mounts, and with an environment stripped of any variable leading
 * there. initTestCase must run first: it fills m_prefix and picks the unshare form in m_unshare,
 * and tests that need hiding skip when no form worked, showing the errors gathered in
 * m_noNamespace.
 */
#include <lingwin/Version.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Result of one hidden run: code stays -1 unless the process exited normally, so a crash or a kill
// after the time-out never reads as success; out and err hold the whole captured streams.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a command in a mount namespace where the source and build folders are
// covered by empty read-only file systems: whatever it reads from there is
// gone, whatever it would write there fails. Exit 97/98: hiding failed.
const char* kHideAndRun =
    "for d in \"$1\" \"$2\"; do\n"
    "  [ -d \"$d\" ] || continue\n" // the build folder may sit inside the source folder, already hidden
    "  mount -t tmpfs -o ro,size=16k lingwin-hidden \"$d\" || exit 97\n"
    "done\n"
    "[ -e \"$1/CMakeLists.txt\" ] || [ -e \"$2/CMakeCache.txt\" ] && exit 98\n"
    "shift 2\n"
    "exec \"$@\"\n";

} // namespace

// The programs installed into a fresh prefix work with neither the source
// nor the build folder in reach: nothing they use points into either.
class TestInstalledPrograms : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Install prefix, set by initTestCase to the canonical temporary folder plus /prefix.
    QString m_prefix;
    // The unshare command and flags whose probe passed in initTestCase; empty means no way to hide
    // the folders was found, and every test that needs hiding skips.
    QStringList m_unshare;
    // Standard error of each failed probe, appended in order and shown in the skip message.
    QString m_noNamespace;

    // Canonical paths, so a checkout reached through a symlink compares equal to the paths the
    // temporary folder and installed files show; the raw macro spellings are checked separately
    // where they can differ.
    static QString SourceDir() { return QDir(QStringLiteral(LINGWIN_SOURCE_DIR)).canonicalPath(); }
    static QString BuildDir() { return QDir(QStringLiteral(LINGWIN_BUILD_DIR)).canonicalPath(); }

    // Built fresh for each run: starts from the test's own environment, drops every variable whose
    // value contains the source or build folder in either spelling, then points home, the XDG
    // folders and the system hive into the temporary folder. The last three entries let the web
    // engine run with no display and without its sandbox.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test's own home sits in the build folder: drop everything that
        // leads there and give the programs a home of their own.
        for (const QString& name : env.keys()) {
            const QString value = env.value(name);
            if (value.contains(SourceDir()) || value.contains(BuildDir()) ||
                value.contains(LINGWIN_SOURCE_DIR) || value.contains(LINGWIN_BUILD_DIR))
                env.remove(name);
        }
        const QString home = m_tmp.filePath("home");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("LINGWIN_SYSTEM_HIVE", m_tmp.filePath("etc/system.reg"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
        return env;
    }

    // The shell gets kHideAndRun as its script, sh as $0, the source and build folders as $1 and
    // $2, then bin/<program> and its arguments, which the script execs after shift 2. The input is
    // written and standard input closed so a program reading to its end finishes; a run over 180 s
    // is killed and reports -1.
    Run Hidden(const QString& program, const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.setWorkingDirectory(m_tmp.path());
        p.start(m_unshare.first(), m_unshare.mid(1) +
                                       QStringList{"--", "sh", "-c", kHideAndRun, "sh", SourceDir(),
                                                   BuildDir(), m_prefix + "/bin/" + program} +
                                       args);
        p.waitForStarted();
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(180000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

private Q_SLOTS:
    // Refuses a temporary folder inside either tree, since covering the trees would cover the
    // prefix too. Then installs with --strip and probes each unshare form by running the hiding
    // script on true: exit 0 means both mounts worked and neither CMakeLists.txt nor
    // CMakeCache.txt is still visible.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        const QString tmp = QDir(m_tmp.path()).canonicalPath();
        // The trailing slash keeps a sibling folder such as <build>-tmp from matching.
        QVERIFY2(!tmp.startsWith(SourceDir() + "/") && !tmp.startsWith(BuildDir() + "/"),
                 "the temporary folder must lie outside the source and build folders");
        m_prefix = tmp + "/prefix";
        QProcess install;
        install.start(QStringLiteral(LINGWIN_CMAKE_COMMAND),
                      {"--install", LINGWIN_BUILD_DIR, "--prefix", m_prefix, "--strip"});
        QVERIFY(install.waitForFinished(300000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        // A mount namespace as root; else (a user, or root without the
        // right to mount, as in some containers) inside a user namespace.
        QList<QStringList> ways{{"unshare", "-Urm"}};
        // As root, a plain mount namespace is tried first; -Urm, which maps the user to root
        // inside a new user namespace, is the fallback and the only form tried for other users.
        if (::geteuid() == 0)
            ways.prepend({"unshare", "-m"});
        // The first form whose probe exits normally with 0 wins; m_noNamespace is cleared then, so
        // an earlier failed probe's text does not linger.
        for (const QStringList& way : ways) {
            QProcess probe;
            probe.start(way.first(), way.mid(1) + QStringList{"--", "sh", "-c", kHideAndRun, "sh",
                                                              SourceDir(), BuildDir(), "true"});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                m_unshare = way;
                m_noNamespace.clear();
                break;
            }
            m_noNamespace += QString::fromLocal8Bit(probe.readAllStandardError());
        }
    }

    // Each row is a path under the prefix and whether it must be executable: the four programs
    // are, their gzipped man pages and every data, doc and icon file are not.
    void layout_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("program");
        for (const char* p : {"lingwin", "lingwin-translate", "lingwin-dict", "lingwin-reg"}) {
            QTest::addRow("bin/%s", p) << QStringLiteral("bin/%1").arg(p) << true;
            QTest::addRow("man %s", p) << QStringLiteral("share/man/man1/%1.1.gz").arg(p) << false;
        }
        for (const char* p :
             {"share/lingwin/welcome.html", "share/lingwin/second.html", "share/applications/lingwin.desktop",
              "share/icons/hicolor/scalable/apps/lingwin.svg", "share/doc/lingwin/README.md",
              "share/doc/lingwin/copyright", "share/doc/lingwin/changelog.gz",
              "share/doc/lingwin/help/index.html"})
            QTest::newRow(p) << QString::fromLatin1(p) << false;
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/lingwin.png").arg(size) << false;
    }
    void layout() {
        QFETCH(QString, path);
        QFETCH(bool, program);
        const QFileInfo file(m_prefix + "/" + path);
        QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
        QCOMPARE(file.isExecutable(), program);
        if (path.endsWith(".png")) {
            const QImage icon(file.filePath());
            // The size comes from the folder name: for share/icons/hicolor/48x48/apps/lingwin.png,
            // section 3 is 48x48, whose part before the x is 48.
            const int size = path.section('/', 3, 3).section('x', 0, 0).toInt();
            QCOMPARE(icon.size(), QSize(size, size));
            // Drawn, not blank: its middle is opaque.
            QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
        }
    }

    void desktopEntryIsValid() {
        QProcess validate;
        validate.start("desktop-file-validate", {m_prefix + "/share/applications/lingwin.desktop"});
        // waitForFinished also returns false when the tool could not start, so a missing validator
        // fails here with a message naming it.
        QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate (desktop-file-utils) is needed");
        // The validator must both exit with 0 and print nothing on standard output, so any output
        // at all fails the check.
        QVERIFY2(validate.exitCode() == 0 && validate.readAllStandardOutput().isEmpty(),
                 validate.readAllStandardError().constData());
    }

    // No file of the install names the folders it was built from.
    void nothingPointsIntoTheSourceOrBuildFolder() {
#ifdef LINGWIN_SANITIZED_BUILD
        QSKIP("a sanitized build names its source files in its programs, for its reports");
#endif
        // Reads every installed file whole and searches it for each folder followed by a slash,
        // both as UTF-8 and as raw UTF-16. When the raw source spelling equals the canonical one,
        // the same leak is recorded twice, hence the removeDuplicates below.
        QStringList leaks;
        QDirIterator it(m_prefix, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            for (const QString& dir : {SourceDir(), BuildDir(), QStringLiteral(LINGWIN_SOURCE_DIR)}) {
                // Qt keeps string literals in UTF-16.
                const QString path = dir + "/";
                // The QString's UTF-16 code units taken as bytes in host order, so on a
                // little-endian host "/a/" becomes '/',0,'a',0,'/',0.
                const QByteArray utf16(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
                if (bytes.contains(path.toUtf8()) || bytes.contains(utf16))
                    leaks << f.fileName() + " names " + dir;
            }
        }
        leaks.removeDuplicates();
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    }

    void versionOfEveryProgram_data() {
        QTest::addColumn<QString>("program");
        for (const char* p : {"lingwin", "lingwin-translate", "lingwin-dict", "lingwin-reg"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void versionOfEveryProgram() {
        if (m_unshare.isEmpty())
            QSKIP(qPrintable("cannot hide the source and build folders: " + m_noNamespace));
        QFETCH(QString, program);
        const Run r = Hidden(program, {"--version"});
        QVERIFY2(r.code == 0, r.err.constData());
        // The last word of the trimmed output must be the version from Version.h after a space, as
        // in "<name> <version>".
        QVERIFY2(r.out.trimmed().endsWith(" " LINGWIN_VERSION), r.out.constData());
    }

    // Home opens the installed welcome page: its dark blue heading shows in
    // both panes of the window's picture.
    void homeOpensTheWelcomePage() {
        if (m_unshare.isEmpty())
            QSKIP(qPrintable("cannot hide the source and build folders: " + m_noNamespace));
        const QString shot = m_tmp.filePath("home.png");
        // The picture is written into the temporary folder, which stays reachable because only the
        // source and build folders are covered.
        const Run r = Hidden("lingwin", {"--home", "--screenshot", shot});
        QVERIFY2(r.code == 0, r.err.constData());
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // Counts rows, not pixels: each row is sampled at every second column and counts once,
        // into top or bottom by the half of the image it lies in, at its first pixel with much
        // blue and little red and green. More than 10 such rows in each half passes.
        int top = 0, bottom = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > 110 && c.red() < 70 && c.green() < 110) {
                    (y < image.height() / 2 ? top : bottom)++;
                    break;
                }
            }
        }
        QVERIFY2(top > 10 && bottom > 10, qPrintable(QString("heading rows %1 / %2").arg(top).arg(bottom)));
    }

    // The tools translate, and a word added to the user dictionary is used.
    void translateAndAddAWord() {
        if (m_unshare.isEmpty())
            QSKIP(qPrintable("cannot hide the source and build folders: " + m_noNamespace));
        // The text goes in through standard input and the translation is read from standard
        // output.
        Run r =
            Hidden("lingwin-translate", {"-d", "eng-spa", "--text", "-", "-"}, "The old library is open.\n");
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY2(r.out.contains("biblioteca"), r.out.constData());

        // The word is added by one process and must be used by a later, separate one, so what
        // lingwin-dict stores must be found again outside both hidden folders.
        r = Hidden("lingwin-dict",
                   {"-d", "eng-spa", "add", "flibbertigibbet", "n", "charlatana", "--gender", "f"});
        QVERIFY2(r.code == 0, r.err.constData());
        r = Hidden("lingwin-translate", {"-d", "eng-spa", "--text", "-", "-"},
                   "The flibbertigibbet sings.\n");
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY2(r.out.contains("charlatana"), r.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestInstalledPrograms)
#include "test_installed_programs.moc"
