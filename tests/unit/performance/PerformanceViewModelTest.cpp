/*
 * Tests PerformanceViewModel against HeldCollector, whose measurement of a kind blocks until the
 * test releases it, so each test decides which kind finishes when. Results come back through the
 * event loop, so tests wait on spinUntil. TearDown releases every held kind and waits on the
 * global thread pool, so no blocked measurement outlives its fixture. qmlRead reads gadget
 * properties under the names QML uses, checking what the screens would see.
 */
#include "performance/PerformanceViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace velmora;

namespace {

// One QCoreApplication per process, made on the first call. argc and argv are static because Qt
// keeps referring to them for the application's lifetime.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "performance_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // Lets queued results from worker threads reach the view model while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A collector whose kinds each wait until the test releases them; readings carry a generation
// number in their value so a test can tell an old reading from a new one.
class HeldCollector {
public:
    // The lambda captures this, so the HeldCollector must outlive every measurement it starts; the
    // fixture member and its TearDown arrange that. Each call waits for a permit for its own kind,
    // consumes one, and stamps the reading with that kind's next generation. So a kind's first
    // reading says "reading 1" and carries Generation 1.
    PerformanceViewModel::Collector collector()
    {
        return [this](PerformanceType t) {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_released[t] > 0; });
            --m_released[t];
            MetricReading r;
            r.type = t;
            r.status = MetricStatus::good;
            r.currentValue = QString("reading %1").arg(++m_generation[t]);
            r.details = "d";
            r.percentageValue = 0.5;
            r.additionalDetails = {{"Generation", QString::number(m_generation[t])}};
            r.diagnostics = {makeFinding(DiagnosticSeverity::info, "f", "d", "p")};
            return r;
        };
    }
    // Adds one permit for the kind, then wakes every waiter. Waiters for different kinds share one
    // condition variable, and a single wake could reach a waiter whose kind has no permit.
    void release(PerformanceType t)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_released[t];
        }
        m_cv.notify_all();
    }
    // Four permits per kind, more than any test here starts measurements of one kind, so every
    // blocked call can return.
    void releaseAll()
    {
        for (PerformanceType t : kAllPerformanceTypes)
            for (int i = 0; i < 4; ++i)
                release(t);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Permits per kind; a kind never released reads as 0, and its calls keep waiting.
    std::map<PerformanceType, int> m_released;
    std::map<PerformanceType, int> m_generation;
};

// A property of a metric or finding by the name QML reads it under.
template <typename Gadget>
QVariant qmlRead(const Gadget& gadget, const char* name)
{
    // An unknown name gives index -1 and so an invalid property, whose read yields an invalid
    // QVariant that fails any comparison.
    const QMetaObject& meta = Gadget::staticMetaObject;
    return meta.property(meta.indexOfProperty(name)).readOnGadget(&gadget);
}

} // namespace

class ViewModel : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    // Releases first, then waits up to 2 s for the pool, then runs events for 50 ms so results
    // still queued land before the next test's view model exists.
    void TearDown() override
    {
        held.releaseAll();
        QThreadPool::globalInstance()->waitForDone(2000);
        spinUntil([] { return false; }, 50);
    }
    HeldCollector held;
};

TEST_F(ViewModel, FirstAnalysisAppendsOneAnalyzingMetricAndRescansKeepItsIdAndOldPairs)
{
    PerformanceViewModel vm(held.collector());
    vm.analyzeMetric(PerformanceType::diskIO);
    // The first request appends an analyzing placeholder at once, before any measurement has
    // finished.
    ASSERT_EQ(vm.performanceMetrics().size(), 1);
    const PerformanceMetric first = vm.performanceMetrics().first();
    EXPECT_EQ(first.status, MetricStatus::analyzing);
    EXPECT_TRUE(first.currentValue.isEmpty());
    EXPECT_TRUE(first.details.isEmpty());
    EXPECT_FALSE(first.canOptimize);
    EXPECT_TRUE(first.additionalDetails.isEmpty());
    EXPECT_EQ(vm.currentlyScanningType(), PerformanceType::diskIO);
    EXPECT_EQ(vm.metricsModel()->rowCount(), 1);

    held.release(PerformanceType::diskIO);
    ASSERT_TRUE(spinUntil([&] { return !vm.currentlyScanningType(); }));
    EXPECT_EQ(vm.performanceMetrics().first().currentValue, "reading 1");

    // A rescan resets the status and current value but keeps the id, the old pairs, the
    // diagnostics and the percentage until the new reading arrives.
    vm.analyzeMetric(PerformanceType::diskIO);
    ASSERT_EQ(vm.performanceMetrics().size(), 1);
    const PerformanceMetric again = vm.performanceMetrics().first();
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.status, MetricStatus::analyzing);
    EXPECT_TRUE(again.currentValue.isEmpty());
    EXPECT_EQ(again.additionalDetails.value("Generation"), "1");
    EXPECT_EQ(again.diagnostics.size(), 1);
    EXPECT_DOUBLE_EQ(again.percentageValue, 0.5);

    held.release(PerformanceType::diskIO);
    ASSERT_TRUE(spinUntil([&] { return !vm.currentlyScanningType(); }));
    // Generation 2 shows the new reading replaced the pairs, still under the first id.
    EXPECT_EQ(vm.performanceMetrics().first().additionalDetails.value("Generation"), "2");
    EXPECT_EQ(vm.performanceMetrics().first().id, first.id);
}

TEST_F(ViewModel, ReadingsApplyInFinishOrderAndOnlyTheLatestKindClearsTheScanningMark)
{
    PerformanceViewModel vm(held.collector());
    QList<int> applied;
    QObject::connect(&vm, &PerformanceViewModel::readingApplied, [&](int t) { applied.append(t); });
    vm.analyzeMetric(PerformanceType::cpuOptimize);
    vm.analyzeMetric(PerformanceType::usbPorts);
    // The scanning mark names the kind started last.
    EXPECT_EQ(vm.currentlyScanningTypeTitle(), "USB & Ports");
    EXPECT_EQ(vm.performanceMetrics()[0].type, PerformanceType::cpuOptimize);
    EXPECT_EQ(vm.performanceMetrics()[1].type, PerformanceType::usbPorts);

    held.release(PerformanceType::cpuOptimize);
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 1; }));
    // Finishing the earlier kind leaves the mark on the later one.
    EXPECT_EQ(vm.currentlyScanningType(), PerformanceType::usbPorts);
    EXPECT_EQ(vm.metricFor(PerformanceType::cpuOptimize).status, MetricStatus::good);
    EXPECT_EQ(vm.metricFor(PerformanceType::usbPorts).status, MetricStatus::analyzing);

    held.release(PerformanceType::usbPorts);
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 2; }));
    EXPECT_FALSE(vm.currentlyScanningType());
    EXPECT_EQ(applied, QList<int>({int(PerformanceType::cpuOptimize), int(PerformanceType::usbPorts)}));

    // Finishing out of start order: B first, then A.
    applied.clear();
    vm.analyzeMetric(PerformanceType::cpuOptimize);
    vm.analyzeMetric(PerformanceType::usbPorts);
    // The later kind finishes first and clears the mark, although the earlier one is still
    // analyzing.
    held.release(PerformanceType::usbPorts);
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 1; }));
    EXPECT_FALSE(vm.currentlyScanningType());
    EXPECT_EQ(vm.metricFor(PerformanceType::cpuOptimize).status, MetricStatus::analyzing);
    held.release(PerformanceType::cpuOptimize);
    ASSERT_TRUE(spinUntil([&] { return applied.size() == 2; }));
    EXPECT_EQ(applied, QList<int>({int(PerformanceType::usbPorts), int(PerformanceType::cpuOptimize)}));
    // Every held reading is rated good, so none counts as excellent. Two kinds stay two metrics
    // however often they are rescanned.
    EXPECT_EQ(vm.excellentCount(), 0);
    EXPECT_EQ(vm.metricCount(), 2);
}

TEST_F(ViewModel, AReleasedViewModelDropsItsMeasurementSilently)
{
    std::atomic<bool> collected{false};
    auto collector = held.collector();
    // The wrapper records that the measurement ran to its end after the view model is gone.
    QPointer<PerformanceViewModel> vm = new PerformanceViewModel([&, collector](PerformanceType t) {
        MetricReading r = collector(t);
        collected = true;
        return r;
    });
    vm->analyzeMetric(PerformanceType::ramSpecs);
    // Deleted while its measurement is still blocked; the QPointer turns null on deletion.
    delete vm;
    held.release(PerformanceType::ramSpecs);
    // The reading is produced after the deletion; the next 100 ms of events give any delivery to
    // the deleted model the chance to happen inside the test.
    ASSERT_TRUE(spinUntil([&] { return collected.load(); }));
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(vm.isNull());
}

TEST_F(ViewModel, ChatSelectionAndQmlFacingValues)
{
    PerformanceViewModel vm(held.collector());
    vm.analyzeMetric(PerformanceType::storageType);
    // A value outside the kinds adds no metric.
    vm.analyzeMetric(static_cast<PerformanceType>(99));
    EXPECT_EQ(vm.metricCount(), 1);
    held.release(PerformanceType::storageType);
    ASSERT_TRUE(spinUntil([&] { return !vm.currentlyScanningType(); }));

    int changed = 0;
    QObject::connect(&vm, &PerformanceViewModel::selectedMetricForChatChanged, [&] { ++changed; });
    vm.setSelectedMetricForChat(PerformanceType::storageType);
    ASSERT_TRUE(vm.selectedMetricForChat().isValid());
    EXPECT_EQ(vm.selectedMetricForChat().id, vm.performanceMetrics().first().id);
    const PerformanceMetric chat = vm.selectedMetricForChat();
    EXPECT_EQ(qmlRead(chat, "type").toString(), "Storage Type");
    EXPECT_EQ(qmlRead(chat, "statusLabel").toString(), "Good");
    EXPECT_EQ(qmlRead(chat, "statusColor").toString(), "mint");
    EXPECT_EQ(qmlRead(chat, "pairs").value<QList<MetricDetail>>().size(), 1);
    EXPECT_EQ(qmlRead(chat.diagnostics.first(), "severity").toString(), "Info");
    vm.clearSelectedMetricForChat();
    EXPECT_FALSE(vm.selectedMetricForChat().isValid());
    // One signal for selecting and one for clearing.
    EXPECT_EQ(changed, 2);

    EXPECT_FALSE(vm.metricFor(PerformanceType::gpuInfo).isValid());
    // Type info comes from the tables, so it is there for a kind that has never been measured.
    EXPECT_EQ(vm.typeInfo(PerformanceType::gpuInfo).value("subtitle").toString(), "GPU model, VRAM and hardware rendering");
    EXPECT_EQ(vm.allTypes().size(), 14);
}

TEST_F(ViewModel, ListModelRolesReadTheMetricUnderItsPropertyNames)
{
    PerformanceViewModel vm(held.collector());
    vm.analyzeMetric(PerformanceType::storageType);
    held.release(PerformanceType::storageType);
    ASSERT_TRUE(spinUntil([&] { return !vm.currentlyScanningType(); }));

    const QAbstractListModel& model = *vm.metricsModel();
    const QModelIndex row = model.index(0);
    const QHash<int, QByteArray> roles = model.roleNames();
    // A role name missing from roleNames maps to -1 and reads as an invalid QVariant.
    auto byName = [&](const QByteArray& name) { return model.data(row, roles.key(name, -1)); };
    EXPECT_EQ(model.data(row, Qt::DisplayRole).toString(), "Storage Type");
    EXPECT_EQ(byName("metric").value<PerformanceMetric>().id, vm.performanceMetrics().first().id);
    struct Case {
        const char* role;
        QVariant expected;
    };
    // The reading's only finding is info, and its highest-severity colour reads blue.
    for (const Case& c : {Case{"valid", true}, Case{"type", "Storage Type"}, Case{"statusLabel", "Good"},
                          Case{"currentValue", "reading 1"}, Case{"highestSeverityColor", "blue"}})
        EXPECT_EQ(byName(c.role), c.expected) << c.role;
}
