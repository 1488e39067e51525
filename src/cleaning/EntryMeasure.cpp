#include "cleaning/EntryMeasure.h"

#include "cleaning/FileDescriptor.h"
#include "platform/ProtectedData.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <vector>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace velmora {

namespace {

void noteDate(EntryFacts& facts, FileClock::time_point when, FileClock::time_point modified)
{
    if (!facts.newest || when > *facts.newest)
        facts.newest = when;
    if (!facts.newestModification || modified > *facts.newestModification)
        facts.newestModification = modified;
}

FileClock::time_point fromStatx(const struct statx_timestamp& t)
{
    return toTimePoint({static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

FileClock::time_point newestOf(const struct statx_timestamp& m, const struct statx_timestamp& c)
{
    const auto& t = (c.tv_sec > m.tv_sec || (c.tv_sec == m.tv_sec && c.tv_nsec > m.tv_nsec)) ? c : m;
    return toTimePoint({static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

FileClock::time_point newestOf(const struct stat& st)
{
    const auto& t = (st.st_ctim.tv_sec > st.st_mtim.tv_sec ||
                     (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec > st.st_mtim.tv_nsec))
                        ? st.st_ctim
                        : st.st_mtim;
    return toTimePoint(t);
}

struct Walk {
    MountIdentity mount;
    bool crossMounts;
    bool lookForKept;
    EntryFacts& facts;
    // One listing buffer per level read as it is walked, kept for the level's next folders.
    std::vector<std::unique_ptr<char[]>> buffers;

    char* bufferAt(int depth)
    {
        const auto level = static_cast<std::size_t>(depth);
        if (buffers.size() <= level)
            buffers.resize(level + 1);
        if (!buffers[level])
            buffers[level].reset(new char[FolderReader::kBufferSize]);
        return buffers[level].get();
    }
};

bool sumTree(FileDescriptor& dir, dev_t dev, ino_t ino, Walk& walk, int depth);

enum class Step { next, stop, moved };

// Adds the entry `nameText` (of type `type`, DT_UNKNOWN when not told) of the open folder `dir`.
Step visit(FileDescriptor& dir, dev_t dev, ino_t ino, Walk& walk, int depth, const std::string_view nameText,
           unsigned char type)
{
    const char* name = nameText.data();
    if (walk.facts.keptInside)
        return Step::stop;
    if (walk.lookForKept && type != DT_UNKNOWN) {
        if (const auto kept = keptNameInside(nameText, type == DT_DIR)) {
            walk.facts.keptInside = kept;
            return Step::stop;
        }
    }
    if (type == DT_DIR || type == DT_UNKNOWN) {
        FileDescriptor sub(openat(dir.get(), name, kFolderOpenFlags));
        if (sub.valid()) {
            if (walk.lookForKept && type == DT_UNKNOWN) {
                if (const auto kept = keptNameInside(nameText, true)) {
                    walk.facts.keptInside = kept;
                    return Step::stop;
                }
            }
            struct statx sx {};
            if (statx(sub.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_MTIME | STATX_CTIME | STATX_INO | STATX_MNT_ID,
                      &sx) != 0)
                return Step::next;
            const MountIdentity id{makedev(sx.stx_dev_major, sx.stx_dev_minor),
                                   (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0};
            if (!walk.crossMounts && !(id == walk.mount))
                return Step::next;
            noteDate(walk.facts, newestOf(sx.stx_mtime, sx.stx_ctime), fromStatx(sx.stx_mtime));
            if (depth >= kHeldDirectoryLevels)
                dir = FileDescriptor();
            if (!sumTree(sub, id.device, static_cast<ino_t>(sx.stx_ino), walk, depth + 1))
                return Step::moved;
            if (!dir.valid()) {
                FileDescriptor up(openat(sub.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat ust {};
                if (!up.valid() || fstat(up.get(), &ust) != 0 || ust.st_dev != dev || ust.st_ino != ino) {
                    ++walk.facts.unreadable;
                    return Step::moved;
                }
                dir = std::move(up);
            }
            return Step::next;
        }
        if (type == DT_DIR) {
            // Listed as a folder but not openable: unreadable, or swapped for a link meanwhile.
            if (errno == EACCES)
                ++walk.facts.unreadable;
            return Step::next;
        }
    }
    struct stat st {};
    if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Step::next;
    if (S_ISDIR(st.st_mode))
        return Step::next; // became a folder since it was listed: not counted, never entered here
    if (walk.lookForKept && type == DT_UNKNOWN) {
        if (const auto kept = keptNameInside(nameText, false)) {
            walk.facts.keptInside = kept;
            return Step::stop;
        }
    }
    walk.facts.size += st.st_size;
    noteDate(walk.facts, newestOf(st), toTimePoint(st.st_mtim));
    return Step::next;
}

// Adds everything below the open folder `dir` (device `dev`, inode `ino`) to the walk's facts.
// Near the top the folder is read as it is walked; below the held levels its names are read
// first, and its descriptor is let go while a subfolder is walked and reopened through the
// subfolder's ".." afterwards; false when that is no longer the folder.
bool sumTree(FileDescriptor& dir, dev_t dev, ino_t ino, Walk& walk, int depth)
{
    if (depth < kHeldDirectoryLevels) {
        FolderReader reader(dir.get(), walk.bufferAt(depth));
        Step step = Step::next;
        while (const auto entry = reader.next()) {
            step = visit(dir, dev, ino, walk, depth, entry->name, entry->type);
            if (step != Step::next)
                break;
        }
        if (step == Step::next && reader.error() != 0)
            ++walk.facts.unreadable;
        return step != Step::moved;
    }
    const auto entries = folderEntries(dir.get());
    if (!entries) {
        ++walk.facts.unreadable;
        return true;
    }
    for (const auto& [nameText, type] : *entries) {
        const Step step = visit(dir, dev, ino, walk, depth, nameText, type);
        if (step != Step::next)
            return step != Step::moved;
    }
    return true;
}

} // namespace

FileClock::time_point toTimePoint(const struct timespec& ts)
{
    using namespace std::chrono;
    return FileClock::time_point(duration_cast<FileClock::duration>(seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

std::optional<MountIdentity> mountOf(int fd)
{
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &sx) == 0) {
        MountIdentity id;
        id.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        id.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        return id;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    return MountIdentity{st.st_dev, 0};
}

EntryFacts measureEntry(int dirFd, const char* name, bool crossMounts, bool lookForKeptNames)
{
    EntryFacts facts;
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return facts;
    facts.modified = toTimePoint(st.st_mtim);
    facts.newest = newestOf(st);
    facts.newestModification = facts.modified;
    if (!S_ISDIR(st.st_mode)) {
        facts.size = st.st_size;
        return facts;
    }
    FileDescriptor sub(openat(dirFd, name, kFolderOpenFlags));
    if (!sub.valid()) {
        ++facts.unreadable;
        return facts;
    }
    if (const auto mount = mountOf(sub.get())) {
        Walk walk{*mount, crossMounts, lookForKeptNames, facts, {}};
        sumTree(sub, st.st_dev, st.st_ino, walk, 1);
    }
    return facts;
}

namespace {

bool hasPartialDownloadName(std::string_view name)
{
    for (std::string_view suffix : {".part", ".crdownload", ".download", ".opdownload", ".partial"}) {
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return true;
    }
    return false;
}

constexpr int kLeaseOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A read lease is refused (EAGAIN) while any process has the file open for writing. Where
// leases are unavailable (another owner's file, some network file systems) nothing is known.
bool isOpenForWriting(const FileDescriptor& fd)
{
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
        (void)fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

} // namespace

bool isDownloadInProgress(int dirFd, const char* name)
{
    return hasPartialDownloadName(name) || isOpenForWriting(FileDescriptor(openat(dirFd, name, kLeaseOpenFlags)));
}

bool isDownloadInProgress(const std::filesystem::path& path)
{
    // The file is opened by its path as its folder would be: links in the folders are followed,
    // never one in its own name.
    return hasPartialDownloadName(path.filename().native()) ||
           isOpenForWriting(FileDescriptor(open(path.c_str(), kLeaseOpenFlags)));
}

} // namespace velmora
