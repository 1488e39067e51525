// Builds a synthetic home folder for timing scans: the Linux cleaning folders filled with a tree
// of files (sizes set without writing data, so a million files cost no disk space), and a set of
// real files at the top of Downloads and the data folder of which a given share are duplicates.
//
//   velmora-bench-home --root DIR [--files N] [--depth D] [--dup-share F] [--dup-files M] [--seed S]
//                      [--layout tree|dups]

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path root;
    std::uint64_t files = 100'000;
    int depth = 3;
    double dupShare = 0.3;
    std::uint64_t dupFiles = 0; // 0: files / 100, at least 200
    std::uint64_t seed = 1;
    std::string layout = "tree";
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
};

void die(const std::string& what)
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

void contentFile(const fs::path& path, std::uint64_t size, std::uint64_t contentId)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    ::close(fd);
}

void makeTree(const Options& o)
{
    const std::vector<fs::path> folders{o.root / ".cache", o.root / ".local/share", o.root / ".local/state",
                                        o.root / ".local/share/Trash/files"};
    constexpr int kEntries = 16;
    Random r{o.seed};
    std::uint64_t leaves = 1;
    for (int l = 0; l < o.depth; ++l)
        leaves *= 4;
    std::vector<bool> made(folders.size() * kEntries * leaves, false);
    for (std::uint64_t i = 0; i < o.files; ++i) {
        const std::size_t folder = i % folders.size();
        const std::uint64_t k = i / folders.size();
        const std::uint64_t entry = k % kEntries;
        const std::uint64_t leaf = (k / kEntries) % leaves;
        fs::path dir = folders[folder] / ("entry-" + std::to_string(entry));
        std::uint64_t rest = leaf;
        for (int l = 0; l < o.depth; ++l, rest /= 4)
            dir /= "d" + std::to_string(rest % 4);
        const std::size_t slot = (folder * kEntries + entry) * leaves + leaf;
        if (!made[slot]) {
            fs::create_directories(dir);
            made[slot] = true;
        }
        const std::uint64_t roll = r.next() % 100;
        const std::uint64_t size = roll == 0 ? 65'536 + r.next() % 1'000'000 : r.next() % 8192;
        sizedFile(dir / ("f" + std::to_string(i) + ".dat"), size);
    }
}

void makeDuplicates(const Options& o)
{
    const std::vector<fs::path> folders{o.root / "Downloads", o.root / ".local/share"};
    for (const auto& f : folders)
        fs::create_directories(f);
    const std::uint64_t count = o.dupFiles ? o.dupFiles : std::clamp<std::uint64_t>(o.files / 100, 200, 2000);
    Random r{o.seed + 99};
    // Sizes come from a small set so that many files share a size without sharing content.
    std::vector<std::uint64_t> sizes;
    for (int s = 0; s < 32; ++s)
        sizes.push_back(4096 + r.next() % 500'000);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> made; // (size, content id)
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t size;
        std::uint64_t content;
        if (!made.empty() && static_cast<double>(r.next() % 10'000) / 10'000.0 < o.dupShare) {
            const auto& original = made[r.next() % made.size()];
            size = original.first;
            content = original.second;
        } else {
            size = sizes[r.next() % sizes.size()];
            content = i + 1;
        }
        made.emplace_back(size, content);
        contentFile(folders[i % 2] / ("file-" + std::to_string(i) + ".bin"), size, content);
    }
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
        else if (a == "--files")
            o.files = std::stoull(value());
        else if (a == "--depth")
            o.depth = std::stoi(value());
        else if (a == "--dup-share")
            o.dupShare = std::stod(value());
        else if (a == "--dup-files")
            o.dupFiles = std::stoull(value());
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--layout")
            o.layout = value();
        else {
            std::fprintf(stderr, "velmora-bench-home: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.root.empty() || (o.layout != "tree" && o.layout != "dups")) {
        std::fprintf(stderr, "usage: velmora-bench-home --root DIR [--files N] [--depth D] [--dup-share F] "
                             "[--dup-files M] [--seed S] [--layout tree|dups]\n");
        return 2;
    }
    if (o.layout == "tree")
        makeTree(o);
    makeDuplicates(o);
    return 0;
}
