#include "cleaning/CleaningFileSystem.h"

#include "platform/CommandRunner.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isHidden(const char* name)
{
    return name[0] == '.';
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Which mount a directory belongs to: the device and, where the kernel tells it, the mount id (a
// bind mount of the same file system has the same device but its own mount id).
struct MountIdentity {
    dev_t device = 0;
    std::uint64_t mountId = 0;
    bool operator==(const MountIdentity&) const = default;
};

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

// Sum of the sizes of every visible non-directory entry below the open directory `dirFd`.
// Directories on another mount are not entered; links are counted by their own size.
std::int64_t sumTree(int dirFd, const MountIdentity& mount)
{
    const int listFd = dup(dirFd);
    if (listFd < 0)
        return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return 0;
    }
    std::int64_t total = 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (isHidden(name))
            continue;
        unsigned char type = entry->d_type;
        struct stat st {};
        bool haveStat = false;
        if (type == DT_UNKNOWN) {
            if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            haveStat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR) {
            Fd sub(openat(dirFd, name, kDirFlags));
            if (!sub.valid())
                continue;
            const auto subMount = mountOf(sub.get());
            if (!subMount || !(*subMount == mount))
                continue;
            total += sumTree(sub.get(), mount);
            continue;
        }
        if (!haveStat && fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            continue; // became a directory since it was listed: not counted, never entered here
        total += st.st_size;
    }
    closedir(dir);
    return total;
}

struct EntryFacts {
    std::int64_t size = 0;
    std::optional<CleaningFileSystem::Clock::time_point> modified;
};

CleaningFileSystem::Clock::time_point toTimePoint(const struct timespec& ts)
{
    using namespace std::chrono;
    return CleaningFileSystem::Clock::time_point(duration_cast<CleaningFileSystem::Clock::duration>(
        seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)));
}

// Size and modification date of the entry `name` in `dirFd` (one stat of the entry itself).
EntryFacts measureEntry(int dirFd, const char* name)
{
    EntryFacts facts;
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return facts;
    facts.modified = toTimePoint(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        facts.size = st.st_size;
        return facts;
    }
    Fd sub(openat(dirFd, name, kDirFlags));
    if (!sub.valid())
        return facts;
    const auto mount = mountOf(sub.get());
    if (mount)
        facts.size = sumTree(sub.get(), *mount);
    return facts;
}

// Runs `work(i)` for i in [0, count) on `workers` threads; results go to slots by index, so the
// order never depends on the scheduling.
template <typename Work>
void parallelFor(std::size_t count, unsigned workers, Work&& work)
{
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(workers, count));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    loop();
    for (auto& th : pool)
        th.join();
}

std::string hexDigest(const unsigned char* digest, unsigned length)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0x0f]);
    }
    return out;
}

// SHA-256 of a regular file read in chunks; of its first `limit` bytes when `limit` is set.
// Nothing when the file cannot be opened or read.
std::optional<std::string> sha256OfFile(const fs::path& path, std::optional<std::size_t> limit = std::nullopt)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    std::vector<unsigned char> buffer(CleaningFileSystem::kHashChunk);
    std::size_t remaining = limit.value_or(SIZE_MAX);
    while (remaining > 0) {
        const ssize_t n = read(fd.get(), buffer.data(), std::min(buffer.size(), remaining));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
        remaining -= static_cast<std::size_t>(n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return std::nullopt;
    return hexDigest(digest, length);
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t readFull(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether two regular files hold the same bytes; false when either cannot be read.
bool sameContent(const fs::path& a, const fs::path& b)
{
    Fd fa(open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    Fd fb(open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fa.valid() || !fb.valid())
        return false;
    std::vector<unsigned char> ba(CleaningFileSystem::kHashChunk), bb(CleaningFileSystem::kHashChunk);
    for (;;) {
        const ssize_t na = readFull(fa.get(), ba.data(), ba.size());
        const ssize_t nb = readFull(fb.get(), bb.data(), bb.size());
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0)
            return false;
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

fs::path normalFolder(const fs::path& folder)
{
    std::string text = folder.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

DeletionError errorFromErrno(int error)
{
    // The platform's file manager reports a refused write as its own "no permission" code.
    const int code = error == EACCES ? CleaningFileSystem::kNoWritePermission : error;
    return DeletionError{code, QString::fromLocal8Bit(std::strerror(error))};
}

struct RemovalContext {
    CleaningPaths& paths;
    const std::function<void(std::string_view)>& beforeEnter;
    MountIdentity mount;
};

// Removes the entry `name` of the open directory `dirFd` and everything below it. Returns 0 or
// the first errno met (negative codes are ours: another mount). Keeps removing the rest after a
// failure so as much as possible is freed.
int removeEntry(int dirFd, const char* name, RemovalContext& ctx)
{
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        if (ctx.beforeEnter)
            ctx.beforeEnter(name);
        Fd sub(openat(dirFd, name, kDirFlags));
        if (!sub.valid()) {
            // Replaced by a link or a file since the stat: remove that entry itself, never
            // what it points to.
            if (errno != ELOOP && errno != ENOTDIR)
                return errno;
        } else {
            const auto mount = mountOf(sub.get());
            if (!mount || !(*mount == ctx.mount))
                return CleaningFileSystem::kOtherMount;
            ctx.paths.loosen(sub.get(), true);
            std::vector<std::string> names;
            {
                const int listFd = dup(sub.get());
                DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
                if (!dir) {
                    if (listFd >= 0)
                        ::close(listFd);
                    return errno ? errno : EIO;
                }
                while (const dirent* entry = readdir(dir)) {
                    if (!isDotOrDotDot(entry->d_name))
                        names.emplace_back(entry->d_name);
                }
                closedir(dir);
            }
            int firstError = 0;
            for (const std::string& child : names) {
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
        Fd file(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

} // namespace

CleaningFileSystem::CleaningFileSystem(std::shared_ptr<CleaningPaths> paths)
    : m_paths(std::move(paths)), m_workers(std::clamp(std::thread::hardware_concurrency(), 1u, 4u))
{
}

std::shared_ptr<CleaningFileSystem> CleaningFileSystem::shared()
{
    static const std::shared_ptr<CleaningFileSystem> instance =
        std::make_shared<CleaningFileSystem>(makeSystemCleaningPaths(std::make_shared<ProcessCommandRunner>()));
    return instance;
}

std::int64_t CleaningFileSystem::measureSize(const fs::path& path) const
{
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    Fd dir(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return 0;
    const fs::path name = path.filename().empty() ? path.parent_path().filename() : path.filename();
    if (name.empty()) {
        const auto mount = mountOf(dir.get());
        return mount ? sumTree(dir.get(), *mount) : 0;
    }
    return measureEntry(dir.get(), name.c_str()).size;
}

std::optional<CleaningFileSystem::Clock::time_point> CleaningFileSystem::modificationDate(const fs::path& path) const
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return toTimePoint(st.st_mtim);
}

std::vector<CleanableItem> CleaningFileSystem::scanFolder(const fs::path& folder, CleanCategory category,
                                                          ScanType type) const
{
    return scanFolder(folder, category, type, nullptr);
}

std::vector<CleanableItem> CleaningFileSystem::scanFolder(const fs::path& folder, CleanCategory category,
                                                          ScanType type, const std::atomic<bool>* stop) const
{
    fs::path p = folder;
    if (const std::string& text = folder.native(); !text.empty() && text[0] == '~' &&
                                                   (text.size() == 1 || text[1] == '/'))
        p = fs::path(currentHomeDirectory().native() + text.substr(1));

    std::vector<CleanableItem> items;
    if (access(p.c_str(), R_OK) != 0)
        return items;
    struct stat st {};
    if (stat(p.c_str(), &st) != 0)
        return items;

    const std::int64_t threshold = type == ScanType::largeFiles ? kLargeFileThreshold : kMinimumEntrySize;
    const auto now = Clock::now();
    auto passes = [&](const EntryFacts& facts) {
        if (facts.size < threshold)
            return false;
        if (type == ScanType::oldFiles && facts.modified && (now - *facts.modified) < kOldFileAge)
            return false;
        return true;
    };
    auto makeItem = [&](const fs::path& path, std::int64_t size) {
        CleanableItem item;
        item.path = path;
        item.size = size;
        item.category = category;
        return item;
    };

    if (!S_ISDIR(st.st_mode)) {
        const fs::path parent = p.has_parent_path() ? p.parent_path() : fs::path(".");
        Fd dir(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid())
            return items;
        const EntryFacts facts = measureEntry(dir.get(), p.filename().c_str());
        if (passes(facts))
            items.push_back(makeItem(p, facts.size));
        return items;
    }

    Fd dirFd(open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid())
        return items;
    std::vector<std::string> names;
    {
        const int listFd = dup(dirFd.get());
        DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            return items;
        }
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (isDotOrDotDot(name) || (isHidden(name) && std::strcmp(name, ".Trash") != 0))
                continue;
            names.emplace_back(name);
        }
        closedir(dir);
    }

    const std::vector<fs::path> excluded = m_paths->excludedEntries();
    std::vector<std::optional<EntryFacts>> facts(names.size());
    parallelFor(names.size(), m_workers, [&](std::size_t i) {
        const char* name = names[i].c_str();
        if (stop && stop->load(std::memory_order_relaxed))
            return;
        if (faccessat(dirFd.get(), name, R_OK, AT_EACCESS) != 0)
            return;
        if (!excluded.empty()) {
            const fs::path full = normalFolder(p / names[i]);
            for (const fs::path& e : excluded) {
                if (full == normalFolder(e))
                    return;
            }
        }
        facts[i] = measureEntry(dirFd.get(), name);
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (facts[i] && passes(*facts[i]))
            items.push_back(makeItem(p / names[i], facts[i]->size));
    }
    return items;
}

std::vector<CleanableItem> CleaningFileSystem::findDuplicates(const std::vector<CleanableItem>& items) const
{
    // Only plain files take part; a file whose size no other candidate shares cannot have a twin,
    // and files whose first chunk differs cannot either, so only the rest are hashed in full.
    struct Candidate {
        std::size_t index;
        std::int64_t size;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < items.size(); ++i) {
        struct stat st {};
        if (lstat(items[i].path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        candidates.push_back({i, st.st_size});
    }
    std::unordered_map<std::int64_t, int> sizeCount;
    for (const Candidate& c : candidates)
        ++sizeCount[c.size];
    std::erase_if(candidates, [&](const Candidate& c) { return sizeCount[c.size] < 2; });

    // The first page decides most non-matches while reading little.
    constexpr std::size_t kHeadBytes = 4096;
    std::vector<std::optional<std::string>> head(candidates.size());
    parallelFor(candidates.size(), m_workers, [&](std::size_t i) {
        if (static_cast<std::size_t>(candidates[i].size) > kHeadBytes)
            head[i] = sha256OfFile(items[candidates[i].index].path, kHeadBytes);
        else
            head[i] = std::string(); // read in full below anyway
    });
    // Files alike in size and first page are compared byte by byte; one file per group is hashed
    // for its label. A bucket of many files alike at the start is hashed file by file instead,
    // which keeps the work linear.
    constexpr std::size_t kCompareLimit = 8;
    std::map<std::pair<std::int64_t, std::string>, std::vector<std::size_t>> bucketOf;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (head[i])
            bucketOf[{candidates[i].size, *head[i]}].push_back(candidates[i].index);
    }
    std::vector<std::vector<std::size_t>> buckets;
    for (auto& [key, members] : bucketOf) {
        if (members.size() >= 2)
            buckets.push_back(std::move(members));
    }
    struct Group {
        std::vector<std::size_t> members; // item indices, input order
        std::optional<std::string> digest;
    };
    std::vector<std::vector<Group>> found(buckets.size());
    parallelFor(buckets.size(), m_workers, [&](std::size_t b) {
        std::vector<Group>& groups = found[b];
        const std::vector<std::size_t>& bucket = buckets[b];
        if (bucket.size() > kCompareLimit) {
            for (std::size_t index : bucket) {
                const auto digest = sha256OfFile(items[index].path);
                if (!digest)
                    continue;
                const auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.digest == digest; });
                if (g != groups.end())
                    g->members.push_back(index);
                else
                    groups.push_back({{index}, digest});
            }
            return;
        }
        for (std::size_t index : bucket) {
            const auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
                return sameContent(items[x.members.front()].path, items[index].path);
            });
            if (g != groups.end())
                g->members.push_back(index);
            else
                groups.push_back({{index}, std::nullopt});
        }
        for (Group& g : groups) {
            if (g.members.size() >= 2)
                g.digest = sha256OfFile(items[g.members.front()].path);
        }
    });

    // Groups in the order their first member appears; members in input order.
    std::vector<const Group*> groups;
    for (const auto& bucketGroups : found) {
        for (const Group& g : bucketGroups) {
            if (g.members.size() >= 2 && g.digest)
                groups.push_back(&g);
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group* x, const Group* y) { return x->members.front() < y->members.front(); });
    std::vector<CleanableItem> out;
    for (const Group* g : groups) {
        const QString label = QString::fromLatin1(g->digest->substr(0, kGroupLabelLength));
        for (std::size_t index : g->members) {
            CleanableItem copy = items[index];
            copy.isDuplicate = true;
            copy.duplicateGroup = label;
            out.push_back(std::move(copy));
        }
    }
    return out;
}

QString CleaningFileSystem::skippedFolderWarning() const
{
    return QStringLiteral("⚠️ ") + displayText(m_paths->machineWideLogFolder()) +
           QStringLiteral(" requires admin rights and has been skipped.");
}

ScanResult CleaningFileSystem::runScan(ScanType type, const ProgressSink& progress, const WarningSink& warning,
                                      const std::atomic<bool>* stop) const
{
    ScanResult result;
    const std::vector<CleanCategory> categories = scanTypeCategories(type);
    const double share = type == ScanType::duplicates ? 0.8 : 1.0;
    const fs::path skipped = m_paths->machineWideLogFolder();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        for (const fs::path& folder : categoryFolders(*m_paths, categories[i])) {
            if (stop && stop->load())
                return result;
            if (folder == skipped) {
                if (warning)
                    warning(skippedFolderWarning());
                continue;
            }
            std::vector<CleanableItem> found = scanFolder(folder, categories[i], type, stop);
            if (categories[i] == CleanCategory::downloads && found.empty()) {
                struct stat st {};
                if (stat(folder.c_str(), &st) == 0)
                    result.downloadsNeedsAccess = true;
            }
            std::move(found.begin(), found.end(), std::back_inserter(result.items));
        }
        if (progress)
            progress(static_cast<double>(i + 1) / static_cast<double>(categories.size()) * share);
    }
    if (type == ScanType::duplicates) {
        if (progress)
            progress(0.85);
        result.items = findDuplicates(result.items);
    }
    if (progress)
        progress(1.0);
    std::stable_sort(result.items.begin(), result.items.end(),
                     [](const CleanableItem& a, const CleanableItem& b) { return a.size > b.size; });
    return result;
}

std::optional<DeletionError> CleaningFileSystem::deleteItem(const fs::path& path)
{
    const fs::path target = normalFolder(path);
    // Only entries strictly inside a category folder may go, and never an excluded entry.
    fs::path root;
    bool inside = target.is_absolute();
    if (inside) {
        inside = false;
        const fs::path skipped = normalFolder(m_paths->machineWideLogFolder());
        for (const auto& c : kCleanCategoryCases) {
            for (const fs::path& folder : categoryFolders(*m_paths, c.value)) {
                const fs::path f = normalFolder(folder);
                if (f == skipped || !isStrictlyBelow(target, f))
                    continue;
                if (!inside || f.native().size() > root.native().size())
                    root = f;
                inside = true;
            }
        }
        for (const fs::path& e : m_paths->excludedEntries()) {
            const fs::path ex = normalFolder(e);
            if (target == ex || isStrictlyBelow(ex, target))
                inside = false;
        }
    }
    if (!inside) {
        return DeletionError{kOutsideCategoryFolders,
                             QStringLiteral("Not inside a folder Velmora cleans; left untouched")};
    }

    // Walk from the category folder to the item's directory without following any link.
    Fd dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno == ENOENT ? std::nullopt : std::optional(errorFromErrno(errno));
    const fs::path relative = target.lexically_relative(root);
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.native());
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Fd next(openat(dir.get(), parts[i].c_str(), kDirFlags));
        if (!next.valid()) {
            if (errno == ENOENT)
                return std::nullopt;
            if (errno == ELOOP || errno == ENOTDIR) {
                return DeletionError{kOutsideCategoryFolders,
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
    m_paths->prepareRemoval(target);
    RemovalContext ctx{*m_paths, m_beforeEnter, *mount};
    const int error = removeEntry(dir.get(), name, ctx);
    if (error == kOtherMount) {
        return DeletionError{kOtherMount,
                             QStringLiteral("Holds another mounted file system; that part was left untouched")};
    }
    if (error != 0)
        return errorFromErrno(error);
    m_paths->afterRemoval(target);
    return std::nullopt;
}

QString CleaningFileSystem::deletionReason(const DeletionError& error)
{
    switch (error.code) {
    case 1:
    case kNoWritePermission:
        return QStringLiteral("No permission (try granting Full Disk Access or run as admin)");
    case 2:
    case 4:
        return QStringLiteral("File no longer exists (already deleted)");
    case 16:
        return QStringLiteral("File is in use by another process (quit the owning app and retry)");
    case 30:
        return QStringLiteral("Read-only file system");
    default:
        return error.description;
    }
}

} // namespace velmora
