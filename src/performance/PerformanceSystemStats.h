#pragma once

// The fourteen collectors: each measures one kind through the SystemFacts port, builds its detail
// pairs, asks the kind's diagnostic rule for findings and returns one reading.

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

// ≥ 2^30: "%.2f GB"; ≥ 2^20: "%.1f MB"; ≥ 2^10: "%.1f KB"; else "<n> B".
QString formatByteSize(qint64 bytes);

class PerformanceSystemStats {
public:
    explicit PerformanceSystemStats(SystemFacts& facts) : m_facts(facts) {}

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
    SystemFacts& m_facts;
};

} // namespace velmora
