#include "EngineFixture.h"

#include <mt/MemoizedRequests.h>
#include <mt/ModeFile.h>
#include <mt/SegmentMemory.h>

#include <QProcess>
#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

CMemoryScope Scope(const char* scope, const char* generation) {
    return {QByteArray(scope), QByteArray(generation)};
}

QByteArray Page(const QByteArray& body) {
    return "<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

// The requests that reached the stand-in pair, one per line of its log.
int Requests(const QString& log) {
    return int(ReadAll(log).count('\n'));
}

} // namespace

class TestSegmentMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A segment is answered only for the scope and generation it was stored
    // under, and a new generation of a scope forgets the old one.
    void answersOnlyItsScopeAndGeneration() {
        QTemporaryDir dir;
        CSegmentMemory memory(dir.filePath("segments.db"));
        memory.Store(Scope("eng-spa\nОбщий", "g1"), {{"one", "uno"}, {"two", "dos"}});
        memory.Store(Scope("eng-spa\nКомпьютер", "g1"), {{"one", "uno (c)"}});

        auto got = memory.Lookup(Scope("eng-spa\nОбщий", "g1"), {"two", "three", "one"});
        QCOMPARE(got.size(), size_t(3));
        QCOMPARE(got[0].value_or("-"), QByteArray("dos"));
        QVERIFY(!got[1]);
        QCOMPARE(got[2].value_or("-"), QByteArray("uno"));
        QCOMPARE(memory.Lookup(Scope("eng-spa\nКомпьютер", "g1"), {"one"})[0].value_or("-"),
                 QByteArray("uno (c)"));
        QVERIFY(!memory.Lookup(Scope("eng-spa\nОбщий", "g2"), {"one"})[0]);

        // The dictionaries changed: the scope's old answers are dropped, the
        // other scope keeps its own.
        memory.Store(Scope("eng-spa\nОбщий", "g2"), {{"one", "UNO"}});
        QCOMPARE(memory.Lookup(Scope("eng-spa\nОбщий", "g2"), {"one"})[0].value_or("-"), QByteArray("UNO"));
        QVERIFY(!memory.Lookup(Scope("eng-spa\nОбщий", "g2"), {"two"})[0]);
        QVERIFY(!memory.Lookup(Scope("eng-spa\nОбщий", "g1"), {"two"})[0]);
        QCOMPARE(memory.Count(), qint64(2));

        QVERIFY(memory.Clear());
        QCOMPARE(memory.Count(), qint64(0));
    }

    // The file stays within its bound, and what was used last stays longest.
    void boundedLeastRecentlyUsedFirst() {
        QTemporaryDir dir;
        const qint64 bound = 64 * 1024;
        CSegmentMemory memory(dir.filePath("segments.db"), bound);
        const CMemoryScope scope = Scope("eng-spa\nОбщий", "g1");
        const QByteArray text(1000, 'x');
        memory.Store(scope, {{"kept", "kept translation"}});
        for (int i = 0; i < 400; ++i) {
            memory.Store(scope, {{"segment " + QByteArray::number(i), text}});
            if (i % 20 == 0) {
                QTest::qWait(2); // uses are told apart by the millisecond
                QVERIFY(memory.Lookup(scope, {"kept"})[0]);
            }
            QVERIFY2(memory.StoredBytes() <= bound + 8 * 1200, QByteArray::number(memory.StoredBytes()));
        }
        QVERIFY(memory.Lookup(scope, {"kept"})[0]);
        QVERIFY(!memory.Lookup(scope, {"segment 0"})[0]);
        QVERIFY(memory.Lookup(scope, {"segment 399"})[0]);
        const qint64 onDisk = QFileInfo(dir.filePath("segments.db")).size();
        QVERIFY2(onDisk < 4 * bound, QByteArray::number(onDisk));
    }

    // A damaged file costs the memory, never the translation: it is replaced
    // by an empty one, before or during use.
    void damagedFileIsReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath("segments.db");
        WriteAll(path, QByteArray(8192, '\x5a'));
        CSegmentMemory memory(path);
        const CMemoryScope scope = Scope("eng-spa\nОбщий", "g1");
        QVERIFY(!memory.Lookup(scope, {"one"})[0]);
        memory.Store(scope, {{"one", "uno"}});
        QCOMPARE(memory.Lookup(scope, {"one"})[0].value_or("-"), QByteArray("uno"));

    }

    // A file whose header is sound but whose pages are not: the damage shows
    // only while it is used, and the file is made new then.
    void damageFoundWhileWorkingIsReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath("segments.db");
        const CMemoryScope scope = Scope("eng-spa\nОбщий", "g1");
        QList<QByteArray> keys;
        {
            CSegmentMemory memory(path);
            QList<QPair<QByteArray, QByteArray>> rows;
            for (int i = 0; i < 200; ++i) {
                keys << "segment " + QByteArray::number(i);
                rows.append({keys.back(), QByteArray(300, char('a' + i % 26))});
            }
            memory.Store(scope, rows);
        } // closing folds the journal into the file
        QVERIFY(!QFileInfo::exists(path + "-wal") || QFileInfo(path + "-wal").size() == 0);
        QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.size() > 3 * 4096);
        for (qsizetype i = 4096; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ (i * 7));
        WriteAll(path, bytes);

        CSegmentMemory memory(path);
        for (const auto& answer : memory.Lookup(scope, keys))
            QVERIFY(!answer || answer->size() == 300);
        memory.Store(scope, {{"two", "dos"}});
        QCOMPARE(memory.Lookup(scope, {"two"})[0].value_or("-"), QByteArray("dos"));
    }

    // Two processes storing at once lose nothing and break nothing.
    void twoProcessesLoseNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("segments.db");
        const int each = 300;
        QList<QProcess*> writers;
        for (const char* name : {"a", "b"}) {
            auto* p = new QProcess(this);
            p->start(QStringLiteral(LINGWIN_SEGMENT_WRITER), {path, QString::fromLatin1(name), QString::number(each)});
            writers << p;
        }
        for (QProcess* p : writers) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        CSegmentMemory memory(path);
        QCOMPARE(memory.Count(), qint64(2 * each));
        QList<QByteArray> keys;
        for (const char* name : {"a", "b"})
            for (int i = 0; i < each; ++i)
                keys << QByteArray(name) + " segment " + QByteArray::number(i);
        const auto got = memory.Lookup(Scope("writers", "g1"), keys);
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(got[size_t(i)].value_or("-"), keys[i].toUpper());
    }

    // The generation follows the files a pipeline runs on: a rebuilt
    // dictionary gives a new one, the same files the same one.
    void generationFollowsThePipelinesFiles() {
        QTemporaryDir dir;
        const QString dict = dir.filePath("user.bin");
        WriteAll(dict, "first build");
        const CModePipeline mode = ParseModeLine(QStringLiteral("lt-proc '%1' | cat").arg(dict));
        const QByteArray first = PipelineGeneration(mode);
        QCOMPARE(PipelineGeneration(mode), first);
        QTest::qWait(5);
        WriteAll(dict, "second build, longer");
        QVERIFY(PipelineGeneration(mode) != first);
        QVERIFY(PipelineGeneration(ParseModeLine(QStringLiteral("lt-proc '%1' | tac").arg(dict))) !=
                PipelineGeneration(mode));
    }

    // The same page translated twice: the second time nothing reaches the
    // pipeline and the result is the same; a different page still goes.
    void samePageTwiceSendsNothingTheSecondTime() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        const QString log = home.Path("requests.log");
        qputenv("FAKESTAGE_LOG", QFile::encodeName(log));
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        QByteArray body;
        for (int i = 0; i < 30; ++i)
            body += "<p>Paragraph <b>" + QByteArray::number(i) + "</b> of the page.</p>\n";
        WriteAll(home.Path("in.html"), Page(body));
        QCOMPARE(RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("first.html"))
                     .events.back()
                     .a,
                 long(kStateDone));
        const int sent = Requests(log);
        QVERIFY(sent > 0);
        QCOMPARE(RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("second.html"))
                     .events.back()
                     .a,
                 long(kStateDone));
        QCOMPARE(Requests(log), sent);
        QCOMPARE(ReadAll(home.Path("second.html")), ReadAll(home.Path("first.html")));

        WriteAll(home.Path("other.html"), Page("<p>Another page.</p>"));
        RunTranslation(*e.translator, e.settings, home.Path("other.html"), home.Path("third.html"));
        QVERIFY(Requests(log) > sent);
        qunsetenv("FAKESTAGE_LOG");
    }

    // On the real pair, with colours on: a page answered from the memory is
    // the page the pipeline gives, with the same unknown words, and a word
    // reserved afterwards is left alone at once.
    void realPairGivesTheSameWithAndWithoutTheMemory() {
        QTemporaryDir dir;
        CEngineConfig plainConfig = RealConfig(dir.filePath("plain"));
        plainConfig.memoryBytes = 0;
        CEngineFixture plain, remembering;
        QVERIFY(plain.Open(plainConfig, "eng-spa"));
        QVERIFY(remembering.Open(RealConfig(dir.filePath("remembering")), "eng-spa"));
        QVERIFY(!plain.context->SegmentMemory());
        QVERIFY(remembering.context->SegmentMemory());
        for (CEngineFixture* e : {&plain, &remembering})
            QCOMPARE(e->translator->SetProperty("UseColors", -1), S_OK);
        WriteAll(dir.filePath("in.html"),
                 Page("<h1>The old house</h1><p>The <b>quick</b> flibbertigibbet reads a book in the "
                      "garden.</p><p>My brother works at the library every day.</p>"));

        auto translate = [&](CEngineFixture& e, const QString& out) {
            e.settings->GetUnknownWords()->Clear();
            const long state =
                RunTranslation(*e.translator, e.settings, dir.filePath("in.html"), dir.filePath(out)).FinalState();
            return state == kStateDone ? ReadAll(dir.filePath(out)) : QByteArray("failed");
        };
        const QByteArray expected = translate(plain, "plain.html");
        QVERIFY(expected.contains("casa"));
        const QStringList expectedUnknown = plain.settings->GetUnknownWords()->Words();
        QVERIFY(expectedUnknown.contains("flibbertigibbet"));

        QCOMPARE(translate(remembering, "first.html"), expected);
        const qint64 stored = remembering.context->SegmentMemory()->Count();
        QVERIFY(stored > 0);
        QCOMPARE(translate(remembering, "second.html"), expected);
        QCOMPARE(remembering.settings->GetUnknownWords()->Words(), expectedUnknown);
        QCOMPARE(remembering.context->SegmentMemory()->Count(), stored); // nothing new was learned

        for (CEngineFixture* e : {&plain, &remembering})
            QCOMPARE(e->settings->AddReservedWord("house"), S_OK);
        const QByteArray reserved = translate(plain, "plain-reserved.html");
        QVERIFY(reserved.contains("house"));
        QCOMPARE(translate(remembering, "reserved.html"), reserved);
    }

    // A block the pair crashed on is filled in with its source text; that
    // stand-in must not be remembered as its translation.
    void failedAnswersAreNotRemembered() {
        QTemporaryDir dir;
        CSegmentMemory memory(dir.filePath("segments.db"));
        CFakeEngineHome home;
        const CModePipeline mode = ReadModeFile(home.AddFakeMode("aaa-bbb"));
        CPipeline pipeline(mode, CPipelineTimings{5000, 500, 0});
        const CMemoryScope scope{"aaa-bbb", PipelineGeneration(mode)};
        auto replies = RequestThroughMemory(pipeline, &memory, scope, {"good text", "DROP this"}, nullptr);
        QCOMPARE(replies.size(), size_t(2));
        QCOMPARE(replies[0].status, CPipelineReply::Ok);
        replies = RequestThroughMemory(pipeline, &memory, scope, {"EXIT now", "good text"}, nullptr);
        QCOMPARE(replies[1].status, CPipelineReply::Ok);
        QCOMPARE(replies[1].text, QByteArray("GOOD TEXT"));
        const auto got = memory.Lookup(scope, {"good text", "EXIT now", "DROP this"});
        QCOMPARE(got[0].value_or("-"), QByteArray("GOOD TEXT"));
        QVERIFY(!got[1]);
        QVERIFY(!got[2]);
    }
};

QTEST_GUILESS_MAIN(TestSegmentMemory)
#include "test_segment_memory.moc"
