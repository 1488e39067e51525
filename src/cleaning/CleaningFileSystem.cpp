/*
 * Scans the platform's cleaning sources for items that can be removed, and removes the ones the
 * user selected. runScan goes through the categories of a scan type and asks CleaningPaths for
 * each category's sources, fetching the next category's sources in the background. It lists each
 * source through listSource, which measures entries in parallel and filters them by size, age,
 * exclusions and protection. It then stops nested items from being counted twice and sorts the
 * items by size. Scan options live in one immutable shared snapshot guarded by m_mutex, so each
 * scan or removal copies them once and keeps that copy while setOptions replaces the snapshot.
 * Removals go through SafeRemoval with a map of sources that is reused for a few seconds.
 */
#include "cleaning/CleaningFileSystem.h"

#include "cleaning/DuplicateFinder.h"
#include "cleaning/EntryMeasure.h"
#include "cleaning/FileDescriptor.h"
#include "cleaning/ParallelFor.h"
#include "platform/CommandRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <unordered_map>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// How long the list of sources that removal checks against is reused within a deletion run.
constexpr auto kRemovalSourcesReuse = std::chrono::seconds(5);

// Converts by the underlying number, so each CleanCategory must have a CleaningArea at the same
// position for the result to name the intended area.
CleaningArea areaOf(CleanCategory category)
{
    return static_cast<CleaningArea>(static_cast<int>(category));
}

bool userDecides(CleanCategory category)
{
    // Downloads and Trash hold the user's own files: the user decides about each, protected or not.
    return category == CleanCategory::downloads || category == CleanCategory::trash;
}

// Only a leading "~" standing alone or followed by "/" is replaced with the current home, so
// "~/Library/Caches" becomes home + "/Library/Caches", while "~user/x" and "a/~" pass through
// unchanged.
fs::path expandTilde(const fs::path& folder)
{
    if (const std::string& text = folder.native(); !text.empty() && text[0] == '~' && (text.size() == 1 || text[1] == '/'))
        return fs::path(currentHomeDirectory().native() + text.substr(1));
    return folder;
}

} // namespace

CleaningFileSystem::CleaningFileSystem(std::shared_ptr<CleaningPaths> paths, ScanOptions options)
    : m_paths(std::move(paths)), m_options(std::make_shared<const ScanOptions>(std::move(options)))
{
}

ScanOptions CleaningFileSystem::options() const
{
    std::lock_guard lock(m_mutex);
    return *m_options;
}

// A worker count of zero is raised to one before storing. The snapshot is swapped whole under the
// mutex, and options() hands out copies, so a scan already running keeps the values it started
// with.
void CleaningFileSystem::setOptions(ScanOptions options)
{
    if (options.workers == 0)
        options.workers = 1;
    std::lock_guard lock(m_mutex);
    m_options = std::make_shared<const ScanOptions>(std::move(options));
}

// Goes through setOptions, so the worker-count rule also applies here.
void CleaningFileSystem::setExclusions(std::vector<fs::path> exclusions)
{
    ScanOptions next = options();
    next.exclusions = std::move(exclusions);
    setOptions(std::move(next));
}

std::int64_t CleaningFileSystem::measureSize(const fs::path& path) const
{
    const bool crossMounts = options().crossMounts;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // The entry is measured by its name relative to its opened parent folder; if the parent cannot
    // be opened, the size reads as 0.
    FileDescriptor dir(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return 0;
    fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
    if (name.empty()) {
        // The root folder: measure it from itself.
        return measureEntry(dir.get(), ".", crossMounts).size;
    }
    return measureEntry(dir.get(), name.c_str(), crossMounts).size;
}

std::optional<CleaningFileSystem::Clock::time_point> CleaningFileSystem::modificationDate(const fs::path& path) const
{
    // lstat reports a symbolic link's own date, not its target's; any failure gives nullopt
    // instead of a date.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return toTimePoint(st.st_mtim);
}

// Lists a single folder as a folder source rooted at itself, with no stop flag, so it always runs
// to the end. The unreadable and examined counts are thrown away.
std::vector<CleanableItem> CleaningFileSystem::scanFolder(const fs::path& folder, CleanCategory category,
                                                          ScanType type) const
{
    CleaningSource source;
    source.path = expandTilde(folder);
    source.root = source.path;
    source.candidateKind = category == CleanCategory::systemCache ? CandidateKind::cacheLocation : CandidateKind::data;
    int unreadable = 0;
    std::atomic<std::int64_t> examined{0};
    return listSource(source, category, type, options(), nullptr, &unreadable, &examined);
}

// Lists the entries of a folder source, or the source itself when it is a single entry or not a
// folder. Adds denied entries to `*unreadable` and each entry looked at to `*examined`, so both
// pointers must be valid. Returns an empty list on any failure to open or read.
std::vector<CleanableItem> CleaningFileSystem::listSource(const CleaningSource& source, CleanCategory category,
                                                          ScanType type, const ScanOptions& options,
                                                          const std::atomic<bool>* stop, int* unreadable,
                                                          std::atomic<std::int64_t>* examined) const
{
    std::vector<CleanableItem> items;
    const fs::path& p = source.path;
    // Only EACCES counts as unreadable; a missing path or any other failure gives an empty list
    // without counting anything.
    if (access(p.c_str(), R_OK) != 0) {
        *unreadable += errno == EACCES ? 1 : 0;
        return items;
    }

    // The Trash is emptied whole: a small file in it is listed too, or it would never be empty.
    const std::int64_t threshold = type == ScanType::largeFiles        ? options.largeFileThreshold
                                   : category == CleanCategory::trash ? 0
                                                                      : options.minimumEntrySize;
    const auto now = Clock::now();
    auto passes = [&](const EntryFacts& facts) {
        if (facts.size < threshold)
            return false;
        // A folder is as old as its newest content; a date that cannot be read passes.
        const auto& newest = options.ageCountsStatusChange ? facts.newest : facts.newestModification;
        // With an age of 30 days, an entry whose newest date is 10 days old is dropped from an
        // old-files scan; an entry dated 40 days ago passes.
        if (type == ScanType::oldFiles && newest && (now - *newest) < options.oldFileAge)
            return false;
        return true;
    };
    // Protected data passed in the options overrides the platform's own.
    const ProtectedData& protectedData = options.protectedData ? *options.protectedData : m_paths->protectedData();
    const fs::path protectRoot = source.root.empty() ? p : source.root;
    const bool keepNames = !userDecides(category);
    // Protection is matched on the path relative to the source root, so under root /home/u/.cache
    // the path /home/u/.cache/app/x is matched as "app/x". For Downloads and Trash nothing is
    // protected, because keepNames is false.
    auto isProtected = [&](const fs::path& path) {
        return keepNames && (protectedData.match(path.lexically_relative(protectRoot), source.candidateKind) ||
                             m_paths->unsavedWork(path));
    };
    // Exclusions are stored resolved; the scanned path may pass through a link (a linked home).
    auto isExcluded = [&](const fs::path& path, const fs::path& resolvedFolder) {
        return isExcludedPath(path, options.exclusions) ||
               (!resolvedFolder.empty() && isExcludedPath(resolvedFolder / path.filename(), options.exclusions));
    };
    const bool bySizeOrAge = type == ScanType::largeFiles || type == ScanType::oldFiles;
    // Size and age scans preselect only when the platform paths say so; other scans follow the
    // source's own flag.
    const bool preselect = source.preselected && (!bySizeOrAge || m_paths->preselectsBySizeOrAge());
    auto makeItem = [&](int dirFd, const fs::path& path, std::int64_t size, const FolderIdentity& folder) {
        CleanableItem item;
        item.path = path;
        item.size = size;
        item.category = category;
        // A download still in progress is listed but never preselected.
        item.isSelected = preselect && !(category == CleanCategory::downloads && isDownloadInProgress(dirFd, path.filename().c_str()));
        item.label = QString::fromStdString(source.label);
        item.folder = folder;
        return item;
    };
    auto identityOf = [](int fd) {
        struct stat fst {};
        if (fstat(fd, &fst) != 0)
            return FolderIdentity{};
        return FolderIdentity{static_cast<std::uint64_t>(fst.st_dev), static_cast<std::uint64_t>(fst.st_ino)};
    };
    // realpath runs only when there are exclusions, because its result is used only by isExcluded.
    auto resolvedFolderOf = [&](const fs::path& folder) {
        if (options.exclusions.empty())
            return fs::path();
        char* real = realpath(folder.c_str(), nullptr);
        if (!real)
            return fs::path();
        fs::path out(real);
        std::free(real);
        return out;
    };

    struct stat st {};
    if (lstat(p.c_str(), &st) != 0)
        return items;
    // An entry source, or a path that is not a folder, is measured as one item through its parent
    // folder, after the same exclusion and protection checks.
    if (source.kind == CleaningSource::Kind::entry || !S_ISDIR(st.st_mode)) {
        const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
        if (isExcluded(p, resolvedFolderOf(parent)) || isProtected(p))
            return items;
        examined->fetch_add(1, std::memory_order_relaxed);
        FileDescriptor dir(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid())
            return items;
        const EntryFacts facts = measureEntry(dir.get(), p.filename().c_str(), options.crossMounts, keepNames);
        *unreadable += facts.unreadable;
        // An entry whose facts say keptInside is never listed, whatever its size.
        if (!facts.keptInside && passes(facts))
            items.push_back(makeItem(dir.get(), p, facts.size, identityOf(dir.get())));
        return items;
    }

    FileDescriptor dirFd(open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid())
        return items;
    const FolderIdentity folderIdentity = identityOf(dirFd.get());
    const fs::path resolvedFolder = resolvedFolderOf(p);
    // A folder whose names cannot be read yields no items.
    auto listed = folderNames(dirFd.get());
    if (!listed)
        return items;
    std::vector<std::string> names = std::move(*listed);
    // Hidden entries are never listed, except a Trash folder.
    std::erase_if(names, [](const std::string& name) { return name[0] == '.' && name != ".Trash"; });

    // Entries never listed on their own, as names of this folder (compared without building a
    // path per entry).
    std::vector<std::string> excludedNames;
    // Excluded entries are compared by normalised name only when their parent is this very folder,
    // so a deeper excluded entry is left to the measuring and protection checks.
    const fs::path normalP = normalFolder(p);
    for (const fs::path& e : m_paths->excludedEntries()) {
        const fs::path normalE = normalFolder(e);
        if (normalE.has_parent_path() && normalE.parent_path() == normalP)
            excludedNames.push_back(normalE.filename().native());
    }
    // Each name gets its own slot, so parallel workers write to separate elements. The results are
    // then gathered on this thread in listing order, which also keeps updates to `*unreadable`
    // free of races.
    std::vector<std::optional<EntryFacts>> facts(names.size());
    std::atomic<int> refused{0};
    parallelFor(names.size(), options.workers, [&](std::size_t i) {
        const char* name = names[i].c_str();
        // Once stop is set, the remaining entries keep empty slots and are simply not listed.
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        examined->fetch_add(1, std::memory_order_relaxed);
        // AT_EACCESS checks read access with the effective ids; a refusal is counted only for
        // EACCES, and the entry is skipped either way.
        if (faccessat(dirFd.get(), name, R_OK, AT_EACCESS) != 0) {
            if (errno == EACCES)
                refused.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (std::find(excludedNames.begin(), excludedNames.end(), names[i]) != excludedNames.end())
            return;
        // The full path is built only when exclusions or protection could reject it.
        if (!options.exclusions.empty() || keepNames) {
            const fs::path full = p / names[i];
            if (isExcluded(full, resolvedFolder) || isProtected(full))
                return;
        }
        facts[i] = measureEntry(dirFd.get(), name, options.crossMounts, keepNames);
    });
    *unreadable += refused.load();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!facts[i])
            continue;
        *unreadable += facts[i]->unreadable;
        if (!facts[i]->keptInside && passes(*facts[i]))
            items.push_back(makeItem(dirFd.get(), p / names[i], facts[i]->size, folderIdentity));
    }
    return items;
}

std::vector<CleanableItem> CleaningFileSystem::findDuplicates(const std::vector<CleanableItem>& items) const
{
    const ScanOptions snapshot = options();
    return DuplicateFinder(snapshot).find(items);
}

QString CleaningFileSystem::skippedFolderWarning() const
{
    return QStringLiteral("⚠️ ") + displayText(m_paths->machineWideLogFolder()) +
           QStringLiteral(" requires admin rights and has been skipped.");
}

// Returns whatever it has gathered when stop is set. Progress is split across the categories; for
// duplicates the categories take 80%, duplicate finding is reported at 85%, and 100% comes at the
// end. With four categories, after the second one a duplicates scan reports 2/4 × 0.8 = 0.4.
ScanResult CleaningFileSystem::runScan(ScanType type, const ProgressSink& progress, const WarningSink& warning,
                                      const std::atomic<bool>* stop) const
{
    const ScanOptions snapshot = options();
    ScanResult result;
    const std::vector<CleanCategory> categories = scanTypeCategories(type);
    const double share = type == ScanType::duplicates ? 0.8 : 1.0;
    const fs::path skipped = m_paths->machineWideLogFolder();
    std::atomic<std::int64_t> examined{0};
    if (warning) {
        for (const std::string& refused : m_paths->refusedSettings())
            warning(QStringLiteral("⚠️ ") + QString::fromStdString(refused));
    }
    auto report = [&](double fraction) {
        if (progress)
            progress(ScanProgress{fraction, examined.load()});
    };
    // The next category's sources are found while this one is measured: finding them reads
    // folders too (log folders are read through), which would otherwise leave the other cores idle.
    auto findSources = [this](CleanCategory category) {
        // With both launch flags, the implementation may run the lookup on its own thread or defer
        // it until get() is called.
        return std::async(std::launch::async | std::launch::deferred,
                          [this, category] { return m_paths->sources(areaOf(category)); });
    };
    std::future<std::vector<CleaningSource>> nextSources;
    if (!categories.empty())
        nextSources = findSources(categories.front());
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const CleanCategory category = categories[i];
        std::size_t foundHere = 0;
        // The future is invalid only when the previous round skipped the prefetch because stop was
        // set.
        if (!nextSources.valid())
            return result; // stopped before this category's sources were looked for
        const std::vector<CleaningSource> sources = nextSources.get();
        if (i + 1 < categories.size() && !(stop && stop->load()))
            nextSources = findSources(categories[i + 1]);
        // A single-entry source (a cache or log folder found inside an application's folder) is
        // measured by itself: those are measured side by side, as a folder's entries are.
        std::vector<std::optional<std::vector<CleanableItem>>> found(sources.size());
        std::vector<int> unreadable(sources.size(), 0);
        std::vector<std::size_t> single;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            // The machine-wide log folder is left out here, so it is only warned about below and
            // never measured.
            if (sources[s].kind == CleaningSource::Kind::entry && sources[s].path != skipped)
                single.push_back(s);
        }
        parallelFor(single.size(), snapshot.workers, [&](std::size_t k) {
            const std::size_t s = single[k];
            if (!(stop && stop->load(std::memory_order_relaxed)))
                found[s] = listSource(sources[s], category, type, snapshot, stop, &unreadable[s], &examined);
        });
        // Sources are added in their given order. Folder sources are listed here one by one, each
        // measuring its own entries in parallel, and single-entry sources reuse the results
        // measured above.
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const CleaningSource& source = sources[s];
            if (stop && stop->load())
                return result;
            if (source.path == skipped) {
                if (warning)
                    warning(skippedFolderWarning());
                continue;
            }
            if (!found[s])
                found[s] = listSource(source, category, type, snapshot, stop, &unreadable[s], &examined);
            result.unreadableEntries += unreadable[s];
            foundHere += found[s]->size();
            std::move(found[s]->begin(), found[s]->end(), std::back_inserter(result.items));
        }
        // Only when Downloads gave nothing is access checked; if several sources report an access
        // line, the last one is kept.
        if (category == CleanCategory::downloads && foundHere == 0) {
            for (const CleaningSource& source : sources) {
                if (const auto line = m_paths->downloadsAccessLine(source.path)) {
                    result.downloadsNeedsAccess = true;
                    result.downloadsAccessLine = QString::fromStdString(*line);
                }
            }
        }
        report(static_cast<double>(i + 1) / static_cast<double>(categories.size()) * share);
    }
    if (type == ScanType::duplicates) {
        report(0.85);
        result.items = DuplicateFinder(snapshot).find(result.items);
    }

    // An item listed inside another (a cache folder inside an application folder that is listed
    // too) is counted once: the outer item's size is what it adds.
    std::unordered_map<std::string, std::size_t> byPath;
    // emplace keeps the first index when two items share a normalised path.
    for (std::size_t i = 0; i < result.items.size(); ++i)
        byPath.emplace(normalFolder(result.items[i].path).native(), i);
    if (byPath.size() > 1) {
        for (const CleanableItem& inner : result.items) {
            // Walks up to the nearest listed ancestor only and subtracts the inner item's size
            // there, floored at zero. With /a at 100 and /a/b at 30, /a becomes 70 and /a/b keeps
            // 30.
            for (fs::path up = normalFolder(inner.path).parent_path(); up.has_relative_path(); up = up.parent_path()) {
                if (const auto it = byPath.find(up.native()); it != byPath.end()) {
                    result.items[it->second].size = std::max<std::int64_t>(0, result.items[it->second].size - inner.size);
                    break;
                }
            }
        }
    }

    report(1.0);
    // stable_sort keeps listing order among items of equal size.
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const CleanableItem& a, const CleanableItem& b) { return a.size > b.size; });
    return result;
}

// The map is built outside the lock, so two callers may both rebuild it, and the later one is
// stored. Each category's area is filled, and categories sharing an area overwrite the same entry.
std::shared_ptr<const std::map<CleaningArea, std::vector<CleaningSource>>> CleaningFileSystem::removalSources()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_removalSources && Clock::now() - m_removalSourcesTime < kRemovalSourcesReuse)
            return m_removalSources;
    }
    auto sources = std::make_shared<std::map<CleaningArea, std::vector<CleaningSource>>>();
    for (const auto& c : kCleanCategoryCases)
        (*sources)[areaOf(c.value)] = m_paths->sources(areaOf(c.value));
    std::lock_guard lock(m_mutex);
    m_removalSources = sources;
    m_removalSourcesTime = Clock::now();
    return sources;
}

std::optional<DeletionError> CleaningFileSystem::deleteItem(const fs::path& path)
{
    const auto sources = removalSources();
    const ScanOptions snapshot = options();
    // Removes by path alone, with no folder identity, unlike removeItem.
    return SafeRemoval(*m_paths, *sources, snapshot, m_beforeEnter).remove(path);
}

RemovalOutcome CleaningFileSystem::removeItem(const CleanableItem& item)
{
    const auto sources = removalSources();
    const ScanOptions snapshot = options();
    RemovalOutcome outcome = SafeRemoval(*m_paths, *sources, snapshot, m_beforeEnter).remove(item.path, item.folder);
    // An item already gone is reported as an ENOENT error, so the caller records nothing freed
    // instead of a success.
    if (outcome.wasGone && !outcome.error) {
        // Gone before the removal started: nothing was deleted and nothing freed.
        DeletionError gone{RemovalFailure::systemError, QString::fromLocal8Bit(std::strerror(ENOENT))};
        gone.errorNumber = ENOENT;
        outcome.error = std::move(gone);
    }
    return outcome;
}

// The guard sees the whole list, selected or not. An item the guard rejects is not removed, but is
// still reported to `after`, and the run stops as soon as `after` returns false.
void CleaningFileSystem::deleteSelected(const std::vector<CleanableItem>& items, const RemovalSink& after)
{
    DuplicateGuard guard(items);
    for (const CleanableItem& item : items) {
        if (!item.isSelected)
            continue;
        RemovalOutcome outcome;
        outcome.error = guard.check(item);
        if (!outcome.error)
            outcome = removeItem(item);
        if (after && !after(item, outcome.error, outcome.freedBytes))
            return;
    }
}

// Turns a removal error into a sentence for the user; the platform wording is used for permission
// failures and for an other-owner failure that has no description of its own.
QString CleaningFileSystem::deletionReason(const DeletionError& error)
{
    const CleaningWording& words = platformCleaningPaths().wording();
    const QString noPermission = QString::fromStdString(words.noPermission);
    const QString otherOwner = QString::fromStdString(words.otherOwner);
    if (error.failure == RemovalFailure::noWritePermission)
        return noPermission;
    if (error.failure == RemovalFailure::otherOwner && error.description.isEmpty())
        return otherOwner;
    if (error.failure != RemovalFailure::systemError)
        return error.description;
    // `errorNumber` is an errno: removal goes through the system calls on every platform, so
    // only ENOENT means the entry is gone (4 is EINTR here, not a file manager's "no such file").
    switch (error.errorNumber) {
    case EPERM:
        return noPermission;
    case ENOENT:
        return QStringLiteral("File no longer exists (already deleted)");
    case EBUSY:
        return QStringLiteral("File is in use by another process (quit the owning app and retry)");
    case EROFS:
        return QStringLiteral("Read-only file system");
    default:
        return error.description;
    }
}

} // namespace velmora
