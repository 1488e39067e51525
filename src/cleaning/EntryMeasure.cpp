#include "cleaning/EntryMeasure.h"

#include "cleaning/FileDescriptor.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace velmora {

namespace {

bool isHidden(const char* name)
{
    return name[0] == '.';
}

void noteDate(EntryFacts& facts, FileClock::time_point when)
{
    if (!facts.newest || when > *facts.newest)
        facts.newest = when;
}

struct Walk {
    MountIdentity mount;
    bool crossMounts;
    EntryFacts& facts;
};

// Adds everything visible below the open folder `dirFd` to the walk's facts.
void sumTree(int dirFd, Walk& walk)
{
    const int listFd = dup(dirFd);
    if (listFd < 0) {
        ++walk.facts.unreadable;
        return;
    }
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        ++walk.facts.unreadable;
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (isHidden(name))
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
            FileDescriptor sub(openat(dirFd, name, kFolderOpenFlags));
            if (sub.valid()) {
                struct statx sx {};
                if (statx(sub.get(), "", AT_EMPTY_PATH, STATX_TYPE | STATX_MTIME | STATX_MNT_ID, &sx) != 0)
                    continue;
                const MountIdentity id{makedev(sx.stx_dev_major, sx.stx_dev_minor),
                                       (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0};
                if (!walk.crossMounts && !(id == walk.mount))
                    continue;
                noteDate(walk.facts, toTimePoint({static_cast<time_t>(sx.stx_mtime.tv_sec), sx.stx_mtime.tv_nsec}));
                sumTree(sub.get(), walk);
                continue;
            }
            if (entry->d_type == DT_DIR) {
                // Listed as a folder but not openable: unreadable, or swapped for a link meanwhile.
                if (errno == EACCES)
                    ++walk.facts.unreadable;
                continue;
            }
        }
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            continue; // became a folder since it was listed: not counted, never entered here
        walk.facts.size += st.st_size;
        noteDate(walk.facts, toTimePoint(st.st_mtim));
    }
    closedir(dir);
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

EntryFacts measureEntry(int dirFd, const char* name, bool crossMounts)
{
    EntryFacts facts;
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return facts;
    facts.modified = toTimePoint(st.st_mtim);
    facts.newest = facts.modified;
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
        Walk walk{*mount, crossMounts, facts};
        sumTree(sub.get(), walk);
    }
    return facts;
}

} // namespace velmora
