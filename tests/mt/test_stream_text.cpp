/*
 * Exercises the layer that carries text through a translation pair and back: ProtectStream escapes
 * and hides text, TokenizeStream reads it, SplitStream and SplitSentences cut it, BlockBytesFor
 * sizes blocks, and ReformatStream turns the pair's output back into text. CHtmlFormatter is
 * tested end to end: Stream makes a stream, a regular expression edits it the way a pair might,
 * and Assemble rebuilds the page. Each data-driven slot has a matching _data slot that QTest runs
 * first to supply its rows. The tests share no state; each builds its own style, word list and
 * formatter.
 */
#include <mt/Charset.h>
#include <mt/Deformatter.h>
#include <mt/HtmlFormatter.h>
#include <mt/HtmlTokens.h>

#include <QRegularExpression>
#include <mt/StreamText.h>

#include <QTest>

using namespace lingwin::mt;

// QTEST_GUILESS_MAIN runs the private slots as tests; a slot named X_data supplies the rows for X.
class TestStreamText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is a stream as the pair returns it, whether colours are on, the text expected back
    // and the unknown words listed; the marks '*', '@' and '#' are taken off, '*' and '@' words
    // are listed and coloured red, '#' words are neither.
    void reformatTakesMarksOff_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("colors");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QStringList>("unknown");
        const QByteArray red = "<span style=\"color:#FF0000\">";
        QTest::newRow("unknown word")
            << QByteArray("El *zzqx come.") << false << QByteArray("El zzqx come.") << QStringList{"zzqx"};
        // A word marked twice is listed once, but each occurrence is coloured.
        QTest::newRow("coloured, listed once")
            << QByteArray("*zzqx, *zzqx y *blorp.") << true
            << QByteArray(red + "zzqx</span>, " + red + "zzqx</span> y " + red + "blorp</span>.")
            << QStringList{"zzqx", "blorp"};
        QTest::newRow("not in the bilingual dictionary")
            << QByteArray("@dog come") << true << QByteArray(red + "dog</span> come") << QStringList{"dog"};
        QTest::newRow("not generated: known, no colour")
            << QByteArray("#comer ya") << true << QByteArray("comer ya") << QStringList{};
        // Backslash escapes give their character back as plain text, so "3\*4" and a lone "\@" are
        // not marks.
        QTest::newRow("escaped characters are the text's own")
            << QByteArray("3\\*4 \\@ \\# \\[x\\] \\\\ \\/") << true << QByteArray("3*4 @ # [x] \\ /")
            << QStringList{};
        QTest::newRow("hyphenated word")
            << QByteArray("*foo-bar.") << false << QByteArray("foo-bar.") << QStringList{"foo-bar"};
        // The dot standing just before an empty "[]" blank goes along with the blank, and the
        // blanks' contents come back unescaped as "<p>" and "</p>".
        QTest::newRow("added sentence ends go")
            << QByteArray(".[][<p>]Hola.[][<\\/p>]") << false << QByteArray("<p>Hola</p>") << QStringList{};
        // An escaped mark still counts as a mark when it begins a word after a space, as
        // "\@subject" and "\*zzqx" show.
        QTest::newRow("mark written escaped before a word")
            << QByteArray("Los precios son \\@subject de \\*zzqx.") << false
            << QByteArray("Los precios son subject de zzqx.") << QStringList{"subject", "zzqx"};
        // The same holds after "(" or a quote, but "a\@b" in mid-word keeps its '@' as text.
        QTest::newRow("mark written escaped after an opening bracket or quote")
            << QByteArray("anexada (\\@subject al \"\\*zzqx\" a\\@b") << false
            << QByteArray("anexada (subject al \"zzqx\" a@b") << QStringList{"subject", "zzqx"};
        // The doubled backslash is one escaped backslash, so the dot after it is not escaped and
        // goes with the "[]"; the blank's line break stays.
        QTest::newRow("backslash ending a text")
            << QByteArray("cc main.c \\\\.[][\n]") << false << QByteArray("cc main.c \\\n") << QStringList{};
        // Inside a superblank an escaped "]" does not close it, and its contents come out with the
        // escape removed.
        QTest::newRow("superblank kept as written") << QByteArray("a[ <b class=\"x\\]\"> ]*b") << false
                                                    << QByteArray("a <b class=\"x]\"> b") << QStringList{"b"};
    }
    // Reformats with the row's colour setting and checks both the text and the order of the
    // unknown words gathered into the CWordList.
    void reformatTakesMarksOff() {
        QFETCH(QByteArray, stream);
        QFETCH(bool, colors);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, unknown);
        CMarkupStyle style;
        style.useColors = colors;
        CWordList words;
        QCOMPARE(ReformatStream(stream, style, &words), expected);
        QCOMPARE(words.words, unknown);
    }

    // What the engine could mistake for its marks, and reserved words, are
    // out of its sight; putting the stream back gives the text unchanged.
    void protectHidesMarksAndReservedWords() {
        // The reserved word is given in lower case while the text has "Bee", so the match ignores
        // case; "bees" is a different word and must stay visible.
        const QString text = QStringLiteral("a * b # c @ d Bee bees 3*4");
        CMarkupStyle style;
        const QByteArray stream = ProtectStream(EscapeStreamText(text), {"bee"}, style);
        // Only non-blank tokens are what the engine reads; blanks keep their contents out of its
        // sight.
        for (const CStreamToken& t : TokenizeStream(stream)) {
            if (t.blank)
                continue;
            const QString visible = UnescapeStream(t.raw);
            QVERIFY2(!visible.contains('*') && !visible.contains('#') && !visible.contains('@'),
                     t.raw.constData());
            // Splitting on spaces checks whole words, so "bees" does not count as "Bee".
            QVERIFY2(!visible.split(' ').contains("Bee"), t.raw.constData());
        }
        // With colours off, reformatting the protected stream gives the text back exactly.
        QCOMPARE(QString::fromUtf8(ReformatStream(stream, style, nullptr)), text);
        // With colours on, the hidden reserved word comes back wrapped in green, while "bees"
        // stays plain.
        style.useColors = true;
        QVERIFY(ReformatStream(ProtectStream(EscapeStreamText(text), {"bee"}, style), style, nullptr)
                    .contains("<span style=\"color:#008000\">Bee</span> bees"));
    }

    // Names as code writes them are not words: the engine never sees them;
    // abbreviations, numbers and sentence ends stay text.
    void codeNamesAreKeptOutOfSight_data() {
        // Each row is a text and the code names ProtectStream should move into superblanks, in
        // order of appearance.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("module function") << "Call os.path.join here." << QStringList{"os.path.join"};
        QTest::newRow("package, sentence end") << "See com.bea.xml.stream." << QStringList{"com.bea.xml.stream"};
        QTest::newRow("underscores and host") << "Use my_mod.read_all on www.example.org"
                                              << QStringList{"my_mod.read_all", "www.example.org"};
        QTest::newRow("cyrillic words are no name") << "ул.Ленина и т.д. и т.е." << QStringList{};
        QTest::newRow("abbreviations") << "e.g. this, i.e. that, U.S. and Ph.D" << QStringList{};
        // None of these dotted runs with digits in them is taken as a name.
        QTest::newRow("numbers and versions") << "Version 3.11 and v1.2.3 and 2.Read" << QStringList{};
        QTest::newRow("spaces after the dot") << "The end. The start." << QStringList{};
        QTest::newRow("underscore in the first part") << "x_os.path" << QStringList{"x_os.path"};
        // An underscore joined to letters makes a name; a lone "_" and "4_2" do not.
        QTest::newRow("underscores") << "Call read_all, __init__ or MAX_PATH; _ alone and 4_2 are not"
                                     << QStringList{"read_all", "__init__", "MAX_PATH"};
        // A "::" scope between names is kept whole, a trailing "::" included.
        QTest::newRow("scopes") << "Use File::Temp or std::fs::read, then std::io:: and T::Item"
                                << QStringList{"File::Temp", "std::fs::read", "std::io::", "T::Item"};
        // A single colon, "::" between digits, three colons in a row and a leading "::" are all
        // left as text.
        QTest::newRow("colons that are no scope") << "Note: read. Time 10::30, a:::b and ::x"
                                                  << QStringList{};
    }
    void codeNamesAreKeptOutOfSight() {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        const CMarkupStyle style;
        const QByteArray stream = ProtectStream(EscapeStreamText(text), {}, style);
        QStringList blanks;
        QString visible;
        // Blanks have their outer brackets cut off before unescaping; everything else is the
        // visible text the engine would read.
        for (const CStreamToken& t : TokenizeStream(stream)) {
            if (t.blank)
                blanks << UnescapeStream(t.raw.mid(1, t.raw.size() - 2));
            else
                visible += UnescapeStream(t.raw);
        }
        QCOMPARE(blanks, kept);
        // A kept name must not also show up in what the engine sees.
        for (const QString& name : kept)
            QVERIFY(!visible.contains(name));
        // Protecting and then reformatting must give the text back unchanged.
        QCOMPARE(QString::fromUtf8(ReformatStream(stream, style, nullptr)), text);
    }

    // A superblank carries any text through the pipeline as it was.
    void superblankKeepsAnyText_data() {
        QTest::addColumn<QString>("text");
        // The trailing backslash sits just before the blank's closing "]", so the round trip
        // checks it cannot escape that bracket.
        QTest::newRow("brackets and backslashes") << "a[b]c\\d\\";
        QTest::newRow("cyrillic") << "Привет, мир";
        // Characters outside the basic plane are surrogate pairs in QString and must come back
        // whole.
        QTest::newRow("outside the basic plane") << QString::fromUcs4(U"x\U0001F600y\U00020000");
        QTest::newRow("line breaks") << "\n\r\n";
    }
    void superblankKeepsAnyText() {
        QFETCH(QString, text);
        const QByteArray blank = MakeSuperblank(text);
        const QList<CStreamToken> tokens = TokenizeStream(blank);
        // The whole text must come back as one blank token, whatever it holds.
        QCOMPARE(tokens.size(), qsizetype(1));
        QVERIFY(tokens[0].blank);
        // The blank's outer brackets are dropped before unescaping, leaving exactly the text.
        QCOMPARE(UnescapeStream(blank.mid(1, blank.size() - 2)), text);
    }

    // Each repeat of "Sentence number i." with its "[]" and paragraph blank is 41 or 42 bytes,
    // more than the 40-byte limit, so the test checks where cuts fall, not block length; the
    // title's dot and escaped brackets must neither end the blank nor offer a cut.
    void splitNeverCutsASuperblank() {
        QByteArray stream;
        for (int i = 0; i < 50; ++i)
            stream += "Sentence number " + QByteArray::number(i) + ".[][<p title=\"a.\\[\\]b\">]";
        const QList<QByteArray> blocks = SplitStream(stream, 40);
        QVERIFY(blocks.size() > 5);
        // Joining the blocks must give the stream back byte for byte, so nothing is lost or
        // doubled at a cut.
        QCOMPARE(blocks.join(), stream);
        for (qsizetype i = 0; i + 1 < blocks.size(); ++i)
            QCOMPARE(TokenizeStream(blocks[i]).last().raw, QByteArray("[]")); // cut right after a sentence end
        // The last block ends on the final paragraph blank, which no cut separates from it.
        QVERIFY(TokenizeStream(blocks.last()).last().blank);
    }

    // A long run of formatted words is cut only where no word-bound
    // stretch is open: the stages abort on one cut in two.
    void cutsNeverSplitAWordBoundStretch() {
        QByteArray stream = "[lw:u0]";
        // Each repeat holds two word-bound stretches, each opened by a "[[...]]" blank and closed
        // by "[[/]]", with a ". " inside, so a plain sentence cut would land inside a stretch.
        for (int i = 0; i < 200; ++i)
            stream += "[[t" + QByteArray::number(i) + "]]know. He[[/]] [[p" + QByteArray::number(i) +
                      "; t1]]will come. Then[[/]] ";
        stream += ".[]";
        // A piece is balanced when it holds no word-bound blank or the last one it holds is the
        // closing "[[/]]", so no stretch is left open at its end.
        auto balanced = [](const QByteArray& piece) {
            bool open = false;
            for (const CStreamToken& t : TokenizeStream(piece)) {
                if (t.blank && t.raw.startsWith("[["))
                    open = t.raw != "[[/]]";
            }
            return !open;
        };
        const QList<QByteArray> blocks = SplitStream(stream, 40);
        QVERIFY(blocks.size() > 10);
        QCOMPARE(blocks.join(), stream);
        for (const QByteArray& b : blocks)
            QVERIFY2(balanced(b), b.constData());
        // SplitSentences keeps the same rule as SplitStream and must also give the stream back
        // whole.
        const QList<QByteArray> sentences = SplitSentences(stream);
        QCOMPARE(sentences.join(), stream);
        QCOMPARE(sentences.size(), qsizetype(1)); // every ". " lies inside a stretch
        for (const QByteArray& s : SplitSentences("[[p0]]One. Two[[/]]. Three. [[p1]]Four[[/]]"))
            QVERIFY2(balanced(s), s.constData());
        // The pieces are "[[p0]]One. Two[[/]]. ", "Three. " and "[[p1]]Four[[/]]": the ". " inside
        // the first stretch is skipped, the two after it are cuts.
        QCOMPARE(SplitSentences("[[p0]]One. Two[[/]]. Three. [[p1]]Four[[/]]").size(), qsizetype(3));
    }

    // Each row gives the stream's size, the largest block allowed, the number of blocks wanted and
    // the size BlockBytesFor must return.
    void blockSizeFollowsTheDocument_data() {
        QTest::addColumn<int>("streamBytes");
        QTest::addColumn<int>("maxBlock");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("expected");
        QTest::newRow("a large page: the largest blocks") << 1000000 << 8192 << 8 << 8192;
        // 16000 bytes over 8 blocks is 2000 bytes each, below the 8192 cap.
        QTest::newRow("a middling page: eight blocks") << 16000 << 8192 << 8 << 2000;
        // 1000 bytes over 8 blocks would be 125, so the size is raised to 256.
        QTest::newRow("a short page: a few sentences each") << 1000 << 8192 << 8 << 256;
        // A cap below 256 wins over that floor, giving 16.
        QTest::newRow("smaller blocks asked for") << 1000 << 16 << 8 << 16;
        QTest::newRow("one block a document") << 16000 << (1 << 24) << 1 << 16000;
        QTest::newRow("no count: the largest blocks") << 16000 << 8192 << 1 << 8192;
        // An empty stream still gets the 256-byte floor.
        QTest::newRow("nothing to send") << 0 << 8192 << 8 << 256;
    }
    // All rows agree with the smaller of maxBlock and the larger of 256 and streamBytes divided by
    // blocks; for the large page that is min(8192, max(256, 125000)) = 8192.
    void blockSizeFollowsTheDocument() {
        QFETCH(int, streamBytes);
        QFETCH(int, maxBlock);
        QFETCH(int, blocks);
        QFETCH(int, expected);
        QCOMPARE(BlockBytesFor(streamBytes, maxBlock, blocks), expected);
    }

    // Cuts fall after ". ", "! ", "? " and ".\n", and the space or line end stays with the
    // sentence before it.
    void sentencesAreCutInTextOnly_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::newRow("three sentences") << QByteArray("One. Two! Three? four")
                                         << QByteArrayList{"One. ", "Two! ", "Three? ", "four"};
        // The ". " inside the superblank's title is no cut; the one after "b" is.
        QTest::newRow("not in a superblank") << QByteArray("A[<b title=\"x. y\">]b. c")
                                             << QByteArrayList{"A[<b title=\"x. y\">]b. ", "c"};
        // An escaped dot is text, not a sentence end.
        QTest::newRow("not an escaped dot") << QByteArray("a\\. b") << QByteArrayList{"a\\. b"};
        // A dot followed by a digit is no cut.
        QTest::newRow("decimal point") << QByteArray("3.5 kg. Next") << QByteArrayList{"3.5 kg. ", "Next"};
        QTest::newRow("line end") << QByteArray("Done.\nMore") << QByteArrayList{"Done.\n", "More"};
        QTest::newRow("nothing to cut") << QByteArray("one piece") << QByteArrayList{"one piece"};
    }
    void sentencesAreCutInTextOnly() {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArrayList, pieces);
        QCOMPARE(SplitSentences(stream), pieces);
        // The pieces must also join back into the stream exactly.
        QCOMPARE(SplitSentences(stream).join(), stream);
    }

    void plainTextBecomesAStream() {
        const QString text = QStringLiteral("one [two]\n\nthree\r\nfour\n");
        const QByteArray stream = CDeformatter::PlainText(text);
        // A single line break becomes a "[\n]" blank; a blank line and the end of the text also
        // add a ".[]" sentence end; "\r\n" is read as one line break; the text's own brackets are
        // escaped.
        QCOMPARE(stream, QByteArray("one \\[two\\].[][\n\n]three[\n]four.[][\n]"));
        // Reformatting drops the added sentence ends, so the text comes back with only the "\r"
        // gone.
        QCOMPARE(QString::fromUtf8(ReformatStream(stream, CMarkupStyle{false}, nullptr)),
                 QStringLiteral("one [two]\n\nthree\nfour\n"));
    }

    void mangledEntityLettersAreRepaired() {
        // Each code unit here carries one UTF-8 byte in its low eight bits; a run that reads as
        // UTF-8, as the expected "café М" shows, is turned back into its letters.
        QCOMPARE(RepairDecodedEntities(QString::fromUtf16(u"caf\uFFC3\uFFA9 \uFFD0\uFF9C")),
                 QStringLiteral("café М"));
        // Runs that are not UTF-8 stay.
        QCOMPARE(RepairDecodedEntities(QString::fromUtf16(u"\uFF80\uFFC3")),
                 QString::fromUtf16(u"\uFF80\uFFC3"));
    }

    // What a pair may do to the stream (stray spaces, lost or misplaced
    // word-bound blanks, a lost element word): the document keeps its tree
    // and the source's spacing around punctuation.
    void formatterSurvivesWhatThePairDoes_data() {
        // Each row is a page, a pattern and replacement applied to the formatter's stream to stand
        // for what a pair might do, and the page Assemble must give.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("pattern"); // in the stream the formatter gave
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // The pattern "$^" matches nothing in a non-empty stream, so the stream goes back
        // untouched.
        QTest::newRow("unchanged") << "<p>a <b>bold</b>, <code>x</code> (<i>it</i>)</p>" << "$^" << ""
                                   << "<p>a <b>bold</b>, <code>x</code> (<i>it</i>)</p>";
        QTest::newRow("space before a comma")
            << "<p>a <b>bold</b>, b</p>" << "\\[\\[/\\]\\]," << "[[/]] ," << "<p>a <b>bold</b>, b</p>";
        QTest::newRow("space after a bracket") << "<p>a (<i>it</i>) b</p>" << "\\(" << "( "
                                               << "<p>a (<i>it</i>) b</p>";
        QTest::newRow("the source's own space stays")
            << "<p>a <b>b</b> : c , d</p>" << "$^" << "" << "<p>a <b>b</b> : c , d</p>";
        // With every "[[...]]" blank removed the words have no elements, so the emptied elements,
        // still nested, go before the text.
        QTest::newRow("all word-bound blanks lost")
            << "<p>one <b>two <i>three</i></b> four</p>" << "\\[\\[[^\\]]*\\]\\]" << ""
            << "<p><b><i></i></b>one two three four</p>";
        QTest::newRow("inner element's words outside the outer one")
            << "<p>one <b>two <i>three</i></b> four</p>" << "four" << "[[p1]]four[[/]]"
            << "<p>one <b>two <i>three</i></b> four</p>";
        // An element none of whose words came back: the words between its
        // neighbours, else the word after them, when no other element has it.
        QTest::newRow("formatted word's blank lost, the word kept")
            << "<p>one <b>two</b> three</p>" << "\\[\\[p0; t2\\]\\]two" << "two"
            << "<p>one <b>two</b> three</p>";
        // When the bold word and its blank go, the element takes the word after it, "three", since
        // no other element has it.
        QTest::newRow("formatted word dropped")
            << "<p>one <b>two</b> three</p>" << "\\[\\[p0; t2\\]\\]two\\[\\[/\\]\\] " << ""
            << "<p>one <b>three</b></p>";
        QTest::newRow("neighbours swapped")
            << "<p>one <b>two</b> three</p>" << "\\[\\[t0\\]\\]one.*three\\[\\[/\\]\\]"
            << "[[t4]]three[[/]] two [[t0]]one[[/]]"
            << "<p>three <b>two</b> one</p>";
        QTest::newRow("merged into another element's word")
            << "<p>one <b>two</b> <i>three</i> four</p>" << "\\[\\[p0; t2\\]\\]two\\[\\[/\\]\\] " << ""
            << "<p>one <b></b><i>three</i> four</p>";
        QTest::newRow("inner word dropped, the outer element's word taken")
            << "<p>one <b>two <i>three</i> four</b> five</p>" << "\\[\\[p0; p1; t4\\]\\]three\\[\\[/\\]\\] "
            << "" << "<p>one <b>two <i>four</i></b> five</p>";
        // With nothing after it, the element takes the words before it instead.
        QTest::newRow("last word dropped, the one before taken")
            << "<p>one two <b>three</b></p>" << "\\[\\[p0; t2\\]\\]three\\[\\[/\\]\\]" << ""
            << "<p><b>one two</b> </p>";
        // When the "[[o0]]" stretch is lost, the code element is put after the text rather than
        // dropped.
        QTest::newRow("element word lost")
            << "<p>call <code>x()</code> now</p>" << "\\[\\[o0\\]\\]Zqxvw\\[\\[/\\]\\]" << ""
            << "<p>call  now<code>x()</code></p>";
        QTest::newRow("text with the private-use characters")
            << QString::fromUtf8("<p>a \uE000" "0\uE001 <code>x</code> \uE000" "7\uE001</p>") << "$^" << ""
            << "<p>a &#57344;0\uE001 <code>x</code> &#57344;7\uE001</p>";
        // The element appears once, at the first copy; the second copy leaves only its space.
        QTest::newRow("element word doubled")
            << "<p>call <code>x()</code> now</p>" << "now" << "[[o0]]Zqxvw[[/]] now"
            << "<p>call <code>x()</code>  now</p>";
    }
    void formatterSurvivesWhatThePairDoes() {
        QFETCH(QString, html);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        const CHtmlFormatter f(html);
        QString stream = QString::fromUtf8(f.Stream());
        // The pattern is applied to every match in the stream.
        stream.replace(QRegularExpression(pattern), replacement);
        const QString out = f.Assemble(stream.toUtf8(), CMarkupStyle{}, nullptr);
        QCOMPARE(out, expected);
        // Every row, moved or emptied elements included, must keep the source's element tree.
        QVERIFY(SameElementTree(html, out));
    }

    // A unit whose sentences came back one at a time, some kept as they
    // were: each stretch is read as what it is, so the pair's marks go from
    // the translated sentences and the kept ones stay as written.
    void unitTranslatedInPartReadsEachPartAsItIs() {
        // The source's literal '*' must not be read as a mark, since ProtectStream hides it.
        const CHtmlFormatter f(QStringLiteral("<p>Keep *this. Change <b>that</b>.</p>"));
        const QByteArray stream = ProtectStream(f.Stream(), {}, CMarkupStyle{});
        const qsizetype cut = stream.indexOf("Change");
        QVERIFY2(cut > 0, stream.constData());
        // The second part stands for a translated sentence, with '*' marking "Cambia" as unknown.
        const QByteArray translated = stream.mid(cut).replace("Change", "*Cambia");
        for (const bool unitKept : {true, false}) {
            // Each part is led by a mark telling Assemble whether it came back kept or translated;
            // the first part is tried both ways, the second is always translated.
            const QByteArray parts = (unitKept ? CHtmlFormatter::KeptMark() : CHtmlFormatter::TranslatedMark()) +
                                     stream.left(cut) + CHtmlFormatter::TranslatedMark() + translated;
            CWordList unknown;
            const QString out = f.Assemble(parts, CMarkupStyle{}, &unknown);
            // The page is the same either way: the pair's '*' before "Cambia" goes and the
            // source's own '*' stays.
            QCOMPARE(out, QStringLiteral("<p>Keep *this. Cambia <b>that</b>.</p>"));
            QVERIFY(unknown.words.contains(QStringLiteral("Cambia")));
            // Only when the first part is marked kept are its words, "Keep" among them, listed as
            // unknown.
            QCOMPARE(unknown.words.contains(QStringLiteral("Keep")), unitKept);
        }
    }

    // Reserved words inside formatting are taken out by the formatter and
    // keep their elements wherever the pair leaves them; the others are
    // left to the stream's protection.
    void reservedWordsKeepTheirElements_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in place") << "<p>one <b>Two</b> three</p>" << "$^" << ""
                                  << "<p>one <b>Two</b> three</p>";
        // The swap moves the bold stretch holding the reserved-word blank "[lw:r0]" in front of
        // "one", and the bold "Two" must follow it there.
        QTest::newRow("moved to the front") << "<p>one <b>Two</b> three</p>"
                                            << "(\\[\\[t0\\]\\]one\\[\\[/\\]\\]) (\\[\\[p0[^\\]]*\\]\\]\\[lw:r0\\]\\[\\[/\\]\\])"
                                            << "\\2 \\1" << "<p><b>Two</b> one three</p>";
        // Swapping the blank with "four" inside the same bold element puts "Two" after "four".
        QTest::newRow("beside a translated word of its element")
            << "<p>one <b>Two four</b> three</p>" << "(\\[lw:r0\\]) (four)" << "\\2 \\1"
            << "<p>one <b>four Two</b> three</p>";
        QTest::newRow("outside formatting") << "<p>Two <b>one</b> three</p>" << "$^" << ""
                                            << "<p>Two <b>one</b> three</p>";
    }
    void reservedWordsKeepTheirElements() {
        QFETCH(QString, html);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        CFormatterOptions options;
        // The reserved word is lower case yet matches "Two" in every row, so the match ignores
        // case.
        options.reservedWords = {"two"};
        const CHtmlFormatter f(html, options);
        QString stream = QString::fromUtf8(f.Stream());
        // Outside formatting the word is still in the stream, for the protection.
        QCOMPARE(stream.contains("Two"), !expected.contains("<b>Two") && !expected.contains("Two</b>"));
        stream.replace(QRegularExpression(pattern), replacement);
        const QString out = f.Assemble(stream.toUtf8(), CMarkupStyle{}, nullptr);
        QCOMPARE(out, expected);
    }

    void utf8IsDeclared_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("already UTF-8") << "<head><meta charset=\"UTF-8\"></head>"
                                       << "<head><meta charset=\"UTF-8\"></head>";
        // An existing charset declaration is rewritten to utf-8, keeping the tag's own spelling
        // otherwise.
        QTest::newRow("other charset")
            << "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=koi8-r\"></head>"
            << "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"></head>";
        // With no declaration, a meta charset tag goes right after the opening head tag, whatever
        // its case or attributes.
        QTest::newRow("none, with head") << "<html><HEAD lang=x><title>t</title>"
                                         << "<html><HEAD lang=x><meta charset=\"utf-8\"><title>t</title>";
        // With no head, the tag goes at the very start.
        QTest::newRow("none, no head") << "<p>x</p>"
                                       << "<meta charset=\"utf-8\"><p>x</p>";
    }
    void utf8IsDeclared() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(DeclareUtf8(html), expected);
    }
};

QTEST_GUILESS_MAIN(TestStreamText)
#include "test_stream_text.moc"
