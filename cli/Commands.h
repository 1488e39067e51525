#pragma once

#include <QStringList>

namespace velmora {
class Machine;
}

// One function per sub-command of velmora-cli. Each gets the machine main built, the arguments
// after its own name, and returns the process exit code: 0 success, 1 the work itself failed, 2 a
// usage error.
namespace velmora::cli {

// The whole command line without the program name: picks the command and runs it on `machine`.
int runCommandLine(const Machine& machine, QStringList args);

int runScanCommand(const Machine& machine, const QStringList& args);
int runCleanCommand(const Machine& machine, const QStringList& args);
// `exclude PATH` adds PATH to the "Never clean this" list, `include PATH` takes it off.
int runExcludeCommand(const Machine& machine, const QStringList& args, bool exclude);
int runMetricCommand(const Machine& machine, const QStringList& args);
int runCheckCommand(const Machine& machine, const QStringList& args);
int runAskCommand(const Machine& machine, const QStringList& args);
// Exits 0 when nothing needs attention, 1 when something does, 2 on a usage error.
int runOverviewCommand(const Machine& machine, const QStringList& args);

// A command as its usage line and help show it.
struct CommandInfo {
    const char* name;
    const char* synopsis; // what follows "velmora-cli NAME" in the usage line
    const char* summary;  // one sentence for the top of the command's help
};
// Nothing for a name that is no command.
const CommandInfo* commandInfo(const QString& name);

// Prints "velmora-cli: <message>", the command's usage line and the hint to its --help to
// standard error (the program's when `command` is empty); returns 2.
int usageError(const QString& command, const QString& message);

} // namespace velmora::cli
