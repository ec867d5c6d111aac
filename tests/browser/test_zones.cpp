/*
 * Drives CZoneLookup, CZoneSiteList and the host-address helpers against a registry kept in a
 * fresh temporary folder for each test. Tests store trusted and restricted site lists, load a
 * lookup from that registry and check which zone name an address gets. They also check the error
 * codes before Load, after Release and on bad input, the caching of zone records, and how site
 * lists are added, saved, reloaded and cut short. The last tests cover local-network
 * classification of hosts and strict IPv4 and IPv6 literal parsing.
 */
#include <platform/HostAddress.h>
#include <platform/RegistryKey.h>
#include <platform/ZoneLookup.h>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lingwin;

class TestZones : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated by init() before every test function and every data row, so no site list carries
    // over between rows.
    std::unique_ptr<CRegistry> m_registry;

    // Writes sites as values site1, site2 and so on under key; numbering starts at 1 with no gaps,
    // because a gap ends the list when it is read back.
    void StoreSites(const char* key, const QStringList& sites) {
        CRegistryKey k(*m_registry);
        QVERIFY(k.Create(HKEY::Null, QString::fromLatin1(key)));
        for (int i = 0; i < sites.size(); ++i)
            QVERIFY(k.WriteString(QStringLiteral("site%1").arg(i + 1), sites.at(i)));
    }

    // Returns the display name of the zone the lookup gives address, or a marker string that tells
    // a failed zone lookup apart from a zone with no record.
    QString ZoneName(CZoneLookup& lookup, const QString& address) {
        int zone = kZoneInvalid;
        if (lookup.GetZone(address, zone) != ERROR_SUCCESS)
            return QStringLiteral("(none)");
        CZoneRecord record;
        if (lookup.GetZoneRecord(zone, record) != ERROR_SUCCESS)
            return QStringLiteral("(no record)");
        return record.strDisplayName;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_registry = std::make_unique<CRegistry>(m_dir->filePath("user.reg"), m_dir->filePath("system.reg"));
    }

    // Each row pairs an address with the zone name expected once addressesToZoneNames has stored
    // its site lists; the address doubles as the row name.
    void addressesToZoneNames_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("zone");
        const QString computer = QStringLiteral("Мой компьютер");
        const QString intranet = QStringLiteral("Местная интрасеть");
        const QString internet = QStringLiteral("Интернет");
        const QString trusted = QStringLiteral("Надежные узлы");
        const QString restricted = QStringLiteral("Ограниченные узлы");
        const std::pair<const char*, QString> rows[] = {
            {"file:///home/user/page.html", computer},
            {"FILE:///tmp/a%20b.htm", computer},
            {"/home/user/page.html", computer},
            {"qrc:/welcome/index.html", computer},

            {"http://localhost/", intranet},
            {"http://LOCALHOST.:8080/x", intranet},
            {"http://app.localhost/", intranet},
            {"localhost:8080", intranet},
            {"http://127.0.0.1:631/", intranet},
            {"http://127.1/", intranet},
            {"http://2130706433/", intranet},
            {"http://[::1]/", intranet},
            {"http://[::ffff:192.168.0.1]/", intranet},
            {"http://printer/status", intranet},
            {"https://wiki/", intranet},
            {"http://10.1.2.3/", intranet},
            {"http://172.16.0.1/", intranet},
            {"http://172.31.255.255/", intranet},
            {"http://192.168.1.10/", intranet},
            {"http://169.254.0.5/", intranet},
            {"http://[fd12:3456::1]/", intranet},
            {"http://[fe80::1%25eth0]/", intranet},

            {"http://www.example.com/", internet},
            {"https://example.org/page?x=1#top", internet},
            {"ftp://ftp.example.net/pub/", internet},
            {"example.com", internet},
            {"example.com:8080/x", internet},
            {"http://172.32.0.1/", internet},
            {"http://172.15.0.1/", internet},
            {"http://8.8.8.8/", internet},
            {"http://192.169.0.1/", internet},
            {"http://[2001:db8::1]/", internet},
            {"http://localhost.example.com/", internet},
            {"about:blank", internet},

            {"http://good.example/", trusted},
            {"http://www.good.example/page", trusted},
            {"https://bank.example/", trusted},
            {"http://bank.example/", internet},
            {"http://notgood.example/", internet},
            {"http://bad.example/", restricted},
            {"https://BAD.example./x", restricted},
            {"http://both.example/", restricted},
            {"http://10.9.9.9/", restricted},
            {"file:///bad.example/", computer},
        };
        for (const auto& [address, zone] : rows)
            QTest::newRow(address) << QString::fromUtf8(address) << zone;
    }
    void addressesToZoneNames() {
        QFETCH(QString, address);
        QFETCH(QString, zone);
        // Stored before Load, since the lookup reads the lists while loading; "*.good.example"
        // also covers good.example itself, as its row shows.
        StoreSites(CZoneSiteList::kTrustedKey, {"*.good.example", "https://bank.example", "both.example"});
        StoreSites(CZoneSiteList::kRestrictedKey, {"bad.example", "both.example", "10.9.9.9"});
        CZoneLookup lookup;
        QCOMPARE(lookup.Load(*m_registry), ERROR_SUCCESS);
        QCOMPARE(ZoneName(lookup, address), zone);
    }

    void lookupsFailBeforeLoadAndForEmptyAddresses() {
        CZoneLookup lookup;
        // Starts at 7 so the check below shows that a failing GetZone overwrites the output with
        // kZoneInvalid.
        int zone = 7;
        QCOMPARE(lookup.GetZone("http://example.com/", zone), ERROR_INVALID_HANDLE);
        QCOMPARE(zone, kZoneInvalid);
        CZoneRecord record;
        QCOMPARE(lookup.GetZoneRecord(kZoneInternet, record), ERROR_INVALID_HANDLE);

        QCOMPARE(lookup.Load(*m_registry), ERROR_SUCCESS);
        QVERIFY(lookup.IsLoaded());
        // A whitespace-only address is refused even on a loaded lookup.
        QCOMPARE(lookup.GetZone("  ", zone), ERROR_INVALID_PARAMETER);
        QCOMPARE(zone, kZoneInvalid);
        QCOMPARE(lookup.GetZoneRecord(9, record), ERROR_FILE_NOT_FOUND);

        lookup.Release();
        QVERIFY(!lookup.IsLoaded());
        QCOMPARE(lookup.GetZone("http://example.com/", zone), ERROR_INVALID_HANDLE);
    }

    void everyZoneHasARussianNameAndAnIcon() {
        QStringList names, icons;
        // ReadZoneAttributes is called without any lookup or registry; the expected lists give the
        // zone order from kZoneLocalMachine up to kZoneRestricted: computer, intranet, trusted,
        // internet, restricted.
        for (int zone = kZoneLocalMachine; zone <= kZoneRestricted; ++zone) {
            CZoneRecord record;
            QVERIFY(ReadZoneAttributes(zone, record));
            QVERIFY(!record.strDescription.isEmpty());
            names.append(record.strDisplayName);
            icons.append(record.strIcon);
        }
        QCOMPARE(names, QStringList({"Мой компьютер", "Местная интрасеть", "Надежные узлы", "Интернет",
                                     "Ограниченные узлы"}));
        QCOMPARE(icons, QStringList({"zone-computer", "zone-intranet", "zone-trusted", "zone-internet",
                                     "zone-restricted"}));
    }

    void recordsAreReadOnceUntilReleased() {
        int reads = 0;
        // The injected reader counts its calls, so the test sees when GetZoneRecord reads
        // attributes instead of using its per-zone cache.
        CZoneLookup lookup([&reads](int zone, CZoneRecord& record) {
            ++reads;
            return ReadZoneAttributes(zone, record);
        });
        lookup.Load(*m_registry);
        CZoneRecord first, second;
        QCOMPARE(lookup.GetZoneRecord(kZoneInternet, first), ERROR_SUCCESS);
        QCOMPARE(lookup.GetZoneRecord(kZoneInternet, second), ERROR_SUCCESS);
        // The second request for the same zone is served from the cache; a different zone costs
        // one more read.
        QCOMPARE(reads, 1);
        QCOMPARE(second, first);
        QCOMPARE(lookup.GetZoneRecord(kZoneIntranet, second), ERROR_SUCCESS);
        QCOMPARE(reads, 2);

        lookup.Load(*m_registry); // reloading starts afresh
        QCOMPARE(lookup.GetZoneRecord(kZoneInternet, second), ERROR_SUCCESS);
        QCOMPARE(reads, 3);
    }

    void siteListsRoundTripThroughTheRegistry() {
        CZoneLookup lookup;
        lookup.Load(*m_registry);
        CZoneSiteList& trusted = lookup.TrustedSites();
        // Add trims surrounding spaces and keeps the letter case given, as the saved list below
        // shows.
        QVERIFY(trusted.Add(" intranet.example.com "));
        QVERIFY(trusted.Add("*.Partner.example"));
        // Duplicates are found ignoring case; a bare "*", an empty string and an address without a
        // host are refused, each returning false.
        QVERIFY(!trusted.Add("INTRANET.example.com")); // already there
        QVERIFY(!trusted.Add("https://"));             // no host
        QVERIFY(!trusted.Add("*"));
        QVERIFY(!trusted.Add(""));
        QCOMPARE(trusted.Save(*m_registry), ERROR_SUCCESS);

        int zone = kZoneInvalid;
        CZoneLookup other;
        other.Load(*m_registry);
        // A second lookup sees the changes only through Save and its own Load; sites come back in
        // the order they were added.
        QCOMPARE(other.TrustedSites().Sites(), QStringList({"intranet.example.com", "*.Partner.example"}));
        // Matching ignores case, and the wildcard covers a host two labels below the domain.
        QCOMPARE(other.GetZone("http://a.b.partner.example/", zone), ERROR_SUCCESS);
        QCOMPARE(zone, kZoneTrusted);

        // Remove also ignores case and returns false once the entry is gone.
        QVERIFY(trusted.Remove("*.partner.EXAMPLE"));
        QVERIFY(!trusted.Remove("*.partner.example"));
        QCOMPARE(trusted.Save(*m_registry), ERROR_SUCCESS);
        other.Load(*m_registry);
        QCOMPARE(other.TrustedSites().Sites(), QStringList({"intranet.example.com"}));
        QCOMPARE(other.GetZone("http://a.b.partner.example/", zone), ERROR_SUCCESS);
        QCOMPARE(zone, kZoneInternet);
    }

    void aGapEndsAStoredSiteList() {
        CRegistryKey key(*m_registry);
        QVERIFY(key.Create(HKEY::Null, CZoneSiteList::kRestrictedKey));
        QVERIFY(key.WriteString("site1", "one.example"));
        QVERIFY(key.WriteString("site2", "not a host/"));
        QVERIFY(key.WriteString("site3", "three.example"));
        QVERIFY(key.WriteString("site5", "five.example"));
        CZoneSiteList list(CZoneSiteList::kRestrictedKey);
        QVERIFY(list.Load(*m_registry));
        // The unusable entry is skipped, the gap after site3 ends the list.
        QCOMPARE(list.Sites(), QStringList({"one.example", "three.example"}));
    }

    // Each row is a host, bare or bracketed, and whether IsLocalNetworkHost counts it as local;
    // the host text is also the row name.
    void hostAddresses_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        // Dotless names count as local even with a trailing dot, IPv4-mapped IPv6 follows the IPv4
        // rule, and FEBF::1 and fec0::1 sit on either side of the end of the fe80::/10 block.
        const std::pair<const char*, bool> rows[] = {
            {"localhost", true},
            {"intranet", true},
            {"intranet.", true},
            {"0.0.0.0", true},
            {"127.255.0.1", true},
            {"10.0.0.0", true},
            {"192.168.255.1", true},
            {"::", true},
            {"::1", true},
            {"fc00::", true},
            {"FEBF::1", true},
            {"::ffff:10.0.0.1", true},
            {"[::1]", true},
            {"11.0.0.1", false},
            {"fec0::1", false},
            {"::2", false},
            {"::ffff:8.8.4.4", false},
            {"example.com", false},
            {"", false},
        };
        for (const auto& [host, local] : rows)
            QTest::newRow(host) << QString::fromLatin1(host) << local;
    }
    void hostAddresses() {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(IsLocalNetworkHost(host), local);
    }

    void ipLiteralsParseStrictly() {
        // ParseIPv4 yields one number with the first octet highest: 192, 168, 0, 1 give 0xC0,
        // 0xA8, 0x00, 0x01, that is 0xC0A80001; value_or(0) turns a failed parse into a mismatch.
        QCOMPARE(ParseIPv4("192.168.0.1").value_or(0), 0xC0A80001u);
        QVERIFY(!ParseIPv4("256.0.0.1"));
        QVERIFY(!ParseIPv4("1.2.3"));
        QVERIFY(!ParseIPv4("1.2.3.x"));
        const auto v6 = ParseIPv6("2001:db8::ffff:1.2.3.4");
        QVERIFY(v6);
        QCOMPARE((*v6)[0], std::uint16_t(0x2001));
        QCOMPARE((*v6)[1], std::uint16_t(0x0db8));
        QCOMPARE((*v6)[5], std::uint16_t(0xffff));
        QCOMPARE((*v6)[6], std::uint16_t(0x0102));
        QCOMPARE((*v6)[7], std::uint16_t(0x0304));
        // Refused: two "::", seven groups without "::", a group of five hex digits, a "0x" prefix
        // and nine groups; exactly eight groups parse.
        QVERIFY(!ParseIPv6("1::2::3"));
        QVERIFY(!ParseIPv6("1:2:3:4:5:6:7"));
        QVERIFY(!ParseIPv6("12345::"));
        QVERIFY(!ParseIPv6("0x1::"));
        QVERIFY(!ParseIPv6("1:2:3:4:5:6:7:8:9"));
        QVERIFY(ParseIPv6("1:2:3:4:5:6:7:8"));
    }
};

QTEST_APPLESS_MAIN(TestZones)
#include "test_zones.moc"
