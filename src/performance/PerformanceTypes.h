#pragma once

// The vocabulary of the Performance mode: the fourteen metric kinds with their descriptive texts,
// the rating of a metric, the measured metric as the screens show it, and diagnostic findings.
// The metric, its detail lines and its findings are QML value types: their properties are what
// the screens read, under the names the screens use.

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
    Q_GADGET
    QML_VALUE_TYPE(diagnosticFinding)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString severity READ severityText CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString detail MEMBER detail CONSTANT)
    Q_PROPERTY(QString aiPrompt MEMBER aiPrompt CONSTANT)

public:
    QUuid id;
    DiagnosticSeverity severity = DiagnosticSeverity::info;
    QString title;
    QString detail;
    QString aiPrompt;

    QString idText() const;
    QString severityText() const { return rawValueOf(severity); }
    QString icon() const { return iconOf(severity); }
    QString color() const { return colorNameOf(severity); }
};

DiagnosticFinding makeFinding(DiagnosticSeverity severity, QString title, QString detail, QString aiPrompt);

// critical if any finding is critical, else warning if any is a warning, else info (also when empty).
DiagnosticSeverity highestSeverity(const QList<DiagnosticFinding>& findings);

// One line of a metric's detail table.
struct MetricDetail {
    Q_GADGET
    QML_VALUE_TYPE(metricDetail)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)

public:
    QString key;
    QString value;
};

struct PerformanceMetric {
    Q_GADGET
    QML_VALUE_TYPE(performanceMetric)
    // False for the stand-in the view model hands out for a kind it holds no metric of (no id).
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    Q_PROPERTY(QString metricId READ idText CONSTANT)
    Q_PROPERTY(QString type READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString status READ statusName CONSTANT)
    Q_PROPERTY(QString statusLabel READ statusLabel CONSTANT)
    Q_PROPERTY(QString statusIcon READ statusIcon CONSTANT)
    Q_PROPERTY(QString statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QString currentValue MEMBER currentValue CONSTANT)
    Q_PROPERTY(QString details MEMBER details CONSTANT)
    Q_PROPERTY(bool canOptimize MEMBER canOptimize CONSTANT)
    Q_PROPERTY(QString optimizeTip READ optimizeTip CONSTANT)
    Q_PROPERTY(double percentageValue MEMBER percentageValue CONSTANT)
    // additionalDetails in key order.
    Q_PROPERTY(QList<velmora::MetricDetail> pairs READ pairs CONSTANT)
    Q_PROPERTY(QList<velmora::DiagnosticFinding> diagnostics MEMBER diagnostics CONSTANT)
    Q_PROPERTY(QString highestSeverityIcon READ highestSeverityIcon CONSTANT)
    Q_PROPERTY(QString highestSeverityColor READ highestSeverityColor CONSTANT)

public:
    QUuid id;
    PerformanceType type = PerformanceType::cpuOptimize;
    MetricStatus status = MetricStatus::analyzing;
    QString currentValue;
    QString details;
    bool canOptimize = false;
    double percentageValue = 0.0;
    QMap<QString, QString> additionalDetails;
    QList<DiagnosticFinding> diagnostics;

    bool isValid() const { return !id.isNull(); }
    QString idText() const;
    QString title() const { return titleOf(type); }
    QString icon() const { return iconOf(type); }
    QString subtitle() const { return subtitleOf(type); }
    QString statusName() const { return caseNameOf(status); }
    QString statusLabel() const { return labelOf(status); }
    QString statusIcon() const { return iconOf(status); }
    QString statusColor() const { return colorNameOf(status); }
    QString optimizeTip() const;
    QList<MetricDetail> pairs() const;
    QString highestSeverityIcon() const { return iconOf(highestSeverity(diagnostics)); }
    QString highestSeverityColor() const { return colorNameOf(highestSeverity(diagnostics)); }

    // Two metrics are the same metric when they are of the same kind. QVariant compares by this
    // too, so a QML property declared with this type would take a new reading for no change.
    friend bool operator==(const PerformanceMetric& a, const PerformanceMetric& b) { return a.type == b.type; }
};

// The three reference texts of a kind, looked up by its exact title: keys "importance",
// "commonIssues" and "ourSolution". No texts for any other text.
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title);
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title, const PerformanceTexts& texts);

} // namespace velmora
