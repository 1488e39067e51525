#pragma once

// SystemFacts answered from plain fields, so a test decides every fact a collector reads. A gate
// can hold the collectors of chosen kinds until the test releases them (via the fact each reads first).

#include "platform/SystemFacts.h"

#include <condition_variable>
#include <mutex>

namespace velmora::testing {

// Blocks callers of wait() while closed.
class Gate {
public:
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
};

class FakeSystemFacts : public SystemFacts {
public:
    double loadRatio = 0.1;
    std::optional<double> processorUse; // unset: the load ratio, as on macOS
    bool processorUseKnown = true;
    std::optional<double> load1;   // unset: processors × ratio, as on macOS
    QString architecture;          // empty: the architecture derived from the brand
    int processors = 8;
    quint64 physicalMemory = quint64(16) << 30;
    MemoryStatistics memory{quint64(6) << 30, quint64(16) << 30, "Normal"};
    VolumeCapacity volume{500LL << 30, 200LL << 30, 300LL << 30};
    PowerSourceInfo power;
    QList<NetworkInterfaceEntry> interfaces{{"en0", "192.168.1.20", "Ethernet/Wi-Fi"}};
    int userAgents = 3, systemAgents = 4, systemDaemons = 6;
    int processes = 250;
    QString osVersion = "macOS 14.5.0";
    QString uptime = "5h 7m";
    ThermalState thermal = ThermalState::nominal;
    QString cpuBrand = "Apple M2";
    CPUTopology topology{8, 8, 0.0};
    QList<GraphicsAdapterInfo> gpus{{"Apple M2", "Shared", true}};
    QList<DisplayDetails> displays{{"Built-in Retina Display", "2560 x 1664", true, "60 Hz"}};
    StorageDeviceInfo storage{"SSD", "APPLE SSD AP0512Z", "Verified"};
    MemoryModuleInfo modules{"LPDDR5", "6400 MHz", "Integrated"};
    BluetoothControllerInfo bluetooth{true, 2, "AA:BB:CC:DD:EE:FF"};
    USBTreeInfo usb{3, 2, "2 controller(s), 3 device(s)"};
    QString topCPU = "  123 WindowServer 12.0\n";
    QString topMemory = "  456 Safari 8.1\n";
    QString load5 = "1.52\n";
    QString swap = "0.00\n";
    QString batteryCondition, batteryMax, batteryDesign;
    QString dns = "1.1.1.1,8.8.8.8\n";
    QString gateway = "192.168.1.1\n";
    QString volumeName = "Macintosh HD\n", volumeFormat = "apfs\n", volumeDevice = "/dev/disk3s1s1\n";
    QString l2 = "4194304\n", l3;
    QString storageProtocolText = "Apple Fabric\n";
    QString bluetoothFirmwareText;
    QString usbSpeedText = "Speed: Up to 480 Mb/s\n";

    // Held at the first fact of the CPU collector (load) and of the inventory collectors that read a report.
    Gate cpuGate;
    Gate gpuGate;

    double readLoadRatio() override { cpuGate.wait(); return loadRatio; }
    std::optional<double> readProcessorUse() override
    {
        if (!processorUseKnown)
            return std::nullopt;
        return processorUse ? processorUse : readLoadRatio();
    }
    std::optional<double> oneMinuteLoad() override { return load1; }
    QString architectureText() override { return architecture; }
    int activeProcessorCount() override { return processors; }
    quint64 physicalMemoryBytes() override { return physicalMemory; }
    MemoryStatistics readMemoryStatistics() override { return memory; }
    VolumeCapacity readHomeVolumeCapacity() override { return volume; }
    PowerSourceInfo readPowerSource() override { return power; }
    QList<NetworkInterfaceEntry> listNetworkInterfaces() override { return interfaces; }
    int countUserLaunchAgents() override { return userAgents; }
    int countSystemLaunchAgents() override { return systemAgents; }
    int countSystemLaunchDaemons() override { return systemDaemons; }
    int countProcesses() override { return processes; }
    QString osVersionText() override { return osVersion; }
    QString uptimeText() override { return uptime; }
    ThermalState thermalState() override { return thermal; }
    QString readCPUBrand() override { return cpuBrand; }
    CPUTopology readCPUTopology() override { return topology; }
    QList<GraphicsAdapterInfo> readGraphicsAdapters() override { gpuGate.wait(); return gpus; }
    QList<DisplayDetails> readDisplays() override { return displays; }
    StorageDeviceInfo readStorageDevice() override { return storage; }
    MemoryModuleInfo readMemoryModules() override { return modules; }
    BluetoothControllerInfo readBluetoothController() override { return bluetooth; }
    USBTreeInfo readUSBTree() override { return usb; }
    QString topCPUProcesses() override { return topCPU; }
    QString topMemoryProcesses() override { return topMemory; }
    QString fiveMinuteLoad() override { return load5; }
    QString swapUsedMB() override { return swap; }
    QString batteryConditionText() override { return batteryCondition; }
    QString batteryMaxCapacity() override { return batteryMax; }
    QString batteryDesignCapacity() override { return batteryDesign; }
    QString dnsServers() override { return dns; }
    QString defaultGateway() override { return gateway; }
    QString homeVolumeName() override { return volumeName; }
    QString homeVolumeFormat() override { return volumeFormat; }
    QString homeVolumeDevice() override { return volumeDevice; }
    QString l2CacheSize() override { return l2; }
    QString l3CacheSize() override { return l3; }
    QString storageProtocol() override { return storageProtocolText; }
    QString bluetoothFirmware() override { return bluetoothFirmwareText; }
    QString usbSpeeds() override { return usbSpeedText; }
};

} // namespace velmora::testing
