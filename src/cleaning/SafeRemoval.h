#pragma once

// Removes one cleanable item for good, and only what a scan may list: an entry inside a Cleaning
// source that is neither protected nor excluded. The walk starts at the source's folder and goes
// down with openat(O_NOFOLLOW)/unlinkat from each directory's own descriptor, so a directory
// swapped for a link while it runs cannot send it elsewhere, and it never enters another mount.
//
// DuplicateGuard keeps one copy of every duplicate group through a deletion run.

#include "cleaning/CleaningTypes.h"
#include "cleaning/ScanOptions.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

// A failed removal: the code in the platform file manager's terms (or one of ours, below) and a
// readable description.
struct DeletionError {
    int code = 0;
    QString description;
};

// Codes of removal failures that have no errno of their own.
namespace removal {
inline constexpr int kNoWritePermission = 513;
inline constexpr int kOutsideCategoryFolders = -1000;
inline constexpr int kOtherMount = -1001;
inline constexpr int kProtectedData = -1002;
inline constexpr int kExcluded = -1003;
inline constexpr int kLastCopy = -1004;
} // namespace removal

class SafeRemoval {
public:
    using EnterHook = std::function<void(std::string_view name)>;

    // `sources` are where the scan looks, by area; they decide what may be removed.
    SafeRemoval(CleaningPaths& paths, const std::map<CleaningArea, std::vector<CleaningSource>>& sources,
                const ScanOptions& options, const EnterHook& beforeEnter);

    // Removes the item at `path` for good; nothing when it is gone already.
    std::optional<DeletionError> remove(const std::filesystem::path& path);

private:
    CleaningPaths& m_paths;
    const std::map<CleaningArea, std::vector<CleaningSource>>& m_sources;
    const ScanOptions& m_options;
    const EnterHook& m_beforeEnter;
};

// Through one deletion run, refuses to remove the last copy of a duplicate group: a member goes
// only while another member that stays (unselected, or refused) still holds the same bytes. When
// every member of a group is selected, the copy marked as kept is refused up front.
class DuplicateGuard {
public:
    explicit DuplicateGuard(const std::vector<CleanableItem>& items);

    // The refusal for `item`, or nothing when it may go. Call it right before removing the item.
    std::optional<DeletionError> check(const CleanableItem& item);

private:
    struct Group {
        std::vector<std::filesystem::path> staying;
    };
    std::map<QString, Group> m_groups;
    std::vector<QUuid> m_refusedUpFront;
};

// Whether `path` lies strictly below `folder` (compared component by component).
bool isStrictlyBelow(const std::filesystem::path& path, const std::filesystem::path& folder);
// Whether "Never clean this" covers `path`: it is an excluded path, lies below one, or holds one.
bool isExcludedPath(const std::filesystem::path& path, const std::vector<std::filesystem::path>& exclusions);
// A folder path without `.` parts and trailing separators.
std::filesystem::path normalFolder(const std::filesystem::path& folder);

} // namespace velmora
