#include "MtTestSupport.h"
#include "helpers/ManualPage.h"

#include <mt/BlockOrder.h>
#include <mt/HtmlFormatter.h>
#include <mt/HtmlTokens.h>
#include <mt/ModeFile.h>
#include <mt/SegmentMemory.h>
#include <mt/StreamedJob.h>

#include <QRegularExpression>
#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

const QString kNode = QStringLiteral("data-n");

// What a pair would answer, without a pair: the text upper-cased, blanks
// and markers as they were.
QByteArray Shout(const QByteArray& stream) {
    QByteArray out;
    for (const CStreamToken& t : TokenizeStream(stream))
        out += t.blank ? t.raw : t.raw.toUpper();
    return out;
}

// What the pane does with a translated block: the element's contents
// replaced, found by its node number.
void ReplaceContents(QString& page, int node, const QString& contents) {
    const QString mark = QStringLiteral("data-lingwin-node=\"%1\"").arg(node);
    const qsizetype at = page.indexOf(mark);
    QVERIFY(at > 0);
    const qsizetype start = page.indexOf(QLatin1Char('>'), at) + 1;
    const QList<CHtmlToken> tokens = TokenizeHtml(page.mid(start));
    qsizetype end = start;
    int depth = 0;
    for (const CHtmlToken& t : tokens) {
        if (t.kind == CHtmlToken::StartTag && !IsVoidElement(t.name))
            ++depth;
        else if (t.kind == CHtmlToken::EndTag && depth-- == 0)
            break;
        end += t.raw.size();
    }
    page.replace(start, end - start, contents);
}

std::vector<int> Drain(CBlockOrder& order, int count = -1) {
    std::vector<int> taken;
    while (count < 0 || int(taken.size()) < count) {
        const std::optional<int> b = order.Next();
        if (!b)
            break;
        taken.push_back(*b);
    }
    return taken;
}

struct CRun {
    CJobResult result;
    QList<int> order; // nodes, as handed over
    QHash<int, QString> last; // each node's contents as last handed over
    QString shown;            // the page with the blocks replaced as they came
    long lastDone = 0;
    long total = 0;
};

} // namespace

class TestStreamedJob : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CJobRequest Request(const QByteArray& page, std::shared_ptr<CPipeline> pipeline, const QString& name) {
        CJobRequest req;
        req.sourcePath = m_dir.filePath(name + ".html");
        req.targetPath = m_dir.filePath(name + ".out.html");
        WriteAll(req.sourcePath, page);
        req.pipeline = std::move(pipeline);
        return req;
    }

    // A pair of the stand-in stage under the names of a grammar stage and a
    // tagger: the second one crashes on what the first one made of "exits".
    static QString TaggedMode(CFakeEngineHome& home) {
        if (!QFile::link(home.Stage(), home.Path("cg-proc")) ||
            !QFile::link(home.Stage(), home.Path("apertium-tagger")))
            return {};
        return home.WriteMode("aaa-bbb", QStringLiteral("'%1' -w g.rlx.bin | '%2' -g $2 t.prob")
                                             .arg(home.Path("cg-proc"), home.Path("apertium-tagger")));
    }

    CRun Stream(const CJobRequest& req, CBlockOrder& order, CStreamTuning tuning,
                const std::function<void(CRun&)>& onDelivered = {}, std::atomic_bool* stopFlag = nullptr,
                const QString& firstScreen = {}) {
        CRun run;
        run.shown = QString::fromUtf8(ReadAll(req.sourcePath));
        std::atomic_bool own{false};
        std::atomic_bool& stop = stopFlag ? *stopFlag : own;
        run.result = CStreamedJob::Run(
            req, QStringLiteral("data-lingwin-node"), order, stop,
            [&](const QList<QPair<int, QString>>& blocks, long done, long total) {
                for (const auto& [node, html] : blocks) {
                    if (!run.last.contains(node))
                        run.order << node;
                    run.last[node] = html;
                    ReplaceContents(run.shown, node, html);
                }
                run.lastDone = done;
                run.total = total;
                if (onDelivered)
                    onDelivered(run);
            },
            tuning, firstScreen);
        return run;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Blocks 0..7; block 0 holds 1..7 (a body with text of its own).
    void viewComesFirstThenBelowThenAbove_data() {
        QTest::addColumn<std::vector<int>>("parents");
        QTest::addColumn<QList<QList<int>>>("view");
        QTest::addColumn<std::vector<int>>("expected");
        const std::vector<int> flat(8, -1);
        const std::vector<int> body = {-1, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("nothing in view: top down") << flat << QList<QList<int>>{} << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("middle") << flat << QList<QList<int>>{{40}, {30}} << std::vector<int>{3, 4, 5, 6, 7, 2, 1, 0};
        QTest::newRow("blocks between the points count as in view")
            << flat << QList<QList<int>>{{20}, {50}} << std::vector<int>{2, 3, 4, 5, 6, 7, 1, 0};
        QTest::newRow("the block around the view goes with it")
            << body << QList<QList<int>>{{50, 0}} << std::vector<int>{0, 5, 6, 7, 4, 3, 2, 1};
        QTest::newRow("nodes that are no block are passed over")
            << flat << QList<QList<int>>{{999, 61, 60}} << std::vector<int>{6, 7, 5, 4, 3, 2, 1, 0};
        QTest::newRow("unknown nodes only: top down")
            << flat << QList<QList<int>>{{999}} << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
    }
    void viewComesFirstThenBelowThenAbove() {
        QFETCH(std::vector<int>, parents);
        QFETCH(QList<QList<int>>, view);
        QFETCH(std::vector<int>, expected);
        CBlockOrder order;
        order.SetView(view); // before the blocks are known: kept for them
        order.SetBlocks({0, 10, 20, 30, 40, 50, 60, 70}, parents);
        QCOMPARE(Drain(order), expected);
        QCOMPARE(order.Taken(), 8);
    }

    void scrollingReordersWhatIsLeft() {
        CBlockOrder order;
        order.SetBlocks({0, 10, 20, 30, 40, 50, 60, 70}, std::vector<int>(8, -1));
        QCOMPARE(Drain(order, 2), (std::vector<int>{0, 1}));
        order.SetView({{60}});
        QCOMPARE(Drain(order, 2), (std::vector<int>{6, 7}));
        order.PutBack(7); // sent, but the pipeline broke: goes again first
        order.PutBack(3); // never taken: nothing changes
        QCOMPARE(Drain(order), (std::vector<int>{7, 5, 4, 3, 2}));
        // Put back after their side's turn, above the view and below it.
        order.PutBack(4);
        order.PutBack(7);
        QCOMPARE(Drain(order), (std::vector<int>{7, 4}));
        // With nothing in view, from the top down, again from the top.
        order.SetView({});
        order.PutBack(5);
        order.PutBack(1);
        QCOMPARE(Drain(order), (std::vector<int>{1, 5}));
    }

    void blocksAreTheElementsThatOwnText() {
        const QString html =
            "<html data-n=\"0\"><head data-n=\"1\"><title data-n=\"2\">The title</title></head>"
            "<body data-n=\"3\">Loose text <div data-n=\"4\"><p data-n=\"5\" title=\"A tip\">One <b "
            "data-n=\"6\">bold</b> "
            "word.</p><p data-n=\"7\">Two.</p><pre data-n=\"8\">kept as written</pre></div>"
            "<p>No number here.</p></body></html>";
        CHtmlFormatter f(html);
        std::vector<int> outside;
        const auto blocks = f.Blocks(kNode, &outside);
        QStringList seen;
        for (const auto& b : blocks)
            seen << QStringLiteral("%1^%2:%3/%4").arg(b.node).arg(b.parent).arg(b.units.size()).arg(b.rangeUnits.size());
        // node^parent block:owned units/units inside. The title; the body
        // owns its loose text and the unnumbered paragraph; the division
        // owns the tip on the paragraph inside it (a tag belongs to what
        // holds it); the bold word is inline, so its paragraph holds it; the
        // block of code has no text to translate.
        QCOMPARE(seen, QStringList({"2^-1:1/1", "3^-1:2/5", "4^1:1/3", "5^2:1/1", "7^2:1/1"}));
        QVERIFY(outside.empty());

        // Every block's contents are the ones the whole document gets, with
        // all replies or with none.
        const QByteArray translated = Shout(f.Stream());
        const QString whole = f.Assemble(translated, {}, nullptr);
        QVERIFY2(whole.contains("ONE <b data-n=\"6\">BOLD</b> WORD."), qPrintable(whole));
        QVERIFY(whole.contains("title=\"A TIP\""));
        CHtmlFormatter::Replies all = f.EmptyReplies();
        f.ReadReplies(translated, all);
        CHtmlFormatter::Replies none = f.EmptyReplies();
        std::vector<QString> html1, html2;
        for (const auto& b : blocks) {
            const QString contents = f.AssembleBlock(b, all, {}, html1);
            QVERIFY2(whole.contains(contents), qPrintable(contents));
            QVERIFY(!contents.isEmpty());
            QVERIFY2(html.contains(f.AssembleBlock(b, none, {}, html2)), "no reply: the source");
        }
        // Only the second paragraph's reply: that block is translated, the
        // one beside it is not.
        CHtmlFormatter::Replies one = f.EmptyReplies();
        f.ReadReplies(Shout(f.UnitStream(blocks[4].units.front())), one);
        QCOMPARE(f.AssembleBlock(blocks[4], one, {}, html2), QStringLiteral("TWO."));
        QCOMPARE(f.AssembleBlock(blocks[3], one, {}, html2), QStringLiteral("One <b data-n=\"6\">bold</b> word."));
        QCOMPARE(f.AssembleReplies(all, {}, nullptr), whole);
    }

    // With one request in flight at a time, the order is exact: the view,
    // then below, then above; a new view takes over at once.
    void blocksComeInTheOrderAsked() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), CPipelineTimings{5000, 1500});
        // ("exits" would make the stand-in stage exit.)
        const QByteArray page = ManualPage(6000, QStringLiteral("data-lingwin-node")).replace("exits", "ends");
        const CJobRequest req = Request(page, pipeline, "order");
        const auto blocks = CHtmlFormatter(QString::fromUtf8(page)).Blocks("data-lingwin-node");
        QVERIFY(blocks.size() > 30);
        size_t m = blocks.size() / 2;
        while (blocks[m].parent >= 0) // a block inside another brings that one first
            ++m;
        const int middle = blocks[m].node;
        const int nearTop = blocks[3].node;
        CBlockOrder order;
        order.SetView({{100000, middle}}); // the node at the point first, then those around it
        const CStreamTuning oneAtATime{1, 1};
        int movedAt = -1;
        const CRun run = Stream(req, order, oneAtATime, [&](CRun& r) {
            if (r.order.size() == 5 && movedAt < 0) {
                movedAt = r.order.size();
                order.SetView({{nearTop}});
            }
        });
        QCOMPARE(run.result.hr, S_OK);
        QVERIFY(run.total > 30);
        QCOMPARE(run.lastDone, run.total);
        QCOMPARE(run.order.size(), int(run.total));
        // The block in view first, then those after it.
        QCOMPARE(run.order.first(), middle);
        for (int i = 1; i < movedAt; ++i)
            QVERIFY(run.order[i] > run.order[i - 1]);
        // Then the new view, then below it, then above it.
        QCOMPARE(run.order[movedAt], nearTop);
        QCOMPARE(run.order[movedAt + 1], blocks[4].node);
        QCOMPARE(run.order.last(), blocks[0].node);
        // Every block came back translated, and the document is the one a
        // whole-document translation writes.
        for (auto it = run.last.cbegin(); it != run.last.cend(); ++it)
            QVERIFY2(!it.value().contains("The shell") && !it.value().contains("Section "), qPrintable(it.value()));
        const QByteArray streamed = ReadAll(req.targetPath);
        std::atomic_bool stop{false};
        CJobRequest whole = req;
        whole.targetPath = m_dir.filePath("order.whole.html");
        QCOMPARE(CTranslationJob::Run(whole, stop, {}).hr, S_OK);
        QCOMPARE(streamed, ReadAll(whole.targetPath));
        QVERIFY(streamed.contains("THE SHELL"));
    }

    // The blocks in view, sent as a small document of their own, come back
    // before the page is even read; the page's blocks follow, those come
    // again, and the document is still the whole-document translation.
    void firstScreenComesBeforeThePage() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)),
                                                    CPipelineTimings{5000, 1500});
        const QByteArray page =
            ManualPage(6000, QStringLiteral("data-lingwin-node")).replace("exits", "ends");
        const CJobRequest req = Request(page, pipeline, "first");
        const auto blocks = CHtmlFormatter(QString::fromUtf8(page)).Blocks("data-lingwin-node");
        QVERIFY(blocks.size() > 30);
        const int far = blocks[blocks.size() - 5].node;
        const QString firstScreen = QStringLiteral("<html><body><div data-lingwin-node=\"%1\">The old "
                                                   "<b>library</b> is open.</div></body></html>")
                                        .arg(far);
        CBlockOrder order;
        QList<long> progress;
        QString firstContents;
        const CRun run = Stream(
            req, order, CStreamTuning{},
            [&](CRun& r) {
                progress << r.total;
                if (firstContents.isNull() && r.last.contains(far))
                    firstContents = r.last.value(far);
            },
            nullptr, firstScreen);
        QCOMPARE(run.result.hr, S_OK);
        QCOMPARE(run.order.first(), far);
        QCOMPARE(firstContents, QStringLiteral("THE OLD <b>LIBRARY</b> IS OPEN."));
        // It says nothing of the page's progress; the page's blocks count.
        QCOMPARE(progress.first(), 0L);
        QCOMPARE(run.lastDone, run.total);
        QCOMPARE(run.order.size(), int(run.total));
        QVERIFY(run.last.value(far) != firstContents); // the page's own contents came after
        std::atomic_bool stop{false};
        CJobRequest whole = req;
        whole.targetPath = m_dir.filePath("first.whole.html");
        QCOMPARE(CTranslationJob::Run(whole, stop, {}).hr, S_OK);
        QCOMPARE(ReadAll(req.targetPath), ReadAll(whole.targetPath));
    }

    // A sentence the pair crashes on keeps its source text wherever it
    // stands, and crashes the pipeline once, not once for each time the page
    // says it; the rest of the page is translated.
    void aSentenceThatCrashesThePairCrashesItOnce() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 2)), CPipelineTimings{5000, 1500});
        QByteArray page = "<html data-lingwin-node=\"0\"><body data-lingwin-node=\"1\">";
        const int repeats = 12;
        for (int i = 0; i < repeats; ++i)
            page += "<p data-lingwin-node=\"" + QByteArray::number(2 + 2 * i) + "\">The shell exits.</p><p data-lingwin-node=\"" +
                    QByteArray::number(3 + 2 * i) + "\">The shell reads " + QByteArray::number(i) + ".</p>";
        page += "</body></html>";
        const CJobRequest req = Request(page, pipeline, "crash");
        CBlockOrder order;
        const CRun run = Stream(req, order, CStreamTuning{});
        QCOMPARE(run.result.hr, S_OK);
        const QString out = QString::fromUtf8(ReadAll(req.targetPath));
        QCOMPARE(out.count(QStringLiteral(">The shell exits.<")), repeats);
        QCOMPARE(out.count(QStringLiteral("THE SHELL READS")), repeats);
        // Started once, then again after the whole request and after the
        // sentence alone crashed it.
        QVERIFY2(pipeline->StartCount() <= 3, qPrintable(QString::number(pipeline->StartCount())));
    }

    // In a paragraph, only the sentence the pair crashes on is not
    // translated by it: that sentence keeps its text, or, when the pair has
    // a tagger to leave out, goes through the pair without it. Both paths
    // give the same page, and the sentence crashes the pair once however
    // many times the page says it.
    void aSentenceThatCrashesThePairCostsOnlyItself_data() {
        QTest::addColumn<bool>("withoutTagger");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("kept") << false << "The shell exits.";
        QTest::newRow("without the tagger") << true << "THE SHELL EXITS.";
    }
    void aSentenceThatCrashesThePairCostsOnlyItself() {
        QFETCH(bool, withoutTagger);
        QFETCH(QString, sentence);
        CFakeEngineHome home;
        const QString mode = TaggedMode(home);
        QVERIFY(!mode.isEmpty());
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(mode), CPipelineTimings{5000, 1500});
        QByteArray page = "<html data-lingwin-node=\"0\"><body data-lingwin-node=\"1\">";
        const int repeats = 6;
        for (int i = 0; i < repeats; ++i)
            page += "<p data-lingwin-node=\"" + QByteArray::number(2 + 2 * i) + "\">It starts " + QByteArray::number(i) +
                    ". The shell exits. It <b>ends</b> here.</p><p data-lingwin-node=\"" + QByteArray::number(3 + 2 * i) +
                    "\">The shell exits.</p>";
        page += "</body></html>";
        CJobRequest req = Request(page, pipeline, QStringLiteral("crash%1").arg(withoutTagger));
        if (withoutTagger)
            req.withoutTagger = std::make_shared<CPipeline>(WithoutTagger(ReadModeFile(mode)), CPipelineTimings{5000, 1500});
        CBlockOrder order;
        const CRun run = Stream(req, order, CStreamTuning{});
        QCOMPARE(run.result.hr, S_OK);
        const QString out = QString::fromUtf8(ReadAll(req.targetPath));
        QCOMPARE(out.count(sentence), 2 * repeats);
        QCOMPARE(out.count(QStringLiteral("IT STARTS")), repeats);
        QCOMPARE(out.count(QStringLiteral("IT <b>ENDS</b> HERE.")), repeats);
        QCOMPARE(run.last.value(2), QStringLiteral("IT STARTS 0. %1 IT <b>ENDS</b> HERE.").arg(sentence));
        // Started, then again after the first request, the first paragraph,
        // its sentence and the other paragraph: the repeats cost nothing.
        QVERIFY2(pipeline->StartCount() <= 5, qPrintable(QString::number(pipeline->StartCount())));
        if (withoutTagger)
            QCOMPARE(req.withoutTagger->StartCount(), 1);

        std::atomic_bool stop{false};
        CJobRequest whole = req;
        whole.targetPath = m_dir.filePath(QStringLiteral("crash%1.whole.html").arg(withoutTagger));
        const int starts = pipeline->StartCount();
        QCOMPARE(CTranslationJob::Run(whole, stop, {}).hr, S_OK);
        QCOMPARE(out, QString::fromUtf8(ReadAll(whole.targetPath)));
        QVERIFY2(pipeline->StartCount() - starts <= 5, qPrintable(QString::number(pipeline->StartCount() - starts)));
    }

    // A tagger that crashes on much of the text (as one whose model was made
    // for other versions of the tools does) is left out once it has crashed
    // often: the rest of the page, and the pages after it, go through the
    // pair without it, instead of a restart of every stage for each such
    // sentence. Both kinds of job, one after the other on the same pair.
    void aPairThatCrashesOftenGoesOnWithoutItsTagger() {
        CFakeEngineHome home;
        const QString mode = TaggedMode(home);
        QVERIFY(!mode.isEmpty());
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(mode), CPipelineTimings{5000, 1500});
        auto withoutTagger =
            std::make_shared<CPipeline>(WithoutTagger(ReadModeFile(mode)), CPipelineTimings{5000, 1500});
        // Every paragraph says something of its own that crashes the tagger.
        auto page = [](const QByteArray& name) {
            QByteArray html = "<html data-lingwin-node=\"0\"><body data-lingwin-node=\"1\">";
            const int paragraphs = 60;
            for (int i = 0; i < paragraphs; ++i)
                html += "<p data-lingwin-node=\"" + QByteArray::number(2 + i) + "\">It starts " +
                        QByteArray::number(i) + ". The " + name + " shell " + QByteArray::number(i) +
                        " exits. It <b>ends</b> here.</p>";
            return html + "</body></html>";
        };
        const QByteArray streamedPage = page("streamed");
        CJobRequest req = Request(streamedPage, pipeline, QStringLiteral("often"));
        req.withoutTagger = withoutTagger;
        CBlockOrder order;
        const CRun run = Stream(req, order, CStreamTuning{});
        QCOMPARE(run.result.hr, S_OK);
        const QString out = QString::fromUtf8(ReadAll(req.targetPath));
        // Every sentence translated, the crashing ones by the pair without its tagger.
        QCOMPARE(out.count(QStringLiteral("IT <b>ENDS</b> HERE.")), 60);
        QCOMPARE(out.count(QRegularExpression(QStringLiteral("THE STREAMED SHELL \\d+ EXITS\\."))), 60);
        QVERIFY(pipeline->CrashesOften());
        // Crashes enough to tell, not one for each paragraph.
        const int starts = pipeline->StartCount();
        QVERIFY2(starts <= CPipeline::kManyCrashes + 1, qPrintable(QString::number(starts)));
        QCOMPARE(withoutTagger->StartCount(), 1);

        // The next page goes to the pair without its tagger at once.
        CJobRequest next = Request(page("whole"), pipeline, QStringLiteral("often.next"));
        next.withoutTagger = withoutTagger;
        std::atomic_bool stop{false};
        QCOMPARE(CTranslationJob::Run(next, stop, {}).hr, S_OK);
        QCOMPARE(pipeline->StartCount(), starts);
        QCOMPARE(QString::fromUtf8(ReadAll(next.targetPath))
                     .count(QRegularExpression(QStringLiteral("THE WHOLE SHELL \\d+ EXITS\\."))),
                 60);
    }

    // A word the generator leaves empty shifts every mark after it in the
    // request: the words after it lose the marks that say which stretch of
    // the source they came from (their start marks come back as end marks),
    // and an element's word may come back without its mark at all. The
    // words that lost their marks go on in the stretch of the last word that
    // kept its own, and an element's bare word is the element.
    void wordsThatLostTheirMarksStayInTheirStretch() {
        const QString html = QStringLiteral(
            "<p data-lingwin-node=\"0\">The pane has a form <code>x = 1</code> and a view, and "
            "<b>many</b> words here.</p>");
        CHtmlFormatter f(html);
        const auto blocks = f.Blocks(QStringLiteral("data-lingwin-node"));
        QCOMPARE(blocks.size(), size_t(1));
        const int unit = blocks[0].units.front();
        const QByteArray stream = f.UnitStream(unit);
        // What a faithful pair would answer, with the marks it keeps.
        std::vector<QString> none;
        CHtmlFormatter::Replies faithful = f.EmptyReplies();
        f.ReadReplies(stream, faithful);
        const QString expected = f.AssembleBlock(blocks[0], faithful, {}, none);
        QCOMPARE(expected, html.mid(html.indexOf('>') + 1).chopped(4));

        // The start marks of the words after "form" come back as end marks,
        // and the element's mark is lost around its word.
        QByteArray text = stream;
        // "[[tN]]The pane has a form[[/]] [[oK]]Zqxvw[[/]] [[tM]]and a view, and[[/]] ..."
        const qsizetype object = text.indexOf("[[o");
        QVERIFY2(object > 0, stream.constData());
        const qsizetype objectEnd = text.indexOf("]]", object) + 2;
        text.remove(object, objectEnd - object); // the element's start mark
        const qsizetype objectClose = text.indexOf("Zqxvw[[/]]", object) + 5;
        text.remove(objectClose, 5);             // and its end mark
        const qsizetype after = text.indexOf("[[t", objectClose);
        QVERIFY(after > 0);
        const qsizetype afterEnd = text.indexOf("]]", after) + 2;
        text.replace(after, afterEnd - after, "[[/]]"); // "and a view, and" lost its start mark
        QVERIFY(CHtmlFormatter::MarksLost(text));
        QVERIFY(!CHtmlFormatter::MarksLost(stream));
        CHtmlFormatter::Replies lost = f.EmptyReplies();
        f.ReadReplies(text, lost);
        const QString assembled = f.AssembleBlock(blocks[0], lost, {}, none);
        QVERIFY2(!assembled.contains(QStringLiteral("Zqxvw")), qPrintable(assembled));
        QVERIFY2(assembled.contains(QStringLiteral("<code>x = 1</code>")), qPrintable(assembled));
        QVERIFY2(assembled.contains(QStringLiteral("<b>many</b>")), qPrintable(assembled));
        QCOMPARE(assembled, expected);
    }

    // Where the pair's answer to several units lost marks, they go again a
    // unit at a time (and, for a whole document, a unit that still loses
    // them a sentence at a time): the harm stays within the unit or the
    // sentence with the word, and every other keeps its formatting.
    void answersThatLostMarksGoAgainInSmallerPieces() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 1)),
                                                    CPipelineTimings{5000, 1500});
        QByteArray page = "<html data-lingwin-node=\"0\"><body data-lingwin-node=\"1\">";
        const int paragraphs = 12;
        for (int i = 0; i < paragraphs; ++i) {
            page += "<p data-lingwin-node=\"" + QByteArray::number(2 + i) + "\">";
            page += i == 3 ? QByteArray("The pane shifts here. The <b>bold</b> word stays.")
                           : "Paragraph " + QByteArray::number(i) + " has a <i>word</i> in it.";
            page += "</p>";
        }
        page += "</body></html>";
        const CJobRequest req = Request(page, pipeline, QStringLiteral("shifted"));
        CBlockOrder order;
        const CRun run = Stream(req, order, CStreamTuning{});
        QCOMPARE(run.result.hr, S_OK);
        const QString streamed = QString::fromUtf8(ReadAll(req.targetPath));
        QCOMPARE(streamed.count(QRegularExpression(QStringLiteral("PARAGRAPH \\d+ HAS A <i>WORD</i> IN IT\\."))),
                 paragraphs - 1);

        CJobRequest whole = req;
        whole.targetPath = m_dir.filePath(QStringLiteral("shifted.whole.html"));
        std::atomic_bool stop{false};
        QCOMPARE(CTranslationJob::Run(whole, stop, {}).hr, S_OK);
        const QString out = QString::fromUtf8(ReadAll(whole.targetPath));
        QCOMPARE(out.count(QRegularExpression(QStringLiteral("PARAGRAPH \\d+ HAS A <i>WORD</i> IN IT\\."))),
                 paragraphs - 1);
        QVERIFY2(out.contains(QStringLiteral("THE <b>BOLD</b> WORD STAYS.")), qPrintable(out));
        QCOMPARE(streamed, out);
    }

    void stopKeepsWhatCameAndWritesNothing() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 1)), CPipelineTimings{5000, 1500});
        const CJobRequest req = Request(ManualPage(6000, QStringLiteral("data-lingwin-node")), pipeline, "stop");
        CBlockOrder order;
        std::atomic_bool stop{false};
        const CRun run = Stream(req, order, {1, 1}, [&](CRun& r) {
            if (r.order.size() == 4)
                stop = true;
        }, &stop);
        QCOMPARE(run.result.hr, E_ABORT);
        QVERIFY(run.order.size() >= 4 && run.order.size() < run.total);
        QVERIFY(!QFile::exists(req.targetPath));
    }

    // Units translated before are answered by the memory of segments: the
    // same page again sends nothing and comes out the same; a page with one
    // sentence changed (wherever it comes) sends little more than that.
    void rememberedUnitsNeverReachThePipeline() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 1)),
                                                    CPipelineTimings{5000, 1500});
        const QString log = home.Path("requests.log");
        qputenv("FAKESTAGE_LOG", QFile::encodeName(log));
        // What reached the pipeline, in bytes (one line per request).
        auto requests = [&] { return int(ReadAll(log).size()); };
        const QByteArray page = ManualPage(6000, QStringLiteral("data-lingwin-node"));
        CJobRequest req = Request(page, pipeline, "remembered");
        req.memory = std::make_shared<CSegmentMemory>(m_dir.filePath("segments.db"));
        req.memoryScope = {"aaa-bbb\nT", "g1"};

        CBlockOrder first;
        const CRun fresh = Stream(req, first, {});
        QCOMPARE(fresh.result.hr, S_OK);
        const int sent = requests();
        QVERIFY(sent > 0);
        const QByteArray document = ReadAll(req.targetPath);
        QVERIFY(document.contains("THE SHELL READS"));

        CBlockOrder again;
        const CRun remembered = Stream(req, again, {});
        QCOMPARE(remembered.result.hr, S_OK);
        QCOMPARE(requests(), sent);
        QCOMPARE(ReadAll(req.targetPath), document);
        QCOMPARE(remembered.lastDone, remembered.total);

        QByteArray changed = page;
        changed.replace("is open every day", "is open every night");
        const CJobRequest other = Request(changed, pipeline, "remembered-other");
        CJobRequest withMemory = other;
        withMemory.memory = req.memory;
        withMemory.memoryScope = req.memoryScope;
        CBlockOrder third;
        QCOMPARE(Stream(withMemory, third, {}).result.hr, S_OK);
        QVERIFY(requests() > sent);
        QVERIFY(requests() - sent < sent / 4);
        QVERIFY(ReadAll(other.targetPath).contains("IS OPEN EVERY NIGHT"));
        // Another template's scope remembers nothing.
        withMemory.memoryScope = {"aaa-bbb\nU", "g1"};
        const int before = requests();
        CBlockOrder fourth;
        QCOMPARE(Stream(withMemory, fourth, {}).result.hr, S_OK);
        QVERIFY(requests() - before >= sent / 2);
        qunsetenv("FAKESTAGE_LOG");
    }

    // Text the page says again (a heading in its contents, a table's header
    // row) goes to the pair once; so does a block of the first screen, which
    // comes again with the page. The document is the same as when each is
    // translated where it stands.
    void textSaidAgainIsTranslatedOnce() {
        CFakeEngineHome home;
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(home.AddFakeMode("aaa-bbb", 1)),
                                                    CPipelineTimings{5000, 1500});
        const QString log = home.Path("again.log");
        qputenv("FAKESTAGE_LOG", QFile::encodeName(log));
        QByteArray page =
            "<html data-lingwin-node=\"0\"><head><meta charset=\"utf-8\"></head><body data-lingwin-node=\"1\">";
        int node = 2;
        const int repeats = 6;
        for (int i = 0; i < repeats; ++i) {
            page += "<h3 data-lingwin-node=\"" + QByteArray::number(node++) + "\">Version <i>history</i></h3>";
            for (int f = 0; f < 8; ++f)
                page += "<p data-lingwin-node=\"" + QByteArray::number(node++) + "\">Filler number " +
                        QByteArray::number(i * 8 + f) + " is here.</p>";
        }
        page += "<p data-lingwin-node=\"" + QByteArray::number(node) + "\">The last words.</p></body></html>";
        const CJobRequest req = Request(page, pipeline, "again");
        const QString firstScreen = QStringLiteral("<html><body><div data-lingwin-node=\"%1\">The last words."
                                                   "</div></body></html>")
                                        .arg(node);
        CBlockOrder order;
        // Little in flight, so each repeat is asked for after the first answer.
        const CRun run = Stream(req, order, CStreamTuning{256, 128}, {}, nullptr, firstScreen);
        qunsetenv("FAKESTAGE_LOG");
        QCOMPARE(run.result.hr, S_OK);
        QCOMPARE(run.lastDone, run.total);
        const QByteArray sent = ReadAll(log);
        QCOMPARE(sent.count("Version"), 1);
        QCOMPARE(sent.count("last words"), 1);
        QCOMPARE(sent.count("Filler number 13 "), 1);
        const QByteArray out = ReadAll(req.targetPath);
        QCOMPARE(out.count("VERSION <i>HISTORY</i></h3>"), repeats);
        QVERIFY(out.contains(">THE LAST WORDS.</p>"));
        QCOMPARE(run.shown, QString::fromUtf8(out));
        std::atomic_bool stop{false};
        CJobRequest whole = req;
        whole.targetPath = m_dir.filePath("again.whole.html");
        QCOMPARE(CTranslationJob::Run(whole, stop, {}).hr, S_OK);
        QCOMPARE(out, ReadAll(whole.targetPath));
    }

    // The pair's own answers, on a long page: the streamed document equals
    // the whole-document translation byte for byte, colours and all.
    void longPageEqualsTheWholeDocumentTranslation_data() {
        QTest::addColumn<bool>("colours");
        QTest::newRow("plain") << false;
        QTest::newRow("unknown words coloured") << true;
    }
    void longPageEqualsTheWholeDocumentTranslation() {
        QFETCH(bool, colours);
        const QString mode = QStringLiteral("/usr/share/apertium/modes/eng-spa.mode");
        if (!QFile::exists(mode))
            QSKIP("eng-spa is not installed");
        auto pipeline = std::make_shared<CPipeline>(ReadModeFile(mode), CPipelineTimings{30000, 1500});
        QByteArray page = ManualPage(60000, QStringLiteral("data-lingwin-node"));
        page.replace("The old library", "The old zzqx library"); // an unknown word
        CJobRequest req = Request(page, pipeline, colours ? "real-colours" : "real");
        req.style.useColors = colours;
        req.reservedWords = {"shell"};
        CBlockOrder order;
        order.SetView({{300}});
        const CRun run = Stream(req, order, {});
        QCOMPARE(run.result.hr, S_OK);
        QCOMPARE(run.lastDone, run.total);
        std::atomic_bool stop{false};
        CJobRequest whole = req;
        whole.targetPath = req.targetPath + ".whole";
        const CJobResult w = CTranslationJob::Run(whole, stop, {});
        QCOMPARE(w.hr, S_OK);
        const QByteArray streamed = ReadAll(req.targetPath);
        QCOMPARE(streamed, ReadAll(whole.targetPath));
        QVERIFY(streamed.contains("biblioteca"));
        QCOMPARE(run.result.unknownWords, w.unknownWords);
        QVERIFY(w.unknownWords.contains("zzqx"));
        // The page with every block replaced as it came is the document.
        QCOMPARE(run.shown, QString::fromUtf8(streamed));

        // Again with the memory of segments: the run that fills it and the
        // run it answers both give the same document.
        CJobRequest remembering = req;
        remembering.memory = std::make_shared<CSegmentMemory>(req.targetPath + ".segments");
        remembering.memoryScope = {"eng-spa\nT", "g1"};
        for (int pass = 0; pass < 2; ++pass) {
            remembering.targetPath = req.targetPath + ".memory" + QString::number(pass);
            CBlockOrder again;
            const CRun r = Stream(remembering, again, {});
            QCOMPARE(r.result.hr, S_OK);
            QCOMPARE(ReadAll(remembering.targetPath), streamed);
            QCOMPARE(r.result.unknownWords, w.unknownWords);
        }
        QVERIFY(remembering.memory->Count() > 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamedJob)
#include "test_streamed_job.moc"
