#include "performance/PerformanceTypes.h"

namespace velmora {

namespace {

struct TypeTexts {
    PerformanceType type;
    const char16_t* caseName;
    const char16_t* icon;
    const char16_t* subtitle;
    const char16_t* measuring;
    const char16_t* impact;
};

constexpr std::array<TypeTexts, 14> kTypeTexts{{
    {PerformanceType::cpuOptimize, u"cpuOptimize", u"cpu",
     u"Real-time CPU load across cores",
     u"We read the 1-minute load average via getloadavg() and divide by active processor count to calculate real-time CPU utilisation. We also enumerate all running processes with 'ps -A'.",
     u"High CPU load delays every task on the system — UI animations stutter, app launches slow, and background tasks compete for time slices. Above 85%, the system scheduler starts dropping work entirely."},
    {PerformanceType::memoryClean, u"memoryClean", u"memorychip",
     u"RAM usage and memory pressure",
     u"We query the Mach VM subsystem (host_statistics64) for wired, active, inactive, and free page counts. Memory pressure is derived from the wired-page ratio against total physical RAM.",
     u"When physical RAM is exhausted, macOS compresses memory (swap). Compressed memory reads/writes are ~10× slower than DRAM. Critical pressure means even moving the mouse may lag."},
    {PerformanceType::startupOptimize, u"startupOptimize", u"power",
     u"Boot time and login items",
     u"We count .plist files in ~/Library/LaunchAgents — each represents a background agent that auto-starts at login and runs continuously, consuming CPU and RAM.",
     u"Each launch agent runs a background process from the moment you log in. 15+ agents can add 10–30 seconds to boot time and keep consuming CPU and RAM even when you're not using the associated app."},
    {PerformanceType::batteryHealth, u"batteryHealth", u"battery.100",
     u"Battery capacity and cycle count",
     u"We read current and maximum capacity from IOPSCopyPowerSourcesInfo and poll the AppleSmartBattery IORegistry entry for CycleCount, MaxCapacity and DesignCapacity. Health is calculated as full-charge ÷ design capacity.",
     u"A battery below 80% capacity delivers fewer hours per charge. Below 50%, sudden shutdowns can occur under load. Swollen batteries can physically damage the trackpad, keyboard, and logic board."},
    {PerformanceType::networkSpeed, u"networkSpeed", u"wifi",
     u"Active network interfaces",
     u"We enumerate all active network interfaces via getifaddrs(), filtering for IPv4 addresses excluding loopback. VPN (utun) interfaces are detected and flagged separately.",
     u"No active interfaces means no internet. VPN interfaces add encryption overhead — typically 5–20% throughput reduction. Misconfigured DNS or duplicate gateways can cause intermittent dropouts."},
    {PerformanceType::diskIO, u"diskIO", u"internaldrive",
     u"Disk read/write statistics",
     u"We read volumeTotalCapacity and volumeAvailableCapacity via NSURL resource values for the home volume. Free space below 15% triggers warnings as macOS requires headroom for virtual memory.",
     u"macOS uses free disk space as swap (virtual memory). Below 10 GB free, VM paging degrades severely. Below 5 GB, the system may refuse to open apps or save files entirely."},
    {PerformanceType::temperatureMonitor, u"temperatureMonitor", u"thermometer",
     u"System thermal state",
     u"We read ProcessInfo.thermalState — the kernel's own thermal assessment. States range from Nominal (cool) through Fair, Serious, and Critical, at which point CPU throttling activates automatically.",
     u"In Critical thermal state, the CPU clock is forcibly reduced by 30–70% to prevent hardware damage. Sustained high temperatures accelerate solder fatigue and reduce long-term CPU/GPU lifespan."},
    {PerformanceType::gpuInfo, u"gpuInfo", u"display",
     u"GPU model, VRAM and Metal support",
     u"We parse 'system_profiler SPDisplaysDataType -json' to extract GPU model, VRAM, and Metal API support status. Metal is required by all modern macOS graphics APIs.",
     u"Without Metal support, macOS falls back to software rendering for UI composition, video playback, and GPU compute — typically 5–20× slower. All macOS 12+ features require Metal."},
    {PerformanceType::cpuModel, u"cpuModel", u"cpu.fill",
     u"Processor model, cores and speed",
     u"We read the machdep.cpu.brand_string sysctl for the full CPU model string, hw.physicalcpu for core count, and hw.cpufrequency for base clock speed (Intel; Apple Silicon omits frequency).",
     u"Fewer physical cores means less parallelism for compilation, video export, and multi-app use. Intel Macs also run Rosetta 2 for Apple Silicon apps, adding a small translation overhead."},
    {PerformanceType::displayInfo, u"displayInfo", u"rectangle.on.rectangle",
     u"Connected displays and resolution",
     u"We parse 'system_profiler SPDisplaysDataType -json', extracting display name, resolution, Retina status, and refresh rate from the spdisplays_ndrvs array for each connected GPU.",
     u"Each additional display requires the GPU to composite and push an extra framebuffer. At 4K@60Hz, each display adds ~1 GB/s of GPU memory bandwidth demand. Non-Retina displays render at 1:1 pixel mapping, disabling subpixel smoothing."},
    {PerformanceType::storageType, u"storageType", u"externaldrive.fill",
     u"Storage technology and health",
     u"We parse 'system_profiler SPStorageDataType -json' for the primary volume's medium type (SSD/HDD/Flash/NVMe), drive model, and SMART health status reported by the drive firmware.",
     u"SMART failures precede physical drive failure. A rotational HDD has ~100–200 MB/s peak throughput vs 3–7 GB/s for NVMe — the difference is felt on every app launch, file open, and system boot."},
    {PerformanceType::ramSpecs, u"ramSpecs", u"memorychip.fill",
     u"RAM type, speed and capacity",
     u"We parse 'system_profiler SPMemoryDataType -json' for DIMM type (DDR3/DDR4/LPDDR5/Unified), speed in MHz, and slot count. Apple Silicon Macs report unified memory instead of discrete DIMMs.",
     u"DDR3 at 1600 MHz has roughly half the bandwidth of DDR4 at 3200 MHz, and a fraction of Apple Unified Memory. Low RAM forces compression and swapping, degrading the entire system's responsiveness."},
    {PerformanceType::bluetoothInfo, u"bluetoothInfo", u"wave.3.right",
     u"Bluetooth state and paired devices",
     u"We parse 'system_profiler SPBluetoothDataType -json' for controller power state, MAC address, and the list of currently connected devices. Paired device count is read from the device_connected array.",
     u"Bluetooth and Wi-Fi share the 2.4 GHz band. Many paired devices increase background polling traffic. Interference from nearby devices or microwave ovens can cause audio dropouts and input lag."},
    {PerformanceType::usbPorts, u"usbPorts", u"cable.connector",
     u"USB bus devices and bandwidth",
     u"We parse 'system_profiler SPUSBDataType -json', recursively counting all USB devices across all host controllers. Device counts above 20 per bus can cause bandwidth contention and drop-outs.",
     u"USB 2.0 hubs share 480 Mb/s across all ports. Connecting multiple storage devices, cameras, and audio interfaces to one bus causes bandwidth starvation and possible data corruption."},
}};

struct ReferenceRow {
    const char16_t* title;
    const char16_t* importance;
    const char16_t* commonIssues;
    const char16_t* ourSolution;
};

constexpr std::array<ReferenceRow, 14> kReferenceRows{{
    {u"CPU Usage",
     u"Critical - high CPU usage slows down system",
     u"Background apps, runaway processes, malware",
     u"Use our Process Manager to identify and terminate high-CPU processes"},
    {u"Memory Usage",
     u"Critical - low memory causes slowdowns and crashes",
     u"Memory leaks, too many apps, browser tabs",
     u"Our Memory Optimizer can free up RAM and identify memory-hungry apps"},
    {u"Startup Info",
     u"Medium - affects boot time and system responsiveness",
     u"Too many launch agents, heavy startup apps",
     u"Use our Startup Optimizer to manage launch agents efficiently"},
    {u"Battery Health",
     u"High - affects portability and device longevity",
     u"High cycle count, degraded capacity, background drain",
     u"Our Battery Monitor tracks health and suggests power optimizations"},
    {u"Network",
     u"High - affects connectivity and download speeds",
     u"Slow WiFi, VPN issues, bandwidth congestion",
     u"Our Network Analyzer identifies connection issues"},
    {u"Disk I/O",
     u"Critical - affects overall system speed",
     u"Full disk, fragmentation, slow SSD/HDD",
     u"Use our Disk Optimizer and Smart Cleaner to free space"},
    {u"Temperature",
     u"High - overheating causes throttling and damage",
     u"Blocked vents, high CPU load, thermal paste degradation",
     u"Our Thermal Monitor alerts when temperatures are too high"},
    {u"GPU Info",
     u"High - GPU drives graphics, video, and compute workloads",
     u"Driver issues, high VRAM usage, thermal throttling",
     u"Our GPU Monitor tracks utilization and VRAM pressure in real time"},
    {u"CPU Model",
     u"Informational - identifies the processor powering your Mac",
     u"Older CPUs may bottleneck modern workloads",
     u"Use our Performance Advisor to see if an upgrade is recommended"},
    {u"Display",
     u"Medium - display health affects productivity and eye strain",
     u"Incorrect resolution, high refresh drain, colour profile issues",
     u"Our Display Optimizer recommends ideal settings for your screen"},
    {u"Storage Type",
     u"High - storage type directly impacts read/write speed",
     u"HDD fragmentation, SSD wear, low NVMe headroom",
     u"Our Disk Health tool monitors SSD wear and HDD fragmentation"},
    {u"RAM Specs",
     u"High - RAM speed and type affect system throughput",
     u"Low-frequency RAM, insufficient slots, mixed modules",
     u"Our Memory Advisor identifies upgrade opportunities"},
    {u"Bluetooth",
     u"Medium - affects wireless peripherals and audio quality",
     u"Interference, outdated firmware, too many paired devices",
     u"Our Bluetooth Manager lists all paired devices and signal quality"},
    {u"USB & Ports",
     u"Medium - port health affects peripherals and charging",
     u"Overloaded bus, slow USB-A devices, hub conflicts",
     u"Our Port Analyzer enumerates all USB devices and bandwidth usage"},
}};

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

constexpr std::array<StatusLook, 5> kStatusLooks{{
    {MetricStatus::analyzing, u"analyzing", u"Analyzing...", u"arrow.trianglehead.2.clockwise.rotate.90", u"blue"},
    {MetricStatus::excellent, u"excellent", u"Excellent", u"star.fill", u"green"},
    {MetricStatus::good, u"good", u"Good", u"checkmark.circle.fill", u"mint"},
    {MetricStatus::fair, u"fair", u"Fair", u"exclamationmark.circle.fill", u"orange"},
    {MetricStatus::poor, u"poor", u"Poor", u"xmark.circle.fill", u"red"},
}};

const StatusLook& lookOf(MetricStatus status)
{
    return kStatusLooks[static_cast<std::size_t>(status)];
}

} // namespace

QString titleOf(PerformanceType type) { return rawValueOf(kPerformanceTypeCases, type); }

std::optional<PerformanceType> performanceTypeFromTitle(QStringView title)
{
    return fromRawValue(kPerformanceTypeCases, title);
}

QString caseNameOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).caseName); }

std::optional<PerformanceType> performanceTypeFromCaseName(QStringView name)
{
    for (const auto& t : kTypeTexts)
        if (name == QStringView(t.caseName))
            return t.type;
    return std::nullopt;
}

QString iconOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).icon); }
QString subtitleOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).subtitle); }
QString measuringTextOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).measuring); }
QString impactTextOf(PerformanceType type) { return QString::fromUtf16(textsOf(type).impact); }

QString labelOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).label); }
QString iconOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).icon); }
QString colorNameOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).color); }
QString caseNameOf(MetricStatus status) { return QString::fromUtf16(lookOf(status).caseName); }

QString rawValueOf(DiagnosticSeverity severity) { return rawValueOf(kDiagnosticSeverityCases, severity); }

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

DiagnosticFinding makeFinding(DiagnosticSeverity severity, QString title, QString detail, QString aiPrompt)
{
    return DiagnosticFinding{QUuid::createUuid(), severity, std::move(title), std::move(detail), std::move(aiPrompt)};
}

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

std::optional<QMap<QString, QString>> referenceTextsFor(QStringView title)
{
    for (const auto& r : kReferenceRows) {
        if (title == QStringView(r.title)) {
            return QMap<QString, QString>{
                {QStringLiteral("importance"), QString::fromUtf16(r.importance)},
                {QStringLiteral("commonIssues"), QString::fromUtf16(r.commonIssues)},
                {QStringLiteral("ourSolution"), QString::fromUtf16(r.ourSolution)},
            };
        }
    }
    return std::nullopt;
}

} // namespace velmora
