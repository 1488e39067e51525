#include "cleaning/DuplicateFinder.h"

#include "cleaning/EntryMeasure.h"
#include "cleaning/FileDescriptor.h"
#include "cleaning/ParallelFor.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The first and last pages of a file decide most non-matches while reading little.
constexpr std::size_t kProbeBytes = 4096;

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

// SHA-256 fetched from its provider once: OpenSSL 3 otherwise looks it up again (under a lock)
// at every digest started, and a scan starts one per probed file.
const EVP_MD* sha256Method()
{
    static const EVP_MD* const method = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return method;
}

class Sha256 {
public:
    Sha256() : m_ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
    {
        m_ok = m_ctx && EVP_DigestInit_ex(m_ctx.get(), sha256Method(), nullptr) == 1;
    }
    void update(const unsigned char* data, std::size_t size)
    {
        if (m_ok)
            m_ok = EVP_DigestUpdate(m_ctx.get(), data, size) == 1;
    }
    // A digest that has seen what this one has seen so far.
    Sha256 copy() const
    {
        Sha256 other;
        other.m_ok = m_ok && other.m_ctx && EVP_MD_CTX_copy_ex(other.m_ctx.get(), m_ctx.get()) == 1;
        return other;
    }
    std::optional<std::string> finish()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_ctx.get(), digest, &length) != 1)
            return std::nullopt;
        return hexDigest(digest, length);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_ctx;
    bool m_ok = false;
};

ssize_t readAt(int fd, unsigned char* buffer, std::size_t size, off_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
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

FileDescriptor openPlain(const fs::path& path)
{
    return FileDescriptor(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
}

// SHA-256 of a whole file read in chunks; nothing when it cannot be read.
std::optional<std::string> digestOfFile(const fs::path& path, std::size_t chunk)
{
    FileDescriptor fd = openPlain(path);
    if (!fd.valid())
        return std::nullopt;
    (void)posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    std::vector<unsigned char> buffer(chunk);
    for (;;) {
        const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        sha.update(buffer.data(), static_cast<std::size_t>(n));
    }
    return sha.finish();
}

struct Probe {
    std::string key;                   // identifies the first and last pages
    std::optional<std::string> digest; // the whole file's, when the probe read all of it
};

// Reads the first and last pages; a file that fits in them is digested whole right away.
std::optional<Probe> probeFile(const fs::path& path, std::int64_t size)
{
    FileDescriptor fd = openPlain(path);
    if (!fd.valid())
        return std::nullopt;
    unsigned char buffer[2 * kProbeBytes];
    const auto total = static_cast<std::size_t>(size);
    Sha256 sha;
    if (total <= sizeof buffer) {
        const ssize_t n = readAt(fd.get(), buffer, total, 0);
        if (n != static_cast<ssize_t>(total))
            return std::nullopt;
        sha.update(buffer, total);
        auto digest = sha.finish();
        if (!digest)
            return std::nullopt;
        return Probe{*digest, digest};
    }
    if (readAt(fd.get(), buffer, kProbeBytes, 0) != static_cast<ssize_t>(kProbeBytes) ||
        readAt(fd.get(), buffer + kProbeBytes, kProbeBytes, static_cast<off_t>(total - kProbeBytes)) !=
            static_cast<ssize_t>(kProbeBytes))
        return std::nullopt;
    sha.update(buffer, sizeof buffer);
    auto key = sha.finish();
    if (!key)
        return std::nullopt;
    return Probe{*key, std::nullopt};
}

// Buckets up to this size are read side by side (one open file and one chunk buffer each).
constexpr std::size_t kSideBySide = 32;

// Reads the files of one bucket (same size, same first and last pages) side by side, each once:
// files whose chunks stay equal share a class, and only one file of each class is fed to SHA-256.
// A class that splits gives the new class a copy of the digest of the bytes they had in common.
// A file left alone is not read further. Returns each file's digest, nothing for a file that has
// no twin or cannot be read.
std::vector<std::optional<std::string>> digestSideBySide(const std::vector<fs::path>& paths, std::int64_t size,
                                                         std::size_t chunk)
{
    std::vector<std::optional<std::string>> digests(paths.size());
    std::vector<FileDescriptor> files;
    files.reserve(paths.size());
    for (const fs::path& path : paths) {
        files.push_back(openPlain(path));
        if (files.back().valid())
            (void)posix_fadvise(files.back().get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    struct ContentClass {
        std::vector<std::size_t> members;
        Sha256 sha;
    };
    std::vector<ContentClass> classes(1);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (files[i].valid())
            classes[0].members.push_back(i);
    }
    if (classes[0].members.size() < 2)
        return digests;
    std::vector<std::unique_ptr<unsigned char[]>> buffers(paths.size());
    for (auto& buffer : buffers)
        buffer.reset(new unsigned char[chunk]);
    const auto total = static_cast<std::size_t>(size);
    for (std::size_t offset = 0; offset < total && !classes.empty(); offset += chunk) {
        const std::size_t n = std::min(chunk, total - offset);
        std::vector<ContentClass> next;
        for (ContentClass& c : classes) {
            std::vector<std::vector<std::size_t>> parts;
            for (std::size_t m : c.members) {
                if (readAt(files[m].get(), buffers[m].get(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n))
                    continue; // unreadable or changed meanwhile: not a duplicate of anything
                auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<std::size_t>& part) {
                    return std::memcmp(buffers[part.front()].get(), buffers[m].get(), n) == 0;
                });
                if (same != parts.end())
                    same->push_back(m);
                else
                    parts.push_back({m});
            }
            // Every part that goes on starts from the class's digest: the last one takes it, the
            // others copy it (a class that stays whole copies nothing).
            std::size_t lastKept = parts.size();
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (parts[k].size() >= 2)
                    lastKept = k;
            }
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (parts[k].size() < 2)
                    continue;
                ContentClass part{std::move(parts[k]), k == lastKept ? std::move(c.sha) : c.sha.copy()};
                part.sha.update(buffers[part.members.front()].get(), n);
                next.push_back(std::move(part));
            }
        }
        classes = std::move(next);
    }
    for (ContentClass& c : classes) {
        const auto digest = c.sha.finish();
        for (std::size_t m : c.members)
            digests[m] = digest;
    }
    return digests;
}

} // namespace

bool sameFileContent(const fs::path& a, const fs::path& b)
{
    FileDescriptor fa = openPlain(a);
    FileDescriptor fb = openPlain(b);
    struct stat sa {}, sb {};
    if (!fa.valid() || !fb.valid() || fstat(fa.get(), &sa) != 0 || fstat(fb.get(), &sb) != 0)
        return false;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    std::vector<unsigned char> ba(65'536), bb(65'536);
    for (off_t offset = 0;; offset += static_cast<off_t>(ba.size())) {
        const ssize_t na = readAt(fa.get(), ba.data(), ba.size(), offset);
        const ssize_t nb = readAt(fb.get(), bb.data(), bb.size(), offset);
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0)
            return false;
    }
}

std::vector<CleanableItem> DuplicateFinder::find(const std::vector<CleanableItem>& items) const
{
    struct Candidate {
        std::size_t index;
        std::int64_t size;
        FileClock::time_point modified;
        std::optional<std::string> digest;
    };
    std::vector<std::optional<Candidate>> looked(items.size());
    parallelFor(items.size(), m_options.workers, [&](std::size_t i) {
        struct stat st {};
        if (lstat(items[i].path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            looked[i] = Candidate{i, st.st_size, toTimePoint(st.st_mtim), std::nullopt};
    });
    std::vector<Candidate> candidates;
    for (auto& c : looked) {
        if (c)
            candidates.push_back(std::move(*c));
    }
    std::unordered_map<std::int64_t, int> sizeCount;
    for (const Candidate& c : candidates)
        ++sizeCount[c.size];
    std::erase_if(candidates, [&](const Candidate& c) { return sizeCount[c.size] < 2; });

    std::vector<std::optional<Probe>> probes(candidates.size());
    parallelFor(candidates.size(), m_options.workers, [&](std::size_t i) {
        probes[i] = probeFile(items[candidates[i].index].path, candidates[i].size);
    });
    std::map<std::pair<std::int64_t, std::string>, std::vector<std::size_t>> buckets; // → candidate bucketSlots
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (probes[i]) {
            candidates[i].digest = probes[i]->digest;
            buckets[{candidates[i].size, probes[i]->key}].push_back(i);
        }
    }
    // Only files whose probes match another's are read in full: a small bucket side by side,
    // hashing one file per distinct content; a large one file by file.
    std::vector<const std::vector<std::size_t>*> sideBySide;
    std::vector<std::size_t> toDigest;
    for (const auto& [key, bucketSlots] : buckets) {
        if (bucketSlots.size() < 2 || candidates[bucketSlots.front()].digest)
            continue;
        if (bucketSlots.size() <= kSideBySide) {
            sideBySide.push_back(&bucketSlots);
            continue;
        }
        for (std::size_t slot : bucketSlots)
            toDigest.push_back(slot);
    }
    parallelFor(sideBySide.size(), m_options.workers, [&](std::size_t i) {
        const std::vector<std::size_t>& bucket = *sideBySide[i];
        std::vector<fs::path> paths;
        for (std::size_t slot : bucket)
            paths.push_back(items[candidates[slot].index].path);
        auto digests = digestSideBySide(paths, candidates[bucket.front()].size, m_options.hashChunk);
        for (std::size_t k = 0; k < bucket.size(); ++k)
            candidates[bucket[k]].digest = std::move(digests[k]);
    });
    parallelFor(toDigest.size(), m_options.workers, [&](std::size_t i) {
        Candidate& c = candidates[toDigest[i]];
        c.digest = digestOfFile(items[c.index].path, m_options.hashChunk);
    });

    std::map<std::string, std::vector<const Candidate*>> groupsByDigest;
    for (const auto& [key, bucketSlots] : buckets) {
        if (bucketSlots.size() < 2)
            continue;
        for (std::size_t slot : bucketSlots) {
            if (candidates[slot].digest)
                groupsByDigest[*candidates[slot].digest].push_back(&candidates[slot]);
        }
    }
    std::vector<std::pair<std::string, std::vector<const Candidate*>>> groups;
    for (auto& [digest, members] : groupsByDigest) {
        if (members.size() < 2)
            continue;
        std::sort(members.begin(), members.end(), [](const Candidate* a, const Candidate* b) { return a->index < b->index; });
        groups.emplace_back(digest, std::move(members));
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& x, const auto& y) { return x.second.front()->index < y.second.front()->index; });

    // The copy kept of each group: the oldest (ties: the smaller path).
    std::vector<const Candidate*> keptOf;
    for (const auto& [digest, members] : groups) {
        keptOf.push_back(*std::min_element(members.begin(), members.end(), [&](const Candidate* a, const Candidate* b) {
            if (a->modified != b->modified)
                return a->modified < b->modified;
            return items[a->index].path < items[b->index].path;
        }));
    }
    // One copy always stays, so the user's other copies may start selected, unless still
    // downloading (a lease to try per file, side by side); application data keeps its own default.
    std::vector<const Candidate*> mayStartSelected;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const Candidate* member : groups[g].second) {
            const CleanableItem& item = items[member->index];
            if (member != keptOf[g] && (item.isSelected || item.category == CleanCategory::downloads))
                mayStartSelected.push_back(member);
        }
    }
    std::vector<char> startsSelected(candidates.size(), 0);
    parallelFor(mayStartSelected.size(), m_options.workers, [&](std::size_t i) {
        const Candidate* member = mayStartSelected[i];
        startsSelected[static_cast<std::size_t>(member - candidates.data())] = !isDownloadInProgress(items[member->index].path);
    });

    std::vector<CleanableItem> out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& [digest, members] = groups[g];
        const QString label = QString::fromLatin1(digest.substr(0, static_cast<std::size_t>(m_options.groupLabelLength)));
        for (const Candidate* member : members) {
            CleanableItem copy = items[member->index];
            copy.isDuplicate = true;
            copy.duplicateGroup = label;
            copy.isKeptCopy = member == keptOf[g];
            copy.isSelected = startsSelected[static_cast<std::size_t>(member - candidates.data())] != 0;
            out.push_back(std::move(copy));
        }
    }
    return out;
}

} // namespace velmora
