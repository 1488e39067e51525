// Wall time of each security check against this machine's real facts.
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"

#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSecurityFacts.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora;

static void BM_Check(benchmark::State& state)
{
    // state.range(0) picks one check from allProtectionTypes(). DenseRange(0, 11) below runs
    // indices 0 to 11, so the list must hold at least twelve types.
    const auto type = allProtectionTypes()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(rawValue(type).toStdString());
    // The facts are built once per benchmark, outside the timed loop. Each iteration times a fresh
    // ProtectionSystemStats over them, plus the check.
    const auto facts = makeMachineSecurityFacts();
    for (auto _ : state) {
        ProtectionCheckResult result = ProtectionSystemStats(*facts).runCheck(type);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Check)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The set-ID search over a tree whose /tmp holds a million files (made once, below
// $VELMORA_BENCH_TREE or /var/tmp/velmora-bench-tree), with the search's default entry limit.
static void BM_SetIDSearchMillionFileTmp(benchmark::State& state)
{
    // The tree root comes from VELMORA_BENCH_TREE when it is set; otherwise it is
    // /var/tmp/velmora-bench-tree.
    const QString tree = qEnvironmentVariableIsSet("VELMORA_BENCH_TREE") ? qEnvironmentVariable("VELMORA_BENCH_TREE")
                                                                         : QStringLiteral("/var/tmp/velmora-bench-tree");
    const QString tmp = tree + QStringLiteral("/tmp");
    // The tree is built only while its last file, d999/f999, is missing, so later runs reuse it.
    // 1000 folders of 1000 empty files make one million. O_CREAT without O_TRUNC leaves files from
    // an interrupted build as they are.
    if (!QFile::exists(tmp + QStringLiteral("/d999/f999"))) {
        for (int d = 0; d < 1000; ++d) {
            const QString folder = tmp + QStringLiteral("/d") + QString::number(d);
            QDir().mkpath(folder);
            for (int f = 0; f < 1000; ++f) {
                const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/f") + QString::number(f)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    ProcessCommandRunner runner;
    // The tree is handed in as the root the facts search, with /home/nobody as the home folder.
    LinuxSecurityFacts facts(runner, QStringLiteral("/home/nobody"), tree);
    for (auto _ : state) {
        const SetIDScan scan = facts.scanSetIDFiles();
        state.counters["entries"] = static_cast<double>(scan.visited);
        // "stopped" is 1 when the search hit its entry limit before finishing.
        state.counters["stopped"] = scan.limitReached ? 1 : 0;
        benchmark::DoNotOptimize(scan);
    }
}
BENCHMARK(BM_SetIDSearchMillionFileTmp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
