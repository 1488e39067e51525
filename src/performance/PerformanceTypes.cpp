/*
 * Gives each metric kind and status the fixed case names, icons and colour names the screens show,
 * and reads a kind's texts from a platform table. Kinds are found by searching their table, while
 * statuses are found by indexing theirs with the enum value. It also builds findings with fresh
 * ids, ranks a list of findings by severity, and turns a kind's exact title into its three
 * reference texts.
 */
#include "performance/PerformanceTypes.h"

namespace velmora {

namespace {

// One row per kind: its case name in code and its icon name.
struct TypeTexts {
    PerformanceType type;
    const char16_t* caseName;
    const char16_t* icon;
};

constexpr std::array<TypeTexts, 14> kTypeTexts{{
    {PerformanceType::cpuOptimize, u"cpuOptimize", u"cpu"},
    {PerformanceType::memoryClean, u"memoryClean", u"memorychip"},
    {PerformanceType::startupOptimize, u"startupOptimize", u"power"},
    {PerformanceType::batteryHealth, u"batteryHealth", u"battery.100"},
    {PerformanceType::networkSpeed, u"networkSpeed", u"wifi"},
    {PerformanceType::diskIO, u"diskIO", u"internaldrive"},
    {PerformanceType::temperatureMonitor, u"temperatureMonitor", u"thermometer"},
    {PerformanceType::gpuInfo, u"gpuInfo", u"display"},
    {PerformanceType::cpuModel, u"cpuModel", u"cpu.fill"},
    {PerformanceType::displayInfo, u"displayInfo", u"rectangle.on.rectangle"},
    {PerformanceType::storageType, u"storageType", u"externaldrive.fill"},
    {PerformanceType::ramSpecs, u"ramSpecs", u"memorychip.fill"},
    {PerformanceType::bluetoothInfo, u"bluetoothInfo", u"wave.3.right"},
    {PerformanceType::usbPorts, u"usbPorts", u"cable.connector"},
}};

// Linear search over the fourteen rows; a kind without a row falls back to the first row,
// cpuOptimize's names.
const TypeTexts& textsOf(PerformanceType type)
{
    for (const auto& t : kTypeTexts)
        if (t.type == type)
            return t;
    return kTypeTexts[0];
}

struct StatusLook {
    MetricStatus status;
    const char16_t* caseName;
    const char16_t* label;
    const char16_t* icon;
    const char16_t* color;
};

// lookOf indexes this array by MetricStatus value, so the rows must stay in enum order: analyzing
// at 0 through poor at 4.
constexpr std::array<StatusLook, 5> kStatusLooks{{
    {MetricStatus::analyzing, u"analyzing", u"Analyzing...", u"arrow.trianglehead.2.clockwise.rotate.90", u"blue"},
    {MetricStatus::excellent, u"excellent", u"Excellent", u"star.fill", u"green"},
    {MetricStatus::good, u"good", u"Good", u"checkmark.circle.fill", u"mint"},
    {MetricStatus::fair, u"fair", u"Fair", u"exclamationmark.circle.fill", u"orange"},
    {MetricStatus::poor, u"poor", u"Poor", u"xmark.circle.fill", u"red"},
}};

// No bounds check: the status must be one of the five declared values.
const StatusLook& lookOf(MetricStatus status)
{
    return kStatusLooks[static_cast<std::size_t>(status)];
}

// Empty for the id of a metric not measured yet.
QString idTextOf(const QUuid& id) { return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces); }

} // namespace

// The title is the kind's raw value in kPerformanceTypeCases, for example "CPU Usage" for
// cpuOptimize.
QString titleOf(PerformanceType type) { return rawValueOf(kPerformanceTypeCases, type); }

std::optional<PerformanceType> performanceTypeFromTitle(QStringView title)
{
    return fromRawValue(kPerformanceTypeCases, title);
}

QString caseNameOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).caseName); }

// Exact, case-sensitive match: "cpuOptimize" gives the kind, "cpuoptimize" gives nullopt.
std::optional<PerformanceType> performanceTypeFromCaseName(QStringView name)
{
    for (const auto& t : kTypeTexts)
        if (name == QStringView(t.caseName))
            return t.type;
    return std::nullopt;
}

QString iconOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).icon); }
// Indexes the table's kinds array by enum value, so every platform table must list its fourteen
// entries in PerformanceType order.
const KindTexts& kindTextsOf(PerformanceType type, const PerformanceTexts& texts)
{
    return texts.kinds[static_cast<std::size_t>(type)];
}

QString subtitleOf(PerformanceType type) { return kindTextsOf(type, platformPerformanceTexts()).subtitle; }
QString measuringTextOf(PerformanceType type) { return kindTextsOf(type, platformPerformanceTexts()).measuring; }
QString impactTextOf(PerformanceType type) { return kindTextsOf(type, platformPerformanceTexts()).impact; }

QString labelOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).label); }
QString iconOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).icon); }
QString colorNameOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).color); }
QString caseNameOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).caseName); }

QString rawValueOf(DiagnosticSeverity severity) { return rawValueOf(kDiagnosticSeverityCases, severity); }

// The info case breaks to the shared return below, which also covers any value outside the three
// enumerators.
QString iconOf(DiagnosticSeverity severity)
{
    switch (severity) {
    case DiagnosticSeverity::critical: return QStringLiteral("exclamationmark.triangle.fill");
    case DiagnosticSeverity::warning: return QStringLiteral("exclamationmark.circle.fill");
    case DiagnosticSeverity::info: break;
    }
    return QStringLiteral("info.circle.fill");
}

QString colorNameOf(DiagnosticSeverity severity)
{
    switch (severity) {
    case DiagnosticSeverity::critical: return QStringLiteral("red");
    case DiagnosticSeverity::warning: return QStringLiteral("orange");
    case DiagnosticSeverity::info: break;
    }
    return QStringLiteral("blue");
}

QString DiagnosticFinding::idText() const { return idTextOf(id); }

QString PerformanceMetric::idText() const { return idTextOf(id); }

// The same tip from the build's table for every metric, whatever its kind or canOptimize.
QString PerformanceMetric::optimizeTip() const { return platformPerformanceTexts().optimizeTip; }

// QMap iterates in ascending key order, so the rows come out sorted by key rather than in the
// order the collectors inserted them.
QList<MetricDetail> PerformanceMetric::pairs() const
{
    QList<MetricDetail> out;
    out.reserve(additionalDetails.size());
    for (auto it = additionalDetails.cbegin(); it != additionalDetails.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

// Each call creates a new random id, so two findings with identical texts still have distinct,
// non-empty id texts.
DiagnosticFinding makeFinding(DiagnosticSeverity severity, QString title, QString detail, QString aiPrompt)
{
    return DiagnosticFinding{QUuid::createUuid(), severity, std::move(title), std::move(detail), std::move(aiPrompt)};
}

// Returns at the first critical finding without reading the rest; for example [warning, info,
// critical] gives critical, [info, warning] gives warning.
DiagnosticSeverity highestSeverity(const QList<DiagnosticFinding>& findings)
{
    bool warning = false;
    for (const auto& f : findings) {
        if (f.severity == DiagnosticSeverity::critical)
            return DiagnosticSeverity::critical;
        warning = warning || f.severity == DiagnosticSeverity::warning;
    }
    return warning ? DiagnosticSeverity::warning : DiagnosticSeverity::info;
}

// "Network" yields networkSpeed's texts from `texts`; "network" or any other text yields nullopt.
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title, const PerformanceTexts& texts)
{
    const auto type = performanceTypeFromTitle(title);
    if (!type)
        return std::nullopt;
    const KindTexts& k = kindTextsOf(*type, texts);
    return QMap<QString, QString>{
        {QStringLiteral("importance"), k.importance},
        {QStringLiteral("commonIssues"), k.commonIssues},
        {QStringLiteral("ourSolution"), k.ourSolution},
    };
}

// Same lookup against the build's own table.
std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title)
{
    return referenceTextsFor(title, platformPerformanceTexts());
}

} // namespace velmora
