#pragma once

// This machine's facts for the performance collectors, read from /proc and /sys (and a few
// standard commands). Every path is taken under a root prefix so tests can point the adapter at a
// small fixture tree; a file that is missing, empty or holds garbage counts as missing.

#include "platform/CommandRunner.h"
#include "platform/SystemFacts.h"
#include "platform/linux/LinuxFiles.h"

#include <QMap>

namespace velmora {

class LinuxSystemFacts final : public SystemFacts {
public:
    // `root` prefixes every /proc, /sys and /etc path; `home` is the user's home folder.
    LinuxSystemFacts(CommandRunner& runner, QString root = QStringLiteral("/"), QString home = QString());

    PlatformLabels labels() const override;

    double readLoadRatio() override;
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
    QString rootVolumeName() override;
    QString rootVolumeFormat() override;
    QString rootVolumeDevice() override;
    QString l2CacheSize() override;
    QString l3CacheSize() override;
    QString storageProtocol() override;
    QString bluetoothFirmware() override;
    QString usbSpeeds() override;

private:
    QStringList entries(const QString& folder, const QStringList& filters = {}) const;
    QMap<QString, qint64> meminfoKiB() const;
    QString primaryBlockDevice() const;
    QString cacheSizeOfLevel(int level) const;
    QString topProcesses(bool byMemory);
    struct RootMount {
        QString source;
        QString fsType;
    };
    RootMount rootMount() const;

    CommandRunner& m_runner;
    LinuxFiles m_files;
    QString m_home;
};

// Interface kinds by name prefix on this platform: en/eth/wl → "Ethernet/Wi-Fi";
// tun/wg/tap/ppp/utun → "VPN"; else "Other".
QString linuxInterfaceKind(const QString& name);
// "Memory Device" blocks of `dmidecode -t memory` to a module record; nothing when none is installed.
std::optional<MemoryModuleInfo> parseDmidecodeMemory(const QString& output);
// The monitor name of an EDID block (descriptor 0xFC), empty when absent.
QString edidMonitorName(const QByteArray& edid);

} // namespace velmora
