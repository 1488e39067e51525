/*
 * Drives ProtectionViewModel on a real QThreadPool with checks that block until the test releases
 * them, so each test decides when a check finishes and can observe the state in between.
 * GatedChecks counts calls and holds permits per kind; the ViewModel fixture builds the model on
 * it, wraps the check list in QAbstractItemModelTester, and in TearDown releases every kind and
 * waits on the pool so no worker stays blocked. PassedChecks swaps the gate for a queue of System
 * Integrity results and a settable background-pass progress, to test how the model follows that
 * pass. waitUntil pumps the event loop, which is what lets results sent back from pool threads be
 * applied on the test thread.
 */
#include "protection/ProtectionText.h"
#include "protection/ProtectionViewModel.h"

#include <QAbstractItemModelTester>
#include <QMetaProperty>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace velmora;

namespace {
// Answers checks with preset statuses, each call held until the test releases its kind.
class GatedChecks {
public:
    std::map<ProtectionType, ThreatStatus> statuses;

    ProtectionCheckResult run(ProtectionType type)
    {
        std::unique_lock lock(m_mutex);
        // The call is counted before waiting, so a test can see that a check has started while it
        // is still held.
        ++m_calls[type];
        // Each call uses up one permit, and the permits are kept per kind, so a release made
        // before the call arrives is remembered rather than lost.
        m_cv.wait(lock, [&] { return m_permits[type] > 0; });
        --m_permits[type];
        ProtectionCheckResult r;
        r.type = type;
        // Kinds that have no preset status finish clean.
        r.status = statuses.count(type) ? statuses[type] : ThreatStatus::clean;
        r.details = "done " + rawValue(type);
        r.threats = {ProtectionThreatEntry::make("t", "p", ThreatSeverity::low, "r")};
        // The facts are given out of key order ("b" before "a"), so a test can check that the
        // model sorts them.
        r.additionalInfo = {{"b", "2"}, {"a", "1"}};
        return r;
    }
    void release(ProtectionType type)
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_permits[type];
        }
        // The notify comes after the lock is dropped, and it is notify_all because waiters for
        // different kinds share one condition variable.
        m_cv.notify_all();
    }
    int calls(ProtectionType type)
    {
        // Locked because worker threads increment the counts while the test reads them.
        std::lock_guard lock(m_mutex);
        return m_calls[type];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<ProtectionType, int> m_permits;
    std::map<ProtectionType, int> m_calls;
};

// A property of a record as QML reads it, by name.
QVariant qmlRead(const QVariant& record, const char* property)
{
    const QMetaObject* type = record.metaType().metaObject();
    // A value that is not a gadget has no meta-object, so reading it gives an empty QVariant.
    if (!type)
        return {};
    return type->property(type->indexOfProperty(property)).readOnGadget(record.constData());
}

// Polls the condition, handling events for up to 10 ms and then sleeping 2 ms each round, and
// returns false once more than `ms` have passed, 5000 by default.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

struct ViewModel : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The arguments are static because QCoreApplication keeps using them, and one application
        // serves the whole suite, created only if none exists yet.
        static int argc = 1;
        static char name[] = "protection_viewmodel";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        // Four permits per kind unblock any check a test left waiting; spare permits are harmless
        // because the gate is recreated with each test.
        for (ProtectionType t : allProtectionTypes())
            for (int i = 0; i < 4; ++i)
                checks.release(t);
        // Waiting here, before the members are destroyed, makes sure no job is still running when
        // the model and the gate go away.
        pool.waitForDone();
    }

    GatedChecks checks;
    QThreadPool pool;
    // Members are built in declaration order, so checks and pool already exist; the thread limit
    // is set before the model is made, and every check is routed through the fixture's gate.
    std::unique_ptr<ProtectionViewModel> vm = [this] {
        pool.setMaxThreadCount(8);
        return std::make_unique<ProtectionViewModel>([this](ProtectionType t) { return checks.run(t); }, nullptr, &pool);
    }();
    // Declared after vm so the model exists; Fatal makes any breach of the model contract fail at
    // once.
    QAbstractItemModelTester tester{qobject_cast<QAbstractItemModel*>(vm->checks()), QAbstractItemModelTester::FailureReportingMode::Fatal};

    ThreatStatus statusOf(ProtectionType type)
    {
        for (const auto& item : vm->protectionChecks())
            if (item.type == type)
                return item.status;
        // A missing row is recorded as a non-fatal failure, and scanning is returned so a waiting
        // loop keeps going until its timeout.
        ADD_FAILURE() << "no item";
        return ThreatStatus::scanning;
    }
    void finish(ProtectionType type)
    {
        // One permit ends exactly one held check, and the wait lasts until its result has reached
        // the row on this thread.
        checks.release(type);
        ASSERT_TRUE(waitUntil([&] { return statusOf(type) != ThreatStatus::scanning; }));
    }
};
} // namespace

TEST_F(ViewModel, SameKindTwiceStartsOneCheck)
{
    vm->scanCheck(ProtectionType::malwareCheck);
    // A second request for a kind that is still scanning must start no second job and add no
    // second row.
    vm->scanCheck(ProtectionType::malwareCheck);
    ASSERT_TRUE(waitUntil([&] { return checks.calls(ProtectionType::malwareCheck) == 1; }));
    ASSERT_EQ(vm->protectionChecks().size(), 1);
    EXPECT_EQ(vm->protectionChecks()[0].status, ThreatStatus::scanning);
    EXPECT_TRUE(vm->protectionChecks()[0].details.isEmpty());
    EXPECT_EQ(vm->currentlyScanningType(), ProtectionType::malwareCheck);
    // While the only check is still scanning, the level is "Unknown" rather than a risk word.
    EXPECT_EQ(vm->overallThreatLevel(), QString("Unknown"));
    finish(ProtectionType::malwareCheck);
    EXPECT_EQ(checks.calls(ProtectionType::malwareCheck), 1);
    EXPECT_EQ(vm->protectionChecks()[0].details, QString("done Malware Check"));
    EXPECT_EQ(vm->currentlyScanningType(), std::nullopt);
    EXPECT_EQ(vm->overallThreatLevel(), QString("All Clear"));
}

TEST_F(ViewModel, AnEarlierCheckFinishingLeavesTheLaterKindScanning)
{
    vm->scanCheck(ProtectionType::malwareCheck);
    vm->scanCheck(ProtectionType::networkThreats);
    // The kind reported as scanning is the one started most recently, and it stays that way when
    // an earlier one finishes first.
    EXPECT_EQ(vm->currentlyScanningType(), ProtectionType::networkThreats);
    finish(ProtectionType::malwareCheck);
    EXPECT_EQ(vm->currentlyScanningType(), ProtectionType::networkThreats);
    finish(ProtectionType::networkThreats);
    EXPECT_EQ(vm->currentlyScanningType(), std::nullopt);
}

TEST_F(ViewModel, RescanReplacesInPlaceAndKeepsTheLevelUntilItFinishes)
{
    // Adware finishes high and USB finishes clean by default, so the worst finished status gives
    // "High Risk".
    checks.statuses = {{ProtectionType::adwareCheck, ThreatStatus::high}};
    for (ProtectionType t : {ProtectionType::adwareCheck, ProtectionType::usbDevices}) {
        vm->scanCheck(t);
        finish(t);
    }
    EXPECT_EQ(vm->overallThreatLevel(), QString("High Risk"));
    const QUuid before = vm->protectionChecks()[0].id;

    checks.statuses[ProtectionType::adwareCheck] = ThreatStatus::clean;
    // A rescan puts a new placeholder in the same row, with a new id and no threats, while the
    // level keeps the old result until the new one arrives.
    vm->scanCheck(ProtectionType::adwareCheck);
    ASSERT_EQ(vm->protectionChecks().size(), 2);
    EXPECT_EQ(vm->protectionChecks()[0].type, ProtectionType::adwareCheck);
    EXPECT_NE(vm->protectionChecks()[0].id, before);
    EXPECT_EQ(vm->protectionChecks()[0].status, ThreatStatus::scanning);
    EXPECT_TRUE(vm->protectionChecks()[0].threats.isEmpty());
    EXPECT_EQ(vm->overallThreatLevel(), QString("High Risk"));
    const QUuid placeholder = vm->protectionChecks()[0].id;
    finish(ProtectionType::adwareCheck);
    // The result is written into the placeholder row, so its id survives the finish.
    EXPECT_EQ(vm->protectionChecks()[0].id, placeholder);
    EXPECT_EQ(vm->overallThreatLevel(), QString("All Clear"));
}

TEST_F(ViewModel, OverallLevelFollowsTheWorstFinishedStatus)
{
    // partial flags the results by index, and a shorter vector leaves the remaining results
    // complete.
    struct Case { std::vector<ThreatStatus> statuses; const char* level; std::vector<bool> partial = {}; };
    const Case cases[] = {
        {{ThreatStatus::clean, ThreatStatus::low, ThreatStatus::medium}, "Medium Risk"},
        {{ThreatStatus::clean, ThreatStatus::clean}, "All Clear"},
        {{ThreatStatus::low, ThreatStatus::clean}, "Low Risk"},
        {{ThreatStatus::medium, ThreatStatus::high, ThreatStatus::low}, "High Risk"},
        // A check that did not finish is never all clear, and the level says it is partial.
        {{ThreatStatus::partial, ThreatStatus::clean}, "No Risk Found (partial)", {true, false}},
        {{ThreatStatus::low, ThreatStatus::clean}, "Low Risk (partial)", {true, false}},
    };
    for (const Case& c : cases) {
        // Each case has its own model on the fixture's pool; applyCheckResult sets results
        // directly, so no gate is involved and the jobs that scanCheck starts return empty
        // results.
        ProtectionViewModel model([](ProtectionType) { return ProtectionCheckResult{}; }, nullptr, &pool);
        const auto all = allProtectionTypes();
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            ProtectionCheckResult r;
            r.type = all[i];
            r.status = c.statuses[i];
            r.partial = i < c.partial.size() && c.partial[i];
            model.scanCheck(all[i]);
            model.applyCheckResult(all[i], r);
        }
        EXPECT_EQ(model.overallThreatLevel(), QString(c.level));
        // The jobs from this case are drained, and their posted results handled, before the model
        // goes out of scope.
        pool.waitForDone();
        QCoreApplication::processEvents();
    }
}

TEST_F(ViewModel, ScreensReadItemsByKindWithSortedFactsAndThreats)
{
    vm->scanCheck(ProtectionType::privacyLeaks);
    // 99 is not one of the kinds, and itemsByType is keyed by the decimal value of each kind.
    vm->scanCheck(static_cast<ProtectionType>(99));
    finish(ProtectionType::privacyLeaks);
    const QVariantMap items = vm->itemsByType();
    EXPECT_EQ(items.size(), 1); // the unknown kind adds nothing
    const QVariant item = items.value(QString::number(static_cast<int>(ProtectionType::privacyLeaks)));
    EXPECT_EQ(qmlRead(item, "title").toString(), QString("Privacy Leaks"));
    EXPECT_EQ(qmlRead(item, "statusLabel").toString(), QString("Clean"));
    // The check gave "b" before "a", so "a" coming first shows that the facts are sorted by key.
    const QVariantList facts = qmlRead(item, "additionalInfo").toList();
    ASSERT_EQ(facts.size(), 2);
    EXPECT_EQ(facts[0].toMap()["key"].toString(), QString("a"));
    auto* threats = qobject_cast<ProtectionThreatListModel*>(vm->threatModel(ProtectionType::privacyLeaks));
    ASSERT_NE(threats, nullptr);
    EXPECT_EQ(threats->totalCount(), 1);
    EXPECT_EQ(vm->statusCounts()["clean"].toInt(), 1);

    // The list's rows read the same record: a base property and the item's own id.
    const ProtectionCheckListModel* list = vm->checks();
    // roleOf turns a property name into a list role, so a row and the record give the same value.
    EXPECT_EQ(list->data(list->index(0), ProtectionCheckListModel::roleOf("statusLabel")), qmlRead(item, "statusLabel"));
    EXPECT_EQ(list->data(list->index(0), ProtectionCheckListModel::roleOf("itemId")), qmlRead(item, "itemId"));

    // A check is selected by its itemId string and comes back as the matching item.
    vm->selectCheckForChat(qmlRead(item, "itemId").toString());
    ASSERT_TRUE(vm->selectedCheckForChat().has_value());
    EXPECT_EQ(vm->selectedCheckForChat()->type, ProtectionType::privacyLeaks);
    vm->clearSelectedCheckForChat();
    EXPECT_FALSE(vm->selectedCheckForChat().has_value());
}

TEST_F(ViewModel, AJobStartingAfterTheViewModelIsGoneRunsNoCheck)
{
    // With one thread, the second job waits in the queue while the first is held in the gate.
    pool.setMaxThreadCount(1);
    vm->scanCheck(ProtectionType::firmwareSecurity);
    vm->scanCheck(ProtectionType::adwareCheck);  // queued behind the first on the one thread
    ASSERT_TRUE(waitUntil([&] { return checks.calls(ProtectionType::firmwareSecurity) == 1; }));
    // The model is destroyed while the first check is still blocked; releasing that check then
    // lets the queued job start, and it must see that the model is gone.
    vm.reset();
    checks.release(ProtectionType::firmwareSecurity);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(checks.calls(ProtectionType::adwareCheck), 0);
}

TEST(ThreatListModel, DisplayLimitCapsRowsButKeepsTheTotal)
{
    ProtectionThreatListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<ProtectionThreatEntry> threats;
    for (int i = 0; i < 12; ++i)
        threats << ProtectionThreatEntry::make(QString::number(i), "p", i ? ThreatSeverity::low : ThreatSeverity::high, "r");
    model.setThreats(threats);
    model.setDisplayLimit(10);
    // The limit caps the visible rows at 10, while totalCount still reports all 12.
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.totalCount(), 12);
    EXPECT_EQ(model.data(model.index(0), ProtectionThreatListModel::roleOf("severityColor")).toString(), QString("red"));
    EXPECT_EQ(model.data(model.index(1), ProtectionThreatListModel::roleOf("severityColor")).toString(), QString("yellow"));
}

namespace {
// A view model whose System Integrity results come in the order a test queues them, with the
// background pass the facts would report set by the test.
struct PassedChecks {
    QThreadPool pool;
    std::mutex mutex;
    std::deque<ProtectionCheckResult> results;
    int integrityChecks = 0;
    std::optional<SystemFilePassProgress> pass;
    std::unique_ptr<ProtectionViewModel> model = [this] {
        auto m = std::make_unique<ProtectionViewModel>(
            [this](ProtectionType type) {
                std::lock_guard lock(mutex);
                ++integrityChecks;
                ProtectionCheckResult r = results.empty() ? ProtectionCheckResult{} : results.front();
                if (!results.empty())
                    results.pop_front();
                r.type = type;
                return r;
            },
            nullptr, &pool);
        // The model reads the background-pass progress from whatever the test last set.
        m->setSystemFilePassReader([this] { return pass; });
        return m;
    }();
    // Waiting in the destructor body runs before any member is destroyed, so no job touches
    // results or the mutex after they are gone.
    ~PassedChecks() { pool.waitForDone(); }

    // What a check hands back after checking `checked` of `total` files.
    static ProtectionCheckResult integrity(qint64 checked, qint64 total, bool inBackground)
    {
        ProtectionCheckResult r;
        // For example, checked 1200 of 49416 is partial, and its details read "Checked 1,200 of
        // 49,416 packaged files".
        r.partial = checked < total;
        r.status = r.partial ? ThreatStatus::partial : ThreatStatus::clean;
        r.continuesInBackground = inBackground;
        r.details = r.partial ? "Checked " + groupedDigits(checked) + " of " + groupedDigits(total) + " packaged files" : "All verified";
        return r;
    }
    void queue(const ProtectionCheckResult& r)
    {
        std::lock_guard lock(mutex);
        results.push_back(r);
    }
    int checksRun()
    {
        std::lock_guard lock(mutex);
        return integrityChecks;
    }
    // Tests here scan only System Integrity, so it is the only row.
    const ProtectionCheckItem& item() { return model->protectionChecks().at(0); }
    bool waitForResult(int checks)
    {
        // The row must also have left scanning, because a rerun puts back a scanning placeholder
        // before its result arrives.
        return waitUntil([&] { return checksRun() == checks && item().status != ThreatStatus::scanning; });
    }
};
} // namespace

TEST_F(ViewModel, BackgroundPassShowsHowFarItGotAndRefreshesTheCheckWhenItEnds)
{
    PassedChecks c;
    QSignalSpy changes(c.model.get(), &ProtectionViewModel::systemFilePassChanged);
    const QString key = QString::number(static_cast<int>(ProtectionType::systemIntegrity));
    c.pass = SystemFilePassProgress{true, 1200, 49416};
    c.queue(PassedChecks::integrity(1200, 49416, true));
    c.model->scanCheck(ProtectionType::systemIntegrity);
    ASSERT_TRUE(c.waitForResult(1));
    EXPECT_TRUE(c.model->systemFilePassRunning());
    // The pass text joins the check's counts with a note that the rest is being verified in the
    // background, and backgroundWork exposes the same text under the kind's key.
    EXPECT_EQ(c.model->systemFilePassText(), QString("Checked 1,200 of 49,416 packaged files; verifying the rest in the background."));
    EXPECT_EQ(c.model->backgroundWork().value(key).toString(), c.model->systemFilePassText());
    // While the rest is unverified the check is neither clean nor the level all clear.
    EXPECT_EQ(c.item().status, ThreatStatus::partial);
    EXPECT_EQ(c.model->overallThreatLevel(), QString("No Risk Found (partial)"));

    const qsizetype before = changes.size();
    c.pass = SystemFilePassProgress{true, 30500, 49416};
    c.model->followSystemFilePass();
    EXPECT_EQ(c.model->systemFilePassText(), QString("Checked 30,500 of 49,416 packaged files; verifying the rest in the background."));
    // Following a pass whose progress changed emits exactly one systemFilePassChanged.
    EXPECT_EQ(changes.size(), before + 1);
    c.model->followSystemFilePass();  // no news, no signal
    EXPECT_EQ(changes.size(), before + 1);
    // Following a running pass never starts a check by itself.
    EXPECT_EQ(c.checksRun(), 1);

    // The pass ends: its progress goes, and the check runs again to cover what it verified.
    c.pass = SystemFilePassProgress{false, 49416, 49416};
    c.queue(PassedChecks::integrity(49416, 49416, false));
    // When the pass is seen to have ended, its progress is cleared and the check runs again,
    // taking the queued clean result.
    c.model->followSystemFilePass();
    EXPECT_FALSE(c.model->systemFilePassRunning());
    EXPECT_TRUE(c.model->systemFilePassText().isEmpty());
    EXPECT_TRUE(c.model->backgroundWork().isEmpty());
    ASSERT_TRUE(c.waitForResult(2));
    EXPECT_EQ(c.item().status, ThreatStatus::clean);
    EXPECT_EQ(c.model->overallThreatLevel(), QString("All Clear"));
    // Once the rerun is done, no pass is being followed, so following again starts nothing.
    c.model->followSystemFilePass();  // nothing followed any more: no further check
    EXPECT_EQ(c.checksRun(), 2);
}

TEST_F(ViewModel, BackgroundPassIsFollowedOnlyWhenTheResultLeftItAndRefreshesOnceWhenItAddsNothing)
{
    struct Case {
        const char* what;
        std::optional<SystemFilePassProgress> pass;
        bool inBackground;
        // The expected number of checks also covers the extra run started when a pass ended before
        // its result arrived.
        int checks;  // checks run once the result is applied and followed
        bool running;
    };
    const Case cases[] = {
        // The command line's facts: the rest is for next time, and no pass is followed.
        {"no pass", std::nullopt, false, 1, false},
        {"a pass the result did not leave", SystemFilePassProgress{true, 10, 20}, false, 1, false},
        {"a pass still running", SystemFilePassProgress{true, 10, 20}, true, 1, true},
        // It ended between the check and its result: the result's "in the background" is out of
        // date, so the check runs once more.
        {"a pass that ended meanwhile", SystemFilePassProgress{false, 20, 20}, true, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PassedChecks c;
        c.pass = k.pass;
        // Three results are queued so that any extra run still gets a partial result, and the call
        // count shows how many runs actually happened.
        for (int i = 0; i < 3; ++i)
            c.queue(PassedChecks::integrity(10, 20, k.inBackground));
        c.model->scanCheck(ProtectionType::systemIntegrity);
        ASSERT_TRUE(c.waitForResult(k.checks));
        EXPECT_EQ(c.model->systemFilePassRunning(), k.running);
        // A pass that keeps ending without verifying more (a file replaced over and over) gives
        // one refresh, not a loop.
        for (int i = 0; i < 3; ++i)
            c.model->followSystemFilePass();
        c.pool.waitForDone();
        QCoreApplication::processEvents();
        // Every case keeps the same count after the extra calls, and the row stays partial because
        // each queued result covered only 10 of 20 files.
        EXPECT_EQ(c.checksRun(), k.checks);
        EXPECT_EQ(c.item().status, ThreatStatus::partial);
    }
}
