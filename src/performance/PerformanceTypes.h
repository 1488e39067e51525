#pragma once

// The vocabulary of the Performance mode: the fourteen metric kinds with their descriptive texts,
// the rating of a metric, the measured metric as the screens show it, and diagnostic findings.

#include "core/RawValueEnum.h"
#include "performance/PerformanceTexts.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

namespace velmora {

// A meta-object namespace so QML knows the type: the screens pass the values they read from the
// view model's lists (QML cannot name lower-case values).
namespace PerformanceTypes {
Q_NAMESPACE
QML_ELEMENT
enum class PerformanceType {
    cpuOptimize,
    memoryClean,
    startupOptimize,
    batteryHealth,
    networkSpeed,
    diskIO,
    temperatureMonitor,
    gpuInfo,
    cpuModel,
    displayInfo,
    storageType,
    ramSpecs,
    bluetoothInfo,
    usbPorts,
};
Q_ENUM_NS(PerformanceType)
} // namespace PerformanceTypes
using PerformanceType = PerformanceTypes::PerformanceType;

inline constexpr std::array<RawCase<PerformanceType>, 14> kPerformanceTypeCases{{
    {PerformanceType::cpuOptimize, u"CPU Usage"},
    {PerformanceType::memoryClean, u"Memory Usage"},
    {PerformanceType::startupOptimize, u"Startup Info"},
    {PerformanceType::batteryHealth, u"Battery Health"},
    {PerformanceType::networkSpeed, u"Network"},
    {PerformanceType::diskIO, u"Disk I/O"},
    {PerformanceType::temperatureMonitor, u"Temperature"},
    {PerformanceType::gpuInfo, u"GPU Info"},
    {PerformanceType::cpuModel, u"CPU Model"},
    {PerformanceType::displayInfo, u"Display"},
    {PerformanceType::storageType, u"Storage Type"},
    {PerformanceType::ramSpecs, u"RAM Specs"},
    {PerformanceType::bluetoothInfo, u"Bluetooth"},
    {PerformanceType::usbPorts, u"USB & Ports"},
}};

inline constexpr std::array<PerformanceType, 14> kAllPerformanceTypes = allCasesOf(kPerformanceTypeCases);

QString titleOf(PerformanceType type);
std::optional<PerformanceType> performanceTypeFromTitle(QStringView title);
// The case name in code ("cpuOptimize"), accepted by the command line next to the title.
QString caseNameOf(PerformanceType type);
std::optional<PerformanceType> performanceTypeFromCaseName(QStringView name);
QString iconOf(PerformanceType type);
// The texts of a kind in a given platform's table; the functions below read the build's own.
const KindTexts& kindTextsOf(PerformanceType type, const PerformanceTexts& texts);
QString subtitleOf(PerformanceType type);
QString measuringTextOf(PerformanceType type);
QString impactTextOf(PerformanceType type);

enum class MetricStatus { analyzing, excellent, good, fair, poor };

QString labelOf(MetricStatus status);
QString iconOf(MetricStatus status);
// The name of the status colour in the window's theme ("blue", "green", "mint", "orange", "red").
QString colorNameOf(MetricStatus status);
// Lower-case case name ("excellent"), used in machine-readable output.
QString caseNameOf(MetricStatus status);

enum class DiagnosticSeverity { critical, warning, info };

inline constexpr std::array<RawCase<DiagnosticSeverity>, 3> kDiagnosticSeverityCases{{
    {DiagnosticSeverity::critical, u"Critical"},
    {DiagnosticSeverity::warning, u"Warning"},
    {DiagnosticSeverity::info, u"Info"},
}};

QString rawValueOf(DiagnosticSeverity severity);
QString iconOf(DiagnosticSeverity severity);
QString colorNameOf(DiagnosticSeverity severity);

struct DiagnosticFinding {
    QUuid id;
    DiagnosticSeverity severity = DiagnosticSeverity::info;
    QString title;
    QString detail;
    QString aiPrompt;
};

DiagnosticFinding makeFinding(DiagnosticSeverity severity, QString title, QString detail, QString aiPrompt);

// critical if any finding is critical, else warning if any is a warning, else info (also when empty).
DiagnosticSeverity highestSeverity(const QList<DiagnosticFinding>& findings);

struct PerformanceMetric {
    QUuid id;
    PerformanceType type = PerformanceType::cpuOptimize;
    MetricStatus status = MetricStatus::analyzing;
    QString currentValue;
    QString details;
    bool canOptimize = false;
    double percentageValue = 0.0;
    QMap<QString, QString> additionalDetails;
    QList<DiagnosticFinding> diagnostics;

    // Two metrics are the same metric when they are of the same kind.
    friend bool operator==(const PerformanceMetric& a, const PerformanceMetric& b) { return a.type == b.type; }
};

// The three reference texts of a kind, looked up by its exact title: keys "importance",
// "commonIssues" and "ourSolution". No texts for any other text.
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title);
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title, const PerformanceTexts& texts);

} // namespace velmora
