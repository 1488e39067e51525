// velmora-cli's command line as a user types it: help for the program and every command, and the
// usage errors (exit 2, one line naming the wrong word, then the usage line and where help is).
// No case gets as far as scanning or measuring, except where a path argument is the point.
#include "TempHome.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using velmora::testing::TempHome;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out, err;
};

// Runs velmora-cli in a throw-away home, so a case that went wrong stores nothing in the real one.
CliRun cli(const TempHome& home, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        env.remove(name);
    env.insert("HOME", QString::fromStdString(home.root().native()));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(VELMORA_CLI), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(' ').toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

std::string shown(const QStringList& args, const CliRun& run)
{
    return "velmora-cli " + args.join(' ').toStdString() + "\n--- stdout:\n" + run.out.toStdString() + "--- stderr:\n" +
           run.err.toStdString();
}

TEST(CliParsing, HelpOfTheProgramAndOfEveryCommandGoesToStandardOutput)
{
    TempHome home;
    const struct {
        QStringList args;
        QString firstLine;
        QStringList mentions; // every option and argument the command takes
    } cases[] = {
        {{"--help"}, "usage: velmora-cli <command> [options]", {"scan", "clean", "exclude", "include", "metric", "check", "ask", "overview", "--version", "'velmora-cli COMMAND --help'"}},
        {{"-h"}, "usage: velmora-cli <command> [options]", {"--version"}},
        {{"scan", "--help"}, "usage: velmora-cli scan [--type TYPE] [--json] [--show-excluded]", {"--type <TYPE>", "--json", "--show-excluded", "quickClean", "tempFiles"}},
        {{"clean", "--help"}, "usage: velmora-cli clean [--type TYPE] [--dry-run] [--yes] [--json] [--select PATH...]", {"--type <TYPE>", "--dry-run", "--yes", "--json", "--select <PATH...>", "file://"}},
        {{"exclude", "--help"}, "usage: velmora-cli exclude PATH", {"PATH", "file://"}},
        {{"include", "-h"}, "usage: velmora-cli include PATH", {"PATH"}},
        {{"metric", "--help"}, "usage: velmora-cli metric [KIND|all] [--json]", {"--json", "KIND", "cpuOptimize", "usbPorts"}},
        {{"check", "--help"}, "usage: velmora-cli check [KIND|all] [--json]", {"--json", "KIND", "malwareCheck", "hardwareSensors"}},
        {{"overview", "--help"}, "usage: velmora-cli overview [--json]", {"--json", "Exit status"}},
        {{"ask", "--help"}, "usage: velmora-cli ask (--scan TYPE [--item PATH] | --metric KIND | --check KIND) QUESTION",
         {"--scan <TYPE>", "--item <PATH>", "--metric <KIND>", "--check <KIND>", "QUESTION", "VELMORA_MODEL_URL", "Exit status"}},
        // Help wins over the rest of the line, wrong words included.
        {{"scan", "--bogus", "--help"}, "usage: velmora-cli scan", {}},
        {{"clean", "--type", "nope", "-h"}, "usage: velmora-cli clean", {}},
        {{"overview", "--json", "--help"}, "usage: velmora-cli overview", {}},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(home, c.args);
        EXPECT_EQ(run.exitCode, 0) << shown(c.args, run);
        EXPECT_EQ(run.err, QString()) << shown(c.args, run);
        EXPECT_TRUE(run.out.section(u'\n', 0, 0).startsWith(c.firstLine)) << shown(c.args, run);
        for (const QString& mention : c.mentions)
            EXPECT_TRUE(run.out.contains(mention)) << mention.toStdString() << " in " << shown(c.args, run);
    }
}

TEST(CliParsing, VersionIsOneLine)
{
    TempHome home;
    const CliRun run = cli(home, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("velmora-cli ")) << run.out.toStdString();
    EXPECT_EQ(run.out.count(u'\n'), 1) << run.out.toStdString();
}

TEST(CliParsing, AUsageErrorNamesTheWrongWordThenTheUsageAndWhereHelpIs)
{
    TempHome home;
    const struct {
        QStringList args;
        QString error; // the first line, after "velmora-cli: "
        QString command; // whose usage and help the error points to; empty for the program's
    } cases[] = {
        // The program
        {{}, "missing command", ""},
        {{"bogus"}, "unknown command 'bogus'", ""},
        {{"--bogus", "scan"}, "unknown option '--bogus'", ""},
        {{"-x"}, "unknown option '-x'", ""},
        // Unknown options
        {{"scan", "--bogus"}, "unknown option '--bogus'", "scan"},
        {{"scan", "--yes"}, "unknown option '--yes'", "scan"},
        {{"clean", "--type", "quickClean", "--bogus=1"}, "unknown option '--bogus=1'", "clean"},
        {{"exclude", "--bogus"}, "unknown option '--bogus'", "exclude"},
        {{"metric", "all", "--yaml"}, "unknown option '--yaml'", "metric"},
        {{"check", "--verbose"}, "unknown option '--verbose'", "check"},
        {{"check", "-v"}, "unknown option '-v'", "check"},
        {{"overview", "--yaml"}, "unknown argument '--yaml'", "overview"},
        {{"ask", "--scan", "quickClean", "--bogus", "Why?"}, "unknown option '--bogus'", "ask"},
        // The first wrong word is the one named
        {{"scan", "--first", "--second"}, "unknown option '--first'", "scan"},
        // Missing values
        {{"scan", "--type"}, "--type needs a scan type", "scan"},
        {{"clean", "--json", "--type"}, "--type needs a scan type", "clean"},
        {{"clean", "--select"}, "--select needs one or more PATHs", "clean"},
        {{"clean", "--select", "--yes"}, "--select needs one or more PATHs", "clean"},
        {{"ask", "--check"}, "--check needs a value", "ask"},
        {{"ask", "--scan", "quickClean", "--item"}, "--item needs a value", "ask"},
        // Values where none belong, words where no argument belongs
        {{"scan", "--json=yes"}, "--json takes no value", "scan"},
        {{"scan", "extra"}, "unexpected argument 'extra'", "scan"},
        {{"scan", "--", "--json"}, "unexpected argument '--json'", "scan"},
        {{"check", "usbDevices", "adwareCheck"}, "unexpected argument 'adwareCheck'", "check"},
        {{"metric", "cpuOptimize", "diskIO"}, "more than one metric kind given", "metric"},
        {{"overview", "now"}, "unknown argument 'now'", "overview"},
        {{"exclude"}, "exclude needs one PATH", "exclude"},
        {{"include", "/a", "/b"}, "include needs one PATH", "include"},
        // Values the command does not know
        {{"scan", "--type", "nope"}, "unknown scan type 'nope'", "scan"},
        {{"clean", "--type=nope"}, "unknown scan type 'nope'", "clean"},
        {{"metric", "nonsense"}, "unknown metric kind 'nonsense'", "metric"},
        {{"check", "nonsense"}, "unknown check 'nonsense'", "check"},
        {{"ask", "--check", "usbDevices"}, "ask needs a question", "ask"},
        {{"ask", "--metric", "cpuOptimize", "--check", "usbDevices", "Why?"}, "ask needs exactly one of", "ask"},
        {{"ask", "--metric", "cpuOptimize", "--item", "/a", "Why?"}, "--item goes with --scan", "ask"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(home, c.args);
        EXPECT_EQ(run.exitCode, 2) << shown(c.args, run);
        EXPECT_EQ(run.out, QString()) << shown(c.args, run);
        const QStringList lines = run.err.split(u'\n');
        ASSERT_EQ(lines.size(), 4) << shown(c.args, run); // three lines and the final line feed
        EXPECT_TRUE(lines[0].startsWith("velmora-cli: " + c.error)) << shown(c.args, run);
        const QString name = c.command.isEmpty() ? QString() : " " + c.command;
        EXPECT_TRUE(lines[1].startsWith("usage: velmora-cli" + name + " ")) << shown(c.args, run);
        EXPECT_EQ(lines[2], "Try 'velmora-cli" + name + " --help' for more.") << shown(c.args, run);
    }
}

// Only -h is a short option: another word with one leading dash is an argument, here a path, and
// a list option's values keep their bytes in the "--select=PATH" form too.
TEST(CliParsing, PathsAreTakenAsGiven)
{
    TempHome home;
    const struct {
        QStringList args;
        QString error; // the first line of standard error
    } cases[] = {
        {{"exclude", "-draft"}, "velmora-cli: -draft does not exist; nothing stored"},
        {{"include", "--", "--draft"}, "velmora-cli: not in the excluded list: --draft"},
        {{"clean", "--type", "tempFiles", "--select=/nowhere/x", "--dry-run"},
         "velmora-cli: not listed by a Temporary Files scan, so not deleted: /nowhere/x"},
        {{"clean", "--type", "tempFiles", "--select", "-x", "--dry-run"},
         "velmora-cli: not listed by a Temporary Files scan, so not deleted: -x"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(home, c.args);
        EXPECT_EQ(run.exitCode, 1) << shown(c.args, run);
        EXPECT_EQ(run.err.section(u'\n', 0, 0), c.error) << shown(c.args, run);
    }
}

} // namespace
