#include "helpers/TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <signal.h>

// `lingwin --headless --save-translated` as a script would run it.
class TestHeadless : public QObject {
    Q_OBJECT

    CTestHttpServer m_server;
    CTestHttpServer m_other;

    static QString Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The program's settings, data and caches, all kept in `dir`.
    static QProcessEnvironment Environment(const QTemporaryDir& dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
        env.insert("LINGWIN_DATA_DIR", dir.filePath("data"));
        env.insert("LINGWIN_CACHE_DIR", dir.filePath("cache"));
        return env;
    }

    // Runs the program headless with `args` in `dir`, while this process serves pages.
    static bool RunHeadless(const QTemporaryDir& dir, const QStringList& args, QProcess& p) {
        p.setProcessEnvironment(Environment(dir));
        p.start(QCoreApplication::applicationDirPath() + "/lingwin", QStringList{"--headless"} + args);
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000);
    }

    struct Result {
        bool finished = false;
        int code = -1;
        QString lines;
    };

    // One headless run over `addresses`, with its own settings and caches
    // in `dir`; `marker` goes into the environment of every process it starts.
    static Result Run(const QTemporaryDir& dir, const QStringList& addresses, const QString& marker = {}) {
        QProcess p;
        QProcessEnvironment env = Environment(dir);
        if (!marker.isEmpty())
            env.insert("LINGWIN_TEST_MARKER", marker);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/lingwin",
                QStringList{"--headless", "--direction", "eng-spa", "--save-translated", dir.filePath("out")} + addresses);
        Result r;
        // The servers live in this process: keep serving while the program works.
        r.finished = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 170000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.code = p.exitCode();
        r.lines = QString::fromUtf8(p.readAllStandardOutput());
        return r;
    }

    // Copies of the program whose environment carries `marker` (the browser
    // engine's helpers of a run that just ended may still be going away).
    static QList<int> Marked(const QString& marker) {
        const QString program = QFileInfo(QCoreApplication::applicationDirPath() + "/lingwin").canonicalFilePath();
        QList<int> found;
        const QByteArray needle = "LINGWIN_TEST_MARKER=" + marker.toUtf8();
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const int pid = entry.toInt(&number);
            QFile environ("/proc/" + entry + "/environ");
            if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == program &&
                environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(needle))
                found.append(pid);
        }
        return found;
    }

    // A page of frames as API manuals make them: the script of the top page
    // picks the right frame's page from the query of its address.
    static const QByteArray kFrameIndex;
    static void WriteFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void SetManual(const QString& folder) {
        const QList<QPair<QByteArray, QByteArray>> pages = {
            {"/doc/index.html", kFrameIndex},
            {"/doc/script.js", "var loaded = true;"},
            {"/doc/overview-frame.html", "<!DOCTYPE html><html><body><p>The packages are listed here.</p>"
                                         "<a href='some/package-frame.html' target='packageFrame'>some</a></body></html>"},
            {"/doc/allclasses-frame.html", "<!DOCTYPE html><html><body><p>All the classes are here.</p>"
                                           "<a href='some/Class.html' target='classFrame'>Class</a></body></html>"},
            {"/doc/overview-summary.html", "<!DOCTYPE html><html><body><p>The overview of the old library.</p></body></html>"},
            {"/doc/some/Class.html", "<!DOCTYPE html><html><body><p>The black cat is a class.</p></body></html>"},
            {"/doc/some/Other.html", "<!DOCTYPE html><html><body><p>The big dog is another class.</p></body></html>"},
        };
        for (const auto& [path, body] : pages) {
            m_server.SetPage(path, body, path.endsWith(".js") ? "text/javascript" : "text/html; charset=utf-8");
            WriteFile(folder + QString::fromUtf8(path), body);
        }
    }

private Q_SLOTS:
    // Text a page's script adds at load, after a timer and after a fetch is
    // in the saved translation, translated, and the saved page runs nothing.
    void scriptBuiltPages() {
        const QByteArray head = "<html><body><h1>The house is big.</h1><script>function add(text) {"
                                " var p = document.createElement('p'); p.textContent = text; document.body.appendChild(p); }\n";
        m_server.SetPage("/words.txt", "The dog is sleeping.", "text/plain; charset=utf-8");
        m_server.SetPage("/load.html", head + "add('The dog is sleeping.');</script></body></html>");
        m_server.SetPage("/timer.html", head + "setTimeout(function () { add('The dog is sleeping.'); }, 300);"
                                               "</script></body></html>");
        m_server.SetPage("/fetch.html", head + "fetch('/words.txt').then(function (r) { return r.text(); }).then(add);"
                                               "</script></body></html>");
        QTemporaryDir dir;
        QProcess p;
        const QString out = dir.filePath("out");
        QVERIFY(RunHeadless(dir,
                            {"--direction", "eng-spa", "--settle", "400", "--save-translated", out,
                             m_server.Url("/load.html"), m_server.Url("/timer.html"), m_server.Url("/fetch.html")},
                            p));
        const QString lines = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        for (int i = 1; i <= 3; ++i) {
            const QString saved = Read(out + QStringLiteral("/page%1.html").arg(i));
            QVERIFY2(saved.contains("casa") && saved.contains("perro"), qPrintable(lines + saved));
            QVERIFY2(!saved.contains("house") && !saved.contains("sleeping"), qPrintable(saved));
            QVERIFY2(!saved.contains("createElement") && !saved.contains("fetch("), qPrintable(saved));
        }
    }

    void threeFramesOneFromElsewhere() {
        m_server.SetPage("/top.html", "<html><head><title>Top</title></head><body><p>The house is big.</p>"
                                      "<iframe src='/a.html'></iframe><iframe src='/b.html'></iframe><iframe src='" +
                                          m_other.Url("/c.html").toUtf8() + "'></iframe></body></html>");
        m_server.SetPage("/a.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        m_server.SetPage("/b.html", "<html><body><p>The cat is black.</p></body></html>");
        m_other.SetPage("/c.html", "<html><body><p>The car is red.</p></body></html>");

        QTemporaryDir dir;
        const QString out = dir.filePath("out");
        const Result run = Run(dir, {m_server.Url("/top.html"), m_server.Url("/nowhere.html")});
        QVERIFY(run.finished);
        const QString& lines = run.lines;
        QCOMPARE(run.code, 1); // one address failed
        QVERIFY2(lines.contains("translated " + m_server.Url("/top.html") + " -> "), qPrintable(lines));
        QVERIFY2(lines.contains("failed " + m_server.Url("/nowhere.html")), qPrintable(lines));
        // The line says that a part of the page is not translated.
        QVERIFY2(lines.contains(QRegularExpression("translated \\S+/top.html -> \\S+page1.html, "
                                                   "1 frame of another origin left\n")),
                 qPrintable(lines));

        const QString top = Read(out + "/page1.html");
        QVERIFY(top.contains("casa"));
        // The same-origin frames were saved beside the page and point at their files.
        QVERIFY(top.contains("page1-f0.html"));
        QVERIFY(top.contains("page1-f1.html"));
        QVERIFY(Read(out + "/page1-f0.html").contains("perro"));
        QVERIFY(Read(out + "/page1-f1.html").contains("gato"));
        // The frame from elsewhere keeps its own address and is not saved.
        QVERIFY(top.contains(m_other.Url("/c.html")));
        QVERIFY(!QFile::exists(out + "/page1-f2.html"));
    }

    // The frames' pages chosen by the top page's script, from a server and
    // from files, one page after the other in one run: every one of them is
    // translated whole, with the chosen page in its frame.
    void framePagesChosenByScriptTwentyTimes() {
        QTemporaryDir dir;
        SetManual(dir.filePath("files"));
        QStringList addresses;
        QStringList expected;
        for (int i = 0; i < 20; ++i) {
            const QString page = i % 4 < 2 ? "some/Class.html" : "some/Other.html";
            addresses << (i % 2 ? QUrl::fromLocalFile(dir.filePath("files/doc/index.html")).toString()
                                : m_server.Url("/doc/index.html")) +
                             "?" + page;
            expected << (page == "some/Class.html" ? "gato" : "perro");
        }
        const Result run = Run(dir, addresses);
        QVERIFY(run.finished);
        QVERIFY2(run.code == 0, qPrintable(run.lines));
        for (int i = 0; i < 20; ++i) {
            const QString base = dir.filePath("out/page%1").arg(i + 1);
            QVERIFY2(run.lines.contains("translated " + addresses[i] + " -> " + base + ".html\n"), qPrintable(run.lines));
            const QString top = Read(base + ".html");
            for (int frame = 0; frame < 3; ++frame)
                QVERIFY2(top.contains(QString("page%1-f%2.html").arg(i + 1).arg(frame)), qPrintable(top));
            QVERIFY(Read(base + "-f0.html").contains("listados"));
            QVERIFY(Read(base + "-f1.html").contains("clases"));
            QVERIFY2(Read(base + "-f2.html").contains(expected[i]), qPrintable(QString::number(i) + Read(base + "-f2.html")));
        }
    }

    // Pages that once came out wrong or cut off, or that try to do more than
    // show themselves, in one run.
    void hostilePages() {
        // Written by a script, the translated page waits for its external
        // script: saved before that arrives it was cut off after it.
        m_server.SetPage("/slow.js", "var slow = 1;", "text/javascript", 1500);
        m_server.SetPage("/slow.html", "<html><head><title>Slow</title><script src='/slow.js'></script></head>"
                                       "<body onload='document.title = 1'><p>The dog is sleeping.</p>"
                                       "<a href='javascript:alert(1)'>The house</a></body></html>");
        // Its own public and system ids decide how the saved copy is laid out.
        const QByteArray doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                   "\"http://www.w3.org/TR/html4/loose.dtd\">";
        m_server.SetPage("/old.html", doctype + "\n<html><body><p>The cat is black.</p>"
                                                "<iframe src='/old-frame.html'></iframe></body></html>");
        m_server.SetPage("/old-frame.html", doctype + "<html><body><p>The car is red.</p></body></html>");
        m_server.SetPage("/self.html", "<html><body><p>The house is big.</p><iframe src='/self.html'></iframe></body></html>");
        // Windows asked for by the page itself, never by a user.
        m_server.SetPage("/opener.html", "<html><body><p>The old library is open.</p>"
                                         "<a id='a' href='/self.html' target='_blank'>x</a><script>"
                                         "for (var i = 0; i < 3; i++) window.open('/self.html?' + i);"
                                         "document.getElementById('a').click();"
                                         "setTimeout(function () { window.open('/self.html?late'); }, 300);"
                                         "</script></body></html>");
        QTemporaryDir dir;
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QStringList addresses = {m_server.Url("/slow.html"), m_server.Url("/old.html"), m_server.Url("/self.html"),
                                       m_server.Url("/opener.html")};
        const Result run = Run(dir, addresses, marker);
        // Whatever the run started is still there when it has ended.
        const QList<int> started = Marked(marker);
        QStringList names;
        for (int pid : started) {
            QFile command(QString("/proc/%1/cmdline").arg(pid));
            command.open(QIODevice::ReadOnly);
            names << QString::fromUtf8(command.readAll().replace('\0', ' '));
            ::kill(pid, SIGKILL);
        }
        QVERIFY(run.finished);
        QVERIFY2(run.lines.count("translated ") == 4 && run.code == 0, qPrintable(run.lines));
        QVERIFY2(started.isEmpty(), qPrintable(names.join('\n')));
        QCOMPARE(m_server.CountRequests("GET", "/self.html?"), 0);

        const QString slow = Read(dir.filePath("out/page1.html"));
        QVERIFY2(slow.contains("perro"), qPrintable(slow));
        // A saved copy runs nothing when it is opened.
        for (const QString& name : QDir(dir.filePath("out")).entryList(QDir::Files)) {
            const QString saved = Read(dir.filePath("out/" + name));
            QVERIFY2(!saved.contains("<script", Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(!saved.contains("onload", Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(!saved.contains("javascript:", Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(saved.contains("script-src 'none'"), qPrintable(name));
        }

        for (const char* name : {"page2.html", "page2-f0.html"}) {
            const QString saved = Read(dir.filePath("out/") + QString::fromLatin1(name));
            QVERIFY2(saved.startsWith(QString::fromUtf8(doctype)), qPrintable(saved.left(200)));
        }
        QVERIFY(Read(dir.filePath("out/page2.html")).contains("gato"));
        QVERIFY(Read(dir.filePath("out/page2-f0.html")).contains("coche"));
        QVERIFY(Read(dir.filePath("out/page3.html")).contains("casa"));
    }

    // The translation pane's own load of the page fails after the source
    // pane's worked: the run says so in time, it does not wait for its cap.
    void translationPaneCannotLoadThePage() {
        m_server.SetPage("/once.html", "<html><body><p>The dog is sleeping.</p></body></html>");
        m_server.SetAnswerLimit("/once.html", 1);
        QTemporaryDir dir;
        const Result run = Run(dir, {m_server.Url("/once.html")});
        QVERIFY(run.finished);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.lines.startsWith("failed " + m_server.Url("/once.html") + ": "), qPrintable(run.lines));
    }
};

const QByteArray TestHeadless::kFrameIndex = R"HTML(<!DOCTYPE html>
<html><head><title>Overview</title>
<script src="script.js"></script>
<script>
var targetPage = "" + window.location.search;
if (targetPage != "" && targetPage != "undefined") targetPage = targetPage.substring(1);
function loadFrames() {
  if (targetPage != "" && targetPage != "undefined") top.classFrame.location = top.targetPage;
}
</script>
</head>
<body onload="loadFrames()">
<div><iframe name="packageListFrame" src="overview-frame.html"></iframe></div>
<div><iframe name="packageFrame" src="allclasses-frame.html"></iframe></div>
<div><iframe name="classFrame" src="overview-summary.html"></iframe></div>
<noscript><div>JavaScript is disabled on your browser.</div></noscript>
</body></html>
)HTML";

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
