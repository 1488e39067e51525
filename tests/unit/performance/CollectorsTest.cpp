/*
 * Tests PerformanceSystemStats, which turns a set of system facts into one MetricReading per
 * performance type using a platform table of texts and rules. A FakeSystemFacts fixture supplies
 * every fact. Each test changes single fields, collects one type and checks ratings, scores,
 * optimize flags, headlines, detail pairs and finding titles at the rule boundaries. The macOS
 * table is the default, and the Linux table is requested by name; the Linux table treats unknown
 * or absent facts as neutral and has its own wording and sums. Every collection builds a fresh
 * stats object, so only the fixture's facts carry over between calls.
 */
#include "FakeSystemFacts.h"
#include "performance/PerformanceSystemStats.h"
#include "performance/darwin/DarwinPerformanceTexts.h"
#include "performance/linux/LinuxPerformanceTexts.h"

#include <QStringList>
#include <functional>
#include <map>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeSystemFacts;

namespace {
// Returns finding titles in order, so one QStringList comparison checks both which findings appear
// and their order.
QStringList titles(const MetricReading& r)
{
    QStringList out;
    for (const auto& f : r.diagnostics)
        out << f.title;
    return out;
}
} // namespace

// Each TEST_F gets a fresh FakeSystemFacts with its defaults, so a field changed in one test does
// not leak into another.
class Collectors : public ::testing::Test {
protected:
    FakeSystemFacts facts;
    // The product's own readings (the macOS table); Linux readings are asked for by name.
    MetricReading collect(PerformanceType t) { return PerformanceSystemStats(facts, darwinPerformanceTexts()).collectMetric(t); }
    MetricReading collectOnLinux(PerformanceType t) { return PerformanceSystemStats(facts, linuxPerformanceTexts()).collectMetric(t); }
};

TEST_F(Collectors, EveryKindReportsItsOwnTypeAndNeverAnalyzing)
{
    // Uses default facts for every type. No reading may still say analyzing, each keeps the type
    // it was asked for, and each has a non-empty headline; titleOf names the type that fails.
    for (PerformanceType t : kAllPerformanceTypes) {
        const MetricReading r = collect(t);
        EXPECT_EQ(r.type, t);
        EXPECT_NE(r.status, MetricStatus::analyzing);
        EXPECT_FALSE(r.currentValue.isEmpty()) << titleOf(t).toStdString();
    }
}

TEST_F(Collectors, CpuRatingBoundariesAndTexts)
{
    struct Case { double ratio; MetricStatus status; bool canOptimize; };
    // At the tested load ratios, 0.299 rates excellent, 0.30 rates good and 0.60 is already fair.
    // Optimize is allowed only above 0.60, and 0.85 rates poor. The score is always 1 minus the
    // ratio.
    for (const Case& c : {Case{0.299, MetricStatus::excellent, false}, Case{0.30, MetricStatus::good, false},
                          Case{0.60, MetricStatus::fair, false}, Case{0.601, MetricStatus::fair, true},
                          Case{0.85, MetricStatus::poor, true}}) {
        facts.loadRatio = c.ratio;
        const MetricReading r = collect(PerformanceType::cpuOptimize);
        EXPECT_EQ(r.status, c.status) << c.ratio;
        EXPECT_EQ(r.canOptimize, c.canOptimize) << c.ratio;
        EXPECT_DOUBLE_EQ(r.percentageValue, 1.0 - c.ratio);
    }
    // 0.123 is rounded to 12% in the headline and keeps one decimal, 12.3%, in the details. The
    // load-average, macOS and top-process pairs come from the fixture's other facts.
    facts.loadRatio = 0.123;
    facts.processors = 8;
    const MetricReading r = collect(PerformanceType::cpuOptimize);
    EXPECT_EQ(r.currentValue, "12% load");
    EXPECT_EQ(r.details, "CPU load: 12.3% across 8 cores");
    EXPECT_EQ(r.additionalDetails.value("Load Average (1m)"), "0.98");
    EXPECT_EQ(r.additionalDetails.value("Load (5m avg)"), "1.52");
    EXPECT_EQ(r.additionalDetails.value("macOS"), "macOS 14.5.0");
    EXPECT_EQ(r.additionalDetails.value("Top CPU Processes"), "123 WindowServer 12.0");

    // Top-process text made only of whitespace drops the pair, and 300 characters are cut to 120.
    facts.topCPU = "  \n";
    EXPECT_FALSE(collect(PerformanceType::cpuOptimize).additionalDetails.contains("Top CPU Processes"));
    facts.topCPU = QString(300, u'x');
    EXPECT_EQ(collect(PerformanceType::cpuOptimize).additionalDetails.value("Top CPU Processes").size(), 120);
}

TEST_F(Collectors, MemoryBoundariesEmptyTotalAndMissingSwap)
{
    // 750 of 1000 is 75.0%, which rates fair without optimize.
    facts.memory = {750, 1000, "Normal"};
    MetricReading r = collect(PerformanceType::memoryClean);
    EXPECT_EQ(r.status, MetricStatus::fair);
    EXPECT_FALSE(r.canOptimize);
    EXPECT_EQ(r.additionalDetails.value("Usage %"), "75.0%");
    EXPECT_EQ(r.details, "Memory pressure: Normal. Using 75.0% of RAM");

    // A zero total must not be divided by. Used 500 with total 0 rates excellent, free shows 0 B,
    // and empty swap text becomes N/A.
    facts.memory = {500, 0, "Unknown"};
    facts.swap = "";
    r = collect(PerformanceType::memoryClean);
    EXPECT_EQ(r.status, MetricStatus::excellent);
    EXPECT_EQ(r.additionalDetails.value("Swap Used (MB)"), "N/A");
    EXPECT_EQ(r.additionalDetails.value("Free"), "0 B");
    EXPECT_EQ(r.currentValue, "500 B / 0 B");

    // 3 GiB used of 4 GiB, with Critical pressure and 4 GiB installed, gives two findings with the
    // pressure one first. The swap text loses its trailing newline and gains an MB suffix.
    facts.memory = {quint64(3) << 30, quint64(4) << 30, "Critical"};
    facts.physicalMemory = quint64(4) << 30;
    facts.swap = "512.25\n";
    r = collect(PerformanceType::memoryClean);
    EXPECT_EQ(r.additionalDetails.value("Swap Used (MB)"), "512.25 MB");
    EXPECT_EQ(titles(r), QStringList({"Critical Memory Pressure", "Low Total RAM Installed"}));
}

TEST_F(Collectors, StartupScoreFloorAndOptimizeThreshold)
{
    struct Case { int user; double score; bool canOptimize; MetricStatus status; };
    // The score falls by 0.05 for each user agent, starting from 1.0 and stopping at 0.0: 8 gives
    // 0.6, 9 gives 0.55, 14 gives 0.3, and 20 or 35 give 0. Optimize starts at 9 agents.
    for (const Case& c : {Case{0, 1.0, false, MetricStatus::excellent}, Case{8, 0.6, false, MetricStatus::good},
                          Case{9, 0.55, true, MetricStatus::good}, Case{14, 0.3, true, MetricStatus::fair},
                          Case{20, 0.0, true, MetricStatus::poor}, Case{35, 0.0, true, MetricStatus::poor}}) {
        facts.userAgents = c.user;
        const MetricReading r = collect(PerformanceType::startupOptimize);
        EXPECT_NEAR(r.percentageValue, c.score, 1e-9) << c.user;
        EXPECT_EQ(r.canOptimize, c.canOptimize) << c.user;
        EXPECT_EQ(r.status, c.status) << c.user;
    }
    // 35 user agents are left over from the loop, yet the total reads 45, so the total counts more
    // than the user agents.
    EXPECT_EQ(collect(PerformanceType::startupOptimize).additionalDetails.value("Total Background Services"), "45");
}

// The charge level is the headline; health (full-charge ÷ design capacity) drives the rating,
// the condition and the findings, so a healthy battery at low charge is not reported as failing.
TEST_F(Collectors, BatteryIsRatedByHealthNotByCharge)
{
    struct Case {
        const char* name;
        double charge;
        std::optional<double> health;
        MetricStatus status;
        const char* capacity;
        const char* condition;
        QStringList findings;
    };
    // Health of exactly 0.8 gives no finding, while 0.79 gives a degraded one; both rate good with
    // condition Fair. Health of 0.45 is Poor with a critical finding, and unknown health rates
    // fair.
    const std::vector<Case> cases{
        {"healthy at 40% charge", 0.40, 0.95, MetricStatus::excellent, "95%", "Good", {}},
        {"worn at full charge", 1.0, 0.45, MetricStatus::fair, "45%", "Poor", {"Battery Health Critical"}},
        {"health exactly 0.8", 0.5, 0.8, MetricStatus::good, "80%", "Fair", {}},
        {"health 0.79", 0.5, 0.79, MetricStatus::good, "79%", "Fair", {"Degraded Battery Capacity"}},
        {"health unknown", 0.7, std::nullopt, MetricStatus::fair, "Unknown", "Unknown", {}},
    };
    for (const Case& c : cases) {
        // The condition string comes from batteryConditionFor(health), so it always matches the
        // health under test.
        facts.power = {c.charge, false, 120, c.health, batteryConditionFor(c.health)};
        const MetricReading r = collect(PerformanceType::batteryHealth);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.additionalDetails.value("Capacity"), c.capacity) << c.name;
        EXPECT_EQ(r.additionalDetails.value("Health"), c.condition) << c.name;
        EXPECT_EQ(titles(r), c.findings) << c.name;
        // The headline is the charge, not the health: a charge of 0.40 shows 40%.
        EXPECT_EQ(r.currentValue, QString::asprintf("%.0f%%", 100 * c.charge)) << c.name;
        EXPECT_FALSE(r.canOptimize);
    }
    // 950 cycles raise a high-cycle finding even at 0.95 health. The max-capacity text is trimmed
    // of its newline, and Condition reads N/A here.
    facts.power = {0.4, true, 950, 0.95, "Good"};
    facts.batteryMax = "4750\n";
    facts.batteryDesign = "5000\n";
    const MetricReading r = collect(PerformanceType::batteryHealth);
    EXPECT_EQ(r.details, "Battery at 40% — Good (950 cycles)");
    EXPECT_EQ(r.additionalDetails.value("Charging"), "Yes");
    EXPECT_EQ(r.additionalDetails.value("Max Capacity (mAh)"), "4750");
    EXPECT_EQ(r.additionalDetails.value("Condition"), "N/A");
    EXPECT_EQ(titles(r), QStringList{"High Battery Cycle Count"});
}

TEST_F(Collectors, BatteryAbsentGivesTheFixedDesktopReading)
{
    // Default power facts mean no battery: a fixed excellent reading with one Status pair and no
    // findings.
    facts.power = {};
    const MetricReading r = collect(PerformanceType::batteryHealth);
    EXPECT_EQ(r.status, MetricStatus::excellent);
    EXPECT_EQ(r.currentValue, "N/A");
    EXPECT_EQ(r.details, "No battery detected (desktop Mac)");
    EXPECT_EQ(r.additionalDetails, (QMap<QString, QString>{{"Status", "Desktop Mac or not detected"}}));
    EXPECT_TRUE(r.diagnostics.isEmpty());
    // Charging alone is enough for a battery to count as present, so the headline is no longer
    // N/A.
    facts.power.isCharging = true;
    EXPECT_NE(collect(PerformanceType::batteryHealth).currentValue, "N/A");
}

TEST_F(Collectors, NetworkWithoutAndWithManyInterfaces)
{
    // No interfaces rates poor with a single finding.
    facts.interfaces = {};
    MetricReading r = collect(PerformanceType::networkSpeed);
    EXPECT_EQ(r.status, MetricStatus::poor);
    EXPECT_EQ(r.currentValue, "No connection");
    EXPECT_EQ(r.additionalDetails, (QMap<QString, QString>{{"Status", "Disconnected"}}));
    EXPECT_EQ(titles(r), QStringList{"No Network Connection"});

    // With six interfaces every name appears in the details, but only the first five get Interface
    // pairs; these are numbered from 1, so Interface 4 is en3. A utun interface typed VPN sets VPN
    // Active and adds a finding, and empty DNS text reads N/A.
    for (int i = 0; i < 5; ++i)
        facts.interfaces.append({QString("en%1").arg(i), QString("10.0.0.%1").arg(i + 1), "Ethernet/Wi-Fi"});
    facts.interfaces.append({"utun3", "10.8.0.2", "VPN"});
    facts.dns = "";
    r = collect(PerformanceType::networkSpeed);
    EXPECT_EQ(r.status, MetricStatus::good);
    EXPECT_EQ(r.currentValue, "6 interface(s)");
    EXPECT_EQ(r.details, "Active interfaces: en0, en1, en2, en3, en4, utun3");
    EXPECT_EQ(r.additionalDetails.value("Interface 4"), "en3: 10.0.0.4 (Ethernet/Wi-Fi)");
    EXPECT_FALSE(r.additionalDetails.contains("Interface 5"));
    EXPECT_EQ(r.additionalDetails.value("VPN Active"), "Yes");
    EXPECT_EQ(r.additionalDetails.value("DNS Servers"), "N/A");
    EXPECT_EQ(r.additionalDetails.value("Default Gateway"), "192.168.1.1");
    EXPECT_EQ(titles(r), QStringList{"VPN Interface Active"});
}

TEST_F(Collectors, DiskBoundariesDefaultsAndTexts)
{
    const qint64 gib = qint64(1) << 30;
    // 85 GiB used of 100 rates fair with optimize and a low-space finding. On macOS, name, format
    // and device made only of whitespace fall back to Macintosh HD, APFS and N/A. The recommended
    // free space is 15% of the total.
    facts.volume = {100 * gib, 15 * gib, 85 * gib};
    facts.volumeName = facts.volumeFormat = facts.volumeDevice = "\n";
    MetricReading r = collect(PerformanceType::diskIO);
    EXPECT_EQ(r.status, MetricStatus::fair);
    EXPECT_TRUE(r.canOptimize);
    EXPECT_EQ(r.details, "85.0% disk used — 15.00 GB free of 100.00 GB");
    EXPECT_EQ(r.currentValue, "15.00 GB free");
    EXPECT_EQ(r.additionalDetails.value("Volume Name"), "Macintosh HD");
    EXPECT_EQ(r.additionalDetails.value("File System"), "APFS");
    EXPECT_EQ(r.additionalDetails.value("Device"), "N/A");
    EXPECT_EQ(r.additionalDetails.value("Recommended Free"), "≥15% (15 GB)");
    EXPECT_EQ(titles(r), QStringList{"Low Disk Space"});

    // A zero-sized volume must not be divided by: it shows 0.0% used and rates excellent.
    facts.volume = {0, 0, 0};
    r = collect(PerformanceType::diskIO);
    EXPECT_EQ(r.status, MetricStatus::excellent);
    EXPECT_EQ(r.additionalDetails.value("Used %"), "0.0%");
}

TEST_F(Collectors, TemperatureStatesScoresAndThrottling)
{
    struct Case { ThermalState state; const char* text; MetricStatus status; double score; const char* throttling; };
    // Each thermal state maps to a headline, a rating and a fixed score. Optimize is off only for
    // nominal, and throttling shows only for serious and critical. Unknown rates poor on macOS.
    for (const Case& c : {Case{ThermalState::nominal, "Normal", MetricStatus::excellent, 0.95, "No"},
                          Case{ThermalState::fair, "Fair", MetricStatus::good, 0.7, "No"},
                          Case{ThermalState::serious, "Warm", MetricStatus::fair, 0.45, "Yes ⚠️"},
                          Case{ThermalState::critical, "Critical", MetricStatus::poor, 0.2, "Yes ⚠️"},
                          Case{ThermalState::unknown, "Unknown", MetricStatus::poor, 0.2, "No"}}) {
        facts.thermal = c.state;
        const MetricReading r = collect(PerformanceType::temperatureMonitor);
        EXPECT_EQ(r.currentValue, c.text);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_DOUBLE_EQ(r.percentageValue, c.score);
        EXPECT_EQ(r.canOptimize, c.state != ThermalState::nominal) << c.text;
        EXPECT_EQ(r.additionalDetails.value("Throttling Active"), c.throttling) << c.text;
    }
}

TEST_F(Collectors, InventoryReadingsFromTheirRecords)
{
    // No GPUs rates fair with two findings.
    facts.gpus = {};
    MetricReading r = collect(PerformanceType::gpuInfo);
    EXPECT_EQ(r.status, MetricStatus::fair);
    EXPECT_EQ(titles(r), QStringList({"Metal Not Supported", "GPU Model Undetected"}));
    // Two GPUs give seven pairs, with the GPU index in each key counted from 1.
    facts.gpus = {{"Radeon Pro 5500M", "8 GB", true}, {"Intel UHD Graphics 630", "1536 MB", false}};
    r = collect(PerformanceType::gpuInfo);
    EXPECT_EQ(r.additionalDetails.size(), 7);
    EXPECT_EQ(r.additionalDetails.value("GPU 2 Metal"), "Not supported ✗");
    EXPECT_EQ(r.details, "Primary GPU: Radeon Pro 5500M — VRAM: 8 GB");

    // With an empty brand the headline is Apple Silicon, rated excellent, and the base frequency
    // is N/A.
    facts.cpuBrand = "";
    r = collect(PerformanceType::cpuModel);
    EXPECT_EQ(r.currentValue, "Apple Silicon");
    EXPECT_EQ(r.status, MetricStatus::excellent);
    EXPECT_EQ(r.additionalDetails.value("L2 Cache"), "4.0 MB");
    EXPECT_EQ(r.additionalDetails.value("L3 Cache"), "N/A");
    EXPECT_EQ(r.additionalDetails.value("Base Frequency"), "N/A (Apple Silicon)");
    // An Intel brand with 8 physical cores rates good, shows the L2 text as given and reports
    // x86_64 (Intel). With 4 cores it rates fair.
    facts.cpuBrand = "Intel(R) Core(TM) i9-9880H CPU @ 2.30GHz";
    facts.topology = {8, 16, 2.3};
    facts.l2 = "256 KB per core";
    r = collect(PerformanceType::cpuModel);
    EXPECT_EQ(r.status, MetricStatus::good);
    EXPECT_EQ(r.details, "8 physical / 16 logical cores — 2.30 GHz");
    EXPECT_EQ(r.additionalDetails.value("L2 Cache"), "256 KB per core");
    EXPECT_EQ(r.additionalDetails.value("Architecture"), "x86_64 (Intel)");
    facts.topology = {4, 4, 0};
    EXPECT_EQ(collect(PerformanceType::cpuModel).status, MetricStatus::fair);

    // One non-Retina display rates good at 0.75. No display rates fair with no pairs and no
    // findings.
    facts.displays = {{"DELL U2720Q", "3840 x 2160", false, "60 Hz"}};
    r = collect(PerformanceType::displayInfo);
    EXPECT_EQ(r.status, MetricStatus::good);
    EXPECT_DOUBLE_EQ(r.percentageValue, 0.75);
    EXPECT_EQ(r.additionalDetails.value("Display 1 Retina"), "No");
    facts.displays = {};
    r = collect(PerformanceType::displayInfo);
    EXPECT_EQ(r.status, MetricStatus::fair);
    EXPECT_TRUE(r.additionalDetails.isEmpty());
    EXPECT_TRUE(r.diagnostics.isEmpty());

    // Bluetooth off rates fair at 0.4. On with 6 devices rates good at 0.7 without optimize, and 9
    // devices allow optimize.
    facts.bluetooth = {false, 0, "Unknown"};
    r = collect(PerformanceType::bluetoothInfo);
    EXPECT_EQ(r.currentValue, "Off");
    EXPECT_EQ(r.status, MetricStatus::fair);
    EXPECT_DOUBLE_EQ(r.percentageValue, 0.4);
    facts.bluetooth = {true, 6, "X"};
    r = collect(PerformanceType::bluetoothInfo);
    EXPECT_EQ(r.status, MetricStatus::good);
    EXPECT_DOUBLE_EQ(r.percentageValue, 0.7);
    EXPECT_FALSE(r.canOptimize);
    facts.bluetooth = {true, 9, "X"};
    EXPECT_TRUE(collect(PerformanceType::bluetoothInfo).canOptimize);
}

TEST_F(Collectors, StorageRamAndUsbRatingTables)
{
    struct Storage { const char* medium; const char* smart; MetricStatus status; double score; const char* technology; const char* ok; };
    // On macOS, SSD and NVMe get the solid-state label, and any other medium, Unknown included, is
    // labelled Rotational HDD. Only a Verified SMART status reads Yes. Scores are 0.95 for
    // verified SSD, 0.75 for unverified NVMe and 0.5 for the rotational cases.
    for (const Storage& c : {Storage{"SSD", "Verified", MetricStatus::excellent, 0.95, "Solid State (SSD/Flash/NVMe)", "Yes ✓"},
                             Storage{"Unknown", "Verified", MetricStatus::fair, 0.5, "Rotational HDD", "Yes ✓"},
                             Storage{"NVMe", "Unknown", MetricStatus::good, 0.75, "Solid State (SSD/Flash/NVMe)", "Needs attention ⚠️"},
                             Storage{"HDD", "Not Available", MetricStatus::fair, 0.5, "Rotational HDD", "Needs attention ⚠️"}}) {
        facts.storage = {c.medium, "Drive", c.smart};
        const MetricReading r = collect(PerformanceType::storageType);
        EXPECT_EQ(r.status, c.status) << c.medium << "/" << c.smart;
        EXPECT_DOUBLE_EQ(r.percentageValue, c.score);
        EXPECT_EQ(r.additionalDetails.value("Technology"), c.technology);
        EXPECT_EQ(r.additionalDetails.value("SMART OK"), c.ok);
    }
    // Empty protocol text reads N/A.
    facts.storageProtocolText = "";
    EXPECT_EQ(collect(PerformanceType::storageType).additionalDetails.value("Protocol"), "N/A");

    struct Ram { quint64 bytes; const char* type; MetricStatus status; bool canOptimize; const char* bandwidth; };
    // Size sets the rating: one byte under 8 GiB is fair with optimize, exactly 8 GiB is good, and
    // 16 GiB or more is excellent. The bandwidth text follows the module type, and Unknown gives
    // N/A.
    for (const Ram& c : {Ram{quint64(1) << 33, "DDR4", MetricStatus::good, false, "~25–50 GB/s"},
                         Ram{(quint64(1) << 33) - 1, "DDR3", MetricStatus::fair, true, "~12–25 GB/s (older)"},
                         Ram{quint64(1) << 34, "LPDDR5", MetricStatus::excellent, false, "~100+ GB/s (Apple Unified)"},
                         Ram{quint64(1) << 35, "DDR5", MetricStatus::excellent, false, "~50–80 GB/s"},
                         Ram{quint64(1) << 34, "Unknown", MetricStatus::excellent, false, "N/A"}}) {
        facts.physicalMemory = c.bytes;
        facts.modules = {c.type, "3200 MHz", "2 module(s)"};
        const MetricReading r = collect(PerformanceType::ramSpecs);
        EXPECT_EQ(r.status, c.status) << c.type;
        EXPECT_EQ(r.canOptimize, c.canOptimize) << c.type;
        EXPECT_EQ(r.additionalDetails.value("Est. Bandwidth"), c.bandwidth) << c.type;
    }
    // Unified Apple Silicon memory is reported as not upgradeable.
    facts.modules = {"Unified (Apple Silicon)", "N/A", "16 GB"};
    EXPECT_EQ(collect(PerformanceType::ramSpecs).additionalDetails.value("Upgradeable"), "No (soldered)");

    struct Usb { int devices; MetricStatus status; double score; };
    // Device counts of 9, 10 and 20 fall into three bands, scoring 0.9, 0.7 and 0.5.
    for (const Usb& c : {Usb{9, MetricStatus::excellent, 0.9}, Usb{10, MetricStatus::good, 0.7}, Usb{20, MetricStatus::fair, 0.5}}) {
        facts.usb = {c.devices, 2, "s"};
        const MetricReading r = collect(PerformanceType::usbPorts);
        EXPECT_EQ(r.status, c.status) << c.devices;
        EXPECT_DOUBLE_EQ(r.percentageValue, c.score);
    }
    // Speed text longer than 80 characters is cut to 80.
    facts.usbSpeedText = QString(100, u's');
    EXPECT_EQ(collect(PerformanceType::usbPorts).additionalDetails.value("Detected Speeds").size(), 80);
}

// Where the platform rates unknown facts as neutral (Linux), an unknown or absent fact gives no
// finding and no bad rating; the same records on macOS keep the worst-case reading.
TEST_F(Collectors, UnknownAndAbsentFactsAreNeutralWhereThePlatformSaysSo)
{
    struct Case {
        const char* name;
        PerformanceType type;
        std::function<void(FakeSystemFacts&)> set;
        QStringList macFindings;    // the macOS reading of the same records
        QString value;              // the neutral reading's headline
        std::map<QString, QString> pairs;
    };
    // Each case applies the same facts to a macOS fake and a Linux fake. The Linux reading must
    // have no finding, no optimize, no poor rating and a score of at least 0.5, plus the listed
    // headline and pairs. The macOS reading must still contain the listed findings.
    const QList<Case> cases{
        {"unknown temperature", PerformanceType::temperatureMonitor, [](FakeSystemFacts& f) { f.thermal = ThermalState::unknown; }, {},
         "Unknown", {{"Throttling Active", "Unknown"}}},
        {"virtual disk without SMART", PerformanceType::storageType,
         [](FakeSystemFacts& f) { f.storage = {"Virtual disk", "vda", "Not Available"}; }, {"Rotational HDD Detected"}, "Virtual disk",
         {{"SMART OK", "Not Available"}, {"Technology", "Virtual disk"}}},
        {"unknown medium", PerformanceType::storageType, [](FakeSystemFacts& f) { f.storage = {"Unknown", "Unknown", "Not Available"}; },
         {"Rotational HDD Detected"}, "Unknown", {{"Technology", "Unknown"}}},
        {"no display adapter", PerformanceType::gpuInfo, [](FakeSystemFacts& f) { f.gpus.clear(); },
         {"Metal Not Supported", "GPU Model Undetected"}, "No display adapter", {{"Status", "No display adapter"}}},
        {"no Bluetooth adapter", PerformanceType::bluetoothInfo,
         [](FakeSystemFacts& f) { f.bluetooth = {}; f.bluetooth.neutralState = "No adapter"; }, {"Bluetooth Is Off"}, "No adapter",
         {{"State", "No adapter"}}},
        {"Bluetooth state unreadable", PerformanceType::bluetoothInfo,
         [](FakeSystemFacts& f) { f.bluetooth = {}; f.bluetooth.neutralState = "Unknown"; }, {"Bluetooth Is Off"}, "Unknown",
         {{"State", "Unknown"}}},
        {"no display connected", PerformanceType::displayInfo, [](FakeSystemFacts& f) { f.displays.clear(); }, {}, "No display connected",
         {}},
        {"no USB bus", PerformanceType::usbPorts, [](FakeSystemFacts& f) { f.usb = {0, 0, "No USB bus"}; }, {"No USB Controllers Found"},
         "No USB bus", {}},
    };
    for (const Case& c : cases) {
        // Each platform gets its own fake, so one reading cannot see facts changed for the other.
        FakeSystemFacts mac;
        c.set(mac);
        const MetricReading onMac = PerformanceSystemStats(mac, darwinPerformanceTexts()).collectMetric(c.type);

        FakeSystemFacts neutral;
        c.set(neutral);
        const MetricReading r = PerformanceSystemStats(neutral, linuxPerformanceTexts()).collectMetric(c.type);
        EXPECT_TRUE(r.diagnostics.isEmpty()) << c.name << ": " << titles(r).join(", ").toStdString();
        EXPECT_FALSE(r.canOptimize) << c.name;
        EXPECT_NE(r.status, MetricStatus::poor) << c.name;
        EXPECT_GE(r.percentageValue, 0.5) << c.name;
        EXPECT_EQ(r.currentValue, c.value) << c.name;
        for (const auto& [key, value] : c.pairs)
            EXPECT_EQ(r.additionalDetails.value(key), value) << c.name << " " << key.toStdString();

        // Bluetooth's neutral state is a field only the Linux adapter sets; the rest is unchanged
        // on macOS.
        if (c.type != PerformanceType::bluetoothInfo) {
            for (const QString& title : c.macFindings)
                EXPECT_TRUE(titles(onMac).contains(title)) << c.name << ": " << title.toStdString();
        }
    }

    // A real spinning disk stays one, SMART failures stay findings.
    facts.storage = {"Rotational", "WDC WD10EZEX", "Failing"};
    // Linux is neutral only about unknown facts. A rotational disk with failing SMART keeps both
    // findings, the failure first, and still allows optimize.
    const MetricReading hdd = collectOnLinux(PerformanceType::storageType);
    EXPECT_EQ(titles(hdd), QStringList({"SMART Failure Detected", "Rotational HDD Detected"}));
    EXPECT_EQ(hdd.additionalDetails.value("Technology"), "Rotational HDD");
    EXPECT_EQ(hdd.additionalDetails.value("SMART OK"), "Needs attention ⚠️");
    EXPECT_TRUE(hdd.canOptimize);
}

TEST_F(Collectors, LinuxFactsReachTheirPairs)
{
    // CPU use is the busy share; the load figure is the kernel's, uncapped.
    facts.processors = 2;
    // On Linux the 1.0 load ratio does not drive the rating; processor use of 0.052 does. It shows
    // as 5% in the headline and 5.2% in the details and rates excellent, while load1 of 2.56 is
    // printed unchanged.
    facts.loadRatio = 1.0;
    facts.load1 = 2.56;
    facts.processorUse = 0.052;
    MetricReading cpu = collectOnLinux(PerformanceType::cpuOptimize);
    EXPECT_EQ(cpu.additionalDetails.value("Load Average (1m)"), "2.56");
    EXPECT_EQ(cpu.currentValue, "5% busy");
    EXPECT_EQ(cpu.details, "CPU busy: 5.2% across 2 cores");
    EXPECT_EQ(cpu.status, MetricStatus::excellent);
    EXPECT_TRUE(cpu.diagnostics.isEmpty());
    EXPECT_EQ(collectOnLinux(PerformanceType::temperatureMonitor).additionalDetails.value("Current CPU Use"), "5.2%");
    // Unreadable processor time is neither busy nor idle.
    facts.processorUseKnown = false;
    cpu = collectOnLinux(PerformanceType::cpuOptimize);
    EXPECT_EQ(cpu.currentValue, "Unknown");
    EXPECT_FALSE(cpu.canOptimize);
    EXPECT_TRUE(cpu.diagnostics.isEmpty());

    // On Linux an architecture text from the facts is shown as given. When it is cleared, the
    // macOS reading shows x86_64 (Intel) even for this AMD brand.
    facts.cpuBrand = "AMD EPYC";
    facts.architecture = "x86_64 (AMD)";
    EXPECT_EQ(collectOnLinux(PerformanceType::cpuModel).additionalDetails.value("Architecture"), "x86_64 (AMD)");
    facts.architecture.clear();
    EXPECT_EQ(collect(PerformanceType::cpuModel).additionalDetails.value("Architecture"), "x86_64 (Intel)");
    // No rating by vendor: the brand neither lifts nor lowers the rating, and is no finding.
    facts.cpuBrand = "Intel(R) Xeon(R) Gold 6338";
    // 2 cores at 2.0 GHz rate fair with a low-core-count finding, and a Xeon or Apple brand
    // changes neither.
    facts.topology = {2, 2, 2.0};
    const MetricReading xeon = collectOnLinux(PerformanceType::cpuModel);
    EXPECT_EQ(xeon.status, MetricStatus::fair);
    EXPECT_EQ(titles(xeon), QStringList({"Low Core Count"}));
    facts.cpuBrand = "Apple M1 Max";
    EXPECT_EQ(collectOnLinux(PerformanceType::cpuModel).status, MetricStatus::fair);

    // Disk use as df computes it: blocks reserved for root are neither used nor available.
    facts.volume = {100LL << 30, 60LL << 30, 20LL << 30};
    const MetricReading disk = collectOnLinux(PerformanceType::diskIO);
    EXPECT_EQ(disk.additionalDetails.value("Used %"), "25.0%");
    EXPECT_EQ(disk.additionalDetails.value("Used"), "20.00 GB");
    EXPECT_EQ(disk.additionalDetails.value("Free"), "60.00 GB");
    // A nearly full home filesystem rates as its finding says, in MB below a gigabyte.
    facts.volume = {10LL << 30, 6'710'886, (10LL << 30) - 6'710'886};
    const MetricReading full = collectOnLinux(PerformanceType::diskIO);
    EXPECT_EQ(full.status, MetricStatus::poor);
    EXPECT_EQ(full.currentValue, "6.4 MB free");
    ASSERT_EQ(full.diagnostics.size(), 1);
    EXPECT_TRUE(full.diagnostics[0].detail.startsWith("Only 6.4 MB free (99% used).")) << full.diagnostics[0].detail.toStdString();
    EXPECT_EQ(collect(PerformanceType::diskIO).status, MetricStatus::fair) << "the product never rates a disk poor";
    facts.volumeName.clear();
    facts.volumeFormat.clear();
    EXPECT_EQ(collectOnLinux(PerformanceType::diskIO).additionalDetails.value("Volume Name"), "Unknown");
    EXPECT_EQ(collectOnLinux(PerformanceType::diskIO).additionalDetails.value("File System"), "Unknown");

    // Startup counts the places Linux starts programs from.
    facts.userAgents = 9;
    // On Linux, startup reports a user autostart-and-units pair instead of the LaunchAgents pair,
    // and the hint on where to manage them does not mention Login Items.
    const MetricReading startup = collectOnLinux(PerformanceType::startupOptimize);
    EXPECT_EQ(startup.currentValue, "9 at login");
    EXPECT_EQ(startup.additionalDetails.value("User Autostart & Units"), "9");
    EXPECT_FALSE(startup.additionalDetails.contains("User LaunchAgents"));
    EXPECT_FALSE(startup.additionalDetails.value("Manage at").contains("Login Items"));

    facts.power = {};
    const MetricReading battery = collectOnLinux(PerformanceType::batteryHealth);
    // With no battery, Linux uses its own wording that covers virtual machines.
    EXPECT_EQ(battery.details, "No battery detected (desktop or virtual machine)");

    facts.gpus = {{"Intel Corporation UHD Graphics 620", "Shared", true, "i915"}, {"PCI 10de:1c8d", "Shared", false, ""}};
    // On Linux, GPU pairs speak of hardware rendering and carry a driver pair only when the driver
    // text is non-empty. There are no Metal pairs.
    const MetricReading gpu = collectOnLinux(PerformanceType::gpuInfo);
    EXPECT_EQ(gpu.additionalDetails.value("GPU 1 Hardware Rendering"), "Supported ✓");
    EXPECT_EQ(gpu.additionalDetails.value("GPU 1 Driver"), "i915");
    EXPECT_EQ(gpu.additionalDetails.value("GPU 2 Hardware Rendering"), "Not supported ✗");
    EXPECT_FALSE(gpu.additionalDetails.contains("GPU 2 Driver"));
    EXPECT_FALSE(gpu.additionalDetails.contains("GPU 1 Metal"));

    // A panel of unknown size is neither HiDPI nor a low-density finding.
    facts.displays = {{"eDP-1", "1920x1080", false, "N/A", false}, {"DELL U2720Q", "3840x2160", false, "N/A", true}};
    // The display whose fifth field is false shows HiDPI Unknown and gives no finding, so the one
    // finding names the DELL panel.
    const MetricReading display = collectOnLinux(PerformanceType::displayInfo);
    EXPECT_EQ(display.additionalDetails.value("Display 1 HiDPI"), "Unknown");
    EXPECT_EQ(display.additionalDetails.value("Display 2 HiDPI"), "No");
    ASSERT_EQ(display.diagnostics.size(), 1);
    EXPECT_EQ(display.diagnostics[0].detail.left(11), "DELL U2720Q");

    // The memory rule counts installed memory, not what the kernel keeps for itself.
    facts.physicalMemory = quint64(8) << 30;
    facts.memory = {quint64(2) << 30, quint64(7'800) << 20, "Normal"};
    EXPECT_TRUE(collectOnLinux(PerformanceType::memoryClean).diagnostics.isEmpty());
}
