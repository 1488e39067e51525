// Time of each collector on this machine, through the real Linux facts and real child processes.
// Goals: live-state collectors under 20 ms each, inventory collectors under 250 ms each.

#include "performance/PerformanceSystemStats.h"
#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSystemFacts.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void collect(benchmark::State& state, PerformanceType type)
{
    ProcessCommandRunner runner;
    LinuxSystemFacts facts(runner);
    PerformanceSystemStats stats(facts);
    for (auto _ : state)
        benchmark::DoNotOptimize(stats.collectMetric(type));
}

const bool registered = [] {
    for (PerformanceType t : kAllPerformanceTypes) {
        benchmark::RegisterBenchmark(("collect/" + caseNameOf(t)).toStdString().c_str(), collect, t)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.3);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
