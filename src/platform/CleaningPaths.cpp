#include "platform/CleaningPaths.h"

#include "platform/darwin/DarwinCleaningPaths.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

CategoryWording CleaningPaths::categoryWording(CleaningArea area) const
{
    switch (area) {
    case CleaningArea::systemCache:
        return {"Application cache files, temporary data", "Automatically recreated by apps", "Generally safe to delete"};
    case CleaningArea::userCache:
        return {"User-specific app data and caches", "Recreated on next app launch",
                "Usually safe, may lose some app preferences"};
    case CleaningArea::logs:
        return {"System and application log files", "New logs created automatically", "Safe to delete"};
    case CleaningArea::trash:
        return {"User-deleted files awaiting permanent removal", "Cannot be recovered after deletion",
                "Safe to empty, but files are gone forever"};
    case CleaningArea::downloads:
        return {"User downloaded files", "Must be re-downloaded if needed", "Review carefully - may contain important files"};
    case CleaningArea::xcode:
        return {"Build artifacts, device support, archives", "DerivedData rebuilds automatically, Archives do not",
                "DerivedData safe, Archives keep if distributing apps"};
    }
    return {};
}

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

const CleaningPaths& platformCleaningPaths()
{
    static const std::shared_ptr<CleaningPaths> paths = makeSystemCleaningPaths(nullptr);
    return *paths;
}

} // namespace velmora
