#include "Commands.h"
#include "machine/Machine.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The process ends with its checks: nothing is left to a background pass.
    const velmora::Machine machine(velmora::Machine::thisComputer(velmora::AfterChecks::processEnds));
    return velmora::cli::runCommandLine(machine, QCoreApplication::arguments().mid(1));
}
