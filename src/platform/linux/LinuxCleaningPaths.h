#pragma once

// The Cleaning folders of this machine: the XDG base directories of the current user, the XDG
// download folder, the freedesktop.org Trash, and /var/log as the machine-wide log folder.

#include "platform/CleaningPaths.h"

#include <functional>

namespace velmora {

class LinuxCleaningPaths final : public CleaningPaths {
public:
    // Reads an environment variable; nothing when it is unset.
    using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

    explicit LinuxCleaningPaths(EnvLookup env = processEnvironment);

    static std::optional<std::string> processEnvironment(const std::string& name);

    std::vector<std::filesystem::path> folders(CleaningArea area) const override;
    std::filesystem::path machineWideLogFolder() const override;
    std::vector<std::filesystem::path> excludedEntries() const override;
    void loosen(int fd, bool isDirectory) override;
    void afterRemoval(const std::filesystem::path& path) override;

    std::filesystem::path home() const;
    std::filesystem::path dataHome() const;
    std::filesystem::path downloadFolder() const;

private:
    std::filesystem::path xdgDir(const char* variable, const char* fallbackUnderHome) const;
    EnvLookup m_env;
};

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs text, with $HOME expanded; nothing when the
// line is missing, malformed or names the home folder itself (which means "disabled").
std::optional<std::filesystem::path> parseUserDirsDownload(const std::string& text, const std::filesystem::path& home);

} // namespace velmora
