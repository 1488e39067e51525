// The Performance mode on screen, on fake machine facts so every reading and finding is known.

#include "FakeSystemFacts.h"
#include "WindowHarness.h"
#include "performance/PerformanceViewModel.h"
#include "performance/linux/LinuxPerformanceTexts.h"

#include <QAccessible>
#include <QColor>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QQuickItem>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace velmora;
using velmora::testing::FakeSystemFacts;
using velmora::testing::WindowHarness;

namespace {

// Expected colours, compared exactly with each label's QML `color` property: kGreen and kRed mark
// good and bad detail values, kOrange marks needs-attention values and the summary when the worst
// rating is orange, and kPrimary is the plain value colour.
const QColor kGreen("#30D158");
const QColor kOrange("#FF9F0A");
const QColor kRed("#FF453A");
const QColor kPrimary("#FFFFFF");

// Fixture that builds a window on fake readings, counts every measurement and opens the
// Performance mode. Each test starts only after all 14 kinds have a rating and nothing is
// scanning.
class PerformanceScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held by shared pointer so the measure lambda and the test body share one object. Changes
        // a test makes later, such as a new loadRatio or a closed gate, reach the next
        // measurement.
        facts = std::make_shared<FakeSystemFacts>();
        // CPU: 65 % busy and 450 processes → two warnings and the tip line.
        facts->loadRatio = 0.65;
        facts->processes = 450;
        // Temperature: warm → one warning and "Yes ⚠️".
        facts->thermal = ThermalState::serious;
        // Storage: unverified SMART on an SSD → "Needs attention ⚠️" and one warning.
        facts->storage = {"SSD", "APPLE SSD AP0512Z", "Unknown"};
        // GPU: an adapter with hardware rendering and one without → "Supported ✓" and "Not supported ✗".
        facts->gpus = {{"Apple M2", "Shared", true}, {"Intel Iris Plus", "1536 MB", false}};

        // This computer for the other modes; the readings come from the fake facts.
        Machine::Ports machine = Machine::thisComputer(AfterChecks::processStaysOpen);
        machine.system = nullptr;
        // Copies of both shared pointers keep the facts and the counter alive as long as the
        // machine does. Each call counts first and then builds a PerformanceSystemStats from the
        // facts as they are at that moment. A re-scan after the facts change therefore reports the
        // new values, and `calls` says how many kinds were measured.
        machine.measure = [f = facts, c = calls](PerformanceType t) {
            ++*c;
            return PerformanceSystemStats(*f).collectMetric(t);
        };
        harness = std::make_unique<WindowHarness>(std::move(machine));
        // The order matters: the mode button must be clicked before the main view exists, and
        // `viewModel()` can read nothing until that view is found.
        ASSERT_TRUE(harness->click("modePickerButton_Performance"));
        ASSERT_TRUE(WindowHarness::waitFor([&] { return harness->item("performanceMainView") != nullptr; }));
        // The first opening measures every kind.
        ASSERT_TRUE(WindowHarness::waitFor([&] { return allRated(); }, 10000));
        WindowHarness::settle(100);
    }

    // A test may end with a collector blocked on a closed gate, so both gates are opened before
    // waiting for the scan to finish. The wait's result is ignored, so teardown goes on and
    // destroys the window even if scanning never clears within two seconds.
    void TearDown() override
    {
        facts->cpuGate.open();
        facts->gpuGate.open();
        WindowHarness::waitFor([&] { return scanning().isEmpty(); }, 2000);
        harness.reset();
    }

    // These helpers look the view model up again on every call rather than caching it.
    // `scanning()` returns an empty string when there is no view model, so a wait for "no scan"
    // also ends once the view is gone.
    QObject* viewModel() { return QQmlProperty::read(harness->find("performanceMainView"), "viewModel").value<QObject*>(); }
    PerformanceMetric chatMetric() { return viewModel()->property("selectedMetricForChat").value<PerformanceMetric>(); }
    QString scanning() { return viewModel() ? viewModel()->property("currentlyScanningType").toString() : QString(); }
    QString text(const QString& name) { return QQmlProperty::read(harness->find(name), "text").toString(); }
    QColor color(const QString& name) { return QQmlProperty::read(harness->find(name), "color").value<QColor>(); }
    bool visible(const QString& name)
    {
        QQuickItem* i = harness->item(name);
        return i && i->isVisible();
    }
    // True only when the model reports 14 metrics, no kind is scanning and no metric still has the
    // "analyzing" status. A half-finished first pass fails on whichever of those it trips first.
    bool allRated()
    {
        auto* vm = qobject_cast<PerformanceViewModel*>(viewModel());
        if (!vm || vm->property("metricCount").toInt() != 14 || !scanning().isEmpty())
            return false;
        for (const PerformanceMetric& m : vm->metricsByType()) {
            if (m.statusName() == "analyzing")
                return false;
        }
        return true;
    }
    // Needs all three at once: the kind has left "analyzing", its metric is valid, and no scan is
    // running. With no view model, a default PerformanceMetric stands in and the check keeps
    // waiting. It uses waitFor's default timeout.
    bool waitRated(const QString& type)
    {
        return WindowHarness::waitFor([&] {
            auto* vm = qobject_cast<PerformanceViewModel*>(viewModel());
            const PerformanceMetric metric = vm ? vm->metricFor(type) : PerformanceMetric();
            return metric.statusName() != "analyzing" && metric.isValid() && scanning().isEmpty();
        });
    }

    // Every visible item with this name below the window's content, in tree order.
    QList<QQuickItem*> visibleItems(const QString& name)
    {
        // Walks every descendant, including those under hidden parents. QQuickItem::isVisible
        // reports effective visibility, so items inside a hidden subtree are still left out.
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* node) {
            if (node->objectName() == name && node->isVisible())
                out.append(node);
            for (QQuickItem* child : node->childItems())
                walk(child);
        };
        walk(harness->window()->contentItem());
        return out;
    }

    std::shared_ptr<FakeSystemFacts> facts;
    // Created at member initialisation, before SetUp, so the measure lambda can capture it. Tests
    // read it to count measurements: 14 per full pass.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<WindowHarness> harness;
};

} // namespace

TEST_F(PerformanceScreen, FirstOpenMeasuresEveryKindAndTheSummaryTakesTheWorstColour)
{
    EXPECT_EQ(text("performanceSummaryTitle"), "System Performance");
    // Measuring each kind once on opening gives exactly 14 calls. A second call for any kind would
    // fail this.
    EXPECT_EQ(calls->load(), 14) << "opening the mode measures each kind once";
    // Only the shape is fixed here, because how many of the 14 kinds rate Excellent depends on the
    // fake defaults as well as the values set in SetUp.
    EXPECT_TRUE(QRegularExpression("^[0-9]+/14 Excellent$").match(text("performanceExcellentSummary")).hasMatch())
        << text("performanceExcellentSummary").toStdString();
    for (const char* kind : {"CPU Usage", "Temperature", "USB & Ports"})
        EXPECT_TRUE(visible(QString("categoryDot_") + kind)) << kind;
    // Fake facts rate the CPU "Fair" and the storage "needs attention": never green.
    const QStringList rank{"green", "blue", "yellow", "orange", "red"};
    int worst = -1;
    for (const PerformanceMetric& m : qobject_cast<PerformanceViewModel*>(viewModel())->metricsByType())
        worst = std::max(worst, int(rank.indexOf(m.statusColor())));
    ASSERT_GE(worst, 2);
    // The summary takes the colour of the worst rating. For example, if the storage metric is
    // orange and nothing is red, worst is 3 and the summary must be kOrange; at index 2 the
    // summary is yellow.
    const QColor expected = worst == 4 ? kRed : worst == 3 ? kOrange : QColor("#FFD60A");
    EXPECT_EQ(color("performanceExcellentSummary"), expected);
    harness->screenshot("performance-first-display");

    // "Measure all" measures all fourteen again.
    ASSERT_TRUE(harness->click("measureAllButton"));
    // "Measure all" adds another 14 calls on top of the first pass's 14, giving 28, and every kind
    // must be rated again.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return calls->load() == 28 && allRated(); }, 10000));
}

TEST_F(PerformanceScreen, ScannedKindShowsValueBadgeSortedPairsTipAndFindings)
{
    // CPU Usage is the kind shown without any click, so its results are on screen as soon as it is
    // rated.
    ASSERT_TRUE(waitRated("CPU Usage"));
    WindowHarness::settle(100);

    // The 0.65 load ratio appears rounded as "65% busy" and with one decimal in the details. The
    // core count comes from the fake's defaults, since SetUp does not set it.
    EXPECT_EQ(text("currentValueText"), "65% busy");
    EXPECT_EQ(text("statusBadgeText"), "Fair");
    EXPECT_EQ(text("detailsText"), "CPU busy: 65.0% across 8 cores");
    EXPECT_TRUE(visible("tipLine"));
    EXPECT_EQ(text("tipLine"), linuxPerformanceTexts().optimizeTip);
    EXPECT_EQ(text("pairValue_Active Processes"), "450");
    EXPECT_TRUE(visible("categoryDot_CPU Usage"));
    // A screen reader hears the rating and the reading on the kind's button too.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(harness->item("categoryButton_CPU Usage"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Description), "Fair, 65% busy");

    // Pairs are listed by key in ascending order.
    const QStringList keys{"Active Processes", "CPU Cores", "Load (5m avg)", "Load Average (1m)", "OS", "Top CPU Processes", "Uptime"};
    qreal previous = -1;
    for (const QString& key : keys) {
        QQuickItem* k = harness->item("pairKey_" + key);
        ASSERT_NE(k, nullptr) << key.toStdString();
        const qreal y = k->mapToScene(QPointF(0, 0)).y();
        EXPECT_GT(y, previous) << key.toStdString();
        previous = y;
    }

    // 65% busy and 450 processes each raise one warning, in this order: high CPU first, then
    // process count.
    EXPECT_EQ(text("diagnosticsHeaderText"), "Diagnostics (2 findings)");
    const QList<QQuickItem*> rows = visibleItems("findingRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(QQmlProperty::read(rows[0], "finding").value<DiagnosticFinding>().title, "High CPU Use Detected");
    EXPECT_EQ(QQmlProperty::read(rows[1], "finding").value<DiagnosticFinding>().title, "Unusually High Process Count");
    EXPECT_EQ(text("severityBadgeText"), "WARNING");
    harness->screenshot("performance-cpu-measured");
}

TEST_F(PerformanceScreen, OneFindingIsSingularAndTheHeaderCollapsesAndExpands)
{
    // Temperature is set to "serious" in SetUp, which yields the single warning that tests the
    // singular "finding".
    ASSERT_TRUE(harness->click("categoryButton_Temperature"));
    ASSERT_TRUE(waitRated("Temperature"));
    WindowHarness::settle(100);
    EXPECT_EQ(text("diagnosticsHeaderText"), "Diagnostics (1 finding)");
    EXPECT_EQ(text("currentValueText"), "Warm");
    EXPECT_TRUE(visible("tipLine"));
    QQuickItem* body = harness->item("diagnosticsBody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(visibleItems("findingRow").size(), 1);
    EXPECT_EQ(QQmlProperty::read(harness->find("diagnosticsChevron"), "symbol").toString(), "chevron.up");

    // Collapsing hides the body and its rows and flips the chevron. The count in the header stays
    // as it was.
    ASSERT_TRUE(harness->click("diagnosticsHeader"));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return !body->isVisible(); }, 2000));
    EXPECT_TRUE(visibleItems("findingRow").isEmpty());
    EXPECT_EQ(QQmlProperty::read(harness->find("diagnosticsChevron"), "symbol").toString(), "chevron.down");
    EXPECT_EQ(text("diagnosticsHeaderText"), "Diagnostics (1 finding)");
    harness->screenshot("performance-diagnostics-collapsed");

    ASSERT_TRUE(harness->click("diagnosticsHeader"));
    // Height above 20 means the body has laid out again after expanding, not only become visible.
    EXPECT_TRUE(WindowHarness::waitFor([&] { return body->isVisible() && body->height() > 20; }, 2000));
    EXPECT_EQ(visibleItems("findingRow").size(), 1);
    harness->screenshot("performance-temperature-expanded");
}

TEST_F(PerformanceScreen, DetailValuesAreColouredByTheirMark)
{
    ASSERT_TRUE(harness->click("categoryButton_Storage Type"));
    ASSERT_TRUE(waitRated("Storage Type"));
    WindowHarness::settle(100);
    // Unknown SMART on an SSD gives the warning mark, shown in orange. A value without a mark,
    // such as Drive Type, keeps the primary colour.
    EXPECT_EQ(text("pairValue_SMART OK"), "Needs attention ⚠️");
    EXPECT_EQ(color("pairValue_SMART OK"), kOrange);
    EXPECT_EQ(color("pairValue_Drive Type"), kPrimary);
    harness->screenshot("performance-storage-needs-attention");

    ASSERT_TRUE(harness->click("categoryButton_GPU Info"));
    ASSERT_TRUE(waitRated("GPU Info"));
    WindowHarness::settle(100);
    // GPU pairs are numbered in the order the fake lists the adapters. The first supports hardware
    // rendering and gets the green tick; the second gets the red cross.
    EXPECT_EQ(text("pairValue_GPU 1 Hardware Rendering"), "Supported ✓");
    EXPECT_EQ(color("pairValue_GPU 1 Hardware Rendering"), kGreen);
    EXPECT_EQ(text("pairValue_GPU 2 Hardware Rendering"), "Not supported ✗");
    EXPECT_EQ(color("pairValue_GPU 2 Hardware Rendering"), kRed);
    // The GPU kind has no findings and no tip, so both sections are hidden rather than left empty.
    EXPECT_FALSE(visible("diagnosticsSection"));
    EXPECT_FALSE(visible("tipLine"));
    harness->screenshot("performance-gpu-marks");

    // Back to storage: already measured, so no new measurement starts.
    const int before = calls->load();
    ASSERT_TRUE(harness->click("categoryButton_Storage Type"));
    WindowHarness::settle(100);
    EXPECT_EQ(calls->load(), before);
    EXPECT_TRUE(scanning().isEmpty());
}

TEST_F(PerformanceScreen, RescanKeepsOldPairsAndFindingsUntilTheNewReadingArrives)
{
    ASSERT_TRUE(waitRated("CPU Usage"));
    // The count is saved now to check later that it grew by exactly one.
    const int excellentBefore = viewModel()->property("excellentCount").toInt();

    // Closing the gate holds the CPU collector mid-measurement, so the in-progress screen can be
    // checked. The new values take effect only for this re-scan.
    facts->cpuGate.close();
    facts->loadRatio = 0.1;
    facts->processes = 120;
    ASSERT_TRUE(harness->click("rescanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return scanning() == "CPU Usage"; }));
    WindowHarness::settle(100);
    EXPECT_TRUE(visible("analyzingText"));
    EXPECT_FALSE(visible("currentValueText"));
    EXPECT_EQ(text("rescanLabel"), "Scanning...");
    EXPECT_TRUE(visible("categorySpinner_CPU Usage"));
    // While the re-scan runs, the old reading's pairs and its two findings stay on screen. Only
    // the value text gives way to the analyzing text.
    EXPECT_EQ(text("pairValue_Active Processes"), "450");
    EXPECT_EQ(text("diagnosticsHeaderText"), "Diagnostics (2 findings)");
    harness->screenshot("performance-rescan-in-progress");

    facts->cpuGate.open();
    ASSERT_TRUE(waitRated("CPU Usage"));
    WindowHarness::settle(100);
    EXPECT_EQ(text("pairValue_Active Processes"), "120");
    EXPECT_EQ(text("currentValueText"), "10% busy");
    EXPECT_EQ(text("statusBadgeText"), "Excellent");
    EXPECT_FALSE(visible("diagnosticsSection"));
    EXPECT_FALSE(visible("tipLine"));
    EXPECT_EQ(text("rescanLabel"), "Re-scan");
    // CPU moved from Fair to Excellent, and no other kind was measured again, so the Excellent
    // count grows by one.
    EXPECT_EQ(text("performanceExcellentSummary"), QString("%1/14 Excellent").arg(excellentBefore + 1));
}

TEST_F(PerformanceScreen, TwoSlowKindsAtOnceKeepTheWindowLiveAndShowTheLatestSpinner)
{
    // Both gates are closed so the CPU and GPU scans overlap: CPU is re-scanned first, then GPU is
    // selected and re-scanned.
    facts->cpuGate.close();
    facts->gpuGate.close();
    ASSERT_TRUE(harness->click("rescanButton"));
    ASSERT_TRUE(harness->click("categoryButton_GPU Info"));
    ASSERT_TRUE(harness->click("rescanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return scanning() == "GPU Info"; }));
    EXPECT_TRUE(visible("categorySpinner_GPU Info"));
    EXPECT_FALSE(visible("categorySpinner_CPU Usage"));
    EXPECT_EQ(text("analyzingText"), "Scanning...");

    // The window keeps answering while both collectors wait.
    ASSERT_TRUE(harness->click("categoryButton_CPU Usage"));
    EXPECT_EQ(QQmlProperty::read(harness->find("performanceMainView"), "selectedTitle").toString(), "CPU Usage");
    harness->screenshot("performance-two-kinds-scanning");

    facts->cpuGate.open();
    // With CPU selected, its value reappears once the CPU gate opens. The GPU scan started later
    // must still be the one reported as scanning.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("currentValueText"); }));
    EXPECT_EQ(scanning(), "GPU Info") << "the earlier kind must not clear the later one";
    EXPECT_TRUE(visible("categorySpinner_GPU Info"));

    facts->gpuGate.open();
    ASSERT_TRUE(waitRated("GPU Info"));
    EXPECT_FALSE(visible("categorySpinner_GPU Info"));
    EXPECT_TRUE(visible("categoryDot_GPU Info"));
}

TEST_F(PerformanceScreen, DiscussAndAskAIOpenTheSheetAboutTheMetricAndClosingClearsBoth)
{
    ASSERT_TRUE(waitRated("CPU Usage"));
    WindowHarness::settle(100);
    QObject* view = harness->find("performanceMainView");

    // Ask AI opens the sheet with a prompt built from the CPU reading and makes CPU Usage the
    // metric for chat.
    ASSERT_TRUE(harness->click("askAIButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(harness->find("performanceChatSheet"), "opened").toBool(); }));
    EXPECT_TRUE(QQmlProperty::read(view, "showPerformanceChatSheet").toBool());
    EXPECT_TRUE(QQmlProperty::read(view, "pendingDiagnosticPrompt").toString().startsWith("My CPU is 65% busy with 450 processes running."));
    EXPECT_EQ(chatMetric().title(), "CPU Usage");
    EXPECT_EQ(color("discussButton"), QColor("#BF5AF2")) << "Discuss is filled while chatting";
    harness->screenshot("performance-ask-ai-sheet");

    ASSERT_TRUE(harness->click("chatCloseButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !QQmlProperty::read(view, "showPerformanceChatSheet").toBool(); }));
    // Closing clears both the pending prompt and the chat metric.
    EXPECT_TRUE(QQmlProperty::read(view, "pendingDiagnosticPrompt").isNull());
    EXPECT_FALSE(chatMetric().isValid());

    // Discuss opens the same sheet on the same metric but sets no prompt.
    ASSERT_TRUE(harness->click("discussButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(view, "showPerformanceChatSheet").toBool(); }));
    EXPECT_TRUE(QQmlProperty::read(view, "pendingDiagnosticPrompt").isNull());
    EXPECT_EQ(chatMetric().title(), "CPU Usage");
    ASSERT_TRUE(harness->click("chatCloseButton"));
}

// Runs on the real machine with no fakes, so the values are unknown and the waits are long: 30 s
// for all 14 kinds and 20 s for the CPU rating. Only the shapes of the values are checked.
TEST(PerformanceOnThisMachine, KindsMeasureThisMachineThroughItsOwnAdapter)
{
    WindowHarness harness;
    ASSERT_TRUE(harness.click("modePickerButton_Performance"));
    QObject* view = harness.find("performanceMainView");
    ASSERT_NE(view, nullptr);
    QObject* vm = QQmlProperty::read(view, "viewModel").value<QObject*>();
    ASSERT_NE(vm, nullptr);
    // Opening the mode measures every kind of this machine.
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        return vm->property("currentlyScanningType").toString().isEmpty() && vm->property("metricCount").toInt() == 14;
    }, 30000));
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        const PerformanceMetric m = qobject_cast<PerformanceViewModel*>(vm)->metricFor("CPU Usage");
        return m.statusName() != "analyzing";
    }, 20000));
    ASSERT_TRUE(harness.click("categoryButton_Memory Usage"));
    WindowHarness::settle(100);
    // The memory value contains " / " between its two figures, whatever they are.
    EXPECT_TRUE(QQmlProperty::read(harness.find("currentValueText"), "text").toString().contains(" / "));
    EXPECT_FALSE(QQmlProperty::read(harness.find("pairValue_Total RAM"), "text").toString().isEmpty());
    harness.screenshot("performance-this-machine-memory");
}
