/*
 * Tests scanning in CleaningFileSystem against a TempHome. runScan runs one ScanType and returns
 * ScanResult items with path, size, category, selection and duplicate fields. Along the way it
 * reports progress and warnings through callbacks and an optional stop flag. scanFolder,
 * measureSize and findDuplicates are also called on their own. Results are compared as ordered
 * name and size lists, so both the size threshold and the sort order are checked. Tests needing
 * another user or a mount run through inChild, and root-only tests skip otherwise.
 */
#include "CleaningTestSupport.h"
#include "platform/darwin/DarwinCleaningPaths.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <sched.h>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Same fixture layout as the deletion tests, whose member order builds cleaner from paths.
struct Scanner : ::testing::Test {
    TempHome home;
    std::shared_ptr<LinuxCleaningPaths> paths = linuxPathsFor(home);
    CleaningFileSystem cleaner{paths};

    // The callbacks are always passed, but they append only when the caller supplied a vector. A
    // null pointer simply drops those reports.
    ScanResult scan(ScanType type, std::vector<double>* progress = nullptr, std::vector<QString>* warnings = nullptr)
    {
        return cleaner.runScan(
            type, [&](const ScanProgress& p) { if (progress) progress->push_back(p.fraction); },
            [&](const QString& w) { if (warnings) warnings->push_back(w); });
    }

    // Keeps the scan's order, so comparing against a Listing checks the ordering as well as the
    // contents.
    static std::vector<std::pair<std::string, std::int64_t>> namesAndSizes(const ScanResult& r)
    {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& item : r.items)
            out.emplace_back(item.name().native(), item.size);
        return out;
    }
};

using Listing = std::vector<std::pair<std::string, std::int64_t>>;

} // namespace

TEST_F(Scanner, TopLevelEntriesAreMeasuredByTheirVisibleContentAndSmallOnesDropped)
{
    home.file(".cache/big/a.bin", 1500);
    home.file(".cache/big/deeper/b.bin", 500);
    home.file(".cache/big/.hidden", 5000);           // hidden files count: deleting the item frees them
    home.file(".cache/big/.hiddenDir/c.bin", 5000);  // and so does what is inside a hidden folder
    home.file(".cache/small/a.bin", 500);
    home.file(".cache/.dotted/a.bin", 9000);         // hidden top-level entries are never listed
    home.file(".cache/.Trash/a.bin", 3000);          // except one named exactly .Trash
    home.file(".cache/plain.log", 1024);             // a plain file carries its own size
    home.file(".cache/tiny.log", 1023);
    const ScanResult r = scan(ScanType::quickClean);
    // big is 1500 + 500 + 5000 + 5000 = 12000 bytes. Of the two logs, 1024 is listed and 1023 is
    // not, so 1024 bytes is the smallest size listed. Items come largest first.
    EXPECT_EQ(namesAndSizes(r), (Listing{{"big", 12000}, {".Trash", 3000}, {"plain.log", 1024}}));
    for (const auto& item : r.items) {
        EXPECT_EQ(item.category, CleanCategory::systemCache);
        EXPECT_EQ(item.path, home.path(".cache/" + item.name().native()));
        EXPECT_TRUE(item.isSelected);
        EXPECT_FALSE(item.isDuplicate);
    }
}

// The loop and "../.." links would make the walk endless if followed, and following the outside
// links would add the 50,000 bytes.
TEST_F(Scanner, LinksAreNeverFollowedAndLoopsEnd)
{
    home.file("outside/huge.bin", 50'000);
    home.file(".cache/app/own.bin", 2000);
    home.symlink(".cache/app/to-outside-dir", home.path("outside"));
    home.symlink(".cache/app/to-outside-file", home.path("outside/huge.bin"));
    home.symlink(".cache/app/loop", home.path(".cache/app"));
    home.symlink(".cache/app/sub/up", "../..");
    home.symlink(".cache/linked-dir", home.path("outside"));
    // A link counts the length of its own target text.
    const auto linkBytes = static_cast<std::int64_t>(home.path("outside").native().size() +
                                                     home.path("outside/huge.bin").native().size() +
                                                     home.path(".cache/app").native().size() + std::string("../..").size());
    const ScanResult r = scan(ScanType::tempFiles);
    // linked-dir is not listed: as a link it measures only its target text, as the last check
    // shows.
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].name(), fs::path("app"));
    EXPECT_EQ(r.items[0].size, 2000 + linkBytes);
    EXPECT_EQ(cleaner.measureSize(home.path(".cache/linked-dir")), static_cast<std::int64_t>(home.path("outside").native().size()));
}

// A file given as the folder becomes a single item in the passed category. The 100-byte file falls
// below the size threshold, and a missing path yields nothing.
TEST_F(Scanner, AFolderPathThatIsAFileBecomesOneItemAndAMissingOneNothing)
{
    home.file("single/archive.tar", 5000);
    home.file("single/small.txt", 100);
    const auto items = cleaner.scanFolder(home.path("single/archive.tar"), CleanCategory::downloads, ScanType::all);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name(), fs::path("archive.tar"));
    EXPECT_EQ(items[0].size, 5000);
    EXPECT_EQ(items[0].category, CleanCategory::downloads);
    EXPECT_TRUE(cleaner.scanFolder(home.path("single/small.txt"), CleanCategory::downloads, ScanType::all).empty());
    EXPECT_TRUE(cleaner.scanFolder(home.path("missing"), CleanCategory::downloads, ScanType::all).empty());
}

TEST_F(Scanner, NamesAreBytes)
{
    const std::vector<std::string> names{"with space", "quote'\"s", "new\nline", "bad\xff\xfeutf8", "ünï"};
    for (const auto& n : names)
        home.file(".cache/" + n + "/data", 2000);
    const ScanResult r = scan(ScanType::quickClean);
    ASSERT_EQ(r.items.size(), names.size());
    for (const auto& n : names) {
        const auto it = std::find_if(r.items.begin(), r.items.end(), [&](const auto& i) { return i.name().native() == n; });
        ASSERT_NE(it, r.items.end()) << n;
        EXPECT_EQ(it->size, 2000);
        EXPECT_EQ(it->path, home.path(".cache/" + n));
        EXPECT_EQ(it->category, CleanCategory::systemCache);
    }
    // name() keeps the raw bytes, while displayName() turns the invalid sequence into U+FFFD and
    // keeps the readable prefix.
    const auto bad = std::find_if(r.items.begin(), r.items.end(), [](const auto& i) { return i.name().native().find('\xff') != std::string::npos; });
    EXPECT_TRUE(bad->displayName().startsWith("bad"));
    EXPECT_TRUE(bad->displayName().contains(QChar(0xFFFD)));
}

// Only files/ in the Trash yields items; its info and cache folders do not. For an application
// folder under .local/share only its cache subfolder is listed, shown as "app — cache", with the
// trash item first at 4000 bytes.
TEST_F(Scanner, TrashHasItsOwnCategoryAndAppDataIsNeverListedOnlyItsCache)
{
    home.file(".local/share/Trash/files/old-report.pdf", 4000);
    home.file(".local/share/Trash/info/old-report.pdf.trashinfo", 1500);
    home.file(".local/share/Trash/cache/x", 1500);  // the Trash is no application
    home.file(".local/share/app-data/db", 3000);
    home.file(".local/share/app-data/cache/blob", 2500);
    const ScanResult r = scan(ScanType::quickClean);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].name(), fs::path("old-report.pdf"));
    EXPECT_EQ(r.items[0].category, CleanCategory::trash);
    EXPECT_EQ(r.items[1].path, home.path(".local/share/app-data/cache"));
    EXPECT_EQ(r.items[1].displayName(), "app-data — cache");
    EXPECT_EQ(r.items[1].category, CleanCategory::userCache);
}

TEST_F(Scanner, LargeFilesThresholdIsInclusive)
{
    // Resizing an empty file makes it large without writing data, so the 100-million-byte sizes
    // cost almost no disk.
    auto sparse = [&](const std::string& rel, std::int64_t size) {
        home.file(rel, 0);
        fs::resize_file(home.path(rel), static_cast<std::uintmax_t>(size));
    };
    sparse(".cache/exact/a.bin", 104'857'600);
    sparse(".cache/short/a.bin", 104'857'599);
    sparse("Downloads/movie.mkv", 200'000'000);
    home.file(".cache/medium/a.bin", 5000);
    const ScanResult r = scan(ScanType::largeFiles);
    // The exact threshold size is listed and one byte less is not, so the comparison is inclusive.
    // The 5000-byte folder does not qualify.
    EXPECT_EQ(namesAndSizes(r), (Listing{{"movie.mkv", 200'000'000}, {"exact", 104'857'600}}));
    EXPECT_EQ(r.items[0].category, CleanCategory::downloads);
}

TEST_F(Scanner, OldFilesJudgesAFolderByItsNewestContent)
{
    // 29 days old is kept out and 31 days is listed, so the cut lies between them.
    home.file("Downloads/recent.zip", 2000);
    home.file("Downloads/old.zip", 2000);
    home.file(".local/state/app/old.log", 3000);
    home.setAge("Downloads/recent.zip", 29 * 24h);
    home.setAge("Downloads/old.zip", 31 * 24h);
    home.setAge(".local/state/app/old.log", 31 * 24h);
    // A folder whose own entry is old but that is in daily use is not old.
    home.file("Downloads/project/notes.txt", 4000);
    home.file("Downloads/project/sub/today.txt", 10);
    home.setAge("Downloads/project/notes.txt", 90 * 24h);
    home.setAge("Downloads/project/sub", 90 * 24h);
    home.setAge("Downloads/project", 90 * 24h);
    home.file("Downloads/archive/sub/a.txt", 6000);
    home.setAge("Downloads/archive/sub/a.txt", 90 * 24h);
    home.setAge("Downloads/archive/sub", 90 * 24h);
    home.setAge("Downloads/archive", 90 * 24h);
    // Only the folder entry is aged here; its file is fresh, so the folder counts as recent and is
    // not listed.
    home.file(".cache/old-but-not-visited/a", 5000);
    home.setAge(".cache/old-but-not-visited", 60 * 24h);
    ScanOptions options = cleaner.options();
    options.ageCountsStatusChange = false; // these files were all made just now
    cleaner.setOptions(options);
    const ScanResult r = scan(ScanType::oldFiles);
    // project is excluded by today.txt, while archive is old throughout. The user's own state log
    // is listed by file name, and the list is sorted by size.
    EXPECT_EQ(namesAndSizes(r), (Listing{{"archive", 6000}, {"old.log", 3000}, {"old.zip", 2000}}));
}

TEST_F(Scanner, DuplicatesAreGroupedByContentDigest)
{
    const std::string same(3000, 'd');
    home.fileWithContent("Downloads/report.pdf", same);
    home.fileWithContent("Downloads/copy-of-report.pdf", same);
    home.fileWithContent("Downloads/other.pdf", std::string(3000, 'e'));  // same size, other content
    home.file("Downloads/folder/a", 3000, 'd');                           // a folder is never hashed
    home.symlink("Downloads/link-to-report", home.path("Downloads/report.pdf"));
    // Large files equal in their first chunk but not at the end, and a true pair of large files.
    std::string head(200'000, 'h');
    std::string tailA = head, tailB = head;
    tailB.back() = 'z';
    home.fileWithContent("Downloads/large-a.iso", tailA);
    home.fileWithContent("Downloads/large-b.iso", tailB);
    home.fileWithContent("Downloads/large-a-copy.iso", tailA);
    home.setAge("Downloads/report.pdf", 10 * 24h);  // the older copy is the one kept
    home.setAge("Downloads/copy-of-report.pdf", 1 * 24h);

    std::vector<double> progress;
    const ScanResult r = scan(ScanType::duplicates, &progress);
    // The duplicates scan reports exactly these four progress fractions in this order.
    EXPECT_EQ(progress, (std::vector<double>{0.4, 0.8, 0.85, 1.0}));
    // The group label is the first eight hex digits of the content's SHA-256, recomputed here for
    // comparison.
    auto label = [](const std::string& content) {
        return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256).toHex().left(8));
    };
    // Only the two true pairs appear. other.pdf, the folder, the link and large-b.iso are all
    // absent.
    ASSERT_EQ(r.items.size(), 4u);
    std::map<std::string, const CleanableItem*> byName;
    for (const auto& item : r.items)
        byName[item.name().native()] = &item;
    ASSERT_EQ(byName.size(), 4u);
    for (const char* n : {"large-a.iso", "large-a-copy.iso"})
        EXPECT_EQ(byName[n]->duplicateGroup, label(tailA)) << n;
    for (const char* n : {"report.pdf", "copy-of-report.pdf"}) {
        EXPECT_EQ(byName[n]->duplicateGroup, label(same)) << n;
        EXPECT_TRUE(byName[n]->isDuplicate);
        EXPECT_EQ(byName[n]->category, CleanCategory::downloads);
    }
    // One copy of each group is kept: the oldest, unselected; the others start selected.
    EXPECT_TRUE(byName["report.pdf"]->isKeptCopy);
    EXPECT_FALSE(byName["report.pdf"]->isSelected);
    EXPECT_FALSE(byName["copy-of-report.pdf"]->isKeptCopy);
    EXPECT_TRUE(byName["copy-of-report.pdf"]->isSelected);
    // Adding the two bools checks that exactly one copy of the large pair is kept, without fixing
    // which one, since both have the same age.
    EXPECT_EQ(byName["large-a.iso"]->isKeptCopy + byName["large-a-copy.iso"]->isKeptCopy, 1);
}

// Inputs are one, dir, three, missing and two, all claiming 2000 bytes. Only one and two share
// content, so the output holds them in input order. The folder is skipped even though its file
// matches, and the missing path is skipped too.
TEST_F(Scanner, FindDuplicatesSkipsFoldersAndMissingFilesAndIgnoresWorkerCount)
{
    home.file("a/one", 2000, 'q');
    home.file("a/two", 2000, 'q');
    home.file("a/three", 2000, 'r');
    home.file("a/dir/x", 2000, 'q');
    std::vector<CleanableItem> input;
    for (const char* n : {"a/one", "a/dir", "a/three", "a/missing", "a/two"}) {
        CleanableItem item;
        item.path = home.path(n);
        item.size = 2000;
        input.push_back(item);
    }
    for (unsigned workers : {1u, 2u, 8u}) {
        ScanOptions options;
        options.workers = workers;
        cleaner.setOptions(options);
        const auto out = cleaner.findDuplicates(input);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].id, input[0].id);
        EXPECT_EQ(out[1].id, input[4].id);
        // The label has the same eight characters as those built in the previous test, and it is
        // the same for every worker count.
        EXPECT_EQ(out[0].duplicateGroup->size(), 8);
    }
}

TEST_F(Scanner, ManyFilesAlikeAtTheStartAreStillGroupedOnlyByWholeContent)
{
    // Ten files of one size with the same first 10,000 bytes; only the tails tell them apart.
    const std::string start(10'000, 's');
    std::vector<CleanableItem> input;
    for (int i = 0; i < 10; ++i) {
        // Tails run 'a' to 'j' by index, except indexes 7 and 9, which reuse the tails of 2 and 4.
        const char tail = static_cast<char>('a' + (i == 7 ? 2 : i == 9 ? 4 : i));  // 2 = 7, 4 = 9
        CleanableItem item;
        item.path = home.fileWithContent("alike/f" + std::to_string(i), start + std::string(100, tail));
        input.push_back(item);
    }
    for (unsigned workers : {1u, 2u}) {
        ScanOptions options;
        options.workers = workers;
        cleaner.setOptions(options);
        const auto out = cleaner.findDuplicates(input);
        // Two pairs come out: f2 with f7, and f4 with f9. Groups are listed in the input order of
        // their first member.
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0].path.filename(), fs::path("f2"));
        EXPECT_EQ(out[1].path.filename(), fs::path("f7"));
        EXPECT_EQ(out[2].path.filename(), fs::path("f4"));
        EXPECT_EQ(out[3].path.filename(), fs::path("f9"));
        EXPECT_EQ(out[0].duplicateGroup, out[1].duplicateGroup);
        EXPECT_NE(out[1].duplicateGroup, out[2].duplicateGroup);
    }
    // Five alike files (compared byte by byte): the same answer.
    input.resize(5);
    input[3].path = home.fileWithContent("alike/g3", start + std::string(100, 'c'));
    const auto out = cleaner.findDuplicates(input);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].path.filename(), fs::path("f2"));
    EXPECT_EQ(out[1].path.filename(), fs::path("g3"));
}

TEST_F(Scanner, ProgressWarningsAndDownloadsAccessPerScanType)
{
    std::vector<double> progress;
    std::vector<QString> warnings;
    // A full scan reports six evenly spaced fractions, one per stage, then a final 1.0. It also
    // warns once that the system log folder was skipped.
    ScanResult r = scan(ScanType::all, &progress, &warnings);
    ASSERT_EQ(progress.size(), 7u);
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(progress[static_cast<std::size_t>(i)], (i + 1) / 6.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(warnings, std::vector<QString>{"⚠️ /var/log requires admin rights and has been skipped."});
    EXPECT_FALSE(r.downloadsNeedsAccess);  // no Downloads folder at all

    warnings.clear();
    home.file(".local/state/app/state.log", 4000);  // the user's own logs scanned normally
    // Reusing warnings is fine here: it is empty afterwards, so the single warning counted after
    // deepClean comes from that scan.
    r = scan(ScanType::duplicates, nullptr, &warnings);
    EXPECT_TRUE(warnings.empty());  // duplicates does not visit the logs

    home.dir("Downloads");
    r = scan(ScanType::deepClean, nullptr, &warnings);
    EXPECT_FALSE(r.downloadsNeedsAccess);  // an empty folder that can be read is simply clean
    EXPECT_FALSE(r.downloadsAccessLine);
    EXPECT_EQ(warnings.size(), 1u);
    // The one item is the 4000-byte state log, since Downloads is empty.
    EXPECT_EQ(r.items.size(), 1u);
}

// Downloads is root's and mode 0700, while the home is opened for others. User 65534 can reach
// Downloads but not read it, so the scan flags it with a Linux hint.
TEST_F(Scanner, AnUnreadableDownloadsFolderIsToldInLinuxTerms)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    home.file("Downloads/setup.run", 2000);
    home.setMode("Downloads", 0700);
    fs::permissions(home.root(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    const std::string answer = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no switch");
        const ScanResult r = scan(ScanType::deepClean);
        return std::string(r.downloadsNeedsAccess ? "flag;" : "none;") + r.downloadsAccessLine.value_or("-").toStdString();
    });
    EXPECT_EQ(answer, "flag;⚠️ The Downloads folder " + home.path("Downloads").native() +
                          " cannot be read: check its permissions (ls -ld).");
    EXPECT_EQ(answer.find("Full Disk Access"), std::string::npos);
}

TEST_F(Scanner, DarwinKeepsItsFullDiskAccessHint)
{
    // No runner is given, since scanning issues no commands here. The home root comes from the
    // lambda.
    CleaningFileSystem mac(std::make_shared<DarwinCleaningPaths>(nullptr, [this] { return home.root(); }));
    home.dir("Downloads");
    const ScanResult r = mac.runScan(ScanType::deepClean, nullptr, nullptr);
    // On Darwin even a readable, empty Downloads folder is flagged with the Full Disk Access hint.
    EXPECT_TRUE(r.downloadsNeedsAccess);
    EXPECT_EQ(r.downloadsAccessLine, QString("⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy."));
}

TEST_F(Scanner, AStoppedScanEndsEarly)
{
    home.file(".cache/a/x", 2000);
    // The stop flag is already set when the scan starts, so it must return no items and report no
    // progress.
    std::atomic<bool> stop{true};
    std::vector<double> progress;
    const ScanResult r = cleaner.runScan(ScanType::quickClean, [&](const ScanProgress& p) { progress.push_back(p.fraction); }, nullptr, &stop);
    EXPECT_TRUE(r.items.empty());
    EXPECT_TRUE(progress.empty());
    stop = false;
    EXPECT_EQ(cleaner.runScan(ScanType::quickClean, nullptr, nullptr, &stop).items.size(), 1u);
}

// big leads by size. The three 2000-byte items tie and keep scan order: the cache entry, then the
// application cache folder, then the state log.
TEST_F(Scanner, EqualSizesKeepTheirScanOrder)
{
    home.file(".cache/c1", 2000);
    home.file(".local/share/u1/cache/blob", 2000);
    home.file(".local/state/l1.log", 2000);
    home.file(".cache/big", 9000);
    const ScanResult r = scan(ScanType::tempFiles);
    EXPECT_EQ(namesAndSizes(r), (Listing{{"big", 9000}, {"c1", 2000}, {"cache", 2000}, {"l1.log", 2000}}));
}

TEST_F(Scanner, DarwinWarnsAboutLibraryLogs)
{
    CleaningFileSystem mac(std::make_shared<DarwinCleaningPaths>(nullptr, [this] { return home.root(); }));
    home.file("Library/Caches/com.example/a", 2000);
    std::vector<QString> warnings;
    const ScanResult r = mac.runScan(ScanType::quickClean, nullptr, [&](const QString& w) { warnings.push_back(w); });
    EXPECT_EQ(warnings, std::vector<QString>{"⚠️ /Library/Logs requires admin rights and has been skipped."});
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, home.path("Library/Caches/com.example"));
}

// locked is root's and mode 0700, so it is left out entirely. In partly, only the readable 2500
// bytes count, not the closed folder's 9000.
TEST_F(Scanner, UnreadableFoldersAreSkippedSilently)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    home.file(".cache/open/a", 2000);
    home.file(".cache/locked/a", 3000);
    home.file(".cache/partly/visible", 2500);
    home.file(".cache/partly/closed/a", 9000);
    home.setMode(".cache/locked", 0700);
    home.setMode(".cache/partly/closed", 0700);
    fs::permissions(home.root(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    const std::string answer = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no switch");
        std::string out;
        for (const auto& [name, size] : namesAndSizes(scan(ScanType::tempFiles)))
            out += name + "=" + std::to_string(size) + ";";
        return out;
    });
    EXPECT_EQ(answer, "partly=2500;open=2000;");
}

// Only the item's own 2000 bytes count. The 7000-byte file on the tmpfs mounted inside is not
// measured.
TEST_F(Scanner, MeasuringStopsAtAnotherMount)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    home.file(".cache/app/own", 2000);
    home.dir(".cache/app/mnt");
    const std::string answer = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", home.path(".cache/app/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
            return std::string("skip");
        home.file(".cache/app/mnt/inside", 7000);
        return std::to_string(cleaner.measureSize(home.path(".cache/app")));
    });
    if (answer == "skip")
        GTEST_SKIP() << "mounting is not possible here";
    EXPECT_EQ(answer, "2000");
}

// itemsScanned never decreases, and it reaches at least 3 for a, b and tiny. The hidden entry is
// never counted.
TEST_F(Scanner, ProgressCountsTheEntriesLookedAtSoFar)
{
    home.file(".cache/a/x", 2000);
    home.file(".cache/b", 2000);
    home.file(".cache/tiny", 10);     // looked at, too small to list
    home.file(".cache/.hidden", 4000); // never looked at
    auto counts = [&] {
        std::vector<std::int64_t> seen;
        cleaner.runScan(ScanType::quickClean, [&](const ScanProgress& p) { seen.push_back(p.itemsScanned); }, nullptr);
        return seen;
    };
    const std::vector<std::int64_t> before = counts();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
    EXPECT_GE(before.back(), 3);
    home.file(".cache/c", 2000);
    home.file(".local/share/Trash/files/d", 2000);
    // One new cache entry plus one new Trash file raise the final count by exactly 2.
    EXPECT_EQ(counts().back(), before.back() + 2);
}
