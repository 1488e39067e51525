// A home laid out the way real applications lay out their data (Thunderbird, Signal, WeeChat,
// poezio, Telepathy, SpaceVim, rclone, Hugging Face, Wine, Flatpak, browsers, games, a git clone
// in Downloads), cleaned with every scan type exactly as `velmora-cli clean --yes` does: with the
// selection the scan starts with. Only caches, logs and trash may go.

#include "CleaningTestSupport.h"
#include "cleaning/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

enum class Kind {
    precious,    // nothing regenerates it: never listed, never deleted
    own,         // the user's own file in Downloads: listed, never selected, never deleted by default
    regenerable, // a cache, log or trash entry: listed and selected, gone after a default clean
};

struct Row {
    std::string path;
    Kind kind;
    std::string listedAs; // the item that holds it, relative to the home (own and regenerable)
};

const std::vector<Row> kHome{
    // Mail and messaging (Thunderbird keeps its profile in the home, its cache in ~/.cache).
    {".thunderbird/x1y2.default-release/ImapMail/imap.example.org/INBOX", Kind::precious, ""},
    {".thunderbird/x1y2.default-release/prefs.js", Kind::precious, ""},
    {".cache/thunderbird/x1y2.default-release/cache2/entries/AB12", Kind::regenerable, ".cache/thunderbird"},
    {".config/Signal/sql/db.sqlite", Kind::precious, ""},
    {".config/Signal/attachments.noindex/ab/abcdef", Kind::precious, ""},
    {".config/Signal/Cache/Cache_Data/data_0", Kind::precious, ""},
    {".var/app/org.signal.Signal/config/Signal/sql/db.sqlite", Kind::precious, ""},
    {".var/app/org.signal.Signal/cache/fontconfig/a.cache", Kind::regenerable, ".var/app/org.signal.Signal/cache"},
    // Chat transcripts that their programs keep in folders called logs.
    {".local/share/weechat/logs/irc.libera.#debian.weechatlog", Kind::precious, ""},
    {".local/share/poezio/logs/friend@example.org", Kind::precious, ""},
    {".local/share/TpLogger/logs/gabble_jabber_me/chat/20250101.log", Kind::precious, ""},
    {".local/share/notes-app/logs/journal-2025.txt", Kind::precious, ""},
    {".local/state/someapp/logs/run.log", Kind::regenerable, ".local/state/someapp/logs"},
    {".local/share/xorg/Xorg.0.log", Kind::regenerable, ".local/share/xorg/Xorg.0.log"},
    // Editors: SpaceVim and vimrcs keep swap, undo and backup files in the cache folder.
    {".cache/SpaceVim/swap/%home%u%notes.md.swp", Kind::precious, ""},
    {".cache/SpaceVim/undofile/%home%u%notes.md", Kind::precious, ""},
    {".cache/SpaceVim/backup/notes.md~", Kind::precious, ""},
    {".cache/vimfiles/repos/github.com/Shougo/dein.vim/README.md", Kind::regenerable, ".cache/vimfiles"},
    {".cache/vim/undo/%home%u%todo.txt", Kind::precious, ""},
    {".local/state/nvim/shada/main.shada", Kind::precious, ""},
    {".cache/some-plugin/state/.zsh_history", Kind::precious, ""},
    // A common HISTFILE.
    {".cache/zsh/history", Kind::precious, ""},
    // rclone's VFS cache with a written file not yet uploaded.
    {".cache/rclone/vfs/gdrive/Documents/draft.odt", Kind::precious, ""},
    {".cache/rclone/vfsMeta/gdrive/Documents/draft.odt", Kind::precious, ""},
    // Hugging Face keeps the sign-in token next to its caches.
    {".cache/huggingface/token", Kind::precious, ""},
    {".cache/huggingface/stored_tokens", Kind::precious, ""},
    {".cache/huggingface/hub/models--bert-base-uncased/blobs/abc", Kind::regenerable, ".cache/huggingface/hub"},
    // Wine prefixes, keyrings, browsers, Flatpak, games.
    {".wine/drive_c/users/u/Documents/letter.doc", Kind::precious, ""},
    {".local/share/wineprefixes/game/drive_c/users/u/Saved Games/Game/slot1.sav", Kind::precious, ""},
    {".local/share/keyrings/login.keyring", Kind::precious, ""},
    {".config/chromium/Default/Login Data", Kind::precious, ""},
    {".config/chromium/Default/Bookmarks", Kind::precious, ""},
    {".config/chromium/Default/Cache/Cache_Data/f_000001", Kind::regenerable, ".config/chromium/Default/Cache"},
    {".mozilla/firefox/ab.default-release/places.sqlite", Kind::precious, ""},
    {".cache/mozilla/firefox/ab.default-release/cache2/entries/CD34", Kind::regenerable, ".cache/mozilla"},
    {".local/share/flatpak/app/org.signal.Signal/current/active/files/bin/signal", Kind::precious, ""},
    {".local/share/godot/app_userdata/Game/save.dat", Kind::precious, ""},
    {".local/share/Steam/steamapps/compatdata/1/pfx/drive_c/users/steamuser/Saved Games/x.sav", Kind::precious, ""},
    {".local/share/Trash/files/old-draft.odt", Kind::regenerable, ".local/share/Trash/files/old-draft.odt"},
    // Downloads: the user's own files.
    {"Downloads/Passwords.kdbx", Kind::own, "Downloads/Passwords.kdbx"},
    {"Downloads/tax-return-2025.pdf", Kind::own, "Downloads/tax-return-2025.pdf"},
    {"Downloads/Photos/IMG_0001.jpg", Kind::own, "Downloads/Photos"},
    {"Downloads/holiday.mp4", Kind::own, "Downloads/holiday.mp4"},
    {"Downloads/debian-12.iso.part", Kind::own, "Downloads/debian-12.iso.part"},
    {"Downloads/project/src/main.c", Kind::own, "Downloads/project"},
    {"Downloads/project/.git/objects/ab/cdef0123", Kind::own, "Downloads/project"},
    {"Downloads/report.docx", Kind::own, "Downloads/report.docx"},
    {"Downloads/recording.mkv", Kind::own, "Downloads/recording.mkv"},
};

std::string contentFor(const std::string& path)
{
    if (path.find("/vfsMeta/") != std::string::npos)  // rclone's record of a file written, not yet uploaded
        return R"({"ModTime":"2025-01-01T10:00:00Z","Size":3000,"Fingerprint":"","Dirty":true})";
    std::string content = "bytes of " + path + ":";
    while (content.size() < 3000)
        content += content;
    return content;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct MessyHome : ::testing::Test {
    TempHome home;
    std::shared_ptr<LinuxCleaningPaths> paths = linuxPathsFor(home);
    CleaningFileSystem cleaner{paths};
    FileDescriptor writer;

    MessyHome()
    {
        for (const Row& row : kHome)
            home.fileWithContent(row.path, contentFor(row.path));
        // Identical copies: one is kept by a duplicates clean, whichever scan lists them.
        home.fileWithContent("Downloads/report (1).docx", contentFor("Downloads/report.docx"));
        home.fileWithContent("Downloads/recording (copy).mkv", contentFor("Downloads/recording.mkv"));
        home.fileWithContent("Downloads/debian-12 (1).iso.part", contentFor("Downloads/debian-12.iso.part"));
        home.setAge("Downloads/report.docx", 48h);
        home.setAge("Downloads/recording (copy).mkv", 48h);  // the copy kept; the one being written is the extra
        home.setAge("Downloads/debian-12.iso.part", 48h);
        writer = FileDescriptor(::open(home.path("Downloads/recording.mkv").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        // Everything the user owns in Downloads is old by its dates, so Old Files lists it.
        for (const char* old : {"Downloads/Passwords.kdbx", "Downloads/tax-return-2025.pdf", "Downloads/holiday.mp4",
                                ".local/state/someapp/logs/run.log"})
            home.setAge(old, 90 * 24h);
        ScanOptions options;
        options.largeFileThreshold = 2500;     // every file of this home counts as large
        options.ageCountsStatusChange = false; // files made just now cannot have an old status change
        cleaner.setOptions(options);
    }

    std::string relative(const fs::path& p) const { return p.lexically_relative(home.root()).native(); }
    bool exists(const std::string& rel) const { return fs::symlink_status(home.path(rel)).type() != fs::file_type::not_found; }

    // What `velmora-cli clean --type TYPE --yes` does: delete what the scan starts with selected.
    std::vector<CleanableItem> cleanAsCommandLine(ScanType type)
    {
        ScanResult r = cleaner.runScan(type, nullptr, nullptr);
        cleaner.deleteSelected(r.items, nullptr);
        return r.items;
    }
};

} // namespace

TEST_F(MessyHome, AllScanListsWhatItMayAndSelectsOnlyCachesLogsAndTrash)
{
    const ScanResult r = cleaner.runScan(ScanType::all, nullptr, nullptr);
    std::map<std::string, const CleanableItem*> listed;
    for (const auto& item : r.items)
        listed[relative(item.path)] = &item;
    for (const Row& row : kHome) {
        SCOPED_TRACE(row.path);
        if (row.kind == Kind::precious) {
            for (const auto& [rel, item] : listed)
                EXPECT_FALSE(row.path == rel || row.path.rfind(rel + "/", 0) == 0) << "listed as " << rel;
            continue;
        }
        const auto it = listed.find(row.listedAs);
        ASSERT_NE(it, listed.end());
        EXPECT_EQ(it->second->isSelected, row.kind == Kind::regenerable);
    }
    EXPECT_EQ(listed.at(".cache/huggingface/hub")->displayName(), "huggingface — hub");
    // The hidden .git counts: the clone is its working tree and its history.
    EXPECT_EQ(listed.at("Downloads/project")->size,
              static_cast<std::int64_t>(contentFor("Downloads/project/src/main.c").size() +
                                        contentFor("Downloads/project/.git/objects/ab/cdef0123").size()));
}

TEST_F(MessyHome, EveryScanTypeCleanedWithItsOwnSelectionLosesOnlyCachesLogsAndTrash)
{
    for (const auto& c : kScanTypeCases) {
        SCOPED_TRACE(QString::fromUtf16(c.raw).toStdString());
        cleanAsCommandLine(c.value);
        for (const Row& row : kHome) {
            if (row.kind == Kind::regenerable)
                continue;
            if (row.path == "Downloads/report.docx")
                continue; // one of the pair, checked below
            ASSERT_TRUE(exists(row.path)) << row.path;
            EXPECT_EQ(readFile(home.path(row.path)), contentFor(row.path)) << row.path;
        }
        EXPECT_TRUE(exists("Downloads/report.docx") || exists("Downloads/report (1).docx"));
        // Still downloading: neither the partial file nor the one open for writing is selected.
        EXPECT_TRUE(exists("Downloads/debian-12 (1).iso.part"));
        EXPECT_TRUE(exists("Downloads/recording (copy).mkv"));
    }
    for (const Row& row : kHome) {
        if (row.kind == Kind::regenerable) {
            EXPECT_FALSE(exists(row.path)) << row.path;
        }
    }
    // Duplicates is the one scan that starts with the user's extra copies selected.
    EXPECT_NE(exists("Downloads/report.docx"), exists("Downloads/report (1).docx"));
}

TEST_F(MessyHome, IdenticalDownloadsMetInAnotherScanKeepOneCopyWhenAllAreChosen)
{
    ScanResult r = cleaner.runScan(ScanType::all, nullptr, nullptr);
    for (auto& item : r.items)
        item.isSelected = item.name().native().rfind("report", 0) == 0;
    std::vector<std::string> refused;
    cleaner.deleteSelected(r.items, [&](const CleanableItem&, const std::optional<DeletionError>& error, std::int64_t) {
        if (error)
            refused.push_back(CleaningFileSystem::deletionReason(*error).toStdString());
        return true;
    });
    EXPECT_EQ(refused, std::vector<std::string>{"Last remaining copy of this file; one copy of every duplicate is kept"});
    EXPECT_NE(exists("Downloads/report.docx"), exists("Downloads/report (1).docx"));
}

TEST_F(MessyHome, OldFilesCountsHiddenContentAndStatusChanges)
{
    // A clone whose working tree is old but which was committed to today is in use.
    home.setAge("Downloads/project/src/main.c", 90 * 24h);
    home.setAge("Downloads/project/src", 90 * 24h);
    home.setAge("Downloads/project", 90 * 24h);
    auto oldNames = [&] {
        std::set<std::string> names;
        for (const auto& item : cleaner.runScan(ScanType::oldFiles, nullptr, nullptr).items) {
            names.insert(relative(item.path));
            EXPECT_FALSE(item.isSelected) << item.path;
        }
        return names;
    };
    const std::set<std::string> byModification = oldNames();
    EXPECT_TRUE(byModification.contains("Downloads/tax-return-2025.pdf"));
    EXPECT_FALSE(byModification.contains("Downloads/project"));
    // Every file here was written today, whatever its modification date says.
    ScanOptions options = cleaner.options();
    options.ageCountsStatusChange = true;
    cleaner.setOptions(options);
    EXPECT_TRUE(oldNames().empty());
}

namespace {

std::shared_ptr<LinuxCleaningPaths> pathsWith(const TempHome& home, std::map<std::string, std::optional<std::string>> env)
{
    auto all = home.environment();
    for (auto& [k, v] : env)
        all[k] = v;
    return std::make_shared<LinuxCleaningPaths>([all](const std::string& name) -> std::optional<std::string> {
        const auto it = all.find(name);
        return it == all.end() ? std::nullopt : it->second;
    });
}

} // namespace

TEST(CleaningSettings, FoldersThatWouldWidenACleanAreRefusedWithAWarning)
{
    TempHome home;
    const std::string h = home.root().native();
    home.dir("Desktop");
    struct Case {
        const char* variable;
        std::string value;
        CleaningArea area;
        std::string folder;  // what is cleaned, relative to the home
        std::string warning; // part of the warning, or empty for none
    };
    const std::vector<Case> cases{
        {"XDG_CACHE_HOME", h + "/", CleaningArea::systemCache, ".cache", "is the home folder itself"},
        {"XDG_CACHE_HOME", "/", CleaningArea::systemCache, ".cache", "is the root folder"},
        {"XDG_CACHE_HOME", home.root().parent_path().native(), CleaningArea::systemCache, ".cache", "holds the home folder"},
        {"XDG_CACHE_HOME", "/var/tmp/elsewhere", CleaningArea::systemCache, ".cache", "is outside the home folder"},
        {"XDG_CACHE_HOME", h + "/.local", CleaningArea::systemCache, ".cache", "holds XDG_DATA_HOME"},
        {"XDG_CACHE_HOME", h + "/Documents", CleaningArea::systemCache, ".cache", "holds XDG_DOCUMENTS_DIR"},
        {"XDG_CACHE_HOME", "relative/cache", CleaningArea::systemCache, ".cache", ""},
        {"XDG_CACHE_HOME", h + "/.cache-elsewhere", CleaningArea::systemCache, ".cache-elsewhere", ""},
        {"XDG_DATA_HOME", h, CleaningArea::trash, ".local/share/Trash/files", "is the home folder itself"},
        {"XDG_DATA_HOME", h + "/.local", CleaningArea::trash, ".local/share/Trash/files", "holds XDG_STATE_HOME"},
        {"XDG_DOWNLOAD_DIR", h + "/Desktop", CleaningArea::downloads, "Desktop", ""},
        {"XDG_DOWNLOAD_DIR", "/srv/other-user", CleaningArea::downloads, "Downloads", "is outside the home folder"},
        {"XDG_DOWNLOAD_DIR", h + "/.local", CleaningArea::downloads, "Downloads", "holds XDG_DATA_HOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        const auto paths = pathsWith(home, {{c.variable, c.value}});
        EXPECT_EQ(paths->folders(c.area).front(), home.path(c.folder));
        const auto warnings = paths->refusedSettings();
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
            EXPECT_EQ(warnings[0].rfind(std::string(c.variable) + "=", 0), 0u) << warnings[0];
        }
    }
    // The same rule for a download folder named in user-dirs.dirs.
    home.fileWithContent(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/.local\"\n");
    const auto paths = pathsWith(home, {});
    EXPECT_EQ(paths->folders(CleaningArea::downloads).front(), home.path("Downloads"));
    EXPECT_EQ(paths->refusedSettings().size(), 1u);
}

TEST(CleaningSettings, CacheHomeSetToTheHomeCleansNothingOfTheUsersAndSaysWhy)
{
    TempHome home;
    home.fileWithContent("Documents/thesis.odt", std::string(5000, 't'));
    home.fileWithContent("Pictures/cat.jpg", std::string(5000, 'c'));
    home.file(".cache/pip/http/wheel", 2000);
    CleaningFileSystem cleaner(pathsWith(home, {{"XDG_CACHE_HOME", home.root().native() + "/"}}));
    std::vector<QString> warnings;
    ScanResult r = cleaner.runScan(ScanType::quickClean, nullptr, [&](const QString& w) { warnings.push_back(w); });
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].path, home.path(".cache/pip"));
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[0].startsWith("⚠️ XDG_CACHE_HOME=")) << warnings[0].toStdString();
    cleaner.deleteSelected(r.items, nullptr);
    EXPECT_TRUE(fs::exists(home.path("Documents/thesis.odt")));
    EXPECT_TRUE(fs::exists(home.path("Pictures/cat.jpg")));
}

TEST(CleaningLogFolders, AFolderIsALogFolderOnlyWhenEveryFileBelowHasALogNameWithinItsLimits)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, std::string>> links; // name, target
        bool onlyLogs;
    };
    const Case cases[] = {
        {"current and rotated logs", {"app.log", "app.log.1", "app.log.2.gz", "old/app.log.old"}, {}, true},
        {"a hidden lock file beside the logs", {"app.log", ".lock"}, {}, false},
        {"a journal beside the logs", {"app.log", "journal-2025.txt"}, {}, false},
        {"folders and no file", {"empty/inner/"}, {}, false},
        {"nothing", {}, {}, false},
        {"a log four folders down", {"1/2/3/4/deep.log"}, {}, true},
        {"a log five folders down", {"1/2/3/4/5/deep.log"}, {}, false},
        {"a link with a log name", {"app.log.1"}, {{"app.log", "app.log.1"}}, true},
        {"a link to a folder of logs", {"old/app.log"}, {{"older", "old"}}, false},
    };
    for (const Case& c : cases) {
        TempHome home;
        home.dir("logs");
        for (const std::string& f : c.files) {
            if (f.back() == '/')
                home.dir("logs/" + f);
            else
                home.file("logs/" + f, 100);
        }
        for (const auto& [name, target] : c.links)
            home.symlink("logs/" + name, target);
        EXPECT_EQ(holdsOnlyLogs(home.path("logs")), c.onlyLogs) << c.what;
    }
    // Log folders are small by nature: one of more than 10,000 entries is not taken for one.
    TempHome home;
    home.dir("logs");
    for (int i = 0; i < 10'000; ++i)
        std::ofstream(home.path("logs/" + std::to_string(i) + ".log").native());
    EXPECT_TRUE(holdsOnlyLogs(home.path("logs")));
    std::ofstream(home.path("logs/10000.log").native());
    EXPECT_FALSE(holdsOnlyLogs(home.path("logs")));
}

TEST(CleaningSmallThings, TheTrashEmptiesWholeAndVelmorasOwnShaderCacheStays)
{
    TempHome home;
    home.file(".local/share/Trash/files/note.txt", 10);
    home.file(".local/share/Trash/files/empty", 0);
    home.file(".local/share/Trash/files/report.pdf", 2000);
    home.file(".cache/qtshadercache-x86_64-little_endian-lp64/abc", 2000);
    home.file(".cache/tiny/x", 10);  // small caches still are not worth a row
    CleaningFileSystem cleaner(linuxPathsFor(home));
    std::set<std::string> names;
    for (const auto& item : cleaner.runScan(ScanType::quickClean, nullptr, nullptr).items)
        names.insert(item.name().native());
    EXPECT_EQ(names, (std::set<std::string>{"note.txt", "empty", "report.pdf"}));
}
