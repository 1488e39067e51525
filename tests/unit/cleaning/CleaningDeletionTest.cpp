/*
 * Tests how CleaningFileSystem deletes items inside a throwaway home built by TempHome. Each test
 * lays out files, calls deleteItem or deleteSelected, and checks three things: the returned
 * DeletionError, the user-facing text from deletionReason, and what is still on disk. Linux paths
 * are the default fixture. Darwin cases plug in DarwinCleaningPaths with a FakeCommandRunner, so
 * the chflags and xattr commands are recorded and compared rather than run. Tests that need
 * another user, a descriptor limit or a mount namespace run their body through inChild and compare
 * the string it returns. Tests that need root skip when run without it.
 */
#include "CleaningTestSupport.h"
#include "FakeCommandRunner.h"
#include "platform/darwin/DarwinCleaningPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <sys/mount.h>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// Members are initialised in declaration order, so home exists before paths is derived from it,
// and paths exists before cleaner is built on it. Reordering these fields would hand cleaner an
// empty pointer.
struct Deletion : ::testing::Test {
    TempHome home;
    std::shared_ptr<LinuxCleaningPaths> paths = linuxPathsFor(home);
    CleaningFileSystem cleaner{paths};

    // symlink_status looks at the entry itself, so a link counts as present even when its target
    // is gone, and a removed link is not mistaken for its surviving target.
    bool exists(const std::string& rel) const { return fs::symlink_status(home.path(rel)).type() != fs::file_type::not_found; }
    // Turns the optional error into its user-facing text, with "deleted" standing for no error.
    // Most tests compare exact strings through this helper.
    QString reasonFor(const std::string& rel)
    {
        const auto error = cleaner.deleteItem(home.path(rel));
        return error ? CleaningFileSystem::deletionReason(*error) : QString("deleted");
    }
};

} // namespace

TEST_F(Deletion, RemovesTreesAndNamesOfAnyBytes)
{
    // These names would be split, unquoted or read as an option if they reached a shell or a
    // parser. The last one looks like an rm flag.
    const std::vector<std::string> names{"with space", "quote'\"s", "new\nline", "bad\xff\xfeutf8", "-rf"};
    for (const auto& n : names) {
        // Each name gets a nested folder of the same name plus a hidden file, so the whole tree,
        // dot entries included, has to go.
        home.file(".cache/" + n + "/" + n + "/deep/file", 2000);
        home.file(".cache/" + n + "/.hidden", 10);
    }
    home.file(".cache/keep/file", 2000);
    for (const auto& n : names) {
        EXPECT_EQ(reasonFor(".cache/" + n), "deleted") << n;
        EXPECT_FALSE(exists(".cache/" + n)) << n;
    }
    // A sibling in the same category folder must survive the removals next to it.
    EXPECT_TRUE(exists(".cache/keep/file"));
}

// A path that is already gone counts as success with no error. On Darwin it also triggers no
// commands at all. The Linux call checks a path two levels below a missing parent.
TEST_F(Deletion, MissingItemSucceedsAndRunsNothing)
{
    auto runner = std::make_shared<FakeCommandRunner>();
    CleaningFileSystem mac(std::make_shared<DarwinCleaningPaths>(runner, [this] { return home.root(); }));
    EXPECT_FALSE(mac.deleteItem(home.path("Library/Caches/gone")));
    EXPECT_FALSE(cleaner.deleteItem(home.path(".cache/gone/deeper")));
    EXPECT_TRUE(runner->ran().empty());
}

TEST_F(Deletion, DarwinClearsFlagsAndAttributesWithOneArgumentPerPath)
{
    auto runner = std::make_shared<FakeCommandRunner>();
    CleaningFileSystem mac(std::make_shared<DarwinCleaningPaths>(runner, [this] { return home.root(); }));
    // The name mixes quotes, a semicolon and a shell command. The expected lists below require the
    // full path to arrive as one exact argument.
    const std::string name = "it's a \"cache\"; rm -rf ~";
    home.file("Library/Caches/" + name + "/blob", 3000);
    const fs::path item = home.path("Library/Caches/" + name);
    EXPECT_FALSE(mac.deleteItem(item));
    EXPECT_FALSE(exists("Library/Caches/" + name));
    // The expected list pins the order: chflags first, then xattr. It also rules out any further
    // command.
    const std::vector<std::vector<std::string>> expected{
        {"/usr/bin/chflags", "-R", "nouchg", item.native()},
        {"/usr/bin/xattr", "-cr", item.native()},
    };
    EXPECT_EQ(runner->ran(), expected);
}

// There is a link as a top-level item, links to a folder and to a file inside an item, and a
// dangling link. Removing each must remove only the link entry.
TEST_F(Deletion, LinksAreRemovedThemselvesNeverTheirTargets)
{
    home.file("outside/precious/keep.txt", 100);
    home.file("outside/file.txt", 100);
    home.symlink(".cache/item-link", home.path("outside/precious"));
    home.symlink(".cache/app/inner-dir-link", home.path("outside/precious"));
    home.symlink(".cache/app/inner-file-link", home.path("outside/file.txt"));
    home.symlink(".cache/app/dangling", home.path("nowhere"));
    home.file(".cache/app/own", 2000);
    EXPECT_EQ(reasonFor(".cache/item-link"), "deleted");
    EXPECT_EQ(reasonFor(".cache/app"), "deleted");
    EXPECT_FALSE(exists(".cache/item-link"));
    EXPECT_FALSE(exists(".cache/app"));
    EXPECT_TRUE(exists("outside/precious/keep.txt"));
    EXPECT_TRUE(exists("outside/file.txt"));
}

// Every path below must come back with outsideCategoryFolders and the "left untouched" text, and
// no file may be lost.
TEST_F(Deletion, PathsOutsideTheCategoryFoldersAreRefused)
{
    home.file("outside/file.txt", 100);
    home.file(".cache/app/data", 100);
    home.file(".local/share/Trash/files/x", 100);
    home.file("Documents/thesis.tex", 100);
    home.symlink(".cache/through-link", home.path("outside"));
    const std::vector<fs::path> refused{
        home.path("outside/file.txt"),
        home.path(".cache"),                          // the category folder itself
        home.path(".cache/../Documents/thesis.tex"),  // climbs out
        home.path(".local/share/Trash"),              // the Trash as a whole belongs to no item
        home.path(".cache/through-link/file.txt"),    // reaches outside through a link
        fs::path("relative/path"),
        fs::path("/var/log/syslog"),                  // the machine-wide log folder is never touched
        home.root(),
    };
    for (const fs::path& p : refused) {
        const auto error = cleaner.deleteItem(p);
        // ASSERT stops this test before the error is dereferenced if a path was wrongly accepted.
        ASSERT_TRUE(error) << p;
        EXPECT_TRUE(CleaningFileSystem::deletionReason(*error).contains("left untouched")) << p;
        EXPECT_EQ(error->failure, RemovalFailure::outsideCategoryFolders) << p;
    }
    EXPECT_TRUE(exists("outside/file.txt"));
    EXPECT_TRUE(exists("Documents/thesis.tex"));
    EXPECT_TRUE(exists(".local/share/Trash/files/x"));
    EXPECT_TRUE(exists(".cache/app/data"));
}

// The hook fires before the walk descends into a directory. On the first visit to "sub" it moves
// the real folder to stash and puts a link to outside/victim in its place. The deletion must
// remove the link, not walk into the victim.
TEST_F(Deletion, DirectorySwappedForALinkDuringTheWalkCannotRedirectIt)
{
    home.file("outside/victim/keep.txt", 100);
    home.file(".cache/app/sub/a.txt", 100);
    home.file(".cache/app/sub/b.txt", 100);
    home.dir("stash");
    int swaps = 0;
    cleaner.setBeforeEnteringDirectory([&](std::string_view name) {
        // swaps starts at 0, so the first "sub" call passes and leaves swaps at 1. Every later
        // call then returns at once, so the swap happens only once.
        if (name != "sub" || swaps++ > 0)
            return;
        fs::rename(home.path(".cache/app/sub"), home.path("stash/sub"));
        fs::create_directory_symlink(home.path("outside/victim"), home.path(".cache/app/sub"));
    });
    EXPECT_EQ(reasonFor(".cache/app"), "deleted");
    // Exactly one swap proves the walk really reached "sub" after the hook ran.
    EXPECT_EQ(swaps, 1);
    EXPECT_FALSE(exists(".cache/app"));
    EXPECT_TRUE(exists("outside/victim/keep.txt"));
    EXPECT_TRUE(exists("stash/sub/a.txt"));  // moved out of the item before the walk reached it
}

// Folders of mode 0555 refuse unlinking of their entries until they are made writable again, so
// the cleaner has to restore write permission on the way down.
TEST_F(Deletion, ReadOnlyTreesAndImmutableFilesAreMadeRemovable)
{
    home.file(".cache/go-build/ab/cd/obj", 2000);
    home.setMode(".cache/go-build/ab/cd", 0555);
    home.setMode(".cache/go-build/ab", 0555);
    home.file(".cache/sticky/file", 2000);
    // setImmutable reports whether the flag took. The read-only part is checked before the
    // possible skip, so it runs on every file system.
    const bool immutable = home.setImmutable(".cache/sticky/file", true);
    EXPECT_EQ(reasonFor(".cache/go-build"), "deleted");
    EXPECT_FALSE(exists(".cache/go-build"));
    if (!immutable)
        GTEST_SKIP() << "this file system or user cannot set the immutable flag";
    // Whoever set the immutable flag meant the file to stay: it is never cleared.
    EXPECT_EQ(reasonFor(".cache/sticky"), "Locked: immutable or append-only (see lsattr); left untouched");
    EXPECT_TRUE(exists(".cache/sticky/file"));
}

// A Trash entry in files/ pairs with files/../info/<name>.trashinfo. Deleting the entry must take
// its record along and leave other records alone.
TEST_F(Deletion, TrashItemTakesItsInfoRecordAlong)
{
    home.file(".local/share/Trash/files/old report.pdf", 4000);
    home.file(".local/share/Trash/info/old report.pdf.trashinfo", 80);
    home.file(".local/share/Trash/info/other.pdf.trashinfo", 80);
    EXPECT_EQ(reasonFor(".local/share/Trash/files/old report.pdf"), "deleted");
    EXPECT_FALSE(exists(".local/share/Trash/info/old report.pdf.trashinfo"));
    EXPECT_TRUE(exists(".local/share/Trash/info/other.pdf.trashinfo"));
}

// Runs as root but deletes as the unprivileged user 65534. roots/file stays owned by root, while
// sticky and its file belong to 65534 and the file may also be immutable.
TEST_F(Deletion, RefusedForLackOfPermissionAsAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    home.file(".cache/roots/file", 2000);
    home.file(".cache/sticky/file", 2000);
    // Mode 0755 on the home lets user 65534 walk into it after the switch.
    fs::permissions(home.root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    ::chown(home.path(".cache/sticky").c_str(), 65534, 65534);
    ::chown(home.path(".cache/sticky/file").c_str(), 65534, 65534);
    const bool immutable = home.setImmutable(".cache/sticky/file", true);
    const std::string answer = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no switch");
        std::string out = reasonFor(".cache/roots").toStdString();
        out += "|" + reasonFor(".cache/sticky").toStdString();
        return out;
    });
    // Each refusal says what it is: another owner's folder, or a flag its owner set.
    const std::string otherOwner = "No permission (owned by another user; run as its owner or as administrator)";
    const std::string locked = "Locked: immutable or append-only (see lsattr); left untouched";
    // If the flag could not be set, the child owns sticky outright, so that part is expected to
    // succeed.
    EXPECT_EQ(answer, otherOwner + "|" + (immutable ? locked : std::string("deleted")));
    EXPECT_TRUE(exists(".cache/roots/file"));
}

// Four items reach the scan: app, linked, plain and gone, each at least 1024 bytes. gone is then
// removed before cleaning, and linked shares its blob with a hard link outside the category
// folder.
TEST_F(Deletion, ScannedItemsAreRemovedOnlyFromTheFolderTheScanSawAndReportedTruthfully)
{
    home.file(".cache/app/blob", 3000);
    home.file(".cache/linked/blob", 4000);
    home.file(".cache/plain/blob", 5000);
    home.file(".cache/gone/blob", 2000);
    home.file("Projects/app/main.c", 3000);
    fs::create_hard_link(home.path(".cache/linked/blob"), home.path("Projects/kept-link"));
    ScanResult r = cleaner.runScan(ScanType::tempFiles, nullptr, nullptr);
    ASSERT_EQ(r.items.size(), 4u);
    fs::remove_all(home.path(".cache/gone"));
    std::map<std::string, std::pair<std::string, std::int64_t>> outcome;
    auto clean = [&](const std::vector<CleanableItem>& items) {
        cleaner.deleteSelected(items, [&](const CleanableItem& item, const std::optional<DeletionError>& error, std::int64_t freed) {
            // Outcomes are keyed by the item's folder name, recording the reason text and the
            // freed byte count the callback reports.
            outcome[item.name().native()] = {error ? CleaningFileSystem::deletionReason(*error).toStdString() : "deleted", freed};
            return true;
        });
    };
    clean(r.items);
    using Outcome = std::pair<std::string, std::int64_t>;
    EXPECT_EQ(outcome["plain"], (Outcome{"deleted", 5000}));
    // Removing one of two hard links frees nothing, so freed is 0 even though the deletion
    // succeeds.
    EXPECT_EQ(outcome["linked"], (Outcome{"deleted", 0}));  // its bytes live on through the other link
    EXPECT_EQ(outcome["gone"], (Outcome{"File no longer exists (already deleted)", 0}));
    EXPECT_TRUE(exists("Projects/kept-link"));

    // ~/.cache swapped for a link to ~/Projects between the scan and the clean.
    home.file(".cache/app/blob", 3000);
    r = cleaner.runScan(ScanType::tempFiles, nullptr, nullptr);
    fs::rename(home.path(".cache"), home.path("old-cache"));
    fs::create_directory_symlink(home.path("Projects"), home.path(".cache"));
    outcome.clear();
    clean(r.items);
    EXPECT_EQ(outcome["app"], (Outcome{"Its folder was replaced since the scan (perhaps by a link); left untouched", 0}));
    EXPECT_TRUE(exists("Projects/app/main.c"));
}

// The home and most entries are handed to user 65534, while mixed/roots stays root's. Root then
// deletes, and only the entries of the home's owner may go.
TEST_F(Deletion, AsAdministratorOnlyTheHomeOwnersUnlockedEntriesGo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    home.file(".cache/mixed/mine", 2000);
    home.file(".cache/mixed/roots", 2000);
    home.file(".cache/locked/file", 2000);
    home.file(".cache/plain/file", 2000);
    // The empty string is the home folder itself, so its owner becomes 65534 as well.
    for (const char* p : {"", ".cache", ".cache/mixed", ".cache/mixed/mine", ".cache/locked", ".cache/locked/file",
                          ".cache/plain", ".cache/plain/file"})
        ASSERT_EQ(::chown(home.path(p).c_str(), 65534, 65534), 0) << p;
    const bool immutable = home.setImmutable(".cache/locked/file", true);
    EXPECT_EQ(reasonFor(".cache/plain"), "deleted");
    EXPECT_EQ(reasonFor(".cache/mixed"),
              "Holds files of another user than the home's owner; run as administrator, Velmora leaves them untouched");
    EXPECT_TRUE(exists(".cache/mixed/roots"));
    if (!immutable)
        GTEST_SKIP() << "this file system cannot set the immutable flag";
    EXPECT_EQ(reasonFor(".cache/locked"), "Locked: immutable or append-only (see lsattr); left untouched");
    EXPECT_TRUE(exists(".cache/locked/file"));
}

// Both locked folders have mode 0. app/locked belongs to 65534, who may chmod it open and remove
// it. theirs/locked stays root's, so it must be refused with the other-owner text.
TEST_F(Deletion, AFolderOfModeZeroIsOpenedForItsOwnerAndAnotherOwnersIsNamedSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    home.file(".cache/app/locked/inner", 2000);
    home.file(".cache/theirs/locked/inner", 2000);
    for (const char* p : {"", ".cache", ".cache/app", ".cache/app/locked", ".cache/app/locked/inner", ".cache/theirs"})
        ASSERT_EQ(::chown(home.path(p).c_str(), 65534, 65534), 0) << p;
    home.setMode(".cache/app/locked", 0);
    home.setMode(".cache/theirs/locked", 0);  // root's
    const std::string answer = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no switch");
        return reasonFor(".cache/app").toStdString() + "|" + reasonFor(".cache/theirs").toStdString();
    });
    EXPECT_EQ(answer, "deleted|No permission (owned by another user; run as its owner or as administrator)");
    EXPECT_TRUE(exists(".cache/theirs/locked"));
}

// Builds 2000 nested "d" folders one level at a time, each opened relative to the one above. No
// call ever gets the full path, which grows by two bytes per level, and only one directory
// descriptor is open at any moment.
TEST_F(Deletion, ADeepTreeIsMeasuredAndRemovedWithoutADescriptorPerLevel)
{
    constexpr int kLevels = 2000;
    int fd = ::open(home.dir(".cache/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kLevels && fd >= 0; ++i) {
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    const int file = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, std::string(3000, 'x').data(), 3000), 3000);
    ::close(file);
    ::close(fd);
    const std::string answer = inChild([&] {
        // With 128 descriptors allowed and 2000 levels, a walk that keeps one descriptor open per
        // level would run out. Measuring and deleting must both still work.
        const rlimit few{128, 128};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0)
            return std::string("no limit");
        const ScanResult r = cleaner.runScan(ScanType::tempFiles, nullptr, nullptr);
        // Reports the item count instead of a size when the scan did not return exactly one item,
        // so a failure shows what went wrong.
        std::string out = r.items.size() == 1 ? std::to_string(r.items[0].size) : "items " + std::to_string(r.items.size());
        return out + "|" + reasonFor(".cache/deep").toStdString();
    });
    EXPECT_EQ(answer, "3000|deleted");
    EXPECT_FALSE(exists(".cache/deep"));
}

// Puts a tmpfs under .cache/app/mnt and bind-mounts outside at .cache/mounted. The item's own file
// must go, while contents on the other mounts stay and each item reports the other-mount text.
TEST_F(Deletion, AnotherMountIsNeverEntered)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    home.file(".cache/app/own", 2000);
    home.dir(".cache/app/mnt");
    home.dir(".cache/mounted");
    home.file("outside/keep", 10);
    const std::string answer = inChild([&] {
        // Making every mount private inside a new namespace keeps the test mounts from propagating
        // back into the host's mount table.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", home.path(".cache/app/mnt").c_str(), "tmpfs", 0, nullptr) != 0 ||
            mount(home.path("outside").c_str(), home.path(".cache/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("skip");
        // The file is written after mounting, so it lands on the tmpfs and not in the underlying
        // folder.
        home.file(".cache/app/mnt/inside", 7000);
        std::string out = reasonFor(".cache/app").toStdString();
        out += exists(".cache/app/mnt/inside") ? "|kept" : "|lost";
        out += exists(".cache/app/own") ? "|own-kept" : "|own-gone";
        out += "|" + reasonFor(".cache/mounted").toStdString();
        out += exists("outside/keep") ? "|kept" : "|lost";
        return out;
    });
    if (answer == "skip")
        GTEST_SKIP() << "mounting is not possible here";
    EXPECT_EQ(answer, "Holds another mounted file system; that part was left untouched|kept|own-gone|"
                      "Holds another mounted file system; that part was left untouched|kept");
}

// EPERM and 513 both give the no-permission text, and ENOENT gives the gone text. EBUSY and EROFS
// get fixed texts whatever the description says, while EINTR, EACCES and ENOTEMPTY pass the
// system's description through unchanged.
TEST(DeletionReason, CodesMapToReasonsAndOthersKeepTheirDescription)
{
    const QString noPermission = "No permission (read-only, and it could not be made writable)";
    const QString gone = "File no longer exists (already deleted)";
    struct Case {
        int code;
        const char* description; // the system's own text, as removal passes it on
        QString reason;
    };
    const Case cases[] = {
        {EPERM, "Operation not permitted", noPermission},
        {513, "x", noPermission},
        {ENOENT, "No such file or directory", gone},
        // An interrupted call says so: the entry is not gone.
        {EINTR, "Interrupted system call", "Interrupted system call"},
        {EBUSY, "x", "File is in use by another process (quit the owning app and retry)"},
        {EROFS, "x", "Read-only file system"},
        {EACCES, "Permission denied", "Permission denied"},
        {ENOTEMPTY, "Directory not empty", "Directory not empty"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleaningFileSystem::deletionReason({c.code, c.description}), c.reason) << c.code;
}

// A DeletionError built from a number sorts it by value. 513 and the negative codes -1000 to -1004
// become named failures with errorNumber 0, while a plain errno such as 16 becomes systemError and
// keeps its number.
TEST(DeletionReason, NumericCodesMapToTheirFailure)
{
    const std::vector<std::pair<int, RemovalFailure>> cases{
        {513, RemovalFailure::noWritePermission},  {-1000, RemovalFailure::outsideCategoryFolders},
        {-1001, RemovalFailure::otherMount},       {-1002, RemovalFailure::protectedData},
        {-1003, RemovalFailure::excluded},         {-1004, RemovalFailure::lastCopy},
        {16, RemovalFailure::systemError},
    };
    for (const auto& [code, failure] : cases) {
        const DeletionError error{code, "text"};
        EXPECT_EQ(error.failure, failure) << code;
        EXPECT_EQ(error.errorNumber, failure == RemovalFailure::systemError ? code : 0) << code;
        EXPECT_EQ(error.description, "text");
    }
    // A refusal of ours keeps its own description, whatever its number would have been.
    EXPECT_EQ(CleaningFileSystem::deletionReason({RemovalFailure::lastCopy, "Last remaining copy"}), "Last remaining copy");
}
