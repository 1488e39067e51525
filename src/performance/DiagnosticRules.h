#pragma once

// What the program knows about good and bad values: one pure rule per metric kind, from a few
// figures of that kind's measurement to its findings, in a fixed order. The thresholds are shared;
// the words, and which findings a platform has at all, come from its text table.

#include "performance/PerformanceTexts.h"
#include "performance/PerformanceTypes.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace velmora::rules {

using Findings = QList<DiagnosticFinding>;
using Texts = PerformanceTexts;

Findings cpu(const Texts& t, int processCount, double loadPercent);
Findings memory(const Texts& t, const QString& pressure, quint64 totalGiB, double usage);
Findings startup(const Texts& t, int userLaunchAgents);
// `health` is full-charge ÷ design capacity; unknown health gives no health finding.
Findings battery(const Texts& t, int cycles, std::optional<double> health);
Findings network(const Texts& t, bool hasInterfaces, bool vpnActive);
// `freeBytes` is written as the platform's text asks: in GB with one decimal, or as a size.
Findings disk(const Texts& t, double usedFraction, qint64 freeBytes);
Findings thermal(const Texts& t, const QString& state);
Findings gpu(const Texts& t, bool hardwareApiSupported, const QString& model);
Findings cpuModel(const Texts& t, const QString& brand, int physicalCores);
Findings display(const Texts& t, const QList<std::pair<QString, bool>>& displays);
// `mediumKnown` false: a medium that could not be told (a virtual disk, an unreadable one) gives no
// rotational-drive finding.
Findings storage(const Texts& t, const QString& mediumType, const QString& smartStatus, const QString& driveName,
                 bool mediumKnown = true);
Findings ram(const Texts& t, quint64 totalGiB, const QString& memoryType, const QString& speed);
Findings bluetooth(const Texts& t, bool poweredOn, int connectedCount);
// `reportNoControllers` false: a machine without a USB bus is a fact, not a finding.
Findings usb(const Texts& t, int deviceCount, int controllerCount, bool reportNoControllers = true);

} // namespace velmora::rules
