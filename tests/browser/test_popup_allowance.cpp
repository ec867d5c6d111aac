#include <browser/PopupAllowance.h>

#include <QTest>

using namespace lingwin;

// Requests to open a window, in order, against one allowance.
class TestPopupAllowance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<bool>("enabled");
        // 'g' a request from the user's gesture, 's' one a script made by itself,
        // 'n' a new page; the expected answers in the same order ('n' answers '-').
        QTest::addColumn<QString>("requests");
        QTest::addColumn<QString>("answers");
        QTest::newRow("script alone opens nothing") << true << "sss" << "000";
        QTest::newRow("gestures open a few per page") << true << "gggggg" << "111000";
        QTest::newRow("scripts do not use up the gestures") << true << "sgsgsg" << "010101";
        QTest::newRow("a new page opens its own few") << true << "gggg-gg" << "1110-11";
        QTest::newRow("a run nobody watches opens nothing") << false << "gsg-g" << "000-0";
    }
    void requests() {
        QFETCH(bool, enabled);
        QFETCH(QString, requests);
        QFETCH(QString, answers);
        CPopupAllowance allowance;
        allowance.SetEnabled(enabled);
        QString got;
        for (QChar c : requests) {
            if (c == '-') {
                allowance.NewPage();
                got += '-';
            } else {
                got += allowance.Allow(c == 'g') ? '1' : '0';
            }
        }
        QCOMPARE(got, answers);
        QVERIFY(allowance.Opened() <= CPopupAllowance::kPerPage);
    }
};

QTEST_GUILESS_MAIN(TestPopupAllowance)
#include "test_popup_allowance.moc"
