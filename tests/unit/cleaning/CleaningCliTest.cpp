/*
 * Runs the real command-line cleaner as a child process against a throwaway home folder. It checks
 * the scan, clean, exclude and include commands end to end through exit codes, printed text, JSON
 * output and what remains on disk. The cli and cliIn helpers launch the tool through bash with
 * standard input closed, the XDG_* variables removed and HOME set to the temporary home, so
 * default locations resolve inside it. cliIn also changes directory first, so relative paths can
 * be tested. Tests that switch to the unprivileged user need root, and the terminal test needs
 * script(1); otherwise they are skipped.
 */
#include "TempHome.h"
#include "platform/CommandRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;
namespace fs = std::filesystem;

namespace {

// Runs velmora-cli with `home` as its home, standard input from /dev/null, optionally as the
// unprivileged user "nobody" and with more variables ("NAME=value").
CommandOutput cli(const TempHome& home, const std::vector<std::string>& args, bool asNobody = false,
                  const std::vector<std::string>& environment = {})
{
    // bash -c receives the rest of argv as $0 and $@, so exec replaces the shell with the argument
    // chain built below without any requoting. Standard input from /dev/null means a confirmation
    // prompt can never wait for input.
    std::vector<std::string> argv{"-c", "exec \"$0\" \"$@\" </dev/null"};
    if (asNobody) {
        // setpriv switches to uid and gid 65534 and clears supplementary groups before the rest of
        // the chain runs, so deletions are attempted without root's rights.
        for (const char* a : {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})
            argv.emplace_back(a);
    }
    // Unsetting the XDG variables makes the tool fall back to HOME-relative defaults such as
    // .cache and .config, which are the paths the tests create.
    for (const char* a : {"/usr/bin/env", "-u", "XDG_CACHE_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_STATE_HOME", "-u",
                          "XDG_CONFIG_HOME"})
        argv.emplace_back(a);
    // Extra NAME=value pairs come after HOME, so env applies them later, letting a test add a
    // setting such as XDG_CACHE_HOME.
    argv.push_back("HOME=" + home.root().native());
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.emplace_back(VELMORA_CLI);
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessCommandRunner runner;
    return runner.run("/bin/bash", argv);
}

// A parse failure is reported with the raw output, but the helper still returns an empty object,
// so the later field checks fail instead of crashing.
QJsonObject json(const CommandOutput& out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.output, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.output.toStdString();
    return doc.object();
}

// symlink_status does not follow links, so a link still counts as existing even when its target is
// gone.
bool exists(const TempHome& home, const std::string& rel)
{
    return fs::symlink_status(home.path(rel)).type() != fs::file_type::not_found;
}

} // namespace

TEST(CleaningCli, ScanJsonListsItemsLargestFirstWithTotalsAndWarning)
{
    TempHome home;
    home.file(".cache/pip/http/wheel", 5000);
    home.file(".cache/fontconfig/cache-1", 2000);
    // This 10-byte entry is neither listed nor counted, since the total is 5000 + 3000 + 2000 =
    // 10000.
    home.file(".cache/tiny", 10);
    home.file(".local/share/Trash/files/old \"notes\".txt", 3000);
    home.file("Downloads/ignored-by-quick-clean.iso", 9000);
    // The camelCase key and the display title are both accepted, and both report the display title
    // as scanType.
    for (const std::string type : {"quickClean", "Quick Clean"}) {
        const CommandOutput out = cli(home, {"scan", "--type", type, "--json"});
        EXPECT_EQ(out.exitCode, 0);
        const QJsonObject o = json(out);
        EXPECT_EQ(o["scanType"].toString(), "Quick Clean");
        EXPECT_EQ(o["totalSize"].toInteger(), 10000);
        EXPECT_EQ(o["permissionWarning"].toString(), "⚠️ /var/log requires admin rights and has been skipped.");
        EXPECT_EQ(o["downloadsNeedsAccess"], QJsonValue(false));
        const QJsonArray items = o["items"].toArray();
        ASSERT_EQ(items.size(), 3);
        const QJsonObject first = items[0].toObject();
        EXPECT_EQ(first["name"].toString(), "pip");
        // The 5000-byte wheel deep inside the cache is reported as its top-level folder, pip, with
        // that folder's path.
        EXPECT_EQ(first["path"].toString(), QString::fromStdString(home.path(".cache/pip").native()));
        EXPECT_EQ(first["size"].toInteger(), 5000);
        EXPECT_EQ(first["category"].toString(), "System Cache");
        EXPECT_EQ(first["isDuplicate"], QJsonValue(false));
        EXPECT_EQ(first["isSelected"], QJsonValue(true));
        EXPECT_TRUE(first["duplicateGroup"].isNull());
        // A name with double quotes comes through the JSON unchanged, and entries under the
        // trash's files folder are categorised as Trash.
        EXPECT_EQ(items[1].toObject()["name"].toString(), "old \"notes\".txt");
        EXPECT_EQ(items[1].toObject()["category"].toString(), "Trash");
        EXPECT_EQ(items[2].toObject()["size"].toInteger(), 2000);
    }
}

TEST(CleaningCli, DuplicatesScanGroupsAndKeepsOneCopyThroughAClean)
{
    TempHome home;
    home.dir("Downloads");
    CommandOutput out = cli(home, {"scan", "--type=duplicates", "--json"});
    QJsonObject o = json(out);
    // An empty Downloads folder that can be read is simply clean: no macOS hint on Linux.
    EXPECT_EQ(o["downloadsNeedsAccess"], QJsonValue(false));
    EXPECT_TRUE(o["permissionWarning"].isNull());

    home.file("Downloads/a.zip", 4000, 'z');
    home.file("Downloads/b.zip", 4000, 'z');
    home.file("Downloads/c.zip", 4000, 'z');
    home.setAge("Downloads/b.zip", std::chrono::hours(48));  // the oldest: the copy kept
    o = json(cli(home, {"scan", "--type", "Duplicate Files", "--json"}));
    const QJsonArray items = o["items"].toArray();
    ASSERT_EQ(items.size(), 3);
    // The group id is an 8-character string, and all three identical files share it.
    EXPECT_EQ(items[0].toObject()["duplicateGroup"].toString().size(), 8);
    int kept = 0;
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        EXPECT_EQ(item["duplicateGroup"], items[0].toObject()["duplicateGroup"]);
        EXPECT_EQ(item["isDuplicate"], QJsonValue(true));
        const bool isKept = item["isKeptCopy"].toBool();
        kept += isKept;
        // Every copy except the kept one is preselected, so a clean removes 2 of the 3 files: 2 ×
        // 4000 = 8000 bytes freed.
        EXPECT_EQ(item["isSelected"].toBool(), !isKept);
        EXPECT_EQ(isKept, item["name"].toString() == "b.zip");
    }
    EXPECT_EQ(kept, 1);

    // clean runs its own scan, so the preselection above decides what goes without any paths being
    // passed.
    out = cli(home, {"clean", "--type", "duplicates", "--yes", "--json"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(json(out)["freedSize"].toInteger(), 8000);
    EXPECT_TRUE(exists(home, "Downloads/b.zip"));
    EXPECT_FALSE(exists(home, "Downloads/a.zip"));
    EXPECT_FALSE(exists(home, "Downloads/c.zip"));
}

TEST(CleaningCli, NeverCleanExclusionsAreListedAppliedAndUndone)
{
    TempHome home;
    home.file(".cache/keep-me/blob", 3000);
    home.file(".cache/other/blob", 2000);
    const std::string kept = home.path(".cache/keep-me").native();
    // exclude stores the absolute path in a settings file under .config, which is created on first
    // use.
    CommandOutput out = cli(home, {"exclude", kept});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(exists(home, ".config/Velmora/cleaning.conf"));

    QJsonObject o = json(cli(home, {"scan", "--type", "tempFiles", "--json", "--show-excluded"}));
    ASSERT_EQ(o["items"].toArray().size(), 1);
    EXPECT_EQ(o["items"].toArray()[0].toObject()["name"].toString(), "other");
    // --show-excluded adds the stored list to the JSON, and excluded entries are left out of
    // items.
    EXPECT_EQ(o["excluded"].toArray(), (QJsonArray{QString::fromStdString(kept)}));

    out = cli(home, {"clean", "--type", "tempFiles", "--yes"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(exists(home, ".cache/keep-me/blob"));
    EXPECT_FALSE(exists(home, ".cache/other"));

    EXPECT_EQ(cli(home, {"include", kept}).exitCode, 0);
    // Removing a path that is not stored exits 1, so include reports a no-op instead of succeeding
    // silently.
    EXPECT_EQ(cli(home, {"include", kept}).exitCode, 1);  // not in the list any more
    o = json(cli(home, {"scan", "--type", "tempFiles", "--json"}));
    ASSERT_EQ(o["items"].toArray().size(), 1);
    // After include, keep-me is listed again. "other" was deleted by the earlier clean, so keep-me
    // is the only item.
    EXPECT_EQ(o["items"].toArray()[0].toObject()["name"].toString(), "keep-me");
}

TEST(CleaningCli, PlainListingEscapesControlCharactersInNames)
{
    TempHome home;
    // The folder name holds a newline followed by text shaped like a failure line. The plain
    // listing must print it as \x0a, so the name cannot start a new output line that reads like a
    // failure report.
    home.file(".cache/evil\nfailed: forged/blob", 3000);
    const CommandOutput out = cli(home, {"scan", "--type", "tempFiles"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_TRUE(out.output.contains("evil\\x0afailed: forged")) << out.output.toStdString();
    EXPECT_FALSE(out.output.contains("\nfailed: forged")) << out.output.toStdString();
}

TEST(CleaningCli, UsageErrorsExitWithTwoAndOneLine)
{
    TempHome home;
    // The cases are an unknown type, a missing type value, an option scan does not take, an
    // unknown flag, a type clean rejects and a stray argument. Each must exit 2 and print both the
    // error and the usage text.
    const std::vector<std::vector<std::string>> cases{
        {"scan", "--type", "nope"}, {"scan", "--type"}, {"scan", "--yes"}, {"clean", "--bogus"},
        {"clean", "--type", "Old Files"}, {"scan", "extra"},
    };
    for (const auto& args : cases) {
        const CommandOutput out = cli(home, args);
        // args.back() labels the failing case in the assertion message.
        EXPECT_EQ(out.exitCode, 2) << args.back();
        EXPECT_TRUE(out.output.startsWith("velmora-cli: ")) << out.output.toStdString();
        EXPECT_TRUE(out.output.contains("usage: velmora-cli")) << args.back();
    }
}

TEST(CleaningCli, CleanNeedsConfirmationAndDryRunRemovesNothing)
{
    TempHome home;
    home.file(".cache/app/blob", 3000);
    home.file(".local/state/app/app.log", 2000);

    // Without --yes, and with standard input from /dev/null, clean refuses with exit 2, mentions
    // --yes and deletes nothing.
    CommandOutput out = cli(home, {"clean", "--type", "quickClean"});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_TRUE(out.output.contains("--yes"));
    EXPECT_TRUE(exists(home, ".cache/app/blob"));

    // --dry-run prints the paths it would delete and exits 0 without touching them.
    out = cli(home, {"clean", "--type", "quickClean", "--dry-run"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_TRUE(out.output.contains(QByteArray::fromStdString(home.path(".cache/app").native())));
    EXPECT_TRUE(exists(home, ".cache/app/blob"));

    out = cli(home, {"clean", "--type", "quickClean", "--yes", "--json"});
    EXPECT_EQ(out.exitCode, 0);
    const QJsonObject o = json(out);
    // 3000 + 2000 = 5000. The cache folder goes whole, but under .local/state only the log file is
    // removed.
    EXPECT_EQ(o["freedSize"].toInteger(), 5000);
    EXPECT_TRUE(o["failures"].toArray().isEmpty());
    EXPECT_FALSE(exists(home, ".cache/app"));
    EXPECT_FALSE(exists(home, ".local/state/app/app.log"));
    EXPECT_TRUE(exists(home, ".local/state/app"));  // the app's state folder is no log
    // The cache root itself stays; only the entries inside it are removed.
    EXPECT_TRUE(exists(home, ".cache"));
}

// A clean confirmed up front says what its scan refused, as the scan itself would.
TEST(CleaningCli, CleanSaysWhichSettingItRefusedBeforeDeleting)
{
    TempHome home;
    home.file(".cache/app/blob", 3000);
    home.file("Documents/thesis.odt", 5000);

    // Setting XDG_CACHE_HOME to the home folder, with a trailing slash, is refused with a message.
    // The clean still empties the default .cache and leaves Documents untouched.
    const CommandOutput out = cli(home, {"clean", "--type", "quickClean", "--yes"}, false,
                                  {"XDG_CACHE_HOME=" + home.root().native() + "/"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("is the home folder itself: ignored")) << out.output.toStdString();
    EXPECT_FALSE(exists(home, ".cache/app"));
    EXPECT_TRUE(exists(home, "Documents/thesis.odt"));
}

TEST(CleaningCli, AtATerminalOnlyTypedYesDeletes)
{
    // Without script(1), no terminal can be given to the command, so the test is skipped.
    if (access("/usr/bin/script", X_OK) != 0)
        GTEST_SKIP() << "script(1) is not installed";
    TempHome home;
    home.file(".cache/app/blob", 3000);
    // script(1) gives the command a terminal; the answer arrives on it.
    auto atTerminal = [&](const std::string& answer) {
        // This builds the same environment as cli(), written as one shell command string because
        // script runs it through a shell, so each path is quoted with shellQuote.
        const std::string command = "env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME HOME=" +
                                    shellQuote(QString::fromStdString(home.root().native())).toStdString() + " " +
                                    shellQuote(VELMORA_CLI).toStdString() + " clean --type quickClean";
        ProcessCommandRunner runner;
        // The answer arrives as $0 and is piped into script, which runs $1 in a pseudo-terminal
        // and writes its typescript to /dev/null. The prompt therefore reads the answer as typed
        // input.
        return runner.run("/bin/bash", {"-c", "printf '%s\\n' \"$0\" | /usr/bin/script -qec \"$1\" /dev/null", answer, command});
    };
    // An answer other than yes exits 0 but keeps the files.
    CommandOutput out = atTerminal("no");
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Type yes to continue")) << out.output.toStdString();
    EXPECT_TRUE(exists(home, ".cache/app/blob"));
    out = atTerminal("yes");
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Deleted 1 of 1 items, freed 3 KB (3000 bytes)")) << out.output.toStdString();
    EXPECT_FALSE(exists(home, ".cache/app"));
}

TEST(CleaningCli, FailedDeletionIsListedWithItsReasonAndExitsOne)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";
    TempHome home;
    home.file(".cache/mine/blob", 3000);
    home.file(".cache/roots/blob", 2000);
    // The home, .cache and the mine subtree go to uid 65534, while .cache/roots stays with root,
    // so the unprivileged run can delete mine but not roots. Mode 0755 on the root folder makes it
    // readable and searchable by every user.
    for (const char* rel : {"", ".cache", ".cache/mine", ".cache/mine/blob"})
        ::chown(home.path(rel).c_str(), 65534, 65534);
    ::chmod(home.root().c_str(), 0755);
    const CommandOutput out = cli(home, {"clean", "--type", "tempFiles", "--yes"}, true);
    // A partial failure exits 1, reports one of the two items deleted and names the refused path
    // with its reason.
    EXPECT_EQ(out.exitCode, 1) << out.output.toStdString();
    const std::string text = out.output.toStdString();
    EXPECT_NE(text.find("Deleted 1 of 2 items, freed 3 KB (3000 bytes)"), std::string::npos) << text;
    EXPECT_NE(text.find("failed: " + home.path(".cache/roots").native() +
                        ": No permission (owned by another user; run as its owner or as administrator)"),
              std::string::npos)
        << text;
    EXPECT_FALSE(exists(home, ".cache/mine"));
    EXPECT_TRUE(exists(home, ".cache/roots/blob"));
}

TEST(CleaningCli, ScanCountsEntriesItCannotRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";
    TempHome home;
    home.file(".cache/app/blob", 5000);
    home.file(".cache/app/private/key", 4000);  // a folder inside a listed entry it may not open
    home.file(".cache/locked", 2000);           // an entry it may not read at all
    for (const char* rel : {"", ".cache", ".cache/app", ".cache/app/blob"})
        ::chown(home.path(rel).c_str(), 65534, 65534);
    ::chmod(home.root().c_str(), 0755);
    ::chmod(home.path(".cache/app/private").c_str(), 0700);
    ::chmod(home.path(".cache/locked").c_str(), 0600);

    // Modes 0700 and 0600 keep the root-owned private folder and the locked file closed to the
    // unprivileged run. Both count as unreadable, and only blob's 5000 bytes enter the total.
    const QJsonObject o = json(cli(home, {"scan", "--type", "tempFiles", "--json"}, true));
    EXPECT_EQ(o["unreadableEntries"].toInt(), 2);
    EXPECT_EQ(o["totalSize"].toInteger(), 5000);
    ASSERT_EQ(o["items"].toArray().size(), 1);
    const CommandOutput text = cli(home, {"scan", "--type", "tempFiles"}, true);
    // The plain output prints the same count on a line of its own.
    EXPECT_TRUE(text.output.contains("\nunreadableEntries: 2\n")) << text.output.toStdString();
}

TEST(CleaningCli, UsersOwnFilesGoOnlyWhenChosenWithSelect)
{
    TempHome home;
    home.file(".cache/app/blob", 3000);
    home.file("Downloads/Passwords.kdbx", 4000);
    home.file("Downloads/old-installer.deb", 5000);
    home.file("Downloads/photos/a.jpg", 6000);
    // A scan with no type lists the Downloads items without selecting them, so only the cache
    // folder is selected.
    QJsonObject o = json(cli(home, {"scan", "--json"}));
    int selected = 0;
    for (const QJsonValue& v : o["items"].toArray()) {
        const QJsonObject item = v.toObject();
        selected += item["isSelected"].toBool();
        EXPECT_EQ(item["isSelected"].toBool(), item["category"].toString() != "Downloads") << item["path"].toString().toStdString();
    }
    EXPECT_EQ(selected, 1);

    // clean without --select deletes only the selected items, so everything in Downloads survives.
    CommandOutput out = cli(home, {"clean", "--yes"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_FALSE(exists(home, ".cache/app"));
    for (const char* kept : {"Downloads/Passwords.kdbx", "Downloads/old-installer.deb", "Downloads/photos/a.jpg"})
        EXPECT_TRUE(exists(home, kept)) << kept;

    // A path no scan of that type lists is refused, and nothing is deleted.
    out = cli(home, {"clean", "--type", "quickClean", "--select", home.path("Downloads/old-installer.deb").native(), "--yes"});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_TRUE(out.output.contains("not listed by a Quick Clean scan")) << out.output.toStdString();
    EXPECT_TRUE(exists(home, "Downloads/old-installer.deb"));

    // --select takes several paths, and a chosen folder goes whole: 5000 + 6000 = 11000 bytes
    // freed, while the unchosen file stays.
    out = cli(home, {"clean", "--select", home.path("Downloads/old-installer.deb").native(),
                     home.path("Downloads/photos").native(), "--yes", "--json"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(json(out)["freedSize"].toInteger(), 11000);
    EXPECT_FALSE(exists(home, "Downloads/old-installer.deb"));
    EXPECT_FALSE(exists(home, "Downloads/photos"));
    EXPECT_TRUE(exists(home, "Downloads/Passwords.kdbx"));
    // --select followed directly by another option, with no path, is a usage error.
    EXPECT_EQ(cli(home, {"clean", "--select", "--yes"}).exitCode, 2);
}

namespace {

// velmora-cli run from `cwd` with the given extra environment.
CommandOutput cliIn(const TempHome& home, const fs::path& cwd, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {})
{
    // The directory comes in as $0 so that cd runs before exec. env then sets the same isolated
    // environment as cli().
    std::vector<std::string> argv{"-c", "cd \"$0\" && exec \"$@\" </dev/null", cwd.native(), "/usr/bin/env", "-u",
                                  "XDG_CACHE_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_STATE_HOME", "-u", "XDG_CONFIG_HOME"};
    argv.push_back("HOME=" + home.root().native());
    argv.insert(argv.end(), env.begin(), env.end());
    argv.emplace_back(VELMORA_CLI);
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessCommandRunner runner;
    return runner.run("/bin/bash", argv);
}

} // namespace

TEST(CleaningCli, NeverCleanStoresTheResolvedPathOrRefusesClearly)
{
    TempHome home;
    home.file("Downloads/Passwords.kdbx", 4000);
    home.file("Downloads/notes.txt", 4000);
    home.file("Downloads/caf\xe9.txt", 4000);  // a Latin-1 name: not UTF-8
    // dl is a link to Downloads, so a path given through it must be stored in its resolved
    // Downloads form.
    home.symlink("dl", home.path("Downloads"));
    // real ends with a slash, so each expected message appends the file name directly.
    const std::string real = home.path("Downloads/").native();
    struct Case {
        std::string path;
        fs::path cwd;
        int exitCode;
        std::string printed;  // part of the output
    };
    // The cases are a path through the link, a relative name resolved against the working
    // directory, a literal tilde that no shell expanded, a missing file, a name that is not UTF-8
    // (checked only up to its readable prefix), and a second spelling of a stored path.
    const std::vector<Case> cases{
        {home.path("dl/Passwords.kdbx").native(), "/", 0, "Never clean: " + real + "Passwords.kdbx"},
        {"notes.txt", home.path("dl"), 0, "Never clean: " + real + "notes.txt"},
        {"~/Downloads/notes.txt", "/", 1, "starts with a literal '~'"},
        {home.path("Downloads/missing.pdf").native(), "/", 1, "does not exist; nothing stored"},
        {home.path("Downloads/caf\xe9.txt").native(), "/", 0, "Never clean: " + real + "caf"},
        {home.path("dl/notes.txt").native(), "/", 0, "Already excluded: " + real + "notes.txt"},
    };
    // The cases share one settings file and run in order, so the last case relies on the second
    // having stored notes.txt.
    for (const Case& c : cases) {
        const CommandOutput out = cliIn(home, c.cwd, {"exclude", c.path});
        EXPECT_EQ(out.exitCode, c.exitCode) << c.path << ": " << out.output.toStdString();
        EXPECT_TRUE(out.output.contains(QByteArray::fromStdString(c.printed))) << c.path << ": " << out.output.toStdString();
    }
    // Reached through the link or directly, the excluded files are neither listed nor deleted.
    const QJsonObject o = json(cliIn(home, "/", {"scan", "--type", "duplicates", "--json"}));
    EXPECT_TRUE(o["items"].toArray().isEmpty()) << QJsonDocument(o).toJson().toStdString();
    // Selecting an excluded file through the link fails with exit 1, and the file is kept.
    EXPECT_EQ(cliIn(home, "/", {"clean", "--select", home.path("dl/Passwords.kdbx").native(), "--yes"}).exitCode, 1);
    EXPECT_TRUE(exists(home, "Downloads/Passwords.kdbx"));

    // Settings that cannot be written: a clear message and exit 1, for exclude and include alike.
    home.file("Downloads/other.txt", 10);
    // A read-only mode alone does not stop root, so the folder is also made immutable. If that
    // fails while running as root, the test is skipped.
    home.setMode(".config/Velmora", 0555);
    if (!home.setImmutable(".config/Velmora", true) && geteuid() == 0)
        GTEST_SKIP() << "cannot make the settings folder unwritable here";
    // other.txt is not stored, so exclude must write the file; notes.txt is stored, so include
    // must write it. Both must fail with the same message.
    for (const std::string& path : {home.path("Downloads/other.txt").native(), home.path("Downloads/notes.txt").native()}) {
        const std::string command = path.ends_with("other.txt") ? "exclude" : "include";
        const CommandOutput out = cliIn(home, "/", {command, path});
        EXPECT_EQ(out.exitCode, 1) << command << ": " << out.output.toStdString();
        EXPECT_TRUE(out.output.contains("cannot write the settings file")) << command << ": " << out.output.toStdString();
    }
    // Clearing the flag lets the temporary home be removed afterwards.
    home.setImmutable(".config/Velmora", false);
}

TEST(CleaningCli, ANameThatIsNotUtf8TravelsAsAUriAndComesBack)
{
    TempHome home;
    home.file("Downloads/caf\xe9.txt", 4000);
    home.file("Downloads/plain.txt", 3000);
    const QJsonArray items = json(cli(home, {"scan", "--json"}))["items"].toArray();
    QString uri;
    for (const QJsonValue& v : items) {
        const QJsonObject item = v.toObject();
        // Only the 4000-byte file, whose name is not UTF-8, carries a pathUri next to its path.
        EXPECT_EQ(item.contains("pathUri"), item["size"].toInteger() == 4000);
        if (item.contains("pathUri"))
            uri = item["pathUri"].toString();
    }
    // The raw byte is percent-encoded in the file URI.
    EXPECT_EQ(uri, QString::fromStdString("file://" + home.root().native() + "/Downloads/caf%E9.txt"));
    // Passing that URI back to --select deletes exactly the file it names.
    const CommandOutput out = cli(home, {"clean", "--select", uri.toStdString(), "--yes"});
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_FALSE(exists(home, "Downloads/caf\xe9.txt"));
    EXPECT_TRUE(exists(home, "Downloads/plain.txt"));
}

// The same name given as its bytes, after "--select" or joined to it with "=": the one file goes.
TEST(CleaningCli, ANameThatIsNotUtf8IsChosenByItsBytesInEitherSelectForm)
{
    // The two names differ only in one byte that is not UTF-8, so selecting one by its raw bytes
    // must not match the other in either form.
    for (const bool joined : {false, true}) {
        TempHome home;
        home.file("Downloads/caf\xe9.txt", 4000);
        home.file("Downloads/caf\xe8.txt", 3000);
        const std::string path = home.path("Downloads/caf\xe9.txt").native();
        // The joined form keeps the path in the same argument after "=", and the separate form
        // passes it as the next argument.
        const std::vector<std::string> select = joined ? std::vector<std::string>{"--select=" + path}
                                                       : std::vector<std::string>{"--select", path};
        std::vector<std::string> args{"clean"};
        args.insert(args.end(), select.begin(), select.end());
        args.push_back("--yes");
        const CommandOutput out = cli(home, args);
        EXPECT_EQ(out.exitCode, 0) << joined << ": " << out.output.toStdString();
        EXPECT_FALSE(exists(home, "Downloads/caf\xe9.txt")) << joined;
        EXPECT_TRUE(exists(home, "Downloads/caf\xe8.txt")) << joined;
    }
}
