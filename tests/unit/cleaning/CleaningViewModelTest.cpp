/*
 * Drives CleaningViewModel against a scripted file system to check scanning, selection, deletion,
 * exclusion and lifetime from the outside. ScriptedCleaner's runScan optionally warns, reports
 * preset progress and returns a copy of a preset result with fresh ids; its removeItem records
 * each path and fails the scripted ones; hold and release park both calls on a condition variable
 * so a test can read the view model mid-run. The ViewModel fixture owns the cleaner, a view model
 * built on it and a temporary exclusion file. Scans and deletions run off the test thread, so
 * tests wait by spinning the Qt event loop, and main creates the QCoreApplication this needs.
 */
#include "cleaning/CleaningViewModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Returns no folder for any area, a fixed machine-wide log folder and short fixed wording, enough
// to construct the base CleaningFileSystem.
class NoPaths : public CleaningPaths {
public:
    const CleaningWording& wording() const override
    {
        static const CleaningWording words{"Test", "Analyze a file.", "No permission", "No permission"};
        return words;
    }
    std::vector<fs::path> folders(CleaningArea) const override { return {}; }
    fs::path machineWideLogFolder() const override { return "/var/log"; }
};

// Answers scans with a scripted result and deletions with scripted errors; either can be held
// until the test lets it go, to look at the state in the middle.
class ScriptedCleaner : public CleaningFileSystem {
public:
    ScriptedCleaner() : CleaningFileSystem(std::make_shared<NoPaths>()) {}

    ScanResult result;
    // Progress fractions sent in order: the first before the hold point, the rest after it, each
    // with a running count of 1, 2 and so on.
    std::vector<double> progressSteps{0.5, 1.0};
    std::optional<QString> warning;
    // Path to error code; a listed path fails with that code, any other path counts its size as
    // freed.
    std::map<fs::path, int> failingPaths;
    // Atomic because the test reads the count while runScan runs on another thread; a held scan
    // would otherwise block startScan.
    std::atomic<int> scans{0};
    // Appended under m_mutex in removeItem, in the order the removals happen, whether they fail or
    // not.
    std::vector<fs::path> deleted;

    // Makes every later wait block until release; call it before starting the scan or clean that
    // should be held.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        // Notified after the lock is dropped; waiters recheck m_held through the predicate, so a
        // spurious wake does not let them through.
        m_cv.notify_all();
    }

    ScanResult runScan(ScanType, const ProgressSink& progress, const WarningSink& warn,
                       const std::atomic<bool>*) const override
    {
        // runScan is const in the base interface, so the counter is raised through a cast.
        ++const_cast<ScriptedCleaner*>(this)->scans;
        if (warning)
            warn(*warning);
        // The first step goes out before the hold point, so a held scan shows progress 0.5 with a
        // count of 1.
        progress({progressSteps.front(), 1});
        wait();
        for (std::size_t i = 1; i < progressSteps.size(); ++i)
            progress({progressSteps[i], static_cast<std::int64_t>(i + 1)});
        // A copy with new ids on every scan; tests must take ids from cleanableItems, not from
        // result.
        ScanResult copy = result;
        for (auto& item : copy.items)
            item.id = QUuid::createUuid();
        return copy;
    }

    RemovalOutcome removeItem(const CleanableItem& item) override
    {
        // Waits before taking the lock, because wait locks m_mutex itself; the path is recorded
        // even when the removal is scripted to fail.
        wait();
        std::lock_guard lock(m_mutex);
        deleted.push_back(item.path);
        RemovalOutcome outcome;
        if (const auto it = failingPaths.find(item.path); it != failingPaths.end())
            outcome.error = DeletionError{it->second, "scripted"};
        else
            outcome.freedBytes = item.size;
        return outcome;
    }

private:
    void wait() const
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_held; });
    }
    // mutable so the const runScan can wait on them.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_held = false;
};

// Every other field keeps its default, so the item starts selected like any new one.
CleanableItem item(const char* path, std::int64_t size, CleanCategory category = CleanCategory::systemCache)
{
    CleanableItem i;
    i.path = path;
    i.size = size;
    i.category = category;
    return i;
}

// qWaitFor keeps the event loop running until the condition holds or the time runs out, so queued
// signals from the worker are delivered meanwhile.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

struct ViewModel : ::testing::Test {
    QTemporaryDir settings;
    std::shared_ptr<ScriptedCleaner> cleaner = std::make_shared<ScriptedCleaner>();
    // Declared after cleaner, so the view model is destroyed before the cleaner it uses.
    std::unique_ptr<CleaningViewModel> vm = std::make_unique<CleaningViewModel>(cleaner);

    // The exclusion file lives in the temporary dir, so each test starts with no stored
    // exclusions.
    ViewModel() { vm->setExclusionStore(ExclusionStore(settings.filePath("cleaning.conf"))); }

    void scanAndSettle(ScanType type)
    {
        vm->startScan(type);
        // An ASSERT in a helper only leaves the helper; the calling test carries on after a
        // timeout.
        ASSERT_TRUE(waitFor([&] { return !vm->isScanning(); }));
    }
};

} // namespace

TEST_F(ViewModel, ScanPublishesProgressThenItemsAndStaysScanningBriefly)
{
    cleaner->result.items = {item("/c/big", 5000), item("/c/mid", 3000, CleanCategory::logs), item("/c/small", 1024)};
    cleaner->warning = "⚠️ /var/log requires admin rights and has been skipped.";
    // Held, so the scan stops after its first progress step and the state in the middle can be
    // read.
    cleaner->hold();
    vm->startScan(ScanType::quickClean);
    EXPECT_TRUE(vm->isScanning());
    EXPECT_EQ(vm->currentScanType(), ScanType::quickClean);
    EXPECT_TRUE(waitFor([&] { return vm->scanningProgress() == 0.5; }));
    EXPECT_EQ(vm->itemsScanned(), 1);
    EXPECT_EQ(vm->permissionWarning(), cleaner->warning);
    EXPECT_TRUE(vm->cleanableItems().empty());  // items appear all at once at the end

    QSignalSpy scanning(vm.get(), &CleaningViewModel::isScanningChanged);
    QElapsedTimer clock;
    cleaner->release();
    // The items land while isScanning is still true; the clock measures how long it stays so.
    ASSERT_TRUE(waitFor([&] { return vm->cleanableItems().size() == 3; }));
    clock.start();
    EXPECT_TRUE(vm->isScanning());
    EXPECT_EQ(vm->scanningProgress(), 1.0);
    // Two progress calls were made, the last with a count of 2.
    EXPECT_EQ(vm->itemsScanned(), 2);
    // 5000 + 3000 + 1024 = 9024, all selected by default.
    EXPECT_EQ(vm->totalSize(), 9024);
    EXPECT_EQ(vm->selectedSize(), 9024);
    ASSERT_TRUE(waitFor([&] { return !vm->isScanning(); }));
    // Scanning stays true for at least 250 ms after the items land, then progress drops back to 0.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(vm->scanningProgress(), 0.0);
    EXPECT_FALSE(vm->errorMessage());
    EXPECT_EQ(vm->itemModel()->rowCount(), 3);
}

TEST_F(ViewModel, EmptyScanMessagesAndDownloadsAccessHint)
{
    cleaner->warning = "⚠️ /var/log requires admin rights and has been skipped.";
    scanAndSettle(ScanType::quickClean);
    // An empty result sets a message naming the scan title.
    EXPECT_EQ(vm->errorMessage(), QString("No files found for 'Quick Clean'. Your system looks clean! 🎉"));
    EXPECT_EQ(vm->permissionWarning(), cleaner->warning);

    cleaner->warning.reset();
    // The access line is added after a newline to whatever warning the scan gave; with no warning
    // the text starts with that newline.
    cleaner->result.downloadsNeedsAccess = true;
    cleaner->result.downloadsAccessLine = "⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy.";
    scanAndSettle(ScanType::duplicates);
    EXPECT_FALSE(vm->errorMessage());
    EXPECT_EQ(vm->permissionWarning(),
              QString("\n⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy."));

    // downloadsNeedsAccess and its line carry over from the previous step, so W is followed by
    // them.
    cleaner->warning = "W";
    scanAndSettle(ScanType::all);
    EXPECT_EQ(vm->permissionWarning(), QString("W\n⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy."));
}

TEST_F(ViewModel, TogglesUpdateOneRowAndTheTotals)
{
    cleaner->result.items = {item("/c/a", 5000), item("/c/b", 3000), item("/c/c", 1000)};
    scanAndSettle(ScanType::all);
    CleaningItemListModel* model = vm->itemModel();
    // The tester checks the model's consistency on each of its signals and aborts the test on a
    // breach.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // Deselecting the middle item emits one dataChanged for row 1 only: 9000 - 3000 = 6000
    // selected.
    vm->toggleSelection(vm->cleanableItems()[1].id);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_FALSE(model->data(model->index(1), CleaningItemListModel::roleOf("isSelected")).toBool());
    EXPECT_EQ(vm->selectedSize(), 6000);
    EXPECT_EQ(vm->totalSize(), 9000);

    vm->toggleSelection(QUuid::createUuid());  // unknown id
    EXPECT_EQ(vm->selectedSize(), 6000);

    vm->toggleAll();  // one unselected: select all
    EXPECT_EQ(vm->selectedSize(), 9000);
    vm->toggleAll();  // all selected: deselect all
    EXPECT_EQ(vm->selectedSize(), 0);
    EXPECT_EQ(vm->totalSize(), 9000);
    // Toggles never reset the model; they only emit per-row changes.
    EXPECT_EQ(reset.count(), 0);

    // All three items are systemCache, so categorySizes has one entry holding the full 9000.
    const QVariantList categories = vm->property("categorySizes").toList();
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].toMap()["size"].toLongLong(), 9000);
}

TEST_F(ViewModel, CleaningWithOneFailureThenRescansTheSameType)
{
    cleaner->result.items = {item("/c/a", 5000), item("/c/b", 3000), item("/c/skip", 2500), item("/c/c", 1000)};
    scanAndSettle(ScanType::tempFiles);
    // Deselects /c/skip, so three items go to deletion.
    vm->toggleSelection(vm->cleanableItems()[2].id);
    // The view model turns this scripted code into the read-only reason checked below.
    cleaner->failingPaths = {{"/c/b", 1}};
    const int scansBefore = cleaner->scans;

    std::vector<double> progress;
    // Records every emitted progress value, to check the whole sequence after the run.
    QObject::connect(vm.get(), &CleaningViewModel::cleaningProgressChanged, [&] { progress.push_back(vm->cleaningProgress()); });
    cleaner->hold();
    vm->cleanSelected();
    EXPECT_TRUE(vm->isCleaning());
    vm->cleanSelected();  // ignored while a run is under way
    cleaner->release();
    // Progress reaches 1.0 while isCleaning is still true: 5000 + 1000 = 6000 freed, the failed
    // item counts nothing.
    ASSERT_TRUE(waitFor([&] { return vm->cleaningProgress() == 1.0; }));
    EXPECT_TRUE(vm->isCleaning());
    EXPECT_EQ(vm->cleanedSize(), 6000);
    ASSERT_EQ(vm->deletionFailures().size(), 1u);
    EXPECT_EQ(vm->deletionFailures()[0].itemPath, "/c/b");
    EXPECT_EQ(vm->deletionFailures()[0].itemName, "b");
    EXPECT_EQ(vm->deletionFailures()[0].reason, "No permission (read-only, and it could not be made writable)");
    // The failure sheet is shown only once the run has ended.
    EXPECT_FALSE(vm->showFailureSheet());
    EXPECT_TRUE(vm->lastCleaned().isValid());

    ASSERT_TRUE(waitFor([&] { return !vm->isCleaning(); }));
    EXPECT_TRUE(vm->showFailureSheet());
    EXPECT_EQ(vm->cleaningProgress(), 0.0);
    EXPECT_TRUE(vm->isScanning());
    EXPECT_TRUE(waitFor([&] { return cleaner->scans == scansBefore + 1; }));
    EXPECT_EQ(vm->currentScanType(), ScanType::tempFiles);
    // Three items give 1/3, 2/3 and 1, then the reset to 0 when cleaning ends.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress[0], 1.0 / 3, 1e-9);
    EXPECT_NEAR(progress[1], 2.0 / 3, 1e-9);
    EXPECT_EQ(progress[2], 1.0);
    EXPECT_EQ(progress[3], 0.0);
    // Removals follow list order and skip the deselected item; the failed path is still attempted.
    EXPECT_EQ(cleaner->deleted, (std::vector<fs::path>{"/c/a", "/c/b", "/c/c"}));
}

TEST_F(ViewModel, NothingSelectedStillRescansAfterTheRun)
{
    cleaner->result.items = {item("/c/a", 5000)};
    scanAndSettle(ScanType::largeFiles);
    // With the single item selected, toggleAll deselects it.
    vm->toggleAll();
    const int scansBefore = cleaner->scans;
    vm->cleanSelected();
    // An empty run still ends with a rescan of the same type, and nothing is removed.
    ASSERT_TRUE(waitFor([&] { return cleaner->scans == scansBefore + 1; }));
    EXPECT_TRUE(cleaner->deleted.empty());
    EXPECT_FALSE(vm->showFailureSheet());
}

TEST_F(ViewModel, ReleasedViewModelReceivesNothing)
{
    cleaner->result.items = {item("/c/a", 5000)};
    cleaner->hold();
    vm->startScan(ScanType::all);
    // The QPointer turns null once the object is destroyed.
    QPointer<CleaningViewModel> watch(vm.get());
    vm.reset();
    cleaner->release();
    QTest::qWait(400);  // the scan's reports and the delayed reset all fall on a released object
    EXPECT_TRUE(watch.isNull());
    // The held scan ran once and nothing started another.
    EXPECT_EQ(cleaner->scans, 1);
}

TEST_F(ViewModel, ReleasedViewModelStopsItsDeletionRunAtTheNextItem)
{
    cleaner->result.items = {item("/c/a", 5000), item("/c/b", 3000), item("/c/c", 1000)};
    scanAndSettle(ScanType::all);
    cleaner->hold();
    vm->cleanSelected();
    QTest::qWait(50);  // the first deletion is under way and held
    vm.reset();
    cleaner->release();
    QTest::qWait(200);
    // Only the removal already in progress completes; the run does not go on to /c/b.
    EXPECT_EQ(cleaner->deleted, std::vector<fs::path>{"/c/a"});
}

TEST_F(ViewModel, ChatSelectionByIdAndClearing)
{
    cleaner->result.items = {item("/c/a", 5000), item("/c/b", 3000)};
    scanAndSettle(ScanType::all);
    // The id is passed as text and matched against the items' ids.
    vm->setSelectedItemForChat(vm->cleanableItems()[1].id.toString());
    ASSERT_TRUE(vm->selectedItemForChat());
    EXPECT_EQ(vm->selectedItemForChat()->path, fs::path("/c/b"));
    EXPECT_EQ(vm->property("selectedItemForChat").value<CleanableItem>().displayName(), "b");
    // An empty string clears the choice, and the property becomes an invalid QVariant.
    vm->setSelectedItemForChat(QString());
    EXPECT_FALSE(vm->selectedItemForChat());
    EXPECT_FALSE(vm->property("selectedItemForChat").isValid());
}

// Its own main because the view model needs a QCoreApplication for its signals, timers and event
// loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(ViewModel, NeverCleanThisTakesTheItemOffAndIsKeptForLaterScans)
{
    // Exclusions are stored resolved, so the excluded file must exist.
    QFile made(settings.filePath("keep me"));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    // Canonical path of the created file, the resolved form in which exclusions are kept.
    const QString keep = QFileInfo(made.fileName()).canonicalFilePath();
    cleaner->result.items = {item("/c/a", 5000), item(keep.toUtf8().constData(), 3000), item("/c/c", 1000)};
    scanAndSettle(ScanType::all);
    QAbstractItemModelTester tester(vm->itemModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Excluding removes the item at once: 5000 + 1000 = 6000 left.
    vm->excludeItem(vm->cleanableItems()[1].id.toString());
    ASSERT_EQ(vm->cleanableItems().size(), 2u);
    EXPECT_EQ(vm->totalSize(), 6000);
    EXPECT_EQ(vm->excludedPathTexts(), QStringList{keep});
    // The exclusion also goes into the cleaner's options, so later scans see it.
    EXPECT_EQ(cleaner->options().exclusions, std::vector<fs::path>{keep.toStdString()});
    // Stored: a new view model on the same settings starts with it.
    CleaningViewModel again(cleaner);
    again.setExclusionStore(ExclusionStore(settings.filePath("cleaning.conf")));
    EXPECT_EQ(again.excludedPathTexts(), QStringList{keep});

    // The argument indexes excludedPathTexts; including clears the entry from both the list and
    // the cleaner's options.
    vm->includeExcluded(0);
    EXPECT_TRUE(vm->excludedPathTexts().isEmpty());
    EXPECT_TRUE(cleaner->options().exclusions.empty());
    vm->includeExcluded(5);  // out of range: nothing
}

TEST_F(ViewModel, CleaningADuplicateGroupWithEverySelectedKeepsOneCopy)
{
    QTemporaryDir dir;
    const std::string content(4000, 'q');
    std::vector<CleanableItem> items;
    for (const char* name : {"one", "two", "three"}) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path) << content;
        CleanableItem i = item(path.c_str(), 4000, CleanCategory::downloads);
        i.isDuplicate = true;
        // All three share one group; only two is marked as the kept copy.
        i.duplicateGroup = "abcdef12";
        i.isKeptCopy = std::string(name) == "two";
        items.push_back(i);
    }
    cleaner->result.items = items;
    scanAndSettle(ScanType::duplicates);
    // Whether all start selected depends on how the kept copy starts, so toggle until the selected
    // size is 3 × 4000 = 12000.
    vm->toggleAll();  // the kept copy starts selected here; make sure all are
    if (vm->selectedSize() != 12000)
        vm->toggleAll();
    ASSERT_EQ(vm->selectedSize(), 12000);
    vm->cleanSelected();
    ASSERT_TRUE(waitFor([&] { return !vm->isCleaning(); }));
    // The kept copy is refused with its own reason while the other two are removed.
    ASSERT_EQ(vm->deletionFailures().size(), 1u);
    EXPECT_TRUE(vm->deletionFailures()[0].itemPath.endsWith("/two"));
    EXPECT_EQ(vm->deletionFailures()[0].reason, "Last remaining copy of this file; one copy of every duplicate is kept");
    EXPECT_EQ(cleaner->deleted.size(), 2u);
    for (const auto& p : cleaner->deleted)
        EXPECT_NE(p.filename(), fs::path("two"));
}

