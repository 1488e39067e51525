#pragma once

// Measures one entry of a folder: its size (everything visible below it) and the newest
// modification date of its content, in one pass that never follows a link and, unless asked to,
// never enters another mount.

#include <chrono>
#include <cstdint>
#include <optional>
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
    // The newest modification date of the entry and everything visible below it.
    std::optional<FileClock::time_point> newest;
    // Folders below it that could not be read (their content is not counted).
    int unreadable = 0;
};

// Size and dates of the entry `name` of the open folder `dirFd`. A plain file or a link measures
// its own size; a folder the sum of the visible non-folder entries below it.
EntryFacts measureEntry(int dirFd, const char* name, bool crossMounts = false);

FileClock::time_point toTimePoint(const struct timespec& ts);

} // namespace velmora
