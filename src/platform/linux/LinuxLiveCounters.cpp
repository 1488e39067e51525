#include "platform/linux/LinuxSystemFacts.h"

#include <QList>
#include <algorithm>
#include <thread>

namespace velmora {

std::optional<ProcessorTicks> parseProcStatTicks(const QByteArray& procStat)
{
    const int end = procStat.indexOf('\n');
    const QByteArray line = procStat.left(end < 0 ? procStat.size() : end);
    if (!line.startsWith("cpu "))
        return std::nullopt;
    const QList<QByteArray> fields = line.simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal [guest guest_nice, already inside user/nice]
    if (fields.size() < 5)
        return std::nullopt;
    ProcessorTicks ticks;
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        bool ok = false;
        const quint64 v = fields[i].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        ticks.total += v;
        if (i != 4 && i != 5)
            ticks.busy += v;
    }
    return ticks;
}

std::optional<NetworkByteCounters> parseProcNetDev(const QByteArray& procNetDev)
{
    NetworkByteCounters sum;
    bool any = false;
    for (const QByteArray& raw : procNetDev.split('\n')) {
        const int colon = raw.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = raw.left(colon).trimmed();
        if (name.isEmpty() || name == "lo")
            continue;
        const QList<QByteArray> fields = raw.mid(colon + 1).simplified().split(' ');
        if (fields.size() < 9)
            continue;
        bool okRx = false, okTx = false;
        const quint64 rx = fields[0].toULongLong(&okRx);
        const quint64 tx = fields[8].toULongLong(&okTx);
        if (!okRx || !okTx)
            continue;
        sum.received += rx;
        sum.sent += tx;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return sum;
}

std::optional<double> busyShareBetween(const ProcessorTicks& earlier, const ProcessorTicks& later)
{
    if (later.total <= earlier.total || later.busy < earlier.busy)
        return std::nullopt;
    const double share = double(later.busy - earlier.busy) / double(later.total - earlier.total);
    return std::clamp(share, 0.0, 1.0);
}

std::optional<double> LinuxSystemFacts::readProcessorUse()
{
    // Busy time over a short window, as top and mpstat measure it; the load average counts
    // waiting tasks too and says nothing about how busy the processors are.
    const auto earlier = readProcessorTicks();
    if (!earlier)
        return std::nullopt;
    std::this_thread::sleep_for(m_processorWindow);
    const auto later = readProcessorTicks();
    return later ? busyShareBetween(*earlier, *later) : std::nullopt;
}

std::optional<ProcessorTicks> LinuxSystemFacts::readProcessorTicks()
{
    return parseProcStatTicks(m_files.readBytes(QStringLiteral("/proc/stat"), 4096).value_or(QByteArray()));
}

std::optional<NetworkByteCounters> LinuxSystemFacts::readNetworkByteCounters()
{
    return parseProcNetDev(m_files.readBytes(QStringLiteral("/proc/net/dev"), 1 << 16).value_or(QByteArray()));
}

} // namespace velmora
