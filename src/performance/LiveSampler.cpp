#include "performance/LiveSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

LiveSample liveSampleBetween(const LiveCounterReading& previous, const LiveCounterReading& current)
{
    LiveSample s;
    if (current.memory.totalBytes > 0)
        s.memoryPercent = std::min(100.0, 100.0 * double(current.memory.usedBytes) / double(current.memory.totalBytes));
    if (previous.ticks && current.ticks && current.ticks->total > previous.ticks->total && current.ticks->busy >= previous.ticks->busy) {
        const double busy = double(current.ticks->busy - previous.ticks->busy);
        const double total = double(current.ticks->total - previous.ticks->total);
        s.cpuPercent = std::clamp(100.0 * busy / total, 0.0, 100.0);
    }
    const qint64 elapsedMs = current.atMs - previous.atMs;
    if (previous.network && current.network && elapsedMs >= 100) {
        const double seconds = double(elapsedMs) / 1000.0;
        if (current.network->received >= previous.network->received)
            s.receivedPerSecond = double(current.network->received - previous.network->received) / seconds;
        if (current.network->sent >= previous.network->sent)
            s.sentPerSecond = double(current.network->sent - previous.network->sent) / seconds;
    }
    return s;
}

LiveCounterReading readLiveCounters(SystemFacts& facts, qint64 atMs)
{
    LiveCounterReading r;
    r.atMs = atMs;
    r.ticks = facts.readProcessorTicks();
    r.memory = facts.readMemoryStatistics();
    r.network = facts.readNetworkByteCounters();
    return r;
}

QString formatRate(double bytesPerSecond)
{
    if (!(bytesPerSecond > 0))
        return QStringLiteral("0 B/s");
    static const char* const units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
    int unit = 0;
    double v = bytesPerSecond;
    while (v >= 1000.0 && unit < 3) {
        v /= 1000.0;
        ++unit;
    }
    return QString::number(v, 'f', v < 10 && unit > 0 ? 1 : 0) + u' ' + QLatin1String(units[unit]);
}

LiveSampler::LiveSampler(std::shared_ptr<SystemFacts> facts, QObject* parent, int intervalMs)
    : QObject(parent), m_facts(std::move(facts))
{
    m_clock.start();
    m_worker.setMaxThreadCount(1);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LiveSampler::tick);
}

LiveSampler::~LiveSampler()
{
    m_alive->store(false, std::memory_order_release);
    m_worker.waitForDone();
}

void LiveSampler::setActive(bool active)
{
    if (active == m_timer.isActive())
        return;
    if (active) {
        // A pause breaks the rates: the first reading after it only sets the baseline.
        m_previous.reset();
        m_timer.start();
        tick();
    } else {
        m_timer.stop();
    }
    emit activeChanged();
}

void LiveSampler::tick()
{
    // A slow read never piles up: the next tick waits for the one in flight.
    if (m_pending || !m_facts)
        return;
    m_pending = true;
    const qint64 at = m_clock.elapsed();
    auto facts = m_facts;
    auto alive = m_alive;
    m_worker.start([this, facts, alive, at] {
        const LiveCounterReading reading = readLiveCounters(*facts, at);
        if (!alive->load(std::memory_order_acquire))
            return;
        QMetaObject::invokeMethod(this, [this, reading] { takeReading(reading); }, Qt::QueuedConnection);
    });
}

void LiveSampler::takeReading(const LiveCounterReading& reading)
{
    m_pending = false;
    if (!m_timer.isActive())
        return;
    if (m_previous)
        append(liveSampleBetween(*m_previous, reading));
    m_previous = reading;
}

void LiveSampler::append(const LiveSample& sample)
{
    m_samples.push_back(sample);
    while (m_samples.size() > std::size_t(kCapacity))
        m_samples.pop_front();
    emit samplesChanged();
}

namespace {
template <typename Get>
QList<qreal> seriesOf(const std::deque<LiveSample>& samples, Get get)
{
    QList<qreal> out;
    out.reserve(qsizetype(samples.size()));
    for (const LiveSample& s : samples) {
        const std::optional<double> v = get(s);
        out.append(v ? *v : std::numeric_limits<qreal>::quiet_NaN());
    }
    return out;
}
} // namespace

QList<qreal> LiveSampler::cpuSeries() const { return seriesOf(m_samples, [](const LiveSample& s) { return s.cpuPercent; }); }
QList<qreal> LiveSampler::memorySeries() const { return seriesOf(m_samples, [](const LiveSample& s) { return s.memoryPercent; }); }
QList<qreal> LiveSampler::receivedSeries() const { return seriesOf(m_samples, [](const LiveSample& s) { return s.receivedPerSecond; }); }
QList<qreal> LiveSampler::sentSeries() const { return seriesOf(m_samples, [](const LiveSample& s) { return s.sentPerSecond; }); }

QString LiveSampler::cpuText() const
{
    if (m_samples.empty() || !m_samples.back().cpuPercent)
        return QStringLiteral("N/A");
    return QString::number(*m_samples.back().cpuPercent, 'f', 1) + QStringLiteral(" %");
}

QString LiveSampler::memoryText() const
{
    if (m_samples.empty() || !m_samples.back().memoryPercent)
        return QStringLiteral("N/A");
    return QString::number(*m_samples.back().memoryPercent, 'f', 1) + QStringLiteral(" %");
}

QString LiveSampler::networkText() const
{
    if (m_samples.empty() || !m_samples.back().receivedPerSecond || !m_samples.back().sentPerSecond)
        return QStringLiteral("N/A");
    return QStringLiteral("↓ ") + formatRate(*m_samples.back().receivedPerSecond) + QStringLiteral("  ↑ ") + formatRate(*m_samples.back().sentPerSecond);
}

} // namespace velmora
