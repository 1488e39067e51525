#pragma once

// Where the Cleaning mode looks for reclaimable entries on this platform, and the platform's own
// steps around a deletion. The scanner and the deleter ask this port; the darwin adapter answers
// with the macOS folders and command lines, the linux adapter with this machine's XDG folders.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class CommandRunner;

// The six groups of folders, in the order the Cleaning categories list them.
enum class CleaningArea { systemCache, userCache, logs, trash, downloads, xcode };

class CleaningPaths {
public:
    virtual ~CleaningPaths() = default;

    // The folders of an area, in scan order, computed from the current home at each call. For
    // `logs` the list ends with the machine-wide folder (`machineWideLogFolder()`).
    virtual std::vector<std::filesystem::path> folders(CleaningArea area) const = 0;

    // The machine-wide log folder: listed with the logs but never entered; the scan warns about it.
    virtual std::filesystem::path machineWideLogFolder() const = 0;

    // Entries inside the folders that are never listed as items of their own (Linux: the Trash
    // inside the data folder, which is a category of its own).
    virtual std::vector<std::filesystem::path> excludedEntries() const { return {}; }

    // Runs before an existing item is removed (darwin: clear the user-immutable flag and the
    // extended attributes of the whole tree). Failures are ignored.
    virtual void prepareRemoval(const std::filesystem::path&) {}

    // Called by the removal walk with an open descriptor of a directory it is about to empty, or
    // of a file whose unlink was refused, so the platform can make it removable (Linux: owner
    // write permission, immutable and append-only flags). Failures are ignored.
    virtual void loosen(int /*fd*/, bool /*isDirectory*/) {}

    // Runs after an item was removed (Linux: the Trash's `.trashinfo` record of the item).
    virtual void afterRemoval(const std::filesystem::path&) {}
};

// The current user's home directory: $HOME when set and absolute, else the password database.
std::filesystem::path currentHomeDirectory();

// The adapter of the platform the program runs on; the darwin one uses `runner` for its commands.
std::shared_ptr<CleaningPaths> makeSystemCleaningPaths(std::shared_ptr<CommandRunner> runner);

} // namespace velmora
