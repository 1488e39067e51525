#pragma once

// Every fact the performance collectors read about the machine, behind one port. The darwin
// adapter runs the macOS command lines and reads the macOS reports; the linux adapter reads this
// machine. A fact that cannot be read comes back as the documented default, never as a healthy
// value. Implementations keep no state between calls and may be called from any thread.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace velmora {

struct MemoryStatistics {
    quint64 usedBytes = 0;
    quint64 totalBytes = 0;
    QString pressure = QStringLiteral("Unknown"); // "Normal", "Moderate", "High", "Critical" or "Unknown"
};

struct VolumeCapacity {
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;
    qint64 usedBytes = 0;
};

struct PowerSourceInfo {
    double chargeFraction = 0.0; // charge level, 0 to 1
    bool isCharging = false;
    int cycleCount = 0;
    // Full-charge capacity ÷ design capacity; unknown when the design capacity cannot be read.
    std::optional<double> health;
    QString condition = QStringLiteral("Unknown"); // from health: "Good", "Fair", "Poor" or "Unknown"
};

struct NetworkInterfaceEntry {
    QString name;
    QString address;
    QString kind; // "Ethernet/Wi-Fi", "VPN" or "Other"
    friend bool operator==(const NetworkInterfaceEntry&, const NetworkInterfaceEntry&) = default;
};

struct CPUTopology {
    qint32 physicalCores = 0;
    int logicalCores = 0;
    double frequencyGHz = 0.0;
};

struct GraphicsAdapterInfo {
    QString model;
    QString vram;
    bool hardwareAcceleration = false; // the platform's hardware graphics API is available (Metal; a DRM render driver)
    QString driver;             // the kernel driver where the platform names one; empty otherwise
    friend bool operator==(const GraphicsAdapterInfo&, const GraphicsAdapterInfo&) = default;
};

struct DisplayDetails {
    QString name;
    QString resolution;
    bool isHighDensity = false; // Retina on macOS, HiDPI elsewhere
    QString refreshRate;
    bool densityKnown = true; // false when the panel's physical size is unknown: neither Retina nor not
    friend bool operator==(const DisplayDetails&, const DisplayDetails&) = default;
};

struct StorageDeviceInfo {
    QString mediumType = QStringLiteral("Unknown");
    QString name = QStringLiteral("Unknown");
    QString smartStatus = QStringLiteral("Unknown");
    friend bool operator==(const StorageDeviceInfo&, const StorageDeviceInfo&) = default;
};

struct MemoryModuleInfo {
    QString type;
    QString speed;
    QString modules;
    friend bool operator==(const MemoryModuleInfo&, const MemoryModuleInfo&) = default;
};

struct BluetoothControllerInfo {
    bool isPoweredOn = false;
    int connectedCount = 0;
    QString address = QStringLiteral("Unknown");
    // Set when the powered state is no fact to rate: "No adapter" (the machine has no controller)
    // or "Unknown" (it could not be read). Shown instead of On/Off, without findings.
    QString neutralState;
    friend bool operator==(const BluetoothControllerInfo&, const BluetoothControllerInfo&) = default;
};

struct USBTreeInfo {
    int deviceCount = 0;
    int controllerCount = 0;
    QString summary = QStringLiteral("No USB data");
    friend bool operator==(const USBTreeInfo&, const USBTreeInfo&) = default;
};

enum class ThermalState { nominal, fair, serious, critical, unknown };

// "42 minutes" below an hour, else "5h 7m"; whole seconds, integer divisions.
QString uptimeTextFromSeconds(qint64 seconds);

// Pressure from the wired-memory ratio: above 0.7 "Critical", above 0.5 "High", above 0.3 "Moderate",
// else "Normal".
QString memoryPressureForWiredRatio(double ratio);

// "Good" above 0.8, "Fair" above 0.5, else "Poor"; "Unknown" without a health figure.
QString batteryConditionFor(std::optional<double> health);

// Cumulative processor time since boot, in clock ticks of all processors together.
struct ProcessorTicks {
    quint64 busy = 0;
    quint64 total = 0;
};

// Cumulative bytes through the machine's network interfaces, loopback left out.
struct NetworkByteCounters {
    quint64 received = 0;
    quint64 sent = 0;
};

class SystemFacts {
public:
    virtual ~SystemFacts() = default;

    // Probes: each returns a record whose unreadable values already hold their defaults.
    virtual double readLoadRatio() = 0;           // one-minute load ÷ active processors, at most 1
    // The share of processor time spent busy, 0 to 1, as the platform measures CPU use: where it
    // has no measure of its own, the load ratio. Nothing when it cannot be read.
    virtual std::optional<double> readProcessorUse() { return readLoadRatio(); }
    // The one-minute load average itself, not capped; nothing where the platform shows
    // processors × ratio instead.
    virtual std::optional<double> oneMinuteLoad() { return std::nullopt; }
    // "x86_64 (AMD)"-style machine and CPU vendor; empty where the collector derives it from the brand.
    virtual QString architectureText() { return {}; }
    virtual int activeProcessorCount() = 0;
    virtual quint64 physicalMemoryBytes() = 0;   // installed memory, not what the kernel keeps for itself
    virtual MemoryStatistics readMemoryStatistics() = 0;
    virtual VolumeCapacity readHomeVolumeCapacity() = 0;
    virtual PowerSourceInfo readPowerSource() = 0;
    virtual QList<NetworkInterfaceEntry> listNetworkInterfaces() = 0;
    virtual int countUserLaunchAgents() = 0;
    virtual int countSystemLaunchAgents() = 0;
    virtual int countSystemLaunchDaemons() = 0;
    virtual int countProcesses() = 0;             // -1 when unknown
    virtual QString osVersionText() = 0;
    virtual QString uptimeText() = 0;
    virtual ThermalState thermalState() = 0;
    virtual QString readCPUBrand() = 0;
    virtual CPUTopology readCPUTopology() = 0;
    virtual QList<GraphicsAdapterInfo> readGraphicsAdapters() = 0;
    virtual QList<DisplayDetails> readDisplays() = 0;
    virtual StorageDeviceInfo readStorageDevice() = 0;
    virtual MemoryModuleInfo readMemoryModules() = 0;
    virtual BluetoothControllerInfo readBluetoothController() = 0;
    virtual USBTreeInfo readUSBTree() = 0;

    // Texts the collectors show as read (untrimmed; empty when unknown).
    virtual QString topCPUProcesses() = 0;
    virtual QString topMemoryProcesses() = 0;
    virtual QString fiveMinuteLoad() = 0;
    virtual QString swapUsedMB() = 0;
    virtual QString batteryConditionText() = 0;
    virtual QString batteryMaxCapacity() = 0;     // mAh
    virtual QString batteryDesignCapacity() = 0;  // mAh
    virtual QString dnsServers() = 0;             // comma-separated
    virtual QString defaultGateway() = 0;
    // The volume holding the home folder: its name, file system and device.
    virtual QString homeVolumeName() = 0;
    virtual QString homeVolumeFormat() = 0;
    virtual QString homeVolumeDevice() = 0;
    virtual QString l2CacheSize() = 0;            // bytes as decimal text, or other text as read
    virtual QString l3CacheSize() = 0;
    virtual QString storageProtocol() = 0;
    virtual QString bluetoothFirmware() = 0;
    virtual QString usbSpeeds() = 0;

    // Counters for the live graphs, read once a second: cheap reads, nothing when unknown.
    virtual std::optional<ProcessorTicks> readProcessorTicks() { return std::nullopt; }
    virtual std::optional<NetworkByteCounters> readNetworkByteCounters() { return std::nullopt; }
};

// The facts of the machine this program was built for, with a command runner of their own; the
// build links one platform's adapter (linux/ or darwin/).
std::shared_ptr<SystemFacts> makeMachineSystemFacts();

} // namespace velmora
