// The translated-page cache: names, lookups, commits, and what is deleted when.
#include <pagememory/TranslatedPageCache.h>
#include <platform/Paths.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// Entries are handed out as file URLs, so they are turned back into local paths before checking on
// disk.
bool Exists(const QString& fileUrl) {
    return QFileInfo::exists(CPageCache::LocalPath(fileUrl));
}

// Creates the file or truncates it, then writes the bytes. If the open fails, QVERIFY records the
// failure and leaves only this helper, not the test that called it.
void Touch(const QString& path, const QByteArray& content = {}) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Two translation directions, used only as distinct keys: an entry made under one direction must
// not be seen under the other.
constexpr DWORD kEngSpa = 0x00010001;
constexpr DWORD kBelRus = 0x00020002;

} // namespace

class TestPageCache : public QObject {
    Q_OBJECT

private:
    // Holds every folder and file the tests make, and is removed when the test object goes away.
    QTemporaryDir m_tmp;
    int m_next = 0;

    // Each call gives a new, not yet created path, for example cache1 and then cache2, so no test
    // sees another test's files. The cache itself must create the folder.
    QString NewDir() { return m_tmp.filePath(QStringLiteral("cache%1").arg(++m_next)); }

private Q_SLOTS:
    // DirectoryFor puts the cache in a "cache" folder directly under the paths object's cacheDir,
    // so "/x/lingwin" gives "/x/lingwin/cache".
    void folderFromPaths() {
        CPaths paths;
        paths.cacheDir = QStringLiteral("/x/lingwin");
        QCOMPARE(CTranslatedPageCache::DirectoryFor(paths), QStringLiteral("/x/lingwin/cache"));
    }

    void entryFilesArePrivateAndNamed() {
        const QString dir = NewDir();
        CTranslatedPageCache cache(dir);
        QString fileUrl, temp;
        // The constructor only records the folder: the first create makes it, and it is empty
        // before this line.
        QVERIFY(cache.CreateEntryFile(kEngSpa, QStringLiteral("http://a/"), fileUrl));
        QVERIFY(cache.CreateTempFile(kEngSpa, temp));
        QVERIFY(fileUrl.startsWith(QStringLiteral("file://") + dir + u'/'));
        const QRegularExpression entryName(QStringLiteral("^TRD[0-9A-F]{4}\\.htm$"));
        const QRegularExpression tempName(QStringLiteral("^TRD[0-9A-F]{4}\\.tmp$"));
        QVERIFY2(entryName.match(QFileInfo(CPageCache::LocalPath(fileUrl)).fileName()).hasMatch(),
                 qPrintable(fileUrl));
        QVERIFY2(tempName.match(QFileInfo(temp).fileName()).hasMatch(), qPrintable(temp));
        // A reserved entry file is created empty, so its name is claimed on disk before any
        // translation is written into it.
        QCOMPARE(QFileInfo(CPageCache::LocalPath(fileUrl)).size(), 0);
        // Masking out the owner's read and write bits must leave nothing, so no group, other or
        // execute bits are set on the file.
        QCOMPARE(QFileInfo(CPageCache::LocalPath(fileUrl)).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        // The folder the cache makes must grant nothing to group or others.
        QCOMPARE(QFileInfo(dir).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Nothing is recorded until the translation is committed.
        QVERIFY(cache.Lookup(kEngSpa, QStringLiteral("http://a/")).isEmpty());
    }

    void takenNumberMovesToNextFree() {
        const QString dir = NewDir();
        QVERIFY(QDir().mkpath(dir));
        Touch(dir + QStringLiteral("/TRD0005.htm"), "someone else's");
        Touch(dir + QStringLiteral("/TRD0006.htm"), "someone else's");
        {
            // The second constructor argument picks the number where the name search starts. With
            // 5, the names TRD0005 and TRD0006 are already taken, so the search moves on to
            // TRD0007.
            CTranslatedPageCache cache(dir, [] { return quint16(5); });
            QString fileUrl;
            QVERIFY(cache.CreateEntryFile(kEngSpa, QStringLiteral("http://a/"), fileUrl));
            QCOMPARE(fileUrl, QStringLiteral("file://") + dir + QStringLiteral("/TRD0007.htm"));
            QString wrapped;
            // Starting at 0xFFFF, the first name is TRDFFFF. The next search wraps past the top
            // and skips 0000, which gives TRD0001.
            CTranslatedPageCache last(dir, [] { return quint16(0xFFFF); });
            QVERIFY(last.CreateEntryFile(kEngSpa, QStringLiteral("http://b/"), wrapped));
            QCOMPARE(wrapped, QStringLiteral("file://") + dir + QStringLiteral("/TRDFFFF.htm"));
            QVERIFY(last.CreateEntryFile(kEngSpa, QStringLiteral("http://c/"), wrapped));
            QCOMPARE(wrapped, QStringLiteral("file://") + dir + QStringLiteral("/TRD0001.htm"));
        }
        // Files this cache did not make are never its to delete.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({"TRD0005.htm", "TRD0006.htm"}));
    }

    void lookupIgnoresCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("found");
        // Each row stores a page under one spelling and asks for it under another. Only a
        // different path must miss, and the Cyrillic row checks that case folding is not limited
        // to ASCII.
        QTest::newRow("same") << "http://Example.org/Page"
                              << "http://Example.org/Page" << true;
        QTest::newRow("lower") << "http://Example.org/Page"
                               << "http://example.org/page" << true;
        QTest::newRow("upper") << "http://example.org/page"
                               << "HTTP://EXAMPLE.ORG/PAGE" << true;
        QTest::newRow("cyrillic") << "http://a/Страница"
                                  << "http://a/СТРАНИЦА" << true;
        QTest::newRow("other page") << "http://example.org/page"
                                    << "http://example.org/page2" << false;
    }
    void lookupIgnoresCase() {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, found);
        CTranslatedPageCache cache(NewDir());
        QString fileUrl;
        QVERIFY(cache.CreateEntryFile(kEngSpa, stored, fileUrl));
        QVERIFY(cache.Commit(kEngSpa, stored, fileUrl));
        QCOMPARE(cache.Lookup(kEngSpa, asked), found ? fileUrl : QString());
        // The same page asked for under the other direction is never found.
        QVERIFY(cache.Lookup(kBelRus, asked).isEmpty());
    }

    void directionsKeepTheirOwnFiles() {
        CTranslatedPageCache cache(NewDir());
        const QString page = QStringLiteral("http://a/");
        QString eng, bel;
        QVERIFY(cache.CreateEntryFile(kEngSpa, page, eng));
        QVERIFY(cache.Commit(kEngSpa, page, eng));
        QVERIFY(cache.CreateEntryFile(kBelRus, page, bel));
        QVERIFY(cache.Commit(kBelRus, page, bel));
        QVERIFY(eng != bel);
        // Remove matches the URL without regard to case, deletes the file, and touches only this
        // direction's entry.
        cache.Remove(kEngSpa, QStringLiteral("HTTP://A/"));
        QVERIFY(cache.Lookup(kEngSpa, page).isEmpty());
        QVERIFY(!Exists(eng));
        QCOMPARE(cache.Lookup(kBelRus, page), bel);
        QVERIFY(Exists(bel));
    }

    void failedTranslationIsNeverCommitted() {
        CTranslatedPageCache cache(NewDir());
        const QString page = QStringLiteral("http://a/");
        QString fileUrl;
        QVERIFY(cache.CreateEntryFile(kEngSpa, page, fileUrl));
        // Stands in for a translation that stopped partway through.
        Touch(CPageCache::LocalPath(fileUrl), "<p>half a transl");
        cache.Discard(kEngSpa, fileUrl);
        QVERIFY(!Exists(fileUrl));
        QVERIFY(cache.Lookup(kEngSpa, page).isEmpty());
        // Once discarded, the file is no longer reserved, so Commit refuses it and the page stays
        // unknown.
        QVERIFY(!cache.Commit(kEngSpa, page, fileUrl)); // discarded: cannot come back
        QVERIFY(cache.Lookup(kEngSpa, page).isEmpty());
    }

    void onlyReservedFilesCanBeCommitted() {
        const QString dir = NewDir();
        CTranslatedPageCache cache(dir);
        const QString foreign = m_tmp.filePath(QStringLiteral("precious.html"));
        Touch(foreign, "keep me");
        // A file the cache did not reserve cannot be committed. Remove and Discard then leave it
        // in place, as the next lines check.
        QVERIFY(!cache.Commit(kEngSpa, QStringLiteral("http://a/"), CPageCache::FileUrl(foreign)));
        cache.Remove(kEngSpa, QStringLiteral("http://a/"));
        cache.Discard(kEngSpa, foreign);
        QVERIFY(QFileInfo::exists(foreign));
        QString reserved;
        QVERIFY(cache.CreateEntryFile(kBelRus, QStringLiteral("http://a/"), reserved));
        // A reservation belongs to the direction it was made under, and to no other.
        QVERIFY(!cache.Commit(kEngSpa, QStringLiteral("http://a/"), reserved)); // another direction's file
        QVERIFY(cache.Commit(kBelRus, QStringLiteral("http://a/"), reserved));
        // A file already committed for one page cannot be committed again for a different page.
        QVERIFY(!cache.Commit(kBelRus, QStringLiteral("http://b/"), reserved)); // already some page's
    }

    void recommitReplacesAndDeletesOldFile() {
        CTranslatedPageCache cache(NewDir());
        const QString page = QStringLiteral("http://a/");
        QString first, second;
        QVERIFY(cache.CreateEntryFile(kEngSpa, page, first));
        QVERIFY(cache.Commit(kEngSpa, page, first));
        QVERIFY(cache.CreateEntryFile(kEngSpa, page, second));
        // Committing under a different case of the same URL replaces the entry, and the replaced
        // file is deleted.
        QVERIFY(cache.Commit(kEngSpa, QStringLiteral("HTTP://A/"), second));
        QCOMPARE(cache.Lookup(kEngSpa, page), second);
        QVERIFY(!Exists(first));
        QVERIFY(Exists(second));
    }

    void forgetThenTranslateAgain() {
        CTranslatedPageCache cache(NewDir());
        const QStringList pages = {QStringLiteral("http://a/"), QStringLiteral("http://a/frame1.html")};
        QStringList files;
        for (const QString& page : pages) {
            QString f;
            QVERIFY(cache.CreateEntryFile(kEngSpa, page, f));
            QVERIFY(cache.Commit(kEngSpa, page, f));
            files << f;
        }
        for (const QString& page : pages)
            cache.Remove(kEngSpa, page);
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY(cache.Lookup(kEngSpa, pages[i]).isEmpty());
            QVERIFY(!Exists(files[i]));
        }
        // Removing a page that was never committed must not fail or change anything.
        cache.Remove(kEngSpa, QStringLiteral("http://never/")); // nothing to forget: no effect
    }

    void destructionDeletesEverythingHandedOut() {
        const QString dir = NewDir();
        QVERIFY(QDir().mkpath(dir));
        // A file in the folder that this cache did not create, like one left by another run. It
        // must survive the cache.
        Touch(dir + QStringLiteral("/TRD1234.htm"), "from a run that crashed");
        QStringList made;
        {
            CTranslatedPageCache cache(dir);
            QString committed, reserved, temp, other;
            QVERIFY(cache.CreateEntryFile(kEngSpa, QStringLiteral("http://a/"), committed));
            QVERIFY(cache.Commit(kEngSpa, QStringLiteral("http://a/"), committed));
            QVERIFY(cache.CreateEntryFile(kEngSpa, QStringLiteral("http://b/"), reserved));
            QVERIFY(cache.CreateTempFile(kBelRus, temp));
            QVERIFY(cache.CreateEntryFile(kBelRus, QStringLiteral("http://a/"), other));
            QVERIFY(cache.Commit(kBelRus, QStringLiteral("http://a/"), other));
            // CreateTempFile returns a local path while the others return URLs, so the temp path
            // is converted before checking.
            made << committed << reserved << CPageCache::FileUrl(temp) << other;
            for (const QString& f : std::as_const(made))
                QVERIFY(Exists(f));
        }
        for (const QString& f : std::as_const(made))
            QVERIFY2(!Exists(f), qPrintable(f));
        // Committed, reserved-only and temp files of both directions are all gone once the cache
        // is destroyed.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList({"TRD1234.htm"}));
    }

    void noRoomIsAClearFailure() {
        // A folder that cannot exist (its parent is a file) stands in for a
        // disk without room: every create fails, and fails at once.
        const QString blocker = m_tmp.filePath(QStringLiteral("blocker"));
        Touch(blocker);
        // The folder path goes through a regular file, so creating the folder fails.
        CTranslatedPageCache cache(blocker + QStringLiteral("/cache"));
        QString fileUrl, temp;
        QVERIFY(!cache.CreateEntryFile(kEngSpa, QStringLiteral("http://a/"), fileUrl));
        QVERIFY(!cache.CreateTempFile(kEngSpa, temp));
        // On failure the out-parameters stay empty rather than pointing at a file.
        QVERIFY(fileUrl.isEmpty());
        QVERIFY(temp.isEmpty());
        QVERIFY(cache.Lookup(kEngSpa, QStringLiteral("http://a/")).isEmpty());
        QVERIFY(QFileInfo(blocker).isFile());
    }

    // A killed process leaves its files (empty ones too): the next cache to
    // open the folder deletes them, and nothing of a live process or of
    // unknown origin.
    void filesOfAKilledProcessGoWhenTheNextStarts() {
        const QString dir = NewDir();
        QVERIFY(QDir().mkpath(dir));
        Touch(dir + QStringLiteral("/TRD1234.htm"), "nobody's");
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/page_cache_writer");
        // Runs the helper with the folder, a file count and a start number. It then reads stdout
        // until the READY line, or until 30 seconds pass with nothing new, and returns the lines
        // before READY.
        auto start = [&](QProcess& p, const QString& first) {
            p.start(helper, {dir, QStringLiteral("3"), first});
            QByteArray out;
            while (!out.contains("READY\n") && p.waitForReadyRead(30000))
                out += p.readAllStandardOutput();
            QStringList files = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
            files.removeAll(QStringLiteral("READY"));
            return files;
        };
        QProcess killed, alive;
        const QStringList dead = start(killed, QStringLiteral("512"));
        const QStringList live = start(alive, QStringLiteral("768"));
        QCOMPARE(dead.size(), 3);
        QCOMPARE(live.size(), 3);
        // Killing the helper means its cache is never destroyed, so its files stay behind.
        killed.kill();
        QVERIFY(killed.waitForFinished(30000));
        for (const QString& f : dead) {
            QVERIFY(Exists(f));
            // The files a helper leaves behind are the empty reservations, and the checks below
            // must cover those too.
            QCOMPARE(QFileInfo(CPageCache::LocalPath(f)).size(), 0);
            // A translation written beside it when the process died.
            Touch(CPageCache::LocalPath(f) + QStringLiteral(".x1y2z3"), "half");
        }
        {
            // Opening the folder alone removes the dead process's files, while the live helper's
            // files and the unknown TRD1234 stay.
            CTranslatedPageCache cache(dir);
            for (const QString& f : dead)
                QVERIFY2(!Exists(f), qPrintable(f));
            for (const QString& f : live)
                QVERIFY2(Exists(f), qPrintable(f));
            QVERIFY(QFileInfo::exists(dir + QStringLiteral("/TRD1234.htm")));
        }
        // A line on stdin, then end of input, lets the helper finish normally and destroy its
        // cache.
        alive.write("\n");
        alive.closeWriteChannel();
        QVERIFY(alive.waitForFinished(30000));
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"TRD1234.htm"}));
    }

    void namesUniqueAcrossProcesses() {
        // Two processes that start their search at the same number at the same
        // time must still end up with different files.
        const QString dir = NewDir();
        const int count = 40;
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/page_cache_writer");
        QProcess a, b;
        for (QProcess* p : {&a, &b})
            p->start(helper, {dir, QString::number(count), QStringLiteral("100")});
        QSet<QString> names;
        for (QProcess* p : {&a, &b}) {
            QVERIFY(p->waitForStarted());
            QByteArray out;
            while (!out.contains("READY\n") && p->waitForReadyRead(30000))
                out += p->readAllStandardOutput();
            const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
            // The helper prints count file URLs and then READY, so each process gives count + 1
            // lines.
            QCOMPARE(lines.size(), count + 1);
            for (const QString& line : lines.mid(0, count)) {
                QVERIFY(QFileInfo::exists(CPageCache::LocalPath(line)));
                names.insert(line);
            }
        }
        // 80 distinct URLs means no name was given to both processes, even though both started
        // searching at the same number.
        QCOMPARE(names.size(), 2 * count);
        for (QProcess* p : {&a, &b}) {
            p->write("\n");
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(30000));
            QCOMPARE(p->exitCode(), 0);
        }
        // Each process deleted its own files when its cache went away.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestPageCache)
#include "test_page_cache.moc"
