#pragma once
#include "app/Config.h"

namespace velmora::server {

// `velmora-server admin …`: works on the store directly. Returns the process exit code.
int runAdmin(const Config& config, const std::vector<std::string>& args);

} // namespace velmora::server
