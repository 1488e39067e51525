/*
 * Runs the overview view model against three mode view models built over fake collectors and a
 * temporary home. The main test checks that one combined run starts a quick cleaning scan, every
 * protection check and every performance metric, that it ends only when all three parts have
 * reported, and how the findings are ranked and summarised. A Gate held inside the metrics
 * collector keeps the run open, so intermediate state can be observed. spinUntil pumps the Qt
 * event loop so that results sent from worker threads can arrive. Other tests cover results the
 * modes produce on their own, modes created only when a run starts, refusal while cleaning is
 * busy, the CLI's argument check and progress text during a held scan.
 */
#include "FakeSystemFacts.h"
#include "TempHome.h"
#include "cleaning/CleaningViewModel.h"
#include "overview/OverviewViewModel.h"
#include "performance/PerformanceViewModel.h"
#include "platform/linux/LinuxCleaningPaths.h"
#include "protection/ProtectionViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::Gate;
using velmora::testing::TempHome;

namespace {

// Polls done and pumps the event loop for up to 5 ms on each pass, so that queued cross-thread
// results are delivered. It returns false once more than ms milliseconds have passed, and callers
// wrap it in ASSERT_TRUE so a stuck run fails instead of hanging.
bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Builds a real cleaning file system whose Linux paths look up environment names only in the
// temporary home's map, so scans stay inside the temp directory. A name missing from the map
// resolves to nullopt.
std::shared_ptr<CleaningFileSystem> cleanerFor(const TempHome& home)
{
    const auto env = home.environment();
    return std::make_shared<CleaningFileSystem>(
        std::make_shared<LinuxCleaningPaths>([env](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : it->second;
        }));
}

// A machine with something to say in every mode: memory is poor, disk fair and low, one adware
// agent (High) and one open port (Medium), and a few megabytes of cache and trash.
struct Machine {
    TempHome home;
    // While closed, every metric collection blocks here. The destructor opens it, so collector
    // threads still waiting can finish before teardown.
    Gate metricsGate;
    // Incremented on collector threads, hence atomic. Compared with metricsMeasured to show that
    // each metric was collected exactly once.
    std::atomic<int> collected{0};
    std::atomic<int> checked{0};

    std::unique_ptr<CleaningViewModel> cleaning;
    std::unique_ptr<PerformanceViewModel> performance;
    std::unique_ptr<ProtectionViewModel> protection;

    Machine()
    {
        // The three files total 6.8 MB (2.4 + 1.3 + 3.1), the figure that appears in the headline.
        // The first two lie under ~/.cache and the last under Trash.
        home.file(".cache/thumbnails/large/a.png", 2'400'000);
        home.file(".cache/pip/wheel.whl", 1'300'000);
        home.file(".local/share/Trash/files/old.iso", 3'100'000);
        cleaning = std::make_unique<CleaningViewModel>(cleanerFor(home));
        // Every metric type gets a reading that shares the value 91%. Memory is poor with a
        // critical finding, disk I/O is fair with a warning, and every other type is excellent
        // with no findings.
        performance = std::make_unique<PerformanceViewModel>([this](PerformanceType type) {
            metricsGate.wait();
            ++collected;
            MetricReading r;
            r.type = type;
            r.status = type == PerformanceType::memoryClean ? MetricStatus::poor
                     : type == PerformanceType::diskIO      ? MetricStatus::fair
                                                            : MetricStatus::excellent;
            r.currentValue = QStringLiteral("91%");
            if (type == PerformanceType::memoryClean)
                r.diagnostics = {makeFinding(DiagnosticSeverity::critical, "Heavy swapping", "8 GB swapped", "Why is it swapping?")};
            if (type == PerformanceType::diskIO)
                r.diagnostics = {makeFinding(DiagnosticSeverity::warning, "Low Disk Space", "9 GB free", "What fills my disk?")};
            return r;
        });
        // Only adware (High) and network threats (Medium, plus a Low port) report threats. Every
        // other check type returns a result with no threats set.
        protection = std::make_unique<ProtectionViewModel>([this](ProtectionType type) {
            ++checked;
            ProtectionCheckResult r;
            r.type = type;
            if (type == ProtectionType::adwareCheck) {
                r.status = ThreatStatus::high;
                r.threats = {ProtectionThreatEntry::make("com.search.helper", "~/.config/autostart/helper.desktop", ThreatSeverity::high, "Remove the agent")};
            } else if (type == ProtectionType::networkThreats) {
                r.status = ThreatStatus::medium;
                r.threats = {ProtectionThreatEntry::make("Port 23 open", "telnetd", ThreatSeverity::medium, "Close telnet"),
                             ProtectionThreatEntry::make("Port 631", "cupsd", ThreatSeverity::low, "Fine on a desktop")};
            }
            return r;
        });
    }
    ~Machine() { metricsGate.open(); }
};

TEST(OverviewViewModel, CheckEverythingRunsAllThreePartsAndRanksWhatTheyFound)
{
    Machine m;
    OverviewViewModel overview(m.cleaning.get(), m.performance.get(), m.protection.get());
    EXPECT_FALSE(overview.hasResults());
    EXPECT_TRUE(overview.canCheck());

    QSignalSpy finished(&overview, &OverviewViewModel::finished);
    // Closed before the run starts, so no metric can finish until the gate is opened again further
    // down.
    m.metricsGate.close();
    overview.checkEverything();
    EXPECT_TRUE(overview.isChecking());
    EXPECT_FALSE(overview.canCheck());
    EXPECT_TRUE(m.cleaning->isScanning());
    EXPECT_EQ(m.cleaning->currentScanType(), ScanType::quickClean);

    // The checks finish while the metrics are held: the run is not over, and asking again starts nothing.
    ASSERT_TRUE(spinUntil([&] { return overview.checksDone() == 12 && !m.cleaning->isScanning(); }));
    EXPECT_EQ(overview.metricsMeasured(), 0);
    EXPECT_TRUE(overview.isChecking());
    EXPECT_EQ(finished.count(), 0);
    // A second request while checking starts nothing: the protection collector count stays at 12.
    overview.checkEverything();
    EXPECT_EQ(m.checked.load(), 12);

    m.metricsGate.open();
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(overview.isChecking());
    EXPECT_EQ(overview.metricsMeasured(), 14);
    EXPECT_EQ(m.collected.load(), 14);
    EXPECT_EQ(overview.cleaningProgress(), 1.0);
    EXPECT_EQ(overview.cleaningProgressText(), QString("3 items found"));

    const auto& rows = overview.findings();
    // The expected order is the High threat, then poor memory, then the Medium threat, then the
    // fair disk, then the two cleaning targets. The Low port and the excellent metrics produce no
    // row.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].title, QString("Adware Check: com.search.helper"));
    EXPECT_EQ(rows[1].title, QString("Memory Usage: Poor (91%)"));
    EXPECT_EQ(rows[1].chatPrompt, QString("Why is it swapping?"));
    EXPECT_EQ(rows[2].title, QString("Network Threats: Port 23 open"));
    EXPECT_EQ(rows[3].title, QString("Disk I/O: Fair (91%)"));
    EXPECT_EQ(rows[4].mode, OverviewMode::cleaning);
    EXPECT_EQ(rows[4].target, QString("System Cache")); // ~/.cache here
    EXPECT_EQ(rows[5].target, QString("Trash"));
    // The four non-cleaning rows count as needing attention, and 6.8 MB is the sum of the three
    // seeded files.
    EXPECT_EQ(overview.attentionCountValue(), 4);
    EXPECT_EQ(overview.headline(), QString("4 things need attention · 6.8 MB to reclaim · High Risk"));
    EXPECT_TRUE(overview.isComplete());
    EXPECT_TRUE(overview.hasResults());

    // The variant-list form carries display strings: the protection row reads Discuss, while the
    // memory row, which has a chat prompt, reads Ask AI.
    const QVariantMap first = overview.findingsList().first().toMap();
    EXPECT_EQ(first.value("mode").toString(), QString("Protection"));
    EXPECT_EQ(first.value("icon").toString(), QString("shield.fill"));
    EXPECT_EQ(first.value("chatLabel").toString(), QString("Discuss"));
    EXPECT_EQ(overview.findingsList().at(1).toMap().value("chatLabel").toString(), QString("Ask AI"));
}

TEST(OverviewViewModel, FollowsResultsTheModesProduceOnTheirOwn)
{
    Machine m;
    OverviewViewModel overview(m.cleaning.get(), m.performance.get(), m.protection.get());
    // The check runs directly on the protection mode, not through the overview, yet the overview
    // must still pick up its result.
    m.protection->scanCheck(ProtectionType::adwareCheck);
    ASSERT_TRUE(spinUntil([&] { return overview.attentionCountValue() == 1; }));
    EXPECT_FALSE(overview.isChecking());
    // One check of twelve and no scan: the summary says what has not run yet.
    EXPECT_EQ(overview.headline(), QString("1 thing needs attention · Cleaning not checked yet · High Risk (1/12 checks)"));
    EXPECT_FALSE(overview.isComplete());
}

TEST(OverviewViewModel, MissingModeViewModelsAreMadeWhenARunStarts)
{
    Machine m;
    OverviewViewModel overview(nullptr, nullptr, nullptr);
    bool asked = false;
    // checkEverything calls this hook before starting, and here it supplies all three modes. Until
    // then the headline is the not-checked text.
    overview.setEnsureAll([&] {
        asked = true;
        overview.setCleaning(m.cleaning.get());
        overview.setPerformance(m.performance.get());
        overview.setProtection(m.protection.get());
    });
    EXPECT_EQ(overview.headline(), QString("Not checked yet"));
    QSignalSpy finished(&overview, &OverviewViewModel::finished);
    overview.checkEverything();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(overview.attentionCountValue(), 4);
}

TEST(OverviewViewModel, NoRunWhileTheCleaningModeIsBusy)
{
    Machine m;
    OverviewViewModel overview(m.cleaning.get(), m.performance.get(), m.protection.get());
    // A user-started large-files scan makes the overview refuse to run. It neither starts
    // protection checks nor replaces the scan type.
    m.cleaning->startScan(ScanType::largeFiles);
    EXPECT_FALSE(overview.canCheck());
    overview.checkEverything();
    EXPECT_FALSE(overview.isChecking());
    EXPECT_EQ(m.checked.load(), 0);
    EXPECT_EQ(m.cleaning->currentScanType(), ScanType::largeFiles);
    ASSERT_TRUE(spinUntil([&] { return !m.cleaning->isScanning(); }));
    EXPECT_TRUE(overview.canCheck());
}

TEST(OverviewCommand, RejectsUnknownArguments)
{
    QProcess cli;
    // Runs the built CLI, whose path comes from the VELMORA_CLI macro. An unknown flag must give
    // exit code 2 and name the flag on stderr.
    cli.start(QStringLiteral(VELMORA_CLI), {"overview", "--yaml"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_TRUE(cli.readAllStandardError().contains("unknown argument '--yaml'"));
}

} // namespace

namespace {

// Reports one step of a scan with a count of entries looked at, then waits until let go.
class HeldCleaner : public CleaningFileSystem {
public:
    explicit HeldCleaner(std::shared_ptr<CleaningPaths> paths) : CleaningFileSystem(std::move(paths)) {}
    Gate gate;
    // Ignores the scan type and the cancel flag. It reports fractions 0.25 and 0.5 with 1 and then
    // 7 entries looked at, then blocks until the gate opens and returns an empty result.
    ScanResult runScan(ScanType, const ProgressSink& progress, const WarningSink&, const std::atomic<bool>*) const override
    {
        progress({0.25, 1});
        progress({0.5, 7});
        // runScan is const, so the gate is reached through const_cast in order to wait on it.
        const_cast<Gate&>(gate).wait();
        return {};
    }
};

} // namespace

TEST(OverviewViewModel, TheCleaningPartCountsItemsScannedWhileTheScanRuns)
{
    TempHome home;
    const auto env = home.environment();
    auto cleaner = std::make_shared<HeldCleaner>(std::make_shared<LinuxCleaningPaths>(
        [env](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : it->second;
        }));
    // Closed before the run, so the scan stops right after its second progress report.
    cleaner->gate.close();
    CleaningViewModel cleaning(cleaner);
    // Performance and protection are null and no ensure-all hook is set; only the cleaning part is
    // observed.
    OverviewViewModel overview(&cleaning, nullptr, nullptr);
    overview.checkEverything();
    ASSERT_TRUE(spinUntil([&] { return overview.cleaningProgressText() == QString("7 items scanned"); }))
        << overview.cleaningProgressText().toStdString();
    // The later of the two progress reports wins: 0.5 and 7 entries.
    EXPECT_EQ(overview.cleaningProgress(), 0.5);
    cleaner->gate.open();
    ASSERT_TRUE(spinUntil([&] { return !cleaning.isScanning(); }));
    // An empty ScanResult switches the text from items scanned to items found, with a count of
    // zero.
    EXPECT_EQ(overview.cleaningProgressText(), QString("0 items found"));
}
