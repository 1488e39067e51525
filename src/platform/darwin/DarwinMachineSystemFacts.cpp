/*
 * Builds the macOS SystemFacts on a ProcessCommandRunner of its own, keeping both in one heap
 * object.
 */
#include "platform/darwin/DarwinSystemFacts.h"

namespace velmora {

namespace {
struct MachineFacts {
    ProcessCommandRunner runner;
    DarwinSystemFacts facts{runner};
};
} // namespace

std::shared_ptr<SystemFacts> makeMachineSystemFacts()
{
    auto machine = std::make_shared<MachineFacts>();
    // Aliasing constructor: the pointer shows the facts but owns the whole MachineFacts, so the
    // runner lives exactly as long as the facts.
    return std::shared_ptr<SystemFacts>(machine, &machine->facts);
}

} // namespace velmora
