#include "protection/MachineSecurityFacts.h"

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSecurityFacts.h"

#include <QDir>

namespace velmora {

namespace {
struct MachineFacts {
    ProcessCommandRunner runner;
    LinuxSecurityFacts facts{runner, QDir::homePath()};
};
} // namespace

std::shared_ptr<SecurityFacts> makeMachineSecurityFacts()
{
    auto holder = std::make_shared<MachineFacts>();
    return std::shared_ptr<SecurityFacts>(holder, &holder->facts);
}

} // namespace velmora
