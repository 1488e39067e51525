/*
 * Drives the cleaning mode of the real window against the real scanner and deleter, on a temporary
 * home each test fills with known files. HomeCleaner wraps the file system so a test can hold a
 * scan at its halfway point and make one chosen path fail to delete. The fixture fills the home,
 * gives the window the cleaner and an exclusions file inside that home, and opens Cleaning mode.
 * Its helpers read items, texts and popups by object name, and scanNow runs a scan and waits for
 * the list.
 */
#include "AccessibleTree.h"
#include "KeyboardSteps.h"
#include "TempHome.h"
#include "WindowHarness.h"
#include "cleaning/CleaningViewModel.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QQmlProperty>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace velmora;
using velmora::testing::TempHome;
using velmora::testing::WindowHarness;
namespace fs = std::filesystem;

namespace {

// The real scanner and deleter on a throw-away home. One chosen item reports "busy" instead of
// being removed, and a scan can be held open to look at the window while it runs.
class HomeCleaner : public CleaningFileSystem {
public:
    // The scanner's paths come from the temporary home's environment, not the process's.
    explicit HomeCleaner(const TempHome& home) : CleaningFileSystem(pathsFor(home)) {}

    // Set by a test before cleaning. Removing the item at exactly this path reports an error
    // instead of deleting anything.
    fs::path busyPath;
    // While held, a progress report of at least half but below full blocks the reporting thread
    // until release.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    // Clears the flag under the lock, then wakes any waiting scan. Notifying after the lock is
    // released lets the woken thread take the lock at once.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }

    // Wraps the caller's progress sink. Each report is forwarded first, so the window sees the
    // halfway value before the scan blocks on it.
    ScanResult runScan(ScanType type, const ProgressSink& progress, const WarningSink& warning,
                       const std::atomic<bool>* stop) const override
    {
        return CleaningFileSystem::runScan(
            type,
            [&](const ScanProgress& p) {
                progress(p);
                // Blocks only on reports from 0.5 up to but not including 1.0. For example, with
                // reports 0.3, 0.6 and 1.0 a held scan stops at 0.6, and the final report is never
                // held.
                if (p.fraction >= 0.5 && p.fraction < 1.0) {
                    std::unique_lock lock(m_mutex);
                    // The predicate form ignores spurious wake-ups and returns at once if release
                    // came first.
                    m_cv.wait(lock, [this] { return !m_held; });
                }
            },
            warning, stop);
    }

    RemovalOutcome removeItem(const CleanableItem& item) override
    {
        // Code 16 with the text "busy". A test later expects the failure sheet to read "File is in
        // use by another process…" for it.
        if (item.path == busyPath)
            return RemovalOutcome{DeletionError{16, "busy"}};
        return CleaningFileSystem::removeItem(item);
    }

private:
    // Builds the paths from a copy of the home's environment map. A name missing from the map
    // gives nullopt.
    static std::shared_ptr<CleaningPaths> pathsFor(const TempHome& home)
    {
        const auto env = home.environment();
        return std::make_shared<LinuxCleaningPaths>([env](const std::string& name) -> std::optional<std::string> {
            const auto it = env.find(name);
            return it == env.end() ? std::nullopt : it->second;
        });
    }
    // These are mutable because runScan is const yet has to lock and wait on them.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_held = false;
};

struct CleaningWindow : ::testing::Test {
    TempHome home;
    // Built from home, which is declared before it, so the home exists when the cleaner copies its
    // environment.
    std::shared_ptr<HomeCleaner> cleaner = std::make_shared<HomeCleaner>(home);
    std::unique_ptr<WindowHarness> h;

    void SetUp() override
    {
        // Sizes are in bytes, and the tests' totals follow from them. The eight listed items come
        // to 15.7 MB, and 8.2 MB without the 7.5 MB download.
        home.file(".cache/thumbnails/large/a.png", 2'400'000);
        home.file(".cache/pip/http/wheel.whl", 1'300'000);
        home.file(".cache/mesa_shader_cache/index", 540'000);
        home.file(".local/state/app/session.log", 12'000);
        home.file(".config/app with spaces/Cache/data_0", 860'000);
        home.file(".local/share/xorg/Xorg.0.log", 4'000);
        // What nothing regenerates is never listed.
        home.file(".local/share/recently-used.xbel", 12'000);
        home.file(".local/share/app with spaces/db.sqlite", 860'000);
        home.file(".local/state/wireplumber/restore", 4'000);
        home.file(".local/share/keyrings/login.keyring", 9'000);
        // The trashed video and its info file appear as a single item, so the 13 files here list
        // as 8 items once the four below the comment are left out.
        home.file(".local/share/Trash/files/old-video.mp4", 3'100'000);
        home.file(".local/share/Trash/info/old-video.mp4.trashinfo", 90);
        home.file("Downloads/installer.deb", 7'500'000);
        // Starts from this computer's ports, then swaps in the test's file system and an
        // exclusions file.
        Machine::Ports machine = Machine::thisComputer(AfterChecks::processStaysOpen);
        machine.files = cleaner;
        // Exclusions are written inside the temporary home, so "Never clean this" leaves nothing
        // behind outside it.
        machine.exclusionsFile = QString::fromStdString(home.path(".config/Velmora/cleaning.conf").native());
        h = std::make_unique<WindowHarness>(std::move(machine));
        ASSERT_NE(h->window(), nullptr);
        ASSERT_TRUE(h->click("modePickerButton_Cleaning"));
    }
    void TearDown() override
    {
        // Releases any held scan before the window is destroyed, so a scan blocked in its progress
        // report can finish.
        cleaner->release();
        h.reset();
    }

    CleaningViewModel* vm() const
    {
        // Reads whatever the main view's viewModel property holds. With the view gone, for example
        // in another mode, the read gives null and the cast gives null.
        return qobject_cast<CleaningViewModel*>(QQmlProperty::read(h->find("cleaningMainView"), "viewModel").value<QObject*>());
    }
    QString text(const QString& objectName) const { return QQmlProperty::read(h->find(objectName), "text").toString(); }
    bool visible(const QString& objectName) const
    {
        // An absent item counts as not visible.
        QQuickItem* item = h->item(objectName);
        return item && item->isVisible();
    }
    bool popupOpen(const QString& objectName) const { return QQmlProperty::read(h->find(objectName), "opened").toBool(); }
    // Looks inside row N's delegate for a child with that name. A row that doesn't exist gives
    // null.
    QQuickItem* inRow(int row, const char* name) const
    {
        QQuickItem* r = h->item(QString("cleaningItemRow_%1").arg(row));
        return r ? r->findChild<QQuickItem*>(name) : nullptr;
    }
    // Waits for the item list to become visible, then lets the window settle before rows are read.
    void scanNow()
    {
        ASSERT_TRUE(h->click("scanButton"));
        ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("cleaningItemList"); }, 10000));
        WindowHarness::settle(100);
    }
};

} // namespace

TEST_F(CleaningWindow, BeforeTheFirstScanAndChoosingATypeStartsNothing)
{
    EXPECT_TRUE(visible("emptyState"));
    EXPECT_EQ(text("emptyStateSelectedText"), "Selected: All Files");
    EXPECT_FALSE(visible("categoryRow"));
    EXPECT_FALSE(visible("discussAllButton"));
    // Before any scan there are no items, so nothing can be cleaned yet.
    EXPECT_FALSE(h->item("cleanButton")->isEnabled());
    EXPECT_TRUE(h->item("scanButton")->isEnabled());
    EXPECT_EQ(text("totalSizeText"), "0 bytes");
    h->screenshot("cleaning-before-first-scan");

    // Choosing a type only changes the empty state's text and icon. No scan starts.
    ASSERT_TRUE(h->click("scanTypeButton_Large Files Only"));
    EXPECT_EQ(text("emptyStateSelectedText"), "Selected: Large Files Only");
    EXPECT_EQ(QQmlProperty::read(h->find("emptyStateIcon"), "symbol").toString(), "doc.fill.badge.ellipsis");
    EXPECT_FALSE(vm()->isScanning());
    EXPECT_TRUE(visible("emptyState"));

    // Pressing the disabled clean button does not open the alert.
    ASSERT_TRUE(h->click("cleanButton"));
    EXPECT_FALSE(popupOpen("confirmCleanAlert"));
}

TEST_F(CleaningWindow, ScanShowsTheRingThenResultsAndAnEmptyScanExplainsItself)
{
    // Holding before the scan starts stops it at its first report of half or more, so the ring can
    // be read mid-scan.
    cleaner->hold();
    ASSERT_TRUE(h->click("scanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return vm()->scanningProgress() >= 0.5; }));
    WindowHarness::settle(400);
    EXPECT_TRUE(visible("scanningProgressView"));
    // The ring shows the progress cut down to a whole percent, so 0.57 reads "57%".
    EXPECT_EQ(text("scanningPercentText"), QString("%1%").arg(static_cast<int>(vm()->scanningProgress() * 100)));
    EXPECT_FALSE(h->item("scanButton")->isEnabled());
    EXPECT_FALSE(h->item("cleanButton")->isEnabled());
    h->screenshot("cleaning-scanning");
    cleaner->release();
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("cleaningItemList"); }, 10000));
    WindowHarness::settle(100);
    // Eight items, 15.7 MB in all, with 8.2 MB selected: everything except the 7.5 MB download.
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (8)");
    EXPECT_TRUE(visible("categoryRow"));
    EXPECT_TRUE(visible("discussAllButton"));
    EXPECT_EQ(text("totalSizeText"), "15.7 MB");
    EXPECT_EQ(text("selectedSizeText"), "8.2 MB");  // the user's own download starts unselected
    for (const char* c : {"System Cache", "User Cache", "Logs", "Trash", "Downloads"})
        EXPECT_NE(h->item(QString("categoryView_") + c), nullptr) << c;
    // No Xcode category is shown for this home.
    EXPECT_EQ(h->item("categoryView_Xcode"), nullptr);
    h->screenshot("cleaning-results");
    // At a smaller window size the first row must still be visible.
    h->window()->resize(960, 700);
    WindowHarness::settle(150);
    EXPECT_TRUE(visible("cleaningItemRow_0"));
    h->screenshot("cleaning-results-960x700");

    // Nothing in the temporary folders after they are emptied by hand.
    fs::remove_all(home.path(".cache"));
    fs::remove_all(home.path(".local"));
    fs::remove_all(home.path(".config"));
    // Temporary Files looks in .cache, .config, .local/share and .local/state, all just removed,
    // so the remaining Downloads folder adds nothing.
    ASSERT_TRUE(h->click("scanTypeButton_Temporary Files"));
    ASSERT_TRUE(h->click("scanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm()->isScanning(); }, 10000));
    WindowHarness::settle(100);
    EXPECT_TRUE(visible("emptyState"));
    // The permission warning about /var/log is expected even with this temporary home.
    EXPECT_EQ(text("errorMessageText"), "No files found for 'Temporary Files'. Your system looks clean! 🎉");
    EXPECT_EQ(text("permissionWarningText"), "⚠️ /var/log requires admin rights and has been skipped.");
    EXPECT_FALSE(visible("discussAllButton"));
    h->screenshot("cleaning-nothing-found");
}

TEST_F(CleaningWindow, TogglingRowsMovesSelectedToClean)
{
    scanNow();
    ASSERT_NE(inRow(0, "selectionMark"), nullptr);
    // Rows are largest first: the 7.5 MB download (unselected at first) is row 0.
    ASSERT_TRUE(h->clickItem(inRow(0, "selectionMark")));
    // Row 0 is the 7.5 MB download. Selecting it adds its size to 8.2 MB, giving 15.7 MB, the
    // whole total.
    EXPECT_EQ(text("selectedSizeText"), "15.7 MB");
    EXPECT_EQ(text("totalSizeText"), "15.7 MB");
    ASSERT_TRUE(h->clickItem(inRow(0, "selectionMark")));
    EXPECT_EQ(text("selectedSizeText"), "8.2 MB");
    h->screenshot("cleaning-one-row-unselected");
    ASSERT_TRUE(h->click("toggleAllButton"));
    EXPECT_EQ(text("selectedSizeText"), "15.7 MB");
    ASSERT_TRUE(h->click("toggleAllButton"));
    // Toggling all twice selects everything, then nothing, which leaves 0 bytes and disables the
    // clean button.
    EXPECT_EQ(text("selectedSizeText"), "0 bytes");
    EXPECT_FALSE(h->item("cleanButton")->isEnabled());
    ASSERT_TRUE(h->clickItem(inRow(1, "selectionMark")));
    // Row 1 is the 3.1 MB trashed video.
    EXPECT_EQ(text("selectedSizeText"), "3.1 MB");
    EXPECT_TRUE(h->item("cleanButton")->isEnabled());
}

TEST_F(CleaningWindow, ConfirmDeleteAndReadWhyOneItemFailed)
{
    scanNow();
    // Removing the pip cache will fail, while every other selected item is deleted.
    cleaner->busyPath = home.path(".cache/pip");
    ASSERT_TRUE(h->click("cleanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("confirmCleanAlert"); }));
    WindowHarness::settle(150);
    // 8.2 MB is everything selected, which leaves out the download.
    EXPECT_EQ(text("confirmCleanMessage"), "Permanently delete 8.2 MB? This cannot be undone.");
    h->screenshot("cleaning-confirm-alert");
    ASSERT_TRUE(h->click("confirmCancelButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("confirmCleanAlert"); }));
    EXPECT_FALSE(vm()->isCleaning());
    EXPECT_TRUE(fs::exists(home.path("Downloads/installer.deb")));

    ASSERT_TRUE(h->click("cleanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("confirmCleanAlert"); }));
    WindowHarness::settle(150);
    ASSERT_TRUE(h->click("confirmCleanButton"));
    // Progress reaches 1.0 while the progress view is still shown.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return vm()->cleaningProgress() == 1.0; }, 10000));
    EXPECT_TRUE(visible("cleaningProgressView"));
    // The 8.2 MB selected minus the 1.3 MB pip cache that stays gives 6.9 MB freed.
    EXPECT_EQ(text("cleaningProgressText"), "Cleaning... 6.9 MB freed so far");
    h->screenshot("cleaning-deleting");
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("deletionFailureSheet"); }, 10000));
    // A rescan follows the deletion. Waiting until it ends lets the header below count only what
    // is left.
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm()->isScanning(); }, 10000));
    WindowHarness::settle(200);
    EXPECT_EQ(text("failureReasonText"), "File is in use by another process (quit the owning app and retry)");
    h->screenshot("cleaning-failure-sheet");

    EXPECT_TRUE(fs::exists(home.path("Downloads/installer.deb")));  // never selected
    // The video's info file went with the trashed video's item.
    EXPECT_FALSE(fs::exists(home.path(".local/share/Trash/info/old-video.mp4.trashinfo")));
    // The busy item's file is still there.
    EXPECT_TRUE(fs::exists(home.path(".cache/pip/http/wheel.whl")));

    ASSERT_TRUE(h->click("dismissFailuresButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("deletionFailureSheet"); }));
    EXPECT_FALSE(vm()->showFailureSheet());
    // The rescan found only what is left: the busy cache and the download.
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (2)");
    h->screenshot("cleaning-after-deletion");
}

TEST_F(CleaningWindow, SwitchingModesKeepsItemsTotalsAndSelection)
{
    scanNow();
    // Row 2, the thumbnails, is deselected, so the kept selection differs from the scan's default.
    ASSERT_TRUE(h->clickItem(inRow(2, "selectionMark")));
    const QString selected = text("selectedSizeText");
    ASSERT_TRUE(h->click("modePickerButton_Performance"));
    // Another mode removes the cleaning view, while the view model keeps its results.
    EXPECT_EQ(h->item("cleaningMainView"), nullptr);
    ASSERT_TRUE(h->click("modePickerButton_Cleaning"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("cleaningItemList"); }));
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (8)");
    EXPECT_EQ(text("selectedSizeText"), selected);
    EXPECT_EQ(text("totalSizeText"), "15.7 MB");
    // The row's delegate, two levels above the mark, carries isSelected. After the view is rebuilt
    // it must still show row 2 as deselected.
    EXPECT_FALSE(QQmlProperty::read(inRow(2, "selectionMark")->parentItem()->parentItem(), "isSelected").toBool());
}

TEST_F(CleaningWindow, DiscussButtonsOpenTheAssistantSheetAndClosingEndsTheChat)
{
    scanNow();
    ASSERT_TRUE(h->clickItem(inRow(1, "discussButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("fileChatSheet"); }));
    // The chat selection is the row's own item, matched by id.
    ASSERT_TRUE(vm()->selectedItemForChat());
    EXPECT_EQ(vm()->selectedItemForChat()->id, vm()->cleanableItems()[1].id);
    EXPECT_TRUE(QQmlProperty::read(h->find("cleaningMainView"), "showChatSheet").toBool());
    // The row marks itself as the one being discussed, and drops the mark when the chat closes.
    EXPECT_TRUE(QQmlProperty::read(h->item("cleaningItemRow_1"), "isChatting").toBool());
    WindowHarness::settle(150);
    h->screenshot("cleaning-discuss-item");
    ASSERT_TRUE(h->click("chatCloseButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("fileChatSheet"); }));
    EXPECT_FALSE(vm()->selectedItemForChat());
    EXPECT_FALSE(QQmlProperty::read(h->item("cleaningItemRow_1"), "isChatting").toBool());

    ASSERT_TRUE(h->click("discussAllButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("generalScanChatSheet"); }));
    EXPECT_TRUE(QQmlProperty::read(h->find("cleaningMainView"), "showGeneralChatSheet").toBool());
}

TEST_F(CleaningWindow, NeverCleanThisInTheItemChatExcludesThatItemAndClosesTheChat)
{
    scanNow();
    ASSERT_TRUE(h->clickItem(inRow(2, "discussButton")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("fileChatSheet"); }));
    WindowHarness::settle(150);
    EXPECT_EQ(text("chatHeaderActionButton"), "Never clean this");
    ASSERT_TRUE(h->click("chatHeaderActionButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("fileChatSheet"); }));
    // Excluding the item adds its folder, .cache/thumbnails, as the only excluded path and drops
    // it from the list, so 8 becomes 7.
    EXPECT_EQ(vm()->excludedPathTexts(), QStringList{QString::fromStdString(home.path(".cache/thumbnails").native())});
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (7)");
}

TEST_F(CleaningWindow, NeverCleanThisFromTheRowMenuAndBackFromTheExcludedList)
{
    scanNow();
    // Rows are largest first: the 7.5 MB download, the 3.1 MB video, then the 2.4 MB thumbnails.
    QQuickItem* row = h->item("cleaningItemRow_2");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(QQmlProperty::read(row, "name").toString(), "thumbnails");
    // Each row has its own menu: look inside this row.
    QObject* menu = row->findChild<QObject*>("itemContextMenu");
    ASSERT_NE(menu, nullptr);
    // A right-click on the row's context area opens the menu that belongs to this row.
    ASSERT_TRUE(h->clickItem(inRow(2, "itemContextArea"), Qt::RightButton));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(menu, "opened").toBool(); }));
    WindowHarness::settle(150);
    h->screenshot("cleaning-item-menu");
    ASSERT_TRUE(h->clickItem(row->findChild<QQuickItem*>("neverCleanMenuItem")));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return text("itemsHeaderText") == "Items to Clean (7)"; }));
    EXPECT_TRUE(visible("excludedButton"));
    EXPECT_EQ(vm()->excludedPathTexts(), QStringList{QString::fromStdString(home.path(".cache/thumbnails").native())});

    // A new scan leaves it out too.
    scanNow();
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (7)");
    ASSERT_TRUE(h->click("excludedButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("excludedPopup"); }));
    WindowHarness::settle(150);
    h->screenshot("cleaning-excluded-list");
    // Including the path again empties the exclusion list at once, before the popup closes, and
    // the next scan lists all 8 items again.
    ASSERT_TRUE(h->click("includeButton_0"));
    EXPECT_TRUE(vm()->excludedPathTexts().isEmpty());
    ASSERT_TRUE(h->click("excludedDoneButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("excludedPopup"); }));
    scanNow();
    EXPECT_EQ(text("itemsHeaderText"), "Items to Clean (8)");
}


TEST_F(CleaningWindow, CancelStopsTheScanAndTheRingNeverReadsFullWhileScanning)
{
    cleaner->hold();
    ASSERT_TRUE(h->click("scanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return vm()->scanningProgress() >= 0.5; }));
    WindowHarness::settle(100);
    EXPECT_TRUE(visible("cancelScanButton"));
    // The last stretch of a scan (sorting, grouping) reads 99 %, never 100 %, until the results are in.
    QQmlProperty::write(h->find("scanningProgressView"), "progress", 1.0);
    EXPECT_EQ(text("scanningPercentText"), "99%");
    h->screenshot("cleaning-scanning-with-cancel");

    ASSERT_TRUE(h->click("cancelScanButton"));
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !vm()->isScanning(); }));
    EXPECT_FALSE(visible("cancelScanButton"));
    EXPECT_FALSE(visible("scanningProgressView"));
    EXPECT_TRUE(visible("emptyState"));
    // Cancelling drops the results at once and returns to the empty state.
    EXPECT_EQ(vm()->cleanableItems().size(), 0u);
    EXPECT_TRUE(h->item("scanButton")->isEnabled());
    cleaner->release();
    // The released scan is given time to run on, and its results must still not reach the view
    // model.
    WindowHarness::settle(300);
    EXPECT_EQ(vm()->cleanableItems().size(), 0u) << "a cancelled scan reports nothing afterwards";
}

TEST_F(CleaningWindow, AnotherScanTypeSaysWhichScanTheListCameFromAndTheHeaderClearsTheRows)
{
    scanNow();
    EXPECT_FALSE(visible("resultsFromScanText"));
    QQuickItem* header = h->item("itemsHeaderText");
    QQuickItem* first = h->item("cleaningItemRow_0");
    QQuickItem* list = h->item("cleaningItemListView");
    ASSERT_TRUE(header && first && list);
    // Scene rectangles put the header, the first row and the list into one coordinate system.
    const QRectF headerRect = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
    const QRectF firstRect = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
    const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_GE(firstRect.top(), headerRect.bottom()) << "the header sits over the first row";
    EXPECT_GE(firstRect.top(), listRect.top()) << "the first row starts clipped";

    ASSERT_TRUE(h->click("scanTypeButton_Large Files Only"));
    EXPECT_TRUE(visible("resultsFromScanText"));
    EXPECT_EQ(text("resultsFromScanText"), "From the last All Files scan. Press Scan Now to scan Large Files Only.");
    h->screenshot("cleaning-results-of-another-scan-type");
    ASSERT_TRUE(h->click("scanTypeButton_All Files"));
    EXPECT_FALSE(visible("resultsFromScanText"));
}

TEST_F(CleaningWindow, TheKeptCopyOfADuplicateGroupSaysSo)
{
    // Two files with identical 300,000-byte content form one duplicate group.
    const std::string content(300'000, 'r');
    home.fileWithContent("Downloads/report.pdf", content);
    home.fileWithContent("Downloads/report (copy).pdf", content);
    ASSERT_TRUE(h->click("scanTypeButton_Duplicate Files"));
    scanNow();
    int kept = 0, duplicates = 0;
    for (QObject* o : h->findAll("keptCopyBadge"))
        kept += qobject_cast<QQuickItem*>(o)->isVisible() ? 1 : 0;
    for (QObject* o : h->findAll("duplicateBadge"))
        duplicates += qobject_cast<QQuickItem*>(o)->isVisible() ? 1 : 0;
    // Both copies show the duplicate badge, and exactly one of them also shows the kept-copy
    // badge.
    EXPECT_EQ(duplicates, 2);
    EXPECT_EQ(kept, 1);
    h->screenshot("cleaning-duplicates-kept-copy");
}

// What a screen reader reads of the results: every row's check box and button, the list and size
// map toggles, and the size map's keyboard tile, each with a name and the role of what it is.
TEST_F(CleaningWindow, ResultsListAndSizeMapHaveNamedControlsWithTheirRoles)
{
    // Turns on Qt's accessibility support so accessible interfaces can be queried for the window's
    // items.
    QAccessible::setActive(true);
    scanNow();
    QStringList problems = accessibilityProblems(*h);
    EXPECT_TRUE(problems.isEmpty()) << "list:\n  " << problems.join("\n  ").toStdString();
    ASSERT_TRUE(h->click("sizeMapToggle"));
    WindowHarness::settle(150);
    problems = accessibilityProblems(*h);
    EXPECT_TRUE(problems.isEmpty()) << "size map:\n  " << problems.join("\n  ").toStdString();
    h->screenshot("cleaning-accessible-size-map");
}

namespace {
// A tile as returned by the map's itemOfRow, in the map's own coordinates.
QRectF rectOf(const QVariantMap& tile)
{
    return QRectF(tile.value("x").toReal(), tile.value("y").toReal(), tile.value("width").toReal(), tile.value("height").toReal());
}
// Gives the item's geometry in its parent's coordinates, not the scene's.
QRectF rectOf(const QQuickItem* item)
{
    return QRectF(item->x(), item->y(), item->width(), item->height());
}
// Where the map draws a tile's name (and its size below when the tile is tall enough): at the
// tile's top, only on tiles big enough to read it.
QRectF labelRect(const QRectF& tile)
{
    // Tiles under 60 wide or 22 tall carry no label. An empty rectangle is returned, which
    // intersects nothing.
    if (tile.width() < 60 || tile.height() < 22)
        return {};
    const QFontMetrics metrics(QFont(QGuiApplication::font().family(), 10));
    // Tiles from 38 tall show two lines, the name and the size. The box is capped at the tile's
    // height less its 3-pixel insets top and bottom. For example, a 100×40 tile with 14-pixel
    // lines gives a box at (x+5, y+3), 90 wide and min(34, 28) = 28 tall.
    const int lines = tile.height() >= 38 ? 2 : 1;
    return QRectF(tile.x() + 5, tile.y() + 3, tile.width() - 10, std::min<qreal>(tile.height() - 6, lines * metrics.height()));
}
} // namespace

// The size map by keyboard alone: Tab lands on a tile with a ring and a name a screen reader
// reads ("<name>, <size>"), every tile can be reached with the arrow keys, each arrow moves to a
// tile lying that way, Space and Return select and deselect like a click, the Menu key opens the
// tile's menu and Escape brings the focus back to the tile. Neither the keyboard's card nor the
// pointer's hover card covers the label of the tile it describes.
TEST_F(CleaningWindow, SizeMapTilesByKeyboardWithRingNameAndCardsBesideTheirLabels)
{
    QAccessible::setActive(true);
    scanNow();
    ASSERT_TRUE(velmora::testing::tabTo(*h, "sizeMapToggle"));
    velmora::testing::press(*h, Qt::Key_Space);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return visible("sizeMapItem"); }));
    QQuickItem* mapView = h->item("cleaningSizeMap");
    QQuickItem* map = h->item("sizeMapItem");
    ASSERT_TRUE(mapView && map);
    // One tile per listed item.
    const int count = QQmlProperty::read(map, "count").toInt();
    ASSERT_EQ(count, 8);
    // Calls the map's itemOfRow for a tile's data: its geometry, name, sizeText and itemId.
    const auto tileOf = [&](int row) {
        QVariantMap tile;
        QMetaObject::invokeMethod(map, "itemOfRow", Q_RETURN_ARG(QVariantMap, tile), Q_ARG(int, row));
        return tile;
    };
    const auto currentRow = [&] { return QQmlProperty::read(mapView, "currentRow").toInt(); };

    // Allows up to 20 Tabs to reach a tile.
    ASSERT_TRUE(velmora::testing::tabTo(*h, "sizeMapTileFocus", 20)) << "Tab never reaches the size map";
    QQuickItem* focus = velmora::testing::focusedItem(*h);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(QQmlProperty::read(focus, "visualFocus").toBool());
    bool ringShown = false;
    // A ring is a visible child of the focused item whose target is that item.
    for (QQuickItem* child : focus->childItems())
        ringShown = ringShown || (child->isVisible() && child->property("target").value<QObject*>() == focus);
    EXPECT_TRUE(ringShown) << "no focus ring on the tile";
    const QVariantMap first = tileOf(currentRow());
    EXPECT_EQ(rectOf(focus), rectOf(first)) << "the ring is not around the current tile";
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ListItem);
    EXPECT_EQ(iface->text(QAccessible::Name), first.value("name").toString() + ", " + first.value("sizeText").toString());
    // The first tile is the 7.5 MB download, the largest item.
    EXPECT_EQ(first.value("name").toString(), "installer.deb") << "the largest item comes first";
    h->screenshot("cleaning-size-map-keyboard");

    // Every arrow goes to a tile lying that way, and every tile can be reached.
    const std::vector<std::pair<int, QPointF>> arrows = {
        {Qt::Key_Right, {1, 0}}, {Qt::Key_Left, {-1, 0}}, {Qt::Key_Down, {0, 1}}, {Qt::Key_Up, {0, -1}}};
    // Walks every arrow move from the first tile. Each newly reached tile is queued once and tried
    // with all four arrows. A move must land on a tile lying that way, with half a pixel of slack
    // for shared edges.
    std::set<int> reached{currentRow()};
    std::vector<int> todo{currentRow()};
    while (!todo.empty()) {
        const int from = todo.back();
        todo.pop_back();
        for (const auto& [key, dir] : arrows) {
            // Every arrow starts from the same tile, so one key's move doesn't shift the next
            // key's starting point.
            QQmlProperty::write(mapView, "currentRow", from);
            velmora::testing::press(*h, key);
            const int to = currentRow();
            // An arrow that leaves the current tile unchanged is allowed, since an edge tile may
            // have nothing that way.
            if (to == from)
                continue;
            const QRectF a = rectOf(tileOf(from)), b = rectOf(tileOf(to));
            if (dir.x() > 0) {
                EXPECT_GE(b.left(), a.right() - 0.5) << from << " -> " << to;
            }
            if (dir.x() < 0) {
                EXPECT_LE(b.right(), a.left() + 0.5) << from << " -> " << to;
            }
            if (dir.y() > 0) {
                EXPECT_GE(b.top(), a.bottom() - 0.5) << from << " -> " << to;
            }
            if (dir.y() < 0) {
                EXPECT_LE(b.bottom(), a.top() + 0.5) << from << " -> " << to;
            }
            // The second member of insert's result is true only for a tile not yet reached, so
            // each tile is explored once.
            if (reached.insert(to).second)
                todo.push_back(to);
        }
    }
    EXPECT_EQ(int(reached.size()), count) << "some tiles cannot be reached with the arrow keys";

    // The keyboard's card and the pointer's hover card stay off the label of their tile.
    QQuickItem* keyCard = h->item("sizeMapKeyCard");
    QQuickItem* hoverCard = h->item("sizeMapHoverCard");
    ASSERT_TRUE(keyCard && hoverCard);
    for (int row = 0; row < count; ++row) {
        // For each tile, its keyboard card and then the hover card from pointing at its centre
        // must both stay off the label box.
        QQmlProperty::write(mapView, "currentRow", row);
        WindowHarness::settle(20);
        const QRectF tile = rectOf(tileOf(row));
        const QRectF label = labelRect(tile);
        ASSERT_TRUE(keyCard->isVisible()) << row;
        EXPECT_FALSE(rectOf(keyCard).intersects(label)) << "the keyboard card covers the label of tile " << row;
        // The tile's centre, in map coordinates, is mapped to the scene, where the mouse is moved.
        const QPointF centre = map->mapToScene(tile.center());
        QTest::mouseMove(h->window(), centre.toPoint());
        ASSERT_TRUE(WindowHarness::waitFor([&] { return QQmlProperty::read(map, "hoveredIndex").toInt() == row; }, 1000)) << row;
        ASSERT_TRUE(hoverCard->isVisible()) << row;
        EXPECT_FALSE(rectOf(hoverCard).intersects(label)) << "the hover card covers the label of tile " << row;
    }
    // Moving the pointer to a corner of the window ends the hover.
    QTest::mouseMove(h->window(), QPoint(2, 2));

    // Space and Return act like a click: the current tile's item is deselected, then selected.
    QQmlProperty::write(mapView, "currentRow", 1);
    const QString id = tileOf(1).value("itemId").toString();
    const auto selected = [&] {
        // The id is compared both without and with braces, so the check matches either form itemId
        // may hold.
        for (const auto& item : vm()->cleanableItems())
            if (item.id.toString(QUuid::WithoutBraces) == id || item.id.toString() == id)
                return item.isSelected;
        return false;
    };
    // The item's selection before the keys. Space must flip it and Return must flip it back.
    const bool before = selected();
    velmora::testing::press(*h, Qt::Key_Space);
    EXPECT_NE(selected(), before) << "Space did not toggle the tile";
    velmora::testing::press(*h, Qt::Key_Return);
    EXPECT_EQ(selected(), before) << "Return did not toggle the tile";

    // The tile's menu by keyboard, and back to the tile.
    velmora::testing::press(*h, Qt::Key_Menu);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return popupOpen("sizeMapContextMenu"); }));
    h->screenshot("cleaning-size-map-keyboard-menu");
    velmora::testing::press(*h, Qt::Key_Escape);
    ASSERT_TRUE(WindowHarness::waitFor([&] { return !popupOpen("sizeMapContextMenu"); }));
    // After Escape closes the menu, the focus must be back on the same tile item as before.
    EXPECT_EQ(velmora::testing::focusedItem(*h), focus) << "the focus went to " << velmora::testing::focusedName(*h).toStdString();
}

// The line under the scan types names the folders the chosen type looks in, and a scan of that
// type finds its items only below those folders.
TEST_F(CleaningWindow, EachScanTypeSaysWhichFoldersItLooksIn)
{
    // The line writes the home as "~": this test's home is the fixture's.
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points at the temporary home, so the line writes its folders under "~". The struct's
    // destructor restores the old value even when an assertion returns early.
    qputenv("HOME", QByteArray::fromStdString(home.root().native()));
    struct RestoreHome {
        QByteArray value;
        ~RestoreHome() { qputenv("HOME", value); }
    } restoreHome{savedHome};

    const std::vector<std::pair<const char*, const char*>> cases = {
        // Not "All Files" first: it is already chosen, and its line was read under the old home.
        {"Quick Clean", "~/.cache, ~/.config, ~/.local/share, ~/.local/state, ~/.local/share/Trash/files"},
        {"All Files", "~/.cache, ~/.config, ~/.local/share, ~/.local/state, ~/.local/share/Trash/files, ~/Downloads"},
        {"Old Files (30+ days)", "~/Downloads, ~/.local/state, ~/.local/share, ~/.config"},
        {"Duplicate Files", "~/Downloads, ~/.config, ~/.local/share"},
        {"Temporary Files", "~/.cache, ~/.config, ~/.local/share, ~/.local/state"},
    };
    for (const auto& [type, folders] : cases) {
        ASSERT_TRUE(h->click(QString("scanTypeButton_") + type));
        EXPECT_TRUE(visible("scanFoldersText")) << type;
        EXPECT_EQ(text("scanFoldersText"), QString("Looks in: ") + folders) << type;
    }
    h->screenshot("cleaning-looks-in");

    // What a scan finds lies below the folders the line names.
    for (const char* type : {"All Files", "Quick Clean"}) {
        ASSERT_TRUE(h->click(QString("scanTypeButton_") + type));
        // Cuts off the "Looks in: " prefix, splits the list, and replaces each leading "~" with
        // the home's path. For example, "~/.cache" becomes "<home>/.cache".
        QStringList named = text("scanFoldersText").mid(QString("Looks in: ").size()).split(", ");
        for (QString& folder : named)
            folder.replace(0, 1, QString::fromStdString(home.root().native()));
        scanNow();
        ASSERT_FALSE(vm()->cleanableItems().empty()) << type;
        for (const auto& item : vm()->cleanableItems()) {
            const QString path = QString::fromStdString(item.path.native());
            // A path counts as below a folder only with that folder plus "/" as its prefix, so a
            // sibling folder that merely shares the same prefix does not match.
            const bool below = std::any_of(named.begin(), named.end(), [&](const QString& f) { return path.startsWith(f + "/"); });
            EXPECT_TRUE(below) << type << ": " << path.toStdString() << " is in none of " << named.join(", ").toStdString();
        }
    }
    // At 800×600 the folder line must still be shown.
    h->window()->resize(800, 600);
    WindowHarness::settle(150);
    EXPECT_TRUE(visible("scanFoldersText"));
    h->screenshot("cleaning-looks-in-800x600");
}
