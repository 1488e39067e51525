#include "performance/DiagnosticRules.h"

#include "performance/PerformanceSystemStats.h"

#include <QStringList>

namespace velmora::rules {

namespace {

using S = DiagnosticSeverity;
using Values = QList<std::pair<QString, QString>>;

// A percentage written as a whole number, truncated towards zero.
QString pct(double percent) { return QString::number(static_cast<long long>(percent)); }
QString num(long long n) { return QString::number(n); }

// Adds the platform's finding of `kind`, if the platform has one.
void add(Findings& out, const Texts& t, S severity, FindingKind kind, const Values& values = {})
{
    const FindingText& text = t.findings[static_cast<std::size_t>(kind)];
    if (text.title.isEmpty())
        return;
    out.append(makeFinding(severity, fillText(text.title, values), fillText(text.detail, values), fillText(text.aiPrompt, values)));
}

bool containsAny(const QString& lower, std::initializer_list<const char*> needles)
{
    for (const char* n : needles)
        if (lower.contains(QLatin1String(n)))
            return true;
    return false;
}

} // namespace

Findings cpu(const Texts& t, int processCount, double loadPercent)
{
    Findings out;
    const Values v{{"load", pct(loadPercent)}, {"processes", num(processCount)}};
    if (loadPercent >= 85)
        add(out, t, S::critical, FindingKind::cpuCritical, v);
    else if (loadPercent >= 60)
        add(out, t, S::warning, FindingKind::cpuHigh, v);
    if (processCount > 400)
        add(out, t, S::warning, FindingKind::manyProcesses, v);
    return out;
}

Findings memory(const Texts& t, const QString& pressure, quint64 totalGiB, double usage)
{
    Findings out;
    const Values v{{"used", pct(usage * 100)}, {"total", QString::number(totalGiB)}};
    if (pressure == QLatin1String("Critical"))
        add(out, t, S::critical, FindingKind::memoryCritical, v);
    else if (pressure == QLatin1String("High") || usage >= 0.9)
        add(out, t, S::warning, FindingKind::memoryHigh, v);
    if (totalGiB <= 7)
        add(out, t, S::info, FindingKind::lowTotalMemory, v);
    return out;
}

Findings startup(const Texts& t, int count)
{
    Findings out;
    const Values v{{"count", num(count)}};
    if (count >= 15)
        add(out, t, S::critical, FindingKind::startupCritical, v);
    else if (count >= 10)
        add(out, t, S::warning, FindingKind::startupMany, v);
    return out;
}

Findings battery(const Texts& t, int cycles, std::optional<double> health)
{
    Findings out;
    // A reported health of zero or less means the capacity figures are not usable at all.
    if (health && *health <= 0)
        return out;
    const Values v{{"health", health ? pct(*health * 100) : QString()}, {"cycles", num(cycles)}};
    if (health && *health < 0.5)
        add(out, t, S::critical, FindingKind::batteryCritical, v);
    else if (health && *health < 0.8)
        add(out, t, S::warning, FindingKind::batteryDegraded, v);
    if (cycles > 900)
        add(out, t, S::warning, FindingKind::batteryCycles, v);
    return out;
}

Findings network(const Texts& t, bool hasInterfaces, bool vpnActive)
{
    Findings out;
    if (!hasInterfaces)
        add(out, t, S::critical, FindingKind::noNetwork);
    if (vpnActive)
        add(out, t, S::info, FindingKind::vpnActive);
    return out;
}

Findings disk(const Texts& t, double usedFraction, qint64 freeBytes)
{
    Findings out;
    const double freeGiB = double(freeBytes) / double(qint64(1) << 30);
    const Values v{{"used", pct(usedFraction * 100)},
                   {"freeGB", QString::asprintf("%.1f", freeGiB)},
                   {"freeSize", formatByteSize(freeBytes)}};
    if (usedFraction >= 0.95)
        add(out, t, S::critical, FindingKind::diskFull, v);
    else if (usedFraction >= 0.85)
        add(out, t, S::warning, FindingKind::diskLow, v);
    return out;
}

Findings thermal(const Texts& t, const QString& state)
{
    Findings out;
    if (state == QLatin1String("Critical"))
        add(out, t, S::critical, FindingKind::thermalCritical);
    else if (state == QLatin1String("Warm"))
        add(out, t, S::warning, FindingKind::thermalWarm);
    return out;
}

Findings gpu(const Texts& t, bool hardwareApiSupported, const QString& model)
{
    Findings out;
    if (!hardwareApiSupported)
        add(out, t, S::warning, FindingKind::gpuNoHardwareApi, {{"model", model}});
    if (model.toLower().contains(QLatin1String("unknown")))
        add(out, t, S::info, FindingKind::gpuUnknown);
    return out;
}

Findings cpuModel(const Texts& t, const QString& brand, int physicalCores)
{
    Findings out;
    if (brand.toLower().contains(QLatin1String("intel")))
        add(out, t, S::info, FindingKind::cpuVendor, {{"brand", brand}});
    if (physicalCores <= 2)
        add(out, t, S::info, FindingKind::fewCores, {{"count", num(physicalCores)}});
    return out;
}

Findings display(const Texts& t, const QList<std::pair<QString, bool>>& displays)
{
    Findings out;
    QStringList lowDensity;
    for (const auto& [name, highDensity] : displays)
        if (!highDensity)
            lowDensity.append(name);
    if (!lowDensity.isEmpty())
        add(out, t, S::info, FindingKind::lowDensityDisplay, {{"names", lowDensity.join(QStringLiteral(", "))}});
    if (displays.size() > 2)
        add(out, t, S::info, FindingKind::manyDisplays, {{"count", num(displays.size())}});
    return out;
}

Findings storage(const Texts& t, const QString& mediumType, const QString& smartStatus, const QString& driveName, bool mediumKnown)
{
    Findings out;
    const QString smart = smartStatus.toLower();
    const Values v{{"drive", driveName}, {"smart", smartStatus}};
    if (containsAny(smart, {"fail", "error"})) {
        add(out, t, S::critical, FindingKind::smartFailure, v);
    } else if (containsAny(smart, {"verified", "ok"}) || smartStatus == QLatin1String("Not Available")) {
        // Confirmed healthy, or the drive does not report SMART at all.
    } else {
        add(out, t, S::warning, FindingKind::smartUnverified, v);
    }
    if (mediumKnown && !containsAny(mediumType.toLower(), {"solid", "ssd", "flash", "nvme"}))
        add(out, t, S::info, FindingKind::rotationalDrive, v);
    return out;
}

Findings ram(const Texts& t, quint64 totalGiB, const QString& memoryType, const QString& speed)
{
    Findings out;
    const Values v{{"total", QString::number(totalGiB)}, {"type", memoryType}, {"speed", speed}};
    if (totalGiB <= 7)
        add(out, t, S::warning, FindingKind::insufficientRam, v);
    if (memoryType.toLower().contains(QLatin1String("ddr3")))
        add(out, t, S::info, FindingKind::ddr3Ram, v);
    return out;
}

Findings bluetooth(const Texts& t, bool poweredOn, int connectedCount)
{
    Findings out;
    if (!poweredOn)
        add(out, t, S::info, FindingKind::bluetoothOff);
    if (connectedCount > 8)
        add(out, t, S::info, FindingKind::manyBluetooth, {{"count", num(connectedCount)}});
    return out;
}

Findings usb(const Texts& t, int deviceCount, int controllerCount, bool reportNoControllers)
{
    Findings out;
    if (deviceCount >= 21)
        add(out, t, S::warning, FindingKind::manyUsb, {{"devices", num(deviceCount)}, {"controllers", num(controllerCount)}});
    if (controllerCount == 0 && reportNoControllers)
        add(out, t, S::info, FindingKind::noUsbControllers);
    return out;
}

} // namespace velmora::rules
