/*
 * Checks CStatusBarModel, which holds text, icon and width for six status-bar panes. Each Update
 * or Set call reports whether its pane changed and so needs redrawing. PaneWidth takes a measuring
 * function, here Measure, so expected pixels follow from character counts: a shown icon adds 18,
 * and zone text adds 4 more. The zone pane reads a CZoneLookup loaded from a CRegistry that init
 * builds over fresh hive files before every test. ClickAction and the Checked helpers are static
 * and need no model.
 */
#include <browser/StatusBarModel.h>
#include <platform/Registry.h>
#include <platform/ZoneLookup.h>

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lingwin;

namespace {

// Stands in for font metrics: every character 7 pixels wide.
int Measure(const QString& text) {
    // 7 pixels per UTF-16 unit: " Англо-русский " is 15 units, so it measures 105.
    return 7 * int(text.size());
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Rebuilt by init together with m_dir, so each test reads hives from an empty folder.
    std::unique_ptr<CRegistry> m_registry;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_registry = std::make_unique<CRegistry>(m_dir->filePath("user.reg"), m_dir->filePath("system.reg"));
    }

    // Pane indices 0 to 5 follow display order; IndexOfId inverts Pane(i).nId and gives -1 for any
    // other id.
    void sixPanesInDisplayOrder() {
        const CStatusBarModel model;
        const unsigned ids[] = {0, 59138, 59137, 59136, 59140, 59139};
        for (int i = 0; i < CStatusBarModel::PaneCount; ++i) {
            QCOMPARE(model.Pane(i).nId, ids[i]);
            QCOMPARE(CStatusBarModel::IndexOfId(ids[i]), i);
        }
        QCOMPARE(CStatusBarModel::IndexOfId(59141), -1);
        QCOMPARE(CStatusBarModel::PaneName(CStatusBarModel::DirectionPane),
                 QStringLiteral("Направления перевода"));
        QCOMPARE(CStatusBarModel::PaneName(CStatusBarModel::TemplatePane), QStringLiteral("Тематика"));
    }

    void theMessagePaneIsIdleWhenNothingIsSaid() {
        CStatusBarModel model;
        QCOMPARE(model.Pane(CStatusBarModel::MessagePane).strText, QStringLiteral("Готово"));
        QCOMPARE(model.PaneWidth(CStatusBarModel::MessagePane, Measure), -1);
        QVERIFY(model.SetMessageText(QStringLiteral("Перевод документа...")));
        QCOMPARE(model.Pane(CStatusBarModel::MessagePane).strText, QStringLiteral("Перевод документа..."));
        // SetIdle reports a change only when the text actually goes back to the idle text, so a
        // second call returns false.
        QVERIFY(model.SetIdle());
        QVERIFY(!model.SetIdle());
        QCOMPARE(model.Pane(CStatusBarModel::MessagePane).strText, CStatusBarModel::IdleText());
    }

    void offlinePaneShowsOneOfTwoIcons() {
        CStatusBarModel model;
        // The first UpdateOffline(false) reports a change; the width of 18 is the icon alone,
        // since the text is empty.
        QVERIFY(model.UpdateOffline(false));
        QCOMPARE(model.Pane(CStatusBarModel::OfflinePane).strIcon, StatusIconName(EStatusIcon::Online));
        QVERIFY(model.Pane(CStatusBarModel::OfflinePane).strText.isEmpty());
        QCOMPARE(model.PaneWidth(CStatusBarModel::OfflinePane, Measure), 18);
        QVERIFY(!model.UpdateOffline(false));
        QVERIFY(model.UpdateOffline(true));
        QCOMPARE(model.Pane(CStatusBarModel::OfflinePane).strIcon, StatusIconName(EStatusIcon::Offline));
    }

    void statePaneShowsTheWorkRunning_data() {
        QTest::addColumn<bool>("translating");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("icon");
        QTest::newRow("idle") << false << false << int(EStatusIcon::None);
        QTest::newRow("loading") << false << true << int(EStatusIcon::Loading);
        QTest::newRow("translating") << true << false << int(EStatusIcon::Translating);
        // When both flags are set, Translating decides the icon.
        QTest::newRow("translating wins") << true << true << int(EStatusIcon::Translating);
    }
    void statePaneShowsTheWorkRunning() {
        QFETCH(bool, translating);
        QFETCH(bool, loading);
        QFETCH(int, icon);
        CStatusBarModel model;
        QVERIFY(model.UpdateState(translating, loading)); // the first update always draws
        QCOMPARE(model.Pane(CStatusBarModel::StatePane).strIcon, StatusIconName(EStatusIcon(icon)));
        QCOMPARE(model.PaneWidth(CStatusBarModel::StatePane, Measure), 18);
        QVERIFY(!model.UpdateState(translating, loading));
    }

    // The four work icons need distinct, non-empty names; None gives an empty name, which the idle
    // state row expects.
    void iconsHaveDistinctNames() {
        const QStringList names = {StatusIconName(EStatusIcon::Offline), StatusIconName(EStatusIcon::Online),
                                   StatusIconName(EStatusIcon::Translating),
                                   StatusIconName(EStatusIcon::Loading)};
        for (const QString& name : names)
            QVERIFY(!name.isEmpty());
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 4);
        QVERIFY(StatusIconName(EStatusIcon::None).isEmpty());
    }

    void directionAndTemplatePanesFollowTheirNames_data() {
        QTest::addColumn<int>("pane");
        QTest::newRow("direction") << int(CStatusBarModel::DirectionPane);
        QTest::newRow("template") << int(CStatusBarModel::TemplatePane);
    }
    void directionAndTemplatePanesFollowTheirNames() {
        QFETCH(int, pane);
        CStatusBarModel model;
        // One lambda drives whichever update the row picks, so both panes are held to the same
        // rules.
        const auto update = [&](const std::optional<QString>& name) {
            return pane == CStatusBarModel::DirectionPane ? model.UpdateDirection(name)
                                                          : model.UpdateTemplate(name);
        };
        QVERIFY(update(QStringLiteral("Англо-русский")));
        QCOMPARE(model.Pane(pane).strText, QStringLiteral(" Англо-русский "));
        // The name is padded with one space on each side, and the width is its measure alone, with
        // no icon or margin.
        QCOMPARE(model.PaneWidth(pane, Measure), Measure(QStringLiteral(" Англо-русский ")));
        QVERIFY(!update(QStringLiteral("Англо-русский")));

        // A longer name widens the pane at once.
        QVERIFY(update(QStringLiteral("Русско-белорусский")));
        QCOMPARE(model.PaneWidth(pane, Measure), Measure(QStringLiteral(" Русско-белорусский ")));

        // A name that cannot be had leaves the blanks.
        QVERIFY(update(std::nullopt));
        QCOMPARE(model.Pane(pane).strText, QStringLiteral("  "));
    }

    // Update reports a change only when the zone itself changes; a second Internet address returns
    // false.
    void zonePaneChangesOnlyWithTheZone() {
        CZoneLookup zones;
        zones.Load(*m_registry);
        CStatusBarModel model;
        const int zonePane = CStatusBarModel::ZonePane;

        QVERIFY(model.UpdateZone(zones, QStringLiteral("http://www.example.com/")));
        QCOMPARE(model.Pane(zonePane).strText, QStringLiteral("Интернет"));
        QCOMPARE(model.Pane(zonePane).strIcon, QStringLiteral("zone-internet"));
        // 18 for the icon, 8 letters × 7 = 56, plus 4: a width of 78.
        QCOMPARE(model.PaneWidth(zonePane, Measure), 18 + Measure(QStringLiteral("Интернет")) + 4);

        QVERIFY(!model.UpdateZone(zones, QStringLiteral("http://www.example.org/other")));
        QVERIFY(model.UpdateZone(zones, QStringLiteral("file:///home/user/a.html")));
        QCOMPARE(model.Pane(zonePane).strText, QStringLiteral("Мой компьютер"));
        QCOMPARE(model.Pane(zonePane).strIcon, QStringLiteral("zone-computer"));

        // No address, no zone: an empty pane.
        QVERIFY(model.UpdateZone(zones, QString()));
        QVERIFY(model.Pane(zonePane).strText.isEmpty());
        QVERIFY(model.Pane(zonePane).strIcon.isEmpty());
        // With no icon and no text the width is 0; repeating the empty address reports no change.
        QCOMPARE(model.PaneWidth(zonePane, Measure), 0);
        QVERIFY(!model.UpdateZone(zones, QString()));
    }

    // A lookup that was never loaded still reports a change on first use, and the pane ends up
    // empty with width 0.
    void aZoneLookupThatCannotWorkLeavesThePaneEmpty() {
        CZoneLookup unloaded;
        CStatusBarModel model;
        QVERIFY(model.UpdateZone(unloaded, QStringLiteral("http://www.example.com/")));
        QVERIFY(model.Pane(CStatusBarModel::ZonePane).strText.isEmpty());
        QCOMPARE(model.PaneWidth(CStatusBarModel::ZonePane, Measure), 0);
    }

    void aZoneWithoutIconShowsItsName() {
        // The reader wraps ReadZoneAttributes but clears the icon name, so the zone comes back
        // with text only.
        CZoneLookup zones([](int zone, CZoneRecord& record) {
            const bool known = ReadZoneAttributes(zone, record);
            record.strIcon.clear();
            return known;
        });
        zones.Load(*m_registry);
        CStatusBarModel model;
        QVERIFY(model.UpdateZone(zones, QStringLiteral("http://printer/")));
        QCOMPARE(model.Pane(CStatusBarModel::ZonePane).strText, QStringLiteral("Местная интрасеть"));
        // Without an icon the 18 is not added: 17 letters × 7 = 119, plus 4.
        QCOMPARE(model.PaneWidth(CStatusBarModel::ZonePane, Measure),
                 Measure(QStringLiteral("Местная интрасеть")) + 4);
    }

    // The offline pane acts whether or not page work can start. Direction and template open their
    // menus only when it can. Every other pane, and -1, does nothing.
    void clicks_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<bool>("canStartPageWork");
        QTest::addColumn<int>("action");
        using E = CStatusBarModel::EClick;
        QTest::newRow("offline, idle") << int(CStatusBarModel::OfflinePane) << true << int(E::ToggleOffline);
        QTest::newRow("offline, busy") << int(CStatusBarModel::OfflinePane) << false << int(E::ToggleOffline);
        QTest::newRow("direction, idle")
            << int(CStatusBarModel::DirectionPane) << true << int(E::DirectionMenu);
        QTest::newRow("direction, busy") << int(CStatusBarModel::DirectionPane) << false << int(E::None);
        QTest::newRow("template, idle") << int(CStatusBarModel::TemplatePane) << true << int(E::TemplateMenu);
        QTest::newRow("template, busy") << int(CStatusBarModel::TemplatePane) << false << int(E::None);
        QTest::newRow("message") << int(CStatusBarModel::MessagePane) << true << int(E::None);
        QTest::newRow("state") << int(CStatusBarModel::StatePane) << true << int(E::None);
        QTest::newRow("zone") << int(CStatusBarModel::ZonePane) << true << int(E::None);
        QTest::newRow("outside the panes") << -1 << true << int(E::None);
    }
    void clicks() {
        QFETCH(int, pane);
        QFETCH(bool, canStartPageWork);
        QFETCH(int, action);
        QCOMPARE(int(CStatusBarModel::ClickAction(pane, canStartPageWork)), action);
    }

    void theMenusCheckTheCurrentChoice() {
        // Only an index inside 0 to count-1 is checked, so 5 of 5 and -1 check nothing.
        QCOMPARE(CStatusBarModel::CheckedDirectionItems(2, 5), QList<int>({2}));
        QCOMPARE(CStatusBarModel::CheckedDirectionItems(5, 5), QList<int>());
        QCOMPARE(CStatusBarModel::CheckedDirectionItems(-1, 5), QList<int>());
        const QStringList templates = {"Общая", "Техника", "Медицина", "Техника"};
        // Every item equal to the current name is checked, so the duplicate "Техника" checks both
        // 1 and 3.
        QCOMPARE(CStatusBarModel::CheckedTemplateItems(templates, "Техника"), QList<int>({1, 3}));
        QCOMPARE(CStatusBarModel::CheckedTemplateItems(templates, "Право"), QList<int>());
    }
};

QTEST_APPLESS_MAIN(TestStatusBar)
#include "test_status_bar.moc"
