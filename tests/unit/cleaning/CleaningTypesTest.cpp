/*
 * Checks the fixed tables behind the cleaning types: order, display text, icon and reverse lookup
 * of each category and scan type, the per-category facts and their platform wording, the folders
 * each platform gives a category, the parsing of the download line from user-dirs, and the counts
 * in the scan chat greeting. The table-driven tests walk an expected list in step with allCasesOf,
 * so an added, removed or reordered case fails either the size check or the index-by-index
 * comparison. The Linux folder test builds LinuxCleaningPaths from a lambda over a mutable
 * environment map, so changing the map between blocks changes what a newly built paths object
 * reports.
 */
#include "CleaningTestSupport.h"
#include "FakeCommandRunner.h"
#include "cleaning/CleaningTypes.h"
#include "cleaning/GeneralScanChatViewModel.h"
#include "platform/darwin/DarwinCleaningPaths.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

TEST(CleaningTypes, CategoriesInOrderWithRawValuesIconsAndRoundTrip)
{
    // Listed in the order allCasesOf must yield; row i is compared with all[i], so a tuple's
    // position matters as much as its text.
    const std::vector<std::tuple<CleanCategory, QString, QString>> expected{
        {CleanCategory::systemCache, "System Cache", "externaldrive"},
        {CleanCategory::userCache, "User Cache", "person.crop.circle"},
        {CleanCategory::logs, "Logs", "doc.text"},
        {CleanCategory::trash, "Trash", "trash"},
        {CleanCategory::downloads, "Downloads", "arrow.down.circle"},
        {CleanCategory::xcode, "Xcode", "hammer"},
    };
    const auto all = allCasesOf(kCleanCategoryCases);
    // ASSERT rather than EXPECT, because the loop indexes all by the expected size and would read
    // past its end if the counts differed.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [c, raw, icon] = expected[i];
        EXPECT_EQ(all[i], c);
        EXPECT_EQ(rawValue(c), raw);
        EXPECT_EQ(categoryIcon(c), icon);
        // The round trip goes through the display text, not the enum identifier.
        EXPECT_EQ(cleanCategoryFrom(raw), c);
    }
    // Lower-case text finds nothing, so the lookup is case-sensitive.
    EXPECT_FALSE(cleanCategoryFrom(u"system cache"));
}

TEST(CleaningTypes, ScanTypesWithTitlesDescriptionsIconsAndCategories)
{
    using C = CleanCategory;
    // Every category in declaration order; scan types that visit all categories must return
    // exactly this vector.
    const std::vector<C> six{C::systemCache, C::userCache, C::logs, C::trash, C::downloads, C::xcode};
    struct Row {
        ScanType type;
        QString title, description, icon;
        std::vector<C> categories;
    };
    // Each row pairs a scan type with its title, description, icon and the categories it visits,
    // which must come back in this order.
    const std::vector<Row> rows{
        {ScanType::all, "All Files", "Scan all categories and show everything", "scope", six},
        {ScanType::quickClean, "Quick Clean", "Caches, logs, and trash - safe to delete", "bolt.fill",
         {C::systemCache, C::userCache, C::logs, C::trash}},
        {ScanType::deepClean, "Deep Clean", "Everything including downloads and old files", "arrow.down.circle.fill", six},
        {ScanType::largeFiles, "Large Files Only", "Files larger than 100 MB", "doc.fill.badge.ellipsis", six},
        {ScanType::oldFiles, "Old Files (30+ days)", "Files not modified in last 30 days", "clock.fill",
         {C::downloads, C::logs, C::userCache}},
        {ScanType::duplicates, "Duplicate Files", "Find duplicate files by content hash", "doc.on.doc.fill",
         {C::downloads, C::userCache}},
        {ScanType::tempFiles, "Temporary Files", "Temporary and cache files only", "trash.fill",
         {C::systemCache, C::userCache, C::logs}},
    };
    const auto all = allCasesOf(kScanTypeCases);
    ASSERT_EQ(all.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(all[i], r.type);
        EXPECT_EQ(rawValue(r.type), r.title);
        EXPECT_EQ(scanTypeDescription(r.type), r.description);
        EXPECT_EQ(scanTypeIcon(r.type), r.icon);
        // The streamed title names the failing row, since a vector mismatch alone does not say
        // which scan type produced it.
        EXPECT_EQ(scanTypeCategories(r.type), r.categories) << r.title.toStdString();
        EXPECT_EQ(scanTypeFrom(r.title), r.type);
    }
    // The title matches only as a whole, parenthesis included; the shorter prefix on the next line
    // gives nothing.
    EXPECT_EQ(scanTypeFrom(u"Old Files (30+ days)"), ScanType::oldFiles);
    EXPECT_FALSE(scanTypeFrom(u"Old Files"));
    // fromRawValue over the case-name table looks up by enum identifier instead of display title,
    // so quickClean gives ScanType::quickClean.
    EXPECT_EQ(fromRawValue(kScanTypeCaseNames, u"quickClean"), ScanType::quickClean);
}

TEST(CleaningTypes, CategoryFactsAreLookedUpByExactDisplayText)
{
    // Facts are keyed by the same display text as rawValue; this overload takes no paths object.
    const auto cache = categoryFacts(u"System Cache");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->typicalContent, "Application cache files, temporary data");
    EXPECT_EQ(cache->regeneration, "Automatically recreated by apps");
    EXPECT_EQ(cache->safety, "Generally safe to delete");
    const auto xcode = categoryFacts(u"Xcode");
    ASSERT_TRUE(xcode);
    EXPECT_EQ(xcode->regeneration, "DerivedData rebuilds automatically, Archives do not");
    EXPECT_EQ(categoryFacts(u"Trash")->safety, "Safe to empty, but files are gone forever");
    // Wrong case, a folder name and the empty string each find no facts.
    for (const char16_t* miss : {u"system cache", u"Caches", u""})
        EXPECT_FALSE(categoryFacts(miss));
    // Every category's display text must have facts, so a category added without an entry fails
    // here and names itself.
    for (const auto& c : kCleanCategoryCases)
        EXPECT_TRUE(categoryFacts(QStringView(c.raw))) << QString::fromUtf16(c.raw).toStdString();
}

TEST(CleaningTypes, LinuxFactsDescribeCachesAndLogsOnly)
{
    // On Linux these categories hold caches found inside applications' folders and log files,
    // never the applications' data; the macOS texts stay as they are.
    const LinuxCleaningPaths onLinux;
    // Constructed with nullptr as its first argument; only its wording and facts are read in this
    // test.
    const DarwinCleaningPaths onMac(nullptr);
    const auto linuxCache = categoryFacts(u"User Cache", onLinux);
    ASSERT_TRUE(linuxCache);
    // Only the start of the Linux cache text is pinned, and its safety note must not mention
    // preferences as the macOS one does.
    EXPECT_TRUE(linuxCache->typicalContent.startsWith("Cache folders that applications keep"));
    EXPECT_FALSE(linuxCache->safety.contains("preferences"));
    EXPECT_EQ(categoryFacts(u"User Cache", onMac)->safety, "Usually safe, may lose some app preferences");
    EXPECT_EQ(categoryFacts(u"Logs", onLinux)->typicalContent, "Log files and log folders of applications in your home folder");
    EXPECT_EQ(categoryFacts(u"Logs", onMac)->typicalContent, "System and application log files");
    EXPECT_EQ(categoryFacts(u"Trash", onLinux)->safety, "Safe to empty, but files are gone forever");
    // A folder name is not a category name, whichever paths object is passed.
    EXPECT_FALSE(categoryFacts(u"Caches", onLinux));
    // The platform's words: no macOS advice reaches a Linux user.
    EXPECT_EQ(onLinux.wording().systemName, "Linux");
    EXPECT_EQ(onMac.wording().systemName, "macOS");
    EXPECT_EQ(onMac.wording().noPermission, "No permission (try granting Full Disk Access or run as admin)");
    // find returns npos when the phrase is absent, so the Linux permission text must not point at
    // the macOS setting.
    EXPECT_EQ(onLinux.wording().noPermission.find("Full Disk Access"), std::string::npos);
    EXPECT_EQ(onLinux.wording().analysisToolDescription.find("macOS"), std::string::npos);
}

TEST(CleaningTypes, NewItemIsSelectedNotDuplicateWithoutGroupAndHasItsOwnId)
{
    // Two default-built items: each gets its own non-null id, starts selected, is not a duplicate
    // and belongs to no group.
    CleanableItem a, b;
    EXPECT_TRUE(a.isSelected);
    EXPECT_FALSE(a.isDuplicate);
    EXPECT_FALSE(a.duplicateGroup);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
}

TEST(CleaningTypes, DarwinFoldersAreTheHomeWithFixedSuffixes)
{
    // The second argument supplies the home; a fixed path makes every expected folder exact.
    DarwinCleaningPaths paths(nullptr, [] { return fs::path("/Users/ann"); });
    using F = std::vector<fs::path>;
    EXPECT_EQ(categoryFolders(paths, CleanCategory::systemCache), F{"/Users/ann/Library/Caches"});
    EXPECT_EQ(categoryFolders(paths, CleanCategory::userCache), F{"/Users/ann/Library/Application Support"});
    // Logs are two folders: the user's own under the home and a machine-wide one that does not
    // depend on the home.
    EXPECT_EQ(categoryFolders(paths, CleanCategory::logs), (F{"/Users/ann/Library/Logs", "/Library/Logs"}));
    EXPECT_EQ(categoryFolders(paths, CleanCategory::trash), F{"/Users/ann/.Trash"});
    EXPECT_EQ(categoryFolders(paths, CleanCategory::downloads), F{"/Users/ann/Downloads"});
    EXPECT_EQ(categoryFolders(paths, CleanCategory::xcode),
              (F{"/Users/ann/Library/Developer/Xcode/DerivedData", "/Users/ann/Library/Developer/Xcode/Archives",
                 "/Users/ann/Library/Developer/Xcode/iOS DeviceSupport"}));
    // Recomputed from the home at each call.
    DarwinCleaningPaths other(nullptr, [] { return fs::path("/Users/bob"); });
    // With another home the machine-wide log folder stays last and unchanged while the first entry
    // follows the new home.
    EXPECT_EQ(categoryFolders(other, CleanCategory::logs).back(), fs::path("/Library/Logs"));
    EXPECT_EQ(categoryFolders(other, CleanCategory::logs).front(), fs::path("/Users/bob/Library/Logs"));
}

TEST(CleaningTypes, LinuxFoldersFollowXdgVariablesAndUserDirs)
{
    // The environment returned by home.environment() is copied into env so the test can change it
    // between blocks.
    TempHome home;
    const std::string h = home.root().native();
    std::map<std::string, std::optional<std::string>> env = home.environment();
    // Captures env by reference, so each call builds a paths object that sees the map as it is
    // then; env must outlive every object built here.
    auto pathsWith = [&env] {
        return LinuxCleaningPaths([&env](const std::string& n) -> std::optional<std::string> {
            const auto it = env.find(n);
            return it == env.end() ? std::nullopt : it->second;
        });
    };
    using F = std::vector<fs::path>;
    {
        const auto paths = pathsWith();
        // With the default environment the cache home is the .cache folder under the home.
        EXPECT_EQ(categoryFolders(paths, CleanCategory::systemCache), F{h + "/.cache"});
        // Searched, never listed as they are: the caches and logs are found inside them.
        EXPECT_EQ(categoryFolders(paths, CleanCategory::userCache), (F{h + "/.config", h + "/.var/app", h + "/.local/share"}));
        // Logs: two folders under the home, then /var/log, in that order.
        EXPECT_EQ(categoryFolders(paths, CleanCategory::logs), (F{h + "/.local/state", h + "/.local/share", "/var/log"}));
        EXPECT_EQ(categoryFolders(paths, CleanCategory::trash), F{h + "/.local/share/Trash/files"});
        EXPECT_EQ(categoryFolders(paths, CleanCategory::downloads), F{h + "/Downloads"});
        EXPECT_EQ(categoryFolders(paths, CleanCategory::xcode).front(), fs::path(h + "/Library/Developer/Xcode/DerivedData"));
        // The trash root and one named folder under the cache home are returned as excluded
        // entries.
        EXPECT_EQ(paths.excludedEntries(), (F{h + "/.local/share/Trash", h + "/.cache/huggingface"}));
    }
    // A trailing slash is dropped (h/cache/ becomes h/cache), a relative XDG_DATA_HOME is ignored
    // so .local/share stays, and XDG_CONFIG_HOME moves both the config folder and the place where
    // user-dirs.dirs is read.
    env["XDG_CACHE_HOME"] = h + "/cache/";
    env["XDG_DATA_HOME"] = "relative/ignored";
    env["XDG_CONFIG_HOME"] = h + "/conf";
    // The $HOME prefix in the download line is replaced by the home, giving h/Telechargements once
    // the config home points at conf.
    home.fileWithContent("conf/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    {
        const auto paths = pathsWith();
        EXPECT_EQ(categoryFolders(paths, CleanCategory::systemCache), F{h + "/cache"});
        EXPECT_EQ(categoryFolders(paths, CleanCategory::userCache), (F{h + "/conf", h + "/.var/app", h + "/.local/share"}));
        EXPECT_EQ(categoryFolders(paths, CleanCategory::downloads), F{h + "/Telechargements"});
    }
}

TEST(CleaningTypes, UserDirsDownloadLineParsing)
{
    const fs::path home = "/home/ann";
    // Each line is parsed alone against /home/ann: $HOME is replaced, surrounding spaces and a
    // trailing slash drop, and a line naming the home itself, commented out, unquoted, with $HOME
    // not followed by a slash, or for another variable gives nothing.
    const std::vector<std::pair<std::string, std::optional<fs::path>>> cases{
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", fs::path("/home/ann/Downloads")},
        {"  XDG_DOWNLOAD_DIR=\"/data/dl/\"  ", fs::path("/data/dl")},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},  // the home itself: disabled
        {"XDG_DOWNLOAD_DIR=\"$HOME\"", std::nullopt},
        {"#XDG_DOWNLOAD_DIR=\"$HOME/x\"", std::nullopt},
        {"XDG_DOWNLOAD_DIR=relative", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOMEx/y\"", std::nullopt},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseUserDirsDownload(text, home), expected) << text;
}

TEST(CleaningTypes, TheScanGreetingCountsInWords)
{
    // One item of 2000 bytes with a total of 2000 is shown as 2 KB, so 1000 bytes make a KB in
    // this text.
    CleanableItem one;
    one.size = 2000;
    const QString greeting = generalScanChatGreeting(ScanType::quickClean, {one}, 2000);
    EXPECT_TRUE(greeting.contains("Found **1 item** totalling **2 KB** of reclaimable space across 1 category.")) << greeting.toStdString();
    // A copy moved to logs: with two items the words turn plural, and the category count becomes 2
    // because the items' categories differ.
    CleanableItem other = one;
    other.category = CleanCategory::logs;
    EXPECT_TRUE(generalScanChatGreeting(ScanType::all, {one, other}, 4000).contains("**2 items**"));
    EXPECT_TRUE(generalScanChatGreeting(ScanType::all, {one, other}, 4000).contains("across 2 categories."));
}
