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

private Q_SLOTS:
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
