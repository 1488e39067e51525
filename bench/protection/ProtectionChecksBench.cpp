// Wall time of each security check against this machine's real facts.
#include "protection/MachineSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"

#include <benchmark/benchmark.h>

using namespace velmora;

static void BM_Check(benchmark::State& state)
{
    const auto type = allProtectionTypes()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(rawValue(type).toStdString());
    const auto facts = makeMachineSecurityFacts();
    for (auto _ : state) {
        ProtectionCheckResult result = ProtectionSystemStats(*facts).runCheck(type);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Check)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
