#include "platform/linux/LinuxSystemFacts.h"

namespace velmora {

namespace {
struct MachineFacts {
    ProcessCommandRunner runner;
    LinuxSystemFacts facts{runner};
};
} // namespace

std::shared_ptr<SystemFacts> makeMachineSystemFacts()
{
    auto machine = std::make_shared<MachineFacts>();
    return std::shared_ptr<SystemFacts>(machine, &machine->facts);
}

} // namespace velmora
