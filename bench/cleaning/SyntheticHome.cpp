// Builds a synthetic home folder for timing scans.
//
// `--layout tree` (for Quick Clean): a desktop home as the Linux cleaning mapping sees it. What a
// scan lists: the entries of .cache, the Chromium-style cache folders inside .config/<app>/ and its
// Default profile, Flatpak caches in .var/app/<id>/cache, `cache` folders inside
// .local/share/<app>/, `logs` folders and *.log files in .local/state and .local/share, and the
// Trash. Next to them the data nothing regenerates (app data, profile storage, settings, state,
// keyrings), which a scan must never list. File sizes are set without writing data, so a million
// files cost no disk space. The paths that a scan should list go to ROOT/.velmora-bench-listed,
// the precious ones to ROOT/.velmora-bench-precious.
//
// `--layout dups` (for the duplicate search): real files directly in Downloads, with a given
// number of twin pairs, a share of same-size files that differ only in their last bytes, and the
// rest of sizes no other file has. The expected groups go to ROOT/.velmora-bench-groups.
//
//   velmora-bench-home --root DIR [--layout tree|dups] [--seed S]
//       tree: [--files N] [--depth D] [--apps A]
//       dups: [--dup-files N] [--dup-bytes B] [--twin-pairs P] [--near-share F]

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path root;
    std::string layout = "tree";
    std::uint64_t seed = 1;
    std::uint64_t files = 100'000;
    int depth = 3;
    int apps = 24;
    std::uint64_t dupFiles = 2'000;
    std::uint64_t dupBytes = 911'000'000;
    std::uint64_t twinPairs = 300;
    double nearShare = 0.4;
};

// A small, fast deterministic generator (splitmix64).
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "velmora-bench-home: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void sizedFile(const fs::path& path, std::uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("create " + path.native());
    if (size > 0 && ftruncate(fd, static_cast<off_t>(size)) != 0)
        die("size " + path.native());
    ::close(fd);
}

// A file of `size` pseudo-random bytes determined by `contentId`; `tailMark` != 0 changes only its
// last eight bytes.
void contentFile(const fs::path& path, std::uint64_t size, std::uint64_t contentId, std::uint64_t tailMark = 0)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("create " + path.native());
    std::vector<std::uint64_t> block(8192);
    Random r{contentId * 7919 + 17};
    for (std::uint64_t written = 0; written < size;) {
        for (auto& w : block)
            w = r.next();
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - written, block.size() * 8));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
            die("write " + path.native());
        written += n;
    }
    if (tailMark != 0 && size >= 8) {
        unsigned char tail[8];
        if (::pread(fd, tail, 8, static_cast<off_t>(size - 8)) != 8)
            die("read " + path.native());
        for (int b = 0; b < 8; ++b)
            tail[b] ^= static_cast<unsigned char>((tailMark >> (8 * b)) | 1u);
        if (::pwrite(fd, tail, 8, static_cast<off_t>(size - 8)) != 8)
            die("write " + path.native());
    }
    ::close(fd);
}

void writeList(const fs::path& file, const std::vector<fs::path>& paths)
{
    std::ofstream out(file);
    for (const fs::path& p : paths)
        out << p.native() << '\n';
    if (!out)
        die("write " + file.native());
}

// A group of item roots that share the files of one kind; `listed` says whether a scan lists them.
struct Area {
    double weight;
    bool listed;
    std::vector<fs::path> roots;
};

void makeTree(const Options& o)
{
    const fs::path& h = o.root;
    const fs::path cache = h / ".cache", config = h / ".config", data = h / ".local/share",
                   state = h / ".local/state", flatpak = h / ".var/app", trash = h / ".local/share/Trash";
    Area systemCache{0.35, true, {}}, browserCaches{0.22, true, {}}, flatpakCaches{0.05, true, {}},
        dataCaches{0.10, true, {}}, logFolders{0.05, true, {}}, trashed{0.05, true, {}}, precious{0.18, false, {}};
    for (int k = 0; k < o.apps; ++k) {
        const std::string app = "app-" + std::to_string(k);
        systemCache.roots.push_back(cache / app);
        if (k % 2 == 0) {
            // An Electron/Chromium application: caches beside its own state and its profile's.
            browserCaches.roots.push_back(config / app / "Cache" / "Cache_Data");
            browserCaches.roots.push_back(config / app / "Default" / "GPUCache");
            if (k % 4 == 0)
                browserCaches.roots.push_back(config / app / "Default" / "Code Cache" / "js");
            precious.roots.push_back(config / app / "Default" / "Local Storage" / "leveldb");
            precious.roots.push_back(config / app / "Default" / "IndexedDB");
        } else {
            precious.roots.push_back(config / app);
        }
        if (k % 3 == 0) {
            const std::string id = "org.example.App" + std::to_string(k);
            flatpakCaches.roots.push_back(flatpak / id / "cache");
            precious.roots.push_back(flatpak / id / "data");
        }
        dataCaches.roots.push_back(data / app / "cache");
        precious.roots.push_back(data / app / "data");
        logFolders.roots.push_back(state / app / "logs");
        precious.roots.push_back(state / app / "state");
        trashed.roots.push_back(trash / "files" / ("trashed-" + std::to_string(k)));
    }
    // Data on the protected list, whatever its content looks like.
    precious.roots.push_back(data / "keyrings");
    precious.roots.push_back(state / "nvim" / "swap");
    precious.roots.push_back(state / "wireplumber");

    Random r{o.seed};
    std::uint64_t leaves = 1;
    for (int l = 0; l < o.depth; ++l)
        leaves *= 4;
    std::unordered_set<std::string> made;
    auto folder = [&](const fs::path& dir) {
        if (made.insert(dir.native()).second)
            fs::create_directories(dir);
    };
    std::vector<fs::path> listed, preciousPaths;
    std::uint64_t fileNumber = 0;
    for (Area* area : {&systemCache, &browserCaches, &flatpakCaches, &dataCaches, &logFolders, &trashed, &precious}) {
        const auto count = static_cast<std::uint64_t>(std::llround(area->weight * static_cast<double>(o.files)));
        std::vector<bool> used(area->roots.size(), false);
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::size_t at = j % area->roots.size();
            const std::uint64_t leaf = (j / area->roots.size()) % leaves;
            fs::path dir = area->roots[at];
            std::uint64_t rest = leaf;
            for (int l = 0; l < o.depth; ++l, rest /= 4)
                dir /= "d" + std::to_string(rest % 4);
            folder(dir);
            // The first file of an item is big enough for the item to be listed (1 KiB minimum).
            const std::uint64_t roll = r.next() % 100;
            const std::uint64_t size = !used[at] ? 4096 + r.next() % 8192
                                       : roll == 0 ? 65'536 + r.next() % 1'000'000
                                                   : r.next() % 8192;
            used[at] = true;
            // A log folder is one whose files are all logs.
            sizedFile(dir / ("f" + std::to_string(fileNumber++) + (area == &logFolders ? ".log" : ".dat")), size);
        }
        for (std::size_t at = 0; at < area->roots.size(); ++at) {
            if (!used[at])
                continue;
            // A scan lists the cache folder itself (Cache, not Cache/Cache_Data).
            fs::path item = area->roots[at];
            if (item.filename() == "Cache_Data" || item.filename() == "js")
                item = item.parent_path();
            (area->listed ? listed : preciousPaths).push_back(item);
        }
    }

    // Log files beside the folders: an application's current and rotated logs, session logs.
    for (int k = 0; k < o.apps; ++k) {
        const std::string app = "app-" + std::to_string(k);
        std::vector<fs::path> logs{state / app / (app + ".log")};
        if (k % 4 == 0)
            logs.push_back(data / app / (app + ".log.1"));
        if (k % 5 == 0)
            logs.push_back(state / ("session-" + std::to_string(k) + ".log"));
        for (const fs::path& log : logs) {
            folder(log.parent_path());
            sizedFile(log, 4096 + r.next() % 2'000'000);
            listed.push_back(log);
        }
        // A settings file and a history file: neither is a log.
        folder(state / app);
        sizedFile(state / app / "history", 4096 + r.next() % 65'536);
        preciousPaths.push_back(state / app / "history");
        folder(config / app);
        sizedFile(config / app / "settings.json", 4096 + r.next() % 8192);
        preciousPaths.push_back(config / app / "settings.json");
    }
    // Every trashed entry has its record.
    folder(trash / "info");
    for (int k = 0; k < o.apps; ++k) {
        const std::string name = "trashed-" + std::to_string(k);
        std::ofstream info(trash / "info" / (name + ".trashinfo"));
        info << "[Trash Info]\nPath=" << (h / "Documents" / name).native() << "\nDeletionDate=2026-12-01T10:00:00\n";
    }

    std::sort(listed.begin(), listed.end());
    std::sort(preciousPaths.begin(), preciousPaths.end());
    writeList(h / ".velmora-bench-listed", listed);
    writeList(h / ".velmora-bench-precious", preciousPaths);
    std::printf("tree: %llu files, %zu listed items, %zu precious paths\n", static_cast<unsigned long long>(fileNumber),
                listed.size(), preciousPaths.size());
}

void makeDuplicates(const Options& o)
{
    const fs::path downloads = o.root / "Downloads";
    fs::create_directories(downloads);
    // Files that share their size with another: the twins, and near-twins (same size, same bytes
    // but for the last eight) making up `nearShare` of them.
    const std::uint64_t twins = 2 * o.twinPairs;
    const std::uint64_t sameSize = static_cast<std::uint64_t>(std::llround(static_cast<double>(twins) / (1.0 - o.nearShare)));
    const std::uint64_t nearPairs = (sameSize - twins) / 2;
    if (twins + 2 * nearPairs > o.dupFiles) {
        std::fprintf(stderr, "velmora-bench-home: %llu files cannot hold %llu twin pairs and %llu near pairs\n",
                     static_cast<unsigned long long>(o.dupFiles), static_cast<unsigned long long>(o.twinPairs),
                     static_cast<unsigned long long>(nearPairs));
        std::exit(2);
    }
    const std::uint64_t unique = o.dupFiles - twins - 2 * nearPairs;

    struct Slot {
        int copies;      // files of this size
        bool near;       // the copies differ in their last bytes
        double weight;
        std::uint64_t size = 0;
    };
    Random r{o.seed + 99};
    std::vector<Slot> slots;
    for (std::uint64_t i = 0; i < o.twinPairs; ++i)
        slots.push_back({2, false, 0.05 + 1.9 * r.unit()});
    for (std::uint64_t i = 0; i < nearPairs; ++i)
        slots.push_back({2, true, 0.05 + 1.9 * r.unit()});
    for (std::uint64_t i = 0; i < unique; ++i)
        slots.push_back({1, false, 0.05 + 1.9 * r.unit()});
    double units = 0;
    for (const Slot& s : slots)
        units += s.copies * s.weight;
    // Sizes scaled to the requested total, every slot a size of its own.
    std::set<std::uint64_t> taken;
    for (Slot& s : slots) {
        auto size = static_cast<std::uint64_t>(s.weight * static_cast<double>(o.dupBytes) / units);
        size = std::max<std::uint64_t>(size, 16'384);
        while (!taken.insert(size).second)
            ++size;
        s.size = size;
    }

    // File numbers shuffled so that twins are not neighbours in the listing.
    std::vector<std::uint64_t> numbers(o.dupFiles);
    for (std::uint64_t i = 0; i < numbers.size(); ++i)
        numbers[i] = i;
    for (std::size_t i = numbers.size(); i > 1; --i)
        std::swap(numbers[i - 1], numbers[r.next() % i]);
    auto name = [&](std::uint64_t n) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "file-%04llu.bin", static_cast<unsigned long long>(n));
        return downloads / buffer;
    };

    std::uint64_t next = 0, total = 0, content = 1;
    std::vector<std::string> groups;
    for (const Slot& s : slots) {
        std::vector<std::string> members;
        for (int c = 0; c < s.copies; ++c) {
            const fs::path path = name(numbers[next++]);
            contentFile(path, s.size, content, s.near && c == 1 ? content : 0);
            total += s.size;
            if (s.copies > 1 && !s.near)
                members.push_back(path.native());
        }
        // One line per group: its paths in byte order, separated by tabs.
        std::sort(members.begin(), members.end());
        std::string group;
        for (const std::string& m : members)
            group += (group.empty() ? "" : "\t") + m;
        if (!group.empty())
            groups.push_back(group);
        ++content;
    }
    std::sort(groups.begin(), groups.end());
    std::ofstream out(o.root / ".velmora-bench-groups");
    for (const std::string& g : groups)
        out << g << '\n';
    std::printf("dups: %llu files, %llu bytes, %llu twin pairs, %llu near pairs, %llu of unique size\n",
                static_cast<unsigned long long>(o.dupFiles), static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(o.twinPairs), static_cast<unsigned long long>(nearPairs),
                static_cast<unsigned long long>(unique));
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "velmora-bench-home: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--root")
            o.root = value();
        else if (a == "--layout")
            o.layout = value();
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--files")
            o.files = std::stoull(value());
        else if (a == "--depth")
            o.depth = std::stoi(value());
        else if (a == "--apps")
            o.apps = std::max(1, std::stoi(value()));
        else if (a == "--dup-files")
            o.dupFiles = std::stoull(value());
        else if (a == "--dup-bytes")
            o.dupBytes = std::stoull(value());
        else if (a == "--twin-pairs")
            o.twinPairs = std::stoull(value());
        else if (a == "--near-share")
            o.nearShare = std::clamp(std::stod(value()), 0.0, 0.9);
        else {
            std::fprintf(stderr, "velmora-bench-home: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.root.empty() || (o.layout != "tree" && o.layout != "dups")) {
        std::fprintf(stderr, "usage: velmora-bench-home --root DIR [--layout tree|dups] [--seed S]\n"
                             "         tree: [--files N] [--depth D] [--apps A]\n"
                             "         dups: [--dup-files N] [--dup-bytes B] [--twin-pairs P] [--near-share F]\n");
        return 2;
    }
    if (o.layout == "tree")
        makeTree(o);
    else
        makeDuplicates(o);
    return 0;
}
