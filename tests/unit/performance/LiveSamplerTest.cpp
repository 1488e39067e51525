/*
 * Tests the live sampler from its text parsers up. /proc/stat and /proc/net/dev snapshots become
 * tick and byte counters, liveSampleBetween turns two timed readings into CPU, memory and network
 * figures, and formatRate prints byte rates. A LiveSampler fed by fake facts must read only while
 * active and keep at most kCapacity samples. The sampler tests pump the Qt event loop through
 * spinUntil so the sampler's timed reads and their results reach the test thread.
 */
#include "FakeSystemFacts.h"
#include "performance/LiveSampler.h"
#include "platform/linux/LinuxSystemFacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Polls done, letting pending events run for up to 5 ms between checks. It returns false once more
// than ms milliseconds pass without done turning true, so a stalled sampler fails the assertion
// instead of hanging the test.
bool spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // Without this, nothing queued to this thread runs, so the sample count a caller waits on
        // could never change.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

TEST(LiveCounters, ProcStatSummaryLineCountsIdleAndIowaitAsNotBusy)
{
    const QByteArray stat = "cpu  100 5 50 800 40 3 2 0 7 0\ncpu0 50 2 25 400 20 1 1 0 0 0\nintr 1 2 3\n";
    const auto ticks = parseProcStatTicks(stat);
    ASSERT_TRUE(ticks);
    // user..steal: 100 5 50 800 40 3 2 0; guest is already inside user.
    EXPECT_EQ(ticks->total, 1000u);
    // Busy is the total less idle (800) and iowait (40): 1000 − 840 = 160.
    EXPECT_EQ(ticks->busy, 160u);
    // Only the aggregate cpu line counts; a per-core line alone gives no reading.
    EXPECT_FALSE(parseProcStatTicks("cpu0 1 2 3 4\n"));
    // One non-numeric field rejects the whole line rather than yielding a partial sum.
    EXPECT_FALSE(parseProcStatTicks("cpu  1 2 x 4 5\n"));
    EXPECT_FALSE(parseProcStatTicks(""));
}

TEST(LiveCounters, ProcNetDevSumsEveryInterfaceButLoopback)
{
    const QByteArray dev =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
        "    lo: 999999     10    0    0    0     0          0         0   999999     10    0    0    0     0       0          0\n"
        "  eth0: 1000       10    0    0    0     0          0         0     200      2    0    0    0     0       0          0\n"
        "wlp2s0:500 5 0 0 0 0 0 0 70 1 0 0 0 0 0 0\n";
    // The two header lines are skipped and loopback's 999999 is left out. The wlp2s0 line, with no
    // space after its colon, still parses. So received = 1000 + 500 = 1500 and sent = 200 + 70 =
    // 270.
    const auto counters = parseProcNetDev(dev);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->received, 1500u);
    EXPECT_EQ(counters->sent, 270u);
    // With only loopback there is nothing to sum, and the result is empty rather than zero.
    EXPECT_FALSE(parseProcNetDev("    lo: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"));
    EXPECT_FALSE(parseProcNetDev("garbage"));
}

// One parameterised case: two readings and the figures expected between them, where nullopt means
// no figure may be given.
struct BetweenCase {
    const char* name;
    LiveCounterReading previous;
    LiveCounterReading current;
    std::optional<double> cpu, memory, received, sent;
};

class LiveSampleBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(LiveSampleBetween, GivesRatesOnlyWhenTheCountersAllowThem)
{
    const auto& c = GetParam();
    const LiveSample s = liveSampleBetween(c.previous, c.current);
    // An expected nullopt demands an empty result too; otherwise the values must agree within
    // 1e-9.
    auto near = [](std::optional<double> got, std::optional<double> want) {
        if (!want)
            return !got.has_value();
        return got && std::abs(*got - *want) < 1e-9;
    };
    EXPECT_TRUE(near(s.cpuPercent, c.cpu)) << (s.cpuPercent ? *s.cpuPercent : -1);
    EXPECT_TRUE(near(s.memoryPercent, c.memory));
    EXPECT_TRUE(near(s.receivedPerSecond, c.received)) << (s.receivedPerSecond ? *s.receivedPerSecond : -1);
    EXPECT_TRUE(near(s.sentPerSecond, c.sent));
}

// Eight of sixteen, which every case below expects as 50 % memory when it is the current reading.
const MemoryStatistics kHalf{8, 16, "Normal"};

// Worked: one second apart, busy rises 30 of 100 total ticks (30 %) and received rises 2000 bytes
// (2000/s). Over 500 the same 1000 bytes give 2000/s, and 100 of 100 ticks give 100 %. Counters
// that fall give no rate, but each counter is judged on its own, so sent still rises 10 in one
// second. Readings 50 apart give no rate at all, and an "Unknown" 0-of-0 memory gives no
// percentage.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveSampleBetween,
    ::testing::Values(
        BetweenCase{"one_second_apart",
                    {0, ProcessorTicks{100, 1000}, kHalf, NetworkByteCounters{1000, 500}},
                    {1000, ProcessorTicks{130, 1100}, kHalf, NetworkByteCounters{3000, 600}},
                    30.0, 50.0, 2000.0, 100.0},
        BetweenCase{"half_a_second_doubles_the_rate",
                    {0, ProcessorTicks{0, 100}, kHalf, NetworkByteCounters{0, 0}},
                    {500, ProcessorTicks{100, 200}, kHalf, NetworkByteCounters{1000, 0}},
                    100.0, 50.0, 2000.0, 0.0},
        BetweenCase{"counters_that_went_back_give_no_rate",
                    {0, ProcessorTicks{500, 1000}, kHalf, NetworkByteCounters{5000, 10}},
                    {1000, ProcessorTicks{100, 900}, kHalf, NetworkByteCounters{10, 20}},
                    std::nullopt, 50.0, std::nullopt, 10.0},
        BetweenCase{"readings_too_close_together",
                    {0, std::nullopt, kHalf, NetworkByteCounters{0, 0}},
                    {50, std::nullopt, MemoryStatistics{0, 0, "Unknown"}, NetworkByteCounters{100, 100}},
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Below 1000 the count is printed as is. From 1000 the unit steps by thousands, with one decimal
// at 1.5 KB and none at 340 KB or at 12.3 million bytes.
TEST(LiveCounters, RatesReadAsBytesPerSecond)
{
    EXPECT_EQ(formatRate(0), QString("0 B/s"));
    EXPECT_EQ(formatRate(999), QString("999 B/s"));
    EXPECT_EQ(formatRate(1500), QString("1.5 KB/s"));
    EXPECT_EQ(formatRate(340'000), QString("340 KB/s"));
    EXPECT_EQ(formatRate(12'300'000), QString("12 MB/s"));
}

// Fake facts that count how often the sampler reads them, from whichever thread.
class CountingFacts : public velmora::testing::FakeSystemFacts {
public:
    // Atomic because the sampler may call these overrides off the test thread while the test reads
    // the counts.
    std::atomic<int> reads{0};
    std::atomic<quint64> busy{0};
    std::optional<ProcessorTicks> readProcessorTicks() override
    {
        ++reads;
        // Each read adds 25 busy ticks while the total grows by 100, so every interval works out
        // to 25/100 = 25 % CPU, the value checked after sampling starts.
        const quint64 b = busy += 25;
        return ProcessorTicks{b, quint64(reads) * 100};
    }
    // Received grows by 1000 bytes per read; sent stays 0.
    std::optional<NetworkByteCounters> readNetworkByteCounters() override { return NetworkByteCounters{quint64(reads) * 1000, 0}; }
};

TEST(LiveSamplerRuns, SamplesOnlyWhileActiveAndKeepsFiveMinutes)
{
    auto facts = std::make_shared<CountingFacts>();
    // Rates need readings at least 100 ms apart.
    LiveSampler sampler(facts, nullptr, 110);
    // Waits past the 110 given to the sampler: a sampler reading before it is made active would
    // already show a read here.
    QTest::qWait(120);
    EXPECT_EQ(facts->reads.load(), 0) << "nothing is read before the screen asks";

    sampler.setActive(true);
    // Three samples give at least two readings for the rates to be taken between.
    ASSERT_TRUE(spinUntil([&] { return sampler.sampleCount() >= 3; }));
    EXPECT_NEAR(sampler.cpuSeries().last(), 25.0, 1e-9);
    EXPECT_NEAR(sampler.memorySeries().last(), 37.5, 1e-9); // 6 of 16 GiB in the fake
    EXPECT_TRUE(std::isfinite(sampler.receivedSeries().last()));
    // The CPU text uses one decimal place and a spaced percent sign.
    EXPECT_EQ(sampler.cpuText(), QString("25.0 %"));

    sampler.setActive(false);
    QTest::qWait(1000); // a read already in flight may still land
    const int readsWhenStopped = facts->reads.load();
    const int samplesWhenStopped = sampler.sampleCount();
    // With the sampler inactive, a further 300 ms must move neither the read count nor the sample
    // count.
    QTest::qWait(300);
    EXPECT_EQ(facts->reads.load(), readsWhenStopped);
    EXPECT_EQ(sampler.sampleCount(), samplesWhenStopped);

    // Appending past the cap drops the oldest samples. After kCapacity + 20 appends the count is
    // kCapacity, and the newest CPU value is kCapacity + 19, the last index appended.
    for (int i = 0; i < LiveSampler::kCapacity + 20; ++i)
        sampler.append(LiveSample{double(i), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(sampler.sampleCount(), LiveSampler::kCapacity);
    EXPECT_EQ(sampler.cpuSeries().last(), double(LiveSampler::kCapacity + 19));
    EXPECT_TRUE(std::isnan(sampler.memorySeries().last())) << "an unknown value is a gap, not a zero";
    EXPECT_EQ(sampler.memoryText(), QString("N/A"));
}

TEST(LiveSamplerRuns, UnknownCountersShowNotAvailable)
{
    // The plain fake has no counters, like a platform that cannot tell.
    auto facts = std::make_shared<velmora::testing::FakeSystemFacts>();
    // The plain fake has no tick or network counters, so those texts read N/A, while its memory
    // figures still give 37.5 %.
    LiveSampler sampler(facts, nullptr, 20);
    sampler.setActive(true);
    ASSERT_TRUE(spinUntil([&] { return sampler.sampleCount() >= 2; }));
    EXPECT_EQ(sampler.cpuText(), QString("N/A"));
    EXPECT_EQ(sampler.networkText(), QString("N/A"));
    EXPECT_EQ(sampler.memoryText(), QString("37.5 %"));
}

} // namespace
