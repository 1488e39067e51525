// A desktop home as people have it: precious data next to caches, logs and trash. Every scan type
// is run and everything it lists is deleted, as a user who selects all would: what no program
// regenerates must survive byte for byte.

#include "CleaningTestSupport.h"
#include "platform/darwin/DarwinCleaningPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// Data that no program regenerates. None of it may ever be listed.
const std::vector<std::string> kPrecious{
    ".local/share/keyrings/login.keyring",
    ".local/share/keyrings/Default_keyring.keyring",
    ".local/share/flatpak/app/org.gimp.GIMP/current/active/files/bin/gimp",
    ".local/share/Steam/steamapps/common/Game/save.dat",
    ".local/share/Steam/cache/appinfo.vdf",  // a cache folder, but inside a protected launcher
    ".local/share/evolution/mail/local/cur/1700000000.M1.inbox",
    ".local/share/containers/storage/volumes/db/_data/pg_control",
    ".local/share/gopass/stores/root/websites/bank.gpg",
    ".local/share/TelegramDesktop/tdata/key_datas",
    ".local/share/fonts/MyFont.ttf",
    ".local/share/velmora-server/velmora.db",
    ".local/share/fish/fish_history",
    ".local/share/applications/my-tool.desktop",
    ".local/share/gnome-shell/extensions/dash@x/extension.js",
    ".local/share/JetBrains/IntelliJIdea2024.1/plugins/tool.jar",
    ".local/share/PrismLauncher/instances/Main/.minecraft/saves/World/level.dat",
    ".local/share/app/database.sqlite",
    ".local/share/recently-used.xbel",
    ".local/state/nvim/swap/%home%ann%notes.txt.swp",
    ".local/state/nvim/undo/%home%ann%notes.txt",
    ".local/state/syncthing/key.pem",
    ".local/state/wireplumber/restore-stream",
    ".local/state/app/history.db",
    ".local/state/bash/history",
    ".config/google-chrome/Default/Bookmarks",
    ".config/google-chrome/Default/Login Data",
    ".config/Code/User/settings.json",
    ".config/unity3d/Studio/Game/saves/slot1.sav",
    ".config/Signal/Cache/f_000001",  // the messaging app is protected, its cache too
    ".var/app/org.telegram.desktop/data/TelegramDesktop/tdata/key_datas",
    ".cache/keyrings/stray.keyring",  // a keyring is kept wherever it lies
};

// What programs regenerate: listed, preselected, gone after a clean that visits its category.
struct Regenerable {
    // Path of the file to create, relative to the home.
    std::string path;
    // Category the scan must give the item that lists it.
    CleanCategory category;
    std::string listedAs; // the path of the item that holds it, relative to the home
    std::string name;     // how the item is shown
};
// Caches are listed by their folder, so a file deep inside counts under that folder; log and trash
// files are listed by themselves, and the shown name joins the app folder and the rest of the path
// with an em dash.
const std::vector<Regenerable> kRegenerable{
    {".cache/pip/http/wheel", CleanCategory::systemCache, ".cache/pip", "pip"},
    {".cache/mozilla/firefox/x.default/cache2/entries/a", CleanCategory::systemCache, ".cache/mozilla", "mozilla"},
    {".cache/JetBrains/IntelliJIdea2024.1/caches/x", CleanCategory::systemCache, ".cache/JetBrains", "JetBrains"},
    {".config/Code/Cache/data_0", CleanCategory::userCache, ".config/Code/Cache", "Code — Cache"},
    {".config/Code/CachedData/abc/x", CleanCategory::userCache, ".config/Code/CachedData", "Code — CachedData"},
    {".config/google-chrome/Default/GPUCache/data_1", CleanCategory::userCache, ".config/google-chrome/Default/GPUCache",
     "google-chrome — Default/GPUCache"},
    {".config/google-chrome/Default/Service Worker/CacheStorage/x", CleanCategory::userCache,
     ".config/google-chrome/Default/Service Worker/CacheStorage", "google-chrome — Default/Service Worker/CacheStorage"},
    {".config/google-chrome/ShaderCache/x", CleanCategory::userCache, ".config/google-chrome/ShaderCache",
     "google-chrome — ShaderCache"},
    {".config/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f", CleanCategory::userCache,
     ".config/BraveSoftware/Brave-Browser/Default/Cache", "BraveSoftware — Brave-Browser/Default/Cache"},
    {".var/app/org.mozilla.firefox/cache/x", CleanCategory::userCache, ".var/app/org.mozilla.firefox/cache",
     "org.mozilla.firefox — cache"},
    {".local/share/someapp/cache/x", CleanCategory::userCache, ".local/share/someapp/cache", "someapp — cache"},
    {".local/state/app/app.log", CleanCategory::logs, ".local/state/app/app.log", "app — app.log"},
    {".local/state/app/logs/old.log", CleanCategory::logs, ".local/state/app/logs", "app — logs"},
    {".local/share/xorg/Xorg.0.log", CleanCategory::logs, ".local/share/xorg/Xorg.0.log", "xorg — Xorg.0.log"},
    {".local/share/tool/debug.log.1", CleanCategory::logs, ".local/share/tool/debug.log.1", "tool — debug.log.1"},
    {".local/state/session.log.gz", CleanCategory::logs, ".local/state/session.log.gz", "session.log.gz"},
    {".xsession-errors", CleanCategory::logs, ".xsession-errors", ".xsession-errors"},
    {".local/share/Trash/files/old.pdf", CleanCategory::trash, ".local/share/Trash/files/old.pdf", "old.pdf"},
};

// Doubles the text until it reaches 2048 bytes or more, e.g. a 40-byte prefix grows 80, 160 and so
// on to 2560, so each file is distinct and not tiny.
std::string contentFor(const std::string& path)
{
    // Distinct bytes per file, so a byte-for-byte check means something.
    std::string content = "precious:" + path + ":";
    while (content.size() < 2048)
        content += content;
    return content;
}

// Binary mode, so the comparison with contentFor is byte for byte.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DesktopHome : ::testing::Test {
    TempHome home;
    // Built before cleaner, which member order requires since cleaner is constructed from it.
    std::shared_ptr<LinuxCleaningPaths> paths = linuxPathsFor(home);
    CleaningFileSystem cleaner{paths};

    DesktopHome()
    {
        // Precious files get distinct content; regenerable ones get 2000 bytes each.
        for (const auto& p : kPrecious)
            home.fileWithContent(p, contentFor(p));
        for (const auto& r : kRegenerable)
            home.file(r.path, 2000);
        // The info file sits beside Trash/files and must be gone once its trashed file is cleaned.
        home.file(".local/share/Trash/info/old.pdf.trashinfo", 90);
        home.file("Downloads/installer.iso", 5000);
        // Three byte-identical photos make one duplicate group; installer.iso has no twin.
        home.fileWithContent("Downloads/photo.jpg", std::string(3000, 'p'));
        home.fileWithContent("Downloads/photo (1).jpg", std::string(3000, 'p'));
        home.fileWithContent("Downloads/photo (2).jpg", std::string(3000, 'p'));
    }

    // Deletes everything the scan listed, as a user who selected all of it.
    std::vector<CleanableItem> scanAndDeleteAll(ScanType type)
    {
        // No progress or warning sinks are passed.
        ScanResult r = cleaner.runScan(type, nullptr, nullptr);
        // Selects everything, including items a scan lists unselected.
        for (auto& item : r.items)
            item.isSelected = true;
        // Refusals are not inspected here; the tests check the disk afterwards.
        cleaner.deleteSelected(r.items, nullptr);
        return r.items;
    }

    // symlink_status, so a link counts as present without being followed.
    bool exists(const std::string& rel) const { return fs::symlink_status(home.path(rel)).type() != fs::file_type::not_found; }
};

} // namespace

TEST_F(DesktopHome, QuickCleanListsOnlyRegenerableContentAllPreselected)
{
    const ScanResult r = cleaner.runScan(ScanType::quickClean, nullptr, nullptr);
    std::map<std::string, const CleanableItem*> listed;
    for (const auto& item : r.items) {
        // Keyed by the path relative to the home, the same form as listedAs.
        listed[fs::path(item.path).lexically_relative(home.root()).native()] = &item;
        EXPECT_TRUE(item.isSelected) << item.path;
    }
    for (const auto& reg : kRegenerable) {
        const auto it = listed.find(reg.listedAs);
        ASSERT_NE(it, listed.end()) << reg.listedAs;
        EXPECT_EQ(it->second->category, reg.category) << reg.listedAs;
        EXPECT_EQ(it->second->displayName().toStdString(), reg.name) << reg.listedAs;
    }
    // Nothing beyond the regenerable entries is listed: no precious file and no Downloads file.
    EXPECT_EQ(listed.size(), kRegenerable.size());
}

TEST_F(DesktopHome, EveryScanTypeWithEverythingSelectedKeepsThePreciousBytes)
{
    // All scan types run on the same home in turn, so later types see what earlier ones left.
    for (const auto& c : kScanTypeCases) {
        SCOPED_TRACE(QString::fromUtf16(c.raw).toStdString());
        const auto listed = scanAndDeleteAll(c.value);
        for (const auto& item : listed) {
            const std::string rel = fs::path(item.path).lexically_relative(home.root()).native();
            for (const auto& p : kPrecious)
                EXPECT_FALSE(p.rfind(rel + "/", 0) == 0 || p == rel) << rel << " holds " << p;
        }
        for (const auto& p : kPrecious) {
            // Stops this scan type's checks at the first missing file, before reading it.
            ASSERT_TRUE(exists(p)) << p;
            EXPECT_EQ(readFile(home.path(p)), contentFor(p)) << p;
        }
    }
}

TEST_F(DesktopHome, CachesLogsAndTrashGoWhenTheirCategoryIsCleaned)
{
    scanAndDeleteAll(ScanType::quickClean);
    for (const auto& reg : kRegenerable)
        EXPECT_FALSE(exists(reg.path)) << reg.path;
    // The info file for the trashed file goes with it.
    EXPECT_FALSE(exists(".local/share/Trash/info/old.pdf.trashinfo"));
    // The folders that held them stay, and Downloads is not part of a Quick Clean.
    for (const char* kept : {".config/Code", ".config/google-chrome/Default", ".local/state/app", ".var/app/org.mozilla.firefox",
                             "Downloads/installer.iso"})
        EXPECT_TRUE(exists(kept)) << kept;
}

TEST_F(DesktopHome, DuplicatesKeepOneCopyEvenWhenAllAreSelected)
{
    const auto listed = scanAndDeleteAll(ScanType::duplicates);
    // Only the three photos are listed.
    ASSERT_EQ(listed.size(), 3u);
    int left = 0;
    for (const char* name : {"Downloads/photo.jpg", "Downloads/photo (1).jpg", "Downloads/photo (2).jpg"})
        left += exists(name);
    // Exactly one of the three survives, though all were selected.
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(exists("Downloads/installer.iso"));
}

TEST_F(DesktopHome, DeletionRefusesProtectedAndExcludedPathsWhateverAsks)
{
    // Velmora's own deleter is the last line: a path that a scan would never list is refused.
    for (const char* p : {".local/share/keyrings", ".local/share/Steam/cache", ".config/google-chrome/Default",
                          ".cache/keyrings/stray.keyring", ".local/state/nvim", ".config/Signal/Cache"}) {
        // deleteItem is called directly with paths no scan lists; each must return an error and
        // stay on disk.
        const auto error = cleaner.deleteItem(home.path(p));
        ASSERT_TRUE(error) << p;
        // deletionReason turns the error into text; every refusal here says the path was left
        // untouched.
        EXPECT_TRUE(CleaningFileSystem::deletionReason(*error).contains("left untouched")) << p;
        EXPECT_TRUE(exists(p)) << p;
    }
    ScanOptions options;
    // Excluding a folder also protects paths inside it, such as its http subfolder.
    options.exclusions = {home.path(".cache/pip")};
    cleaner.setOptions(options);
    const auto error = cleaner.deleteItem(home.path(".cache/pip/http"));
    ASSERT_TRUE(error);
    EXPECT_EQ(CleaningFileSystem::deletionReason(*error), "Marked \"Never clean this\"; left untouched");
    EXPECT_TRUE(exists(".cache/pip/http/wheel"));
    // The excluded folder is no longer listed by a scan either.
    for (const auto& item : cleaner.runScan(ScanType::quickClean, nullptr, nullptr).items)
        EXPECT_NE(item.path, home.path(".cache/pip"));
}

TEST(ProtectedData, MatchesByComponentAndWhereTheCandidateLives)
{
    // The platform decides which stores count, and the candidate kind decides whether a cache-like
    // name is kept.
    const ProtectedData linuxData(ProtectedData::Platform::linuxSystem);
    const ProtectedData macData(ProtectedData::Platform::darwinSystem);
    struct Case {
        const ProtectedData& data;
        const char* relative;
        CandidateKind kind;
        bool isProtected;
    };
    const Case cases[] = {
        {linuxData, "keyrings", CandidateKind::data, true},
        {linuxData, "KeyRings/login.keyring", CandidateKind::data, true},  // case does not matter
        {linuxData, "keyrings", CandidateKind::cacheLocation, true},       // kept even among caches
        {linuxData, "JetBrains", CandidateKind::data, true},
        {linuxData, "JetBrains", CandidateKind::cacheLocation, false},     // ~/.cache/JetBrains is a cache
        {linuxData, "google-chrome/Default/GPUCache", CandidateKind::appCacheFolder, false},
        {linuxData, "google-chrome/Default", CandidateKind::data, true},
        {linuxData, "Steam/cache", CandidateKind::appCacheFolder, true},
        {linuxData, "Games/Foo/save games/slot", CandidateKind::data, true},
        {linuxData, "mydb.kdbx", CandidateKind::cacheLocation, true},
        {linuxData, "pip", CandidateKind::cacheLocation, false},
        {linuxData, "Code/Cache", CandidateKind::appCacheFolder, false},
        {linuxData, "MobileSync", CandidateKind::data, false},             // a macOS store
        {macData, "MobileSync", CandidateKind::data, true},
        {macData, "com.apple.sharedfilelist", CandidateKind::data, true},
        {macData, "AddressBook", CandidateKind::data, true},
        {macData, "Google/Chrome/Default/GPUCache", CandidateKind::appCacheFolder, false},
        {macData, "SomeApp", CandidateKind::data, false},
        {macData, "wireplumber", CandidateKind::data, false},             // Linux audio state
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.data.match(c.relative, c.kind).has_value(), c.isProtected) << c.relative;
}

TEST(ProtectedData, NamesKeptWhereverTheyLieAreFoundWhateverTheirCase)
{
    struct Case {
        const char* name;
        bool isDirectory;
        std::optional<std::string_view> kept;
    };
    // Labels keptNameInside returns for each kind of kept name.
    const std::string_view recovery = "editor recovery files", keys = "keys and passwords",
                           credentials = "credentials", passwords = "password database";
    // Matching ignores case; near misses such as history.txt, tokens, id_rsa.pub, a bare kdb or ##
    // are not kept, and swap counts only as a folder.
    const Case cases[] = {
        {"history", false, "history"},
        {".zsh_HISTORY", false, "history"},
        {"history.txt", false, std::nullopt},
        {"history", true, std::nullopt},  // a folder called history is not a history file
        {"%home%u%notes.md.swp", false, recovery},
        {"NOTES.SWO", false, recovery},
        {"todo.txt.un~", false, recovery},
        {"#draft.org#", false, recovery},
        {"##", false, std::nullopt},
        {"vault.KDBX", false, passwords},
        {"old.kdb", false, passwords},
        {"kdb", false, std::nullopt},
        {"Token", false, credentials},
        {"tokens", false, std::nullopt},
        {"stored_tokens", false, credentials},
        {"credentials", false, credentials},
        {"CREDENTIALS.json", false, credentials},
        {".git-credentials", false, credentials},
        {".netrc", false, credentials},
        {"id_rsa", false, credentials},
        {"id_rsa.pub", false, std::nullopt},
        {"ID_ECDSA", false, credentials},
        {"id_ed25519", false, credentials},
        {"Swap", true, recovery},
        {"swap", false, std::nullopt},     // only the folder
        {"undodir", true, recovery},
        {"backup", true, recovery},
        {".gnupg", true, keys},
        {"Password-Store", true, keys},
        {"data_0", false, std::nullopt},
        {"f123.log", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keptNameInside(c.name, c.isDirectory), c.kept) << c.name << (c.isDirectory ? "/" : "");
}

TEST(DarwinApplicationSupport, AppDataStartsUnselectedCachesSelectedProtectedNeverListed)
{
    TempHome home;
    // Darwin paths whose home is the temporary root.
    CleaningFileSystem mac(std::make_shared<DarwinCleaningPaths>(nullptr, [&] { return home.root(); }));
    const std::string support = "Library/Application Support/";
    home.file(support + "SomeApp/library.db", 5000);
    home.file(support + "Code/Cache/data_0", 3000);
    home.file(support + "Code/User/settings.json", 1500);
    home.file(support + "Google/Chrome/Default/GPUCache/data_1", 2500);
    home.file(support + "Google/Chrome/Default/History", 4000);
    home.file(support + "MobileSync/Backup/device/Manifest.db", 9000);
    home.file(support + "AddressBook/Sources/x.abcddb", 9000);
    home.file(support + "com.apple.sharedfilelist/list.sfl", 9000);
    const ScanResult r = mac.runScan(ScanType::quickClean, nullptr, nullptr);
    std::map<std::string, std::pair<std::int64_t, bool>> listed;
    for (const auto& item : r.items)
        listed[item.displayName().toStdString()] = {item.size, item.isSelected};
    // The app folder counts only what its separately listed cache does not.
    const std::map<std::string, std::pair<std::int64_t, bool>> expected{
        {"SomeApp", {5000, false}},
        {"Code", {1500, false}},
        {"Code — Cache", {3000, true}},
        {"Google — Chrome/Default/GPUCache", {2500, true}},
    };
    // SomeApp's 5000 and Code's settings 1500 are listed unselected as app data, the two cache
    // folders are listed selected, and the browser history and the three protected stores are not
    // listed at all.
    EXPECT_EQ(listed, expected);
}
