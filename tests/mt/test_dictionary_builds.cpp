#include "MtTestSupport.h"

#include <mt/UserDictionaryBuild.h>

#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// The remains of a build cut short: a work folder with some of its files.
void MakeWorkFolder(const QString& path) {
    QVERIFY(QDir().mkpath(path));
    WriteAll(path + "/user.mono.dix", "<dictionary/>");
    WriteAll(path + "/eng-spa.automorf.bin", QByteArray(4096, 'x'));
}

QStringList Hidden(const QString& dir) {
    return QDir(dir).entryList({".build-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Work folders of dictionary builds that were killed do not pile up.
class TestDictionaryBuilds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedBuildIsClearedByTheNextOne() {
        QTemporaryDir dir;
        const QString root = dir.filePath("userdicts");
        const QString modeDir = root + "/eng-spa";
        MakeWorkFolder(modeDir + "/.build-killed");
        MakeWorkFolder(root + "/spa-eng/.build-killed-too");
        const auto r =
            CUserDictionaryBuilder::Build(root, "eng-spa", "/usr/share/apertium/modes/eng-spa.mode",
                                          {{"flibbertigibbet", "n", "charlatana", "f", {}}});
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(QFileInfo::exists(r.modePath));
        QCOMPARE(Hidden(modeDir), QStringList());
        QCOMPARE(Hidden(root + "/spa-eng"), QStringList());
    }

    // A build still running (it holds its mode folder's lock) keeps its
    // work folder; once it is gone, the folder is cleared.
    void runningBuildKeepsItsFolder() {
        QTemporaryDir dir;
        const QString root = dir.filePath("userdicts");
        const QString modeDir = root + "/eng-spa";
        MakeWorkFolder(modeDir + "/.build-running");
        const int fd =
            ::open(QFile::encodeName(modeDir + "/.build.lock").constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_SH), 0);
        CUserDictionaryBuilder::RemoveAbandonedBuilds(root);
        QCOMPARE(Hidden(modeDir), QStringList({".build-running"}));
        ::close(fd);
        CUserDictionaryBuilder::RemoveAbandonedBuilds(root);
        QCOMPARE(Hidden(modeDir), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDictionaryBuilds)
#include "test_dictionary_builds.moc"
