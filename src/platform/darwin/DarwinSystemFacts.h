#pragma once

// The macOS facts: the macOS command lines, run exactly as written here, through the command
// runner, the system reports read by the parsers next to this file, and kernel values read
// directly (only when built for macOS; elsewhere those give their defaults).

#include "platform/CommandRunner.h"
#include "platform/SystemFacts.h"

namespace velmora {

class DarwinSystemFacts final : public SystemFacts {
public:
    explicit DarwinSystemFacts(CommandRunner& runner);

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
    QString homeVolumeName() override;
    QString homeVolumeFormat() override;
    QString homeVolumeDevice() override;
    QString l2CacheSize() override;
    QString l3CacheSize() override;
    QString storageProtocol() override;
    QString bluetoothFirmware() override;
    QString usbSpeeds() override;

private:
    QString shell(const char* commandLine);
    CommandRunner& m_runner;
};

// "Ethernet/Wi-Fi" for en*, "VPN" for utun*, else "Other".
QString darwinInterfaceKind(const QString& name);
// "ps -A | wc -l" output to a process count: trimmed decimal minus the header; -1 when unreadable.
int processCountFromPsOutput(const QString& output);

} // namespace velmora
