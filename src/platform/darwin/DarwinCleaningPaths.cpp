#include "platform/darwin/DarwinCleaningPaths.h"

#include "platform/CommandRunner.h"

namespace velmora {

DarwinCleaningPaths::DarwinCleaningPaths(std::shared_ptr<CommandRunner> runner, HomeLookup home)
    : m_runner(std::move(runner)), m_home(std::move(home))
{
}

std::vector<std::filesystem::path> DarwinCleaningPaths::folders(CleaningArea area) const
{
    // The home path with a fixed suffix appended as text: every suffix starts with "/".
    const std::string h = m_home().native();
    auto under = [&h](const char* suffix) { return std::filesystem::path(h + suffix); };
    switch (area) {
    case CleaningArea::systemCache:
        return {under("/Library/Caches")};
    case CleaningArea::userCache:
        return {under("/Library/Application Support")};
    case CleaningArea::logs:
        return {under("/Library/Logs"), machineWideLogFolder()};
    case CleaningArea::trash:
        return {under("/.Trash")};
    case CleaningArea::downloads:
        return {under("/Downloads")};
    case CleaningArea::xcode:
        return {under("/Library/Developer/Xcode/DerivedData"), under("/Library/Developer/Xcode/Archives"),
                under("/Library/Developer/Xcode/iOS DeviceSupport")};
    }
    return {};
}

std::filesystem::path DarwinCleaningPaths::machineWideLogFolder() const
{
    return "/Library/Logs";
}

void DarwinCleaningPaths::prepareRemoval(const std::filesystem::path& path)
{
    if (!m_runner)
        return;
    m_runner->run("/usr/bin/chflags", {"-R", "nouchg", path.native()});
    m_runner->run("/usr/bin/xattr", {"-cr", path.native()});
}

} // namespace velmora
