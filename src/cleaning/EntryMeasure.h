#pragma once

// Measures one entry of a folder: its size (everything visible below it) and the newest
// modification date of its content, in one pass that never follows a link and, unless asked to,
// never enters another mount.

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace velmora {

using FileClock = std::chrono::system_clock;

// Which mount a folder belongs to: the device and, where the kernel tells it, the mount id (a
// bind mount of the same file system has the same device but its own mount id).
struct MountIdentity {
    dev_t device = 0;
    std::uint64_t mountId = 0;
    bool operator==(const MountIdentity&) const = default;
};

std::optional<MountIdentity> mountOf(int fd);

struct EntryFacts {
    std::int64_t size = 0;
    // The entry's own modification date; nothing when it cannot be read.
    std::optional<FileClock::time_point> modified;
    // The newest modification or status-change date of the entry and everything below it: a
    // file downloaded today with an old server date, or a tree extracted today, is new.
    std::optional<FileClock::time_point> newest;
    // The newest modification date alone.
    std::optional<FileClock::time_point> newestModification;
    // Folders below it that could not be read (their content is not counted).
    int unreadable = 0;
    // What a name below it marks as kept wherever it lies (see keptNameInside), when asked to
    // look; the walk stops at the first one.
    std::optional<std::string_view> keptInside;
};

// Size and dates of the entry `name` of the open folder `dirFd`. A plain file or a link measures
// its own size; a folder the sum of the non-folder entries below it, hidden ones included. Deep
// trees are walked holding a bounded number of descriptors.
EntryFacts measureEntry(int dirFd, const char* name, bool crossMounts = false, bool lookForKeptNames = false);

// How many directory levels a walk keeps open at once; deeper levels are reopened through ".."
// (checked to be the same directory) when the walk comes back up.
inline constexpr int kHeldDirectoryLevels = 32;

FileClock::time_point toTimePoint(const struct timespec& ts);

// Whether the entry `name` of the open folder `dirFd` is a download still under way: a browser's
// partial file (`*.part`, `*.crdownload`, `*.download`) or a plain file some process holds open
// for writing. Never selected for deletion.
bool isDownloadInProgress(int dirFd, const char* name);
bool isDownloadInProgress(const std::filesystem::path& path);

} // namespace velmora
