#pragma once

// What the program knows about good and bad values: one pure rule per metric kind, from a few
// figures of that kind's measurement to its findings, in a fixed order.

#include "performance/PerformanceTypes.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velmora::rules {

using Findings = QList<DiagnosticFinding>;

Findings cpu(int processCount, double loadPercent);
Findings memory(const QString& pressure, quint64 totalGiB, double usage);
Findings startup(int userLaunchAgents);
// `health` is full-charge ÷ design capacity; unknown health gives no health finding.
Findings battery(int cycles, std::optional<double> health);
Findings network(bool hasInterfaces, bool vpnActive);
Findings disk(double usedFraction, double freeGiB);
Findings thermal(const QString& state);
Findings gpu(bool metalSupported, const QString& model);
Findings cpuModel(const QString& brand, int physicalCores);
Findings display(const QList<std::pair<QString, bool>>& displays);
// `mediumKnown` false: a medium that could not be told (a virtual disk, an unreadable one) gives no
// rotational-drive finding.
Findings storage(const QString& mediumType, const QString& smartStatus, const QString& driveName, bool mediumKnown = true);
Findings ram(quint64 totalGiB, const QString& memoryType, const QString& speed);
Findings bluetooth(bool poweredOn, int connectedCount);
// `reportNoControllers` false: a machine without a USB bus is a fact, not a finding.
Findings usb(int deviceCount, int controllerCount, bool reportNoControllers = true);

} // namespace velmora::rules
