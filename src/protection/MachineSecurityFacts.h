#pragma once

// The security facts of the machine the program runs on, with the real command runner.

#include "platform/SecurityFacts.h"

#include <memory>

namespace velmora {

std::shared_ptr<SecurityFacts> makeMachineSecurityFacts();
// The words of the machine's own adapter.
const SecurityTexts& machineSecurityTexts();

} // namespace velmora
