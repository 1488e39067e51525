#include "protection/MachineSecurityFacts.h"

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSecurityFacts.h"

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

std::shared_ptr<SecurityFacts> makeMachineSecurityFacts(AfterChecks after)
{
    auto holder = std::make_shared<MachineFacts>();
    holder->facts.setKeepsRunning(after == AfterChecks::processStaysOpen);
    return std::shared_ptr<SecurityFacts>(holder, &holder->facts);
}

const SecurityTexts& machineSecurityTexts()
{
    return linuxSecurityTexts();
}

} // namespace velmora
