// The macOS adapter: its command lines exactly as macOS takes them, and the system
// reports in the formats system_profiler prints, through the fake runner.

#include "FakeCommandRunner.h"
#include "performance/PerformanceSystemStats.h"
#include "performance/darwin/DarwinPerformanceTexts.h"
#include "platform/darwin/DarwinSystemFacts.h"
#include "platform/darwin/DarwinSystemReports.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <set>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeCommandRunner;

namespace {

// Displays report with two adapters. The first has dedicated VRAM, a Metal entry and two displays:
// a built-in panel with pixel texts, and an external one with only a refresh rate and a
// resolution. The second has shared VRAM and no displays.
const char* kDisplays = R"json({
  "SPDisplaysDataType" : [
    {
      "_name" : "kHW_AMDRadeonPro5500MItem",
      "spdisplays_metal" : "spdisplays_metal3",
      "spdisplays_ndrvs" : [
        {
          "_name" : "Color LCD",
          "_spdisplays_pixels" : "3072 x 1920",
          "spdisplays_display_type" : "spdisplays_built-in_retinaLCD",
          "spdisplays_pixelresolution" : "spdisplays_3072x1920Retina",
          "spdisplays_refresh_rate" : "60 Hz",
          "spdisplays_resolution" : "1536 x 960 @ 60.00Hz"
        },
        {
          "_name" : "DELL U2720Q",
          "spdisplays_refresh_rate" : "60 Hz",
          "spdisplays_resolution" : "3840 x 2160 (2160p/4K UHD 1 - Ultra High Definition)"
        }
      ],
      "spdisplays_vram" : "8 GB",
      "sppci_model" : "AMD Radeon Pro 5500M"
    },
    {
      "_name" : "kHW_IntelUHDGraphics630Item",
      "spdisplays_vram_shared" : "1536 MB",
      "sppci_model" : "Intel UHD Graphics 630"
    }
  ]
})json";

// USB report with two controllers as top-level items. The first holds a hub whose own _items hold
// two more devices, and the second has none. Counting items at every depth gives 3 devices on 2
// controllers.
const char* kUSB = R"({"SPUSBDataType":[
  {"_name":"USB31Bus","host_controller":"AppleUSBXHCITR","_items":[
     {"_name":"USB2.0 Hub","_items":[{"_name":"Keyboard"},{"_name":"Mouse"}]}]},
  {"_name":"USB30Bus","host_controller":"AppleUSBXHCIAR"}]})";

} // namespace

TEST(DarwinReports, GraphicsAdaptersAndDisplaysFromTheDisplaysReport)
{
    // Adapters come in report order. The third field is true for the first adapter, whose
    // spdisplays_metal is a string, and false for the second, which lacks the key. The second
    // adapter's VRAM comes from spdisplays_vram_shared.
    const auto gpus = darwin::parseGraphicsAdapters(kDisplays);
    ASSERT_EQ(gpus.size(), 2);
    EXPECT_EQ(gpus[0], (GraphicsAdapterInfo{"AMD Radeon Pro 5500M", "8 GB", true}));
    EXPECT_EQ(gpus[1], (GraphicsAdapterInfo{"Intel UHD Graphics 630", "1536 MB", false}));

    // Displays are gathered from every adapter's spdisplays_ndrvs, here both from the first
    // adapter. The external one has no pixel-resolution text, so its last field falls back to "60
    // Hz".
    const auto displays = darwin::parseDisplays(kDisplays);
    ASSERT_EQ(displays.size(), 2);
    // The pixel-resolution text wins over the refresh rate when both are there.
    EXPECT_EQ(displays[0], (DisplayDetails{"Color LCD", "1536 x 960 @ 60.00Hz", true, "spdisplays_3072x1920Retina"}));
    EXPECT_EQ(displays[1], (DisplayDetails{"DELL U2720Q", "3840 x 2160 (2160p/4K UHD 1 - Ultra High Definition)", false, "60 Hz"}));
}

TEST(DarwinReports, StorageMemoryBluetoothAndUsbReports)
{
    // Only the first item is read; the second, rotational one is ignored.
    EXPECT_EQ(darwin::parseStorageDevice(R"({"SPStorageDataType":[
        {"_name":"Macintosh HD","spstorage_medium_type":"ssd","spstorage_smart_status":"Verified","mount_point":"/"},
        {"_name":"Backup","spstorage_medium_type":"rotational"}]})"),
              (StorageDeviceInfo{"ssd", "Macintosh HD", "Verified"}));
    // With only a name, the medium type falls back to "Unknown" and the SMART status to "Not
    // Available".
    EXPECT_EQ(darwin::parseStorageDevice(R"({"SPStorageDataType":[{"_name":"Data"}]})"),
              (StorageDeviceInfo{"Unknown", "Data", "Not Available"}));

    // In a flat entry the type comes from dimm_type and the speed stays "Unknown" without
    // dimm_speed. With no _items the last field is "Integrated".
    EXPECT_EQ(darwin::parseMemoryModules(R"({"SPMemoryDataType":[{"SPMemoryDataType":"16 GB","dimm_manufacturer":"Hynix","dimm_type":"LPDDR5"}]})", 0),
              (MemoryModuleInfo{"LPDDR5", "Unknown", "Integrated"}));
    // A container whose _items lists two modules gives "2 module(s)". Type and speed stay
    // "Unknown" because the container itself has no dimm_type or dimm_speed, though each module
    // does.
    EXPECT_EQ(darwin::parseMemoryModules(R"({"SPMemoryDataType":[{"_name":"memory","_items":[
        {"_name":"BANK 0/ChannelA-DIMM0","dimm_size":"8 GB","dimm_speed":"2667 MHz","dimm_type":"DDR4"},
        {"_name":"BANK 2/ChannelB-DIMM0","dimm_size":"8 GB","dimm_speed":"2667 MHz","dimm_type":"DDR4"}]}]})", 0),
              (MemoryModuleInfo{"Unknown", "Unknown", "2 module(s)"}));
    // An empty _items array counts as no modules, giving "Integrated" rather than "0 module(s)";
    // type and speed come from the entry itself.
    EXPECT_EQ(darwin::parseMemoryModules(R"({"SPMemoryDataType":[{"dimm_type":"DDR3","dimm_speed":"1600 MHz","_items":[]}]})", 0),
              (MemoryModuleInfo{"DDR3", "1600 MHz", "Integrated"}));

    // Two entries in device_connected give a count of 2, and device_not_connected is not counted.
    // "attrib_on" means powered on; "attrib_off" and a missing address read as off and "Unknown".
    EXPECT_EQ(darwin::parseBluetoothController(R"({"SPBluetoothDataType":[{"controller_properties":{
        "controller_address":"F4:D4:88:5A:11:02","controller_chipset":"BCM_4388","controller_state":"attrib_on"},
        "device_connected":[{"AirPods Pro":{"device_address":"AC:3C:0B:11:22:33"}},{"MX Master 3":{"device_address":"D1:22:33:44:55:66"}}],
        "device_not_connected":[{"Old Speaker":{}}]}]})"),
              (BluetoothControllerInfo{true, 2, "F4:D4:88:5A:11:02"}));
    EXPECT_EQ(darwin::parseBluetoothController(R"({"SPBluetoothDataType":[{"controller_properties":{"controller_state":"attrib_off"}}]})"),
              (BluetoothControllerInfo{false, 0, "Unknown"}));

    EXPECT_EQ(darwin::parseUSBTree(kUSB), (USBTreeInfo{3, 2, "2 controller(s), 3 device(s)"}));
}

// Empty, truncated, non-JSON, wrongly shaped and wrongly typed reports give the defaults.
TEST(DarwinReports, BadReportsGiveTheWholeReportDefaults)
{
    // Cut at 60 characters, kUSB ends inside the first controller, so the text is not complete
    // JSON.
    const QString truncatedUsb = QString(kUSB).left(60);
    const std::vector<QString> bad{"", "   ", "not json", "{", "[]", "null", "42", R"({"SPUSBDataType":{}})",
                                   R"({"SPUSBDataType":"x"})", R"({"SPUSBDataType":[1,2]})", R"({"Other":[]})", truncatedUsb};
    for (const QString& text : bad) {
        const std::string name = text.toStdString();
        // Each bad text carries the USB key, so it is renamed to each reader's own key. Otherwise
        // the wrongly typed cases would only test a missing key.
        const QString displaysText = QString(text).replace("SPUSBDataType", "SPDisplaysDataType");
        EXPECT_TRUE(darwin::parseGraphicsAdapters(displaysText).isEmpty()) << name;
        EXPECT_TRUE(darwin::parseDisplays(displaysText).isEmpty()) << name;
        EXPECT_EQ(darwin::parseStorageDevice(QString(text).replace("SPUSBDataType", "SPStorageDataType")), StorageDeviceInfo{}) << name;
        // A bad memory report still yields a size: the byte count 16 << 30 shows as "16 GB", with
        // the unified-memory labels as type and speed.
        EXPECT_EQ(darwin::parseMemoryModules(QString(text).replace("SPUSBDataType", "SPMemoryDataType"), quint64(16) << 30),
                  (MemoryModuleInfo{"Unified (Apple Silicon)", "N/A", "16 GB"})) << name;
        EXPECT_EQ(darwin::parseBluetoothController(QString(text).replace("SPUSBDataType", "SPBluetoothDataType")),
                  BluetoothControllerInfo{}) << name;
        EXPECT_EQ(darwin::parseUSBTree(text), (USBTreeInfo{0, 0, "No USB data"})) << name;
    }
    // An empty item array is a default for the first-item readers, and zero controllers for USB.
    EXPECT_EQ(darwin::parseStorageDevice(R"({"SPStorageDataType":[]})"), StorageDeviceInfo{});
    EXPECT_EQ(darwin::parseBluetoothController(R"({"SPBluetoothDataType":[]})"), BluetoothControllerInfo{});
    // Here the counts are real zeros from a parsed report, unlike the "No USB data" of an
    // unreadable one.
    EXPECT_EQ(darwin::parseUSBTree(R"({"SPUSBDataType":[]})"), (USBTreeInfo{0, 0, "0 controller(s), 0 device(s)"}));
}

TEST(DarwinReports, WrongTypedFieldsFallBackFieldByField)
{
    // Each wrong-typed field falls back on its own. A numeric model gives "Unknown GPU", an array
    // VRAM gives "Shared" and a boolean Metal entry counts as absent. An object in place of the
    // displays array does not drop the adapter.
    const auto gpus = darwin::parseGraphicsAdapters(
        R"({"SPDisplaysDataType":[{"sppci_model":5,"spdisplays_vram":["8 GB"],"spdisplays_metal":true,"spdisplays_ndrvs":{"a":1}}]})");
    ASSERT_EQ(gpus.size(), 1);
    EXPECT_EQ(gpus[0], (GraphicsAdapterInfo{"Unknown GPU", "Shared", false}));
    // The first adapter's object spdisplays_ndrvs yields nothing. The second adapter's single
    // display, with a numeric name and pixel resolution, gives one entry of fallbacks.
    EXPECT_TRUE(darwin::parseDisplays(R"({"SPDisplaysDataType":[{"spdisplays_ndrvs":{"a":1}},{"spdisplays_ndrvs":[{"_name":7,"spdisplays_pixelresolution":1}]}]})")
                    == QList<DisplayDetails>({{"Unknown Display", "Unknown", false, "N/A"}}));
    EXPECT_EQ(darwin::parseStorageDevice(R"({"SPStorageDataType":[{"_name":null,"spstorage_smart_status":{"x":1}}]})"),
              (StorageDeviceInfo{"Unknown", "Unknown", "Not Available"}));
    // When dimm_type is not a string, the SPMemoryDataType string "8 GB DDR4" becomes the type,
    // and a string _items counts as no modules.
    EXPECT_EQ(darwin::parseMemoryModules(R"({"SPMemoryDataType":[{"dimm_type":1,"SPMemoryDataType":"8 GB DDR4","_items":"two"}]})", 0),
              (MemoryModuleInfo{"8 GB DDR4", "Unknown", "Integrated"}));
    EXPECT_EQ(darwin::parseBluetoothController(R"({"SPBluetoothDataType":[{"controller_properties":"on","device_connected":3}]})"),
              (BluetoothControllerInfo{false, 0, "Unknown"}));
    // The first controller's object _items adds no devices. The second controller's one item
    // counts even though its own _items is a number, giving 1 device on 2 controllers.
    EXPECT_EQ(darwin::parseUSBTree(R"({"SPUSBDataType":[{"_items":{"a":1}},{"_items":[{"_items":5}]}]})"),
              (USBTreeInfo{1, 2, "2 controller(s), 1 device(s)"}));
}

// Inputs that once made a reader fail are kept next to the fuzz targets; each must still parse.
TEST(DarwinReports, FuzzCorpusInputsParseWithoutFailing)
{
    // VELMORA_FUZZ_CORPUS is a path macro defined by the build. Every file in it goes to all six
    // readers and the results are discarded, so only a crash, an exception or an unreadable file
    // fails the test.
    QDir corpus(QStringLiteral(VELMORA_FUZZ_CORPUS));
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        darwin::parseGraphicsAdapters(text);
        darwin::parseDisplays(text);
        darwin::parseStorageDevice(text);
        darwin::parseMemoryModules(text, 1);
        darwin::parseBluetoothController(text);
        darwin::parseUSBTree(text);
    }
}

TEST(DarwinSystemFacts, RunsTheMacOSCommandLinesAndReadsTheirOutput)
{
    // The fake runner answers the shell lines registered below and records every line it is asked
    // to run; the record is checked at the end.
    FakeCommandRunner runner;
    // The padded wc output gives 311: one line less than the count, for the header line that ps
    // prints.
    runner.answerShell("ps -A | wc -l", "     312   \n");
    runner.answerShell("system_profiler SPUSBDataType -json 2>/dev/null", kUSB);
    runner.answerShell("system_profiler SPDisplaysDataType -json 2>/dev/null", kDisplays);
    runner.answerShell("sysctl -n hw.l2cachesize 2>/dev/null", "4194304\n");
    runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep MaxCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1", "4420\n");
    runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep DesignCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1", "5103\n");
    DarwinSystemFacts facts(runner);

    EXPECT_EQ(facts.countProcesses(), 311);
    EXPECT_EQ(facts.readUSBTree().deviceCount, 3);
    EXPECT_EQ(facts.readGraphicsAdapters().size(), 2);
    // l2CacheSize passes the output through untrimmed, newline included; the collector formats it
    // later.
    EXPECT_EQ(facts.l2CacheSize(), "4194304\n");
    const PowerSourceInfo power = facts.readPowerSource();
    ASSERT_TRUE(power.health.has_value());
    // Health is MaxCapacity over DesignCapacity, 4420 / 5103 ≈ 0.866, which is above 0.8 and rates
    // "Good".
    EXPECT_NEAR(*power.health, 4420.0 / 5103.0, 1e-9);
    EXPECT_EQ(power.condition, "Good");

    // Commands ran in exactly the order the facts were read, one line per reading, with
    // MaxCapacity before DesignCapacity and none repeated.
    const std::vector<std::string> expected{
        "ps -A | wc -l",
        "system_profiler SPUSBDataType -json 2>/dev/null",
        "system_profiler SPDisplaysDataType -json 2>/dev/null",
        "sysctl -n hw.l2cachesize 2>/dev/null",
        "ioreg -r -c AppleSmartBattery 2>/dev/null | grep MaxCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1",
        "ioreg -r -c AppleSmartBattery 2>/dev/null | grep DesignCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1",
    };
    EXPECT_EQ(runner.shellCommands(), expected);
}

TEST(DarwinSystemFacts, EveryCollectorsCommandLinesAreTheMacOSOnes)
{
    // No answers are registered; this test looks only at which lines run, not at the readings.
    FakeCommandRunner runner;
    DarwinSystemFacts facts(runner);
    PerformanceSystemStats stats(facts, darwinPerformanceTexts());
    for (PerformanceType t : kAllPerformanceTypes)
        stats.collectMetric(t);
    const auto ran = runner.shellCommands();
    const std::set<std::string> lines(ran.begin(), ran.end());
    // Lines must match byte for byte. In the C++ source "\\|" becomes the "\|" alternation that
    // grep receives, and the python3 line is one string split over two literals.
    const std::vector<std::string> expected{
        "ps -A | wc -l",
        "ps -Ao pid,comm,%cpu --no-headers 2>/dev/null | sort -k3 -rn | head -5",
        "sysctl -n vm.loadavg 2>/dev/null | awk '{print $2}'",
        "sysctl -n vm.swapusage 2>/dev/null | awk '{print $6}' | tr -d 'M'",
        "ps -Ao pid,comm,%mem --no-headers 2>/dev/null | sort -k3 -rn | head -5",
        "diskutil info / 2>/dev/null | grep 'Volume Name' | awk -F: '{print $2}' | xargs",
        "diskutil info / 2>/dev/null | grep 'Type (Bundle)' | awk -F: '{print $2}' | xargs",
        "diskutil info / 2>/dev/null | grep 'Device Node' | awk -F: '{print $2}' | xargs",
        "system_profiler SPDisplaysDataType -json 2>/dev/null",
        "sysctl -n machdep.cpu.brand_string 2>/dev/null",
        "sysctl -n hw.l2cachesize 2>/dev/null",
        "sysctl -n hw.l3cachesize 2>/dev/null",
        "system_profiler SPStorageDataType -json 2>/dev/null",
        "system_profiler SPStorageDataType -json 2>/dev/null | python3 -c \"import sys,json; d=json.load(sys.stdin)['SPStorageDataType'][0]; "
        "print(d.get('spstorage_protocol_type','N/A'))\" 2>/dev/null",
        "system_profiler SPMemoryDataType -json 2>/dev/null",
        "system_profiler SPBluetoothDataType -json 2>/dev/null",
        "system_profiler SPBluetoothDataType 2>/dev/null | grep -i 'LMP Version\\|Firmware' | head -2",
        "system_profiler SPUSBDataType -json 2>/dev/null",
        "system_profiler SPUSBDataType 2>/dev/null | grep -i 'Speed\\|USB 3\\|USB4\\|Thunderbolt' | head -5 | sort -u",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(lines.count(line)) << "not run: " << line;
    // Each report is read once per reading of its collector.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), std::string("system_profiler SPUSBDataType -json 2>/dev/null")), 1);
}

TEST(DarwinSystemFacts, MacOSFormatsOfTheSmallProbes)
{
    EXPECT_EQ(processCountFromPsOutput("  312 \n"), 311);
    EXPECT_EQ(processCountFromPsOutput(""), -1);
    EXPECT_EQ(processCountFromPsOutput("ps: error"), -1);
    // Boundaries are inclusive: 0.7 is still "High" and anything above it "Critical", 0.5 is
    // "Moderate" and 0.3 "Normal".
    EXPECT_EQ(memoryPressureForWiredRatio(0.7), "High");
    EXPECT_EQ(memoryPressureForWiredRatio(0.7001), "Critical");
    EXPECT_EQ(memoryPressureForWiredRatio(0.5), "Moderate");
    EXPECT_EQ(memoryPressureForWiredRatio(0.3), "Normal");
    EXPECT_EQ(darwinInterfaceKind("en0"), "Ethernet/Wi-Fi");
    EXPECT_EQ(darwinInterfaceKind("utun2"), "VPN");
    EXPECT_EQ(darwinInterfaceKind("bridge0"), "Other");
    // Seconds are dropped: 59 s shows "0 minutes", and 3725 s is 1 h plus 125 s, shown as "1h 2m".
    EXPECT_EQ(uptimeTextFromSeconds(59), "0 minutes");
    EXPECT_EQ(uptimeTextFromSeconds(3600), "1h 0m");
    EXPECT_EQ(uptimeTextFromSeconds(3725), "1h 2m");
    // Health above 0.8 rates "Good" while 0.8 itself is "Fair"; 0.5 is "Poor", and no health gives
    // "Unknown".
    EXPECT_EQ(batteryConditionFor(0.8), "Fair");
    EXPECT_EQ(batteryConditionFor(0.81), "Good");
    EXPECT_EQ(batteryConditionFor(0.5), "Poor");
    EXPECT_EQ(batteryConditionFor(std::nullopt), "Unknown");
}

TEST(DarwinSystemFacts, UnreadableBatteryCapacitiesLeaveHealthUnknown)
{
    // Empty, zero, non-numeric and negative design capacities each leave the ratio undefined, so a
    // valid MaxCapacity alone gives no health figure.
    for (const char* design : {"", "0\n", "abc\n", "-5\n"}) {
        FakeCommandRunner runner;
        runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep MaxCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1", "4420\n");
        runner.answerShell("ioreg -r -c AppleSmartBattery 2>/dev/null | grep DesignCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1", design);
        DarwinSystemFacts facts(runner);
        const PowerSourceInfo power = facts.readPowerSource();
        EXPECT_FALSE(power.health.has_value()) << design;
        EXPECT_EQ(power.condition, "Unknown") << design;
    }
}

TEST(RunShellCommand, CombinedUntrimmedOutputWhateverTheExitStatus)
{
    // The real runner merges stderr into the result and returns what was printed even on a
    // non-zero exit. Output that is not valid UTF-8 comes back empty, and so does a missing tool
    // whose error is discarded.
    ProcessCommandRunner runner;
    struct Case { const char* command; const char* output; };
    for (const Case& c : {Case{"echo hi", "hi\n"}, Case{"echo oops >&2", "oops\n"}, Case{"echo partial; exit 3", "partial\n"},
                          Case{"printf '\\377\\376'", ""}, Case{"/nonexistent/tool 2>/dev/null", ""}}) {
        EXPECT_EQ(runner.runShellCommand(c.command), QString::fromUtf8(c.output)) << c.command;
    }
}

TEST(DarwinSystemFacts, CollectorsShowTheRecordedMacOutputs)
{
    FakeCommandRunner runner;
    runner.answerShell("sysctl -n machdep.cpu.brand_string 2>/dev/null", "  Apple M2 Pro\n");
    runner.answerShell("sysctl -n hw.l2cachesize 2>/dev/null", "4194304\n");
    // An empty L3 answer shows "N/A"; the L2 answer of 4194304 bytes is 4 MiB, shown as "4.0 MB".
    runner.answerShell("sysctl -n hw.l3cachesize 2>/dev/null", "\n");
    runner.answerShell("sysctl -n vm.swapusage 2>/dev/null | awk '{print $6}' | tr -d 'M'", "1024.50\n");
    runner.answerShell("diskutil info / 2>/dev/null | grep 'Volume Name' | awk -F: '{print $2}' | xargs", "Macintosh HD\n");
    runner.answerShell("diskutil info / 2>/dev/null | grep 'Type (Bundle)' | awk -F: '{print $2}' | xargs", "apfs\n");
    // An SSD with a verified SMART status rates excellent with no diagnostics, and the details
    // line joins name and status.
    runner.answerShell("system_profiler SPStorageDataType -json 2>/dev/null",
                       R"({"SPStorageDataType":[{"_name":"Macintosh HD","spstorage_medium_type":"SSD","spstorage_smart_status":"Verified"}]})");
    runner.answerShell("system_profiler SPStorageDataType -json 2>/dev/null | python3 -c \"import sys,json; "
                       "d=json.load(sys.stdin)['SPStorageDataType'][0]; print(d.get('spstorage_protocol_type','N/A'))\" 2>/dev/null",
                       "Apple Fabric\n");
    runner.answerShell("system_profiler SPBluetoothDataType 2>/dev/null | grep -i 'LMP Version\\|Firmware' | head -2",
                       "      Firmware Version: 22.1.534.4457\n      LMP Version: 5.3 (0x0C)\n");
    DarwinSystemFacts facts(runner);
    PerformanceSystemStats stats(facts, darwinPerformanceTexts());

    const MetricReading cpu = stats.collectCPUModel();
    EXPECT_EQ(cpu.currentValue, "Apple M2 Pro");
    EXPECT_EQ(cpu.status, MetricStatus::excellent);
    EXPECT_EQ(cpu.additionalDetails.value("L2 Cache"), "4.0 MB");
    EXPECT_EQ(cpu.additionalDetails.value("L3 Cache"), "N/A");
    EXPECT_EQ(cpu.additionalDetails.value("Architecture"), "ARM64 (Apple Silicon)");

    EXPECT_EQ(stats.collectMemory().additionalDetails.value("Swap Used (MB)"), "1024.50 MB");
    const MetricReading disk = stats.collectDisk();
    EXPECT_EQ(disk.additionalDetails.value("Volume Name"), "Macintosh HD");
    EXPECT_EQ(disk.additionalDetails.value("File System"), "apfs");
    EXPECT_EQ(disk.additionalDetails.value("Device"), "N/A");

    const MetricReading storage = stats.collectStorage();
    EXPECT_EQ(storage.status, MetricStatus::excellent);
    EXPECT_EQ(storage.additionalDetails.value("Protocol"), "Apple Fabric");
    EXPECT_EQ(storage.details, "Storage: Macintosh HD — SMART: Verified");
    EXPECT_TRUE(storage.diagnostics.isEmpty());

    // The firmware text is trimmed at its ends and cut to 60 characters, keeping the break and
    // indentation between its two lines.
    EXPECT_EQ(stats.collectBluetooth().additionalDetails.value("Firmware / LMP"),
              QString("Firmware Version: 22.1.534.4457\n      LMP Version: 5.3 (0x0C)").left(60));
    // No report at all: the storage defaults rate fair with the two findings of unknown drives.
    FakeCommandRunner silent;
    DarwinSystemFacts none(silent);
    // Two diagnostics match the rules for an unknown medium with an unknown SMART status; a "Not
    // Available" status would give only one.
    const MetricReading unknown = PerformanceSystemStats(none, darwinPerformanceTexts()).collectStorage();
    EXPECT_EQ(unknown.status, MetricStatus::fair);
    EXPECT_EQ(unknown.diagnostics.size(), 2);
    EXPECT_EQ(unknown.additionalDetails.value("Protocol"), "N/A");
}
