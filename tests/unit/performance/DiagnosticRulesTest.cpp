/*
 * Checks the diagnostic rules: functions that turn a few measured values and a table of platform
 * texts into an ordered list of findings, each with a severity, a title, a detail and an AI
 * prompt. One table of cases fixes the thresholds and the order of findings by comparing
 * "Severity: Title" lines. Another test pins how numbers are written into details and prompts. A
 * third runs the same rules on the Linux table, whose words and units differ, and the last covers
 * fillText, which fills named placeholders.
 */
#include "performance/DiagnosticRules.h"
#include "performance/darwin/DarwinPerformanceTexts.h"
#include "performance/linux/LinuxPerformanceTexts.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velmora;

namespace {
// The product's own words; the Linux table is checked at the end.
const PerformanceTexts& T = darwinPerformanceTexts();
const PerformanceTexts& L = linuxPerformanceTexts();

// Turns findings into "Severity: Title" lines in the order they are returned, so each comparison
// checks the order as well as the set; rawValueOf gives the severity's text, such as "Warning".
QStringList titles(const rules::Findings& fs)
{
    QStringList out;
    for (const auto& f : fs)
        out << rawValueOf(f.severity) + ": " + f.title;
    return out;
}
} // namespace

TEST(DiagnosticRules, ThresholdsGiveTheListedFindingsInOrder)
{
    struct Case { const char* name; rules::Findings found; QStringList expected; };
    // Worked boundaries from these cases: CPU load warns from 60 and is critical from 85 instead,
    // 59.9 gives no load finding, and more than 400 processes adds a warning after any load
    // finding. Startup warns at 10 agents and is critical from 15. Disk warns from 0.85 full,
    // 0.849 gives nothing and 0.95 is critical. A battery at exactly 0.5 health is degraded while
    // 0.49 is critical. Memory notes low RAM at 7 GB but not at 8. Thermal "Fair" and "Unknown"
    // give nothing.
    const std::vector<Case> cases{
        {"cpu 59.9 / 401", rules::cpu(T, 401, 59.9), {"Warning: Unusually High Process Count"}},
        {"cpu 85 / 100", rules::cpu(T, 100, 85), {"Critical: CPU Critically Overloaded"}},
        {"cpu 60 / 400", rules::cpu(T, 400, 60), {"Warning: High CPU Load Detected"}},
        {"cpu 84.9 / 500", rules::cpu(T, 500, 84.9), {"Warning: High CPU Load Detected", "Warning: Unusually High Process Count"}},
        {"memory moderate 0.9 8", rules::memory(T, "Moderate", 8, 0.9), {"Warning: High Memory Usage"}},
        {"memory critical 4", rules::memory(T, "Critical", 4, 0.5), {"Critical: Critical Memory Pressure", "Info: Low Total RAM Installed"}},
        {"memory high 16", rules::memory(T, "High", 16, 0.2), {"Warning: High Memory Usage"}},
        {"memory normal 0.89 7", rules::memory(T, "Normal", 7, 0.89), {"Info: Low Total RAM Installed"}},
        {"startup 9", rules::startup(T, 9), {}},
        {"startup 10", rules::startup(T, 10), {"Warning: Many Launch Agents Present"}},
        {"startup 15", rules::startup(T, 15), {"Critical: Too Many Launch Agents"}},
        {"battery health 0 / 1200", rules::battery(T, 1200, 0.0), {}},
        {"battery health 0.85 / 901", rules::battery(T, 901, 0.85), {"Warning: High Battery Cycle Count"}},
        {"battery health 0.49", rules::battery(T, 10, 0.49), {"Critical: Battery Health Critical"}},
        {"battery health 0.5", rules::battery(T, 10, 0.5), {"Warning: Degraded Battery Capacity"}},
        {"battery health 0.8", rules::battery(T, 900, 0.8), {}},
        {"battery health unknown / 950", rules::battery(T, 950, std::nullopt), {"Warning: High Battery Cycle Count"}},
        {"network none + vpn", rules::network(T, false, true), {"Critical: No Network Connection", "Info: VPN Interface Active"}},
        {"network ok", rules::network(T, true, false), {}},
        {"disk 0.95", rules::disk(T, 0.95, 3LL << 30), {"Critical: Disk Almost Full"}},
        {"disk 0.85", rules::disk(T, 0.85, 30LL << 30), {"Warning: Low Disk Space"}},
        {"disk 0.849", rules::disk(T, 0.849, 30LL << 30), {}},
        {"thermal Fair", rules::thermal(T, "Fair"), {}},
        {"thermal Unknown", rules::thermal(T, "Unknown"), {}},
        {"thermal Warm", rules::thermal(T, "Warm"), {"Warning: System Running Warm"}},
        {"thermal Critical", rules::thermal(T, "Critical"), {"Critical: System Thermally Critical"}},
        {"gpu none", rules::gpu(T, false, "Unknown"), {"Warning: Metal Not Supported", "Info: GPU Model Undetected"}},
        {"gpu unknown gpu with metal", rules::gpu(T, true, "Unknown GPU"), {"Info: GPU Model Undetected"}},
        {"cpu model intel 2", rules::cpuModel(T, "Intel(R) Core(TM) i5", 2), {"Info: Intel CPU Detected", "Info: Low Core Count"}},
        {"cpu model apple 8", rules::cpuModel(T, "Apple M2", 8), {}},
        {"display 3 retina", rules::display(T, {{"A", true}, {"B", true}, {"C", true}}), {"Info: Multiple Displays Connected"}},
        {"storage unknown/unknown", rules::storage(T, "Unknown", "Unknown", "Unknown"),
         {"Warning: SMART Status Unverified", "Info: Rotational HDD Detected"}},
        {"storage not available", rules::storage(T, "Unknown", "Not Available", "X"), {"Info: Rotational HDD Detected"}},
        {"storage failing nvme", rules::storage(T, "NVMe", "Failing", "X"), {"Critical: SMART Failure Detected"}},
        {"storage verified ssd", rules::storage(T, "SSD", "Verified", "X"), {}},
        {"ram 7 ddr3", rules::ram(T, 7, "DDR3", "1600 MHz"), {"Warning: Insufficient RAM for Modern Workloads", "Info: Older DDR3 RAM Detected"}},
        {"ram 8 ddr4", rules::ram(T, 8, "DDR4", "3200 MHz"), {}},
        {"bluetooth off 9", rules::bluetooth(T, false, 9), {"Info: Bluetooth Is Off", "Info: Many Paired Bluetooth Devices"}},
        {"bluetooth on 8", rules::bluetooth(T, true, 8), {}},
        {"usb 25 / 0", rules::usb(T, 25, 0), {"Warning: High USB Device Count", "Info: No USB Controllers Found"}},
        {"usb 20 / 2", rules::usb(T, 20, 2), {}},
    };
    // The case name marks which comparison failed.
    for (const Case& c : cases)
        EXPECT_EQ(titles(c.found), c.expected) << c.name;
}

TEST(DiagnosticRules, TextsCarryTruncatedPercentagesAndOneDecimal)
{
    // 85.9 is written as "85%", cut rather than rounded, and the prompt also names the process
    // count.
    const auto cpu = rules::cpu(T, 120, 85.9);
    ASSERT_EQ(cpu.size(), 1);
    EXPECT_EQ(cpu[0].detail, "Load is 85% — the system may become unresponsive. Runaway processes or malware are common causes.");
    EXPECT_EQ(cpu[0].aiPrompt, "My CPU load is at 85% with 120 active processes. This is critically high. What are the most likely causes "
                               "and how should I fix it using your tools?");

    // 12.34 GiB free shows as "12.3 GB" with one decimal, and 0.9 full shows as "90%".
    const auto disk = rules::disk(T, 0.9, qint64(12.34 * (1 << 30)));
    ASSERT_EQ(disk.size(), 1);
    EXPECT_EQ(disk[0].detail, "12.3 GB free. Consider freeing space before the system starts throttling.");
    EXPECT_TRUE(disk[0].aiPrompt.startsWith("My disk is 90% full with 12.3 GB free."));

    // Two displays marked false give a single finding that names both, joined with ", ".
    const auto display = rules::display(T, {{"A", false}, {"B", false}});
    ASSERT_EQ(display.size(), 1);
    EXPECT_EQ(display[0].detail, "A, B is not a Retina display. Text and graphics will appear less sharp compared to Retina screens.");

    // A health of 0.4377 shows as 43%, below the 50% named in the text.
    const auto battery = rules::battery(T, 412, 0.4377);
    ASSERT_EQ(battery.size(), 1);
    EXPECT_EQ(battery[0].detail, "Battery capacity is below 50% (43%). Replacement is strongly recommended.");
    EXPECT_TRUE(battery[0].aiPrompt.startsWith("My Mac battery is at only 43% health with 412 charge cycles."));

    const auto storage = rules::storage(T, "HDD", "Failing", "WDC WD10");
    EXPECT_EQ(storage[0].detail, "Drive 'WDC WD10' reports a SMART failure (Failing). Back up your data immediately — drive failure may be imminent.");

    // A share of 0.934 shows as 93%.
    const auto memory = rules::memory(T, "High", 16, 0.934);
    EXPECT_EQ(memory[0].detail, "93% of 16 GB RAM is in use. Close unused apps or upgrade RAM.");
}

TEST(DiagnosticRules, LinuxFindingsSpeakLinuxAndRateNoVendor)
{
    // Same thresholds, Linux words; a processor brand is no finding at all.
    EXPECT_EQ(titles(rules::cpuModel(L, "Intel(R) Xeon(R) CPU", 8)), QStringList());
    EXPECT_EQ(titles(rules::cpuModel(L, "Intel(R) Xeon(R) CPU", 2)), QStringList({"Info: Low Core Count"}));
    EXPECT_EQ(titles(rules::cpu(L, 100, 85)), QStringList({"Critical: CPU Critically Busy"}));

    // A nearly full filesystem names its free space in the unit it has: 6.4 MB, not 0.0 GB.
    const auto full = rules::disk(L, 0.97, 6'710'886);
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].detail.left(36), "Only 6.4 MB free (97% used). Linux n");
    // The Linux text gives two decimals, "12.34 GB", where the macOS table gives "12.3 GB" for the
    // same bytes.
    const auto low = rules::disk(L, 0.9, qint64(12.34 * (1 << 30)));
    ASSERT_EQ(low.size(), 1);
    EXPECT_TRUE(low[0].detail.startsWith("12.34 GB free.")) << low[0].detail.toStdString();

    const auto startup = rules::startup(L, 15);
    ASSERT_EQ(startup.size(), 1);
    // The Linux startup prompt points at systemd user units rather than launch agents.
    EXPECT_TRUE(startup[0].aiPrompt.contains("systemctl --user")) << startup[0].aiPrompt.toStdString();
}

TEST(DiagnosticRules, PlaceholdersFillByNameAndLeaveOtherBracesAlone)
{
    // Filling is a single pass: the value "{a}" put in for {b} is not filled again, the unknown
    // {c} stays as it is, and both {a} are filled.
    EXPECT_EQ(fillText("{a} of {b} {c} {a}", {{"a", "1"}, {"b", "{a}"}}), "1 of {a} {c} 1");
    // A brace that never closes is left untouched.
    EXPECT_EQ(fillText("no closing {brace", {{"brace", "x"}}), "no closing {brace");
}
