#pragma once

// Finds reclaimable entries in the category folders and removes chosen ones for good.
//
// Measuring never follows a symbolic link and never enters another mount, so it cannot leave its
// tree or loop. Removal is refused outside the category folders and walks the tree from the
// item's own directory descriptor (openat with O_NOFOLLOW, unlinkat), so a directory swapped for
// a link while the walk runs cannot send it elsewhere.

#include "cleaning/CleaningModel.h"
#include "platform/CleaningPaths.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace velmora {

struct ScanResult {
    std::vector<CleanableItem> items;
    bool downloadsNeedsAccess = false;
};

// A failed removal: the code in the platform file manager's terms and a readable description.
struct DeletionError {
    int code = 0;
    QString description;
};

class CleaningFileSystem {
public:
    using ProgressSink = std::function<void(double)>;
    using WarningSink = std::function<void(const QString&)>;
    using Clock = std::chrono::system_clock;

    static constexpr std::int64_t kMinimumEntrySize = 1024;
    static constexpr std::int64_t kLargeFileThreshold = 104'857'600;
    static constexpr std::chrono::seconds kOldFileAge{2'592'000};
    static constexpr std::size_t kHashChunk = 65'536;
    static constexpr int kGroupLabelLength = 8;
    // Codes of removal failures that have no errno of their own.
    static constexpr int kNoWritePermission = 513;
    static constexpr int kOutsideCategoryFolders = -1000;
    static constexpr int kOtherMount = -1001;

    explicit CleaningFileSystem(std::shared_ptr<CleaningPaths> paths);
    virtual ~CleaningFileSystem() = default;

    // The one instance the program uses, on this platform's adapter.
    static std::shared_ptr<CleaningFileSystem> shared();

    const CleaningPaths& paths() const { return *m_paths; }

    // Sum of the sizes of every visible non-directory entry below `path`; a plain file or a link
    // measures its own size. 0 when nothing can be read.
    std::int64_t measureSize(const std::filesystem::path& path) const;
    std::optional<Clock::time_point> modificationDate(const std::filesystem::path& path) const;
    std::vector<CleanableItem> scanFolder(const std::filesystem::path& folder, CleanCategory category,
                                          ScanType type) const;
    std::vector<CleanableItem> findDuplicates(const std::vector<CleanableItem>& items) const;
    // `stop`, when given and set, ends the scan early (between folders and between entries); what
    // was found so far is returned.
    virtual ScanResult runScan(ScanType type, const ProgressSink& progress, const WarningSink& warning,
                               const std::atomic<bool>* stop = nullptr) const;

    // Removes the item at `path` for good; nothing when it is gone already.
    virtual std::optional<DeletionError> deleteItem(const std::filesystem::path& path);
    static QString deletionReason(const DeletionError& error);

    // "⚠️ <machine-wide log folder> requires admin rights and has been skipped."
    QString skippedFolderWarning() const;

    // How many threads measure entries and hash files (the order of results never depends on it).
    void setWorkerCount(unsigned count) { m_workers = count == 0 ? 1 : count; }

    // Called during removal with each directory's name after it was examined and before it is
    // opened; lets tests swap the directory in that window.
    void setBeforeEnteringDirectory(std::function<void(std::string_view name)> hook) { m_beforeEnter = std::move(hook); }

private:
    std::vector<CleanableItem> scanFolder(const std::filesystem::path& folder, CleanCategory category, ScanType type,
                                          const std::atomic<bool>* stop) const;

    std::shared_ptr<CleaningPaths> m_paths;
    unsigned m_workers;
    std::function<void(std::string_view)> m_beforeEnter;
};

} // namespace velmora
