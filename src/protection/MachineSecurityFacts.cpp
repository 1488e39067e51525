#include "protection/MachineSecurityFacts.h"

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSecurityFacts.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

namespace {
struct MachineFacts {
    // Every security command is a quick query; one that hangs (a daemon that does not answer)
    // must not hold a check for long.
    ProcessCommandRunner runner{std::chrono::seconds(4)};
    LinuxSecurityFacts facts{runner, QDir::homePath()};
};
} // namespace

std::shared_ptr<SecurityFacts> makeMachineSecurityFacts()
{
    auto holder = std::make_shared<MachineFacts>();
    // A window stays open after its checks, so what a check's budget left can be verified in the
    // background; the command line (a plain QCoreApplication) ends with its checks.
    const QCoreApplication* app = QCoreApplication::instance();
    holder->facts.setKeepsRunning(app && app->inherits("QGuiApplication"));
    return std::shared_ptr<SecurityFacts>(holder, &holder->facts);
}

const SecurityTexts& machineSecurityTexts()
{
    return linuxSecurityTexts();
}

} // namespace velmora
