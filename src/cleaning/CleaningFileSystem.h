#pragma once

// Finds reclaimable entries in the Cleaning sources and removes chosen ones for good.
//
// The scan lists only what the platform adapter names as a source (the entries of a category
// folder, or single entries such as cache folders and log files found inside applications'
// folders); the protected list and the user's exclusions are never listed. Measuring never
// follows a symbolic link and never enters another mount. Removal goes through SafeRemoval, which
// refuses anything a scan could not have listed, and DuplicateGuard, which keeps one copy of every
// duplicate group.
//
// Threads: runScan and the removal calls may run on a worker thread; setOptions may be called from
// any thread (a running scan keeps the options it started with). A scan measures on up to
// `ScanOptions::workers` threads and asks the adapter for the next category's sources on one
// more; progress and warnings are told on the thread that called runScan.

#include "cleaning/CleaningTypes.h"
#include "cleaning/SafeRemoval.h"
#include "cleaning/ScanOptions.h"
#include "platform/CleaningPaths.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace velmora {

struct ScanResult {
    std::vector<CleanableItem> items;
    // The download folder exists but gave no item for a reason worth telling (the platform's
    // line in `downloadsAccessLine`).
    bool downloadsNeedsAccess = false;
    std::optional<QString> downloadsAccessLine;
    // Entries the scan was refused: source folders and their entries it may not read (never
    // listed), and folders inside listed entries (their content is not counted). A missing
    // entry is not counted.
    int unreadableEntries = 0;
};

// How far a scan is: the share of its work done, and the entries it has looked at so far.
struct ScanProgress {
    double fraction = 0;
    std::int64_t itemsScanned = 0;
};

class CleaningFileSystem {
public:
    using ProgressSink = std::function<void(const ScanProgress&)>;
    using WarningSink = std::function<void(const QString&)>;
    using Clock = std::chrono::system_clock;
    // Called after each item of a deletion run with the item and its failure, if any; returning
    // false stops the run.
    // `freed` is what the removal gave back (a file with another hard link frees nothing).
    using RemovalSink = std::function<bool(const CleanableItem&, const std::optional<DeletionError>&, std::int64_t freed)>;

    explicit CleaningFileSystem(std::shared_ptr<CleaningPaths> paths, ScanOptions options = {});
    virtual ~CleaningFileSystem() = default;

    const CleaningPaths& paths() const { return *m_paths; }

    ScanOptions options() const;
    void setOptions(ScanOptions options);
    void setExclusions(std::vector<std::filesystem::path> exclusions);

    // Sum of the sizes of every visible non-directory entry below `path`; a plain file or a link
    // measures its own size. 0 when nothing can be read.
    std::int64_t measureSize(const std::filesystem::path& path) const;
    std::optional<Clock::time_point> modificationDate(const std::filesystem::path& path) const;
    std::vector<CleanableItem> scanFolder(const std::filesystem::path& folder, CleanCategory category,
                                          ScanType type) const;
    std::vector<CleanableItem> findDuplicates(const std::vector<CleanableItem>& items) const;
    // `progress` is told after each category (and before and after duplicate finding) how far the
    // scan is and how many entries it has looked at. `stop`, when given and set, ends the scan
    // early (between folders and between entries); what was found so far is returned.
    virtual ScanResult runScan(ScanType type, const ProgressSink& progress, const WarningSink& warning,
                               const std::atomic<bool>* stop = nullptr) const;

    // Removes the item at `path` for good; nothing when it is gone already. Refused for anything
    // outside the sources, protected or excluded.
    virtual std::optional<DeletionError> deleteItem(const std::filesystem::path& path);
    // Removes a scanned item: refused when the folder it was found in is no longer that folder,
    // and a failure ("File no longer exists") when it was gone already.
    virtual RemovalOutcome removeItem(const CleanableItem& item);
    // Removes the selected items of a scan result in list order, keeping one copy of every
    // duplicate group (and of identical files in Downloads); unselected items are never touched.
    void deleteSelected(const std::vector<CleanableItem>& items, const RemovalSink& after);
    static QString deletionReason(const DeletionError& error);

    // "⚠️ <machine-wide log folder> requires admin rights and has been skipped."
    QString skippedFolderWarning() const;

    // Called during removal with each directory's name after it was examined and before it is
    // opened; lets tests swap the directory in that window.
    void setBeforeEnteringDirectory(std::function<void(std::string_view name)> hook) { m_beforeEnter = std::move(hook); }

private:
    std::vector<CleanableItem> listSource(const CleaningSource& source, CleanCategory category, ScanType type,
                                          const ScanOptions& options, const std::atomic<bool>* stop,
                                          int* unreadable, std::atomic<std::int64_t>* examined) const;
    std::shared_ptr<const std::map<CleaningArea, std::vector<CleaningSource>>> removalSources();

    std::shared_ptr<CleaningPaths> m_paths;
    mutable std::mutex m_mutex;
    std::shared_ptr<const ScanOptions> m_options;
    std::shared_ptr<const std::map<CleaningArea, std::vector<CleaningSource>>> m_removalSources;
    Clock::time_point m_removalSourcesTime;
    std::function<void(std::string_view)> m_beforeEnter;
};

} // namespace velmora
