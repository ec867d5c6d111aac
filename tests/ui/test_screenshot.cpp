#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program run as a person would, without a display: it must show the
// example page in both panes with its bars, and save that picture.
class TestScreenshot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenshotOfTheExamplePage() {
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LINGWIN_USER_HIVE", dir.filePath("user.reg"));
        env.insert("LINGWIN_SYSTEM_HIVE", dir.filePath("system.reg"));
        p.setProcessEnvironment(env);
        const QString shot = dir.filePath("window.png");
        p.start(QCoreApplication::applicationDirPath() + "/lingwin",
                {"--screenshot", shot, QStringLiteral(LINGWIN_SOURCE_DIR "/examples/welcome.html")});
        QVERIFY(p.waitForFinished(90000));
        QCOMPARE(p.exitCode(), 0);
        const QImage image(shot);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 800 && image.height() >= 600);
        // The example's dark blue heading shows in both panes: count rows holding it.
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
};

QTEST_GUILESS_MAIN(TestScreenshot)
#include "test_screenshot.moc"
