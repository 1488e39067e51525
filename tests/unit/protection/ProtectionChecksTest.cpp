#include "FakeSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeSecurityFacts;

namespace {
struct Checks : ::testing::Test {
    FakeSecurityFacts facts;
    ProtectionSystemStats stats{facts};
};

QStringList names(const ProtectionCheckResult& r)
{
    QStringList out;
    for (const auto& t : r.threats)
        out << t.name;
    return out;
}
} // namespace

TEST_F(Checks, RunCheckReturnsTheKindItWasAskedFor)
{
    for (ProtectionType t : allProtectionTypes()) {
        const ProtectionCheckResult r = stats.runCheck(t);
        EXPECT_EQ(r.type, t) << rawValue(t).toStdString();
        EXPECT_NE(r.status, ThreatStatus::scanning);
    }
}

TEST_F(Checks, MalwareNeverClaimsAScanWithoutAnEngine)
{
    auto r = stats.malwareCheck();
    EXPECT_EQ(r.details, QString("XProtect is active. No known malware signatures found."));
    EXPECT_EQ(r.additionalInfo["XProtect"], QString("Active ✓"));
    EXPECT_EQ(r.additionalInfo["Last SU Check"], QString("2026-12-01 08:00:00 "));

    facts.malware = MalwareFacts{false, "", false, "", "", std::nullopt};
    r = stats.malwareCheck();
    EXPECT_EQ(r.status, ThreatStatus::clean);
    EXPECT_TRUE(r.threats.isEmpty());
    EXPECT_EQ(r.details, QString("XProtect is not detected."));
    EXPECT_FALSE(r.details.contains("signatures"));
    EXPECT_EQ(r.additionalInfo["XProtect"], QString("Not Found ✗"));
    EXPECT_EQ(r.additionalInfo["MRT (Malware Removal)"], QString("Not Found"));
    EXPECT_EQ(r.additionalInfo["XProtect Version"], QString("N/A"));
    EXPECT_EQ(r.additionalInfo["Last SU Check"], QString("N/A"));
}

TEST_F(Checks, SetIDBinariesAreMediumWithOwnerAndPermissions)
{
    facts.setIDBinaries = {"/usr/local/bin/helper", "/tmp/x"};
    facts.permissions = "";
    const auto r = stats.suspiciousFilesCheck();
    EXPECT_EQ(r.status, ThreatStatus::medium);
    ASSERT_EQ(r.threats.size(), 2);
    EXPECT_EQ(r.threats[0].name, QString("helper"));
    EXPECT_EQ(r.threats[0].path, QString("/usr/local/bin/helper  |  Owner: root  |  Perms: unknown"));
    EXPECT_EQ(r.threats[0].recommendation,
              QString("Verify 'helper' is from a trusted source. SUID binaries run with elevated privileges. Remove with: sudo chmod u-s /usr/local/bin/helper"));
    EXPECT_EQ(r.details, QString("2 SUID/SGID binaries found in non-standard locations."));
    EXPECT_EQ(r.additionalInfo["Risk"], QString("Privilege escalation vector"));

    facts.setIDBinaries.clear();
    EXPECT_EQ(stats.suspiciousFilesCheck().details, QString("No suspicious SUID/SGID binaries found."));
}

TEST_F(Checks, NetworkFlagsUnusualPortsAndFirewallStates)
{
    facts.listeners = {{"1", "cupsd", "631"}, {"2", "evil", "6310"}, {"2", "evil", "6310"}};
    facts.commandLine = QString("/opt/evil --listen ") + QString(60, u'x');
    auto r = stats.networkThreatsCheck();
    EXPECT_EQ(r.status, ThreatStatus::low);
    EXPECT_EQ(names(r), (QStringList{"evil", "evil"}));
    EXPECT_EQ(r.threats[0].path, "PID: 2  |  Port: 6310  |  CMD: " + facts.commandLine.left(60));
    EXPECT_EQ(r.threats[0].recommendation,
              QString("Verify 'evil' (PID 2) should be listening on port 6310. If unexpected, kill with: sudo kill -9 2"));
    EXPECT_EQ(r.details, QString("3 active TCP listeners. 2 on unusual ports."));
    EXPECT_EQ(r.additionalInfo["Flagged (Unusual Port)"], QString("2"));

    facts.listeners.clear();
    const std::pair<FirewallState, const char*> firewalls[] = {
        {FirewallState::disabled, "Disabled ⚠️"}, {FirewallState::enabled, "Enabled ✓"}, {FirewallState::unknown, "N/A"}};
    for (const auto& [state, text] : firewalls) {
        facts.firewall = state;
        r = stats.networkThreatsCheck();
        EXPECT_EQ(r.additionalInfo["Firewall"], QString(text));
    }
    EXPECT_EQ(r.details, QString("0 active TCP listeners. All appear normal."));
    EXPECT_EQ(r.status, ThreatStatus::clean);
}

TEST_F(Checks, KeyFilesAreClassifiedByExtension)
{
    facts.keyFiles = {"/Users/a/Desktop/CERT.PEM", "/Users/a/Downloads/server.key", "/Users/a/Downloads/b.pfx", "/Users/a/Desktop/id_ed25519"};
    const auto r = stats.privacyLeaksCheck();
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_EQ(names(r), (QStringList{"CERT.PEM (PEM Certificate/Key)", "server.key (Private Key)", "b.pfx (PKCS#12 Key Bundle)",
                                     "id_ed25519 (SSH Private Key)"}));
    EXPECT_EQ(r.threats[1].recommendation,
              QString("Move to ~/.ssh or macOS Keychain: mv /Users/a/Downloads/server.key ~/.ssh/server.key && chmod 600 ~/.ssh/server.key"));
    EXPECT_EQ(r.threats[1].path, QString("/Users/a/Downloads/server.key  |  Permissions: -rw-r--r-- alice"));
    EXPECT_EQ(r.details, QString("⚠️ 4 sensitive file(s) found in unprotected locations!"));
    EXPECT_EQ(r.additionalInfo["FileVault"], QString("FileVault is On."));
}

TEST_F(Checks, BrowserThresholds)
{
    struct Case { BrowserExtensionCounts counts; int threats; const char* risk; const char* scanned; const char* details; };
    const Case cases[] = {
        {{{"Chrome", 15}}, 0, "Acceptable", "Chrome", "15 browser extension(s) found across 1 browser(s)."},
        {{{"Chrome", 16}}, 1, "Acceptable", "Chrome", "16 browser extension(s) found across 1 browser(s)."},
        {{{"Chrome", 10}, {"Firefox", 10}}, 0, "Acceptable", "Chrome, Firefox", "20 browser extension(s) found across 2 browser(s)."},
        {{{"Chrome", 0}, {"Brave", 11}, {"Firefox", 10}}, 0, "Elevated — review extensions", "Chrome, Brave, Firefox",
         "21 browser extension(s) found across 3 browser(s)."},
        {{}, 0, "Acceptable", "None detected", "No browser profiles detected."},
    };
    for (const Case& c : cases) {
        facts.browsers = c.counts;
        const auto r = stats.browserSecurityCheck();
        EXPECT_EQ(r.threats.size(), c.threats) << c.details;
        EXPECT_EQ(r.status, c.threats ? ThreatStatus::low : ThreatStatus::clean);
        EXPECT_EQ(r.additionalInfo["Risk Level"], QString(c.risk));
        EXPECT_EQ(r.additionalInfo["Browsers Scanned"], QString(c.scanned));
        EXPECT_EQ(r.details, QString(c.details));
        for (const auto& [browser, count] : c.counts)
            EXPECT_EQ(r.additionalInfo[browser], QString::number(count) + " extension(s)");
    }
    facts.browsers = {{"Chrome", 16}};
    const auto r = stats.browserSecurityCheck();
    EXPECT_EQ(r.threats[0].name, QString("Chrome: 16 extensions installed"));
    EXPECT_EQ(r.additionalInfo["Safari Extensions"], QString("N/A"));
    facts.safariCount = "   3";
    EXPECT_EQ(stats.browserSecurityCheck().additionalInfo["Safari Extensions"], QString("3 found"));
}

TEST_F(Checks, QuarantineCapsThreatsAndRatesByCount)
{
    for (int i = 0; i < 12; ++i)
        facts.quarantined << QString("/Users/a/Downloads/file%1.pdf").arg(i);
    facts.quarantined[0] = "/Users/a/Downloads/Installer.DMG";
    facts.quarantineSource = "";
    auto r = stats.quarantineCheck();
    EXPECT_EQ(r.threats.size(), 10);
    EXPECT_EQ(r.status, ThreatStatus::medium);
    EXPECT_EQ(r.additionalInfo["Quarantined Files"], QString("12"));
    EXPECT_EQ(r.additionalInfo["Action Required"], QString("Review 12 file(s)"));
    EXPECT_EQ(r.threats[0].severity, ThreatSeverity::medium);
    EXPECT_EQ(r.threats[0].path, QString("/Users/a/Downloads/Installer.DMG  |  Source: Unknown"));
    EXPECT_EQ(r.threats[0].recommendation,
              QString("Executable 'Installer.DMG' was downloaded from an unverified source. Scan before opening or remove: rm -rf '/Users/a/Downloads/Installer.DMG'"));
    EXPECT_EQ(r.threats[1].severity, ThreatSeverity::low);
    EXPECT_EQ(r.threats[1].recommendation,
              QString("Review downloaded file 'file1.pdf'. Remove quarantine only if you trust the source: xattr -d com.apple.quarantine '/Users/a/Downloads/file1.pdf'"));

    const std::pair<int, ThreatStatus> rates[] = {{0, ThreatStatus::clean}, {1, ThreatStatus::low}, {5, ThreatStatus::low}, {6, ThreatStatus::medium}};
    for (const auto& [n, status] : rates) {
        facts.quarantined = facts.quarantined.mid(0, 0);
        for (int i = 0; i < n; ++i)
            facts.quarantined << QString("/d/f%1").arg(i);
        EXPECT_EQ(stats.quarantineCheck().status, status) << n;
    }
    EXPECT_EQ(stats.quarantineCheck().details, QString("6 quarantined file(s) in Downloads."));
}

TEST_F(Checks, AdwareLabelsByPath)
{
    facts.adwarePaths = {"/Applications/MacKeeper.app", "/Users/a/Library/LaunchAgents/com.conduit.plist",
                         "/Users/a/Library/Application Support/VSearch"};
    const auto r = stats.adwareCheck();
    EXPECT_EQ(names(r), (QStringList{"MacKeeper.app — Adware Application", "com.conduit.plist — Persistent Launch Agent (auto-starts on login)",
                                     "VSearch — Known Adware Component"}));
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_EQ(r.details, QString("⚠️ 3 known adware path(s) found!"));
    EXPECT_EQ(r.threats[1].recommendation,
              QString("Remove 'com.conduit.plist' immediately. For LaunchAgents: launchctl unload '/Users/a/Library/LaunchAgents/com.conduit.plist' && rm "
                      "'/Users/a/Library/LaunchAgents/com.conduit.plist'. For .app bundles: drag to Trash and empty. Then reset browser homepage and extensions."));
}

TEST_F(Checks, UsbVendorsAndHidDevices)
{
    facts.usbDevices = {{"Keyboard", "0x05AC", "0x1"}, {"Stick", "0x05ac  (Apple Inc.)", "0x2"}, {"Bare", "", ""}};
    auto r = stats.usbDevicesCheck();
    EXPECT_EQ(names(r), QStringList{"Stick"});
    EXPECT_EQ(r.threats[0].path, QString("Vendor ID: 0x05ac  (Apple Inc.)  |  Product ID: 0x2  |  Status: Unrecognized Vendor"));
    EXPECT_EQ(r.status, ThreatStatus::medium);
    EXPECT_EQ(r.details, QString("3 USB device(s) found. 1 unrecognized device(s) flagged."));

    facts.usbDevices = {{"Keyboard", "0x046d", "0x1"}};
    facts.hidLines = {"   Keyboard Thing:", "Mouse X"};
    r = stats.usbDevicesCheck();
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_EQ(names(r), (QStringList{"Keyboard Thing:", "Mouse X"}));
    EXPECT_EQ(r.additionalInfo["BadUSB Risk"], QString("⚠️ HID device(s) require immediate review"));
    EXPECT_EQ(r.additionalInfo["Unrecognized Vendors"], QString("0"));
    EXPECT_EQ(r.details, QString("1 USB device(s) found. 2 unrecognized device(s) flagged."));

    facts.usbDevices.clear();
    facts.hidLines.clear();
    r = stats.usbDevicesCheck();
    EXPECT_EQ(r.details, QString("No USB devices currently connected."));
    EXPECT_EQ(r.status, ThreatStatus::clean);
}

TEST_F(Checks, BluetoothSuspiciousNamesAndExcessivePairings)
{
    facts.pairings = {{"AB", "a", false}, {"00-1A-7D-DA-71-13", "b", true}, {"Headphones", "c", true}, {"Cafe", "d", false}, {"", "e", false}};
    auto r = stats.bluetoothDevicesCheck();
    EXPECT_EQ(names(r), (QStringList{"AB", "00-1A-7D-DA-71-13", "Cafe", "(unnamed device)"}));
    EXPECT_EQ(r.threats[1].path, QString("BT Address: b  |  Connected: Yes ⚠️  |  Flag: Suspicious/Generic Name"));
    EXPECT_TRUE(r.threats[3].recommendation.startsWith("Bluetooth device 'e' has"));
    EXPECT_EQ(r.details, QString("5 paired Bluetooth device(s). 2 currently connected."));
    EXPECT_EQ(r.status, ThreatStatus::low);

    for (int n : {10, 11}) {
        facts.pairings.clear();
        for (int i = 0; i < n; ++i)
            facts.pairings << BluetoothPairing{QString("Headphones %1").arg(i), "x", i == 0};
        r = stats.bluetoothDevicesCheck();
        EXPECT_EQ(r.threats.size(), n == 11 ? 1 : 0);
    }
    EXPECT_EQ(r.threats[0].name, QString("Excessive Paired Devices (11 total)"));
    EXPECT_EQ(r.threats[0].path, QString("11 paired devices — 1 currently connected"));
    EXPECT_EQ(r.additionalInfo["Flagged Pairings"], QString("1"));
}

TEST_F(Checks, SystemIntegrityNeverReportsAnUnreadableStatusAsEnabled)
{
    auto r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.additionalInfo["SIP"], QString("Enabled ✓"));
    EXPECT_EQ(r.details, QString("SIP and Gatekeeper are active. System integrity looks good."));

    facts.sip.clear();
    facts.gatekeeper.clear();
    r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.additionalInfo["SIP"], QString("Unknown"));
    EXPECT_EQ(r.additionalInfo["Gatekeeper"], QString("Unknown"));
    EXPECT_TRUE(r.threats.isEmpty());
    EXPECT_EQ(r.status, ThreatStatus::clean);
    EXPECT_FALSE(r.details.contains("active"));
    EXPECT_EQ(facts.readSystemIntegrity().safeguards[0].statusText, QString("Unknown"));

    facts.sip = "System Integrity Protection status: enabled.";
    facts.gatekeeper = "assessments disabled";
    r = stats.systemIntegrityCheck();
    EXPECT_EQ(names(r), QStringList{"Gatekeeper Disabled"});
    EXPECT_EQ(r.threats[0].path, QString("spctl --status: assessments disabled  |  Risk: Unsigned apps run without warning"));
    EXPECT_EQ(r.additionalInfo["Gatekeeper"], QString("DISABLED ⚠️"));
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_EQ(r.details, QString("1 system integrity issue(s) found. Gatekeeper is DISABLED!"));
}

TEST_F(Checks, SystemIntegrityCapsKextsAndLaunchItems)
{
    for (int i = 0; i < 7; ++i)
        facts.kexts << QString("com.vendor.driver%1").arg(i);
    facts.launchItems = {"/Library/LaunchDaemons/com.vendor.helper.plist"};
    facts.osVersion = "";
    const auto r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.threats.size(), 6);
    EXPECT_EQ(r.additionalInfo["3rd-Party KEXTs"], QString("7"));
    EXPECT_EQ(r.additionalInfo["macOS Version"], QString("N/A"));
    EXPECT_EQ(r.status, ThreatStatus::medium);
    EXPECT_EQ(r.threats[0].recommendation,
              QString("Third-party kernel extension 'com.vendor.driver0' has deep system access. Verify it's from a trusted developer. Unload with: "
                      "sudo kextunload -b com.vendor.driver0. Then remove from System Settings → Privacy & Security → Security."));
    EXPECT_EQ(r.threats[5].name, QString("com.vendor.helper.plist"));
    EXPECT_EQ(r.threats[5].severity, ThreatSeverity::low);
    EXPECT_TRUE(r.threats[5].recommendation.endsWith("Disable with: launchctl unload '/Library/LaunchDaemons/com.vendor.helper.plist'"));
}

TEST_F(Checks, FirmwareSecureBootAndUnreadableFirmware)
{
    struct Case { const char* secureBoot; const char* severity; };
    const Case cases[] = {{"Secure Boot: MEDIUM security", "Medium"}, {"Secure Boot: No Security", "High"}, {"Secure Boot: Full Security", nullptr}};
    for (const Case& c : cases) {
        facts.secureBoot = c.secureBoot;
        const auto r = stats.firmwareSecurityCheck();
        if (c.severity) {
            ASSERT_EQ(names(r), QStringList{"Secure Boot Weakened"});
            EXPECT_EQ(threatSeverityText(r.threats[0].severity), QString(c.severity));
        } else {
            EXPECT_TRUE(r.threats.isEmpty());
            EXPECT_EQ(r.details, QString("Firmware security appears healthy. Secure Boot is active."));
        }
    }
    facts.firmware.clear();
    facts.secureBoot.clear();
    facts.chip = QString(50, u'c');
    facts.legacyExtensions = {{"a.kext", "/Library/Extensions/a.kext"}, {"b.kext", "/L/b"}, {"c.kext", "/L/c"}, {"d.kext", "/L/d"}};
    const auto r = stats.firmwareSecurityCheck();
    EXPECT_EQ(names(r), (QStringList{"Firmware Info Unavailable", "a.kext", "b.kext", "c.kext"}));
    EXPECT_EQ(r.threats[1].path, QString("/Library/Extensions/a.kext  |  Version: 2.1  |  Type: Legacy Kernel Extension"));
    EXPECT_EQ(r.additionalInfo["Secure Boot"], QString("N/A (Intel or info unavailable)"));
    EXPECT_EQ(r.additionalInfo["Firmware Version"], QString("Unavailable"));
    EXPECT_EQ(r.additionalInfo["Legacy KEXTs in /Library/Extensions"], QString("4"));
    EXPECT_EQ(r.additionalInfo["Chip Type"], QString(40, u'c'));
    EXPECT_EQ(r.status, ThreatStatus::medium);
    EXPECT_EQ(r.details, QString("4 firmware/boot security issue(s) detected."));

    // Without threats an unreadable secure-boot state is not called active.
    facts.firmware = "Boot ROM Version: 1";
    facts.legacyExtensions.clear();
    EXPECT_FALSE(stats.firmwareSecurityCheck().details.contains("Secure Boot is active"));
}

TEST_F(Checks, HardwareCyclesConditionAndMemoryPressure)
{
    struct Case { const char* cycles; const char* condition; const char* memory; QStringList threats; };
    const Case cases[] = {
        {"1000", "Normal", "normal", {}},
        {"1001", "Normal", "normal", {"High Battery Cycle Count"}},
        {"+1200", "Normal", "normal", {"High Battery Cycle Count"}},
        {"1200\n1300", "Normal", "normal", {}},
        {"", "", "", {}},
        {"10", "Service Recommended", "System-wide memory pressure: WARN", {"Battery Service Required", "Elevated Memory Pressure"}},
        {"10", "Normal", "critical and warn", {"Critical Memory Pressure"}},
    };
    for (const Case& c : cases) {
        facts.battery = BatteryFacts{c.cycles, c.condition, ""};
        facts.memoryPressure = c.memory;
        EXPECT_EQ(names(stats.hardwareSensorsCheck()), c.threats) << c.cycles << " " << c.condition << " " << c.memory;
    }
    facts.battery = BatteryFacts{"", "", ""};
    facts.memoryPressure = "";
    facts.sensorLines = 0;
    facts.uptime = "";
    auto r = stats.hardwareSensorsCheck();
    EXPECT_EQ(r.additionalInfo["Battery Cycles"], QString("N/A"));
    EXPECT_EQ(r.additionalInfo["Memory Pressure"], QString("N/A"));
    EXPECT_EQ(r.additionalInfo["Fan Sensors Detected"], QString("0"));
    EXPECT_FALSE(r.additionalInfo.contains("System Uptime"));

    facts.battery = BatteryFacts{"1001", "Normal", "4000"};
    facts.memoryPressure = "The system has plenty of memory and a rather long first line here\nsecond";
    facts.sensorLines = 4;
    r = stats.hardwareSensorsCheck();
    EXPECT_EQ(r.details, QString("1 hardware anomaly(ies) detected. Battery: Normal."));
    EXPECT_EQ(r.threats[0].path, QString("Battery Cycles: 1001  |  Threshold: 1000 cycles  |  Risk: Physical swelling possible"));
    EXPECT_EQ(r.additionalInfo["Memory Pressure"], QString("The system has plenty of memory and a ra"));
    EXPECT_EQ(r.additionalInfo["Fan Sensors Detected"], QString("4 sensor(s)"));
    EXPECT_EQ(r.status, ThreatStatus::low);
}
