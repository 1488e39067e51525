// Reads the command and hands its arguments to the command's function.

#include "Commands.h"

#include <velmora/Version.h>

#include <cstdio>

namespace velmora::cli {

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

int usageError(const QString& message)
{
    std::fprintf(stderr, "velmora-cli: %s\n%s", qUtf8Printable(message), kUsage);
    return 2;
}

int runCommandLine(QStringList args)
{
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        std::printf("velmora-cli %s\n", VELMORA_VERSION);
        return 0;
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        if (args.isEmpty())
            return usageError(QStringLiteral("missing command"));
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("scan"))
        return runScanCommand(args);
    if (command == QLatin1String("clean"))
        return runCleanCommand(args);
    if (command == QLatin1String("exclude") || command == QLatin1String("include"))
        return runExcludeCommand(args, command == QLatin1String("exclude"));
    if (command == QLatin1String("metric"))
        return runMetricCommand(args);
    if (command == QLatin1String("check"))
        return runCheckCommand(args);
    if (command == QLatin1String("ask"))
        return runAskCommand(args);
    if (command == QLatin1String("overview"))
        return runOverviewCommand(args);
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace velmora::cli
