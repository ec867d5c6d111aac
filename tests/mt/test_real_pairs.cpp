/*
 * Runs whole translations through the installed language pairs, each test opening its own
 * CEngineFixture on a fresh data directory. Translate writes the source to a file, runs
 * RunTranslation to its final state and returns the output only when that state is kStateDone. The
 * tests cover reserved and unknown words and their colours, reserved lists per direction, and
 * independence of successive translations. They also check that block size does not change the
 * output and that pairs whose tagger crashes still translate.
 */
#include "EngineFixture.h"

#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

// Translations with the installed pairs.
class TestRealPairs : public QObject {
    Q_OBJECT

    QByteArray Translate(CEngineFixture& e, const QTemporaryDir& dir, const QByteArray& source,
                         long* state = nullptr) {
        // The counter is shared by every call, so each translation gets new in and out file names
        // even when one test translates several times in the same directory.
        static int n = 0;
        const QString in = dir.filePath(QStringLiteral("in%1").arg(++n));
        const QString out = dir.filePath(QStringLiteral("out%1").arg(n));
        WriteAll(in, source);
        const long s = RunTranslation(*e.translator, e.settings, in, out).FinalState();
        if (state)
            *state = s;
        // Any other final state gives an empty array, which callers check with isEmpty or by
        // comparing against the expected text.
        return s == kStateDone ? ReadAll(out) : QByteArray();
    }

private Q_SLOTS:
    void unknownAndReservedWords_data() {
        QTest::addColumn<short>("kind");
        QTest::addColumn<bool>("colors");
        QTest::addColumn<QByteArray>("expected");
        // ColorUnknown is set as 0x0000FF and ColorPreserved as 0x008000, but they appear as
        // #FF0000 and #008000. The value's low byte therefore becomes the red part of the #RRGGBB
        // output. The reserved word dog stays in English, the unknown words are marked, and 3*4 is
        // left as it is.
        QTest::newRow("html, colours") << short(kHtmlTranslator) << true
                                       << QByteArray("<p>El <span style=\"color:#008000\">dog</span> come "
                                                     "<span style=\"color:#FF0000\">zzqx</span> y "
                                                     "<span style=\"color:#FF0000\">blorp</span> "
                                                     "<span style=\"color:#FF0000\">zzqx</span> 3*4.</p>");
        QTest::newRow("html, plain") << short(kHtmlTranslator) << false
                                     << QByteArray("<p>El dog come zzqx y blorp zzqx 3*4.</p>");
        // The text translator gives the plain sentence even with UseColors on.
        QTest::newRow("text ignores colours")
            << short(kTextTranslator) << true << QByteArray("El dog come zzqx y blorp zzqx 3*4.");
    }
    void unknownAndReservedWords() {
        QFETCH(short, kind);
        QFETCH(bool, colors);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa", kind));
        QCOMPARE(e.settings->AddReservedWord("DOG"), S_OK); // any letter case
        // UseColors is passed as -1 when on and 0 when off.
        QVERIFY(SUCCEEDED(e.translator->SetProperty("UseColors", colors ? -1 : 0)));
        QVERIFY(SUCCEEDED(e.translator->SetProperty("ColorUnknown", 0x0000FF)));
        QVERIFY(SUCCEEDED(e.translator->SetProperty("ColorPreserved", 0x008000)));
        const QByteArray src = "The dog eats zzqx and blorp zzqx 3*4.";
        // The HTML kind wraps the sentence in a paragraph after a meta charset line, and that line
        // comes back unchanged before the expected paragraph.
        const QByteArray out =
            Translate(e, dir, kind == kHtmlTranslator ? "<meta charset=\"utf-8\"><p>" + src + "</p>" : src);
        QCOMPARE(out, kind == kHtmlTranslator ? "<meta charset=\"utf-8\">" + expected : expected);
        // Each unknown word is listed once, in the order first seen: zzqx occurs twice in the
        // source but only once here.
        QCOMPARE(e.settings->GetUnknownWords()->Words(), QStringList({"zzqx", "blorp"}));

        const QString list = dir.filePath("unknown.txt");
        // SaveToFile writes one word per line, each line ending in a newline.
        QCOMPARE(e.settings->GetUnknownWords()->SaveToFile(list, 0), S_OK);
        QCOMPARE(ReadAll(list), QByteArray("zzqx\nblorp\n"));
        e.settings->GetUnknownWords()->Clear();
        QVERIFY(e.settings->GetUnknownWords()->Words().isEmpty());
    }

    void reservedWordsAreWholeWordsOfTheirDirection() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa"));
        QCOMPARE(e.settings->AddReservedWord("cat"), S_OK);
        QCOMPARE(e.settings->GetReservedWords(), QStringList({"cat"}));
        const QByteArray out = Translate(e, dir, "<meta charset=\"utf-8\"><p>The cat sees a category.</p>");
        // Reserved words match whole words only: cat stays as it is, while category is still
        // translated into a word beginning with categor.
        QVERIFY2(out.contains(" cat ") && out.contains("categor"), out.constData());
        // Another direction has its own list.
        QCOMPARE(e.kernel->SetDirectionIndex(short(e.context->Catalog().IndexOfMode("spa-eng"))), S_OK);
        QVERIFY(e.settings->GetReservedWords().isEmpty());
        QCOMPARE(e.kernel->SetDirectionIndex(short(e.context->Catalog().IndexOfMode("eng-spa"))), S_OK);
        // Removal ignores letter case too: CAT removes cat.
        QCOMPARE(e.settings->RemoveReservedWord("CAT"), S_OK);
        QVERIFY(e.settings->GetReservedWords().isEmpty());
    }

    // a ends inside an unclosed paragraph and an unfinished sentence. b is translated alone on one
    // engine, then twice after a on another, and all three outputs must match, so nothing left
    // over from an earlier translation may change a later one.
    void laterTranslationIsNotAffectedByAnEarlierOne() {
        const QByteArray a = "<meta charset=\"utf-8\"><p>I have read the book that you gave me yesterday. "
                             "It was long</p><p>The house is";
        const QByteArray b = "<meta charset=\"utf-8\"><h1>Big news</h1><p>The children play in the park "
                             "while their parents talk.</p><ul><li>One item</li><li>Another one</li></ul>";
        QTemporaryDir dir;
        CEngineFixture alone;
        // Each fixture gets its own data directory, so the two engines share no files.
        QVERIFY(alone.Open(RealConfig(dir.filePath("data1")), "eng-spa"));
        const QByteArray bAlone = Translate(alone, dir, b);
        QVERIFY(!bAlone.isEmpty());
        CEngineFixture both;
        QVERIFY(both.Open(RealConfig(dir.filePath("data2")), "eng-spa"));
        QVERIFY(!Translate(both, dir, a).isEmpty());
        QCOMPARE(Translate(both, dir, b), bAlone);
        QCOMPARE(Translate(both, dir, b), bAlone);
    }

    // Sending a page in many small blocks gives what one block gives.
    void blockSizeDoesNotChangeTheTranslation() {
        QTemporaryDir dir;
        const QByteArray page = ReadAll(QStringLiteral(LINGWIN_MT_TEST_DATA "/page.html"));
        QVERIFY(!page.isEmpty());
        CEngineConfig small = RealConfig(dir.filePath("data1"));
        // 256-byte blocks are compared against a single block of 16 MiB, which is 1 << 24, with
        // one block per document.
        small.blockBytes = 256;
        CEngineConfig whole = RealConfig(dir.filePath("data2"));
        whole.blockBytes = 1 << 24;
        whole.blocksPerDocument = 1;
        CEngineFixture a, b;
        QVERIFY(a.Open(small, "eng-spa"));
        QVERIFY(b.Open(whole, "eng-spa"));
        const QByteArray inBlocks = Translate(a, dir, page);
        // biblioteca shows that the page was actually translated before the two outputs are
        // compared.
        QVERIFY(inBlocks.contains("biblioteca"));
        QCOMPARE(inBlocks, Translate(b, dir, page));
    }

    // rus-bel, rus-ukr and ukr-rus crash in their tagger on many ordinary
    // sentences (their tagger data does not fit the installed tagger): each
    // such sentence is translated without the tagger, and so is a page of
    // nothing else, whatever the block size.
    void pairWhoseTaggerCrashesStillTranslates_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("page");
        // Each expected string is a piece of target text that shows its sentence was translated.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("rus-bel") << "rus-bel" << "<p>Привет, как дела?</p><p>Я люблю свою страну.</p>"
                                 << QStringList{"як дзеі?", "краіну"};
        QTest::newRow("ukr-rus") << "ukr-rus" << "<p>Привіт, як справи? Я люблю свою країну.</p>"
                                 << QStringList{"как дела?", "страну"};
        QTest::newRow("ukr-rus, that sentence alone") << "ukr-rus" << "<p>Привіт, як справи?</p>"
                                                      << QStringList{"как дела?"};
    }
    void pairWhoseTaggerCrashesStillTranslates() {
        QFETCH(QString, mode);
        QFETCH(QString, page);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        CEngineFixture e;
        CEngineConfig config = RealConfig(dir.filePath("data"));
        // 16-byte blocks split even one short sentence across several blocks, so the translation
        // without the tagger must hold whatever the block size.
        config.blockBytes = 16;
        QVERIFY(e.Open(config, mode));
        long state = 0;
        const QString out =
            QString::fromUtf8(Translate(e, dir, "<meta charset=\"utf-8\">" + page.toUtf8(), &state));
        // The final state must be kStateDone, so a crashing tagger must not end the translation as
        // failed.
        QCOMPARE(state, long(kStateDone));
        for (const QString& words : expected)
            QVERIFY2(out.contains(words), qPrintable(out));
    }

    // A page with many sentences rus-ukr's tagger crashes on: every one is
    // translated, and so is the rest.
    void pairThatCrashesOnManySentences() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "rus-ukr"));
        const QStringList others = {"Я люблю свою страну.", "Вчера шёл сильный дождь.",
                                    "Мы живём в большом доме."};
        QByteArray page = "<meta charset=\"utf-8\">";
        // Seven greetings, each followed by one of the three other sentences in turn: i mod 3
        // gives 0, 1, 2, 0, 1, 2, 0, so the rain sentence comes at i = 1 and 4, twice, which is 7
        // / 3 in integer division.
        const int greetings = 7;
        for (int i = 0; i < greetings; ++i)
            page += "<p>Привет.</p><p>" + others[i % others.size()].toUtf8() + "</p>\n";
        long state = 0;
        const QString out = QString::fromUtf8(Translate(e, dir, page, &state));
        QCOMPARE(state, long(kStateDone));
        // Every greeting must come out translated, and no Russian word from the other sentences
        // may be left in the output.
        QVERIFY2(out.count(QStringLiteral("<p>Привіт.</p>")) == greetings, qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("страну")) && !out.contains(QStringLiteral("дождь")) &&
                     !out.contains(QStringLiteral("большом")),
                 qPrintable(out));
        // Counting дощ, the rain sentence's translation, checks that every copy of that sentence
        // was translated, not only the first.
        QCOMPARE(out.count(QStringLiteral("дощ")), greetings / 3);
    }
};

QTEST_GUILESS_MAIN(TestRealPairs)
#include "test_real_pairs.moc"
