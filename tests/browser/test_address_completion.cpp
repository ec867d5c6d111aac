/*
 * Tests address-bar autocompletion in two layers. CCompletionRules works out the tail to append to
 * the typed text from a list of typed addresses, its sorted scheme list and a home host.
 * CAddressCompletion drives those rules from key, edit, focus and timer events through an injected
 * timer interface. A fake timer lets each test decide when the pause in typing ends, by calling
 * OnTimer directly. A CCompletionEdit tells whether to apply a change, gives the new box text, and
 * gives the start and length of the selection laid over the offered part.
 */
#include <browser/AddressCompletion.h>
#include <browser/CompletionRules.h>

#include <QTest>

using namespace lingwin;

namespace {

// Typed-address history, newest entry first: "ho" completes from the first entry, and its host,
// folder and file are offered one step at a time.
const QStringList kTyped = {
    QStringLiteral("http://host.example/folder/file.html"),
    QStringLiteral("http://search.example/find?q=a/b#top"),
    QStringLiteral("file:///home/user/notes.html"),
};

// Stands in for the window's timer: the test decides when it fires.
class CFakeTimer : public ICompletionTimer {
public:
    // Only records the request; m_nInterval lets tests check the delay asked for.
    void Start(int msec) override {
        m_bActive = true;
        m_nInterval = msec;
        ++m_nStarts;
    }
    void Stop() override { m_bActive = false; }
    bool IsActive() const override { return m_bActive; }

    bool m_bActive = false;
    int m_nInterval = 0;
    int m_nStarts = 0;
};

// The position after the last character with a zero third field, which is the only edit state in
// these tests that ever receives a completion.
CEditState AtEnd(const QString& text) {
    return {text, text.size(), 0};
}

} // namespace

class TestAddressCompletion : public QObject {
    Q_OBJECT

    CCompletionRules m_rules;
    // Every slot shares this member, and init replaces it before each test so that an active flag
    // or interval never carries over.
    CFakeTimer m_timer;

    // The user types one more character; the box then holds `text`.
    CCompletionEdit Type(CAddressCompletion& completion, const QString& text) {
        // The Character key must come before the edit change, because OnEditChange starts nothing
        // until a character has been typed (see nothingIsCompletedBeforeTheFirstTypedCharacter).
        completion.OnKey(CAddressCompletion::EKey::Character);
        return completion.OnEditChange(AtEnd(text));
    }

private Q_SLOTS:
    void init() { m_timer = CFakeTimer(); }

    void completions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: no completion
        struct CRow {
            const char* name;
            const char* typed;
            const char* expected;
        };
        // Completion stops at the next '/' after the typed part, so a host, then a folder, then a
        // file are offered in turn, and once '?' or '#' is typed the whole rest follows. Text
        // ending in a separator gets nothing. File entries complete only plain text or file
        // addresses, and web entries and the home host complete only plain text or web addresses.
        const CRow rows[] = {
            {"h gives the web scheme", "h", "http://"},
            {"letters keep their case", "H", "Http://"},
            {"f gives the file scheme", "f", "file://"},
            {"ab gives the blank page", "ab", "about:blank"},
            {"r gives res", "r", "res://"},
            {"http: gets its slashes", "http:", "http://"},
            {"http:/ gets its last slash", "http:/", "http://"},
            {"http:// exactly gives nothing", "http://", ""},
            {"file:// exactly gives nothing", "file://", ""},

            {"host up to its folder, newest item first", "ho", "host.example/"},
            {"host after the scheme", "http://ho", "http://host.example/"},
            {"then the folder", "http://host.example/f", "http://host.example/folder/"},
            {"then the file", "http://host.example/folder/f", "http://host.example/folder/file.html"},
            {"case of the typed part kept", "HTTP://HOST.EXAMPLE/F", "HTTP://HOST.EXAMPLE/Folder/"},
            {"leading slashes without scheme", "//ho", "//host.example/"},

            {"query: cut at the first slash", "http://search.example/fi", "http://search.example/find?q=a/"},
            {"? typed: the whole rest", "http://search.example/find?q",
             "http://search.example/find?q=a/b#top"},
            {"# typed: the whole rest", "search.example/find?q=a/b#t", "search.example/find?q=a/b#top"},

            {"ends in /", "http://host.example/", ""},
            {"ends in backslash", "host.example\\", ""},
            {"ends in ?", "http://search.example/find?", ""},
            {"ends in #", "search.example/find?q=a/b#", ""},
            {"scheme and slashes only", "http:///", ""},

            {"file item for a plain text", "hom", "home/"},
            {"file item for a file address", "file:///ho", "file:///home/"},
            {"file item not for a web address", "http://hom", ""},
            {"web item not for a file address", "file://host", ""},

            {"home host for a plain text", "w", "www.quorvex.ru/"},
            {"home host for a web address", "http://ww", "http://www.quorvex.ru/"},
            {"home host not for a file address", "file://w", ""},
            {"nothing matches", "zzz", ""},
        };
        for (const CRow& row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.typed) << QString::fromUtf8(row.expected);
    }
    void completions() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString tail = m_rules.Completion(typed, kTyped);
        QCOMPARE(tail.isEmpty() ? QString() : typed + tail, expected);
    }

    // The home host is used only when no typed entry matches. With a matching entry, "w" completes
    // from the history instead.
    void theHomeHostWaitsForTheTypedList() {
        const QStringList typed = {QStringLiteral("http://www.other.example/x/")};
        QCOMPARE(m_rules.Completion("w", typed), QStringLiteral("ww.other.example/"));
        QCOMPARE(m_rules.Completion("w", {}), QStringLiteral("ww.quorvex.ru/"));
    }

    void strippingSchemes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("scheme"); // empty: none
        struct CRow {
            const char* name;
            const char* text;
            const char* rest;
            const char* scheme;
        };
        const CRow rows[] = {
            {"web", "http://host/a/b", "host/a/b", "http://"},
            {"upper case", "HTTP://host", "host", "http://"},
            {"file with three slashes", "file:///home/u", "home/u", "file://"},
            {"res", "res://x.dll/page", "x.dll/page", "res://"},
            {"leading slashes", "//host/a", "host/a", ""},
            {"one letter before the slash", "h/x", "h/x", ""},
            {"not a scheme", "ht/x", "ht/x", ""},
            {"host and path", "host.example/a", "host.example/a", ""},
            {"slash too far in", "longhostname.example/a", "longhostname.example/a", ""},
            {"no slash", "about:blank", "about:blank", ""},
        };
        for (const CRow& row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.text) << QString::fromUtf8(row.rest)
                                    << QString::fromUtf8(row.scheme);
    }
    void strippingSchemes() {
        QFETCH(QString, text);
        QFETCH(QString, rest);
        QFETCH(QString, scheme);
        const auto stripped = m_rules.StripScheme(text);
        QCOMPARE(stripped.strRest, rest);
        // nScheme indexes the rules' own scheme list, and a negative value means no scheme was
        // found.
        QCOMPARE(stripped.nScheme < 0 ? QString() : m_rules.Schemes().At(stripped.nScheme), scheme);
    }

    void theSchemeListIsSortedAndFreeOfCaseCopies() {
        CCompletionRules rules;
        rules.AddScheme("HTTP://");
        rules.AddScheme("ftp://");
        QCOMPARE(rules.Schemes().Entries(),
                 QStringList({"about:blank", "file://", "ftp://", "http://", "res://"}));
        QCOMPARE(rules.Schemes().Longest(), 11);
    }

    void completesAfterAPauseInTyping() {
        CAddressCompletion completion(m_rules, m_timer);
        QVERIFY(!Type(completion, "h").bApply);
        QVERIFY(m_timer.IsActive());
        QCOMPARE(m_timer.m_nInterval, CAddressCompletion::kDelayMs);

        const CCompletionEdit edit = completion.OnTimer(AtEnd("h"), kTyped);
        QVERIFY(!m_timer.IsActive());
        QCOMPARE(edit, (CCompletionEdit{true, "http://", 1, 6}));
        QCOMPARE(completion.LastCompletion(), QStringLiteral("http://"));
    }

    void typingAlongTheCompletionKeepsItAtOnce() {
        CAddressCompletion completion(m_rules, m_timer);
        Type(completion, "h");
        completion.OnTimer(AtEnd("h"), kTyped);

        // "T" replaces the selected tail; the rest of the completion comes back
        // with the user's letter and without waiting.
        const CCompletionEdit edit = Type(completion, "hT");
        QCOMPARE(edit, (CCompletionEdit{true, "hTtp://", 2, 5}));
        QVERIFY(!m_timer.IsActive());

        // Typing the last letter of it: nothing left to offer, nothing pending.
        Type(completion, "hTtp:/");
        // When the typed text equals the last completion, nothing is applied, no timer runs, and
        // the remembered completion is cleared.
        const CCompletionEdit whole = Type(completion, "hTtp://");
        QVERIFY(!whole.bApply);
        QVERIFY(!m_timer.IsActive());
        QVERIFY(completion.LastCompletion().isEmpty());

        // Going on past it waits for the pause again.
        Type(completion, "hTtp://h");
        QVERIFY(m_timer.IsActive());
        QCOMPARE(completion.OnTimer(AtEnd("hTtp://h"), kTyped).strText,
                 QStringLiteral("hTtp://host.example/"));
    }

    void deletingKeysSilenceCompletionUntilTheNextCharacter_data() {
        QTest::addColumn<int>("how"); // 0 Backspace, 1 Delete, 2 cut/paste/clear, 3 focus lost
        QTest::newRow("Backspace") << 0;
        QTest::newRow("Delete") << 1;
        QTest::newRow("cut, paste or clear") << 2;
        QTest::newRow("focus lost") << 3;
    }
    void deletingKeysSilenceCompletionUntilTheNextCharacter() {
        QFETCH(int, how);
        CAddressCompletion completion(m_rules, m_timer);
        Type(completion, "htt");
        QVERIFY(m_timer.IsActive());
        // Each case takes one of the four ways of deleting or leaving. Only focus loss is checked
        // to stop the timer at once; for the others, the timer is off after the next edit change.
        switch (how) {
        case 0:
            completion.OnKey(CAddressCompletion::EKey::Backspace);
            break;
        case 1:
            completion.OnKey(CAddressCompletion::EKey::Delete);
            break;
        case 2:
            completion.OnDeletingEdit();
            break;
        default:
            completion.OnFocusLost();
            QVERIFY(!m_timer.IsActive());
            break;
        }
        QVERIFY(completion.IsSuppressed());
        QVERIFY(!completion.OnEditChange(AtEnd("ht")).bApply);
        QVERIFY(!m_timer.IsActive());
        // Even a tick that was already on its way completes nothing.
        QVERIFY(!completion.OnTimer(AtEnd("ht"), kTyped).bApply);
        // Keys that type nothing change nothing.
        completion.OnKey(CAddressCompletion::EKey::Other);
        QVERIFY(!completion.OnEditChange(AtEnd("ht")).bApply);
        QVERIFY(!m_timer.IsActive());

        QVERIFY(!Type(completion, "htt").bApply);
        QVERIFY(m_timer.IsActive());
        QCOMPARE(completion.OnTimer(AtEnd("htt"), kTyped).strText, QStringLiteral("http://"));
    }

    // A fresh object starts suppressed, so text that appears in the box before any key is pressed
    // is never completed.
    void nothingIsCompletedBeforeTheFirstTypedCharacter() {
        CAddressCompletion completion(m_rules, m_timer);
        QVERIFY(completion.IsSuppressed());
        QVERIFY(!completion.OnEditChange(AtEnd("h")).bApply);
        QVERIFY(!m_timer.IsActive());
    }

    void noCompletionWhileEditingInsideTheText() {
        CAddressCompletion completion(m_rules, m_timer);
        completion.OnKey(CAddressCompletion::EKey::Character);
        // Here the position 1 is inside "hx", and completion needs it at the end of the text.
        QVERIFY(!completion.OnEditChange({"hx", 1, 0}).bApply);
        QVERIFY(!m_timer.IsActive());

        Type(completion, "ho");
        QVERIFY(m_timer.IsActive());
        // By the time the timer fires the user has selected part of the text.
        QVERIFY(!completion.OnTimer({"ho", 2, -1}, kTyped).bApply);
        QVERIFY(!completion.OnTimer({"ho", 0, 2}, kTyped).bApply);
    }

    // A failed try stores the typed text as LastCompletion. A second tick on the same text
    // therefore does nothing and clears it, rather than searching again.
    void aFailedTryIsNotRepeated() {
        CAddressCompletion completion(m_rules, m_timer);
        Type(completion, "zzz");
        QVERIFY(!completion.OnTimer(AtEnd("zzz"), kTyped).bApply);
        QCOMPARE(completion.LastCompletion(), QStringLiteral("zzz"));
        QVERIFY(!completion.OnTimer(AtEnd("zzz"), kTyped).bApply);
        QVERIFY(completion.LastCompletion().isEmpty());
    }

    void keysAreClassifiedFromQtKeyEvents_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Classify uses both the key code and the event text. A letter counts as Character;
        // Backspace gets its own kind even though it carries "\b" as text; Delete has its own
        // kind; and an arrow with no text is Other.
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(CAddressCompletion::EKey::Character);
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b"
                                   << int(CAddressCompletion::EKey::Backspace);
        QTest::newRow("delete") << int(Qt::Key_Delete) << "" << int(CAddressCompletion::EKey::Delete);
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << int(CAddressCompletion::EKey::Other);
    }
    void keysAreClassifiedFromQtKeyEvents() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(CAddressCompletion::Classify(key, text)), expected);
    }
};

// No application object is created, since these tests need neither events nor signals.
QTEST_APPLESS_MAIN(TestAddressCompletion)
#include "test_address_completion.moc"
