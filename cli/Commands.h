#pragma once

#include <QStringList>

// One function per sub-command of velmora-cli. Each gets the arguments after its own name and
// returns the process exit code: 0 success, 1 the work itself failed, 2 a usage error.
namespace velmora::cli {

// The whole command line without the program name: picks the command and runs it.
int runCommandLine(QStringList args);

int runScanCommand(const QStringList& args);
int runCleanCommand(const QStringList& args);
// `exclude PATH` adds PATH to the "Never clean this" list, `include PATH` takes it off.
int runExcludeCommand(const QStringList& args, bool exclude);
int runMetricCommand(const QStringList& args);
int runCheckCommand(const QStringList& args);
int runAskCommand(const QStringList& args);
// Exits 0 when nothing needs attention, 1 when something does, 2 on a usage error.
int runOverviewCommand(const QStringList& args);

// Prints "velmora-cli: <message>" and the usage hint to standard error; returns 2.
int usageError(const QString& message);

} // namespace velmora::cli
