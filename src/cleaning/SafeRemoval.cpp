#include "cleaning/SafeRemoval.h"

#include "cleaning/DuplicateFinder.h"
#include "cleaning/EntryMeasure.h"
#include "cleaning/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// What the walk below returns for an entry on another mount (errno values are positive).
constexpr int kOtherMountEntry = -1;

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
};

// Removes the entry `name` of the open directory `dirFd` and everything below it. Returns 0 or
// the first errno met (kOtherMountEntry: another mount). Keeps removing the rest after a
// failure so as much as possible is freed.
int removeEntry(int dirFd, const char* name, RemovalContext& ctx)
{
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        if (ctx.beforeEnter)
            ctx.beforeEnter(name);
        FileDescriptor sub(openat(dirFd, name, kFolderOpenFlags));
        if (!sub.valid()) {
            // Replaced by a link or a file since the stat: remove that entry itself, never
            // what it points to.
            if (errno != ELOOP && errno != ENOTDIR)
                return errno;
        } else {
            const auto mount = mountOf(sub.get());
            if (!mount || !(*mount == ctx.mount))
                return kOtherMountEntry;
            ctx.paths.loosen(sub.get(), true);
            const auto names = folderNames(sub.get());
            if (!names)
                return errno;
            int firstError = 0;
            for (const std::string& child : *names) {
                const int error = removeEntry(sub.get(), child.c_str(), ctx);
                if (error != 0 && error != ENOENT && firstError == 0)
                    firstError = error;
            }
            if (firstError != 0)
                return firstError;
            if (unlinkat(dirFd, name, AT_REMOVEDIR) == 0)
                return 0;
            return errno;
        }
    }
    if (unlinkat(dirFd, name, 0) == 0)
        return 0;
    const int error = errno;
    if (error == EISDIR)
        return removeEntry(dirFd, name, ctx); // a directory took its place: walk it safely
    if (error == EPERM) {
        // Immutable or append-only: let the platform clear that, then try once more.
        FileDescriptor file(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat fst {};
        if (file.valid() && fstat(file.get(), &fst) == 0 && S_ISREG(fst.st_mode)) {
            ctx.paths.loosen(file.get(), false);
            if (unlinkat(dirFd, name, 0) == 0)
                return 0;
            return errno;
        }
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
    if (!owner) {
        return DeletionError{RemovalFailure::outsideCategoryFolders,
                             QStringLiteral("Not inside a folder Velmora cleans; left untouched")};
    }
    if (ownerArea != CleaningArea::downloads && ownerArea != CleaningArea::trash) {
        const ProtectedData& data = m_options.protectedData ? *m_options.protectedData : m_paths.protectedData();
        const fs::path protectRoot = normalFolder(owner->root.empty() ? owner->path : owner->root);
        if (const auto match = data.match(target.lexically_relative(protectRoot), owner->candidateKind)) {
            return DeletionError{RemovalFailure::protectedData,
                                 QStringLiteral("Holds data nothing regenerates (%1); left untouched")
                                     .arg(QString::fromUtf8(match->what.data(), static_cast<qsizetype>(match->what.size())))};
        }
    }
    if (isExcludedPath(target, m_options.exclusions))
        return DeletionError{RemovalFailure::excluded, QStringLiteral("Marked \"Never clean this\"; left untouched")};

    // Walk from the source's folder to the item's directory without following any link.
    FileDescriptor dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno == ENOENT ? std::nullopt : std::optional(errorFromErrno(errno));
    const fs::path relative = target.lexically_relative(root);
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.native());
    if (parts.empty())
        return DeletionError{RemovalFailure::outsideCategoryFolders, QStringLiteral("Not inside a folder Velmora cleans; left untouched")};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        FileDescriptor next(openat(dir.get(), parts[i].c_str(), kFolderOpenFlags));
        if (!next.valid()) {
            if (errno == ENOENT)
                return std::nullopt;
            if (errno == ELOOP || errno == ENOTDIR) {
                return DeletionError{RemovalFailure::outsideCategoryFolders,
                                     QStringLiteral("Its folder is a link out of the cleaned folder; left untouched")};
            }
            return errorFromErrno(errno);
        }
        dir = std::move(next);
    }
    const char* name = parts.back().c_str();
    struct stat st {};
    if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(errorFromErrno(errno));

    const auto mount = mountOf(dir.get());
    if (!mount)
        return errorFromErrno(errno);
    m_paths.prepareRemoval(target);
    RemovalContext ctx{m_paths, m_beforeEnter, *mount};
    const int error = removeEntry(dir.get(), name, ctx);
    if (error == kOtherMountEntry) {
        return DeletionError{RemovalFailure::otherMount,
                             QStringLiteral("Holds another mounted file system; that part was left untouched")};
    }
    if (error != 0)
        return errorFromErrno(error);
    m_paths.afterRemoval(target);
    return std::nullopt;
}

DuplicateGuard::DuplicateGuard(const std::vector<CleanableItem>& items)
{
    std::map<QString, std::vector<const CleanableItem*>> members;
    for (const CleanableItem& item : items) {
        if (item.isDuplicate && item.duplicateGroup)
            members[*item.duplicateGroup].push_back(&item);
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
    if (!item.isDuplicate || !item.duplicateGroup)
        return std::nullopt;
    const DeletionError refusal{RemovalFailure::lastCopy,
                                QStringLiteral("Last remaining copy of this file; one copy of every duplicate is kept")};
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
