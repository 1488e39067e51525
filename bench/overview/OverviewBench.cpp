// Goals: one live-graph sample under 10 ms of CPU (1 % of a core at one sample a second); the size
// map's layout plus a full repaint at 10,000 items under 100 ms (no frame over 100 ms).

#include "cleaning/items/SizeMapItem.h"
#include "cleaning/SquarifiedLayout.h"
#include "performance/LiveSampler.h"
#include "platform/CommandRunner.h"
#include "platform/linux/LinuxSystemFacts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <random>

using namespace velmora;

namespace {

std::vector<std::int64_t> scanLikeSizes(int n)
{
    std::mt19937_64 rng(42);
    std::lognormal_distribution<double> size(10.0, 2.5); // a few KB typical, some GB
    std::vector<std::int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::int64_t(size(rng)) + 1024);
    std::sort(out.rbegin(), out.rend());
    return out;
}

// One sample exactly as the sampler's worker takes it: /proc/stat, /proc/meminfo, /proc/net/dev.
void liveSample(benchmark::State& state)
{
    ProcessCommandRunner runner;
    LinuxSystemFacts facts(runner);
    qint64 at = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(readLiveCounters(facts, at += 1000));
}
BENCHMARK(liveSample)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

void squarify(benchmark::State& state)
{
    const auto sizes = scanLikeSizes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(squarifiedLayout(sizes, QRectF(0, 0, 1060, 480)));
}
BENCHMARK(squarify)->Arg(300)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The whole frame after a scan or a window resize: reload the model, lay out, paint every tile.
void sizeMapFrame(benchmark::State& state)
{
    const auto sizes = scanLikeSizes(int(state.range(0)));
    static const char* const categories[] = {"User Cache", "System Cache", "Logs", "Trash", "Downloads", "Xcode"};
    QStandardItemModel model;
    model.setItemRoleNames({{Qt::UserRole + 1, "itemId"}, {Qt::UserRole + 2, "name"},     {Qt::UserRole + 3, "path"},
                            {Qt::UserRole + 4, "size"},   {Qt::UserRole + 5, "sizeText"}, {Qt::UserRole + 6, "category"},
                            {Qt::UserRole + 7, "isSelected"}});
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto* item = new QStandardItem;
        item->setData(QString::number(i), Qt::UserRole + 1);
        item->setData(QStringLiteral("file-%1.bin").arg(i), Qt::UserRole + 2);
        item->setData(QStringLiteral("/home/u/.cache/app/file-%1.bin").arg(i), Qt::UserRole + 3);
        item->setData(QVariant::fromValue<qint64>(sizes[i]), Qt::UserRole + 4);
        item->setData(QStringLiteral("%1 KB").arg(sizes[i] / 1000), Qt::UserRole + 5);
        item->setData(QString::fromLatin1(categories[i % 6]), Qt::UserRole + 6);
        item->setData(i % 5 != 0, Qt::UserRole + 7);
        model.appendRow(item);
    }
    SizeMapItem map;
    map.setSize(QSizeF(1060, 480));
    QImage image(1060, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map.setModel(nullptr);
        map.setModel(&model);
        QPainter painter(&image);
        map.paint(&painter);
    }
}
BENCHMARK(sizeMapFrame)->Arg(300)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
