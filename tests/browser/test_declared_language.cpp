/*
 * Checks CDeclaredLanguage in four ways. It turns a declared language tag into a three-letter
 * code, decides whether a direction written as "source - target" with language names starts from
 * that code, orders directions so the matching ones lead, and gives a code's language name. Fits
 * is always fed the output of Code, so tags reach it already normalised.
 */
#include <browser/DeclaredLanguage.h>

#include <QTest>

using namespace lingwin;

// A page's declared language against the directions' source languages.
class TestDeclaredLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void code_data() {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("code");
        // Two-letter tags become three-letter codes, and region and case are ignored.
        QTest::newRow("two letters") << "en" << "eng";
        QTest::newRow("region") << "en-GB" << "eng";
        QTest::newRow("underscore and case") << "ES_mx" << "spa";
        QTest::newRow("three letters") << "rus" << "rus";
        // Bibliographic codes are mapped to their terminology form, and from a header list only
        // the first tag counts, with blanks trimmed.
        QTest::newRow("bibliographic") << "ger" << "deu";
        QTest::newRow("header list") << " be, ru;q=0.8" << "bel";
        // An unknown two-letter tag passes through unchanged, while "und", private-use tags, the
        // wildcard and tags with digits give no code.
        QTest::newRow("unknown two letters") << "xq" << "xq";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("undetermined") << "und" << "";
        QTest::newRow("private use") << "x-klingon" << "";
        QTest::newRow("wildcard") << "*" << "";
        QTest::newRow("digits") << "e1" << "";
    }
    void code() {
        QFETCH(QString, declared);
        QFETCH(QString, code);
        QCOMPARE(CDeclaredLanguage::Code(declared), code);
    }

    void fits_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<bool>("fits");
        QTest::newRow("same source") << "Английский - Испанский" << "en-US" << true;
        QTest::newRow("target only") << "Английский - Испанский" << "es" << false;
        QTest::newRow("other language") << "Белорусский - Русский" << "ru" << false;
        // Only the source side counts, and a qualifier after the source name, such as "(US)",
        // still matches. An empty code fits every direction, and a code with no language name fits
        // none.
        QTest::newRow("variant of the source") << "Английский (US) - Испанский" << "en" << true;
        QTest::newRow("nothing declared") << "Русский - Украинский" << "" << true;
        QTest::newRow("language without a name") << "Русский - Украинский" << "xq" << false;
    }
    void fits() {
        QFETCH(QString, direction);
        QFETCH(QString, declared);
        QFETCH(bool, fits);
        QCOMPARE(CDeclaredLanguage::Fits(direction, CDeclaredLanguage::Code(declared)), fits);
    }

    // Those that fit come first; the rest keep their order.
    void order() {
        const QStringList names{"Английский - Испанский", "Белорусский - Русский", "Испанский - Английский",
                                "Русский - Украинский", "Русский - Белорусский"};
        // With "rus", the two directions starting from it, 3 and 4, move ahead in their own order,
        // followed by 0, 1 and 2. An empty or unnamed code leaves the order untouched.
        QCOMPARE(CDeclaredLanguage::Order(names, "rus"), (std::vector<int>{3, 4, 0, 1, 2}));
        QCOMPARE(CDeclaredLanguage::Order(names, ""), (std::vector<int>{0, 1, 2, 3, 4}));
        QCOMPARE(CDeclaredLanguage::Order(names, "xq"), (std::vector<int>{0, 1, 2, 3, 4}));
    }

    void name() {
        // Name gives the language name in lower case, and for a code it cannot name it returns the
        // code itself.
        QCOMPARE(CDeclaredLanguage::Name("rus"), QString("русский"));
        QCOMPARE(CDeclaredLanguage::Name("xq"), QString("xq"));
    }
};

QTEST_APPLESS_MAIN(TestDeclaredLanguage)
#include "test_declared_language.moc"
