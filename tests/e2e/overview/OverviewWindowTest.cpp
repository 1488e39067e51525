/*
 * Drives the whole application window end to end against a temporary home directory and fake
 * system counters, covering the Overview mode's combined check, its jumps into other modes, the
 * cleaning size map, live performance sampling and the headline after a partial check. Each test
 * gets a fresh fixture, which seeds a TempHome with cache, trash and many small thumbnail files,
 * sets memory, load and swap on a MovingFacts source, and adds a protection callback with canned
 * findings; all of these go into Machine::Ports for a WindowHarness. Tests find QML objects by
 * name and reach view models through their viewModel properties. Tests that need findings call
 * checkEverything first, which waits until checking has finished.
 */
#include "FakeSystemFacts.h"
#include "TempHome.h"
#include "WindowHarness.h"
#include "app/ContentState.h"
#include "cleaning/CleaningViewModel.h"
#include "overview/OverviewViewModel.h"
#include "cleaning/items/SizeMapItem.h"
#include "performance/LiveSampler.h"
#include "performance/PerformanceSystemStats.h"
#include "performance/PerformanceViewModel.h"
#include "platform/linux/LinuxCleaningPaths.h"
#include "protection/ProtectionViewModel.h"

#include <QColor>
#include <QQmlProperty>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeSystemFacts;
using velmora::testing::TempHome;
using velmora::testing::WindowHarness;

namespace {

// Fake facts whose counters move like a busy machine: the processor swings between about 20 and
// 80 %, and the network receives a few hundred kilobytes a second in bursts.
class MovingFacts : public FakeSystemFacts {
public:
    // Only readProcessorTicks increments this counter, so it counts processor samples; tests read
    // it with load() to tell whether sampling ran.
    std::atomic<int> reads{0};
    // Each read adds 50 + 30·sin(n/6) busy ticks against 100 total ticks, so the busy share of an
    // interval stays between 20 % and 80 %. For example, n = 1 gives sin(0.167) ≈ 0.166, so 54
    // busy ticks are added (54.97 truncated by the quint64 cast) and the total becomes 100.
    std::optional<ProcessorTicks> readProcessorTicks() override
    {
        const int n = ++reads;
        m_busy += quint64(50 + 30 * std::sin(n / 6.0));
        return ProcessorTicks{m_busy, quint64(n) * 100};
    }
    std::optional<NetworkByteCounters> readNetworkByteCounters() override
    {
        // Each read adds between 20 000 and 35 000 received bytes, because negative sine values
        // are clamped to zero. This uses reads without incrementing it, so the received bytes
        // follow the number of processor samples taken so far.
        m_rx += quint64(20'000 + 15'000 * std::max(0.0, std::sin(reads / 4.0)));
        m_tx += 3'000;
        return NetworkByteCounters{m_rx, m_tx};
    }

private:
    // Counters only grow, so each delta between two reads is the amount added on the later call.
    quint64 m_busy = 0, m_rx = 0, m_tx = 0;
};

// The environment is copied into the lambda, so name lookups keep working after the TempHome call
// returns. Names missing from that copy resolve to nullopt.
std::shared_ptr<CleaningFileSystem> cleanerFor(const TempHome& home)
{
    const auto env = home.environment();
    return std::make_shared<CleaningFileSystem>(
        std::make_shared<LinuxCleaningPaths>([env](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : it->second;
        }));
}

// Declaration order matters: h is destroyed before home, so the window never outlives its
// temporary directory.
struct OverviewWindow : ::testing::Test {
    TempHome home;
    std::shared_ptr<MovingFacts> facts = std::make_shared<MovingFacts>();
    std::unique_ptr<WindowHarness> h;

    void SetUp() override
    {
        // Something for every mode: memory nearly full and the processor loaded (Performance),
        // an adware agent and an open port (Protection), caches and trash (Cleaning).
        facts->memory = {quint64(15) << 30, quint64(16) << 30, "Critical"};
        facts->loadRatio = 0.93;
        facts->swap = "6144.00\n";
        home.file(".cache/thumbnails/large/a.png", 2'400'000);
        home.file(".cache/pip/http/wheel.whl", 1'300'000);
        home.file(".cache/mesa_shader_cache/index", 540'000);
        home.file(".local/share/Trash/files/old-video.mp4", 3'100'000);
        // Sizes are 2 000 + (i·7919 mod 90 000) bytes, plus 900 000 for every 17th file (i = 0,
        // 17, …, 289, 18 files). For example, i = 1 gives 9 919 bytes. These 300 files push the
        // size map past the 300 tiles the size-map test waits for.
        for (int i = 0; i < 300; ++i)
            home.file(".cache/thumbnails-" + std::to_string(i) + "/t.png", 2'000 + (i * 7919) % 90'000 + (i % 17 == 0 ? 900'000 : 0));

        Machine::Ports machine;
        machine.files = cleanerFor(home);
        machine.system = facts;
        // At 25 ms per sample, the 120 samples awaited in the performance test take about three
        // seconds.
        machine.liveSampleIntervalMs = 25;
        // Only the adware and network checks report threats. Every other type returns just its
        // type and "Checked", leaving status and threats at their defaults.
        machine.check = [](ProtectionType type) {
            ProtectionCheckResult r;
            r.type = type;
            r.details = QStringLiteral("Checked");
            if (type == ProtectionType::adwareCheck) {
                r.status = ThreatStatus::high;
                r.threats = {ProtectionThreatEntry::make("com.search.helper", "~/.config/autostart/search-helper.desktop", ThreatSeverity::high,
                                                         "Remove this autostart entry; it injects search results")};
            } else if (type == ProtectionType::networkThreats) {
                r.status = ThreatStatus::medium;
                r.threats = {ProtectionThreatEntry::make("Port 23 (telnet) listening", "in.telnetd", ThreatSeverity::medium,
                                                         "Turn off telnet; it sends passwords in the clear")};
            }
            return r;
        };
        // The harness takes ownership of the ports, so later changes to facts reach the window
        // through the shared pointer.
        h = std::make_unique<WindowHarness>(std::move(machine));
        ASSERT_NE(h->window(), nullptr);
    }
    void TearDown() override
    {
        h.reset();
    }

    // Yields null when the view or its viewModel is missing or is not an OverviewViewModel;
    // callers assert or wait on that.
    OverviewViewModel* overview() const
    {
        return qobject_cast<OverviewViewModel*>(QQmlProperty::read(h->find("overviewMainView"), "viewModel").value<QObject*>());
    }
    QString text(const QString& name) const { return QQmlProperty::read(h->find(name), "text").toString(); }
    QString mode() const { return QQmlProperty::read(h->find("contentView"), "currentMode").toString(); }
    // A name with no item counts as not visible rather than failing.
    bool visible(const QString& name) const
    {
        QQuickItem* item = h->item(name);
        return item && item->isVisible();
    }
    void checkEverything()
    {
        ASSERT_TRUE(h->click("checkEverythingButton"));
        // Waits up to 15 s for all three modes to finish. The extra settle lets QML bindings such
        // as the headline and the progress texts catch up.
        ASSERT_TRUE(WindowHarness::waitFor([&] { return overview() && !overview()->isChecking(); }, 15000));
        WindowHarness::settle(300);
    }
};

TEST_F(OverviewWindow, StartsOnTheOverviewAndChecksEverythingIntoOneRankedList)
{
    EXPECT_EQ(mode(), QString("Overview"));
    EXPECT_TRUE(visible("overviewEmptyState"));
    EXPECT_FALSE(visible("overviewProgress"));
    h->screenshot("overview-before");

    checkEverything();
    OverviewViewModel* vm = overview();
    ASSERT_NE(vm, nullptr);
    // 14 metrics and 12 checks are the totals the UI reports once every part has run.
    EXPECT_EQ(text("partProgressText_Performance"), QString("14/14 metrics measured"));
    EXPECT_EQ(text("partProgressText_Protection"), QString("12/12 checks done"));
    EXPECT_TRUE(text("partProgressText_Cleaning").endsWith("items found"));
    EXPECT_TRUE(visible("overviewFindingList"));
    EXPECT_TRUE(text("overviewHeadline").contains("need attention · "));
    EXPECT_TRUE(text("overviewHeadline").endsWith(" to reclaim · High Risk"));

    // High first: the adware agent, then the poor metrics; the cleaning rows come last.
    const auto& rows = vm->findings();
    // At least the adware row, the telnet row, the memory row and one cleaning row are expected.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front().title, QString("Adware Check: com.search.helper"));
    EXPECT_EQ(rows.front().level, OverviewLevel::high);
    EXPECT_EQ(rows.back().mode, OverviewMode::cleaning);
    bool poorMemory = false;
    for (const auto& r : rows)
        poorMemory = poorMemory || (r.target == "Memory Usage" && r.level == OverviewLevel::high);
    EXPECT_TRUE(poorMemory);
    h->screenshot("overview-after");
}

TEST_F(OverviewWindow, ARowJumpsToItsPlaceInItsMode)
{
    checkEverything();
    const auto rows = overview()->findings();
    // The loop keeps the last matching index; the delegate object names carry that index.
    int memoryRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].target == "Memory Usage")
            memoryRow = int(i);
    }
    ASSERT_GE(memoryRow, 0);
    QQuickItem* row = h->item(QString("overviewRow_%1").arg(memoryRow));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(h->clickItem(row->findChild<QQuickItem*>("overviewShowButton")));
    EXPECT_EQ(mode(), QString("Performance"));
    EXPECT_EQ(QQmlProperty::read(h->find("performanceMainView"), "selectedTitle").toString(), QString("Memory Usage"));

    ASSERT_TRUE(h->click("modePickerButton_Overview"));
    // Returning to Overview recreates the list delegates, so row 0 must exist again before it is
    // used. Row 0 is the adware finding, by the ranking checked in the first test.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return h->item("overviewRow_0") != nullptr; }));
    ASSERT_TRUE(h->clickItem(h->item("overviewRow_0")->findChild<QQuickItem*>("overviewChatButton")));
    EXPECT_EQ(mode(), QString("Protection"));
    EXPECT_EQ(QQmlProperty::read(h->find("protectionMainView"), "selectedTitle").toString(), QString("Adware Check"));
    // The chat sheet may open after the mode switch, so it is awaited rather than read at once.
    EXPECT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h->find("protectionMainView"), "showProtectionChatSheet").toBool(); }));
}

TEST_F(OverviewWindow, ShowInCleaningScrollsTheListToTheRowsCategory)
{
    // One small log file: the first (and only) Logs item is the last of the size-sorted list, far
    // below the first screen of it.
    home.file(".local/state/editor/logs/run.log", 1'500);
    checkEverything();
    const auto rows = overview()->findings();
    int logsRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].mode == OverviewMode::cleaning && rows[i].target == "Logs")
            logsRow = int(i);
    }
    ASSERT_GE(logsRow, 0);
    QQuickItem* findingList = h->item("overviewFindingList");
    // Delegates far down the list are not created until scrolled to, so the list is positioned on
    // the row before it is looked up.
    QMetaObject::invokeMethod(findingList, "positionViewAtIndex", Q_ARG(int, logsRow), Q_ARG(int, 4 /* ListView.Contain */));
    WindowHarness::settle(100);
    QQuickItem* row = h->item(QString("overviewRow_%1").arg(logsRow));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(h->clickItem(row->findChild<QQuickItem*>("overviewShowButton")));
    EXPECT_EQ(mode(), QString("Cleaning"));

    auto* state = QQmlProperty::read(h->find("contentView"), "state").value<ContentState*>();
    ASSERT_NE(state, nullptr);
    const auto& items = state->cleaningVM()->cleanableItems();
    int firstLog = -1;
    // The loop stops at the first Logs item, which is the row the cleaning list should scroll to.
    for (std::size_t i = 0; i < items.size() && firstLog < 0; ++i) {
        if (items[i].category == CleanCategory::logs)
            firstLog = int(i);
    }
    // Over 100 rows ahead means the target lies well outside the first screen, so a pass needs
    // real scrolling.
    ASSERT_GT(firstLog, 100);
    QQuickItem* list = h->item("cleaningItemListView");
    ASSERT_NE(list, nullptr);
    // Rows are reused as the list scrolls, so a parked row may still carry the name: only a shown
    // one inside the list's viewport counts.
    const auto rowInView = [&] {
        for (QObject* o : h->findAll(QString("cleaningItemRow_%1").arg(firstLog))) {
            auto* r = qobject_cast<QQuickItem*>(o);
            if (!r || !r->isVisible())
                continue;
            const QPointF top = r->mapToItem(list, QPointF(0, 0));
            // The 0.5 slack allows for fractional pixel positions at the bottom edge.
            if (top.y() >= 0 && top.y() + r->height() <= list->height() + 0.5)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(WindowHarness::waitFor(rowInView));
    // A non-zero contentY confirms that the list moved rather than the row happening to be in view
    // already.
    EXPECT_GT(QQmlProperty::read(list, "contentY").toDouble(), 0.0);
    h->screenshot("overview-show-in-cleaning");
}

TEST_F(OverviewWindow, SizeMapShowsTheScanAndAClickTogglesAnItem)
{
    ASSERT_TRUE(h->click("modePickerButton_Cleaning"));
    ASSERT_TRUE(h->click("scanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("cleaningItemList"); }, 10000));
    ASSERT_TRUE(h->click("sizeMapToggle"));
    auto* map = qobject_cast<SizeMapItem*>(h->item("sizeMapItem"));
    ASSERT_NE(map, nullptr);
    // The 300 thumbnail files alone give 300 tiles, so more than 300 means the other scanned items
    // are drawn too.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return map->isVisible() && map->count() > 300; }));
    WindowHarness::settle(100);

    auto* cleaning = qobject_cast<CleaningViewModel*>(QQmlProperty::read(h->find("cleaningMainView"), "viewModel").value<QObject*>());
    ASSERT_NE(cleaning, nullptr);
    const qint64 before = cleaning->selectedSize();
    // Right after a scan every item is selected, so the selected size equals the total.
    EXPECT_EQ(before, cleaning->totalSize());

    // Hover the largest tile: the card names it.
    const QVariantMap largest = map->itemOfRow(0);
    const QPointF centre = map->mapToScene(QPointF(largest["x"].toDouble() + largest["width"].toDouble() / 2,
                                                   largest["y"].toDouble() + largest["height"].toDouble() / 2));
    QTest::mouseMove(h->window(), centre.toPoint());
    ASSERT_TRUE(WindowHarness::waitFor([&] { return map->hoveredIndex() == 0; }));
    EXPECT_TRUE(visible("sizeMapHoverCard"));
    EXPECT_EQ(text("sizeMapHoverName"), largest["name"].toString());
    h->screenshot("sizemap-before-click");

    QTest::mouseClick(h->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(WindowHarness::waitFor([&] { return cleaning->selectedSize() < before; }));
    // Deselecting removes exactly that item's size, so the tile and the front list item are the
    // same entry.
    EXPECT_EQ(cleaning->selectedSize(), before - cleaning->cleanableItems().front().size);
    EXPECT_FALSE(cleaning->cleanableItems().front().isSelected);
    EXPECT_FALSE(map->hovered()["isSelected"].toBool());
    WindowHarness::settle(100);
    h->screenshot("sizemap-after-click");

    // A second click selects it again, like the check mark.
    QTest::mouseClick(h->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(WindowHarness::waitFor([&] { return cleaning->selectedSize() == before; }));

    // Right-click offers "Discuss"; "Never clean this" only when the view model can exclude.
    QTest::mouseClick(h->window(), Qt::RightButton, Qt::NoModifier, centre.toPoint());
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h->find("sizeMapContextMenu"), "opened").toBool(); }));
    // Checked at run time through the meta object, so the test holds whether or not the view model
    // offers exclusion.
    const bool canExclude = cleaning->metaObject()->indexOfMethod("excludeItem(QString)") >= 0;
    EXPECT_EQ(QQmlProperty::read(h->find("sizeMapNeverClean"), "visible").toBool(), canExclude);
    ASSERT_TRUE(h->click("sizeMapDiscuss"));
    EXPECT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(h->find("cleaningMainView"), "showChatSheet").toBool(); }));
    // Discuss must open the chat on the same item the tile stands for.
    EXPECT_EQ(cleaning->selectedItemForChat()->id, cleaning->cleanableItems().front().id);
}

TEST_F(OverviewWindow, PerformanceGraphsSampleOnlyWhileTheModeIsShown)
{
    WindowHarness::settle(200);
    // At this point only the default mode has been shown, so no processor counter has been read.
    EXPECT_EQ(facts->reads.load(), 0) << "nothing is sampled before Performance is shown";
    ASSERT_TRUE(h->click("modePickerButton_Performance"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("performanceLiveGraph"); }));
    auto* perf = qobject_cast<PerformanceViewModel*>(QQmlProperty::read(h->find("performanceMainView"), "viewModel").value<QObject*>());
    ASSERT_NE(perf, nullptr);
    auto* sampler = qobject_cast<LiveSampler*>(perf->liveSampler());
    ASSERT_NE(sampler, nullptr);
    // Allows up to 15 s for about 3 s of sampling, leaving room for a slow machine.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return sampler->sampleCount() >= 120; }, 15000));
    EXPECT_TRUE(text("liveGraphValue").endsWith(" %"));
    h->screenshot("performance-graph-cpu");

    ASSERT_TRUE(h->click("modePickerButton_Cleaning"));
    // The reads count is taken only after this wait, so a sample already started cannot make the
    // comparison fail.
    WindowHarness::settle(1000); // a read already in flight may still land
    const int reads = facts->reads.load();
    WindowHarness::settle(300);
    EXPECT_EQ(facts->reads.load(), reads) << "hidden means not sampled";
    EXPECT_FALSE(sampler->active());
}

TEST_F(OverviewWindow, OneCheckOfTwelveNeverReadsAsAllClear)
{
    // One clean check in the Protection mode, nothing else.
    ASSERT_TRUE(h->click("modePickerButton_Protection"));
    auto* protection = qobject_cast<ProtectionViewModel*>(
        QQmlProperty::read(h->find("protectionMainView"), "viewModel").value<QObject*>());
    ASSERT_NE(protection, nullptr);
    // Scans only when nothing has been checked yet, so exactly one check exists either way.
    if (protection->protectionChecks().isEmpty())
        protection->scanCheck(ProtectionType::usbDevices);
    ASSERT_TRUE(WindowHarness::waitFor([&] {
        // An empty scanning title means the check has finished, not merely started.
        return protection->protectionChecks().size() == 1 && protection->currentlyScanningTypeTitle().isEmpty();
    }));
    ASSERT_TRUE(h->click("modePickerButton_Overview"));
    WindowHarness::settle(100);
    // One protection check done, with Performance and Cleaning untouched, must not count as
    // complete.
    ASSERT_EQ(overview()->checksDone(), 1);
    EXPECT_FALSE(overview()->isComplete());
    const QString headline = text("overviewHeadline");
    EXPECT_TRUE(headline.startsWith("Not fully checked yet · Cleaning not checked yet · ")) << headline.toStdString();
    EXPECT_TRUE(headline.endsWith(" (1/12 checks)")) << headline.toStdString();
    EXPECT_NE(QQmlProperty::read(h->find("overviewHeadline"), "color").value<QColor>(), QColor("#30D158"))
        << "green only once everything has run";
    // The empty text has to name both the unmeasured metrics (0/14) and the single check (1/12).
    EXPECT_TRUE(text("overviewEmptyText").startsWith("Nothing found so far, but not everything has been checked yet: 0/14 metrics measured, 1/12 checks done."))
        << text("overviewEmptyText").toStdString();
    h->screenshot("overview-one-check-of-twelve");
}

} // namespace
