/*
 * Runs the lingwin-translate tool as a separate process and checks what it writes to files,
 * standard output and standard error. Run and Tool start one process with its own data folder and
 * collect the exit code and both output streams in a CRun. CFakePairHome gives a fake pair whose
 * output is known exactly, so output-path and batch tests do not depend on real translation. Other
 * cases compare against the apertium command itself, and some scan /proc to see which child
 * processes are still alive. Each test makes its own temporary folder, so tests share no state and
 * need no set order.
 */
#include "MtTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace lingwin::mt::test;

namespace {

// Result of one finished process, filled in by Run.
struct CRun {
    // Stays -1 when the process did not exit normally, so a crash or a signal never counts as
    // success or as a chosen exit code.
    int exitCode = -1;
    QByteArray out, err;
};

// Starts the program with LINGWIN_DATA_DIR set, so each test works on its own engine data. When
// stdoutFile is given, output goes to that file and CRun::out comes back empty. tmpDir, if given,
// becomes TMPDIR for the child.
CRun Run(const QString& program, const QStringList& args, const QString& dataDir,
         const QByteArray& input = {}, const QString& stdoutFile = {}, const QString& tmpDir = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LINGWIN_DATA_DIR", dataDir);
    if (!tmpDir.isEmpty())
        env.insert("TMPDIR", tmpDir);
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    p.waitForStarted();
    // Writing input and then closing the channel gives the child end-of-file, so a tool reading
    // "-" does not wait forever. An empty input just closes standard input at once.
    p.write(input);
    p.closeWriteChannel();
    // Waits up to two minutes; a process still running after that is not killed here, and its exit
    // status is read as it stands.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs the tool built with the tests, whose path is fixed at build time.
CRun Tool(const QStringList& args, const QString& dataDir, const QByteArray& input = {},
          const QString& stdoutFile = {}, const QString& tmpDir = {}) {
    return Run(QStringLiteral(LINGWIN_TRANSLATE_TOOL), args, dataDir, input, stdoutFile, tmpDir);
}

// An engine home whose one pair upper-cases the text it gets.
struct CFakePairHome : CFakeEngineHome {
    // The mode file names one stage, the home's own fake stage program, so the pair "aaa-bbb" runs
    // only that stage.
    CFakePairHome() {
        QDir(DataDir()).mkpath("modes");
        WriteAll(DataDir() + "/modes/aaa-bbb.mode", "'" + Stage().toUtf8() + "'\n");
    }
};

// Turns a numeric mode into Qt permissions so tests can set modes as octal numbers. Owner bits set
// both the Owner and User flags. For example 0640 gives ReadOwner, ReadUser, WriteOwner, WriteUser
// and ReadGroup.
QFile::Permissions ModeBits(int mode) {
    QFile::Permissions p;
    const std::pair<int, QFile::Permissions> bits[] = {{0400, QFile::ReadOwner | QFile::ReadUser},
                                                       {0200, QFile::WriteOwner | QFile::WriteUser},
                                                       {0100, QFile::ExeOwner | QFile::ExeUser},
                                                       {040, QFile::ReadGroup},
                                                       {020, QFile::WriteGroup},
                                                       {010, QFile::ExeGroup},
                                                       {04, QFile::ReadOther},
                                                       {02, QFile::WriteOther},
                                                       {01, QFile::ExeOther}};
    for (const auto& [bit, perm] : bits)
        if (mode & bit)
            p |= perm;
    return p;
}

// Reads the mode straight from stat, since Qt's permissions cannot show set-id or sticky bits.
// stat follows symlinks, so a link reports its target's mode. Returns -1 when stat fails.
int FileMode(const QString& path) {
    struct stat st {};
    // Masking with 07777 drops the file-type bits, so a regular file with mode 0640 reads back as
    // 0640 and not as 0100640.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Where the translation is asked to go.
enum class Target {
    // Values are passed as plain ints in the test data and turned back into Target in the test.
    NewFile,
    ExistingFile,    // mode 0640
    HardLinkedFile,  // mode 0644, a second name
    SymlinkToFile,   // relative link to an existing file
    DanglingSymlink, // the link names a file not there yet
    FifoWithReader,
    SymlinkToDevFull, // a device: written into, and it is full
    Stdout,           // "-"
    StdoutIntoDevFull,
    OwnDescriptor, // "/dev/fd/1"
};

// The engine's marks on words it could not handle.
QString WithoutMarks(const QByteArray& html) {
    // The lookahead removes only the mark and keeps the word, so "*blorp" becomes "blorp". A mark
    // not followed by a word character stays. The Unicode option lets \w match letters such as
    // "ñ".
    static const QRegularExpression marks(QStringLiteral("[*#@](?=\\w)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return QString::fromUtf8(html).remove(marks);
}

// Sample page used both by the tool and by apertium in the comparison test.
const QString kPage = QStringLiteral(LINGWIN_MT_TEST_DATA "/page.html");

// How many processes have `pid` as their parent.
int ChildrenOf(qint64 pid) {
    // Works from /proc, so it only counts on systems that have it.
    int n = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = ReadAll("/proc/" + entry + "/stat");
        // The process name sits in parentheses and may itself hold spaces or ')', so fields are
        // taken after the last ')'. Entries with no ')' in their stat, such as folders that are
        // not processes, are skipped.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // After ") " the first field is the state and the second the parent id; for "12 (sh) S 34
        // ..." fields[1] is "34".
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            ++n;
    }
    return n;
}

} // namespace

class TestLingwinTranslate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs the tool and apertium in HTML mode on the same page and expects the same text once
    // marks and reader-visible attributes are blanked out.
    void sameTextAsApertiumOnARealPage() {
        QTemporaryDir dir;
        const QString mine = dir.filePath("mine.html"), theirs = dir.filePath("theirs.html");
        const CRun r = Tool({"-d", "eng-spa", kPage, mine}, dir.filePath("data"));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        // Apertium gets the test folder as its data folder; only the tool reads that variable
        // here.
        QCOMPARE(Run("apertium", {"-f", "html", "eng-spa", kPage, theirs}, dir.path()).exitCode, 0);
        const QByteArray translated = ReadAll(mine);
        QVERIFY(translated.contains("biblioteca")); // really translated
        QVERIFY(!QString::fromUtf8(translated)
                     .contains(QRegularExpression(QStringLiteral("[*@]\\w")))); // no marks left
        // Attributes a reader sees (a title, an image's text, a button) are
        // translated here and not by Apertium's HTML mode; all else is the same.
        static const QRegularExpression visible(QStringLiteral("( (?:title|alt|value)=\")[^\"]*\""));
        // Keeps the attribute name and opening quote through \1 and empties the value, so `
        // alt="Anything"` becomes ` alt=""`.
        auto withoutVisible = [](QString html) { return html.replace(visible, QStringLiteral("\\1\"")); };
        QCOMPARE(withoutVisible(WithoutMarks(translated)), withoutVisible(WithoutMarks(ReadAll(theirs))));
        // The alt text and button value must be translated by the tool itself.
        QVERIFY(translated.contains("alt=\"Los niños que leen en la biblioteca\""));
        QVERIFY(translated.contains("<input type=\"submit\" value=\"Búsqueda\">"));
    }

    // Files that say nothing of their charset are read as what their bytes
    // are, not as UTF-8.
    void undeclaredCharsetsAreDetected_data() {
        // Each row gives the tool's options, the fixture file, and text that the output must
        // contain once the input is decoded correctly.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows-1251 page") << QStringList{"-d", "rus-ukr"} << "undeclared-cp1251.html"
                                           << "<title>Новини</title>";
        QTest::newRow("latin-1 text") << QStringList{"-d", "spa-eng", "--text"} << "undeclared-latin1.txt"
                                      << "The boy is in the house.";
    }
    void undeclaredCharsetsAreDetected() {
        QFETCH(QStringList, args);
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The fixture is appended as the input and "-" as the output, so the translation comes
        // back on standard output.
        const CRun r =
            Tool(args << QStringLiteral(LINGWIN_MT_TEST_DATA "/") + fixture << "-", dir.filePath("data"));
        QCOMPARE(r.exitCode, 0);
        const QString out = QString::fromUtf8(r.out);
        // A replacement character in the output would mean some bytes were decoded in the wrong
        // charset; the output is printed on failure.
        QVERIFY2(out.contains(expected) && !out.contains(QChar::ReplacementCharacter), qPrintable(out));
    }

    void listsDirections() {
        QTemporaryDir dir;
        // Listing needs no direction, and the temporary folder serves directly as the data folder.
        const CRun r = Tool({"--list"}, dir.path());
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        // Each line is an id with eight hex digits, the pair code, and the pair's names in
        // Russian. The upper four digits are fixed per pair and the lower four may be anything.
        QVERIFY(lines.contains(
            QRegularExpression(QStringLiteral("^0x0001[0-9A-F]{4} eng-spa Английский - Испанский$"))));
        QVERIFY(lines.contains(
            QRegularExpression(QStringLiteral("^0x0002[0-9A-F]{4} bel-rus Белорусский - Русский$"))));
    }

    // Several processes starting at once on fresh data agree on every id.
    void concurrentProcessesAgreeOnIds() {
        // All four processes share one fresh data folder, so any ids they create are made at the
        // same time.
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> procs;
        // The processes are all started before any is waited for, so their work overlaps.
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LINGWIN_DATA_DIR", dir.path());
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(LINGWIN_TRANSLATE_TOOL), {"--list"});
            procs.push_back(std::move(p));
        }
        QByteArray first;
        // Every output must match the first one byte for byte; a mismatch means the processes did
        // not agree on the ids.
        for (auto& p : procs) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
            const QByteArray out = p->readAllStandardOutput();
            QVERIFY(!out.isEmpty());
            if (first.isEmpty())
                first = out;
            QCOMPARE(out, first);
        }
        // Cutting each line at its first space leaves only the ids; the set size equals the line
        // count only when no id repeats.
        const QStringList ids = QString::fromUtf8(first)
                                    .split('\n', Qt::SkipEmptyParts)
                                    .replaceInStrings(QRegularExpression(" .*"), QString());
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }

    void batchGivesWhatSingleRunsGive() {
        QTemporaryDir dir;
        // The second text has a blank line inside it; "zzqx" is a word the engine does not know.
        const QStringList texts = {"The dog sleeps.", "My house is big.\n\nIt has a garden.",
                                   "Good morning, zzqx!"};
        QStringList inputs;
        for (int i = 0; i < texts.size(); ++i) {
            inputs << dir.filePath(QStringLiteral("in%1.txt").arg(i));
            WriteAll(inputs.last(), texts[i].toUtf8());
        }
        // With --out-dir, each input is written under its own base name, so in0.txt becomes
        // out/in0.txt.
        const CRun batch =
            Tool(QStringList{"-d", "eng-spa", "--text", "--out-dir", dir.filePath("out")} + inputs,
                 dir.filePath("data"));
        QCOMPARE(batch.exitCode, 0);
        for (int i = 0; i < texts.size(); ++i) {
            // Each single run reads the same text from standard input and writes to standard
            // output.
            const CRun single =
                Tool({"-d", "eng-spa", "--text", "-", "-"}, dir.filePath("data"), texts[i].toUtf8());
            QCOMPARE(single.exitCode, 0);
            QVERIFY(!single.out.isEmpty());
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("out/in%1.txt").arg(i))), single.out);
        }
        // Apertium in plain text mode is the reference for the text with the blank line, compared
        // after marks and surrounding space are removed.
        const CRun apertium = Run("apertium", {"eng-spa"}, dir.path(), texts[1].toUtf8());
        QCOMPARE(WithoutMarks(ReadAll(dir.filePath("out/in1.txt"))).trimmed(),
                 WithoutMarks(apertium.out).trimmed());
    }

    void unknownWordsGoToAFile() {
        QTemporaryDir dir;
        // "0x" + number(0x10000, 16) gives "0x10000", an id in the listed form that names no
        // direction.
        const CRun r = Tool({"-d", "0x" + QByteArray::number(0x10000, 16), "--text", "--unknown",
                             dir.filePath("u.txt"), "-", "-"},
                            dir.filePath("data"));
        // An id that names no direction is refused.
        QVERIFY(r.exitCode != 0);
        const CRun ok = Tool({"-d", "eng-spa", "--text", "--unknown", dir.filePath("u.txt"), "-", "-"},
                             dir.filePath("data"), "blorp and zzqx and blorp");
        QCOMPARE(ok.exitCode, 0);
        // Unknown words are listed once each in the order first met: "blorp" comes twice in the
        // input and appears once.
        QCOMPARE(ReadAll(dir.filePath("u.txt")), QByteArray("blorp\nzzqx\n"));
    }

    // Killed outright, the program leaves no stage of its pipeline behind.
    void noStageOutlivesAKilledProgram() {
        CFakeEngineHome home;
        QDir(home.DataDir()).mkpath("modes");
        // Two copies of the fake stage are piped together, so the pipeline has at least two child
        // processes to track.
        WriteAll(home.DataDir() + "/modes/aaa-bbb.mode",
                 "'" + home.Stage().toUtf8() + "' | '" + home.Stage().toUtf8() + "'\n");
        WriteAll(home.Path("in.html"), "<p>SWALLOW</p>");
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_DATA_DIR", home.DataDir());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(LINGWIN_TRANSLATE_TOOL),
                   {"-d", "aaa-bbb", home.Path("in.html"), home.Path("out.html")});
        QVERIFY(tool.waitForStarted());
        // Finds processes whose command line contains the stage path, whichever process started
        // them.
        auto stages = [&] {
            QList<int> pids;
            for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
                bool isPid = false;
                const int pid = entry.toInt(&isPid);
                if (isPid && ReadAll("/proc/" + entry + "/cmdline").contains(home.Stage().toUtf8()))
                    pids << pid;
            }
            return pids;
        };
        // Waits until both stages are running before the tool is killed.
        QTRY_VERIFY_WITH_TIMEOUT(stages().size() >= 2, 20000);
        // The pids are saved now, as the later scan by command line would no longer find them.
        const QList<int> pids = stages();
        ::kill(pid_t(tool.processId()), SIGKILL);
        QVERIFY(tool.waitForFinished());
        // SIGKILL cannot be caught by the tool, so the stages must go away without any help from
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(stages().isEmpty(), 30000);
        // Each saved pid must stop existing, not only stop matching the stage command line.
        for (int pid : pids)
            QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 30000);
        // A run killed partway must leave no output file.
        QVERIFY(!QFile::exists(home.Path("out.html")));
    }

    // Each row pairs a kind of target with the exit code expected.
    void outputGoesToWhatThePathNames_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("new file") << int(Target::NewFile) << 0;
        QTest::newRow("existing file, mode 0640") << int(Target::ExistingFile) << 0;
        QTest::newRow("file with mode 0644 and a hard link") << int(Target::HardLinkedFile) << 0;
        QTest::newRow("symlink to a file") << int(Target::SymlinkToFile) << 0;
        QTest::newRow("symlink to no file yet") << int(Target::DanglingSymlink) << 0;
        QTest::newRow("FIFO with a reader") << int(Target::FifoWithReader) << 0;
        // /dev/full takes every write with an error, so these rows must fail with exit code 1.
        QTest::newRow("symlink to /dev/full") << int(Target::SymlinkToDevFull) << 1;
        QTest::newRow("- into a pipe") << int(Target::Stdout) << 0;
        QTest::newRow("- into /dev/full") << int(Target::StdoutIntoDevFull) << 1;
        QTest::newRow("/dev/fd/1") << int(Target::OwnDescriptor) << 0;
    }
    // Checks where the output goes, the file modes and links kept, and that no stray file is left
    // beside the target.
    void outputGoesToWhatThePathNames() {
        QFETCH(int, target);
        QFETCH(int, exitCode);
        const auto kind = Target(target);
        CFakePairHome home;
        // The fake pair upper-cases its input, so the expected translation is just text.toUpper().
        const QByteArray text = "some text to translate\nand a second line\n";
        const QByteArray translated = text.toUpper();
        WriteAll(home.Path("in.txt"), text);
        const QString file = home.Path("out.txt"), link = home.Path("out.lnk");
        QString out = file, stdoutFile;
        QProcess reader;
        switch (kind) {
        case Target::NewFile:
            break;
        case Target::ExistingFile:
            WriteAll(file, "old");
            QVERIFY(QFile::setPermissions(file, ModeBits(0640)));
            break;
        case Target::HardLinkedFile:
            WriteAll(file, "old");
            QVERIFY(QFile::setPermissions(file, ModeBits(0644)));
            QCOMPARE(::link(QFile::encodeName(file).constData(),
                            QFile::encodeName(home.Path("other.txt")).constData()),
                     0);
            break;
        case Target::SymlinkToFile:
            WriteAll(file, "old");
            QVERIFY(QFile::setPermissions(file, ModeBits(0644)));
            QCOMPARE(::symlink("out.txt", QFile::encodeName(link).constData()), 0);
            out = link;
            break;
        case Target::DanglingSymlink:
            QCOMPARE(::symlink("out.txt", QFile::encodeName(link).constData()), 0);
            out = link;
            break;
        case Target::FifoWithReader:
            out = home.Path("out.fifo");
            QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
            reader.start("cat", {out});
            QVERIFY(reader.waitForStarted());
            break;
        case Target::SymlinkToDevFull:
            QCOMPARE(::symlink("/dev/full", QFile::encodeName(link).constData()), 0);
            out = link;
            break;
        case Target::Stdout:
            out = "-";
            break;
        case Target::StdoutIntoDevFull:
            out = "-";
            stdoutFile = "/dev/full";
            break;
        case Target::OwnDescriptor:
            out = "/dev/fd/1";
            break;
        }
        // umask can only be read by setting it, so it is set and at once put back to the value it
        // returned.
        const int umaskNow = ::umask(022);
        ::umask(mode_t(umaskNow));

        // The second empty argument means no standard input at all; stdoutFile sends standard
        // output to /dev/full for that row.
        const CRun r =
            Tool({"-d", "aaa-bbb", "--text", home.Path("in.txt"), out}, home.DataDir(), {}, stdoutFile);
        // On failure, exactly one message line with the tool's name first; on success, nothing on
        // standard error.
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode != 0) {
            QVERIFY(r.err.startsWith("lingwin-translate: "));
            QCOMPARE(r.err.count('\n'), 1);
        } else {
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        }
        // Only "-" and "/dev/fd/1" land in the captured output. With /dev/full as standard output
        // nothing is captured, so the comparison with an empty array holds there as well.
        const bool toStdout = kind == Target::Stdout || kind == Target::OwnDescriptor;
        QCOMPARE(r.out, toStdout ? translated : QByteArray());

        switch (kind) {
        case Target::NewFile:
            QCOMPARE(ReadAll(file), translated);
            // A new file takes 0666 less the umask; with umask 022 that is 0644.
            QCOMPARE(FileMode(file), 0666 & ~umaskNow);
            break;
        case Target::ExistingFile:
            QCOMPARE(ReadAll(file), translated);
            QCOMPARE(FileMode(file), 0640);
            break;
        // Both names must show the translation and still share one inode with a link count of 2,
        // so the file was written in place, not swapped for a new one.
        case Target::HardLinkedFile: {
            QCOMPARE(ReadAll(file), translated);
            QCOMPARE(ReadAll(home.Path("other.txt")), translated);
            QCOMPARE(FileMode(file), 0644);
            struct stat a {
            }, b{};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &a), 0);
            QCOMPARE(::stat(QFile::encodeName(home.Path("other.txt")).constData(), &b), 0);
            QCOMPARE(a.st_ino, b.st_ino);
            QCOMPARE(int(a.st_nlink), 2);
            break;
        }
        case Target::SymlinkToFile:
        case Target::DanglingSymlink:
            // The link must still be a link to out.txt, with the text written through it.
            // symLinkTarget gives an absolute path, which is why it equals file.
            QCOMPARE(QFileInfo(link).symLinkTarget(), file);
            QCOMPARE(ReadAll(file), translated);
            if (kind == Target::SymlinkToFile)
                QCOMPARE(FileMode(file), 0644);
            break;
        case Target::FifoWithReader:
            // The reader got it all and the end of it; the FIFO is still one.
            QVERIFY(reader.waitForFinished(30000));
            QCOMPARE(reader.readAllStandardOutput(), translated);
            // The FIFO must remain a FIFO and not be turned into a regular file.
            QVERIFY(QFileInfo(out).exists() && !QFileInfo(out).isFile());
            break;
        case Target::SymlinkToDevFull:
            QCOMPARE(QFileInfo(link).symLinkTarget(), QStringLiteral("/dev/full"));
            break;
        case Target::Stdout:
        case Target::StdoutIntoDevFull:
        case Target::OwnDescriptor:
            break;
        }
        // A cat still waiting on the FIFO is stopped here, so it does not outlive the test.
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished();
        }
        // Nothing else appeared beside the target.
        QStringList expected = {"data", "fakestage.py", "in.txt", "modes"};
        // The home's own entries are always expected; each other entry is added only when this
        // case should have made or kept it.
        if (QFile::exists(file))
            expected << "out.txt";
        if (QFileInfo(link).isSymLink())
            expected << "out.lnk";
        if (kind == Target::FifoWithReader)
            expected << "out.fifo";
        if (kind == Target::HardLinkedFile)
            expected << "other.txt";
        expected.sort();
        // Hidden and system entries are listed too, so a leftover temporary file or FIFO of any
        // kind fails the test.
        QCOMPARE(
            QDir(home.Path("."))
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            expected);
    }

    // The unknown-words list is written the same way as the translation.
    void unknownWordsListGoesToWhatThePathNames() {
        CFakeEngineHome home;
        WriteAll(home.Path("in.txt"), "The blorp sleeps.");
        // "full" points at /dev/full; "list.lnk" points at a list.txt that does not exist yet.
        QCOMPARE(::symlink("/dev/full", QFile::encodeName(home.Path("full")).constData()), 0);
        QCOMPARE(::symlink("list.txt", QFile::encodeName(home.Path("list.lnk")).constData()), 0);
        CRun r = Tool({"-d", "eng-spa", "--text", "--unknown", home.Path("full"), home.Path("in.txt"), "-"},
                      home.DataDir());
        // A list that cannot be written fails the run, and the link to /dev/full is left as a
        // link.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QFileInfo(home.Path("full")).symLinkTarget(), QStringLiteral("/dev/full"));
        r = Tool({"-d", "eng-spa", "--text", "--unknown", home.Path("list.lnk"), home.Path("in.txt"), "-"},
                 home.DataDir());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QFileInfo(home.Path("list.lnk")).symLinkTarget(), home.Path("list.txt"));
        // The list goes through the dangling link into list.txt, and the link stays.
        QCOMPARE(ReadAll(home.Path("list.txt")), QByteArray("blorp\n"));
    }

    // Two inputs of one name, or an output over an input of the batch: refused
    // before anything is translated.
    void outDirClashesAreRefused_data() {
        // The named column holds the text the single error line must contain.
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("outDir");
        QTest::addColumn<QString>("named");
        QTest::newRow("same name in two folders") << QStringList{"a/p.txt", "b/p.txt"} << "out"
                                                  << "a/p.txt";
        // The second path leads to the same file as the first by way of "..", and the clash must
        // still be found.
        QTest::newRow("same file twice") << QStringList{"a/p.txt", "a/../a/p.txt"} << "out"
                                         << "a/p.txt";
        // With --out-dir a, input a/p.txt would have its output written over itself.
        QTest::newRow("output over its own input") << QStringList{"a/p.txt", "b/q.txt"} << "a"
                                                   << "a/p.txt";
        // The output for a/q.txt would be b/q.txt, which is a later input of the same batch.
        QTest::newRow("output over a later input") << QStringList{"a/q.txt", "b/q.txt", "b/p.txt"} << "b"
                                                   << "b/q.txt";
        // Standard input has no file name to write under, so a batch containing "-" is refused.
        QTest::newRow("standard input") << QStringList{"a/p.txt", "-"} << "out"
                                        << "standard input";
    }
    void outDirClashesAreRefused() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, outDir);
        QFETCH(QString, named);
        CFakePairHome home;
        QDir(home.Path(".")).mkpath("a");
        QDir(home.Path(".")).mkpath("b");
        const QStringList all = {"a/p.txt", "a/q.txt", "b/p.txt", "b/q.txt"};
        for (const QString& f : all)
            WriteAll(home.Path(f), "text of " + f.toLatin1());
        QStringList args = {"-d", "aaa-bbb", "--text", "--out-dir", home.Path(outDir)};
        for (const QString& f : inputs)
            args << (f == "-" ? f : home.Path(f));
        // Standard input is given, so a refusal does not come from the tool waiting for input.
        const CRun r = Tool(args, home.DataDir(), "text");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(named.toUtf8()), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
        // Every fixture must still hold its own text, so nothing was translated over it.
        for (const QString& f : all)
            QCOMPARE(ReadAll(home.Path(f)), "text of " + f.toLatin1());
        // The output folder may be created, but it must hold nothing.
        QVERIFY(!QFile::exists(home.Path("out")) || QDir(home.Path("out")).isEmpty());
    }

    // A bad file in a batch is named; the others are still translated.
    void batchGoesOnPastABadFile() {
        CFakePairHome home;
        // folder.txt is a directory, a second kind of bad input beside the missing file.
        QDir(home.Path(".")).mkpath("in/folder.txt");
        WriteAll(home.Path("in/one.txt"), "first file");
        WriteAll(home.Path("in/three.txt"), "third file");
        const CRun r =
            Tool({"-d", "aaa-bbb", "--text", "--out-dir", home.Path("out"), home.Path("in/one.txt"),
                  home.Path("in/missing.txt"), home.Path("in/folder.txt"), home.Path("in/three.txt")},
                 home.DataDir());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(ReadAll(home.Path("out/one.txt")), QByteArray("FIRST FILE"));
        QCOMPARE(ReadAll(home.Path("out/three.txt")), QByteArray("THIRD FILE"));
        // One line per bad input, in the order given, each starting with the tool's name and that
        // input's path.
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("lingwin-translate: " + home.Path("in/missing.txt").toUtf8()), lines[0]);
        QVERIFY2(lines[1].startsWith("lingwin-translate: " + home.Path("in/folder.txt").toUtf8()), lines[1]);
        // Only the good inputs get outputs; nothing is made for the bad ones.
        QCOMPARE(QDir(home.Path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"one.txt", "three.txt"}));
    }

    // Runs that succeed, fail or are cut short leave the temporary folder
    // as they found it.
    void nothingIsLeftInTheTemporaryFolder() {
        CFakePairHome home;
        // TMPDIR points at this folder, so anything the tool leaves there can be seen.
        const QString tmp = home.Path("tmp");
        QVERIFY(QDir().mkpath(tmp));
        WriteAll(home.Path("in.txt"), "plain words");
        // 7919 is odd, so i * 7919 modulo 256 passes through all 256 byte values every 256 steps.
        // The 4096 bytes hold each value 16 times, zero included.
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 7919) & 0xFF);
        WriteAll(home.Path("binary.txt"), binary);
        // The runs cover success from a file and from standard input, binary input, a missing
        // input, an output folder that does not exist, and a batch with a missing file.
        const QList<QStringList> runs = {
            {"--text", home.Path("in.txt"), "-"},
            {"--text", "-", "-"},
            {"--text", home.Path("binary.txt"), home.Path("out.txt")},
            {"--text", home.Path("missing.txt"), "-"},
            {"--text", "-", home.Path("no/such/folder/out.txt")},
            {"--text", "--out-dir", home.Path("outdir"), home.Path("in.txt"), home.Path("missing.txt")},
        };
        // Exit codes are not checked here; only the state of the temporary folder is.
        for (const QStringList& args : runs)
            Tool(QStringList{"-d", "aaa-bbb"} + args, home.DataDir(), "words from standard input", {}, tmp);
        // Ended by a signal while the pipeline works on the text.
        for (const int sig : {SIGTERM, SIGINT, SIGKILL}) {
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LINGWIN_DATA_DIR", home.DataDir());
            env.insert("TMPDIR", tmp);
            tool.setProcessEnvironment(env);
            tool.start(QStringLiteral(LINGWIN_TRANSLATE_TOOL), {"-d", "aaa-bbb", "--text", "-", "-"});
            QVERIFY(tool.waitForStarted());
            tool.write("please SWALLOW this");
            tool.closeWriteChannel();
            // Sending the signal only after the tool has a child makes it arrive while the
            // pipeline is running.
            QTRY_VERIFY_WITH_TIMEOUT(ChildrenOf(tool.processId()) > 0, 20000);
            ::kill(pid_t(tool.processId()), sig);
            QVERIFY(tool.waitForFinished());
        }
        // Hidden and system entries count too, so the folder must be fully empty.
        QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // More tags and classes to leave untranslated, as the options sheet
    // gives them to the window's translator.
    void keptTagsAndClassesStayAsWritten() {
        QTemporaryDir dir;
        // The meta tag declares UTF-8 for the page; the second paragraph has two classes, and only
        // "literal" is asked to be kept.
        const QByteArray page = "<meta charset=\"utf-8\"><p>The house is <output>old</output>.</p>"
                                "<p class=\"x literal\">The old house.</p>";
        const CRun plain = Tool({"-d", "eng-spa", "-", "-"}, dir.filePath("data"), page);
        QCOMPARE(plain.exitCode, 0);
        // Without the options, both the output element and the class "literal" are translated.
        QVERIFY2(!plain.out.contains(">old<") && !plain.out.contains("The old house"), plain.out.constData());
        // The tag name is given in upper case and still matches <output>; the class list is split
        // at commas with spaces allowed, and "other" matches nothing.
        const CRun kept = Tool({"-d", "eng-spa", "--keep-tags", "OUTPUT", "--keep-classes", "other, literal", "-", "-"},
                               dir.filePath("data"), page);
        QCOMPARE(kept.exitCode, 0);
        QVERIFY2(kept.out.contains("<output>old</output>"), kept.out.constData());
        QVERIFY2(kept.out.contains("<p class=\"x literal\">The old house.</p>"), kept.out.constData());
        // "casa" shows the text outside the kept parts is still translated.
        QVERIFY2(kept.out.contains("casa"), kept.out.constData());
        QVERIFY(kept.err.isEmpty());
    }

    void failuresGiveOneLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("unknown direction") << QStringList{"-d", "xxx-yyy", "-", "-"};
        QTest::newRow("missing input") << QStringList{"-d", "eng-spa", "/nonexistent/in.html", "-"};
        QTest::newRow("unknown template") << QStringList{"-d", "eng-spa", "-t", "Нет такой", "-", "-"};
        QTest::newRow("unknown option") << QStringList{"-d", "eng-spa", "--frobnicate", "-", "-"};
        QTest::newRow("one file only") << QStringList{"-d", "eng-spa", "-"};
        QTest::newRow("not a tag name") << QStringList{"-d", "eng-spa", "--keep-tags", "samp <b>", "-", "-"};
        QTest::newRow("not a class name") << QStringList{"-d", "eng-spa", "--keep-classes", ".literal", "-", "-"};
    }
    void failuresGiveOneLine() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // The folder is used directly as the data folder, and "text" is given as input so no row
        // waits on standard input.
        const CRun r = Tool(args, dir.path(), "text");
        QVERIFY(r.exitCode > 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("lingwin-translate: "));
        // Every failure, usage errors included, gives exactly one line on standard error and
        // nothing on standard output.
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestLingwinTranslate)
#include "test_lingwin_translate.moc"
