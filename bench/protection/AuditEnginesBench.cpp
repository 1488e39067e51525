// The Linux audit engines against this machine: the dpkg index, the integrity pass cold and warm,
// and the set-ID search over a tree whose /tmp holds one folder of a million files.
#include "platform/linux/DpkgIndex.h"
#include "platform/linux/IntegrityVerdicts.h"
#include "platform/linux/SetIDSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {
QString benchTree()
{
    return qEnvironmentVariableIsSet("VELMORA_AUDIT_BENCH_TREE") ? qEnvironmentVariable("VELMORA_AUDIT_BENCH_TREE")
                                                                 : QStringLiteral("/var/tmp/velmora-audit-bench");
}

// <tree>/tmp/big holds a million empty files and, last in name order, one set-uid file.
void makeMillionFileTmp(const QString& tree)
{
    const QString big = tree + QStringLiteral("/tmp/big");
    if (QFile::exists(big + QStringLiteral("/zz-planted")))
        return;
    QDir().mkpath(big);
    for (int i = 0; i < 1000000; ++i) {
        const QByteArray name = QFile::encodeName(big) + "/f" + QByteArray::number(i).rightJustified(7, '0');
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    const QByteArray planted = QFile::encodeName(big + QStringLiteral("/zz-planted"));
    const int fd = ::open(planted.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0755);
    if (fd >= 0)
        ::close(fd);
    ::chmod(planted.constData(), 04755);
}
} // namespace

// The whole dpkg database read into one index (what each check did on its own before).
static void BM_DpkgIndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        DpkgIndex::forgetLoaded();
        auto index = DpkgIndex::load(QStringLiteral("/"), QString());
        state.counters["files"] = static_cast<double>(index->fileCount());
        state.counters["infoFiles"] = index->infoFilesRead();
    }
}
BENCHMARK(BM_DpkgIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same index from the audit cache, as a second process finds it.
static void BM_DpkgIndexFromCache(benchmark::State& state)
{
    QTemporaryDir cache;
    DpkgIndex::forgetLoaded();
    DpkgIndex::load(QStringLiteral("/"), cache.path());
    for (auto _ : state) {
        DpkgIndex::forgetLoaded();
        auto index = DpkgIndex::load(QStringLiteral("/"), cache.path());
        if (!index->fromCache())
            state.SkipWithError("index not read from the cache");
    }
}
BENCHMARK(BM_DpkgIndexFromCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Every packaged program and library hashed once (the first background pass), then a warm run
// that only looks at each file's identity.
static void BM_IntegrityColdThenWarm(benchmark::State& state)
{
    const bool warm = state.range(0) == 1;
    QTemporaryDir cache;
    const auto index = DpkgIndex::load(QStringLiteral("/"), QString());
    if (warm)
        verifyPackagedFiles(QStringLiteral("/"), cache.path(), *index);
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            QFile::remove(cache.path() + QStringLiteral("/integrity-verdicts"));
            state.ResumeTiming();
        }
        const IntegrityFacts facts = verifyPackagedFiles(QStringLiteral("/"), cache.path(), *index);
        state.counters["recorded"] = facts.recorded;
        state.counters["hashed"] = facts.hashed;
        state.counters["changed"] = static_cast<double>(facts.changed.size());
    }
    state.SetLabel(warm ? "warm" : "cold");
}
BENCHMARK(BM_IntegrityColdThenWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Default places and limits over a tree whose /tmp holds one folder of a million files with a
// set-uid file planted last; "found" must be 1 and "partial" 0.
static void BM_SetIDSearchMillionFileFolder(benchmark::State& state)
{
    const QString tree = benchTree();
    makeMillionFileTmp(tree);
    SetIDSearchOptions options;
    options.root = tree;
    options.places = defaultSetIDPlaces(QStringLiteral("/home/nobody"));
    for (auto _ : state) {
        SetIDScan scan;
        const QList<SetIDHit> found = searchSetIDFiles(options, scan);
        state.counters["entries"] = static_cast<double>(scan.visited);
        state.counters["found"] = static_cast<double>(found.size());
        state.counters["partial"] = scan.complete() ? 0 : 1;
    }
}
BENCHMARK(BM_SetIDSearchMillionFileFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
