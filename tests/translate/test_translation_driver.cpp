#include <translate/TranslationDriver.h>

#include <QDir>
#include <functional>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lingwin;

namespace {

// A document of a pane, with a page clock the host's waits move on.
struct FakePage {
    QString url = QStringLiteral("http://127.0.0.1/page.html");
    QString mime = QStringLiteral("text/html");
    QString characterSet = QStringLiteral("windows-1252");
    HRESULT readResult = S_OK;
    CDomSnapshot snapshot;
    // The page's text changes at these page times (ms after its load).
    std::vector<qint64> changes;
    qint64* clock = nullptr;
    qint64 readAt = -1; // when the rendered document was read
    qint64 textAt = 0;  // when the body first has text
    QString written;
    QStringList banners;
    std::vector<FakePage*> frames;
};

class FakeDocument : public IHtmlDocument {
public:
    explicit FakeDocument(FakePage& page) : m_page(page) {}
    HRESULT get_URL(QString* url) override { *url = m_page.url; return S_OK; }
    HRESULT get_readyState(QString* state) override { *state = QStringLiteral("complete"); return S_OK; }
    HRESULT get_mimeType(QString* type) override { *type = m_page.mime; return S_OK; }
    HRESULT get_body(CBodyInfo* body) override {
        *body = CBodyInfo{true, QStringLiteral("BODY"), *m_page.clock >= m_page.textAt};
        return S_OK;
    }
    HRESULT InsertBanner(const QString& html) override { m_page.banners << html; return S_OK; }
    HRESULT Write(const QString& content, bool) override { m_page.written = content; return S_OK; }
    HRESULT OpenForWriting() override { m_page.written.clear(); return S_OK; }
    HRESULT WritePart(const QString& part) override { m_page.written += part; return S_OK; }
    HRESULT CloseWriting() override { return S_OK; }
    HRESULT ScrollToAnchor(const QString&) override { return S_FALSE; }
    HRESULT put_charset(const QString&) override { return S_OK; }
    HRESULT get_characterSet(QString* charset) override { *charset = m_page.characterSet; return S_OK; }
    HRESULT GetRenderedDocument(CDomSnapshot* snapshot) override {
        m_page.readAt = *m_page.clock;
        if (SUCCEEDED(m_page.readResult))
            *snapshot = m_page.snapshot;
        return m_page.readResult;
    }
    HRESULT get_activity(CDocumentActivity* activity) override {
        const qint64 now = *m_page.clock;
        qint64 last = 0;
        for (qint64 c : m_page.changes)
            if (c <= now)
                last = c;
        activity->quietForMs = now - last;
        activity->sinceLoadMs = now;
        return S_OK;
    }

private:
    FakePage& m_page;
};

class FakeWindow : public IHtmlWindow {
public:
    explicit FakeWindow(FakePage& page) : m_page(page) {}
    HRESULT get_document(std::shared_ptr<IHtmlDocument>* document) override {
        *document = std::make_shared<FakeDocument>(m_page);
        return S_OK;
    }
    HRESULT get_length(long* frames) override { *frames = long(m_page.frames.size()); return S_OK; }
    HRESULT item(long i, std::shared_ptr<IHtmlWindow>* frame) override {
        if (i < 0 || i >= long(m_page.frames.size()))
            return E_INVALIDARG;
        *frame = std::make_shared<FakeWindow>(*m_page.frames[size_t(i)]);
        return S_OK;
    }
    HRESULT navigate(const QString&) override { return S_OK; }

private:
    FakePage& m_page;
};

class FakeHost : public IDriverHost {
public:
    FakeHost(FakePage& source, FakePage& translation) : m_source(source), m_translation(translation) {}
    bool& Translating() override { return m_translating; }
    bool PumpMessages() override { return m_translating; }
    bool Wait(int ms) override {
        clock += ms;
        if (stopAt >= 0 && clock >= stopAt)
            m_translating = false;
        return m_translating;
    }
    void SetMessageText(const QString&) override {}
    std::shared_ptr<IHtmlWindow> GetPaneWindow(int pane) override {
        return std::make_shared<FakeWindow>(pane == 0 ? m_source : m_translation);
    }
    QString SourceLocation() override { return m_source.url; }
    void NavigateTranslationPane(const QString&) override {}
    std::int32_t CurrentDirectionId() override { return 1; }
    void RememberPageParameters() override {}
    void RunEnded() override {}
    std::int64_t ElapsedMs() override { return clock; }
    int TranslationPaneLoadFailures() override { return 0; }

    qint64 clock = 0;
    qint64 stopAt = -1; // the user presses Stop at this time

private:
    FakePage& m_source;
    FakePage& m_translation;
    bool m_translating = false;
};

class FakeCache : public IPageCache {
public:
    explicit FakeCache(const QTemporaryDir& dir) : m_dir(dir) {}
    QString Lookup(std::int32_t, const QString& address) override { return m_kept.value(address); }
    QString Reserve(std::int32_t, const QString&) override { return m_dir.filePath(QString("out%1").arg(++m_files)); }
    void Commit(std::int32_t, const QString& address, const QString& file) override {
        if (keep)
            m_kept.insert(address, file);
    }
    void Discard(const QString& file) override { QFile::remove(file); }
    void Remove(std::int32_t, const QString& address) override { m_kept.remove(address); }
    bool keep = false; // translations are kept and found again
    QString TemporaryFile(std::int32_t) override { return m_dir.filePath(QString("tmp%1").arg(++m_files)); }

private:
    const QTemporaryDir& m_dir;
    int m_files = 0;
    QHash<QString, QString> m_kept;
};

class FakeFetcher : public ISourceFetcher {
public:
    explicit FakeFetcher(const QTemporaryDir& dir) : m_dir(dir) {}
    Result Fetch(const QString&, const std::function<bool()>&) override {
        ++fetches;
        QFile f(m_dir.filePath("delivered.html"));
        f.open(QIODevice::WriteOnly);
        f.write("<html><body><p>As delivered</p></body></html>");
        return Result{true, f.fileName(), false, QString()};
    }
    int fetches = 0;

private:
    const QTemporaryDir& m_dir;
};

struct EngineCall {
    QString source;
    QString charset;
};

CDomSnapshot Rendered() {
    CDomBuilder b;
    b.Open("html").Open("body").Element("p", "As shown").Element("script", "steal()").Close().Close();
    return b.Take();
}

} // namespace

// Where a run takes a document's source from, and when it reads it, over a
// fake pane and a fake engine that copies its input.
class TestTranslationDriver : public QObject {
    Q_OBJECT

    struct Run {
        QTemporaryDir dir;
        FakePage source, translation;
        FakeHost host{source, translation};
        FakeCache cache{dir};
        FakeFetcher fetcher{dir};
        std::vector<EngineCall> calls;
        std::function<void()> onEngine; // called as the engine starts on a document
        CTranslationDriver driver{host, cache, fetcher,
                                  [this](const QString&, const QString& in, const QString& out, bool, const QString& cs) {
                                      if (onEngine)
                                          onEngine();
                                      QFile src(in), dst(out);
                                      if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly))
                                          return 2L;
                                      const QByteArray content = src.readAll();
                                      calls.push_back({QString::fromUtf8(content), cs});
                                      dst.write(content);
                                      return 0L;
                                  }};
        Run() {
            source.clock = translation.clock = &host.clock;
            source.snapshot = Rendered();
        }
    };

private Q_SLOTS:
    void source_data() {
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("readResult");
        QTest::addColumn<bool>("tooBig");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("charset");
        QTest::newRow("rendered") << false << "text/html" << int(S_OK) << false << "As shown" << "utf-8";
        QTest::newRow("the option") << true << "text/html" << int(S_OK) << false << "As delivered" << "windows-1252";
        QTest::newRow("plain text") << false << "text/plain" << int(S_OK) << false << "As delivered" << "windows-1252";
        QTest::newRow("unreadable") << false << "text/html" << int(E_FAIL) << false << "As delivered" << "windows-1252";
        QTest::newRow("too big") << false << "text/html" << int(S_OK) << true << "As delivered" << "windows-1252";
    }

    // The engine gets the rendered copy (no script text) or the delivered
    // source, decoded as the browser decoded the page.
    void source() {
        QFETCH(bool, delivered);
        QFETCH(QString, mime);
        QFETCH(int, readResult);
        QFETCH(bool, tooBig);
        QFETCH(QString, expected);
        QFETCH(QString, charset);
        Run run;
        run.driver.m_bDeliveredSource = delivered;
        run.source.mime = mime;
        run.source.readResult = HRESULT(readResult);
        run.source.snapshot.tooBig = tooBig;
        run.driver.TranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(int(run.calls.size()), 1);
        QVERIFY2(run.calls[0].source.contains(expected), qPrintable(run.calls[0].source));
        QVERIFY(!run.calls[0].source.contains("steal"));
        QCOMPARE(run.calls[0].charset, charset);
        QCOMPARE(run.fetcher.fetches, expected == "As delivered" ? 1 : 0);
        QVERIFY(run.translation.written.contains(expected));
        // The temporary copy is gone.
        QCOMPARE(QDir(run.dir.path()).entryList({"tmp*"}, QDir::Files), QStringList());
    }

    // The copy names each element's source node. Found in the cache, it is
    // shown while the page reads the same (its numbers still hold); a page
    // that changed since, or cannot be read, is translated again.
    void cachedCopy_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("engineCalls");
        QTest::newRow("the same page") << "" << 1;
        QTest::newRow("text changed") << "text" << 2;
        QTest::newRow("an element more") << "element" << 2;
        QTest::newRow("unreadable") << "unreadable" << 2;
    }
    void cachedCopy() {
        QFETCH(QString, meanwhile);
        QFETCH(int, engineCalls);
        Run run;
        run.cache.keep = true;
        run.driver.AutoTranslatePage();
        QCOMPARE(int(run.calls.size()), 1);
        QVERIFY2(run.calls[0].source.contains("<p data-lingwin-node=\"2\">"), qPrintable(run.calls[0].source));
        CDomBuilder b;
        b.Open("html").Open("body").Element("p", meanwhile == "text" ? "As shown now" : "As shown");
        if (meanwhile == "element")
            b.Element("p", "More");
        b.Element("script", "steal()").Close().Close();
        run.source.snapshot = b.Take();
        if (meanwhile == "unreadable")
            run.source.readResult = E_FAIL;
        run.translation.written.clear();
        run.driver.AutoTranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(int(run.calls.size()), engineCalls);
        QVERIFY(!run.translation.written.isEmpty());
        // The stamp the cache tells copies apart by stays out of the pane.
        QVERIFY2(!run.translation.written.contains("lingwin-copy"), qPrintable(run.translation.written));
        if (meanwhile == "text")
            QVERIFY(run.translation.written.contains("As shown now"));
    }

    void settle_data() {
        QTest::addColumn<QList<qint64>>("changes");
        QTest::addColumn<qint64>("stopAt");
        QTest::addColumn<qint64>("readFrom");
        QTest::addColumn<qint64>("readBy");
        QTest::newRow("still from the start") << QList<qint64>{} << qint64(-1) << qint64(500) << qint64(600);
        QTest::newRow("changed every 400 ms for a while")
            << QList<qint64>{300, 700, 1100} << qint64(-1) << qint64(1600) << qint64(1700);
        QList<qint64> ticking;
        for (qint64 t = 0; t < 60000; t += 100)
            ticking << t;
        QTest::newRow("never still") << ticking << qint64(-1) << qint64(10000) << qint64(10100);
        QTest::newRow("stopped while waiting") << ticking << qint64(2000) << qint64(-1) << qint64(-1);
    }

    // A page is read once its text has been still for 500 ms, at the latest
    // 10 s after its load; Stop ends the wait with nothing sent to the engine.
    void settle() {
        QFETCH(QList<qint64>, changes);
        QFETCH(qint64, stopAt);
        QFETCH(qint64, readFrom);
        QFETCH(qint64, readBy);
        Run run;
        run.source.changes.assign(changes.begin(), changes.end());
        run.host.stopAt = stopAt;
        run.driver.TranslatePage();
        if (readFrom < 0) {
            QCOMPARE(run.source.readAt, qint64(-1));
            QVERIFY(run.calls.empty());
            QVERIFY(!run.driver.LastRunCompleted());
            return;
        }
        QVERIFY2(run.source.readAt >= readFrom && run.source.readAt <= readBy, qPrintable(QString::number(run.source.readAt)));
        QCOMPARE(int(run.calls.size()), 1);
    }

    // A page with little text is translated whole (through the engine's
    // memory, as fast); a long one is shown at once and filled in by blocks.
    void streamedOnlyWhenLong_data() {
        QTest::addColumn<int>("chars");
        QTest::addColumn<bool>("streamed");
        QTest::newRow("a short page") << 2000 << false;
        QTest::newRow("just short of the line") << 32 * 1024 - 1 << false;
        QTest::newRow("a long page") << 32 * 1024 << true;
    }
    void streamedOnlyWhenLong() {
        QFETCH(int, chars);
        QFETCH(bool, streamed);
        Run run;
        CDomBuilder b;
        b.Open("html").Open("body").Element("p", QString(chars, QLatin1Char('a'))).Close().Close();
        run.source.snapshot = b.Take();
        int streamCalls = 0;
        run.driver.SetStreamTranslation(
            [&](const QString&, const QString& in, const QString& out, const QString&, IStreamedRun&) {
                ++streamCalls;
                return QFile::copy(in, out) ? 0L : 2L;
            });
        run.driver.TranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(streamCalls, streamed ? 1 : 0);
        QCOMPARE(int(run.calls.size()), streamed ? 0 : 1);
        QVERIFY(run.translation.written.contains(QString(chars, QLatin1Char('a'))));
    }

    // A page left while its run goes on ends the run, as a Stop does; the
    // page that came is translated once that run is over, never inside it.
    // The same page reported again during its run (a frame's end) starts
    // nothing.
    void pageThatCameDuringARunIsTranslatedAfterIt_data() {
        QTest::addColumn<bool>("left");
        QTest::newRow("another page") << true;
        QTest::newRow("the same page") << false;
    }
    void pageThatCameDuringARunIsTranslatedAfterIt() {
        QFETCH(bool, left);
        Run run;
        run.driver.m_bAutoTranslate = true;
        int engineCalls = 0;
        run.onEngine = [&] {
            if (++engineCalls > 1)
                return;
            if (left) {
                run.source.url = run.translation.url = QStringLiteral("http://127.0.0.1/next.html");
                CDomBuilder b;
                b.Open("html").Open("body").Element("p", "The next page").Close().Close();
                run.source.snapshot = b.Take();
                run.host.Translating() = false;
            }
            run.driver.AutoTranslatePage(); // its end, reported while the run is not over
            QCOMPARE(run.driver.RunsStarted(), 1);
        };
        run.driver.TranslatePage();
        QCOMPARE(run.driver.RunsStarted(), left ? 2 : 1);
        QCOMPARE(int(run.calls.size()), left ? 2 : 1);
        QVERIFY(run.driver.LastRunCompleted());
        QVERIFY(run.translation.written.contains(left ? "The next page" : "As shown"));
        QVERIFY(!run.host.Translating());
    }

    // A frame that loads another document under a page shown translated is
    // the only document the next automatic run translates and writes; the
    // page around it stays as the reader has it. The page loaded again, or
    // a new direction, makes the run write every document.
    void frameLoadedLaterIsTranslatedAlone_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("alone");
        QTest::newRow("a frame loaded") << "frame" << true;
        QTest::newRow("a frame loaded during the run") << "frame in run" << true;
        QTest::newRow("the page loaded again") << "page" << false;
        QTest::newRow("the translations forgotten") << "forget" << false;
    }
    void frameLoadedLaterIsTranslatedAlone() {
        QFETCH(QString, event);
        QFETCH(bool, alone);
        Run run;
        FakePage sourceFrame, translationFrame;
        sourceFrame.url = translationFrame.url = QStringLiteral("http://127.0.0.1/panel.html");
        sourceFrame.clock = translationFrame.clock = &run.host.clock;
        CDomBuilder b;
        b.Open("html").Open("body").Element("p", "In the panel").Close().Close();
        sourceFrame.snapshot = b.Take();
        run.source.frames = {&sourceFrame};
        run.translation.frames = {&translationFrame};
        run.driver.m_bAutoTranslate = true;
        const QString panel = sourceFrame.url;
        if (event == "frame in run") {
            // The frame loads while the run is at the page's engine call.
            run.onEngine = [&] {
                if (run.calls.empty())
                    run.driver.DocumentLoaded(panel, false);
            };
            run.driver.TranslatePage();
            QCOMPARE(run.driver.RunsStarted(), 2);
            QCOMPARE(int(run.calls.size()), 3);
            QVERIFY(run.calls[2].source.contains("In the panel"));
            QVERIFY(run.driver.LastRunCompleted());
            return;
        }
        run.driver.TranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(int(run.calls.size()), 2);
        run.translation.written = QStringLiteral("as the reader has it");
        translationFrame.written = QStringLiteral("the old panel");
        if (event == "page")
            run.driver.DocumentLoaded(run.source.url, true);
        if (event == "forget")
            run.driver.ForgetPageTranslations();
        run.driver.DocumentLoaded(panel, false);
        run.driver.AutoTranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(int(run.calls.size()), alone ? 3 : 4);
        QVERIFY(run.calls.back().source.contains("In the panel"));
        QVERIFY(translationFrame.written.contains("In the panel"));
        QCOMPARE(run.translation.written == QStringLiteral("as the reader has it"), alone);
    }

    // A page whose scripts put all of its text there after its load is
    // translated, not taken for a page without text.
    void bodyWithTextOnlyLater() {
        Run run;
        run.source.textAt = 300;
        run.source.changes = {300};
        run.driver.TranslatePage();
        QVERIFY(run.driver.LastRunCompleted());
        QCOMPARE(int(run.calls.size()), 1);
        QVERIFY(run.translation.written.contains("As shown"));
    }
};

QTEST_GUILESS_MAIN(TestTranslationDriver)
#include "test_translation_driver.moc"
