#include "platform/CleaningPaths.h"

#include "platform/darwin/DarwinCleaningPaths.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::vector<CleaningSource> CleaningPaths::sources(CleaningArea area) const
{
    std::vector<CleaningSource> out;
    for (const std::filesystem::path& folder : folders(area)) {
        CleaningSource source;
        source.path = folder;
        source.root = folder;
        source.candidateKind = area == CleaningArea::systemCache ? CandidateKind::cacheLocation : CandidateKind::data;
        out.push_back(std::move(source));
    }
    return out;
}

std::optional<std::string> CleaningPaths::downloadsAccessLine(const std::filesystem::path& folder) const
{
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    return "⚠️ Downloads folder may require Full Disk Access in System Settings → Privacy.";
}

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
