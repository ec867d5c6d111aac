/*
 * Exercises the engine's registered components through their interfaces: template editing and the
 * notifications it sends to every advised kernel sink, saving current settings as a template,
 * font-family substitution in HTML, search addresses built from a direction, and opening user
 * dictionaries in an editor by number. CRecordingDialogs plays the user by logging every dialog
 * request and answering from its public fields, and CSink logs template notifications. CEngine
 * builds a registry, a context and an initialized directions object from a config, and opens
 * kernels by mode name. Components give E_NOTIMPL until the context has dialogs, so tests set them
 * before the calls they check.
 */
#include "EngineFixture.h"

#include <mt/EngineData.h>
#include <mt/EngineVersions.h>
#include <mt/FontSubstitution.h>
#include <mt/Kernel.h>
#include <mt/SearchComponent.h>
#include <mt/UserDictionaries.h>

#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Records what the engine asked of its dialogs and answers as told.
class CRecordingDialogs : public IEngineDialogs {
public:
    // Labels of every dialog request in call order; each override appends one through Call, so
    // tests can compare the whole sequence.
    QStringList calls;
    // Answers of the asking dialogs.
    bool confirm = true;
    // Written into the name or text out-parameter by AskSearchText and AskTemplateName.
    QString answer;
    QString seenText; // the text a search dialog was pre-filled with
    // What the dictionary editor was handed.
    IUserDictionaries* dictionaries = nullptr;
    // Snapshot of d.List() taken when OpenDictionary is called, so later renames in the test do
    // not change what was recorded.
    QStringList dictionaryList;
    // Table handed to ShowFontSubstitution; null until that dialog has been asked for.
    IFontSubstitutions* fonts = nullptr;

    // These dialogs only log a label and report S_OK, leaving every out-parameter as the caller
    // set it.
    HRESULT ShowReservedWords(ITranslationSettings&) override { return Call("reserved"); }
    HRESULT ShowUnknownWords(ITranslationSettings&) override { return Call("unknown"); }
    HRESULT EditTemplates(ITranslationSettings&) override { return Call("templates"); }
    HRESULT ShowDictionaries(ITranslationSettings&, long, std::shared_ptr<IDictionary>*) override {
        return Call("dictionaries");
    }
    HRESULT ShowDirectionDictionaries(IDirections&, long, std::int32_t,
                                      std::shared_ptr<IDictionary>*) override {
        return Call("direction dictionaries");
    }
    HRESULT ShowEntry(ITranslationSettings&, const QString&) override { return Call("entry"); }
    HRESULT ReserveWord(ITranslationSettings&, const QString&) override { return Call("reserve"); }
    HRESULT SelectTemplate(ITranslationSettings&, bool*) override { return Call("select template"); }
    HRESULT ShowDirectionDialog(IKernel&, bool*) override { return Call("direction"); }
    HRESULT About() override { return Call("about"); }

    // Keeps the interface and its list so a test can check whose dictionaries were handed over;
    // the label quotes the name and says whether editing was allowed, e.g. "open 'Мой' editable".
    HRESULT OpenDictionary(IUserDictionaries& d, const QString& name, bool readOnly) override {
        dictionaries = &d;
        dictionaryList = d.List();
        return Call(QStringLiteral("open '%1' %2").arg(name, readOnly ? "read-only" : "editable"));
    }
    HRESULT ShowFontSubstitution(IFontSubstitutions& table) override {
        fonts = &table;
        return Call("fonts");
    }
    // Records the pre-filled text before overwriting it with answer, so a test can check both what
    // the engine proposed and what it then used.
    HRESULT AskSearchText(const QString& directionName, QString* text, bool* confirmed) override {
        seenText = *text;
        *text = answer;
        *confirmed = confirm;
        return Call("search " + directionName);
    }
    // The label carries the template that was current when the name was asked, so it shows which
    // settings were being saved.
    HRESULT AskTemplateName(ITranslationSettings& settings, QString* name, bool* confirmed) override {
        *name = answer;
        *confirmed = confirm;
        return Call("template name for " + settings.GetTemplate());
    }

private:
    HRESULT Call(const QString& what) {
        calls << what;
        return S_OK;
    }
};

// Remembers the template notifications it was given.
class CSink : public IKernelEvents {
public:
    QStringList heard;
    // Formats the direction id in base 16 without padding, so id 0x1a2b and template Врач give
    // "1a2b Врач", the same form CEngine::Hex builds for expected lists.
    void TemplateChanged(std::int32_t directionId, const QString& name) override {
        heard << QStringLiteral("%1 %2").arg(directionId, 0, 16).arg(name);
    }
};

// One engine per test: a registry with all components registered, the shared context returned by
// registration, and a directions object initialized before any kernel is opened.
struct CEngine {
    CComponentRegistry registry;
    std::shared_ptr<CEngineContext> context;
    std::shared_ptr<IDirections> directions;
    std::shared_ptr<CRecordingDialogs> dialogs = std::make_shared<CRecordingDialogs>();

    explicit CEngine(const CEngineConfig& config, bool withDialogs = true) {
        context = RegisterEngineComponents(registry, config);
        directions = registry.Create<IDirections>(QLatin1String(kDirectionsClass));
        directions->Initialize(QStringLiteral("LINGWIN"));
        // Left out when withDialogs is false so tests can first check the E_NOTIMPL answer of
        // components that need a dialog.
        if (withDialogs)
            context->SetDialogs(dialogs);
    }
    // Looks the mode up in the context's catalog and returns that direction's id, or 0 when the
    // mode is unknown.
    std::int32_t Id(const QString& mode) const {
        const int i = context->Catalog().IndexOfMode(mode);
        return i < 0 ? 0 : context->Catalog().Directions()[size_t(i)].id;
    }
    QString Hex(const QString& mode) const { return QString::number(Id(mode), 16); }
    // Opens a new kernel on the mode's direction; the HRESULT is not checked, and k starts empty.
    std::shared_ptr<IKernel> Kernel(const QString& mode) {
        std::shared_ptr<IKernel> k;
        directions->OpenKernelById(Id(mode), &k);
        return k;
    }
};

// Collects the template names in list order; the index is short to match Count().
QStringList Names(const ITranslationSettings& s) {
    QStringList names;
    const auto list = s.GetTemplates();
    for (short i = 0; i < list->Count(); ++i)
        names << list->Item(i)->Name();
    return names;
}

} // namespace

class TestEngineComponents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every name in the version list, which must hold exactly six entries, has to be creatable
    // after registration, and so must the search, font-substitution and dictionary-editor classes
    // through their typed interfaces.
    void everyListedComponentIsRegistered() {
        CFakeEngineHome home;
        CComponentRegistry registry;
        RegisterEngineComponents(registry, home.Config());
        const auto versions = EngineComponentVersions();
        QCOMPARE(versions.size(), size_t(6));
        for (const CComponentVersion& v : versions)
            QVERIFY2(registry.Create(v.name), qPrintable(v.name));
        QVERIFY(registry.Create<ISearchComponent>(QLatin1String(kSearchClass)));
        QVERIFY(registry.Create<IFontSubstitutionComponent>(QLatin1String(kFontSubstClass)));
        QVERIFY(registry.Create<IDictionaryEditor>(QLatin1String(kDictEditorClass)));
    }

    void templatesAreEditedAndEveryKernelHears() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        auto first = e.Kernel("eng-spa");
        auto second = e.Kernel("bel-rus"); // another document, on another direction for now
        CSink sink1, sink2, gone;
        // Advising the same sink twice gives S_FALSE without registering it again, so sink1 later
        // hears each change once.
        QCOMPARE(first->Advise(&sink1), S_OK);
        QCOMPARE(first->Advise(&sink1), S_FALSE);
        QCOMPARE(second->Advise(&sink2), S_OK);
        QCOMPARE(second->Advise(&gone), S_OK);
        // A sink can be removed once; the second Unadvise finds nothing and gives E_INVALIDARG,
        // and gone must stay silent.
        QCOMPARE(second->Unadvise(&gone), S_OK);
        QCOMPARE(second->Unadvise(&gone), E_INVALIDARG);
        QCOMPARE(second->SetDirectionID(e.Id("eng-spa")), S_OK); // sinks survive a direction change

        // After the direction change both kernels are on eng-spa and share its templates, so s2
        // sees what s1 creates.
        auto s1 = first->GetSettings();
        auto s2 = second->GetSettings();
        IUserDictionaries* dicts = s1->GetUserDictionaries();
        // The dictionary must exist before a template may list it; a template naming an unknown
        // dictionary is refused below.
        QCOMPARE(dicts->Create("Медицина"), S_OK);
        const QString general = s1->GetTemplate();

        // A duplicate name gives S_FALSE, a blank name or an unknown dictionary gives
        // E_INVALIDARG; only this first call adds a template and notifies.
        QCOMPARE(s1->CreateTemplate("Врач", {"Медицина"}), S_OK);
        QCOMPARE(s1->CreateTemplate("Врач", {}), S_FALSE);
        QCOMPARE(s1->CreateTemplate(" ", {}), E_INVALIDARG);
        QCOMPARE(s1->CreateTemplate("Другой", {"нет такого"}), E_INVALIDARG);
        // The new template follows the general one in s2's list, so templates belong to the
        // direction, not to one kernel.
        QCOMPARE(Names(*s2), QStringList({general, "Врач"}));
        QCOMPARE(s2->SetTemplate("Врач"), S_OK);
        QCOMPARE(s2->GetUserDictionaryCount(), short(1));

        // The other kernel's current template is renamed under it and follows.
        QCOMPARE(s1->RenameTemplate("Врач", "Медик"), S_OK);
        // Renaming onto an existing name gives S_FALSE; an unknown source or empty target gives
        // E_INVALIDARG, and none of these notify.
        QCOMPARE(s1->RenameTemplate("Медик", general), S_FALSE);
        QCOMPARE(s1->RenameTemplate("нет такого", "x"), E_INVALIDARG);
        QCOMPARE(s1->RenameTemplate("Медик", ""), E_INVALIDARG);
        QCOMPARE(s2->GetTemplate(), QStringLiteral("Медик"));
        QCOMPARE(s2->GetUserDictionaryCount(), short(1));
        // Item 1 is Медик, which keeps its dictionary list through the rename.
        QCOMPARE(s2->GetTemplates()->Item(1)->Dictionaries(), QStringList({"Медицина"}));

        // Dictionary changes that touch a template are template changes too.
        QCOMPARE(dicts->Connect(general, "Медицина", true), S_OK);
        // Медицина is now in both templates, so renaming it rewrites both lists and sends one
        // notification per template, general first, then Медик.
        QCOMPARE(dicts->Rename("Медицина", "Анатомия"), S_OK);
        QCOMPARE(s2->GetTemplates()->Item(1)->Dictionaries(), QStringList({"Анатомия"}));

        // Deleting s2's current template moves s2 back to the first template; a second delete
        // finds nothing and gives E_INVALIDARG.
        QCOMPARE(s1->DeleteTemplate("Медик"), S_OK);
        QCOMPARE(s1->DeleteTemplate("Медик"), E_INVALIDARG);
        QCOMPARE(s2->GetTemplate(), general);          // back on the first template
        QCOMPARE(s1->DeleteTemplate(general), E_FAIL); // the last one stays
        QCOMPARE(Names(*s1), QStringList({general}));
        // Only general still lists Анатомия, so removing it gives the last notification, for
        // general alone.
        QCOMPARE(dicts->Remove("Анатомия"), S_OK);

        // All notifications carry eng-spa's id because both kernels were on that direction when
        // the changes were made.
        const QString id = e.Hex("eng-spa");
        // Created, renamed, connected, the dictionary renamed in both, deleted, the dictionary removed.
        const QStringList expected = {id + " Врач",  id + " Медик", id + " " + general, id + " " + general,
                                      id + " Медик", id + " Медик", id + " " + general};
        // Both sinks hear the same seven names in the same order; failed calls, SetTemplate and
        // the direction change add nothing.
        QCOMPARE(sink1.heard, expected);
        QCOMPARE(sink2.heard, expected);
        QVERIFY(gone.heard.isEmpty());

        // A kernel that is gone tells nothing; its sinks are not touched.
        second.reset();
        // Only sink1 grows by one: the reset kernel no longer forwards changes, even though s2
        // still holds its settings.
        QCOMPARE(s1->CreateTemplate("Третий", {}), S_OK);
        QCOMPARE(sink1.heard.size(), expected.size() + 1);
        QCOMPARE(sink2.heard.size(), expected.size());
    }

    // Uses RealConfig over a temporary directory so a real translation shows whether the current
    // template's dictionary is consulted.
    void renamingTheCurrentTemplateKeepsItsDictionariesInUse() {
        QTemporaryDir dir;
        CEngineFixture e;
        QVERIFY(e.Open(RealConfig(dir.filePath("data")), "eng-spa", kTextTranslator));
        IUserDictionaries* dicts = e.settings->GetUserDictionaries();
        QCOMPARE(dicts->Create("Мой"), S_OK);
        // Maps flibbertigibbet to charlatana, which the output checks below look for.
        QCOMPARE(dicts->AddEntry("Мой", {"flibbertigibbet", "n", "charlatana", "f", {}}), S_OK);
        QCOMPARE(e.settings->CreateTemplate("Свой", {"Мой"}), S_OK);
        QCOMPARE(e.settings->SetTemplate("Свой"), S_OK);
        QCOMPARE(e.settings->RenameTemplate("Свой", "Наш"), S_OK);
        QCOMPARE(e.settings->GetTemplate(), QStringLiteral("Наш"));
        const QString in = dir.filePath("in.txt"), out = dir.filePath("out.txt");
        WriteAll(in, "The old flibbertigibbets are sleeping.");
        // The plural source word comes out as charlatanas, so the renamed current template still
        // brings its dictionary into use.
        QCOMPARE(RunTranslation(*e.translator, e.settings, in, out).FinalState(), long(kStateDone));
        QVERIFY2(ReadAll(out).contains("Las charlatanas viejas"), ReadAll(out).constData());
        // Deleting the current template leaves one without Мой, so the next run no longer yields
        // charlatana.
        QCOMPARE(e.settings->DeleteTemplate("Наш"), S_OK);
        QCOMPARE(RunTranslation(*e.translator, e.settings, in, out).FinalState(), long(kStateDone));
        QVERIFY2(!ReadAll(out).contains("charlatana"), ReadAll(out).constData());
    }

    void saveAsTemplateAsksForTheName() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        // Built without dialogs so the first SaveAsTemplate shows E_NOTIMPL.
        CEngine e(home.Config(), false);
        auto k = e.Kernel("eng-spa");
        auto* saver = dynamic_cast<ITemplateSaver*>(k.get());
        QVERIFY(saver);
        QCOMPARE(saver->SaveAsTemplate(), E_NOTIMPL);
        e.context->SetDialogs(e.dialogs);
        auto s = k->GetSettings();
        QCOMPARE(s->GetUserDictionaries()->Create("Д"), S_OK);
        QCOMPARE(s->GetUserDictionaries()->Connect(s->GetTemplate(), "Д", true), S_OK);
        const QString general = s->GetTemplate();

        // A cancelled prompt gives S_FALSE and adds no template, whatever name was typed.
        e.dialogs->confirm = false;
        e.dialogs->answer = "Отменённый";
        QCOMPARE(saver->SaveAsTemplate(), S_FALSE);
        QCOMPARE(s->GetTemplates()->Count(), short(1));

        e.dialogs->confirm = true;
        e.dialogs->answer = "Сохранённый";
        // A confirmed new name gives S_OK, becomes current and copies the dictionaries of the
        // template that was current, here Д.
        QCOMPARE(saver->SaveAsTemplate(), S_OK);
        QCOMPARE(s->GetTemplate(), QStringLiteral("Сохранённый"));
        QCOMPARE(s->GetTemplates()->Item(1)->Dictionaries(), QStringList({"Д"}));
        // Both prompts were asked while the general template was current; the earlier E_NOTIMPL
        // call made no request.
        QCOMPARE(e.dialogs->calls,
                 QStringList({"template name for " + general, "template name for " + general}));
        // A name that exists is not overwritten.
        e.dialogs->answer = general;
        // An existing name gives S_FALSE and the current template stays Сохранённый.
        QCOMPARE(saver->SaveAsTemplate(), S_FALSE);
        QCOMPARE(s->GetTemplate(), QStringLiteral("Сохранённый"));
    }

    // Rows cover where a family list may appear (a font element's face, quoted or not and in any
    // letter case, a style attribute, entity-quoted names, style elements) and places where
    // nothing must change.
    void fontFamiliesAreSubstituted_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("font face") << QByteArray("<font face=\"Arial\">Arial</font>")
                                   << QByteArray("<font face=\"Verdana\">Arial</font>");
        QTest::newRow("face list, case, spaces")
            << QByteArray("<FONT color=red FACE='arial , Helvetica,Sans'>x</FONT>")
            << QByteArray("<FONT color=red FACE='Verdana , Helvetica,Sans'>x</FONT>");
        QTest::newRow("unquoted face")
            << QByteArray("<font face=arial size=2>") << QByteArray("<font face=Verdana size=2>");
        QTest::newRow("style attribute keeps quotes")
            << QByteArray("<p style=\"color: red; font-family: 'Times New Roman', serif; font-size: 2em\">")
            << QByteArray("<p style=\"color: red; font-family: 'Liberation Serif', serif; font-size: 2em\">");
        QTest::newRow("entity quotes")
            << QByteArray("<span style=\"font-family:&quot;Times New Roman&quot;;color:blue\">")
            << QByteArray("<span style=\"font-family:&quot;Liberation Serif&quot;;color:blue\">");
        QTest::newRow("style element")
            << QByteArray(
                   "<style>h1{FONT-FAMILY:\"Arial\",sans-serif!important} .a{font-family: Courier}</style>")
            << QByteArray("<style>h1{FONT-FAMILY:\"Verdana\",sans-serif!important} .a{font-family: "
                          "Courier}</style>");
        // Nothing that is not a family list changes.
        QTest::newRow("text and other attributes")
            << QByteArray("<p title=\"Arial\" data-face=\"Arial\">font-family: Arial; face=Arial</p>")
            << QByteArray("<p title=\"Arial\" data-face=\"Arial\">font-family: Arial; face=Arial</p>");
        QTest::newRow("face of another element")
            << QByteArray("<basefont face=\"Arial\"><div face=\"Arial\">")
            << QByteArray("<basefont face=\"Arial\"><div face=\"Arial\">");
        QTest::newRow("comment and script")
            << QByteArray("<!-- <font face=Arial> --><script>s='font-family:Arial'</script>")
            << QByteArray("<!-- <font face=Arial> --><script>s='font-family:Arial'</script>");
        // Only whole family names match: Arial Black and Arial Narrow are not Arial.
        QTest::newRow("a longer family is another family")
            << QByteArray("<font face=\"Arial Black, Arial Narrow\">")
            << QByteArray("<font face=\"Arial Black, Arial Narrow\">");
        QTest::newRow("cyrillic text around")
            << QByteArray("<p>Шрифт</p><font face=\"ARIAL\">Текст</font>")
            << QByteArray("<p>Шрифт</p><font face=\"Verdana\">Текст</font>");
    }
    // Keys match regardless of letter case, as the "times new roman" key against 'Times New Roman'
    // shows, and the original quoting is kept around the new name.
    void fontFamiliesAreSubstituted() {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, expected);
        const std::vector<CFontSubstitution> table = {{"Arial", "Verdana"},
                                                      {"times new roman", "Liberation Serif"}};
        QCOMPARE(ApplyFontSubstitutions(html, table), expected);
    }

    void fontTableIsKeptAndAppliedToTranslatedPages() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        CEngineFixture e;
        // Opens the fake eng-spa mode with the HTML translator so substitutions can be checked on
        // a translated page.
        QVERIFY(e.Open(home.Config(), "eng-spa", kHtmlTranslator));
        auto component = e.registry.Create<IFontSubstitutionComponent>(QLatin1String(kFontSubstClass));
        // Without dialogs the component cannot show its table and gives E_NOTIMPL.
        QCOMPARE(component->Show(), E_NOTIMPL);
        auto dialogs = std::make_shared<CRecordingDialogs>();
        e.context->SetDialogs(dialogs);
        QCOMPARE(component->Show(), S_OK);
        QVERIFY(dialogs->fonts);
        IFontSubstitutions& table = *dialogs->fonts;
        QCOMPARE(table.Set("Arial", "Verdana"), S_OK);
        // A key differing only in case replaces the old row, and List keeps the later spelling,
        // arial.
        QCOMPARE(table.Set("arial", "DejaVu Sans"), S_OK); // replaces, letter case aside
        QCOMPARE(table.Set("", "X"), E_INVALIDARG);
        QCOMPARE(table.Set("Courier", ""), E_INVALIDARG);
        // Empty keys or values, and a value with a quote and semicolon like this one, give
        // E_INVALIDARG.
        QCOMPARE(table.Set("Courier", "Mono'; color: red"), E_INVALIDARG);
        QCOMPARE(table.Set("Times", "Liberation Serif"), S_OK);
        // Remove matches regardless of case; a second remove finds nothing and gives S_FALSE.
        QCOMPARE(table.Remove("TIMES"), S_OK);
        QCOMPARE(table.Remove("Times"), S_FALSE);
        QCOMPARE(table.List(), std::vector<CFontSubstitution>({{"arial", "DejaVu Sans"}}));
        // One table for the engine, whoever opens it.
        QCOMPARE(CFontSubstitutions(e.context->Database()).List().size(), size_t(1));

        QTemporaryDir dir;
        const QString in = dir.filePath("in.html"), out = dir.filePath("out.html");
        WriteAll(in, "<html><head><meta charset=\"utf-8\"><style>p{font-family:Arial}</style></head><body>"
                     "<p style=\"font-family: Arial\"><font face=\"Arial\">arial</font></p></body></html>");
        // The style element, style attribute and font face all end up with DejaVu Sans, while the
        // body text comes out of the fake translation as ARIAL untouched by the table.
        QCOMPARE(RunTranslation(*e.translator, e.settings, in, out).FinalState(), long(kStateDone));
        const QByteArray page = ReadAll(out);
        QVERIFY2(page.contains("<style>p{font-family:DejaVu Sans}</style>"), page.constData());
        QVERIFY2(
            page.contains("<p style=\"font-family: DejaVu Sans\"><font face=\"DejaVu Sans\">ARIAL</font>"),
            page.constData());
    }

    // Without dialogs the search gives E_NOTIMPL and clears the out-address, shown by "old"
    // becoming empty.
    void searchAddressIsBuiltFromTheDirection() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        home.AddFakeMode("spa-eng_US");
        CEngine e(home.Config(), false);
        auto search = e.registry.Create<ISearchComponent>(QLatin1String(kSearchClass));
        QString address = "old";
        QCOMPARE(search->Search("LINGWIN", e.Id("eng-spa"), "", "dog", &address), E_NOTIMPL);
        QVERIFY(address.isEmpty());
        e.context->SetDialogs(e.dialogs);
        // With dialogs, an unknown direction id gives E_INVALIDARG and a null out-pointer gives
        // E_POINTER.
        QCOMPARE(search->Search("LINGWIN", 0x7777, "", "dog", &address), E_INVALIDARG);
        QCOMPARE(search->Search("LINGWIN", e.Id("eng-spa"), "", "dog", nullptr), E_POINTER);

        e.dialogs->answer = "black & white cat?";
        // The default pattern percent-encodes the answer: spaces become %20, & becomes %26 and ?
        // becomes %3F; the dialog was pre-filled with dog.
        QCOMPARE(search->Search("LINGWIN", e.Id("eng-spa"), "", "dog", &address), S_OK);
        QCOMPARE(e.dialogs->seenText, QStringLiteral("dog"));
        QCOMPARE(address,
                 QStringLiteral("https://en.wikipedia.org/w/index.php?search=black%20%26%20white%20cat%3F"));

        CEngineDatabase& db = e.context->Database();
        QCOMPARE(SetSearchAddressPattern(db, "https://search.example/{src}-{dst}?q={text}"), S_OK);
        // The answer is trimmed before encoding, and {src} and {dst} become two-letter codes, so
        // bel-rus gives be-ru.
        e.dialogs->answer = "  кот  ";
        QCOMPARE(search->Search("LINGWIN", e.Id("bel-rus"), "", "", &address), S_OK);
        QCOMPARE(address, QStringLiteral("https://search.example/be-ru?q=%D0%BA%D0%BE%D1%82"));
        e.dialogs->answer = "x";
        // The region suffix is dropped, so spa-eng_US gives es-en.
        QCOMPARE(search->Search("LINGWIN", e.Id("spa-eng_US"), "", "", &address), S_OK);
        QCOMPARE(address, QStringLiteral("https://search.example/es-en?q=x"));

        // Bad patterns are refused and the stored one stays.
        QCOMPARE(SetSearchAddressPattern(db, "https://search.example/"), E_INVALIDARG); // no {text}
        // Patterns without {text}, or with file or javascript schemes, give E_INVALIDARG and leave
        // the stored pattern as it was.
        QCOMPARE(SetSearchAddressPattern(db, "file:///etc/{text}"), E_INVALIDARG);
        QCOMPARE(SetSearchAddressPattern(db, "javascript:alert({text})"), E_INVALIDARG);
        QCOMPARE(SearchAddressPattern(db), QStringLiteral("https://search.example/{src}-{dst}?q={text}"));
        // An empty pattern is accepted and restores kDefaultSearchAddress.
        QCOMPARE(SetSearchAddressPattern(db, ""), S_OK);
        QCOMPARE(SearchAddressPattern(db), QLatin1String(kDefaultSearchAddress));

        // Cancelled, or nothing to search for: no address.
        e.dialogs->confirm = false;
        e.dialogs->answer = "dog";
        // Cancelling still gives S_OK but an empty address; a blank answer below does the same.
        QCOMPARE(search->Search("LINGWIN", e.Id("eng-spa"), "", "dog", &address), S_OK);
        QVERIFY(address.isEmpty());
        e.dialogs->confirm = true;
        e.dialogs->answer = "   ";
        QCOMPARE(search->Search("LINGWIN", e.Id("eng-spa"), "", "dog", &address), S_OK);
        QVERIFY(address.isEmpty());
        // The first request names the direction by its display name, not its mode string.
        QCOMPARE(e.dialogs->calls.first(), QStringLiteral("search Английский - Испанский"));
    }

    // Dictionary numbers are positive, differ across directions, and names are looked up within
    // one direction only.
    void dictionaryEditorOpensByNumber() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config(), false);
        auto belRus = e.Kernel("bel-rus")->GetSettings();
        IUserDictionaries* bel = belRus->GetUserDictionaries();
        QCOMPARE(bel->Create("Белорусский"), S_OK);
        QCOMPARE(bel->AddEntry("Белорусский", {"кот", "n", "кошка", "f", {}}), S_OK);
        auto engSpa = e.Kernel("eng-spa")->GetSettings();
        IUserDictionaries* eng = engSpa->GetUserDictionaries();
        QCOMPARE(eng->Create("Английский"), S_OK);
        const long belNumber = bel->Number("Белорусский");
        const long engNumber = eng->Number("Английский");
        QVERIFY(belNumber > 0 && engNumber > 0 && belNumber != engNumber);
        QCOMPARE(eng->Number("Белорусский"), 0L); // numbers belong to their direction's names
        QCOMPARE(bel->Rename("Белорусский", "Мой"), S_OK);
        QCOMPARE(bel->Number("Мой"), belNumber); // stable across a rename
        QCOMPARE(bel->Entries("Мой").size(), size_t(1));

        auto editor = e.registry.Create<IDictionaryEditor>(QLatin1String(kDictEditorClass));
        // The editor needs dialogs; without them it gives E_NOTIMPL.
        QCOMPARE(editor->OpenDictionary(belNumber, "Мой"), E_NOTIMPL);
        e.context->SetDialogs(e.dialogs);
        // A number far above both known ones and a direction name that does not exist both give
        // E_INVALIDARG.
        QCOMPARE(editor->OpenDictionary(belNumber + engNumber + 100, "Мой"), E_INVALIDARG);
        QCOMPARE(editor->OpenDictionary(0, "Нет такого направления"), E_INVALIDARG);

        // No kernel is on bel-rus any more: the dictionaries handed over still are its.
        QCOMPARE(editor->OpenDictionary(belNumber, "Мой"), S_OK);
        QCOMPARE(e.dialogs->dictionaryList, QStringList({"Мой"}));
        // Number 0 opens by direction display name: the editor is read-only, the dialog gets an
        // empty name, and the list holds that direction's dictionaries.
        QCOMPARE(editor->OpenDictionary(0, "Английский - Испанский"), S_OK);
        QCOMPARE(e.dialogs->dictionaryList, QStringList({"Английский"}));
        QCOMPARE(e.dialogs->calls, QStringList({"open 'Мой' editable", "open '' read-only"}));
    }

    // Dictionaries handed to the editor act on their own direction even while the only kernel left
    // open is on eng-spa.
    void dictionaryHandedToTheEditorWorksForItsDirection() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        auto settings = e.Kernel("bel-rus")->GetSettings();
        QCOMPARE(settings->GetUserDictionaries()->Create("Д"), S_OK);
        const long number = settings->GetUserDictionaries()->Number("Д");
        // The dialog edits through what it was given while the program's kernel is elsewhere.
        class CEditingDialogs : public CRecordingDialogs {
        public:
            // Edits through the handed interface during the call and keeps both results for
            // checking afterwards.
            HRESULT OpenDictionary(IUserDictionaries& d, const QString& name, bool) override {
                added = d.AddEntry(name, {"кот", "n", "кошка", "f", {}});
                renamed = d.Rename(name, "Д2");
                return S_OK;
            }
            HRESULT added = E_FAIL, renamed = E_FAIL;
        };
        auto editing = std::make_shared<CEditingDialogs>();
        e.context->SetDialogs(editing);
        auto kernel = e.Kernel("eng-spa");
        CSink sink;
        // The sink sits on the eng-spa kernel yet hears bel-rus changes, tagged with bel-rus's id.
        kernel->Advise(&sink);
        // Connecting Д to bel-rus's current template makes the later rename a template change too.
        QCOMPARE(settings->GetUserDictionaries()->Connect(settings->GetTemplate(), "Д", true), S_OK);
        auto editor = e.registry.Create<IDictionaryEditor>(QLatin1String(kDictEditorClass));
        QCOMPARE(editor->OpenDictionary(number, "Д"), S_OK);
        QCOMPARE(editing->added, S_OK);
        QCOMPARE(editing->renamed, S_OK);
        // The entry and the new name are visible through the settings, and the template's list
        // follows the rename.
        QCOMPARE(settings->GetUserDictionaries()->List(), QStringList({"Д2"}));
        QCOMPARE(settings->GetUserDictionaries()->Entries("Д2").size(), size_t(1));
        QCOMPARE(settings->GetTemplates()->Item(0)->Dictionaries(), QStringList({"Д2"}));
        const QString id = e.Hex("bel-rus"), general = settings->GetTemplate();
        // Two notifications, both for bel-rus's general template, arrive after the sink was
        // advised.
        QCOMPARE(sink.heard, QStringList({id + " " + general, id + " " + general}));
    }
};

// Runs the test class without a GUI application; the moc include supplies the Q_OBJECT code for a
// class declared in this .cpp.
QTEST_GUILESS_MAIN(TestEngineComponents)
#include "test_engine_components.moc"
