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

// Why a removal did not happen.
enum class RemovalFailure {
    // The system refused; `DeletionError::errorNumber` says why.
    systemError,
    // Writing was refused (EACCES; 513 in the platform file manager's terms).
    noWritePermission,
    // Not inside a Cleaning source, or its folder is a link out of one.
    outsideCategoryFolders,
    // Holds another mounted file system (that part is left).
    otherMount,
    // Holds data nothing regenerates.
    protectedData,
    // Marked "Never clean this".
    excluded,
    // The last copy of a duplicate group.
    lastCopy,
    // Belongs to another user: the entry itself, or the folder it would be removed from.
    otherOwner,
    // Immutable or append-only (chattr +i / +a): those flags are the owner's word and stay.
    locked,
    // The folder the scan found it in is no longer the same folder (replaced, perhaps by a link).
    changedSinceScan,
};

// A failed removal: why, the errno of a system error, and a readable description.
struct DeletionError {
    RemovalFailure failure = RemovalFailure::systemError;
    int errorNumber = 0;
    QString description;

    DeletionError(RemovalFailure why, QString text) : failure(why), description(std::move(text)) {}
    // From a numeric code: an errno, or one of the codes removal failures were reported with
    // before they had a type (513 no write permission, -1000 … -1004 ours), mapped to their failure.
    DeletionError(int code, QString text);
};

// What one removal did: its failure, if any, and the bytes it freed (a file that keeps another
// hard link frees nothing; what was gone already freed nothing).
struct RemovalOutcome {
    std::optional<DeletionError> error;
    std::int64_t freedBytes = 0;
    // Nothing was there any more when the removal started.
    bool wasGone = false;
};

class SafeRemoval {
public:
    using EnterHook = std::function<void(std::string_view name)>;

    // `sources` are where the scan looks, by area; they decide what may be removed.
    SafeRemoval(CleaningPaths& paths, const std::map<CleaningArea, std::vector<CleaningSource>>& sources,
                const ScanOptions& options, const EnterHook& beforeEnter);

    // Removes the item at `path` for good; nothing when it is gone already. With `folder`, the
    // directory it is removed from must still be the one the scan found it in.
    std::optional<DeletionError> remove(const std::filesystem::path& path);
    RemovalOutcome remove(const std::filesystem::path& path, const std::optional<FolderIdentity>& folder);

private:
    CleaningPaths& m_paths;
    const std::map<CleaningArea, std::vector<CleaningSource>>& m_sources;
    const ScanOptions& m_options;
    const EnterHook& m_beforeEnter;
};

// Through one deletion run, refuses to remove the last copy of a duplicate group: a member goes
// only while another member that stays (unselected, or refused) still holds the same bytes. When
// every member of a group is selected, the copy marked as kept is refused up front. Identical
// files in Downloads met by another scan type are treated as a group too (the first one checked
// stays when all are selected). `items` must outlive the guard.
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
    // Downloads files of another scan type, by size: identical ones keep one copy too.
    std::map<std::int64_t, std::vector<const CleanableItem*>> m_downloadsBySize;
    std::vector<std::filesystem::path> m_downloadsStaying;
};

// Whether `path` lies strictly below `folder` (compared component by component).
bool isStrictlyBelow(const std::filesystem::path& path, const std::filesystem::path& folder);
// Whether "Never clean this" covers `path`: it is an excluded path, lies below one, or holds one.
bool isExcludedPath(const std::filesystem::path& path, const std::vector<std::filesystem::path>& exclusions);
// `path` with every link in its folders resolved (the last component kept as it is); the path
// unchanged when its folder cannot be resolved.
std::filesystem::path resolvedPath(const std::filesystem::path& path);
// A folder path without `.` parts and trailing separators.
std::filesystem::path normalFolder(const std::filesystem::path& folder);

} // namespace velmora
