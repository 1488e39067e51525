#include "cleaning/SafeRemoval.h"

#include "cleaning/DuplicateFinder.h"
#include "cleaning/EntryMeasure.h"
#include "cleaning/FileDescriptor.h"
#include "platform/ProtectedData.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// What the walk below returns besides 0 and errno values (which are positive).
constexpr int kOtherMountEntry = -1;
constexpr int kKeptEntry = -2;
constexpr int kOtherOwnerEntry = -3;
constexpr int kLockedEntry = -4;
constexpr int kMovedEntry = -5;

DeletionError errorFromErrno(int error)
{
    // The platform's file manager reports a refused write as its own "no permission" failure.
    if (error == EACCES)
        return DeletionError{RemovalFailure::noWritePermission, QString::fromLocal8Bit(std::strerror(error))};
    DeletionError e{RemovalFailure::systemError, QString::fromLocal8Bit(std::strerror(error))};
    e.errorNumber = error;
    return e;
}

struct RemovalContext {
    CleaningPaths& paths;
    const SafeRemoval::EnterHook& beforeEnter;
    MountIdentity mount;
    // Data kept wherever it lies is looked for (not in Downloads and Trash, where the user decides).
    bool keepNames;
    // As the administrator: the only owner whose entries go.
    std::optional<uid_t> owner;
    std::int64_t freed = 0;
    std::optional<std::string_view> keptWhat;
};

bool hasLockFlags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// Why unlinking `name` from `dirFd` was refused with EPERM or EACCES, as the walk reports it.
int refusalReason(int dirFd, const char* name, const struct stat& st, int error)
{
    if (hasLockFlags(dirFd))
        return kLockedEntry;
    FileDescriptor entry(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (entry.valid() && hasLockFlags(entry.get()))
        return kLockedEntry;
    struct stat dst {};
    if (fstat(dirFd, &dst) == 0 && dst.st_uid != geteuid() && geteuid() != 0)
        return kOtherOwnerEntry;
    if (error == EPERM && st.st_uid != geteuid() && geteuid() != 0)
        return kOtherOwnerEntry; // a sticky folder keeps others' entries
    return error;
}

int firstOf(int current, int error)
{
    return current != 0 ? current : error;
}

// Removes the entry `name` of the open directory `dir` (device `dev`, inode `ino`) and everything
// below it. Returns 0 or the first failure met; keeps removing the rest after a failure so as
// much as possible is freed. Below the held levels `dir` is let go while a subdirectory is walked
// and reopened through its ".." afterwards, checked to be the same directory, so a deep tree
// never needs one descriptor per level.
int removeEntry(FileDescriptor& dir, dev_t dev, ino_t ino, const char* name, RemovalContext& ctx, int depth)
{
    struct stat st {};
    if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (ctx.keepNames) {
        if (const auto kept = keptNameInside(name, S_ISDIR(st.st_mode)); kept && depth > 0) {
            ctx.keptWhat = kept;
            return kKeptEntry;
        }
    }
    if (ctx.owner && st.st_uid != *ctx.owner)
        return kOtherOwnerEntry;
    if (S_ISDIR(st.st_mode)) {
        if (ctx.beforeEnter)
            ctx.beforeEnter(name);
        FileDescriptor sub(openat(dir.get(), name, kFolderOpenFlags));
        if (!sub.valid() && errno == EACCES && ctx.paths.loosenFolder(dir.get(), name))
            sub = FileDescriptor(openat(dir.get(), name, kFolderOpenFlags));
        if (!sub.valid()) {
            // Replaced by a link or a file since the stat: remove that entry itself, never
            // what it points to.
            if (errno == EACCES)
                return st.st_uid != geteuid() && geteuid() != 0 ? kOtherOwnerEntry : EACCES;
            if (errno != ELOOP && errno != ENOTDIR)
                return errno;
        } else {
            const auto mount = mountOf(sub.get());
            if (!mount || !(*mount == ctx.mount))
                return kOtherMountEntry;
            struct stat sst {};
            if (fstat(sub.get(), &sst) != 0)
                return errno;
            ctx.paths.loosen(sub.get(), true);
            const auto names = folderNames(sub.get());
            if (!names)
                return errno;
            int firstError = 0;
            for (const std::string& child : *names) {
                if (depth >= kHeldDirectoryLevels)
                    dir = FileDescriptor();
                const int error = removeEntry(sub, sst.st_dev, sst.st_ino, child.c_str(), ctx, depth + 1);
                if (error == kMovedEntry)
                    return kMovedEntry;
                if (error != 0 && error != ENOENT)
                    firstError = firstOf(firstError, error);
            }
            if (!dir.valid()) {
                FileDescriptor up(openat(sub.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat ust {};
                if (!up.valid() || fstat(up.get(), &ust) != 0 || ust.st_dev != dev || ust.st_ino != ino)
                    return kMovedEntry;
                dir = std::move(up);
            }
            if (firstError != 0)
                return firstError;
            if (unlinkat(dir.get(), name, AT_REMOVEDIR) == 0)
                return 0;
            const int error = errno;
            return error == EPERM || error == EACCES ? refusalReason(dir.get(), name, st, error) : error;
        }
    }
    if (unlinkat(dir.get(), name, 0) == 0) {
        // A file with another hard link left frees nothing.
        if (st.st_nlink <= 1)
            ctx.freed += st.st_size;
        return 0;
    }
    const int error = errno;
    if (error == EISDIR)
        return removeEntry(dir, dev, ino, name, ctx, depth); // a directory took its place: walk it safely
    if (error == EPERM || error == EACCES) {
        // Immutable and append-only flags are the owner's word: reported, never cleared.
        return refusalReason(dir.get(), name, st, error);
    }
    return error;
}

bool isAtOrBelow(const fs::path& path, const fs::path& folder)
{
    return path == folder || isStrictlyBelow(path, folder);
}

} // namespace

DeletionError::DeletionError(int code, QString text) : description(std::move(text))
{
    switch (code) {
    case 513:
        failure = RemovalFailure::noWritePermission;
        break;
    case -1000:
        failure = RemovalFailure::outsideCategoryFolders;
        break;
    case -1001:
        failure = RemovalFailure::otherMount;
        break;
    case -1002:
        failure = RemovalFailure::protectedData;
        break;
    case -1003:
        failure = RemovalFailure::excluded;
        break;
    case -1004:
        failure = RemovalFailure::lastCopy;
        break;
    default:
        errorNumber = code;
        break;
    }
}

bool isStrictlyBelow(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue; // a trailing separator of the folder
        if (p == path.end() || *p != *f)
            return false;
    }
    for (; p != path.end(); ++p) {
        if (!p->empty())
            return true;
    }
    return false;
}

bool isExcludedPath(const fs::path& path, const std::vector<fs::path>& exclusions)
{
    if (exclusions.empty())
        return false;
    const fs::path p = normalFolder(path);
    for (const fs::path& e : exclusions) {
        const fs::path ex = normalFolder(e);
        if (isAtOrBelow(p, ex) || isStrictlyBelow(ex, p))
            return true;
    }
    return false;
}

fs::path normalFolder(const fs::path& folder)
{
    std::string text = folder.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

SafeRemoval::SafeRemoval(CleaningPaths& paths, const std::map<CleaningArea, std::vector<CleaningSource>>& sources,
                         const ScanOptions& options, const EnterHook& beforeEnter)
    : m_paths(paths), m_sources(sources), m_options(options), m_beforeEnter(beforeEnter)
{
}

std::optional<DeletionError> SafeRemoval::remove(const fs::path& path)
{
    RemovalOutcome outcome = remove(path, std::nullopt);
    return std::move(outcome.error);
}

RemovalOutcome SafeRemoval::remove(const fs::path& path, const std::optional<FolderIdentity>& folder)
{
    const fs::path target = normalFolder(path);
    // Find the source the item belongs to: an entry strictly inside a folder whose entries are
    // listed, or one of the single entries a scan lists. The walk starts at its folder.
    const fs::path skipped = normalFolder(m_paths.machineWideLogFolder());
    const CleaningSource* owner = nullptr;
    CleaningArea ownerArea = CleaningArea::systemCache;
    fs::path root;
    if (target.is_absolute()) {
        for (const auto& [area, list] : m_sources) {
            for (const CleaningSource& source : list) {
                const fs::path p = normalFolder(source.path);
                if (p == skipped)
                    continue;
                fs::path walkRoot;
                if (source.kind == CleaningSource::Kind::entriesOf && isStrictlyBelow(target, p))
                    walkRoot = p;
                else if (source.kind == CleaningSource::Kind::entry && isAtOrBelow(target, p))
                    walkRoot = normalFolder(source.root.empty() ? p.parent_path() : source.root);
                else
                    continue;
                if (!owner || walkRoot.native().size() > root.native().size()) {
                    owner = &source;
                    ownerArea = area;
                    root = walkRoot;
                }
            }
        }
    }
    for (const fs::path& e : m_paths.excludedEntries()) {
        const fs::path ex = normalFolder(e);
        if (target == ex || isStrictlyBelow(ex, target))
            owner = nullptr;
    }
    RemovalOutcome outcome;
    auto fail = [&](DeletionError error) {
        outcome.error = std::move(error);
        return outcome;
    };
    if (!owner)
        return fail({RemovalFailure::outsideCategoryFolders, QStringLiteral("Not inside a folder Velmora cleans; left untouched")});
    const bool userDecides = ownerArea == CleaningArea::downloads || ownerArea == CleaningArea::trash;
    if (!userDecides) {
        const ProtectedData& data = m_options.protectedData ? *m_options.protectedData : m_paths.protectedData();
        const fs::path protectRoot = normalFolder(owner->root.empty() ? owner->path : owner->root);
        if (const auto match = data.match(target.lexically_relative(protectRoot), owner->candidateKind)) {
            return fail({RemovalFailure::protectedData,
                         QStringLiteral("Holds data nothing regenerates (%1); left untouched")
                             .arg(QString::fromUtf8(match->what.data(), static_cast<qsizetype>(match->what.size())))});
        }
        if (const auto unsaved = m_paths.unsavedWork(target)) {
            return fail({RemovalFailure::protectedData,
                         QStringLiteral("Holds data nothing regenerates (%1); left untouched").arg(QString::fromStdString(*unsaved))});
        }
    }
    if (isExcludedPath(target, m_options.exclusions) || isExcludedPath(resolvedPath(target), m_options.exclusions))
        return fail({RemovalFailure::excluded, QStringLiteral("Marked \"Never clean this\"; left untouched")});

    // Walk from the source's folder to the item's directory without following any link.
    FileDescriptor dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto gone = [&] {
        outcome.wasGone = true;
        return outcome;
    };
    if (!dir.valid())
        return errno == ENOENT ? gone() : fail(errorFromErrno(errno));
    const fs::path relative = target.lexically_relative(root);
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.native());
    if (parts.empty())
        return fail({RemovalFailure::outsideCategoryFolders, QStringLiteral("Not inside a folder Velmora cleans; left untouched")});
    const DeletionError changed{RemovalFailure::changedSinceScan,
                                QStringLiteral("Its folder was replaced since the scan (perhaps by a link); left untouched")};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        FileDescriptor next(openat(dir.get(), parts[i].c_str(), kFolderOpenFlags));
        if (!next.valid()) {
            if (errno == ENOENT)
                return folder ? fail(changed) : gone();
            if (errno == ELOOP || errno == ENOTDIR) {
                if (folder)
                    return fail(changed);
                return fail({RemovalFailure::outsideCategoryFolders,
                             QStringLiteral("Its folder is a link out of the cleaned folder; left untouched")});
            }
            return fail(errorFromErrno(errno));
        }
        dir = std::move(next);
    }
    struct stat dst {};
    if (fstat(dir.get(), &dst) != 0)
        return fail(errorFromErrno(errno));
    if (folder && !(FolderIdentity{static_cast<std::uint64_t>(dst.st_dev), static_cast<std::uint64_t>(dst.st_ino)} == *folder))
        return fail(changed);
    const char* name = parts.back().c_str();
    struct stat st {};
    if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? gone() : fail(errorFromErrno(errno));

    const auto mount = mountOf(dir.get());
    if (!mount)
        return fail(errorFromErrno(errno));
    m_paths.prepareRemoval(target);
    RemovalContext ctx{m_paths, m_beforeEnter, *mount, !userDecides, std::nullopt, 0, std::nullopt};
    if (const auto uid = m_paths.ownerWhenPrivileged())
        ctx.owner = static_cast<uid_t>(*uid);
    const int error = removeEntry(dir, dst.st_dev, dst.st_ino, name, ctx, 0);
    outcome.freedBytes = ctx.freed;
    switch (error) {
    case 0:
        m_paths.afterRemoval(target);
        return outcome;
    case kOtherMountEntry:
        return fail({RemovalFailure::otherMount, QStringLiteral("Holds another mounted file system; that part was left untouched")});
    case kKeptEntry:
        return fail({RemovalFailure::protectedData,
                     QStringLiteral("Holds data nothing regenerates (%1); that part was left untouched")
                         .arg(QString::fromUtf8(ctx.keptWhat->data(), static_cast<qsizetype>(ctx.keptWhat->size())))});
    case kOtherOwnerEntry:
        if (ctx.owner) {
            return fail({RemovalFailure::otherOwner,
                         QStringLiteral("Holds files of another user than the home's owner; run as administrator, "
                                        "Velmora leaves them untouched")});
        }
        return fail({RemovalFailure::otherOwner, QString()});
    case kLockedEntry:
        return fail({RemovalFailure::locked,
                     QStringLiteral("Locked: immutable or append-only (see lsattr); left untouched")});
    case kMovedEntry:
        return fail({RemovalFailure::changedSinceScan,
                     QStringLiteral("A folder inside moved while it was being deleted; the rest was left untouched")});
    default:
        return fail(errorFromErrno(error));
    }
}

fs::path resolvedPath(const fs::path& path)
{
    // The folder holding the entry, with every link resolved; the entry's own name as it is (it
    // may be a link itself, which removal never follows).
    const fs::path normal = normalFolder(path);
    if (!normal.has_parent_path() || normal.parent_path() == normal)
        return normal;
    char* real = realpath(normal.parent_path().c_str(), nullptr);
    if (!real)
        return normal;
    fs::path out = fs::path(real) / normal.filename();
    std::free(real);
    return out;
}

DuplicateGuard::DuplicateGuard(const std::vector<CleanableItem>& items)
{
    std::map<QString, std::vector<const CleanableItem*>> members;
    for (const CleanableItem& item : items) {
        if (item.isDuplicate && item.duplicateGroup)
            members[*item.duplicateGroup].push_back(&item);
        else if (item.category == CleanCategory::downloads && item.size > 0)
            m_downloadsBySize[item.size].push_back(&item);
    }
    std::erase_if(m_downloadsBySize, [](const auto& bucket) { return bucket.second.size() < 2; });
    for (const auto& [size, list] : m_downloadsBySize) {
        for (const CleanableItem* item : list) {
            if (!item->isSelected)
                m_downloadsStaying.push_back(item->path);
        }
    }
    for (const auto& [label, list] : members) {
        Group& group = m_groups[label];
        for (const CleanableItem* item : list) {
            if (!item->isSelected)
                group.staying.push_back(item->path);
        }
        if (!group.staying.empty())
            continue;
        const auto kept = std::find_if(list.begin(), list.end(), [](const CleanableItem* i) { return i->isKeptCopy; });
        const CleanableItem* keep = kept != list.end() ? *kept : list.front();
        group.staying.push_back(keep->path);
        m_refusedUpFront.push_back(keep->id);
    }
}

std::optional<DeletionError> DuplicateGuard::check(const CleanableItem& item)
{
    const DeletionError refusal{RemovalFailure::lastCopy,
                                QStringLiteral("Last remaining copy of this file; one copy of every duplicate is kept")};
    if (!item.isDuplicate && item.category == CleanCategory::downloads) {
        const auto bucket = m_downloadsBySize.find(item.size);
        if (bucket == m_downloadsBySize.end())
            return std::nullopt;
        for (const fs::path& staying : m_downloadsStaying) {
            if (staying != item.path && sameFileContent(staying, item.path))
                return std::nullopt;
        }
        for (const CleanableItem* other : bucket->second) {
            if (other->path != item.path && sameFileContent(other->path, item.path)) {
                m_downloadsStaying.push_back(item.path);
                return refusal;
            }
        }
        return std::nullopt;
    }
    if (!item.isDuplicate || !item.duplicateGroup)
        return std::nullopt;
    if (std::find(m_refusedUpFront.begin(), m_refusedUpFront.end(), item.id) != m_refusedUpFront.end())
        return refusal;
    Group& group = m_groups[*item.duplicateGroup];
    for (const fs::path& staying : group.staying) {
        if (staying != item.path && sameFileContent(staying, item.path))
            return std::nullopt;
    }
    group.staying.push_back(item.path);
    return refusal;
}

} // namespace velmora
