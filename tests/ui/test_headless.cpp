#include "helpers/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// `lingwin --headless --save-translated` as a script would run it.
class TestHeadless : public QObject {
    Q_OBJECT

    CTestHttpServer m_server;
    CTestHttpServer m_other;

    static QString Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Runs the program headless with `args` in `dir`, while this process serves pages.
    static bool RunHeadless(const QTemporaryDir& dir, const QStringList& args, QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
        env.insert("LINGWIN_DATA_DIR", dir.filePath("data"));
        env.insert("LINGWIN_CACHE_DIR", dir.filePath("cache"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/lingwin", QStringList{"--headless"} + args);
        return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000);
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
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
        env.insert("LINGWIN_DATA_DIR", dir.filePath("data"));
        env.insert("LINGWIN_CACHE_DIR", dir.filePath("cache"));
        p.setProcessEnvironment(env);
        const QString out = dir.filePath("out");
        p.start(QCoreApplication::applicationDirPath() + "/lingwin",
                {"--headless", "--direction", "eng-spa", "--save-translated", out, m_server.Url("/top.html"),
                 m_server.Url("/nowhere.html")});
        // The servers live in this process: keep serving while the program works.
        QVERIFY(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 120000));
        const QString lines = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1); // one address failed
        QVERIFY2(lines.contains("translated " + m_server.Url("/top.html") + " -> "), qPrintable(lines));
        QVERIFY2(lines.contains("failed " + m_server.Url("/nowhere.html")), qPrintable(lines));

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
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
