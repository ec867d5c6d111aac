/*
 * Tests the batch translation rules: the time allowance for a page, which grows with its markup
 * and refuses anything above a largest size, the one-line report for each page saved or failed,
 * and the readable size text. The allowance rows check a lower bound and that the allowance keeps
 * growing.
 */
#include <translate/BatchRules.h>

#include <QTest>

using namespace lingwin;

class TestBatchRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The allowance grows with the page. The engine was measured at about
    // 15 s per MB of markup (20 MB in under 5 minutes); every size up to the
    // largest gets at least twice that beside the fixed part.
    void timeLimitGrowsWithTheDocument_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("small page") << qint64(40 << 10);
        QTest::newRow("one MB and a byte") << qint64((1 << 20) + 1);
        QTest::newRow("20 MB") << qint64(20) * (1 << 20);
        QTest::newRow("largest") << qint64(CPageTimeLimit::kLargestBytes);
    }
    void timeLimitGrowsWithTheDocument() {
        QFETCH(qint64, bytes);
        const qint64 limit = CPageTimeLimit::ForSize(bytes);
        QVERIFY(!CPageTimeLimit::TooBig(bytes));
        // engineMs is the measured 15 s per MB scaled to this size. For 1 MB and a byte, 15000 *
        // 1048577 / 1048576 gives 15000 ms after integer division, so the limit must be at least
        // kBaseMs + 30000.
        const qint64 engineMs = bytes * 15000 / (1 << 20);
        QVERIFY2(limit >= CPageTimeLimit::kBaseMs + 2 * engineMs, qPrintable(QString::number(limit)));
        // More markup never gets less time.
        QVERIFY(CPageTimeLimit::ForSize(bytes + 1) >= limit);
        // A whole extra MB must raise the limit strictly, also for the largest row, where the size
        // then goes past kLargestBytes.
        QVERIFY(CPageTimeLimit::ForSize(bytes + (1 << 20)) > limit);
    }

    void tooBigIsRefused() {
        QVERIFY(CPageTimeLimit::TooBig(CPageTimeLimit::kLargestBytes + 1));
        // 20 MB, the measured size, stays within the allowed range.
        QVERIFY(!CPageTimeLimit::TooBig(20 << 20));
    }

    // A saved line mentions frames of another origin only when there are some, in the singular for
    // one. A failure line gives the reason and no frame count, even when a count is passed.
    void lines_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("foreign");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("line");
        QTest::newRow("whole page") << true << 0 << "" << "translated http://h/p -> out/page1.html";
        QTest::newRow("one frame left") << true << 1 << ""
                                        << "translated http://h/p -> out/page1.html, 1 frame of another origin left";
        QTest::newRow("frames left") << true << 3 << ""
                                     << "translated http://h/p -> out/page1.html, 3 frames of another origin left";
        QTest::newRow("failed") << false << 2 << "the page did not load" << "failed http://h/p: the page did not load";
    }
    void lines() {
        QFETCH(bool, ok);
        QFETCH(int, foreign);
        QFETCH(QString, reason);
        QFETCH(QString, line);
        const CBatchOutcome o = ok ? CBatchOutcome::Saved("http://h/p", "out/page1.html", foreign)
                                   : CBatchOutcome::Failure("http://h/p", reason);
        QCOMPARE(o.Line(), line);
    }

    void sizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // 300 shows as plain bytes. Kilobytes are whole numbers, so 512 KB and 5 bytes shows as
        // 512 KB, while megabytes keep one decimal.
        QTest::newRow("bytes") << qint64(300) << "300 bytes";
        QTest::newRow("kilobytes") << qint64(512 * 1024 + 5) << "512 KB";
        QTest::newRow("megabytes") << qint64(20) * (1 << 20) << "20.0 MB";
    }
    void sizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatSize(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestBatchRules)
#include "test_batch_rules.moc"
