#include "platform/linux/SetIDSearch.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmora {

QStringList defaultSetIDPlaces(const QString& home)
{
    QStringList places{QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm"), home, QStringLiteral("/usr/local"),
                       QStringLiteral("/opt")};
    places.removeAll(QString());
    places.removeDuplicates();
    return places;
}

namespace {
struct Folder {
    QByteArray path;   // on disk
    dev_t device;      // the place's filesystem
    ino_t inode = 0;   // as seen from its parent; 0 for a place itself
    DIR* stream = nullptr;  // set while a folder is partly read
};

// Folders kept open between slices; beyond this a folder is read to its end in one go.
constexpr int kMaxOpenFolders = 64;
} // namespace

QList<SetIDHit> searchSetIDFiles(const SetIDSearchOptions& options, SetIDScan& scan)
{
    QList<SetIDHit> found;
    const QByteArray root = options.root == u"/" ? QByteArray() : QFile::encodeName(options.root);
    const auto deadline = std::chrono::steady_clock::now() + options.timeLimit;
    const bool timed = options.timeLimit.count() > 0;
    std::deque<Folder> queue;
    QSet<QPair<dev_t, ino_t>> placesSeen;
    for (const QString& place : options.places) {
        const QByteArray start = root + QFile::encodeName(place);
        struct stat st {};
        if (stat(start.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // /var/tmp linked to /tmp, a home under /opt …: each tree once.
        if (placesSeen.contains({st.st_dev, st.st_ino}))
            continue;
        placesSeen.insert({st.st_dev, st.st_ino});
        scan.places << place;
        queue.push_back(Folder{start, st.st_dev, 0, nullptr});
    }
    // Slices shrink with a small budget, so a crowded folder cannot take all of it in one turn.
    const int slice = static_cast<int>(std::clamp<qint64>(options.entryLimit / 64, 8, options.slice));
    int openFolders = 0;
    bool stop = false;
    std::vector<QByteArray> names;
    std::vector<struct stat> stats;
    std::vector<char> ok;
    while (!queue.empty() && !stop) {
        Folder folder = queue.front();
        queue.pop_front();
        if (!folder.stream) {
            const int fd = open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                if (errno == EACCES || errno == EPERM)
                    ++scan.foldersUnreadable;
                continue;
            }
            struct stat st {};
            // Another filesystem mounted here, or the folder swapped since it was queued.
            if (fstat(fd, &st) != 0 || st.st_dev != folder.device || (folder.inode != 0 && st.st_ino != folder.inode)) {
                if (fstat(fd, &st) == 0 && st.st_dev != folder.device)
                    ++scan.otherFilesystems;
                close(fd);
                continue;
            }
            folder.stream = fdopendir(fd);
            if (!folder.stream) {
                close(fd);
                continue;
            }
            ++openFolders;
        }
        const bool keepOpen = openFolders <= kMaxOpenFolders;
        // A slice of names first, then their stats: a big slice is stat'ed on two threads, the
        // kernel's inode lookups being what a crowded folder costs.
        names.clear();
        bool finished = false;
        for (;;) {
            if (keepOpen && static_cast<int>(names.size()) >= slice)
                break;
            const dirent* entry = readdir(folder.stream);
            if (!entry) {
                finished = true;
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (++scan.visited > options.entryLimit) {
                scan.entryLimitReached = true;
                stop = true;
                break;
            }
            if (timed && (scan.visited & 1023) == 0 && std::chrono::steady_clock::now() > deadline) {
                scan.timeLimitReached = true;
                stop = true;
                break;
            }
            // Links are never followed and carry no set-ID bit of their own.
            if (entry->d_type == DT_LNK || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK || entry->d_type == DT_CHR || entry->d_type == DT_BLK)
                continue;
            names.emplace_back(entry->d_name);
        }
        stats.resize(names.size());
        ok.assign(names.size(), 0);
        const int dirFd = dirfd(folder.stream);
        auto statRange = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                ok[i] = fstatat(dirFd, names[i].constData(), &stats[i], AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
        };
        if (names.size() >= 1024) {
            const std::size_t half = names.size() / 2;
            std::thread helper(statRange, half, names.size());
            statRange(0, half);
            helper.join();
        } else {
            statRange(0, names.size());
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!ok[i])
                continue;
            const struct stat& st = stats[i];
            if (S_ISDIR(st.st_mode)) {
                if (st.st_dev != folder.device) {
                    ++scan.otherFilesystems;
                    continue;
                }
                queue.push_back(Folder{folder.path + '/' + names[i], folder.device, st.st_ino, nullptr});
                continue;
            }
            // A set-group-ID directory only passes its group on to new files; it is no program.
            if (S_ISREG(st.st_mode) && (st.st_mode & (S_ISUID | S_ISGID)) && found.size() < options.maxFound) {
                const QByteArray full = folder.path + '/' + names[i];
                found << SetIDHit{root.isEmpty() ? full : full.mid(root.size()), st};
            }
        }
        if (finished) {
            closedir(folder.stream);
            --openFolders;
            ++scan.foldersRead;
        } else if (stop) {
            closedir(folder.stream);
            --openFolders;
            ++scan.foldersLeft;
        } else {
            queue.push_back(folder);
        }
    }
    for (Folder& folder : queue) {
        if (folder.stream)
            closedir(folder.stream);
    }
    scan.foldersLeft += static_cast<qint64>(queue.size());
    scan.limitReached = scan.entryLimitReached || scan.timeLimitReached;
    scan.unreadableFolders = scan.foldersUnreadable > 0;
    return found;
}

} // namespace velmora
