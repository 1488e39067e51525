#pragma once

// The Cleaning folders of this machine: the XDG base directories of the current user, the XDG
// download folder, the freedesktop.org Trash, and /var/log as the machine-wide log folder.
//
// "User Cache" is the caches applications keep inside their own folders (Chromium and Electron
// cache folders under the config folder, Flatpak apps' cache folders, `cache` folders of data
// folders), never the application folders themselves; "Logs" is log files and log folders only.
// Both are found by looking for those names, so nothing else of an application's data is listed.

#include "platform/CleaningPaths.h"

#include <functional>

namespace velmora {

class LinuxCleaningPaths final : public CleaningPaths {
public:
    // Reads an environment variable; nothing when it is unset.
    using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

    explicit LinuxCleaningPaths(EnvLookup env = processEnvironment);

    static std::optional<std::string> processEnvironment(const std::string& name);

    const CleaningWording& wording() const override;
    CategoryWording categoryWording(CleaningArea area) const override;
    std::vector<std::filesystem::path> folders(CleaningArea area) const override;
    std::vector<CleaningSource> sources(CleaningArea area) const override;
    std::optional<std::string> downloadsAccessLine(const std::filesystem::path& folder) const override;
    const ProtectedData& protectedData() const override;
    std::filesystem::path machineWideLogFolder() const override;
    std::vector<std::filesystem::path> excludedEntries() const override;
    bool preselectsBySizeOrAge() const override { return false; }
    std::optional<std::string> unsavedWork(const std::filesystem::path& entry) const override;
    std::vector<std::string> refusedSettings() const override;
    std::optional<unsigned> ownerWhenPrivileged() const override;
    void loosen(int fd, bool isDirectory) override;
    bool loosenFolder(int parentFd, const char* name) override;
    void afterRemoval(const std::filesystem::path& path) override;

    std::filesystem::path home() const;
    std::filesystem::path dataHome() const;
    std::filesystem::path configHome() const;
    std::filesystem::path stateHome() const;
    std::filesystem::path downloadFolder() const;

    // Cache folders that also hold a sign-in token: only their subfolders are listed.
    static constexpr std::string_view kCachesWithTokens[] = {"huggingface"};

private:
    struct Choice {
        std::filesystem::path path;
        std::optional<std::string> refusal;
    };
    // The folder named by an XDG variable: its value when absolute and safe to clean in,
    // otherwise the default below the home (with the reason when the value was refused).
    Choice chooseXdg(const char* variable, const char* fallbackUnderHome) const;
    Choice chooseDownloadFolder() const;
    // The user's folders named by user-dirs.dirs and their defaults (Documents, Pictures…).
    std::vector<std::pair<std::string, std::filesystem::path>> userDirs() const;
    std::optional<std::filesystem::path> rawXdg(const char* variable) const;
    // Why `folder` (the value of `variable`) would widen a clean, or nothing when it is fine.
    std::optional<std::string> widens(const std::filesystem::path& folder, const char* variable, bool mustBeInHome) const;
    std::filesystem::path xdgDir(const char* variable, const char* fallbackUnderHome) const;
    std::vector<CleaningSource> cacheSources() const;
    std::vector<CleaningSource> logSources() const;
    EnvLookup m_env;
};

// Whether a name marks a log: `*.log`, `*.log.N`, `*.log.gz`, `*.log.N.gz`, `*.log.old`, and the
// folders `log` and `logs`.
bool isLogName(std::string_view name, bool isDirectory);

// Whether every file below `folder` (hidden ones too) has a log name, and there is one: a folder
// called `logs` is not enough to call its files logs (chat programs keep transcripts in one).
bool holdsOnlyLogs(const std::filesystem::path& folder);

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs text, with $HOME expanded; nothing when the
// line is missing, malformed or names the home folder itself (which means "disabled").
std::optional<std::filesystem::path> parseUserDirsDownload(const std::string& text, const std::filesystem::path& home);
// The value of the line `key` ("XDG_MUSIC_DIR=") in a user-dirs.dirs text, as above.
std::optional<std::filesystem::path> parseUserDirsValue(const std::string& key, const std::string& text,
                                                        const std::filesystem::path& home);
// Every folder but the download folder named in a user-dirs.dirs text.
std::vector<std::pair<std::string, std::filesystem::path>> parseUserDirs(const std::string& text,
                                                                         const std::filesystem::path& home);

} // namespace velmora
