// Reads the command and hands its arguments to the command's function.

#include "Commands.h"

#include <velmora/Version.h>

#include <QCommandLineParser>

#include <array>
#include <cstdio>

namespace velmora::cli {

namespace {

// Printed by --help ahead of the option list Qt generates.
const char* const kUsage =
    "usage: velmora-cli <command> [options]\n"
    "  scan   [--type TYPE] [--json]                     list reclaimable files\n"
    "  scan   [--type TYPE] --show-excluded              also list the \"Never clean\" paths\n"
    "  clean  [--type TYPE] [--dry-run] [--yes] [--json] delete the items a scan selects\n"
    "         [--select PATH...]                         delete exactly these listed items instead\n"
    "  exclude PATH | include PATH                       never clean PATH / clean it again\n"
    "  metric [KIND|all] [--json]                        measure performance metrics\n"
    "  check  [KIND|all] [--json]                        run security checks\n"
    "  ask    (--scan TYPE [--item PATH] | --metric KIND | --check KIND) QUESTION\n"
    "                                                    ask the assistant about a result\n"
    "  overview [--json]                                 everything that needs attention (exit 1 if any)\n"
    "TYPE is a scan type's case name (quickClean) or title (\"Quick Clean\"); default all.\n"
    "On Linux only caches, logs and trash start selected; your own files (Downloads, Large Files,\n"
    "Old Files) are deleted only when chosen with --select. A PATH may be a file:// URI (pathUri).\n";

// Name, synopsis and summary of each command: commandInfo looks them up, per-command help prints
// the synopsis and summary, and usage errors print the synopsis. The array size must equal the
// number of entries.
const std::array<CommandInfo, 8> kCommands{{
    {"scan", "[--type TYPE] [--json] [--show-excluded]", "Lists reclaimable files, largest first."},
    {"clean", "[--type TYPE] [--dry-run] [--yes] [--json] [--select PATH...]",
     "Deletes the items a scan selects, after confirmation."},
    {"exclude", "PATH", "Never cleans PATH: adds it to the \"Never clean this\" list."},
    {"include", "PATH", "Cleans PATH again: takes it off the \"Never clean this\" list."},
    {"metric", "[KIND|all] [--json]", "Measures performance metrics and lists what they found."},
    {"check", "[KIND|all] [--json]", "Runs security checks and lists the threats they found."},
    {"overview", "[--json]", "Everything that needs attention, most urgent first."},
    {"ask", "(--scan TYPE [--item PATH] | --metric KIND | --check KIND) QUESTION",
     "Asks the assistant one question about a result."},
}};

// The synopsis shown in usage errors that belong to no known command.
const char* const kProgramSynopsis = "<command> [options]  (scan, clean, exclude, include, metric, check, overview, ask)";

} // namespace

// Exact, case-sensitive match on the name; null for an unknown command or an empty one.
const CommandInfo* commandInfo(const QString& name)
{
    for (const CommandInfo& info : kCommands) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// Prints the message, the usage line and a --help hint, and returns 2. With an unknown or empty
// command the name is left out and the program synopsis is used: usageError("clean", m) shows
// "usage: velmora-cli clean [--type TYPE] ...".
int usageError(const QString& command, const QString& message)
{
    const CommandInfo* info = commandInfo(command);
    const QByteArray name = info ? QByteArray(" ") + info->name : QByteArray();
    std::fprintf(stderr, "velmora-cli: %s\nusage: velmora-cli%s %s\nTry 'velmora-cli%s --help' for more.\n",
                 qUtf8Printable(message), name.constData(), info ? info->synopsis : kProgramSynopsis, name.constData());
    return 2;
}

int runCommandLine(const Machine& machine, QStringList args)
{
    // Options before the command are the program's; every word after it is the command's.
    QCommandLineParser parser;
    // After the first positional word, every later word is positional too, so in "clean --yes" the
    // --yes goes to clean and not to this parser.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help; after a command, that command's help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    // The program name is put first because QCommandLineParser skips the first element as the
    // program.
    if (!parser.parse(QStringList{QStringLiteral("velmora-cli")} + args)) {
        // Named as given: the first word before the command that is none of the program's options.
        for (const QString& word : args) {
            // Only the words before the command or "--" are looked at; the first that is not -h,
            // --help or --version is named.
            if (!word.startsWith(QLatin1Char('-')) || word == QLatin1String("--"))
                break;
            if (word != QLatin1String("-h") && word != QLatin1String("--help") && word != QLatin1String("--version"))
                return usageError({}, QStringLiteral("unknown option '%1'").arg(word));
        }
        // When no such word is found, Qt's own error text is shown.
        return usageError({}, parser.errorText());
    }
    if (parser.isSet(help)) {
        // The command list first, then the options as Qt lists them (without its first line,
        // which names the program as it was started).
        QString options = parser.helpText();
        // Keeps everything after the first line feed.
        options = options.mid(options.indexOf(QLatin1Char('\n')) + 1);
        std::fputs(kUsage, stdout);
        std::fputs(qUtf8Printable(options), stdout);
        std::fputs("\n'velmora-cli COMMAND --help' shows the options of one command.\n", stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("velmora-cli %s\n", VELMORA_VERSION);
        return 0;
    }
    QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return usageError({}, QStringLiteral("missing command"));
    // Removes the command, leaving only its own arguments for the handler.
    const QString command = words.takeFirst();
    if (command == QLatin1String("scan"))
        return runScanCommand(machine, words);
    if (command == QLatin1String("clean"))
        return runCleanCommand(machine, words);
    if (command == QLatin1String("exclude") || command == QLatin1String("include"))
        return runExcludeCommand(machine, words, command == QLatin1String("exclude"));
    if (command == QLatin1String("metric"))
        return runMetricCommand(machine, words);
    if (command == QLatin1String("check"))
        return runCheckCommand(machine, words);
    if (command == QLatin1String("ask"))
        return runAskCommand(machine, words);
    if (command == QLatin1String("overview"))
        return runOverviewCommand(machine, words);
    // An unknown command is a usage error with exit code 2.
    return usageError({}, QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace velmora::cli
