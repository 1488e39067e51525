#pragma once

// Verification of packaged files against the MD5 sums dpkg recorded, with a verdict cache: each
// file's digest is kept with its (device, inode, size, mtime, ctime), so a later run hashes only
// the files whose identity changed. Writing a file's contents or resetting its mtime always moves
// its ctime, so an unchanged key means unchanged contents.

#include "platform/linux/DpkgIndex.h"
#include "platform/linux/LinuxSecurityAudit.h"

#include <chrono>
#include <functional>

namespace velmora {

struct IntegrityOptions {
    // The packaged folders verified: programs and the libraries they load.
    QList<QByteArray> prefixes{"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/", "/usr/lib/", "/lib/", "/usr/libexec/"};
    // Time for hashing; zero: until every file has a verdict (a background pass).
    std::chrono::milliseconds budget{0};
    // Asked between files; true stops the pass (what was verified is kept).
    std::function<bool()> stop;
    // Called now and then during hashing with the counts so far, for progress on a long pass.
    std::function<void(const IntegrityFacts&)> progress;
    // How often a long pass writes its verdicts, so a pass cut short loses little.
    std::chrono::milliseconds saveEvery{5000};
};

// Verifies the packaged files of `index` found under `root`; verdicts are read from and written
// to `cacheDir` (empty: none kept). Order: files whose verdict is outdated, then never-verified
// ones; within each, set-ID files, then programs, then libraries.
IntegrityFacts verifyPackagedFiles(const QString& root, const QString& cacheDir, const DpkgIndex& index, const IntegrityOptions& options = {});

} // namespace velmora
