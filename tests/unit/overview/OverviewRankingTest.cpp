/*
 * Tests rankOverviewFindings, which merges protection threats, performance metrics and reclaimable
 * cleaning space into one ranked list of rows, and attentionCount, which counts the rows that need
 * attention. The parameterised cases compare a whole ranking flattened into "mode/level/target"
 * strings; the named tests check row fields (title, reason, chat prompt, details, kind, bytes),
 * and how many threats of one group fold into one summary row. The threats in the grouping test
 * come from a real ProtectionSystemStats run over faked security facts.
 */
#include "FakeSecurityFacts.h"
#include "overview/OverviewRanking.h"
#include "protection/ProtectionSystemStats.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The remedy text "Remove <name>" later turns up as a row's reason, as in "Remove /usr/bin/xxd".
ProtectionThreatEntry threat(const char* name, ThreatSeverity severity)
{
    return ProtectionThreatEntry::make(name, QStringLiteral("/path/") + name, severity, QStringLiteral("Remove ") + name);
}

// The question "Why <title>?" is what a metric row carries as its chat prompt when this finding is
// its most severe.
DiagnosticFinding finding(DiagnosticSeverity s, const char* title)
{
    return makeFinding(s, title, QStringLiteral("detail of ") + title, QStringLiteral("Why ") + title + u'?');
}

// The fixed value "42%" appears in the metric row's title, for example "Memory Usage: Poor (42%)".
OverviewMetricInput metric(PerformanceType type, MetricStatus status, QList<DiagnosticFinding> findings = {})
{
    return {type, status, QStringLiteral("42%"), QStringLiteral("details"), std::move(findings)};
}

// A row as "<mode>/<level>/<target>" so a whole ranking reads as one list.
std::vector<std::string> shape(const std::vector<OverviewFinding>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back((overviewModeTitle(r.mode) + u'/' + overviewLevelText(r.level) + u'/' + r.target).toStdString());
    return out;
}

// The name becomes the test's name suffix through the lambda at the end of the instantiation, so
// it must stay a valid identifier and be unique.
struct RankingCase {
    const char* name;
    OverviewInputs inputs;
    std::vector<std::string> expected;
    int attention;
};

class OverviewRanking : public ::testing::TestWithParam<RankingCase> {};

TEST_P(OverviewRanking, OrdersRowsAndCountsWhatNeedsAttention)
{
    const RankingCase& c = GetParam();
    const auto rows = rankOverviewFindings(c.inputs);
    EXPECT_EQ(shape(rows), c.expected);
    // The count is checked separately because rows and attention differ: a Low cleaning row is
    // listed but does not count.
    EXPECT_EQ(attentionCount(rows), c.attention);
}

// Decimal gigabytes, matching the "2.4 GB" wording the rows use.
const std::int64_t GB = 1'000'000'000;

// Taken together, the cases show these rules. Low threats, Good or better metrics without
// warnings, and Analyzing metrics give no rows. Rows go High, then Medium, then Low. Within a
// level, protection comes before performance and performance before cleaning. Checks follow a
// fixed check order, not input order: malware comes before USB. Within one check, threats keep
// their own order. A critical finding moves a metric first within its level. Cleaning rows go
// largest first, zero-byte categories are dropped, and the 300 MB category ranks Low while 1 GB
// and larger rank Medium.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverviewRanking,
    ::testing::Values(
        RankingCase{"nothing_measured", {}, {}, 0},
        RankingCase{"healthy_machine_gives_no_rows",
                    {{{ProtectionType::malwareCheck, {threat("old-cert", ThreatSeverity::low)}}},
                     {metric(PerformanceType::cpuOptimize, MetricStatus::excellent), metric(PerformanceType::memoryClean, MetricStatus::good),
                      metric(PerformanceType::diskIO, MetricStatus::analyzing, {finding(DiagnosticSeverity::critical, "stale")})},
                     {}, {}},
                    {},
                    0},
        RankingCase{"high_before_medium_and_protection_before_performance_within_a_level",
                    {{{ProtectionType::networkThreats, {threat("port-23", ThreatSeverity::medium)}}, {ProtectionType::adwareCheck, {threat("toolbar", ThreatSeverity::high)}}},
                     {metric(PerformanceType::memoryClean, MetricStatus::poor, {finding(DiagnosticSeverity::warning, "high usage")}),
                      metric(PerformanceType::cpuOptimize, MetricStatus::fair, {finding(DiagnosticSeverity::warning, "busy")})},
                     {},
                     {}},
                    {"Protection/High/Adware Check", "Performance/High/Memory Usage", "Protection/Medium/Network Threats",
                     "Performance/Medium/CPU Usage"},
                    4},
        // A headless virtual machine: facts the user cannot change and absent devices rate Fair
        // at most, with info findings or none; a Good metric with a warning still counts.
        RankingCase{"only_metrics_with_a_warning_or_worse_give_rows",
                    {{},
                     {metric(PerformanceType::cpuModel, MetricStatus::fair, {finding(DiagnosticSeverity::info, "Low Core Count")}),
                      metric(PerformanceType::gpuInfo, MetricStatus::fair), metric(PerformanceType::displayInfo, MetricStatus::fair),
                      metric(PerformanceType::storageType, MetricStatus::fair, {finding(DiagnosticSeverity::info, "note")}),
                      metric(PerformanceType::bluetoothInfo, MetricStatus::fair), metric(PerformanceType::temperatureMonitor, MetricStatus::fair),
                      metric(PerformanceType::memoryClean, MetricStatus::poor),
                      metric(PerformanceType::cpuOptimize, MetricStatus::good, {finding(DiagnosticSeverity::warning, "many processes")})},
                     {}, {}},
                    {"Performance/Medium/CPU Usage"},
                    1},
        RankingCase{"threats_follow_check_order_then_their_own_order",
                    {{{ProtectionType::usbDevices, {threat("b", ThreatSeverity::high), threat("a", ThreatSeverity::high)}},
                      {ProtectionType::malwareCheck, {threat("z", ThreatSeverity::high)}}},
                     {}, {}, {}},
                    {"Protection/High/Malware Check", "Protection/High/USB Devices", "Protection/High/USB Devices"},
                    3},
        RankingCase{"a_critical_finding_puts_a_metric_first_among_its_level",
                    {{},
                     {metric(PerformanceType::cpuOptimize, MetricStatus::poor, {finding(DiagnosticSeverity::warning, "busy")}),
                      metric(PerformanceType::diskIO, MetricStatus::poor, {finding(DiagnosticSeverity::info, "note"), finding(DiagnosticSeverity::critical, "full")})},
                     {}, {}},
                    {"Performance/High/Disk I/O", "Performance/High/CPU Usage"},
                    2},
        RankingCase{"reclaimable_space_largest_first_and_only_big_categories_need_attention",
                    {{}, {},
                     {{CleanCategory::logs, 300'000'000, 12}, {CleanCategory::userCache, 2 * GB, 40}, {CleanCategory::trash, 0, 0},
                      {CleanCategory::systemCache, GB, 3}},
                     QStringLiteral("Quick Clean")},
                    {"Cleaning/Medium/User Cache", "Cleaning/Medium/System Cache", "Cleaning/Low/Logs"},
                    2},
        RankingCase{"medium_reclaim_ranks_after_medium_risks",
                    {{{ProtectionType::privacyLeaks, {threat("id_rsa", ThreatSeverity::medium)}}},
                     {metric(PerformanceType::batteryHealth, MetricStatus::fair, {finding(DiagnosticSeverity::warning, "degraded")})},
                     {{CleanCategory::downloads, 5 * GB, 2}},
                     {}},
                    {"Protection/Medium/Privacy Leaks", "Performance/Medium/Battery Health", "Cleaning/Medium/Downloads"},
                    3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverviewRankingRows, CarryAOneLineReasonAndTheQuestionOfTheMostSevereFinding)
{
    OverviewInputs in;
    // Line feeds in a threat's name and remedy become spaces, so title and reason each fit on one
    // line.
    in.checks.push_back({ProtectionType::adwareCheck, {ProtectionThreatEntry::make("Toolbar\nHelper", "/p", ThreatSeverity::high, "Remove it\nnow")}});
    in.metrics.push_back(metric(PerformanceType::memoryClean, MetricStatus::poor,
                                {finding(DiagnosticSeverity::info, "cache"), finding(DiagnosticSeverity::critical, "swap storm"),
                                 finding(DiagnosticSeverity::critical, "second")}));
    in.reclaimable.push_back({CleanCategory::userCache, 2'400'000'000, 1});
    in.scanTitle = QStringLiteral("Quick Clean");
    const auto rows = rankOverviewFindings(in);
    // Adware (High) comes first, then Poor memory (High, performance after protection), then the
    // 2.4 GB cache (Medium).
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].title, QString("Adware Check: Toolbar Helper"));
    EXPECT_EQ(rows[0].reason, QString("Remove it now"));
    // Threat rows carry no chat prompt; only metric findings supply one.
    EXPECT_TRUE(rows[0].chatPrompt.isEmpty());
    EXPECT_EQ(rows[0].kind, static_cast<int>(ProtectionType::adwareCheck));

    EXPECT_EQ(rows[1].title, QString("Memory Usage: Poor (42%)"));
    EXPECT_EQ(rows[1].reason, QString("swap storm"));
    EXPECT_EQ(rows[1].chatPrompt, QString("Why swap storm?"));
    EXPECT_EQ(rows[1].kind, static_cast<int>(PerformanceType::memoryClean));
    EXPECT_EQ(rows[1].details, QStringList({"Info: cache", "Critical: swap storm", "Critical: second"}));

    EXPECT_EQ(rows[2].title, QString("User Cache: 2.4 GB to reclaim"));
    EXPECT_EQ(rows[2].reason, QString("1 item found by Quick Clean"));
    EXPECT_EQ(rows[2].bytes, 2'400'000'000);
    // Cleaning rows have no check or metric kind, so kind is -1.
    EXPECT_EQ(rows[2].kind, -1);
}

// A check's many findings of one kind, as its rules make them, give one row naming the count and
// the first few; the check itself still lists them one by one.
TEST(OverviewRankingRows, ManyFindingsOfOneKindShareARow)
{
    velmora::testing::FakeSecurityFacts facts;
    facts.wording = &linuxSecurityTexts();
    facts.coverage = SystemFileCoverage{true, 49416, 49416, 0, false, false};
    // There are 57 changed files from one package, well above the ten entries the check lists.
    for (int i = 0; i < 57; ++i)
        facts.changedFiles << ChangedSystemFile{{QString("/usr/lib/node_modules/npm/lib/file-%1.js").arg(i), {}}, "nodejs"};
    for (int i = 0; i < 4; ++i)
        facts.setIDBinaries << QString("/usr/local/libexec/helper-%1").arg(i);
    ProtectionSystemStats stats(facts);
    const ProtectionCheckResult integrity = stats.systemIntegrityCheck();
    const ProtectionCheckResult suspicious = stats.suspiciousFilesCheck();
    // Only ten entries reach the ranking, yet the row below names 57, so the count is not the
    // number of entries passed in.
    ASSERT_EQ(integrity.threats.size(), 10);  // the check lists the first ten files

    OverviewInputs in;
    in.checks.push_back({ProtectionType::systemIntegrity, integrity.threats});
    in.checks.push_back({ProtectionType::suspiciousFiles, suspicious.threats});
    in.checks.push_back({ProtectionType::usbDevices, {threat("keyboard", ThreatSeverity::high)}});
    const auto rows = rankOverviewFindings(in);
    // Both High rows follow check order, USB Devices before System Integrity, and the set-ID row
    // ranks Medium.
    EXPECT_EQ(shape(rows), (std::vector<std::string>{"Protection/High/USB Devices", "Protection/High/System Integrity",
                                                     "Protection/Medium/Suspicious Files"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].title, QString("System Integrity: 57 changed packaged files"));
    // The reason names the first three entries, then the rest as a count: 57 - 3 = 54.
    EXPECT_EQ(rows[1].reason, QString("/usr/lib/node_modules/npm/lib/file-0.js, /usr/lib/node_modules/npm/lib/file-1.js, "
                                      "/usr/lib/node_modules/npm/lib/file-2.js and 54 more"));
    EXPECT_EQ(rows[1].target, QString("System Integrity"));  // where the full list stays
    EXPECT_EQ(rows[1].kind, static_cast<int>(ProtectionType::systemIntegrity));
    EXPECT_EQ(rows[2].title, QString("Suspicious Files: 4 set-ID files"));
    // Four set-ID files give three names and "1 more".
    EXPECT_EQ(rows[2].reason, QString("helper-0, helper-1, helper-2 and 1 more"));
    // Each summary row counts once toward attention, however many findings it folds in.
    EXPECT_EQ(attentionCount(rows), 3);

    // One finding of a kind keeps its own row; findings of one kind at two levels are two rows.
    OverviewInputs few;
    ProtectionThreatEntry changed = threat("/usr/bin/xxd", ThreatSeverity::high);
    changed.group = QStringLiteral("changed packaged files");
    ProtectionThreatEntry temporary = threat("helper", ThreatSeverity::high);
    temporary.group = QStringLiteral("set-ID files");
    ProtectionThreatEntry local = threat("tool", ThreatSeverity::medium);
    local.group = temporary.group;
    few.checks.push_back({ProtectionType::systemIntegrity, {changed}});
    few.checks.push_back({ProtectionType::suspiciousFiles, {temporary, local}});
    const auto single = rankOverviewFindings(few);
    ASSERT_EQ(single.size(), 3u);
    // The two set-ID entries differ in level, so they stay apart: helper is High, tool is Medium.
    // Within High, Suspicious Files comes before System Integrity in check order.
    EXPECT_EQ(single[0].title, QString("Suspicious Files: helper"));
    EXPECT_EQ(single[1].title, QString("System Integrity: /usr/bin/xxd"));
    // A group with a single entry keeps the entry's own title and remedy instead of a count.
    EXPECT_EQ(single[1].reason, QString("Remove /usr/bin/xxd"));
    EXPECT_EQ(single[2].title, QString("Suspicious Files: tool"));
}

TEST(OverviewRankingRows, AttentionTextCountsInEnglish)
{
    // Zero reads as "Nothing", one as singular, and every larger count as plural.
    EXPECT_EQ(attentionText(0), QString("Nothing needs attention"));
    EXPECT_EQ(attentionText(1), QString("1 thing needs attention"));
    EXPECT_EQ(attentionText(3), QString("3 things need attention"));
}

} // namespace
