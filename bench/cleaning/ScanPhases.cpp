// Times the phases of one scan on a given home (listing and measuring, then the duplicate
// search) in-process, without the start-up of the command line.
//
//   velmora-bench-scan-phases HOME [scanType] [workers]

#include "cleaning/CleaningFileSystem.h"
#include "platform/linux/LinuxCleaningPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace velmora;

int main(int argc, char** argv)
{
    // Without a home folder the tool prints its usage and exits with code 2, the same code an
    // unrecognised scan type gives.
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora-bench-scan-phases HOME [scanType] [workers]\n");
        return 2;
    }
    const std::string home = argv[1];
    // The scan type defaults to "duplicates" when none is given. A name that kScanTypeCaseNames
    // does not know leaves the optional empty.
    const auto type = fromRawValue(kScanTypeCaseNames, QString::fromUtf8(argc > 2 ? argv[2] : "duplicates"));
    if (!type)
        return 2;
    // Only HOME resolves, to the given folder. Every other variable lookup answers nullopt, so the
    // caller's real environment does not reach the paths.
    auto paths = std::make_shared<LinuxCleaningPaths>([home](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME")
            return home;
        return std::nullopt;
    });
    ScanOptions options;
    if (argc > 3)
        options.workers = static_cast<unsigned>(std::max(1ul, std::stoul(argv[3])));
    CleaningFileSystem cleaner(paths, options);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // last holds the time of the previous report, so each line shows both the total and the gap.
    // For example, reports at 120 ms and 450 ms print "+330.0 ms" for the second.
    auto last = start;
    const ScanResult result = cleaner.runScan(
        *type,
        [&](const ScanProgress& p) {
            const auto now = Clock::now();
            std::printf("progress %.2f after %.1f ms (+%.1f ms)\n", p.fraction,
                        std::chrono::duration<double, std::milli>(now - start).count(),
                        std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        },
        nullptr);
    std::printf("%zu items in %.1f ms\n", result.items.size(),
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return 0;
}
