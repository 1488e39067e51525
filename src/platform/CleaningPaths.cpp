#include "platform/CleaningPaths.h"

#include "platform/darwin/DarwinCleaningPaths.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace velmora {

std::filesystem::path currentHomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::shared_ptr<CleaningPaths> makeSystemCleaningPaths(std::shared_ptr<CommandRunner> runner)
{
#ifdef __APPLE__
    return std::make_shared<DarwinCleaningPaths>(std::move(runner));
#else
    (void)runner;
    return std::make_shared<LinuxCleaningPaths>();
#endif
}

} // namespace velmora
