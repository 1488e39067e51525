#pragma once

// The security facts of the machine the program runs on, with the real command runner.

#include "platform/SecurityFacts.h"

#include <memory>

namespace velmora {

// Whether the process stays open after its checks (the window) or ends with them (the command
// line): only one that stays open verifies what a check's budget left in the background.
enum class AfterChecks { processEnds, processStaysOpen };
std::shared_ptr<SecurityFacts> makeMachineSecurityFacts(AfterChecks after = AfterChecks::processEnds);
// The words of the machine's own adapter.
const SecurityTexts& machineSecurityTexts();

} // namespace velmora
