/*
 * Drives the macOS adapter DarwinSecurityFacts through ProtectionSystemStats, using a
 * FakeCommandRunner that answers exact shell command strings and a temporary directory that serves
 * as the file system root. Each test registers the command text it expects, runs a check, and then
 * compares the result's details, status, threats and additionalInfo entries, or reads back the
 * commands the runner received. Two tests use ProcessCommandRunner so that a real shell parses the
 * quoted paths built from awkward file names. Two others feed empty or cut-off outputs to show
 * that every check still returns its defaults.
 */
#include "FakeCommandRunner.h"
#include "platform/darwin/DarwinSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeCommandRunner;

namespace {
// Members are built in declaration order, so root exists before facts takes its path, and facts
// exists before stats is bound to it. facts looks up absolute paths under root.path() but reports
// them without that prefix, as the launch-item expectation shows.
struct Darwin : ::testing::Test {
    QTemporaryDir root;
    FakeCommandRunner runner;
    DarwinSecurityFacts facts{runner, "/Users/alice", root.path()};
    ProtectionSystemStats stats{facts};

    // Creates an empty file at root plus path, making any missing parent folders first. The
    // assertion fails the test if the file cannot be opened for writing.
    void touch(const QString& path)
    {
        const QString full = root.path() + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void mkdir(const QString& path) { ASSERT_TRUE(QDir().mkpath(root.path() + path)); }
};
} // namespace

// The XProtect bundle folder exists and its version is answered, but nothing is set up for MRT, so
// that entry reads Not Found.
TEST_F(Darwin, MalwareReadsBundlesAndDefaults)
{
    mkdir("/Library/Apple/System/Library/CoreServices/XProtect.bundle");
    runner.answerShell("defaults read /Library/Apple/System/Library/CoreServices/XProtect.bundle/Contents/Info CFBundleShortVersionString 2>/dev/null", "2190\n");
    runner.answerShell("defaults read /Library/Preferences/com.apple.SoftwareUpdate LastSuccessfulDate 2>/dev/null", "2026-12-01 08:00:00 +0000\n");
    const auto r = stats.malwareCheck();
    EXPECT_EQ(r.additionalInfo["XProtect"], QString("Active ✓"));
    EXPECT_EQ(r.additionalInfo["XProtect Version"], QString("2190"));
    EXPECT_EQ(r.additionalInfo["MRT (Malware Removal)"], QString("Not Found"));
    // The expected value keeps only the first 20 characters of the printed line, so the zone
    // offset is dropped and the trailing space stays.
    EXPECT_EQ(r.additionalInfo["Last SU Check"], QString("2026-12-01 08:00:00 "));
    EXPECT_EQ(r.additionalInfo["Engine"], QString("Apple XProtect + Behavioral Analysis"));
    EXPECT_EQ(r.details, QString("XProtect is active. No known malware signatures found."));
}

TEST_F(Darwin, NetworkRecordedOutputs)
{
    // There are two listeners and a blank line, and only the process on port 4444 becomes a
    // threat. Its pid 977 is looked up with ps, and that answer fills the CMD part of the threat
    // path.
    runner.answerShell("lsof -nP -iTCP -sTCP:LISTEN 2>/dev/null | awk 'NR>1 {print $2, $1, $9}'", "412 cupsd *:631\n977 nc *:4444\n\n");
    // Two UDP lines give the count of 2 checked below.
    runner.answerShell("lsof -nP -iUDP 2>/dev/null | awk 'NR>1 {print $1, $2, $9}' | head -10", "a 1 *:5353\nb 2 *:123\n");
    runner.answerShell("ps -p 977 -o command= 2>/dev/null", "nc -l 4444\n");
    // A globalstate of 0 is shown as Disabled.
    runner.answerShell("defaults read /Library/Preferences/com.apple.alf globalstate 2>/dev/null", "0\n");
    const auto r = stats.networkThreatsCheck();
    ASSERT_EQ(r.threats.size(), 1);
    EXPECT_EQ(r.threats[0].path, QString("PID: 977  |  Port: 4444  |  CMD: nc -l 4444"));
    EXPECT_EQ(r.additionalInfo["UDP Listeners"], QString("2"));
    EXPECT_EQ(r.additionalInfo["Firewall"], QString("Disabled ⚠️"));
    // The firewall state is read twice: once to test for output, once for the value.
    const auto ran = runner.shellCommands();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "defaults read /Library/Preferences/com.apple.alf globalstate 2>/dev/null"), 2);
}

TEST_F(Darwin, DeviceReportsThroughTheParsers)
{
    // The full report holds two devices, Gadget with vendor 0xdead and Mouse with 0x046d, so the
    // count is 2 and only Gadget is flagged. The filtered HID line adds a second threat named by
    // its trimmed text, with the trailing colon kept.
    runner.answerShell("system_profiler SPUSBDataType 2>/dev/null",
                       "USB:\n  USB 3.1 Bus:\n    Gadget:\n      Product ID: 0x0001\n      Vendor ID: 0xdead\n    Mouse:\n      Vendor ID: 0x046d\n");
    runner.answerShell("system_profiler SPUSBDataType 2>/dev/null | grep -i 'HID\\|Keyboard\\|Mouse' | grep -v 'Apple\\|Logitech\\|Microsoft' | head -10",
                       "        Rogue Keyboard:\n");
    auto r = stats.usbDevicesCheck();
    EXPECT_EQ(r.additionalInfo["Connected USB Devices"], QString("2"));
    ASSERT_EQ(r.threats.size(), 2);
    EXPECT_EQ(r.threats[0].name, QString("Gadget"));
    EXPECT_EQ(r.threats[1].name, QString("Rogue Keyboard:"));
    EXPECT_EQ(r.status, ThreatStatus::high);

    // One pairing, marked connected, gives one paired device, one connected device and a single
    // threat.
    runner.answerShell("defaults read /Library/Preferences/com.apple.Bluetooth 2>/dev/null",
                       "\"aa-bb-cc-dd-ee-ff\" = {\n Name = \"AB\";\n Connected = 1;\n};\n");
    r = stats.bluetoothDevicesCheck();
    EXPECT_EQ(r.details, QString("1 paired Bluetooth device(s). 1 currently connected."));
    EXPECT_EQ(r.threats.size(), 1);
}

TEST_F(Darwin, IntegrityFolderListingsAndUnreadableStatus)
{
    // Of the five plists, those with the filtered vendor prefixes are dropped, including the
    // capitalised one, so the match ignores case.
    touch("/Library/LaunchDaemons/com.apple.x.plist");
    touch("/Library/LaunchDaemons/org.cups.y.plist");
    touch("/Library/LaunchDaemons/com.evil.agent.plist");
    touch("/Users/alice/Library/LaunchAgents/Com.Adobe.Updater.plist");
    touch("/Users/alice/Library/LaunchAgents/me.tool.plist");
    EXPECT_EQ(facts.listNonAppleLaunchItems(),
              (QStringList{"/Library/LaunchDaemons/com.evil.agent.plist", "/Users/alice/Library/LaunchAgents/me.tool.plist"}));
    // The runner returns a blank line and a com.apple entry even though the command's grep would
    // remove it. The result shows that the adapter itself drops both.
    runner.answerShell("kextstat 2>/dev/null | grep -v 'com.apple' | awk 'NR>1 {print $6}' | head -20", "com.vendor.a\n\ncom.apple.sneaky\n");
    EXPECT_EQ(facts.listThirdPartyKexts(), QStringList{"com.vendor.a"});

    // csrutil and spctl print nothing here: both stay unknown, never "Enabled ✓".
    const auto r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.additionalInfo["SIP"], QString("Unknown"));
    EXPECT_EQ(r.additionalInfo["Gatekeeper"], QString("Unknown"));
    // With both safeguards unknown and nothing else found, the empty-machine test expects clean,
    // so the medium status here comes from the third-party kext and launch items.
    EXPECT_EQ(r.status, ThreatStatus::medium);
}

TEST_F(Darwin, FirmwareAndSensorsUseSecondRunsAndDefaults)
{
    // Medium Security in the boot line yields the Secure Boot Weakened threat. No answer is set
    // for the firmware version command, so the version reads Unavailable and adds its own threat.
    runner.answerShell("system_profiler SPiBridgeDataType 2>/dev/null | grep -i 'secure boot\\|boot security' | head -3", "  Secure Boot: Medium Security\n");
    runner.answerShell("sysctl -n machdep.cpu.brand_string 2>/dev/null", "Apple M2 Pro\n");
    // Of the two bundles only Legacy.kext becomes a threat. Its version is read through a defaults
    // command that single-quotes the Info path without the .plist suffix.
    touch("/Library/Extensions/Legacy.kext/Contents/Info.plist");
    touch("/Library/Extensions/com.apple.ok.kext/x");
    runner.answerShell("defaults read '/Library/Extensions/Legacy.kext/Contents/Info' CFBundleShortVersionString 2>/dev/null", "3.4\n");
    auto r = stats.firmwareSecurityCheck();
    EXPECT_EQ(r.additionalInfo["Secure Boot"], QString("Secure Boot: Medium Security"));
    EXPECT_EQ(r.additionalInfo["Firmware Version"], QString("Unavailable"));
    EXPECT_EQ(r.additionalInfo["Chip Type"], QString("Apple M2 Pro"));
    QStringList threatNames;
    for (const auto& t : r.threats)
        threatNames << t.name;
    EXPECT_EQ(threatNames, (QStringList{"Secure Boot Weakened", "Firmware Info Unavailable", "Legacy.kext"}));
    EXPECT_EQ(r.threats[2].path, QString("/Library/Extensions/Legacy.kext  |  Version: 3.4  |  Type: Legacy Kernel Extension"));

    runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'CycleCount' | awk -F'=' '{print $2}' | tr -d ' '", "1200\n");
    runner.answerShell("system_profiler SPPowerDataType 2>/dev/null | grep -i 'condition' | awk -F':' '{print $2}' | head -1", " Service Recommended\n");
    // Memory Pressure is the first line cut to 40 characters, so the free percentage on the second
    // line never appears in the value.
    runner.answerShell("memory_pressure 2>/dev/null | head -3", "The system has 1 (1 pages with a page size of 16384).\nSystem-wide memory free percentage: 2%\n");
    // Three lines, one of them only spaces, count as 2 sensors.
    runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'fan\\|temperature\\|cycle' | head -10",
                       "    \"CycleCount\" = 1200\n   \n    \"Temperature\" = 3051\n");
    r = stats.hardwareSensorsCheck();
    EXPECT_EQ(r.additionalInfo["Battery Cycles"], QString("1200"));
    EXPECT_EQ(r.additionalInfo["Max Capacity (mAh)"], QString("N/A"));
    EXPECT_EQ(r.additionalInfo["Fan Sensors Detected"], QString("2 sensor(s)"));
    EXPECT_EQ(r.additionalInfo["Memory Pressure"], QString("The system has 1 (1 pages with a page si"));
    // No uptime answer is set, and the entry is left out rather than filled with N/A.
    EXPECT_FALSE(r.additionalInfo.contains("System Uptime"));
    EXPECT_EQ(r.details, QString("2 hardware anomaly(ies) detected. Battery: Service Recommended."));
}

TEST_F(Darwin, BrowserFoldersUnderHome)
{
    const QString support = "/Users/alice/Library/Application Support";
    // Three extension folders plus Temp in the first profile count as 3, so Temp is skipped. The
    // second entry's empty folder still reports 0. The third entry is absent until its extensions
    // folder holds a file, and one .xpi file then gives 1.
    for (int i = 0; i < 3; ++i)
        mkdir(support + QString("/Google/Chrome/Default/Extensions/ext%1").arg(i));
    mkdir(support + "/Google/Chrome/Default/Extensions/Temp");
    mkdir(support + "/Microsoft Edge/Default/Extensions");
    mkdir(support + "/Firefox/Profiles/p1.default/extensions");
    EXPECT_EQ(facts.countBrowserExtensions(), (BrowserExtensionCounts{{"Chrome", 3}, {"Edge", 0}}));
    touch(support + "/Firefox/Profiles/p1.default/extensions/a.xpi");
    EXPECT_EQ(facts.countBrowserExtensions().last(), (QPair<QString, int>{"Firefox", 1}));
}

// Names as an attacker would choose them for a file in /tmp or Downloads.
const QStringList kHostileNames{
    "/tmp/a'b",       "/tmp/x; touch MARKER",     "/tmp/$(touch MARKER)", "/tmp/`touch MARKER`",
    "/tmp/new\nline; touch MARKER", "/tmp/q'; touch MARKER; echo '", "/tmp/-rf",
};

// Runs every file-reading call and every pid-taking call with a real shell. MARKER becomes a file
// path inside the temporary folder, so any name whose quoting let a command run would create that
// file and fail the check at the end of the loop.
TEST(DarwinHostileNames, FileNamesAndPidsRunNothingOnARealShell)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("pwned");
    ProcessCommandRunner runner;
    DarwinSecurityFacts facts(runner, dir.path(), dir.path());
    for (QString name : kHostileNames) {
        name.replace("MARKER", marker);
        facts.fileOwner(name);
        facts.filePermissions(name);
        facts.fileModeAndOwner(name);
        facts.readQuarantineSource(name);
        facts.readLegacyExtensionVersion(LegacyExtension{"x.kext", name});
        // A pid containing non-digit characters must return empty text.
        EXPECT_TRUE(facts.processCommandLine("1; touch " + marker).isEmpty());
        EXPECT_TRUE(facts.processCommandLine("$(touch " + marker + ")").isEmpty());
        EXPECT_FALSE(QFile::exists(marker)) << name.toStdString();
    }
}

TEST(DarwinHostileNames, PathsReachTheShellAsOneQuotedWord)
{
    FakeCommandRunner runner;
    DarwinSecurityFacts facts(runner, "/Users/a");
    facts.fileOwner("/tmp/x'; rm -rf ~; '");
    facts.readQuarantineSource("/Users/a/Downloads/$(id).dmg");
    facts.processCommandLine("12 ; id");
    const auto ran = runner.shellCommands();
    ASSERT_EQ(ran.size(), 2u);  // the pid that is not all digits ran nothing
    // A single quote inside the path is closed, escaped and reopened as '\'' so that the whole
    // path stays one quoted word.
    EXPECT_EQ(ran[0], "stat -f '%Su' '/tmp/x'\\''; rm -rf ~; '\\''' 2>/dev/null");
    // Inside single quotes, $(id) stays literal text.
    EXPECT_EQ(ran[1], "xattr -p com.apple.quarantine '/Users/a/Downloads/$(id).dmg' 2>/dev/null");
}

// The ready-to-paste commands of findings, parsed by a real shell, must name exactly the path.
TEST(DarwinHostileNames, PastedRecommendationsTouchOnlyThatPath)
{
    // For each name the fake runner is used to build findings, while the real runner only echoes
    // the extracted word. This checks what a shell would make of each recommendation's path.
    QTemporaryDir dir;
    const QString marker = dir.filePath("pwned");
    ProcessCommandRunner runner;
    for (QString name : kHostileNames) {
        name.replace("MARKER", marker);
        FakeCommandRunner fake;
        DarwinSecurityFacts darwin(fake, "/Users/a");
        ProtectionSystemStats stats(darwin);
        // prefix marks where the path begins inside the recommendation, and a non-empty suffix
        // marks where it ends; without a suffix the word runs to the end of the text.
        struct Pasted { QString recommendation; QString prefix; QString suffix; };
        const QList<Pasted> pasted{
            {stats.makeSetIDThreat(SetIDEntry{{name, {}}}).recommendation, "Remove with: sudo chmod u-s ", ""},
            {stats.makeQuarantineThreat(MarkedDownload{{name + ".sh", {}}}).recommendation, "remove: rm -rf ", ""},
            {stats.makeQuarantineThreat(MarkedDownload{{name, {}}}).recommendation, "xattr -d com.apple.quarantine ", ""},
            {stats.makeAdwareThreat(AdwareFinding{AdwareKind::launchAgent, name, {name, {}}}).recommendation, "launchctl unload ", " && rm "},
            {stats.makeKeyFileThreat(KeyFile{{name, {}}}).recommendation, "macOS Keychain: mv ", " ~/.ssh/"},
        };
        // The second finding was built from name plus .sh, so its word must print that.
        const QStringList expected{name, name + ".sh", name, name, name};
        for (int i = 0; i < pasted.size(); ++i) {
            const QString& text = pasted[i].recommendation;
            const qsizetype start = text.indexOf(pasted[i].prefix);
            ASSERT_GE(start, 0) << text.toStdString();
            QString word = text.mid(start + pasted[i].prefix.size());
            if (!pasted[i].suffix.isEmpty())
                word = word.left(word.indexOf(pasted[i].suffix));
            // printf '%s' prints its arguments unchanged, so the output equals the path only if
            // the shell's parsing of the word gives back exactly those characters. The marker
            // check then shows that nothing else ran.
            const QString echoed = runner.runShellCommand("printf '%s' " + word);
            EXPECT_EQ(echoed, expected[i]) << text.toStdString();
            EXPECT_FALSE(QFile::exists(marker)) << text.toStdString();
        }
    }
}

// A machine where every command prints nothing and no folder exists: each check gives its
// defaults, and only the firmware check (which cannot read its version) reports anything.
TEST(DarwinEmptyOutputs, EveryCheckFallsBackToItsDefaults)
{
    // No commands are answered, and root is an empty temporary folder.
    QTemporaryDir root;
    FakeCommandRunner runner;
    DarwinSecurityFacts facts(runner, "/Users/nobody", root.path());
    ProtectionSystemStats stats(facts);
    struct Case { ProtectionType type; ThreatStatus status; const char* details; };
    const Case cases[] = {
        {ProtectionType::malwareCheck, ThreatStatus::clean, "XProtect is not detected."},
        {ProtectionType::suspiciousFiles, ThreatStatus::clean, "No suspicious SUID/SGID binaries found."},
        {ProtectionType::networkThreats, ThreatStatus::clean, "0 active TCP listeners. All appear normal."},
        {ProtectionType::privacyLeaks, ThreatStatus::clean, "No exposed private keys or certificates found."},
        {ProtectionType::browserSecurity, ThreatStatus::clean, "No browser profiles detected."},
        {ProtectionType::quarantineFiles, ThreatStatus::clean, "No quarantined files found."},
        {ProtectionType::adwareCheck, ThreatStatus::clean, "No known adware or PUPs detected."},
        {ProtectionType::usbDevices, ThreatStatus::clean, "No USB devices currently connected."},
        {ProtectionType::bluetoothDevices, ThreatStatus::clean, "No Bluetooth pairings found."},
        {ProtectionType::systemIntegrity, ThreatStatus::clean,
         "SIP or Gatekeeper status could not be read (Unknown). No other integrity issues found."},
        {ProtectionType::firmwareSecurity, ThreatStatus::low, "1 firmware/boot security issue(s) detected."},
        {ProtectionType::hardwareSensors, ThreatStatus::clean, "Hardware sensors appear normal. Battery and memory are healthy."},
    };
    // runCheck picks the check by its type. When a status differs, the failure message names the
    // type through rawValue.
    for (const Case& c : cases) {
        const ProtectionCheckResult r = stats.runCheck(c.type);
        EXPECT_EQ(r.status, c.status) << rawValue(c.type).toStdString();
        EXPECT_EQ(r.details, QString(c.details));
    }
    // Empty firewall output gives N/A, whereas the answer 0 in the network test gives Disabled.
    const auto network = stats.networkThreatsCheck();
    EXPECT_EQ(network.additionalInfo["Firewall"], QString("N/A"));
    const auto privacy = stats.privacyLeaksCheck();
    EXPECT_EQ(privacy.additionalInfo["FileVault"], QString("N/A"));
    const auto sensors = stats.hardwareSensorsCheck();
    EXPECT_EQ(sensors.additionalInfo["Battery Condition"], QString("N/A"));
    // Zero sensor lines print as a bare 0, without the sensor(s) suffix.
    EXPECT_EQ(sensors.additionalInfo["Fan Sensors Detected"], QString("0"));
}

// Truncated and malformed outputs: half a report, binary noise, lines of blanks.
TEST(DarwinMalformedOutputs, ParsersAndChecksKeepGoing)
{
    FakeCommandRunner runner;
    // A root that does not exist leaves every folder listing empty.
    DarwinSecurityFacts facts(runner, "/Users/nobody", "/nonexistent-root");
    ProtectionSystemStats stats(facts);
    // A line with a pid and a cut-off command but no address field gives no listener.
    runner.answerShell("lsof -nP -iTCP -sTCP:LISTEN 2>/dev/null | awk 'NR>1 {print $2, $1, $9}'", "12 ngi");
    runner.answerShell("system_profiler SPUSBDataType 2>/dev/null", "USB:\n  Gadget:\n    Vendor ID:");
    // The seven-part address key with an empty, then cut-off, Name gives no pairing.
    runner.answerShell("defaults read /Library/Preferences/com.apple.Bluetooth 2>/dev/null", "\"aa-bb-cc-dd-ee-ff-00\" = {\n Name = \"\";\n Name =");
    // A count with a letter inside is shown as printed, not parsed as a number.
    runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'CycleCount' | awk -F'=' '{print $2}' | tr -d ' '", "12x4");
    // Output made only of blanks and tabs counts as no output, so Memory Pressure is N/A.
    runner.answerShell("memory_pressure 2>/dev/null | head -3", "   \n\t\n");
    EXPECT_EQ(stats.networkThreatsCheck().details, QString("0 active TCP listeners. All appear normal."));
    const auto usb = stats.usbDevicesCheck();
    // The cut-off "Vendor ID:" ends with a colon, so it reads as a device heading of its own.
    EXPECT_EQ(usb.additionalInfo["Connected USB Devices"], QString("2"));
    EXPECT_TRUE(usb.threats.isEmpty());  // devices without a vendor text yield nothing
    EXPECT_EQ(stats.bluetoothDevicesCheck().details, QString("No Bluetooth pairings found."));
    const auto sensors = stats.hardwareSensorsCheck();
    EXPECT_EQ(sensors.additionalInfo["Battery Cycles"], QString("12x4"));
    EXPECT_EQ(sensors.additionalInfo["Memory Pressure"], QString("N/A"));
    EXPECT_TRUE(sensors.threats.isEmpty());
}
