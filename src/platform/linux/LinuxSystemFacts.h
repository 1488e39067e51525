#pragma once

// This machine's facts for the performance collectors, read from /proc and /sys (and a few
// standard commands). Every path is taken under a root prefix so tests can point the adapter at a
// small fixture tree; a file that is missing, empty or holds garbage counts as missing.

#include "platform/CommandRunner.h"
#include "platform/SystemFacts.h"
#include "platform/linux/LinuxFiles.h"

#include <QMap>
#include <chrono>

namespace velmora {

class LinuxSystemFacts final : public SystemFacts {
public:
    // `root` prefixes every /proc, /sys and /etc path; `home` is the user's home folder.
    LinuxSystemFacts(CommandRunner& runner, QString root = QStringLiteral("/"), QString home = QString());

    double readLoadRatio() override;
    // The busy share of /proc/stat over a short window (see setProcessorWindow).
    std::optional<double> readProcessorUse() override;
    std::optional<double> oneMinuteLoad() override;
    QString architectureText() override;
    int activeProcessorCount() override;
    quint64 physicalMemoryBytes() override;
    MemoryStatistics readMemoryStatistics() override;
    VolumeCapacity readHomeVolumeCapacity() override;
    PowerSourceInfo readPowerSource() override;
    QList<NetworkInterfaceEntry> listNetworkInterfaces() override;
    int countUserLaunchAgents() override;
    int countSystemLaunchAgents() override;
    int countSystemLaunchDaemons() override;
    int countProcesses() override;
    QString osVersionText() override;
    QString uptimeText() override;
    ThermalState thermalState() override;
    QString readCPUBrand() override;
    CPUTopology readCPUTopology() override;
    QList<GraphicsAdapterInfo> readGraphicsAdapters() override;
    QList<DisplayDetails> readDisplays() override;
    StorageDeviceInfo readStorageDevice() override;
    MemoryModuleInfo readMemoryModules() override;
    BluetoothControllerInfo readBluetoothController() override;
    USBTreeInfo readUSBTree() override;

    QString topCPUProcesses() override;
    QString topMemoryProcesses() override;
    QString fiveMinuteLoad() override;
    QString swapUsedMB() override;
    QString batteryConditionText() override;
    QString batteryMaxCapacity() override;
    QString batteryDesignCapacity() override;
    QString dnsServers() override;
    QString defaultGateway() override;
    QString homeVolumeName() override;
    QString homeVolumeFormat() override;
    QString homeVolumeDevice() override;
    QString l2CacheSize() override;
    QString l3CacheSize() override;
    QString storageProtocol() override;
    QString bluetoothFirmware() override;
    QString usbSpeeds() override;

    // How long readProcessorUse watches the processors; tests on fixture trees set 0.
    void setProcessorWindow(std::chrono::milliseconds window) { m_processorWindow = window; }

    // LinuxLiveCounters.cpp
    std::optional<ProcessorTicks> readProcessorTicks() override;
    std::optional<NetworkByteCounters> readNetworkByteCounters() override;

private:
    QStringList entries(const QString& folder, const QStringList& filters = {}) const;
    QMap<QString, qint64> meminfoKiB() const;
    QMap<QString, QString> cpuinfo() const; // the first processor's block
    QString primaryBlockDevice() const;
    QString cacheSizeOfLevel(int level) const;
    QString topProcesses(bool byMemory);
    bool isVirtualDisk(const QString& name, const QString& model) const;
    // Runs a tool with a time limit of its own (seconds).
    CommandOutput runLimited(const std::string& program, const std::vector<std::string>& args, int seconds);
    struct RootMount {
        QString source;
        QString fsType;
    };
    RootMount rootMount() const;
    RootMount homeMount() const; // the mount holding the home folder

    CommandRunner& m_runner;
    LinuxFiles m_files;
    QString m_home;
    std::chrono::milliseconds m_processorWindow{500};
};

// Interface kinds by name prefix on this platform: en/eth/wl → "Ethernet/Wi-Fi";
// tun/wg/tap/ppp/utun → "VPN"; else "Other".
QString linuxInterfaceKind(const QString& name);
// "Memory Device" blocks of `dmidecode -t memory` to a module record; nothing when none is installed.
std::optional<MemoryModuleInfo> parseDmidecodeMemory(const QString& output);
// The monitor name of an EDID block (descriptor 0xFC), empty when absent.
QString edidMonitorName(const QByteArray& edid);
// The first "cpu " line of /proc/stat; busy is everything but idle and iowait.
std::optional<ProcessorTicks> parseProcStatTicks(const QByteArray& procStat);
// Memory pressure from /proc/pressure/memory (10-second averages of the share of time tasks
// stalled on memory): full ≥ 10% "Critical"; full ≥ 2% or some ≥ 20% "High"; some ≥ 5% "Moderate";
// else "Normal". Nothing when neither line can be read.
std::optional<QString> memoryPressureFromStalls(const QString& psi);
// The busy share of processor time between two readings; nothing when no time passed between them.
std::optional<double> busyShareBetween(const ProcessorTicks& earlier, const ProcessorTicks& later);
// Installed memory as lsmem counts it: online blocks of /sys/devices/system/memory × block size.
// `blockSizeHex` is block_size_bytes as read (hexadecimal); nothing when it does not parse.
std::optional<quint64> installedMemoryFromBlocks(const QString& blockSizeHex, int onlineBlocks);
// MemTotal (what the kernel keeps back is missing from it) rounded up to whole gibibytes.
quint64 roundedUpToGiB(quint64 bytes);
// The longest mount point of /proc/self/mountinfo that holds `path`: its source and type.
struct MountEntry {
    QString mountPoint;
    QString source;
    QString fsType;
};
std::optional<MountEntry> mountHolding(const QString& mountinfo, const QString& path);
// /proc/net/dev summed over every interface but "lo".
std::optional<NetworkByteCounters> parseProcNetDev(const QByteArray& procNetDev);

// The preferred mode and the image size of an EDID block (sizes 0 when the block gives none);
// nothing when it is no EDID block.
struct EdidGeometry {
    int widthPixels = 0, heightPixels = 0;
    int widthMm = 0, heightMm = 0;
};
std::optional<EdidGeometry> edidGeometry(const QByteArray& edid);
// Pixels per inch along the diagonal; nothing when the size is unknown or only an aspect ratio.
std::optional<double> edidPixelsPerInch(const EdidGeometry& geometry, int widthPixels, int heightPixels);
// From this density on a display counts as Retina (HiDPI).
inline constexpr double kHiDpiPixelsPerInch = 192.0;

} // namespace velmora
