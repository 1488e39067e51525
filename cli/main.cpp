#include "Commands.h"

#include <velmora/Version.h>

#include <QCoreApplication>
#include <cstdio>

namespace velmora::cli {

const char* const kUsage =
    "usage: velmora-cli <command> [options]\n"
    "  scan   [--type TYPE] [--json]                     list reclaimable files\n"
    "  scan   [--type TYPE] --show-excluded              also list the \"Never clean\" paths\n"
    "  clean  [--type TYPE] [--dry-run] [--yes] [--json] delete the items a scan selects\n"
    "  exclude PATH | include PATH                       never clean PATH / clean it again\n"
    "  metric [KIND|all] [--json]                        measure performance metrics\n"
    "  check  [KIND|all] [--json]                        run security checks\n"
    "  ask    (--scan TYPE [--item PATH] | --metric KIND | --check KIND) QUESTION\n"
    "                                                    ask the assistant about a result\n"
    "  overview [--json]                                 everything that needs attention (exit 1 if any)\n"
    "TYPE is a scan type's case name (quickClean) or title (\"Quick Clean\"); default all.\n";

int usageError(const QString& message)
{
    std::fprintf(stderr, "velmora-cli: %s\n%s", qUtf8Printable(message), kUsage);
    return 2;
}

} // namespace velmora::cli

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        std::printf("velmora-cli %s\n", VELMORA_VERSION);
        return 0;
    }
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        if (args.isEmpty())
            return velmora::cli::usageError(QStringLiteral("missing command"));
        std::fputs(velmora::cli::kUsage, stdout);
        return 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("scan"))
        return velmora::cli::runScanCommand(args);
    if (command == QLatin1String("clean"))
        return velmora::cli::runCleanCommand(args);
    if (command == QLatin1String("exclude") || command == QLatin1String("include"))
        return velmora::cli::runExcludeCommand(args, command == QLatin1String("exclude"));
    if (command == QLatin1String("metric"))
        return velmora::cli::runMetricCommand(args);
    if (command == QLatin1String("check"))
        return velmora::cli::runCheckCommand(args);
    if (command == QLatin1String("ask"))
        return velmora::cli::runAskCommand(args);
    if (command == QLatin1String("overview"))
        return velmora::cli::runOverviewCommand(args);
    return velmora::cli::usageError(QStringLiteral("unknown command '%1'").arg(command));
}
