/*
 * Tests a translator by running whole files through it with the mode that AddFakeMode sets up,
 * whose output is the input upper-cased. Most tests build a CFakeEngineHome, open a CEngineFixture
 * on its config, write a source file, call RunTranslation and check the log's final state and the
 * exact target bytes. Marker words in the data (EXIT, SWALLOW, DROP, SLOW) are tied by the tests'
 * expectations to a stage that exits, hangs, drops a block or answers late. Each test makes its
 * own home and fixture, so no translator state carries from one test or data row to the next.
 */
#include "EngineFixture.h"

#include <mt/Charset.h>
#include <mt/HtmlTokens.h>
#include <mt/PipelinePool.h>
#include <mt/TranslationJob.h>

#include <QDirIterator>
#include <QUuid>

#include <QStringDecoder>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Both the source and the expected result are wrapped the same way, so a comparison also covers
// the head and its utf-8 declaration, which a translation must pass through unchanged.
QByteArray Page(const QByteArray& body) {
    return "<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

// Returns false as soon as any byte sequence fails to decode as UTF-8. An empty array decodes with
// no error, so it counts as valid.
bool IsValidUtf8(const QByteArray& b) {
    QStringDecoder d(QStringDecoder::Utf8);
    const QString decoded = d.decode(b); // decodes only when taken
    return !d.hasError();
}

} // namespace

// Translations through a stand-in pair that upper-cases the text it gets:
// what comes back shows exactly what the engine was given.
class TestTranslator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a body with the exact bytes expected back. Markup, script, style and names
    // written as code must come through byte for byte, while sentence text and the attributes a
    // reader sees (title, alt, placeholder) come back upper-cased.
    void markupSurvivesUnchanged_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("comment") << QByteArray("<!-- keep me -->text") << QByteArray("<!-- keep me -->TEXT");
        // The quoted "<b>" and the < and > comparisons inside the script must not be read as tags.
        // Only the x after the closing tag is text.
        QTest::newRow("script")
            << QByteArray("<script>var s = \"a <b>b</b>\"; if (a < b && c > d) {}</script>x")
            << QByteArray("<script>var s = \"a <b>b</b>\"; if (a < b && c > d) {}</script>X");
        QTest::newRow("style") << QByteArray("<style>p { color: red } /* note */</style>y")
                               << QByteArray("<style>p { color: red } /* note */</style>Y");
        // A title is read, so it is translated; the other attributes stay.
        QTest::newRow("attributes")
            << QByteArray("<a href=\"/x?y=1&amp;z=2\" title=\"a title\" data-x='single'>link</a>")
            << QByteArray("<a href=\"/x?y=1&amp;z=2\" title=\"A TITLE\" data-x='single'>LINK</a>");
        // A style sheet's title names its set: translated, the sheet would
        // be switched off in the pane that already chose the set.
        QTest::newRow("style sheet titles")
            << QByteArray("<link rel=\"stylesheet\" href=\"s.css\" title=\"Style\"><style title=\"Style\">p {}</style>"
                          "<abbr title=\"a title\">x</abbr>")
            << QByteArray("<link rel=\"stylesheet\" href=\"s.css\" title=\"Style\"><style title=\"Style\">p {}</style>"
                          "<abbr title=\"A TITLE\">X</abbr>");
        // A manual's reference to a function names it in its title.
        QTest::newRow("title of a link that is all code")
            << QByteArray("<a title=\"range\"><code><span>range()</span></code></a> <a title=\"a name\">a <code>b</code></a>"
                          " <a title=\"a name\"><img alt=\"a dog\" src=a.png></a>")
            << QByteArray("<a title=\"range\"><code><span>range()</span></code></a> <a title=\"A NAME\">A <code>b</code></a>"
                          " <a title=\"A NAME\"><img alt=\"A DOG\" src=a.png></a>");
        // A name as code writes it is one word, formatting and all.
        QTest::newRow("code's names keep their formatting")
            << QByteArray("see <a href=\"q\">os.path.join</a> and <b>read_all</b> here")
            << QByteArray("SEE <a href=\"q\">os.path.join</a> AND <b>read_all</b> HERE");
        // Scopes too, when an element holds the name's last part.
        QTest::newRow("a name cut by an element after its scope")
            << QByteArray("see std::fs::<span>read</span> and <a>File::Temp</a> now")
            << QByteArray("SEE std::fs::<span>read</span> AND <a>File::Temp</a> NOW");
        // Or after its dot (a search's results mark the word searched for);
        // a sentence's end before an element is not a name.
        QTest::newRow("a name cut by an element after its dot")
            << QByteArray("<a>json.<span>loads</span></a> in the <b>pickle.</b><i>dumps_all</i> see os.<b>path</b>")
            << QByteArray("<a>json.<span>loads</span></a> IN THE <b>pickle.</b><i>dumps_all</i> SEE os.<b>path</b>");
        // Here a lower-case letter after the full stop still counts as a new sentence
        // ("so.<i>x</i>" becomes "SO.<i>X</i>"). This row and the one above must hold at once.
        QTest::newRow("a sentence's end before an element")
            << QByteArray("it is done.<b>Then</b> go. so.<i>x</i> now")
            << QByteArray("IT IS DONE.<b>THEN</b> GO. SO.<i>X</i> NOW");
        // Upper-case tag names, an unquoted attribute value and a self-closed br are written back
        // exactly as they were read.
        QTest::newRow("upper-case and unquoted")
            << QByteArray("<P CLASS=x>tags</P><br/><img alt=\"dog\" src=a.png>")
            << QByteArray("<P CLASS=x>TAGS</P><br/><img alt=\"DOG\" src=a.png>");
        QTest::newRow("inline tags in a sentence")
            << QByteArray("one <b>two</b> <i>three</i>.") << QByteArray("ONE <b>TWO</b> <i>THREE</i>.");
        // References are read as their characters; the ones HTML needs come
        // back as references.
        QTest::newRow("entities") << QByteArray("a &amp; b &lt; c &nbsp; d &#x41; e")
                                  << QByteArray("A &amp; B &lt; C &nbsp; D A E");
        // Both the named and the numeric reference become é, and after upper-casing it is written
        // as the raw character É, not as a reference.
        QTest::newRow("letters as entities") << QByteArray("caf&eacute; &#233;") << QByteArray("CAFÉ É");
        QTest::newRow("whitespace") << QByteArray("<p>  two  spaces\n\t line</p>")
                                    << QByteArray("<p>  TWO  SPACES\n\t LINE</p>");
        // Every one of these punctuation characters must come back as given. Only the two letters
        // change.
        QTest::newRow("stream characters")
            << QByteArray("s [ ] ^ $ @ \\ / * { } # e") << QByteArray("S [ ] ^ $ @ \\ / * { } # E");
        // Digits around an asterisk stay, the asterisks around "star" stay in place, and an @
        // between letters does not keep them from being translated.
        QTest::newRow("asterisk glued to words")
            << QByteArray("3*4 *star* a@b") << QByteArray("3*4 *STAR* A@B");
        // A page with no text at all must still complete and be written out unchanged.
        QTest::newRow("markup only") << QByteArray("<hr><br>") << QByteArray("<hr><br>");
        // Letters from references are put together even where the page also
        // uses characters from the range the old deformatter borrowed.
        QTest::newRow("letters as entities beside halfwidth forms")
            << QByteArray("caf&eacute; \xEF\xBE\x80") << QByteArray("CAF\xC3\x89 \xEF\xBE\x80");
        // The text inside code and textarea is kept, but their own title and placeholder
        // attributes are translated. The "z" between them is ordinary text.
        QTest::newRow("left alone, its own attributes read")
            << QByteArray("<code title=\"a name\">x y</code> z <textarea placeholder=\"your text\">a b</textarea>")
            << QByteArray("<code title=\"A NAME\">x y</code> Z <textarea placeholder=\"YOUR TEXT\">a b</textarea>");
        // Inside title only the letters change. The whole data-x value is kept.
        QTest::newRow("stream characters in attributes")
            << QByteArray("<p title=\"[a] ^b$ @c \\d /e *f {g} #h\" data-x=\"[[y]] ^$\">x</p>")
            << QByteArray("<p title=\"[A] ^B$ @C \\D /E *F {G} #H\" data-x=\"[[y]] ^$\">X</p>");
    }
    // The whole output file is compared with the expected page, so any change to the head, to
    // spacing or to the quoting of attributes fails the row.
    void markupSurvivesUnchanged() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page(body));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")), Page(expected));
    }

    // Event a gives the position and b the total for progress ('p'), and a gives the state for the
    // last event ('s'). Forty paragraphs of about 35 bytes each are enough to need several blocks
    // with the default block size.
    void eventsInOrderTargetCompleteAtTheEnd() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        // With the usual block size: a page of 2 KB still goes in several
        // blocks, each reported.
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        QByteArray body, expected;
        for (int i = 0; i < 40; ++i) {
            body += "<p>paragraph number " + QByteArray::number(i) + " of the page.</p>\n";
            expected += "<p>PARAGRAPH NUMBER " + QByteArray::number(i) + " OF THE PAGE.</p>\n";
        }
        WriteAll(home.Path("in.html"), Page(body));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        // At least four progress events plus the final state event.
        QVERIFY(log.events.size() >= 5);
        const long total = log.events.front().b;
        QVERIFY(total >= 4);
        // Every event but the last must be a progress event. Its a counts 1, 2, 3… with no gap or
        // repeat, and its b must equal the total the first event announced.
        for (size_t i = 0; i + 1 < log.events.size(); ++i) {
            QCOMPARE(log.events[i].kind, 'p');
            QCOMPARE(log.events[i].a, long(i) + 1);
            QCOMPARE(log.events[i].b, total);
        }
        // Only the last event reports a state, and that state is done.
        QCOMPARE(log.events.back().kind, 's');
        QCOMPARE(log.events.back().a, long(kStateDone));
        // The file was whole by the time the end was reported.
        QCOMPARE(log.events.back().target, Page(expected));
    }

    // The long time-out keeps the SWALLOW block waiting. A block size of 16 bytes splits the page
    // so that the hanging block is one of several. The lambda goes in the callback slot after the
    // empty hint, and the test relies on it calling Stop while that block waits.
    void stopEndsAHangingTranslation() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineConfig config = home.Config(600000); // only Stop can end it
        config.blockBytes = 16;
        CEngineFixture e;
        QVERIFY(e.Open(config, "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page("<p>first part.</p><p>then SWALLOW it.</p><p>last.</p>"));
        ITranslator* tr = e.translator.get();
        const CEventLog log = RunTranslation(*tr, e.settings, home.Path("in.html"), home.Path("out.html"), {},
                                             [tr] { tr->Stop(); });
        QCOMPARE(log.FinalState(), long(kStateStopped));
        // A stopped job leaves no target file at all, not even a partial one.
        QVERIFY(!QFile::exists(home.Path("out.html")));
        // The translator and its pipeline serve the next request.
        WriteAll(home.Path("in2.html"), Page("again"));
        // The second run uses the same translator object, so a stop must leave it ready and not
        // busy.
        QCOMPARE(RunTranslation(*tr, e.settings, home.Path("in2.html"), home.Path("out2.html")).FinalState(),
                 long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out2.html")), Page("AGAIN"));
    }

    // Each row must end in the failed state: a stage that exits on the only sentence, one that
    // hangs longer than the 2000 given to Config, and a source path that was never written.
    void failuresAreReportedAndTheNextTranslationWorks_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sourceExists");
        QTest::newRow("stage exits") << QByteArray("please EXIT now") << true;
        QTest::newRow("stage hangs past the time-out") << QByteArray("SWALLOW this") << true;
        QTest::newRow("no source file") << QByteArray() << false;
    }
    void failuresAreReportedAndTheNextTranslationWorks() {
        QFETCH(QByteArray, body);
        QFETCH(bool, sourceExists);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(2000), "aaa-bbb"));
        if (sourceExists)
            WriteAll(home.Path("in.html"), Page(body));
        // The target already holds "previous", so the test can see that a failed run neither
        // truncates it nor replaces it.
        WriteAll(home.Path("out.html"), "previous");
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateFailed));
        // A failure must leave a non-empty message in LastError.
        QVERIFY(!e.translator->LastError().isEmpty());
        QCOMPARE(ReadAll(home.Path("out.html")), QByteArray("previous")); // left as it was

        // The same translator is then used to write over the same target, to show that a failure
        // does not leave it unusable.
        WriteAll(home.Path("ok.html"), Page("fine"));
        QCOMPARE(RunTranslation(*e.translator, e.settings, home.Path("ok.html"), home.Path("out.html"))
                     .FinalState(),
                 long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")), Page("FINE"));
    }

    // No room for the target (a file-size limit stands in for a full disk):
    // a failure, the old target untouched and no half-written file beside it.
    // A file with a second hard link is written in place, so the room is
    // taken before its old content is touched.
    void fullDiskFailsAndLeavesNothing_data() {
        // The second row links other.html to the same file as out.html, so both names must still
        // read "previous" afterwards.
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("file") << false;
        QTest::newRow("file with a second hard link") << true;
    }
    void fullDiskFailsAndLeavesNothing() {
        QFETCH(bool, hardLinked);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(2000), "aaa-bbb"));
        // 2000 copies of 16 bytes make a source of 32,000 bytes, far past the 4096-byte limit set
        // below, so writing the target must fail.
        WriteAll(home.Path("in.html"), Page(QByteArray("many words here ").repeated(2000)));
        WriteAll(home.Path("out.html"), "previous");
        // link creates a second directory entry for the same file. It is added before the listing
        // is taken, so it is part of the "before" set.
        if (hardLinked)
            QCOMPARE(::link(QFile::encodeName(home.Path("out.html")).constData(),
                            QFile::encodeName(home.Path("other.html")).constData()),
                     0);
        // This listing is compared at the end to show that no temporary or partial file is left
        // beside the target.
        const QStringList before = QDir(home.Path(".")).entryList(QDir::Files);
        struct rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // The default action for SIGXFSZ ends the process. Ignoring it turns a write past the
        // limit into an ordinary failed write.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old;
        // Only the soft limit is lowered. The hard limit stays as it was, which is what lets the
        // old value be restored.
        tight.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        // The limit and the signal handler are restored before any check on the result, because a
        // failing QCOMPARE returns from the test and would otherwise leave the whole test process
        // limited.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        signal(SIGXFSZ, oldHandler);
        QCOMPARE(log.FinalState(), long(kStateFailed));
        QCOMPARE(ReadAll(home.Path("out.html")), QByteArray("previous"));
        if (hardLinked)
            QCOMPARE(ReadAll(home.Path("other.html")), QByteArray("previous"));
        QCOMPARE(QDir(home.Path(".")).entryList(QDir::Files), before);
    }

    // With 16-byte blocks each paragraph goes on its own, so only the block holding DROP loses its
    // translation. The source text is kept there, and the job still ends as done.
    void blockTheEngineDropsKeepsItsSourceText() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineConfig config = home.Config();
        config.blockBytes = 16;
        CEngineFixture e;
        QVERIFY(e.Open(config, "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page("<p>first part.</p><p>then DROP words.</p><p>last.</p>"));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")),
                 Page("<p>FIRST PART.</p><p>then DROP words.</p><p>LAST.</p>"));
        // The unknown-words list holds exactly the dropped block's three words, in their order.
        // The translated blocks add nothing to it.
        QCOMPARE(e.settings->GetUnknownWords()->Words(), QStringList({"then", "DROP", "words"}));
    }

    void sentenceAStageCrashesOnKeepsItsSourceText() {
        CFakeEngineHome home;
        // The second argument to AddFakeMode is passed as given. Under it, the sentence with EXIT
        // must keep its source text while the sentences around it are translated.
        home.AddFakeMode("aaa-bbb", 2);
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page("<p>first part.</p><p>this one will EXIT.</p><p>last.</p>"));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")),
                 Page("<p>FIRST PART.</p><p>this one will EXIT.</p><p>LAST.</p>"));
    }

    // However many sentences a stage crashes on, each one keeps its source
    // text and every other sentence is translated.
    void manySentencesAStageCrashesOnKeepTheirSourceText() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        QByteArray body, expected;
        for (int i = 0; i < 6; ++i) {
            const QByteArray n = QByteArray::number(i);
            body += "<p>good " + n + ". this one will EXIT " + n + ". more " + n + ".</p>";
            expected += "<p>GOOD " + n + ". this one will EXIT " + n + ". MORE " + n + ".</p>";
        }
        WriteAll(home.Path("in.html"), Page(body));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")), Page(expected));
    }

    // What bounds a pair that keeps crashing is time: with none to spare,
    // the job gives up at its second crash.
    void crashRecoveryIsBoundedInTime() {
        CFakeEngineHome home;
        // The job is run here without a translator: the pool gives the pipeline for the mode
        // AddFakeMode returns, and CTranslationJob::Run works on the request directly.
        CPipelinePool pool({5000, 1500});
        CJobRequest req;
        req.sourcePath = home.Path("in.txt");
        req.targetPath = home.Path("out.txt");
        // A plain-text request, so sentences are split by their full stops alone.
        req.style.html = false;
        req.pipeline = pool.ForMode(home.AddFakeMode("aaa-bbb"));
        WriteAll(req.sourcePath, "one EXIT. two. three EXIT. four.");
        // The flag is never set, so neither run is stopped. std::atomic_bool cannot be copied, so
        // Run receives this same object.
        std::atomic_bool stop{false};
        // With ample recovery time, both EXIT sentences keep their source text and the rest is
        // translated.
        req.crashRecoveryMs = 600000;
        QCOMPARE(CTranslationJob::Run(req, stop, {}).hr, S_OK);
        QCOMPARE(ReadAll(req.targetPath), QByteArray("one EXIT. TWO. three EXIT. FOUR."));
        // The same request with no recovery time must fail, and its reason must contain
        // "crashing".
        req.crashRecoveryMs = 0;
        const CJobResult r = CTranslationJob::Run(req, stop, {});
        QCOMPARE(r.hr, E_FAIL);
        QVERIFY(r.reason.contains("crashing"));
    }

    // A block the engine drops costs that block only, even when the answers
    // after it are slow to come.
    void lostBlockCostsOnlyItself() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineConfig config = home.Config();
        config.blockBytes = 16;
        config.lostReplyGraceMs = 100;
        CEngineFixture e;
        QVERIFY(e.Open(config, "aaa-bbb"));
        WriteAll(home.Path("in.html"),
                 Page("<p>first part.</p><p>then DROP words.</p><p>a SLOW answer.</p><p>last.</p>"));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")),
                 Page("<p>FIRST PART.</p><p>then DROP words.</p><p>A SLOW ANSWER.</p><p>LAST.</p>"));
    }

    void plainTextSentenceAStageCrashesOnKeepsItsSourceText() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb", 2);
        CEngineFixture e;
        // The third argument to Open selects the plain-text translator.
        QVERIFY(e.Open(home.Config(), "aaa-bbb", kTextTranslator));
        WriteAll(home.Path("in.txt"), "first part. this one will EXIT. last part\n");
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.txt"), home.Path("out.txt"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        // The trailing newline of the source must survive in the output.
        QCOMPARE(ReadAll(home.Path("out.txt")), QByteArray("FIRST PART. this one will EXIT. LAST PART\n"));
    }

    // Whatever the bytes, the result is a UTF-8 document and the state is done.
    void badInputGivesADocument_data() {
        // Every row must produce a valid UTF-8 document that declares utf-8, and the state must be
        // done.
        QTest::addColumn<QByteArray>("bytes");
        QByteArray binary;
        // Since 7919 is odd, each run of 256 values of i gives every byte value exactly once. The
        // 4096 bytes therefore hold each value 16 times, NUL included.
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 7919) & 0xFF);
        QTest::newRow("binary") << binary;
        // The explicit length keeps the embedded NULs. 22 is the 21 written characters plus the
        // literal's own terminating NUL, so the array also ends in a NUL.
        QTest::newRow("NUL bytes") << QByteArray("<p>one\0two\0\0three</p>", 22);
        QTest::newRow("invalid UTF-8 said to be UTF-8") << Page("bad \xC3\x28 and \xFF\xFE bytes");
        QTest::newRow("windows-1251 said to be UTF-8") << Page("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0");
        QTest::newRow("unterminated tag") << QByteArray("<p>text <a href=\"x");
        // Even an empty source must yield a document with a utf-8 declaration.
        QTest::newRow("empty") << QByteArray();
    }
    // The declaration is accepted with the value quoted or unquoted. The output must hold no NUL
    // byte, even where the source had several.
    void badInputGivesADocument() {
        QFETCH(QByteArray, bytes);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        WriteAll(home.Path("in.html"), bytes);
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        const QByteArray out = ReadAll(home.Path("out.html"));
        QVERIFY(IsValidUtf8(out));
        QVERIFY(!out.contains('\0'));
        QVERIFY(out.contains("charset=\"utf-8\"") || out.contains("charset=utf-8"));
    }

    // Markup the old deformatter moved into temporary files, or choked on:
    // the page comes out whole, with its tree, its text translated and no
    // file left behind.
    void hostileMarkupComesOutWhole_data() {
        // Each row names a part of the page that must appear in the output byte for byte.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("kept"); // must come out byte for byte
        // A random UUID, 32 hex digits without braces, is put into several bodies so that the scan
        // of the temporary folder looks for bytes that can only come from this page.
        const QByteArray tag = QUuid::createUuid().toByteArray(QUuid::Id128);
        // The script is filled with regular expressions, braces, brackets and ^, # and $, and it
        // grows by whole lines until it is at least 16 KB.
        QByteArray script = "<script>/* " + tag + " */ var r = /^\\s+/; var o = {{a: [1]}};\n";
        while (script.size() < 16 * 1024)
            script += "if (x[i] ^ y[j]) { s = s.replace(/^#+/, '$1'); }\n";
        script += "</script>";
        QTest::newRow("16 KB inline script") << script << script;
        // The kept part drops the last 9 bytes, "big</div>", because "big" comes back as "BIG".
        // What must survive byte for byte is the opening tag with its 5 MB value.
        const QByteArray attr = "<div data-x=\"" + tag + QByteArray(5 * 1024 * 1024, 'a') + "\">big</div>";
        QTest::newRow("5 MB attribute") << attr << attr.left(attr.size() - 9);
        QByteArray divs;
        // The kept part is only two nested openings. That the full depth survives is checked by
        // the tree comparison in the test.
        for (int i = 0; i < 10000; ++i)
            divs += "<div class=\"d\">";
        divs += "deep";
        for (int i = 0; i < 10000; ++i)
            divs += "</div>";
        QTest::newRow("10,000 nested divs") << divs << QByteArray("<div class=\"d\"><div class=\"d\">");
        // The stray braces in the paragraph's text must not upset the style element, which has to
        // come back unchanged.
        QTest::newRow("unbalanced braces") << QByteArray("<p>{{ " + tag + " text</p><style>p{{color:red}</style>")
                                           << QByteArray("<style>p{{color:red}</style>");
        QByteArray spans;
        // Each "w " is text and must be translated, while all 10,000 span openings stay nested.
        for (int i = 0; i < 10000; ++i)
            spans += "<span>w ";
        for (int i = 0; i < 10000; ++i)
            spans += "</span>";
        QTest::newRow("10,000 nested spans") << spans << QByteArray("<span>W <span>W ");
        // The 1 MB code element, including its " [x] ^ ", must come back untouched inside a
        // paragraph whose other words are translated.
        const QByteArray code = "<code>" + QByteArray(1024 * 1024, 'c') + " [x] ^ </code>";
        QTest::newRow("1 MB code") << QByteArray("<p>see " + code + " now</p>") << code;
        QTest::newRow("unclosed inline tags") << QByteArray("<p>one <b>two <i>three</p><p>four</p>")
                                              << QByteArray("<b>");
        QTest::newRow("tags closed in the wrong order")
            << QByteArray("<p>one <b>two <i>three</b> four</i> five</p>") << QByteArray("</b>");
    }
    // The temporary folder is listed, hidden files included, before anything runs, so that only
    // files created during this test are searched.
    void hostileMarkupComesOutWhole() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, kept);
        const QStringList before = QDir(QDir::tempPath()).entryList(QDir::Files | QDir::Hidden);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        // A closing paragraph is added after the hostile part, so the output shows that
        // translation went on past it.
        const QByteArray page = Page(body + "<p>last words</p>");
        WriteAll(home.Path("in.html"), page);
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        // Nothing of this page in a new file of the temporary folder.
        const QByteArray mark = body.left(200);
        for (const QString& name : QDir(QDir::tempPath()).entryList(QDir::Files | QDir::Hidden)) {
            if (before.contains(name))
                continue;
            QFile f(QDir(QDir::tempPath()).filePath(name));
            // Files that cannot be opened are skipped, and only the first 64 KB of each new file
            // is searched.
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.read(64 * 1024).contains(mark.mid(mark.indexOf(' ') + 1, 32)), qPrintable(name));
        }
        QCOMPARE(log.FinalState(), long(kStateDone));
        const QByteArray out = ReadAll(home.Path("out.html"));
        QVERIFY(out.contains(kept));
        QVERIFY(out.contains("<p>LAST WORDS</p>"));
        // No temporary path may leak into the page.
        QVERIFY(!out.contains("/tmp/"));
        // The output must have the same elements, in the same nesting, as the source page.
        QVERIFY(SameElementTree(QString::fromUtf8(page), QString::fromUtf8(out)));
    }

    // A block the pair hangs on keeps its source text after the time-out;
    // the blocks before and after it are translated.
    void blockThatTimesOutKeepsItsSourceText() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        // With a 1500 time-out and 16-byte blocks, the SWALLOW block times out and keeps its
        // source, the blocks before and after it are translated, and the job ends as done.
        CEngineConfig config = home.Config(1500);
        config.blockBytes = 16;
        CEngineFixture e;
        QVERIFY(e.Open(config, "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page("<p>first part.</p><p>then SWALLOW it.</p><p>last.</p>"));
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")), Page("<p>FIRST PART.</p><p>then SWALLOW it.</p><p>LAST.</p>"));
    }

    void charsetsAreDecodedAndUtf8Declared_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QByteArray>("expected");
        // The declared windows-1251 is rewritten in place to utf-8 inside the same meta tag, and
        // the body is decoded and then upper-cased.
        QTest::newRow("meta windows-1251")
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=windows-1251\">"
                          "</head><body>\xEC\xE8\xF0</body></html>")
            << QString()
            << QByteArray(
                   "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                   "</head><body>МИР</body></html>");
        // With no declaration in the page, the hint decides how the body is decoded, and a meta
        // charset tag is added at the start of the head.
        QTest::newRow("hint koi8-r")
            << QByteArray("<html><head></head><body>\xCD\xC9\xD2</body></html>") << QStringLiteral("koi8-r")
            << QByteArray("<html><head><meta charset=\"utf-8\"></head><body>МИР</body></html>");
        // \xFF\xFE is the little-endian UTF-16 byte order mark. Its 2 bytes plus 8 two-byte
        // characters give the length of 18, which has to be given because of the NULs. The result
        // starts with the added meta tag, since the source has no head.
        QTest::newRow("UTF-16 with BOM") << QByteArray("\xFF\xFE<\0p\0>\0"
                                                       "a\0<\0/\0p\0>\0",
                                                       18)
                                         << QString() << QByteArray("<meta charset=\"utf-8\"><p>A</p>");
    }
    void charsetsAreDecodedAndUtf8Declared() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, hint);
        QFETCH(QByteArray, expected);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        WriteAll(home.Path("in.html"), bytes);
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.html"), home.Path("out.html"), hint);
        QCOMPARE(log.FinalState(), long(kStateDone));
        QCOMPARE(ReadAll(home.Path("out.html")), expected);
    }

    // Nothing says what the bytes are (no BOM, <meta>, header or hint): the
    // charset is guessed from the bytes themselves.
    void undeclaredCharsetsAreDetected_data() {
        // Each row names a file in the test data folder, the translator kind to open, pieces that
        // must appear in the output, and whether every byte of the source is readable text.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<short>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("allText"); // every byte is part of some text
        QTest::newRow("windows-1251 page")
            << "undeclared-cp1251.html" << short(kHtmlTranslator)
            << QStringList{"<title>НОВОСТИ</title>", "ГОРОДСКИЕ НОВОСТИ", "Я ЛЮБЛЮ СВОЮ СТРАНУ.",
                           "ОТКРЫЛАСЬ НОВАЯ БИБЛИОТЕКА", "НА НЕЁ."}
            << true;
        // Noise looks most like UTF-16 to a detector, which would turn the
        // text before it into noise too.
        QTest::newRow("text, then binary noise")
            << "text-then-noise.html" << short(kHtmlTranslator) << QStringList{"<p>THE DOG IS HERE.</p>"}
            << false;
        QTest::newRow("latin-1 text") << "undeclared-latin1.txt" << short(kTextTranslator)
                                      << QStringList{"EL NIÑO ESTÁ EN LA CASA.", "MAÑANA", "MONTAÑA",
                                                     "COMPAÑEROS; ALLÍ", "JAMÓN Y PIÑA."}
                                      << true;
    }
    // Only the presence of each expected piece is checked, not the whole output, so detection is
    // judged by whether the text decodes correctly.
    void undeclaredCharsetsAreDetected() {
        QFETCH(QString, fixture);
        QFETCH(short, kind);
        QFETCH(QStringList, expected);
        QFETCH(bool, allText);
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb", kind));
        // LINGWIN_MT_TEST_DATA is joined to "/" as an adjacent string literal, so it must expand
        // to a string literal.
        const QString in = QStringLiteral(LINGWIN_MT_TEST_DATA "/") + fixture;
        const CEventLog log = RunTranslation(*e.translator, e.settings, in, home.Path("out"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        const QByteArray out = ReadAll(home.Path("out"));
        QVERIFY(IsValidUtf8(out));
        const QString text = QString::fromUtf8(out);
        // A replacement character marks bytes that could not be decoded. It is allowed only in the
        // row whose source contains noise.
        if (allText)
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(text));
        for (const QString& piece : expected)
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" in ") + text));
    }

    void plainTextKeepsLinesAndHasNoMarkup() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb", kTextTranslator));
        // SetProperty must accept -1 for UseColors.
        QCOMPARE(e.translator->SetProperty("UseColors", -1), S_OK);
        WriteAll(home.Path("in.txt"), "first line\nsecond <b> line\n\nnew paragraph [x] *y*\n");
        const CEventLog log =
            RunTranslation(*e.translator, e.settings, home.Path("in.txt"), home.Path("out.txt"));
        QCOMPARE(log.FinalState(), long(kStateDone));
        // In plain text nothing is treated as markup: "<b>" is upper-cased like any other text.
        // The blank line and the final newline are kept, and no tags are added.
        QCOMPARE(ReadAll(home.Path("out.txt")),
                 QByteArray("FIRST LINE\nSECOND <B> LINE\n\nNEW PARAGRAPH [X] *Y*\n"));
    }

    void propertiesAreChecked() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(), "aaa-bbb"));
        // Known properties with numbers or a bool are accepted.
        QCOMPARE(e.translator->SetProperty("ExFlags", 4), S_OK);
        QCOMPARE(e.translator->SetProperty("UseColors", true), S_OK);
        QCOMPARE(e.translator->SetProperty("ColorUnknown", 0x0000FF), S_OK);
        QCOMPARE(e.translator->SetProperty("ColorPreserved", 0x008000), S_OK);
        // An unknown name, or a string where a colour number is expected, is refused with
        // E_INVALIDARG.
        QCOMPARE(e.translator->SetProperty("NoSuchThing", 1), E_INVALIDARG);
        QCOMPARE(e.translator->SetProperty("ColorUnknown", "red"), E_INVALIDARG);
        // A separate IFTManager comes from the fixture's registry.
        auto ft = e.registry.Create<IFTManager>(QLatin1String(kFTManagerClass));
        std::shared_ptr<ITranslator> other;
        // For the pair 131, 131 the manager refuses the request and leaves other empty.
        QCOMPARE(ft->CreateTranslator(131, 131, &other), E_INVALIDARG);
        QVERIFY(!other);
    }

    void secondTranslateWhileBusyIsRefused() {
        CFakeEngineHome home;
        home.AddFakeMode("aaa-bbb");
        CEngineFixture e;
        QVERIFY(e.Open(home.Config(600000), "aaa-bbb"));
        WriteAll(home.Path("in.html"), Page("SWALLOW"));
        // Translate returns S_OK while the work is still going on, and the SWALLOW page with the
        // long time-out keeps it going, so the second call finds the translator busy.
        QCOMPARE(e.translator->Translate(e.settings, home.Path("in.html"), home.Path("out.html")), S_OK);
        QCOMPARE(e.translator->Translate(e.settings, home.Path("in.html"), home.Path("out2.html")),
                 E_UNEXPECTED);
        // Stop ends the hanging run before the translator is released.
        e.translator->Stop();
        // Destroying a translator mid-work stops it and leaves no thread behind.
        e.translator.reset();
    }
};

// Runs the tests with a core application and no GUI. The class is declared in this .cpp, so its
// moc output is included just below.
QTEST_GUILESS_MAIN(TestTranslator)
#include "test_translator.moc"
