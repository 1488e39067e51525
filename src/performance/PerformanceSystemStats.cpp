#include "performance/PerformanceSystemStats.h"

#include "performance/DiagnosticRules.h"

#include <QStringList>
#include <algorithm>

namespace velmora {

namespace {

QString num(long long n) { return QString::number(n); }
QString orNA(const QString& s) { return s.isEmpty() ? QStringLiteral("N/A") : s; }
QString f(const char* format, double v) { return QString::asprintf(format, v); }
QString fill(const QString& text, const QList<std::pair<QString, QString>>& values) { return fillText(text, values); }

bool containsAny(const QString& lower, std::initializer_list<const char*> needles)
{
    for (const char* n : needles)
        if (lower.contains(QLatin1String(n)))
            return true;
    return false;
}

// Whole gibibytes of installed memory; the kernel's usable total when the platform does not know it.
quint64 installedGiB(SystemFacts& facts, quint64 usableBytes)
{
    const quint64 installed = facts.physicalMemoryBytes();
    return (installed ? installed : usableBytes) >> 30;
}

MetricReading reading(PerformanceType type, MetricStatus status, QString value, QString details, double score, bool canOptimize,
                      QMap<QString, QString> pairs, QList<DiagnosticFinding> findings)
{
    return MetricReading{type, status, std::move(value), std::move(details), score, canOptimize, std::move(pairs), std::move(findings)};
}

} // namespace

QString formatByteSize(qint64 bytes)
{
    if (bytes >= (qint64(1) << 30))
        return QString::asprintf("%.2f GB", double(bytes) / double(qint64(1) << 30));
    if (bytes >= (qint64(1) << 20))
        return QString::asprintf("%.1f MB", double(bytes) / double(qint64(1) << 20));
    if (bytes >= 1024)
        return QString::asprintf("%.1f KB", double(bytes) / 1024.0);
    return QString::number(bytes) + QStringLiteral(" B");
}

void copyReadingInto(const MetricReading& reading, PerformanceMetric& metric)
{
    metric.status = reading.status;
    metric.currentValue = reading.currentValue;
    metric.details = reading.details;
    metric.percentageValue = reading.percentageValue;
    metric.canOptimize = reading.canOptimize;
    metric.additionalDetails = reading.additionalDetails;
    metric.diagnostics = reading.diagnostics;
}

MetricReading PerformanceSystemStats::collectMetric(PerformanceType type)
{
    switch (type) {
    case PerformanceType::cpuOptimize: return collectCPU();
    case PerformanceType::memoryClean: return collectMemory();
    case PerformanceType::startupOptimize: return collectStartup();
    case PerformanceType::batteryHealth: return collectBattery();
    case PerformanceType::networkSpeed: return collectNetwork();
    case PerformanceType::diskIO: return collectDisk();
    case PerformanceType::temperatureMonitor: return collectTemperature();
    case PerformanceType::gpuInfo: return collectGPU();
    case PerformanceType::cpuModel: return collectCPUModel();
    case PerformanceType::displayInfo: return collectDisplay();
    case PerformanceType::storageType: return collectStorage();
    case PerformanceType::ramSpecs: return collectRAM();
    case PerformanceType::bluetoothInfo: return collectBluetooth();
    case PerformanceType::usbPorts: return collectUSB();
    }
    return collectCPU();
}

MetricReading PerformanceSystemStats::collectCPU()
{
    const std::optional<double> use = m_facts.readProcessorUse();
    const double ratio = std::clamp(use.value_or(0.0), 0.0, 1.0);
    const double load = 100.0 * ratio;
    const int cores = m_facts.activeProcessorCount();
    const int processes = m_facts.countProcesses();
    const QString top = m_facts.topCPUProcesses().trimmed();
    const QString load5 = m_facts.fiveMinuteLoad().trimmed();
    // The percentage caps at 100; the load average itself is shown as the kernel reports it.
    const double load1 = m_facts.oneMinuteLoad().value_or(cores * m_facts.readLoadRatio());
    const MetricStatus status = load < 30 ? MetricStatus::excellent
                              : load < 60 ? MetricStatus::good
                              : load < 85 ? MetricStatus::fair
                                          : MetricStatus::poor;
    QMap<QString, QString> pairs{
        {"CPU Cores", num(cores)},
        {"Load Average (1m)", f("%.2f", load1)},
        {"Active Processes", num(processes)},
        {m_texts.osKey, m_facts.osVersionText()},
        {"Uptime", m_facts.uptimeText()},
        {"Load (5m avg)", load5},
    };
    if (!top.isEmpty())
        pairs.insert("Top CPU Processes", top.left(120));
    if (!use) {
        // Processor time that could not be read is no rating, high or low.
        return reading(PerformanceType::cpuOptimize, MetricStatus::fair, "Unknown", "CPU use could not be read", 0.5, false, pairs,
                       rules::cpu(m_texts, processes, 0));
    }
    const QString details = fill(m_texts.cpuDetails, {{"percent", f("%.1f", load)}, {"cores", num(cores)}});
    return reading(PerformanceType::cpuOptimize, status, fill(m_texts.cpuValue, {{"percent", f("%.0f", load)}}), details, 1.0 - ratio,
                   load > 60, pairs, rules::cpu(m_texts, processes, load));
}

MetricReading PerformanceSystemStats::collectMemory()
{
    const MemoryStatistics mem = m_facts.readMemoryStatistics();
    const double usage = mem.totalBytes ? double(mem.usedBytes) / double(mem.totalBytes) : 0.0;
    const QString swap = m_facts.swapUsedMB().trimmed();
    const QString top = m_facts.topMemoryProcesses().trimmed();
    const MetricStatus status = usage < 0.6 ? MetricStatus::excellent
                              : usage < 0.75 ? MetricStatus::good
                              : usage < 0.9 ? MetricStatus::fair
                                            : MetricStatus::poor;
    const qint64 total = static_cast<qint64>(mem.totalBytes);
    const qint64 used = static_cast<qint64>(mem.usedBytes);
    QMap<QString, QString> pairs{
        {"Total RAM", formatByteSize(total)},
        {"Used", formatByteSize(used)},
        {"Free", formatByteSize(mem.usedBytes > mem.totalBytes ? 0 : total - used)},
        {"Memory Pressure", mem.pressure},
        {"Usage %", f("%.1f%%", 100.0 * usage)},
        {"Swap Used (MB)", swap.isEmpty() ? QStringLiteral("N/A") : swap + QStringLiteral(" MB")},
    };
    if (!top.isEmpty())
        pairs.insert("Top RAM Processes", top.left(120));
    return reading(PerformanceType::memoryClean, status, formatByteSize(used) + " / " + formatByteSize(total),
                   "Memory pressure: " + mem.pressure + ". Using " + f("%.1f", 100.0 * usage) + "% of RAM", 1.0 - usage,
                   usage > 0.75, pairs, rules::memory(m_texts, mem.pressure, installedGiB(m_facts, mem.totalBytes), usage));
}

MetricReading PerformanceSystemStats::collectStartup()
{
    const int user = m_facts.countUserLaunchAgents();
    const int agents = m_facts.countSystemLaunchAgents();
    const int daemons = m_facts.countSystemLaunchDaemons();
    const MetricStatus status = user < 5 ? MetricStatus::excellent
                              : user < 10 ? MetricStatus::good
                              : user < 15 ? MetricStatus::fair
                                          : MetricStatus::poor;
    const QMap<QString, QString> pairs{
        {m_texts.startupUserKey, num(user)},
        {m_texts.startupSystemAgentsKey, num(agents)},
        {m_texts.startupSystemDaemonsKey, num(daemons)},
        {"Total Background Services", num(user + agents + daemons)},
        {"Uptime", m_facts.uptimeText()},
        {"Manage at", m_texts.startupManageAt},
    };
    return reading(PerformanceType::startupOptimize, status, fill(m_texts.startupValue, {{"count", num(user)}}),
                   fill(m_texts.startupDetails, {{"count", num(user)}}), std::max(0.0, 1.0 - user / 20.0), user > 8, pairs,
                   rules::startup(m_texts, user));
}

MetricReading PerformanceSystemStats::collectBattery()
{
    const PowerSourceInfo power = m_facts.readPowerSource();
    const bool present = power.cycleCount != 0 || power.chargeFraction != 0 || power.isCharging;
    if (!present) {
        return reading(PerformanceType::batteryHealth, MetricStatus::excellent, "N/A", m_texts.noBatteryDetails, 1.0, false,
                       {{"Status", m_texts.noBatteryStatus}}, {});
    }
    // Rated by health (full-charge ÷ design capacity); the charge level is only the headline.
    // Unknown health is never rated as healthy.
    const std::optional<double> health = power.health;
    MetricStatus status = MetricStatus::fair;
    if (health && *health > 0.8)
        status = MetricStatus::excellent;
    else if (health && *health > 0.5)
        status = MetricStatus::good;
    const QString condition = power.condition;
    const QString text = m_facts.batteryConditionText().trimmed();
    const QString max = m_facts.batteryMaxCapacity().trimmed();
    const QString design = m_facts.batteryDesignCapacity().trimmed();
    const QMap<QString, QString> pairs{
        {"Capacity", health ? f("%.0f%%", 100.0 * *health) : QStringLiteral("Unknown")},
        {"Cycle Count", num(power.cycleCount)},
        {"Health", condition},
        {"Charging", power.isCharging ? "Yes" : "No"},
        {"Condition", orNA(text)},
        {"Max Capacity (mAh)", orNA(max)},
        {"Design Capacity (mAh)", orNA(design)},
        {m_texts.cycleLimitKey, m_texts.cycleLimitValue},
    };
    const double charge = power.chargeFraction;
    return reading(PerformanceType::batteryHealth, status, f("%.0f%%", 100.0 * charge),
                   "Battery at " + f("%.0f", 100.0 * charge) + "% — " + condition + " (" + num(power.cycleCount) + " cycles)",
                   health ? std::clamp(*health, 0.0, 1.0) : 0.5, false, pairs, rules::battery(m_texts, power.cycleCount, health));
}

MetricReading PerformanceSystemStats::collectNetwork()
{
    const QList<NetworkInterfaceEntry> entries = m_facts.listNetworkInterfaces();
    const bool vpn = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.kind == QLatin1String("VPN"); });
    if (entries.isEmpty()) {
        return reading(PerformanceType::networkSpeed, MetricStatus::poor, "No connection", "No active network interfaces found", 0.0, false,
                       {{"Status", "Disconnected"}}, rules::network(m_texts, false, false));
    }
    const QString dns = m_facts.dnsServers().trimmed();
    const QString gateway = m_facts.defaultGateway().trimmed();
    QMap<QString, QString> pairs{
        {"Interface Count", num(entries.size())},
        {"VPN Active", vpn ? "Yes" : "No"},
        {"DNS Servers", orNA(dns)},
        {"Default Gateway", orNA(gateway)},
    };
    QStringList names;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        names.append(e.name);
        if (i < 4)
            pairs.insert("Interface " + num(i + 1), e.name + ": " + e.address + " (" + e.kind + ")");
    }
    return reading(PerformanceType::networkSpeed, MetricStatus::good, num(entries.size()) + " interface(s)",
                   "Active interfaces: " + names.join(", "), 0.8, false, pairs, rules::network(m_texts, true, vpn));
}

MetricReading PerformanceSystemStats::collectDisk()
{
    const VolumeCapacity v = m_facts.readHomeVolumeCapacity();
    // As `df` computes it: used ÷ (used + available to users). Blocks reserved for root count in
    // neither; where the platform reports used = total − available this is used ÷ total.
    const qint64 usable = v.usedBytes + v.availableBytes;
    const double fraction = v.totalBytes < 1 || usable < 1 ? 0.0 : double(v.usedBytes) / double(usable);
    const QString name = m_facts.homeVolumeName().trimmed();
    const QString format = m_facts.homeVolumeFormat().trimmed();
    const QString node = m_facts.homeVolumeDevice().trimmed();
    const MetricStatus status = fraction < 0.7                      ? MetricStatus::excellent
                              : fraction < 0.85                     ? MetricStatus::good
                              : fraction < m_texts.diskPoorFraction ? MetricStatus::fair
                                                                    : MetricStatus::poor;
    const double gib = double(qint64(1) << 30);
    const QMap<QString, QString> pairs{
        {"Total", formatByteSize(v.totalBytes)},
        {"Used", formatByteSize(v.usedBytes)},
        {"Free", formatByteSize(v.availableBytes)},
        {"Used %", f("%.1f%%", 100.0 * fraction)},
        {"Volume Name", name.isEmpty() ? m_texts.defaultVolumeName : name},
        {"File System", format.isEmpty() ? m_texts.defaultFileSystem : format},
        {"Device", orNA(node)},
        {"Recommended Free", "≥15% (" + f("%.0f", double(v.totalBytes) * 0.15 / gib) + " GB)"},
    };
    const QString details = QString::asprintf("%.1f%% disk used — ", 100.0 * fraction) + formatByteSize(v.availableBytes) + " free of "
                          + formatByteSize(v.totalBytes);
    return reading(PerformanceType::diskIO, status, formatByteSize(v.availableBytes) + " free", details, 1.0 - fraction, fraction > 0.8,
                   pairs, rules::disk(m_texts, fraction, v.availableBytes));
}

MetricReading PerformanceSystemStats::collectTemperature()
{
    QString state;
    switch (m_facts.thermalState()) {
    case ThermalState::nominal: state = QStringLiteral("Normal"); break;
    case ThermalState::fair: state = QStringLiteral("Fair"); break;
    case ThermalState::serious: state = QStringLiteral("Warm"); break;
    case ThermalState::critical: state = QStringLiteral("Critical"); break;
    case ThermalState::unknown: state = QStringLiteral("Unknown"); break;
    }
    MetricStatus status = MetricStatus::poor;
    double score = 0.2;
    if (state == u"Normal") {
        status = MetricStatus::excellent;
        score = 0.95;
    } else if (state == u"Fair") {
        status = MetricStatus::good;
        score = 0.7;
    } else if (state == u"Warm") {
        status = MetricStatus::fair;
        score = 0.45;
    }
    const bool neutral = neutralWhenUnread() && state == u"Unknown";
    if (neutral) {
        status = MetricStatus::fair;
        score = 0.5;
    }
    const bool throttling = state == u"Warm" || state == u"Critical";
    const std::optional<double> cpuUse = m_facts.readProcessorUse();
    const QMap<QString, QString> pairs{
        {"Thermal State", state},
        {"Source", m_texts.thermalSource},
        {m_texts.osKey, m_facts.osVersionText()},
        {m_texts.cpuLoadKey, cpuUse ? f("%.1f%%", 100.0 * *cpuUse) : QStringLiteral("Unknown")},
        {"Throttling Active", throttling ? "Yes ⚠️" : neutral ? "Unknown" : "No"},
        {"States", "Normal → Fair → Warm → Critical"},
    };
    return reading(PerformanceType::temperatureMonitor, status, state, "System thermal state: " + state, score, state != u"Normal" && !neutral, pairs,
                   rules::thermal(m_texts, state));
}

MetricReading PerformanceSystemStats::collectGPU()
{
    const QList<GraphicsAdapterInfo> adapters = m_facts.readGraphicsAdapters();
    if (adapters.isEmpty() && neutralWhenUnread()) {
        // A headless machine: a fact, not a graphics problem.
        return reading(PerformanceType::gpuInfo, MetricStatus::fair, m_texts.noAdapterValue, m_texts.noAdapterValue, 0.5, false,
                       {{"Status", m_texts.noAdapterValue}}, {});
    }
    if (adapters.isEmpty()) {
        return reading(PerformanceType::gpuInfo, MetricStatus::fair, "Unknown", "Could not read GPU info", 0.5, false,
                       {{"Status", "Not available"}}, rules::gpu(m_texts, false, "Unknown"));
    }
    QMap<QString, QString> pairs;
    for (qsizetype i = 0; i < adapters.size(); ++i) {
        const QString n = num(i + 1);
        pairs.insert("GPU " + n + " Model", adapters[i].model);
        pairs.insert("GPU " + n + " VRAM", adapters[i].vram);
        pairs.insert("GPU " + n + " " + m_texts.graphicsApiKey, adapters[i].hardwareAcceleration ? "Supported ✓" : "Not supported ✗");
        if (!adapters[i].driver.isEmpty())
            pairs.insert("GPU " + n + " Driver", adapters[i].driver);
    }
    pairs.insert("GPU Count", num(adapters.size()));
    const GraphicsAdapterInfo& primary = adapters.first();
    return reading(PerformanceType::gpuInfo, primary.hardwareAcceleration ? MetricStatus::excellent : MetricStatus::good, primary.model,
                   "Primary GPU: " + primary.model + " — VRAM: " + primary.vram, primary.hardwareAcceleration ? 0.95 : 0.7, false, pairs,
                   rules::gpu(m_texts, primary.hardwareAcceleration, primary.model));
}

MetricReading PerformanceSystemStats::collectCPUModel()
{
    const QString brand = m_facts.readCPUBrand();
    const CPUTopology topo = m_facts.readCPUTopology();
    const QString frequency = topo.frequencyGHz > 0 ? f("%.2f GHz", topo.frequencyGHz) : m_texts.unknownFrequency;
    // Where the platform rates by vendor, a brand naming it (or no brand at all) rates excellent.
    const QString vendor = m_texts.excellentCpuVendor;
    const bool apple = !vendor.isEmpty() && (brand.toLower().contains(vendor) || brand.isEmpty());
    const QString shown = brand.isEmpty() ? m_texts.emptyBrand : brand;
    const QString architecture = m_facts.architectureText().trimmed();
    auto cache = [](const QString& raw) {
        const QString out = raw.trimmed();
        if (out.isEmpty())
            return QStringLiteral("N/A");
        bool ok = false;
        const qint64 bytes = out.toLongLong(&ok);
        return ok ? QString::asprintf("%.1f MB", double(bytes) / double(1 << 20)) : out;
    };
    const QMap<QString, QString> pairs{
        {"Brand", shown},
        {"Physical Cores", num(topo.physicalCores)},
        {"Logical Cores (incl. HT)", num(topo.logicalCores)},
        {"Base Frequency", frequency},
        {"Architecture", architecture.isEmpty() ? (apple ? m_texts.vendorArchitecture : m_texts.otherArchitecture) : architecture},
        {"L2 Cache", cache(m_facts.l2CacheSize())},
        {"L3 Cache", cache(m_facts.l3CacheSize())},
    };
    const MetricStatus status = apple ? MetricStatus::excellent : topo.logicalCores >= 8 ? MetricStatus::good : MetricStatus::fair;
    return reading(PerformanceType::cpuModel, status, shown,
                   num(topo.physicalCores) + " physical / " + num(topo.logicalCores) + " logical cores — " + frequency, 0.85, false,
                   pairs, rules::cpuModel(m_texts, shown, topo.physicalCores));
}

MetricReading PerformanceSystemStats::collectDisplay()
{
    const QList<DisplayDetails> displays = m_facts.readDisplays();
    if (displays.isEmpty() && neutralWhenUnread()) {
        // The connectors were read; none has a monitor (a headless machine).
        return reading(PerformanceType::displayInfo, MetricStatus::fair, m_texts.noDisplayValue, m_texts.noDisplayValue, 0.5, false, {},
                       {});
    }
    if (displays.isEmpty())
        return reading(PerformanceType::displayInfo, MetricStatus::fair, "No display data", "Could not enumerate displays", 0.5, false, {}, {});
    QMap<QString, QString> pairs{{"Connected Displays", num(displays.size())}};
    QList<std::pair<QString, bool>> list;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const auto& d = displays[i];
        const QString n = num(i + 1);
        pairs.insert("Display " + n + " Name", d.name);
        pairs.insert("Display " + n + " Resolution", d.resolution);
        pairs.insert("Display " + n + " " + m_texts.densityKey, !d.densityKnown ? "Unknown" : d.isHighDensity ? "Yes ✓" : "No");
        pairs.insert("Display " + n + " Refresh", d.refreshRate);
        // A panel of unknown size is not reported as a low-density one.
        list.append({d.name, d.isHighDensity || !d.densityKnown});
    }
    const DisplayDetails& primary = displays.first();
    return reading(PerformanceType::displayInfo, primary.isHighDensity ? MetricStatus::excellent : MetricStatus::good,
                   num(displays.size()) + " display(s)", "Primary: " + primary.name + " — " + primary.resolution,
                   primary.isHighDensity ? 0.95 : 0.75, false, pairs, rules::display(m_texts, list));
}

MetricReading PerformanceSystemStats::collectStorage()
{
    const StorageDeviceInfo s = m_facts.readStorageDevice();
    const bool solid = containsAny(s.mediumType.toLower(), {"solid", "ssd", "nvme", "flash"});
    const QString smart = s.smartStatus.toLower();
    const bool smartOk = smart.contains(QLatin1String("verified")) || smart.contains(QLatin1String("ok"));
    const bool neutral = neutralWhenUnread();
    // Where unknown facts are neutral, a drive without SMART is not one that needs attention, and
    // only a medium known to spin is a hard disk ("Virtual disk" and "Unknown" are not).
    const bool smartAbsent = neutral && s.smartStatus == QLatin1String("Not Available");
    const bool rotational = !solid && (!neutral || containsAny(s.mediumType.toLower(), {"rotational", "hdd"}));
    MetricStatus status = MetricStatus::fair;
    double score = 0.5;
    if (solid) {
        status = smartOk ? MetricStatus::excellent : MetricStatus::good;
        score = smartOk ? 0.95 : 0.75;
    }
    const QString protocol = m_facts.storageProtocol().trimmed();
    const QMap<QString, QString> pairs{
        {"Drive Type", s.mediumType},
        {"Model", s.name},
        {"SMART Status", s.smartStatus},
        {"Technology", solid ? "Solid State (SSD/Flash/NVMe)" : rotational ? "Rotational HDD" : s.mediumType},
        {"Protocol", orNA(protocol)},
        {"SMART OK", smartOk ? "Yes ✓" : smartAbsent ? "Not Available" : "Needs attention ⚠️"},
    };
    return reading(PerformanceType::storageType, status, s.mediumType, "Storage: " + s.name + " — SMART: " + s.smartStatus, score,
                   !smartOk && !smartAbsent, pairs, rules::storage(m_texts, s.mediumType, s.smartStatus, s.name, solid || rotational));
}

MetricReading PerformanceSystemStats::collectRAM()
{
    const MemoryModuleInfo m = m_facts.readMemoryModules();
    const quint64 bytes = m_facts.physicalMemoryBytes();
    const quint64 gb = bytes >> 30;
    const QString type = m.type.toLower();
    QString bandwidth = QStringLiteral("N/A");
    if (type.contains(QLatin1String("lpddr5")) || type.contains(QLatin1String("unified")))
        bandwidth = m_texts.unifiedBandwidth;
    else if (type.contains(QLatin1String("ddr5")))
        bandwidth = QStringLiteral("~50–80 GB/s");
    else if (type.contains(QLatin1String("ddr4")))
        bandwidth = QStringLiteral("~25–50 GB/s");
    else if (type.contains(QLatin1String("ddr3")))
        bandwidth = QStringLiteral("~12–25 GB/s (older)");
    const QMap<QString, QString> pairs{
        {"Type", m.type},
        {"Speed", m.speed},
        {"Installed", QString::number(gb) + " GB"},
        {"Slots / Modules", m.modules},
        {"Est. Bandwidth", bandwidth},
        {"Recommended", "≥16 GB for modern workloads"},
        {"Upgradeable", type.contains(QLatin1String("unified")) ? "No (soldered)" : "Possibly (check model)"},
    };
    const MetricStatus status = bytes >= (quint64(1) << 34) ? MetricStatus::excellent
                              : bytes >= (quint64(1) << 33) ? MetricStatus::good
                                                            : MetricStatus::fair;
    const double score = status == MetricStatus::excellent ? 0.95 : status == MetricStatus::good ? 0.75 : 0.5;
    return reading(PerformanceType::ramSpecs, status, QString::number(gb) + " GB " + m.type,
                   "RAM: " + QString::number(gb) + " GB — Type: " + m.type + " — Speed: " + m.speed, score, bytes < (quint64(1) << 33),
                   pairs, rules::ram(m_texts, gb, m.type, m.speed));
}

MetricReading PerformanceSystemStats::collectBluetooth()
{
    const BluetoothControllerInfo bt = m_facts.readBluetoothController();
    const QString firmware = m_facts.bluetoothFirmware().trimmed();
    if (!bt.neutralState.isEmpty()) {
        // No controller, or a state that could not be read: a fact to show, nothing to rate.
        const QMap<QString, QString> pairs{
            {"State", bt.neutralState},
            {"Paired Devices", num(bt.connectedCount)},
            {"Controller Address", bt.address},
            {"Firmware / LMP", firmware.isEmpty() ? QStringLiteral("N/A") : firmware.left(60)},
            {"Recommended Max Paired", "≤8 devices"},
            {"Band", "2.4 GHz (shared with Wi-Fi)"},
        };
        return reading(PerformanceType::bluetoothInfo, MetricStatus::fair, bt.neutralState, "Bluetooth: " + bt.neutralState, 0.5, false,
                       pairs, {});
    }
    const QMap<QString, QString> pairs{
        {"State", bt.isPoweredOn ? "On ✓" : "Off"},
        {"Paired Devices", num(bt.connectedCount)},
        {"Controller Address", bt.address},
        {"Firmware / LMP", firmware.isEmpty() ? QStringLiteral("N/A") : firmware.left(60)},
        {"Recommended Max Paired", "≤8 devices"},
        {"Band", "2.4 GHz (shared with Wi-Fi)"},
    };
    MetricStatus status = MetricStatus::fair;
    double score = 0.4;
    QString value = QStringLiteral("Off");
    if (bt.isPoweredOn) {
        status = bt.connectedCount < 6 ? MetricStatus::excellent : MetricStatus::good;
        score = bt.connectedCount < 6 ? 0.9 : 0.7;
        value = num(bt.connectedCount) + " device(s)";
    }
    return reading(PerformanceType::bluetoothInfo, status, value,
                   QStringLiteral("Bluetooth ") + (bt.isPoweredOn ? "active" : "off") + " — " + num(bt.connectedCount) + " connected device(s)",
                   score, bt.connectedCount > 8, pairs, rules::bluetooth(m_texts, bt.isPoweredOn, bt.connectedCount));
}

MetricReading PerformanceSystemStats::collectUSB()
{
    const USBTreeInfo usb = m_facts.readUSBTree();
    const QString speeds = m_facts.usbSpeeds().trimmed();
    const QMap<QString, QString> pairs{
        {"USB Controllers", num(usb.controllerCount)},
        {"Total Devices", num(usb.deviceCount)},
        {"Summary", usb.summary},
        {"Detected Speeds", speeds.isEmpty() ? QStringLiteral("N/A") : speeds.left(80)},
        {"Max per Bus (USB 2.0)", "480 Mb/s shared"},
        {"Max per Port (USB 3.x)", "5–20 Gb/s dedicated"},
        {"Risk Threshold", ">20 devices may saturate bus"},
    };
    const MetricStatus status = usb.deviceCount < 10 ? MetricStatus::excellent
                              : usb.deviceCount < 20 ? MetricStatus::good
                                                     : MetricStatus::fair;
    const double score = status == MetricStatus::excellent ? 0.9 : status == MetricStatus::good ? 0.7 : 0.5;
    return reading(PerformanceType::usbPorts, status, usb.summary,
                   "USB: " + num(usb.controllerCount) + " controller(s) with " + num(usb.deviceCount) + " attached device(s)", score,
                   false, pairs, rules::usb(m_texts, usb.deviceCount, usb.controllerCount, !neutralWhenUnread()));
}

} // namespace velmora
