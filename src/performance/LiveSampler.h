#pragma once

// The live graphs of the Performance mode: processor use, memory use and network throughput,
// one sample a second while the screen asks for them, the last five minutes kept. Each sample is
// read on a worker thread from the same SystemFacts the collectors use; the GUI thread only
// appends the numbers. Nothing is read while inactive.

#include "platform/SystemFacts.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>

namespace velmora {

// One reading of the raw counters, with the monotonic time it was taken at.
struct LiveCounterReading {
    qint64 atMs = 0;
    std::optional<ProcessorTicks> ticks;
    MemoryStatistics memory;
    std::optional<NetworkByteCounters> network;
};

// One point of the graphs; a value the counters could not give stays empty.
struct LiveSample {
    std::optional<double> cpuPercent;
    std::optional<double> memoryPercent;
    std::optional<double> receivedPerSecond;
    std::optional<double> sentPerSecond;
};

// The point between two readings. Counters that went backwards (a reset, an interface that went
// away) and readings less than 100 ms apart give no rate.
LiveSample liveSampleBetween(const LiveCounterReading& previous, const LiveCounterReading& current);

// Reads the counters once; what a worker thread runs each second.
LiveCounterReading readLiveCounters(SystemFacts& facts, qint64 atMs);

// "1.2 MB/s", "340 KB/s", "0 B/s" (1,000 bytes to the kilobyte).
QString formatRate(double bytesPerSecond);

class LiveSampler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the performance view model")
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY samplesChanged)
    Q_PROPERTY(int capacity READ capacity CONSTANT)
    Q_PROPERTY(QList<qreal> cpuSeries READ cpuSeries NOTIFY samplesChanged)
    Q_PROPERTY(QList<qreal> memorySeries READ memorySeries NOTIFY samplesChanged)
    Q_PROPERTY(QList<qreal> receivedSeries READ receivedSeries NOTIFY samplesChanged)
    Q_PROPERTY(QList<qreal> sentSeries READ sentSeries NOTIFY samplesChanged)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY samplesChanged)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY samplesChanged)
    Q_PROPERTY(QString networkText READ networkText NOTIFY samplesChanged)
public:
    static constexpr int kCapacity = 300; // five minutes at one a second

    explicit LiveSampler(std::shared_ptr<SystemFacts> facts, QObject* parent = nullptr, int intervalMs = 1000);
    ~LiveSampler() override;

    bool active() const { return m_timer.isActive(); }
    void setActive(bool active);
    int sampleCount() const { return int(m_samples.size()); }
    int capacity() const { return kCapacity; }
    // Series oldest first; an unknown value is NaN (the graph leaves a gap).
    QList<qreal> cpuSeries() const;
    QList<qreal> memorySeries() const;
    QList<qreal> receivedSeries() const;
    QList<qreal> sentSeries() const;
    QString cpuText() const;
    QString memoryText() const;
    QString networkText() const;
    const std::deque<LiveSample>& samples() const { return m_samples; }

    // Appends one point (the worker's result lands here on the GUI thread).
    void append(const LiveSample& sample);

signals:
    void activeChanged();
    void samplesChanged();

private:
    void tick();
    void takeReading(const LiveCounterReading& reading);

    std::shared_ptr<SystemFacts> m_facts;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QThreadPool m_worker;
    bool m_pending = false;
    std::optional<LiveCounterReading> m_previous;
    std::deque<LiveSample> m_samples;
    // Cleared on the GUI thread when the sampler goes, read by the worker before it posts a
    // reading back; shared so a worker still running never reads freed memory.
    std::shared_ptr<std::atomic_bool> m_alive = std::make_shared<std::atomic_bool>(true);
};

} // namespace velmora
