/*
 * Checks the fixed tables behind the performance screens: the fourteen kinds with their titles,
 * case names, icons and texts, and metric equality. It also covers each status's label and colour,
 * severity ranking, reference texts looked up by exact title, the macOS and Linux text tables, and
 * byte-size formatting. The Linux table is scanned word by word with macWordsIn, and that scanner
 * is itself checked on one sentence it must flag and one it must pass.
 */
#include "performance/PerformanceSystemStats.h"
#include "performance/PerformanceTypes.h"
#include "performance/darwin/DarwinPerformanceTexts.h"
#include "performance/linux/LinuxPerformanceTexts.h"
#include "MacWords.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(PerformanceType, FourteenKindsInOrderAndTitlesRoundTripExactly)
{
    ASSERT_EQ(kAllPerformanceTypes.size(), 14u);
    EXPECT_EQ(kAllPerformanceTypes.front(), PerformanceType::cpuOptimize);
    EXPECT_EQ(kAllPerformanceTypes.back(), PerformanceType::usbPorts);
    for (PerformanceType t : kAllPerformanceTypes) {
        // Both lookups must invert their names for every kind, so a title or case name that no
        // longer maps back to its kind fails here.
        EXPECT_EQ(performanceTypeFromTitle(titleOf(t)), t);
        EXPECT_EQ(performanceTypeFromCaseName(caseNameOf(t)), t);
        EXPECT_FALSE(iconOf(t).isEmpty());
        EXPECT_FALSE(subtitleOf(t).isEmpty());
        EXPECT_FALSE(measuringTextOf(t).isEmpty());
        EXPECT_FALSE(impactTextOf(t).isEmpty());
    }
    EXPECT_EQ(titleOf(PerformanceType::usbPorts), "USB & Ports");
    EXPECT_EQ(iconOf(PerformanceType::bluetoothInfo), "wave.3.right");
    // Title lookup is exact: a different case or a trailing space finds nothing.
    EXPECT_FALSE(performanceTypeFromTitle(u"cpu usage"));
    EXPECT_FALSE(performanceTypeFromTitle(u"CPU Usage "));
}

TEST(PerformanceTypes, MetricsAreEqualByKindAndStatusesHaveTheirLooks)
{
    // a and b differ in id, status, values and flags but share the kind; c is a copy of a with
    // only the kind changed.
    PerformanceMetric a{QUuid::createUuid(), PerformanceType::diskIO, MetricStatus::poor, "1", "x"};
    PerformanceMetric b{QUuid::createUuid(), PerformanceType::diskIO, MetricStatus::excellent, "2", "y", true, 0.9};
    PerformanceMetric c = a;
    c.type = PerformanceType::networkSpeed;
    // Equality compares the kind alone, so a and b are equal and c is not.
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);

    struct Look { MetricStatus s; const char* label; const char* color; };
    for (const Look& l : {Look{MetricStatus::analyzing, "Analyzing...", "blue"}, Look{MetricStatus::excellent, "Excellent", "green"},
                          Look{MetricStatus::good, "Good", "mint"}, Look{MetricStatus::fair, "Fair", "orange"},
                          Look{MetricStatus::poor, "Poor", "red"}}) {
        EXPECT_EQ(labelOf(l.s), l.label);
        EXPECT_EQ(colorNameOf(l.s), l.color);
    }
}

TEST(DiagnosticSeverity, HighestOfAList)
{
    auto f = [](DiagnosticSeverity s) { return makeFinding(s, "t", "d", "p"); };
    // An empty list ranks as info, the lowest level.
    EXPECT_EQ(highestSeverity({}), DiagnosticSeverity::info);
    EXPECT_EQ(highestSeverity({f(DiagnosticSeverity::info), f(DiagnosticSeverity::warning)}), DiagnosticSeverity::warning);
    // The highest severity wins wherever it sits in the list.
    EXPECT_EQ(highestSeverity({f(DiagnosticSeverity::warning), f(DiagnosticSeverity::critical), f(DiagnosticSeverity::info)}),
              DiagnosticSeverity::critical);
    // Every finding gets a fresh id, even with identical arguments.
    EXPECT_NE(f(DiagnosticSeverity::info).id, f(DiagnosticSeverity::info).id);
}

TEST(ReferenceTexts, ExactTitlesOnly)
{
    const auto usb = referenceTextsFor(u"USB & Ports");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->value("importance"), "Medium - port health affects peripherals and charging");
    EXPECT_EQ(usb->value("ourSolution"), "Our Port Analyzer enumerates all USB devices and bandwidth usage");
    // Passing the macOS table explicitly reads its entry instead of the build's own table.
    EXPECT_EQ(referenceTextsFor(u"CPU Usage", darwinPerformanceTexts())->value("commonIssues"), "Background apps, runaway processes, malware");
    EXPECT_FALSE(referenceTextsFor(u"cpu usage"));
    EXPECT_FALSE(referenceTextsFor(u"CPU Usage "));
    // Every kind's title resolves, so no kind lacks reference texts.
    for (PerformanceType t : kAllPerformanceTypes)
        EXPECT_TRUE(referenceTextsFor(titleOf(t))) << titleOf(t).toStdString();
}

TEST(PlatformTexts, EveryTableFillsEveryKindAndTheProductsWordsStayOnTheMac)
{
    const PerformanceTexts& mac = darwinPerformanceTexts();
    EXPECT_EQ(kindTextsOf(PerformanceType::memoryClean, mac).measuring,
              "We query the Mach VM subsystem (host_statistics64) for wired, active, inactive, and free page counts. Memory pressure "
              "is derived from the wired-page ratio against total physical RAM.");
    EXPECT_EQ(mac.optimizeTip, "💡 Consider optimizing via System Settings or quitting unused apps.");
    EXPECT_EQ(mac.startupManageAt, "System Settings > Login Items");

    for (const PerformanceTexts* t : {&mac, &linuxPerformanceTexts()}) {
        for (const KindTexts& k : t->kinds)
            for (const QString& text : {k.subtitle, k.measuring, k.impact, k.importance, k.commonIssues, k.ourSolution})
                EXPECT_FALSE(text.isEmpty());
        // Only the Linux table leaves a finding out: the rating by processor vendor.
        for (std::size_t i = 0; i < kFindingKindCount; ++i) {
            // The check runs both ways: a missing vendor title in the macOS table fails, and so
            // does any other empty title in either table.
            const bool vendor = i == std::size_t(FindingKind::cpuVendor);
            EXPECT_EQ(t->findings[i].title.isEmpty(), vendor && t != &mac) << i;
        }
    }
    // The build's own table is Linux's here.
    EXPECT_EQ(&platformPerformanceTexts(), &linuxPerformanceTexts());
}

TEST(PlatformTexts, TheLinuxTableSaysNoMacWord)
{
    const PerformanceTexts& t = linuxPerformanceTexts();
    QStringList all;
    // Gathers every kind text, every finding text and each table-wide string; a string not named
    // in this list is not scanned.
    for (const KindTexts& k : t.kinds)
        all << k.subtitle << k.measuring << k.impact << k.importance << k.commonIssues << k.ourSolution;
    for (const FindingText& f : t.findings)
        all << f.title << f.detail << f.aiPrompt;
    all << t.osKey << t.cpuValue << t.cpuDetails << t.cpuLoadKey << t.startupUserKey << t.startupSystemAgentsKey
        << t.startupSystemDaemonsKey << t.startupValue << t.startupDetails << t.startupManageAt << t.noBatteryDetails
        << t.noBatteryStatus << t.cycleLimitKey << t.cycleLimitValue << t.defaultVolumeName << t.defaultFileSystem << t.thermalSource
        << t.graphicsApiKey << t.noAdapterValue << t.noDisplayValue << t.unknownFrequency << t.emptyBrand << t.vendorArchitecture
        << t.otherArchitecture << t.densityKey << t.unifiedBandwidth << t.optimizeTip << t.chatOpening << t.chatClosing;
    for (const QString& text : all)
        EXPECT_EQ(velmora::testing::macWordsIn(text), QStringList()) << text.toStdString();
    // The check itself finds what it looks for.
    EXPECT_EQ(velmora::testing::macWordsIn("Apple rates most Mac batteries; see System Settings"),
              QStringList({"Mac", "Apple", "System Settings"}));
    // Neither "MAC" nor "Machine" matches, so the scan is on whole words with exact case.
    EXPECT_EQ(velmora::testing::macWordsIn("a machine, a MAC address, Machine Check"), QStringList());
}

TEST(FormatByteSize, UnitBoundaries)
{
    struct Case { qint64 bytes; const char* text; };
    // Counts stay in B up to 1023, and each unit switches at 1024 of the one before. So 1048575
    // still reads 1024.0 KB after rounding. GB is the top unit and uses two decimals: 5 TiB shows
    // as 5120.00 GB.
    for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1048575, "1024.0 KB"},
                          Case{1048576, "1.0 MB"}, Case{1073741823, "1024.0 MB"}, Case{1073741824, "1.00 GB"},
                          Case{5LL << 40, "5120.00 GB"}}) {
        EXPECT_EQ(formatByteSize(c.bytes), c.text) << c.bytes;
    }
}
