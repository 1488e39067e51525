#pragma once

// The fourteen collectors: each measures one kind through the SystemFacts port, builds its detail
// pairs, asks the kind's diagnostic rule for findings and returns one reading.

#include "performance/PerformanceTexts.h"
#include "performance/PerformanceTypes.h"
#include "platform/SystemFacts.h"

#include <QList>
#include <QMap>
#include <QString>

namespace velmora {

struct MetricReading {
    PerformanceType type = PerformanceType::cpuOptimize;
    MetricStatus status = MetricStatus::fair; // never analyzing
    QString currentValue;
    QString details;
    double percentageValue = 0.0;
    bool canOptimize = false;
    QMap<QString, QString> additionalDetails;
    QList<DiagnosticFinding> diagnostics;
};

// Copies a reading's measured fields (status, value, details, score, optimizability, pairs,
// findings) onto the metric the screens and the chats show; the metric keeps its id and kind.
void copyReadingInto(const MetricReading& reading, PerformanceMetric& metric);

// ≥ 2^30: "%.2f GB"; ≥ 2^20: "%.1f MB"; ≥ 2^10: "%.1f KB"; else "<n> B".
QString formatByteSize(qint64 bytes);

class PerformanceSystemStats {
public:
    // `texts`: the words and platform ratings to use; the build's own table unless a test asks
    // for another platform's.
    explicit PerformanceSystemStats(SystemFacts& facts, const PerformanceTexts& texts = platformPerformanceTexts())
        : m_facts(facts), m_texts(texts)
    {
    }

    // Runs the collector of `type`; blocks for as long as its sources take. Never fails.
    MetricReading collectMetric(PerformanceType type);

    MetricReading collectCPU();
    MetricReading collectMemory();
    MetricReading collectStartup();
    MetricReading collectBattery();
    MetricReading collectNetwork();
    MetricReading collectDisk();
    MetricReading collectTemperature();
    MetricReading collectGPU();
    MetricReading collectCPUModel();
    MetricReading collectDisplay();
    MetricReading collectStorage();
    MetricReading collectRAM();
    MetricReading collectBluetooth();
    MetricReading collectUSB();

private:
    bool neutralWhenUnread() const { return m_texts.unreadFacts == UnreadFactRating::neutral; }

    SystemFacts& m_facts;
    const PerformanceTexts& m_texts;
};

} // namespace velmora
