/*
 * Tests the direction catalog and control built by RegisterEngineComponents over temporary modes
 * folders from CFakeEngineHome: display names, which modes count as directions, ids kept across
 * removals and reinstalls, lookup by name or id, kernels opened by id or index, per-direction
 * templates, menu filling, removable components, and dialogs that give E_NOTIMPL until an
 * IEngineDialogs is set on the context. CEngine holds one registry, context and initialized
 * directions control for a config, and CRecordingDialogs records each dialog call as text so the
 * order of calls can be compared.
 */
#include "MtTestSupport.h"

#include <mt/CtlDirections.h>
#include <mt/EngineComponents.h>
#include <mt/EngineData.h>
#include <mt/LanguageNames.h>

#include <QTest>

using namespace lingwin;
using namespace lingwin::mt;
using namespace lingwin::mt::test;

namespace {

// Keeps registry, context and control together so each stays alive while the test uses the others;
// the control is initialized only when its creation by class name succeeded.
struct CEngine {
    CComponentRegistry registry;
    std::shared_ptr<CEngineContext> context;
    std::shared_ptr<IDirections> directions;

    explicit CEngine(const CEngineConfig& config) {
        context = RegisterEngineComponents(registry, config);
        directions = registry.Create<IDirections>(QLatin1String(kDirectionsClass));
        if (directions)
            directions->Initialize(QStringLiteral("LINGWIN"));
    }
    // Looks the mode up in the catalog and returns the id of the direction at that index, or 0
    // when the mode is not a direction, which tests use to show a pair is gone.
    std::int32_t Id(const QString& mode) const {
        const int i = context->Catalog().IndexOfMode(mode);
        return i < 0 ? 0 : context->Catalog().Directions()[size_t(i)].id;
    }
};

// Answers every dialog with S_OK, appends a text naming the call to calls, sets confirmed to true
// where asked, and for ShowDictionaries hands back a dictionary numbered 7.
class CRecordingDialogs : public IEngineDialogs {
public:
    class CDictionary : public IDictionary {
    public:
        long GetNumber() const override { return 7; }
        QString GetDescriptorText() const override { return QStringLiteral("user dictionary"); }
    };
    QStringList calls;
    HRESULT ShowReservedWords(ITranslationSettings&) override { return Call("reserved"); }
    HRESULT ShowUnknownWords(ITranslationSettings&) override { return Call("unknown"); }
    HRESULT EditTemplates(ITranslationSettings&) override { return Call("templates"); }
    HRESULT ShowDictionaries(ITranslationSettings&, long flags, std::shared_ptr<IDictionary>* d) override {
        *d = std::make_shared<CDictionary>();
        return Call(QStringLiteral("dictionaries %1").arg(flags));
    }
    HRESULT ShowDirectionDictionaries(IDirections&, long, std::int32_t id,
                                      std::shared_ptr<IDictionary>*) override {
        // The id is written in hexadecimal without padding, so 0x10001 is recorded as "direction
        // dictionaries 10001".
        return Call(QStringLiteral("direction dictionaries %1").arg(id, 0, 16));
    }
    HRESULT ShowEntry(ITranslationSettings&, const QString& word) override { return Call("entry " + word); }
    HRESULT ReserveWord(ITranslationSettings&, const QString& word) override {
        return Call("reserve " + word);
    }
    HRESULT SelectTemplate(ITranslationSettings&, bool* confirmed) override {
        *confirmed = true;
        return Call("select template");
    }
    HRESULT ShowDirectionDialog(IKernel&, bool* confirmed) override {
        *confirmed = true;
        return Call("direction");
    }
    HRESULT About() override { return Call("about"); }

private:
    HRESULT Call(const QString& what) {
        calls << what;
        return S_OK;
    }
};

} // namespace

class TestDirections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Codes become Russian names; a suffix after an underscore shows in brackets, an unknown code
    // is kept as written, and a mode with more than two parts comes back unchanged.
    void displayNames_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("eng-spa") << "eng-spa" << QStringLiteral("Английский - Испанский");
        QTest::newRow("bel-rus") << "bel-rus" << QStringLiteral("Белорусский - Русский");
        QTest::newRow("variant") << "spa-eng_US" << QStringLiteral("Испанский - Английский (US)");
        QTest::newRow("unknown code") << "xyz-ukr" << QStringLiteral("xyz - Украинский");
        QTest::newRow("not a pair") << "eng-spa-tagger" << QStringLiteral("eng-spa-tagger");
    }
    void displayNames() {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QCOMPARE(DirectionDisplayName(mode), name);
    }

    // Of five mode files, the three-part tagger mode and broken-x with its empty pipeline are not
    // counted, leaving the three pairs.
    void everyPairModeIsADirectionWithAStableId() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        home.AddFakeMode("spa-bul");
        home.WriteMode("eng-spa-tagger", "'" + home.Stage() + "'"); // a debug mode, not a direction
        home.WriteMode("broken-x", "");
        CEngine e(home.Config());
        QCOMPARE(e.directions->GetDirectionCount(), short(3));
        // In the alphabetical order of the names the lists show.
        QCOMPARE(e.directions->GetDirectionName(0), QStringLiteral("Английский - Испанский"));
        QCOMPARE(e.directions->GetDirectionName(1), QStringLiteral("Белорусский - Русский"));
        // An index past the end, here 3 of 3, gives an empty name rather than failing.
        QCOMPARE(e.directions->GetDirectionName(3), QString());
        QCOMPARE(e.Id("bel-rus") >> 16, 2); // Cyrillic target
        QCOMPARE(e.Id("spa-bul") >> 16, 2);
        QCOMPARE(e.Id("eng-spa") >> 16, 1);

        // Kept before the pair is removed so the next engines, opened over the same data folder,
        // can be compared with them.
        const std::int32_t engSpa = e.Id("eng-spa");
        const std::int32_t belRus = e.Id("bel-rus");
        // Uninstall one pair, install another: the new one gets a new id, and
        // the old one gets its own back when it returns.
        QFile::remove(home.ModesDir() + "/eng-spa.mode");
        home.AddFakeMode("fra-cat");
        CEngine later(home.Config());
        QCOMPARE(later.directions->GetDirectionCount(), short(3));
        // A removed pair has no index, so Id gives 0.
        QCOMPARE(later.Id("eng-spa"), 0);
        QCOMPARE(later.Id("bel-rus"), belRus);
        QVERIFY(later.Id("fra-cat") != 0);
        // The new pair must not take the freed low 16 bits of eng-spa's id; comparing only those
        // bits ignores the upper half.
        QVERIFY((later.Id("fra-cat") & 0xFFFF) != (engSpa & 0xFFFF));
        home.AddFakeMode("eng-spa");
        CEngine again(home.Config());
        // The same data folder is reused, so eng-spa's earlier id is found again when its mode
        // file returns.
        QCOMPARE(again.Id("eng-spa"), engSpa);
    }

    // Scripts name a direction by mode, display name or id.
    void directionsAreFoundAsPeopleNameThem() {
        // Find accepts the mode and the display name in any case, and the id in decimal or as 0x
        // with eight hex digits; a bare language code, an id no direction has, digits followed by
        // letters, and an empty name all give -1.
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        const CDirectionCatalog& catalog = e.context->Catalog();
        const int belRus = catalog.IndexOfMode("bel-rus");
        const std::int32_t id = e.Id("bel-rus");
        QVERIFY(belRus >= 0);
        for (const QString& name : {QStringLiteral("bel-rus"), QStringLiteral("BEL-RUS"),
                                    QStringLiteral("белорусский - русский"), QString::number(id),
                                    QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'))})
            QCOMPARE(catalog.Find(name), belRus);
        for (const QString& name : {QStringLiteral("bel"), QStringLiteral("0x7fffffff"), QStringLiteral("12abc"),
                                    QString()})
            QCOMPARE(catalog.Find(name), -1);
    }

    // With the same mode name in two folders, the folder listed later in modesDirs wins and only
    // one direction results.
    void aLaterModesFolderOverridesAnEarlierOne() {
        CFakeEngineHome system, user;
        system.AddFakeMode("eng-spa");
        const QString userMode = user.AddFakeMode("eng-spa");
        CEngineConfig config = system.Config();
        config.modesDirs << user.ModesDir();
        CEngine e(config);
        QCOMPARE(e.directions->GetDirectionCount(), short(1));
        QCOMPARE(e.context->Catalog().Directions()[0].modePath, userMode);
    }

    // A kernel opened by id reports its index and id; changing its direction by id or index
    // updates both, while an out-of-range index or unknown id gives E_INVALIDARG.
    void kernelOpensByIdOrIndex() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        std::shared_ptr<IKernel> k;
        QCOMPARE(e.directions->OpenKernelById(e.Id("eng-spa"), &k), S_OK);
        QCOMPARE(k->GetDirectionIndex(), short(0));
        QCOMPARE(k->GetDirectionID(), e.Id("eng-spa"));
        QCOMPARE(k->GetSettings()->GetDirectionName(), QStringLiteral("Английский - Испанский"));
        QCOMPARE(k->SetDirectionID(e.Id("bel-rus")), S_OK);
        QCOMPARE(k->GetDirectionIndex(), short(1));
        QCOMPARE(k->SetDirectionIndex(0x7000), E_INVALIDARG);
        QCOMPARE(k->SetDirectionID(0x00019999), E_INVALIDARG);
        QCOMPARE(k->GetDirectionIndex(), short(1)); // unchanged by the refused calls
        // GetDirections returns the very control object the kernel was opened from.
        QCOMPARE(k->GetDirections(), e.directions.get());

        // Settings outlive the kernel they came from.
        auto settings = k->GetSettings();
        // The settings are held by a shared_ptr of their own, so they stay valid after the last
        // kernel reference is dropped and still report the direction last set.
        k.reset();
        QCOMPARE(settings->GetDirectionName(), QStringLiteral("Белорусский - Русский"));
        // A count of 1 is the single default template every direction has.
        QCOMPARE(settings->GetTemplates()->Count(), short(1));

        std::shared_ptr<IKernel> none;
        // Failed opens leave the out pointer empty.
        QCOMPARE(e.directions->OpenKernelById(0x00019999, &none), E_INVALIDARG);
        QCOMPARE(e.directions->OpenKernelByIndex(2, &none), E_INVALIDARG);
        QVERIFY(!none);
    }

    // A control created but never initialized reports no directions and refuses to open kernels
    // with E_UNEXPECTED, not the E_INVALIDARG of a bad index; an initialized control over an empty
    // modes folder simply has none.
    void uninitialisedControlHasNoDirections() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        CComponentRegistry registry;
        RegisterEngineComponents(registry, home.Config());
        auto dirs = registry.Create<IDirections>(QLatin1String(kDirectionsClass));
        QCOMPARE(dirs->GetDirectionCount(), short(0));
        std::shared_ptr<IKernel> k;
        QCOMPARE(dirs->OpenKernelByIndex(0, &k), E_UNEXPECTED);
        CFakeEngineHome empty;
        CEngine e(empty.Config());
        QCOMPARE(e.directions->GetDirectionCount(), short(0));
    }

    // Templates are saved per mode through CEngineData on the context's database, and a name of
    // only blanks is refused. The default template is item 0, so the saved one is item 1, and
    // items outside 0..Count-1 give null.
    void templatesAreNamedPerDirection() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        CEngineData data(e.context->Database());
        QCOMPARE(data.SaveTemplate("eng-spa", QStringLiteral("Медицина"), {"med", "anatomy"}), S_OK);
        QCOMPARE(data.SaveTemplate("eng-spa", QStringLiteral(" "), {}), E_INVALIDARG);

        std::shared_ptr<IKernel> k;
        QCOMPARE(e.directions->OpenKernelByIndex(0, &k), S_OK);
        auto settings = k->GetSettings();
        QCOMPARE(settings->GetTemplate(), QStringLiteral("Общая лексика")); // every direction has one
        auto list = settings->GetTemplates();
        QCOMPARE(list->Count(), short(2));
        QCOMPARE(list->Item(1)->Name(), QStringLiteral("Медицина"));
        QCOMPARE(list->Item(1)->Dictionaries(), QStringList({"med", "anatomy"}));
        QVERIFY(!list->Item(2));
        QVERIFY(!list->Item(-1));
        QCOMPARE(settings->GetUserDictionaryCount(), short(0));
        // Choosing the template with two dictionaries makes the user dictionary count 2; an
        // unknown name is refused and the current template kept.
        QCOMPARE(settings->SetTemplate(QStringLiteral("Медицина")), S_OK);
        QCOMPARE(settings->GetUserDictionaryCount(), short(2));
        QCOMPARE(settings->SetTemplate(QStringLiteral("Нет такой")), E_INVALIDARG);
        QCOMPARE(settings->GetTemplate(), QStringLiteral("Медицина"));
        // Changing the direction brings that direction's first template.
        QCOMPARE(k->SetDirectionIndex(1), S_OK);
        QCOMPARE(settings->GetTemplate(), QStringLiteral("Общая лексика"));
        // Медицина was saved only for eng-spa, so after switching to bel-rus it is unknown.
        QCOMPARE(settings->SetTemplate(QStringLiteral("Медицина")), E_INVALIDARG);
    }

    // Menu entries get ids counting up from the given first id: one per direction in display
    // order, or one per template of the direction whose index is the third argument. An index with
    // no direction gives E_INVALIDARG and adds nothing.
    void menusAreFilledWithIdsFromTheFirstId() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        home.AddFakeMode("bel-rus");
        CEngine e(home.Config());
        QCOMPARE(CEngineData(e.context->Database()).SaveTemplate("eng-spa", QStringLiteral("Медицина"), {}),
                 S_OK);
        CMenuModel menu;
        QCOMPARE(e.directions->FillDirectionMenu(&menu, 51600), S_OK);
        QCOMPARE(menu, CMenuModel({{51600, QStringLiteral("Английский - Испанский")},
                                   {51601, QStringLiteral("Белорусский - Русский")}}));
        menu.clear();
        QCOMPARE(e.directions->FillTemplateMenu(&menu, 51200, 0), S_OK);
        QCOMPARE(menu,
                 CMenuModel({{51200, QStringLiteral("Общая лексика")}, {51201, QStringLiteral("Медицина")}}));
        menu.clear();
        QCOMPARE(e.directions->FillTemplateMenu(&menu, 51200, 5), E_INVALIDARG);
        QVERIFY(menu.empty());
    }

    // Each class can be created untyped and through its interface; unregistering one class makes
    // only that class fail to create.
    void componentsCanBeLeftOut() {
        CFakeEngineHome home;
        CComponentRegistry registry;
        RegisterEngineComponents(registry, home.Config());
        for (const char* name : {kDirectionsClass, kFTManagerClass, kPageParamsClass})
            QVERIFY2(registry.Create(QLatin1String(name)), name);
        QVERIFY(registry.Create<IDirections>(QLatin1String(kDirectionsClass)));
        QVERIFY(registry.Create<IFTManager>(QLatin1String(kFTManagerClass)));
        QVERIFY(registry.Create<IPageParamStore>(QLatin1String(kPageParamsClass)));
        registry.Unregister(QLatin1String(kFTManagerClass));
        QVERIFY(!registry.Create(QLatin1String(kFTManagerClass)));
        QVERIFY(registry.Create(QLatin1String(kDirectionsClass)));
    }

    // Before SetDialogs, each dialog call gives E_NOTIMPL and sets confirmed to false. Settings
    // and a kernel made before a CRecordingDialogs is installed then reach it, so the dialogs are
    // looked up when called, not when the settings were made.
    void dialogsAreNotAvailableUntilInstalled() {
        CFakeEngineHome home;
        home.AddFakeMode("eng-spa");
        CEngine e(home.Config());
        std::shared_ptr<IKernel> k;
        QCOMPARE(e.directions->OpenKernelByIndex(0, &k), S_OK);
        auto s = k->GetSettings();
        bool confirmed = true;
        std::shared_ptr<IDictionary> dict;
        QCOMPARE(s->ShowReservedWords(), E_NOTIMPL);
        QCOMPARE(s->ShowUnknownWords(), E_NOTIMPL);
        QCOMPARE(s->EditTemplates(), E_NOTIMPL);
        QCOMPARE(s->ShowDictionaries(0x10000, &dict), E_NOTIMPL);
        QCOMPARE(s->ShowEntry(QString()), E_NOTIMPL);
        QCOMPARE(s->ReserveWord(QString()), E_NOTIMPL);
        QCOMPARE(s->SelectTemplate(&confirmed), E_NOTIMPL);
        QVERIFY(!confirmed);
        confirmed = true;
        QCOMPARE(k->ShowDirectionDialog(&confirmed), E_NOTIMPL);
        QVERIFY(!confirmed);
        QCOMPARE(e.directions->ShowDirectionDictionaries(0, k->GetDirectionID(), &dict), E_NOTIMPL);
        QCOMPARE(e.directions->ShowAbout(), E_NOTIMPL);

        auto dialogs = std::make_shared<CRecordingDialogs>();
        e.context->SetDialogs(dialogs);
        QCOMPARE(s->ShowDictionaries(0x10000, &dict), S_OK);
        QVERIFY(dict);
        QCOMPARE(dict->GetNumber(), 7L);
        QCOMPARE(s->SelectTemplate(&confirmed), S_OK);
        QVERIFY(confirmed);
        QCOMPARE(s->ShowEntry("word"), S_OK);
        QCOMPARE(k->ShowDirectionDialog(&confirmed), S_OK);
        // The flags 0x10000 are recorded in decimal as 65536 while the id is recorded in hex,
        // following the formats in CRecordingDialogs.
        QCOMPARE(e.directions->ShowDirectionDictionaries(0, 0x10001, &dict), S_OK);
        QCOMPARE(e.directions->ShowAbout(), S_OK);
        QCOMPARE(dialogs->calls, QStringList({"dictionaries 65536", "select template", "entry word",
                                              "direction", "direction dictionaries 10001", "about"}));
    }
};

QTEST_GUILESS_MAIN(TestDirections)
#include "test_directions.moc"
