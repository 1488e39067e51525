#pragma once

// Every setting of a scan in one value: how many threads measure and hash, the thresholds of the
// scan types, what is never listed, and whether measuring may enter other mounts.

#include "platform/ProtectedData.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace velmora {

struct ScanOptions {
    // Threads that measure entries and hash files (the order of results never depends on it).
    unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // Entries below this size are not listed (every scan type but Large Files).
    std::int64_t minimumEntrySize = 1024;
    std::int64_t largeFileThreshold = 104'857'600;
    // Old Files lists entries whose newest content is at least this old.
    std::chrono::seconds oldFileAge{2'592'000};
    // Whether the status-change time counts as use too, so a file downloaded today with an old
    // server date, or a tree extracted today, is not old. Tests that give files an old date
    // turn it off: nothing can give a file an old status-change time.
    bool ageCountsStatusChange = true;
    std::size_t hashChunk = 65'536;
    int groupLabelLength = 8;
    // Measuring stays on the mount an entry starts on, so a mounted disk inside a cache is
    // neither counted nor deleted.
    bool crossMounts = false;
    // "Never clean this": these paths, what lies below them and what holds them are never listed
    // and never removed.
    std::vector<std::filesystem::path> exclusions;
    // Data that is never listed outside Downloads and Trash; the platform adapter's when unset.
    const ProtectedData* protectedData = nullptr;
};

} // namespace velmora
