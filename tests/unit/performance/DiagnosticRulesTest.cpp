#include "performance/DiagnosticRules.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace velmora;

namespace {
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
    const std::vector<Case> cases{
        {"cpu 59.9 / 401", rules::cpu(401, 59.9), {"Warning: Unusually High Process Count"}},
        {"cpu 85 / 100", rules::cpu(100, 85), {"Critical: CPU Critically Overloaded"}},
        {"cpu 60 / 400", rules::cpu(400, 60), {"Warning: High CPU Load Detected"}},
        {"cpu 84.9 / 500", rules::cpu(500, 84.9), {"Warning: High CPU Load Detected", "Warning: Unusually High Process Count"}},
        {"memory moderate 0.9 8", rules::memory("Moderate", 8, 0.9), {"Warning: High Memory Usage"}},
        {"memory critical 4", rules::memory("Critical", 4, 0.5), {"Critical: Critical Memory Pressure", "Info: Low Total RAM Installed"}},
        {"memory high 16", rules::memory("High", 16, 0.2), {"Warning: High Memory Usage"}},
        {"memory normal 0.89 7", rules::memory("Normal", 7, 0.89), {"Info: Low Total RAM Installed"}},
        {"startup 9", rules::startup(9), {}},
        {"startup 10", rules::startup(10), {"Warning: Many Launch Agents Present"}},
        {"startup 15", rules::startup(15), {"Critical: Too Many Launch Agents"}},
        {"battery health 0 / 1200", rules::battery(1200, 0.0), {}},
        {"battery health 0.85 / 901", rules::battery(901, 0.85), {"Warning: High Battery Cycle Count"}},
        {"battery health 0.49", rules::battery(10, 0.49), {"Critical: Battery Health Critical"}},
        {"battery health 0.5", rules::battery(10, 0.5), {"Warning: Degraded Battery Capacity"}},
        {"battery health 0.8", rules::battery(900, 0.8), {}},
        {"battery health unknown / 950", rules::battery(950, std::nullopt), {"Warning: High Battery Cycle Count"}},
        {"network none + vpn", rules::network(false, true), {"Critical: No Network Connection", "Info: VPN Interface Active"}},
        {"network ok", rules::network(true, false), {}},
        {"disk 0.95", rules::disk(0.95, 3), {"Critical: Disk Almost Full"}},
        {"disk 0.85", rules::disk(0.85, 30), {"Warning: Low Disk Space"}},
        {"disk 0.849", rules::disk(0.849, 30), {}},
        {"thermal Fair", rules::thermal("Fair"), {}},
        {"thermal Unknown", rules::thermal("Unknown"), {}},
        {"thermal Warm", rules::thermal("Warm"), {"Warning: System Running Warm"}},
        {"thermal Critical", rules::thermal("Critical"), {"Critical: System Thermally Critical"}},
        {"gpu none", rules::gpu(false, "Unknown"), {"Warning: Metal Not Supported", "Info: GPU Model Undetected"}},
        {"gpu unknown gpu with metal", rules::gpu(true, "Unknown GPU"), {"Info: GPU Model Undetected"}},
        {"cpu model intel 2", rules::cpuModel("Intel(R) Core(TM) i5", 2), {"Info: Intel CPU Detected", "Info: Low Core Count"}},
        {"cpu model apple 8", rules::cpuModel("Apple M2", 8), {}},
        {"display 3 retina", rules::display({{"A", true}, {"B", true}, {"C", true}}), {"Info: Multiple Displays Connected"}},
        {"storage unknown/unknown", rules::storage("Unknown", "Unknown", "Unknown"),
         {"Warning: SMART Status Unverified", "Info: Rotational HDD Detected"}},
        {"storage not available", rules::storage("Unknown", "Not Available", "X"), {"Info: Rotational HDD Detected"}},
        {"storage failing nvme", rules::storage("NVMe", "Failing", "X"), {"Critical: SMART Failure Detected"}},
        {"storage verified ssd", rules::storage("SSD", "Verified", "X"), {}},
        {"ram 7 ddr3", rules::ram(7, "DDR3", "1600 MHz"), {"Warning: Insufficient RAM for Modern Workloads", "Info: Older DDR3 RAM Detected"}},
        {"ram 8 ddr4", rules::ram(8, "DDR4", "3200 MHz"), {}},
        {"bluetooth off 9", rules::bluetooth(false, 9), {"Info: Bluetooth Is Off", "Info: Many Paired Bluetooth Devices"}},
        {"bluetooth on 8", rules::bluetooth(true, 8), {}},
        {"usb 25 / 0", rules::usb(25, 0), {"Warning: High USB Device Count", "Info: No USB Controllers Found"}},
        {"usb 20 / 2", rules::usb(20, 2), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(c.found), c.expected) << c.name;
}

TEST(DiagnosticRules, TextsCarryTruncatedPercentagesAndOneDecimal)
{
    const auto cpu = rules::cpu(120, 85.9);
    ASSERT_EQ(cpu.size(), 1);
    EXPECT_EQ(cpu[0].detail, "Load is 85% — the system may become unresponsive. Runaway processes or malware are common causes.");
    EXPECT_EQ(cpu[0].aiPrompt, "My CPU load is at 85% with 120 active processes. This is critically high. What are the most likely causes "
                               "and how should I fix it using your tools?");

    const auto disk = rules::disk(0.9, 12.34);
    ASSERT_EQ(disk.size(), 1);
    EXPECT_EQ(disk[0].detail, "12.3 GB free. Consider freeing space before the system starts throttling.");
    EXPECT_TRUE(disk[0].aiPrompt.startsWith("My disk is 90% full with 12.3 GB free."));

    const auto display = rules::display({{"A", false}, {"B", false}});
    ASSERT_EQ(display.size(), 1);
    EXPECT_EQ(display[0].detail, "A, B is not a Retina display. Text and graphics will appear less sharp compared to Retina screens.");

    const auto battery = rules::battery(412, 0.4377);
    ASSERT_EQ(battery.size(), 1);
    EXPECT_EQ(battery[0].detail, "Battery capacity is below 50% (43%). Replacement is strongly recommended.");
    EXPECT_TRUE(battery[0].aiPrompt.startsWith("My Mac battery is at only 43% health with 412 charge cycles."));

    const auto storage = rules::storage("HDD", "Failing", "WDC WD10");
    EXPECT_EQ(storage[0].detail, "Drive 'WDC WD10' reports a SMART failure (Failing). Back up your data immediately — drive failure may be imminent.");

    const auto memory = rules::memory("High", 16, 0.934);
    EXPECT_EQ(memory[0].detail, "93% of 16 GB RAM is in use. Close unused apps or upgrade RAM.");
}
