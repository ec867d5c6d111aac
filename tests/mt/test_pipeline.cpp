#include "MtTestSupport.h"

#include <mt/ModeFile.h>
#include <mt/Pipeline.h>

#include <QTest>

#include <cerrno>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

bool Alive(int pid) {
    return ::kill(pid, 0) == 0;
}

} // namespace

class TestPipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modeLineBecomesArgumentLists() {
        const CModePipeline p = ParseModeLine(
            "lt-proc 'a b.bin' | apertium-tagger -g $2 \"x.prob\" | lt-proc $1 gen.bin | prog\\ name");
        QCOMPARE(p.stages.size(), 4);
        QCOMPARE(p.stages[0], QStringList({"lt-proc", "-z", "a b.bin"}));
        QCOMPARE(p.stages[1], QStringList({"apertium-tagger", "-z", "-g", "x.prob"}));
        QCOMPARE(p.stages[2], QStringList({"lt-proc", "-z", "-g", "gen.bin"}));
        QCOMPARE(p.stages[3], QStringList({"prog name", "-z"}));
        QVERIFY(!ParseModeLine("lt-proc 'unterminated").IsValid());
        QVERIFY(!ParseModeLine("a | | b").IsValid());
        QVERIFY(!ParseModeLine("").IsValid());
    }

    // Without the tagger, the grammar stage before it keeps the first
    // reading and drops the surface form, as the tagger writes its output;
    // a pipeline without the two stages in that order has no such variant.
    void taggerLeftOutAfterTheGrammarStage_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("grammar then tagger")
            << "lt-proc -w m.bin | /usr/bin/cg-proc -w g.rlx.bin | apertium-tagger -g $2 t.prob | lt-proc $1 gen.bin"
            << QList<QStringList>{{"lt-proc", "-z", "-w", "m.bin"},
                                  {"/usr/bin/cg-proc", "-n", "-1", "-z", "-w", "g.rlx.bin"},
                                  {"lt-proc", "-z", "-g", "gen.bin"}};
        QTest::newRow("tagger without a grammar stage before it")
            << "lt-proc -w m.bin | apertium-tagger -g $2 t.prob | lt-proc $1 gen.bin" << QList<QStringList>{};
        QTest::newRow("grammar stage, no tagger")
            << "lt-proc -w m.bin | cg-proc -w g.rlx.bin | lt-proc $1 gen.bin" << QList<QStringList>{};
        QTest::newRow("a tagger that does not tag")
            << "cg-proc g.rlx.bin | apertium-tagger -r 3 c.txt t.prob" << QList<QStringList>{};
    }
    void taggerLeftOutAfterTheGrammarStage() {
        QFETCH(QString, line);
        QFETCH(QList<QStringList>, expected);
        const CModePipeline p = WithoutTagger(ParseModeLine(line));
        QCOMPARE(p.IsValid(), !expected.isEmpty());
        QCOMPARE(p.stages, expected);
    }

    void answersEachRequestWithItsOwnText() {
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 3)), {5000, 1500});
        for (const QByteArray& text : {QByteArray("one"), QByteArray("two [<b>] three"), QByteArray("")}) {
            const CPipelineReply r = p.Request(text, nullptr);
            QCOMPARE(r.status, CPipelineReply::Ok);
            QCOMPARE(r.text,
                     QByteArray(text).replace("one", "ONE").replace("two", "TWO").replace("three", "THREE"));
        }
        QCOMPARE(p.StartCount(), 1); // kept warm
        QCOMPARE(int(p.ProcessIds().size()), 3);
        // The stages run below the program, so a long translation leaves the
        // window and its panes the processor they need.
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, 0);
        for (int pid : p.ProcessIds()) {
            errno = 0;
            const int stage = ::getpriority(PRIO_PROCESS, id_t(pid));
            QCOMPARE(errno, 0);
            QVERIFY2(stage > own || stage == 19, qPrintable(QString("stage %1, program %2").arg(stage).arg(own)));
        }
    }

    // Each fault is followed by an ordinary request, which must come back
    // right after one restart.
    void faultThenRecovery_data() {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<int>("status");
        QTest::newRow("swallows the marker and hangs: time-out")
            << QByteArray("please SWALLOW this") << int(CPipelineReply::TimedOut);
        QTest::newRow("stage exits: failure") << QByteArray("now EXIT") << int(CPipelineReply::Exited);
        QTest::newRow("swallows its end marker: lost")
            << QByteArray("MARKER gone") << int(CPipelineReply::Lost);
        QTest::newRow("flush without text: lost") << QByteArray("DROP it") << int(CPipelineReply::Lost);
    }
    void faultThenRecovery() {
        QFETCH(QByteArray, fault);
        QFETCH(int, status);
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), {2000, 1500});
        QCOMPARE(p.Request("warm", nullptr).text, QByteArray("WARM"));
        const std::vector<int> before = p.ProcessIds();

        const CPipelineReply broken = p.Request(fault, nullptr);
        QCOMPARE(int(broken.status), status);
        QVERIFY(!broken.reason.isEmpty());
        for (int pid : before)
            QVERIFY2(!Alive(pid), "the broken pipeline's processes are gone");

        const CPipelineReply next = p.Request("next one", nullptr);
        QCOMPARE(next.status, CPipelineReply::Ok);
        QCOMPARE(next.text, QByteArray("NEXT ONE"));
        QCOMPARE(p.StartCount(), 2);
    }

    void manyRequestsInFlight() {
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), {5000, 1500});
        std::vector<int> answeredOrder;
        auto replies = p.RequestMany({"one", "two DROP", "NULS three four", "five"}, nullptr,
                                     [&](int i, const CPipelineReply&) { answeredOrder.push_back(i); });
        QCOMPARE(int(replies.size()), 4);
        QCOMPARE(replies[0].text, QByteArray("ONE"));
        QCOMPARE(replies[1].status, CPipelineReply::Lost); // seen by the next answer, no waiting
        QCOMPARE(replies[2].text, QByteArray("NULS THREE FOUR"));
        QCOMPARE(replies[3].text, QByteArray("FIVE"));
        QCOMPARE(answeredOrder, std::vector<int>({0, 1, 2, 3}));
        QCOMPARE(p.StartCount(), 1);

        // A stage that exits on the second request: the first is answered,
        // the rest are left for the caller to send again.
        replies = p.RequestMany({"six", "EXIT", "seven"}, nullptr);
        QCOMPARE(replies[0].text, QByteArray("SIX"));
        QCOMPARE(replies[1].status, CPipelineReply::Exited);
        QCOMPARE(replies[2].status, CPipelineReply::Failed);
        QCOMPARE(replies[2].reason, CPipeline::kNotAnswered);
        QCOMPARE(p.Request("seven", nullptr).text, QByteArray("SEVEN"));
    }

    // The requests of a stream are asked for while the answers come back:
    // never more than the bytes in flight allow, always in the order given.
    void streamAsksForMoreAsAnswersCome_data() {
        QTest::addColumn<int>("inFlightBytes");
        QTest::addColumn<QList<int>>("answeredWhenAsked");
        // One request at a time: each is asked for once the one before is answered.
        QTest::newRow("one in flight") << 4 << QList<int>{0, 1, 2, 3, 4};
        // Everything fits: all are sent before the first answer.
        QTest::newRow("all in flight") << 1000 << QList<int>{0, 0, 0, 0, 0};
    }
    void streamAsksForMoreAsAnswersCome() {
        QFETCH(int, inFlightBytes);
        QFETCH(QList<int>, answeredWhenAsked);
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), {5000, 1500});
        const QList<QByteArray> bodies = {"aaaa", "bbbb", "cccc", "dddd"};
        std::atomic_int answered{0};
        QList<int> seen;
        qsizetype next = 0;
        const auto replies = p.RequestStream(
            [&]() -> std::optional<QByteArray> {
                seen << answered.load();
                if (next == bodies.size())
                    return std::nullopt;
                return bodies[next++];
            },
            inFlightBytes, nullptr, [&](int, const CPipelineReply&) { ++answered; });
        QCOMPARE(int(replies.size()), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(replies[size_t(i)].text, bodies[i].toUpper());
        // The last call says there is no more.
        QCOMPARE(seen.mid(0, 4), answeredWhenAsked.mid(0, 4));
        QCOMPARE(seen.size(), 5);
    }

    // A stage that exits ends the stream at that request; what was not asked
    // for yet stays with the caller.
    void streamStopsAtAFault() {
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), {5000, 1500});
        QList<QByteArray> bodies = {"one", "EXIT", "three", "four"};
        qsizetype next = 0;
        const auto replies = p.RequestStream(
            [&]() -> std::optional<QByteArray> {
                if (next == bodies.size())
                    return std::nullopt;
                return bodies[next++];
            },
            3, nullptr);
        QVERIFY(replies.size() >= 2 && replies.size() < 4);
        QCOMPARE(replies[0].text, QByteArray("ONE"));
        QCOMPARE(replies[1].status, CPipelineReply::Exited);
        QCOMPARE(p.Request("five", nullptr).text, QByteArray("FIVE"));
    }

    // A request the pipeline drops costs that request only: the others in
    // flight are answered, and the pipeline is not restarted for it.
    void lostReplyCostsOnlyItsOwnRequest_data() {
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<QList<QByteArray>>("answers"); // empty: lost
        // Starts for these and one more request: a lost last request is
        // followed by a restart, so its remainder can never come late.
        QTest::addColumn<int>("starts");
        QTest::newRow("dropped, then a slow answer")
            << QList<QByteArray>{"one", "DROP", "SLOW two", "three"}
            << QList<QByteArray>{"ONE", "", "SLOW TWO", "THREE"} << 1;
        QTest::newRow("dropped twice, the second one last")
            << QList<QByteArray>{"DROP", "SLOW one", "DROP"} << QList<QByteArray>{"", "SLOW ONE", ""} << 2;
        QTest::newRow("end marker lost, then the next begin marker")
            << QList<QByteArray>{"MARKER one", "NOBEGIN two"} << QList<QByteArray>{"", ""} << 1;
        QTest::newRow("end marker lost before a slow answer")
            << QList<QByteArray>{"MARKER one", "SLOW two", "three"}
            << QList<QByteArray>{"", "SLOW TWO", "THREE"} << 1;
    }
    void lostReplyCostsOnlyItsOwnRequest() {
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(int, starts);
        CFakeEngineHome home;
        // The grace for a lost reply is far shorter than the slow answer.
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb")), {5000, 100});
        const std::vector<CPipelineReply> replies = p.RequestMany(bodies, nullptr);
        QCOMPARE(qsizetype(replies.size()), bodies.size());
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            const CPipelineReply& r = replies[size_t(i)];
            QCOMPARE(r.status, answers[i].isEmpty() ? CPipelineReply::Lost : CPipelineReply::Ok);
            QCOMPARE(r.text, answers[i]);
        }
        QCOMPARE(p.Request("after", nullptr).text, QByteArray("AFTER"));
        QCOMPARE(p.StartCount(), starts);
    }

    void strayNulsNeverMixAnswers() {
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb")), {5000, 1500});
        for (int i = 0; i < 5; ++i) {
            const QByteArray text = "NULS request " + QByteArray::number(i) + " with words";
            const CPipelineReply r = p.Request(text, nullptr);
            QCOMPARE(r.status, CPipelineReply::Ok);
            QCOMPARE(r.text, text.toUpper());
        }
        QCOMPARE(p.StartCount(), 1);
    }

    void stopEndsAHangingRequest() {
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb")), {600000, 1500});
        std::atomic_bool stop{false};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop = true;
        });
        const CPipelineReply r = p.Request("SWALLOW", &stop);
        stopper.join();
        QCOMPARE(r.status, CPipelineReply::Stopped);
        QVERIFY(!p.IsRunning());
        std::atomic_bool go{false};
        QCOMPARE(p.Request("again", &go).text, QByteArray("AGAIN"));
    }

    void idlePipelineStopsAndStartsAgain() {
        CFakeEngineHome home;
        CPipelineTimings timings{5000, 1500, 200};
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), timings);
        QCOMPARE(p.Request("one", nullptr).text, QByteArray("ONE"));
        const std::vector<int> pids = p.ProcessIds();
        QTRY_VERIFY_WITH_TIMEOUT(!p.IsRunning(), 20000);
        for (int pid : pids)
            QVERIFY(!Alive(pid));
        QCOMPARE(p.Request("two", nullptr).text, QByteArray("TWO"));
        QCOMPARE(p.StartCount(), 2);
    }

    void missingProgramFails() {
        CPipeline p(ParseModeLine("/nonexistent/lingwin-stage"), {5000, 1500});
        const CPipelineReply r = p.Request("x", nullptr);
        QCOMPARE(r.status, CPipelineReply::Failed);
        QVERIFY(r.reason.contains("not found"));
    }

    void largeRequestIsNotDeadlocked() {
        // Far more than a pipe holds: writing and reading must interleave.
        CFakeEngineHome home;
        CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), {10000, 1500});
        QByteArray big;
        for (int i = 0; i < 40000; ++i)
            big += "word" + QByteArray::number(i) + " ";
        const CPipelineReply r = p.Request(big, nullptr);
        QCOMPARE(r.status, CPipelineReply::Ok);
        QCOMPARE(r.text, big.toUpper());
    }

    void noStageOutlivesThePipeline() {
        CFakeEngineHome home;
        std::vector<int> pids;
        {
            CPipeline p(ReadModeFile(home.AddFakeMode("aaa-bbb", 3)), {5000, 1500});
            QCOMPARE(p.Request("x", nullptr).status, CPipelineReply::Ok);
            pids = p.ProcessIds();
            QCOMPARE(int(pids.size()), 3);
            for (int pid : pids)
                QVERIFY(Alive(pid));
        }
        for (int pid : pids)
            QVERIFY(!Alive(pid));
    }
};

QTEST_GUILESS_MAIN(TestPipeline)
#include "test_pipeline.moc"
