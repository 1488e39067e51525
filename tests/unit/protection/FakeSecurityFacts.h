#pragma once

// Security facts a test sets field by field; every method answers from its field. Optionally a
// gate holds every check until the test opens it, to observe a check while it runs.

#include "platform/SecurityFacts.h"

#include <condition_variable>
#include <mutex>

namespace velmora::testing {

class FakeSecurityFacts : public SecurityFacts {
public:
    MalwareFacts malware{QStringLiteral("XProtect"), QStringLiteral("Apple XProtect + Behavioral Analysis"), true, "2190", true, "1.93", "2026-12-01 08:00:00 +0000"};
    QStringList setIDBinaries;
    QString owner = "root";
    QString permissions = "-rwsr-xr-x";
    QList<TCPListener> listeners;
    int udpSockets = 0;
    QString commandLine;
    FirewallState firewall = FirewallState::enabled;
    QStringList keyFiles;
    QString modeAndOwner = "-rw-r--r-- alice";
    QString diskEncryption = "FileVault is On.";
    BrowserExtensionCounts browsers;
    QString safariCount;
    QStringList quarantined;
    QString quarantineSource = "Safari";
    QStringList adwarePaths;
    QList<USBDeviceEntry> usbDevices;
    QStringList hidLines;
    QList<BluetoothPairing> pairings;
    QString sip = "System Integrity Protection status: enabled.";
    QString gatekeeper = "assessments enabled";
    QStringList kexts;
    QStringList launchItems;
    QString osVersion = "14.5";
    QString secureBoot = "Secure Boot: Full Security";
    QString firmware = "System Firmware Version: 10151.121.1";
    QList<LegacyExtension> legacyExtensions;
    QString legacyVersion = "2.1";
    QString chip = "Apple M2";
    BatteryFacts battery{"312", "Normal", "4382"};
    QString memoryPressure = "The system has 17179869184 (4194304 pages with a page size of 4096).";
    int sensorLines = 3;
    QString uptime = "3 days";

    // Holds every call of readMalwareFacts/readSIPStatus until open() while closed.
    void closeGate()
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

    MalwareFacts readMalwareFacts() override { wait(); return malware; }
    QStringList findSetIDBinaries() override { return setIDBinaries; }
    QString fileOwner(const QString&) override { return owner; }
    QString filePermissions(const QString&) override { return permissions; }
    QList<TCPListener> listTCPListeners() override { wait(); return listeners; }
    int countUDPSockets() override { return udpSockets; }
    QString processCommandLine(const QString&) override { return commandLine; }
    FirewallState readFirewallState() override { return firewall; }
    QStringList findExposedKeyFiles() override { return keyFiles; }
    QString fileModeAndOwner(const QString&) override { return modeAndOwner; }
    QString readDiskEncryptionText() override { return diskEncryption; }
    BrowserExtensionCounts countBrowserExtensions() override { return browsers; }
    QString readSafariExtensionCountText() override { return safariCount; }
    QStringList findQuarantinedDownloads() override { return quarantined; }
    QString readQuarantineSource(const QString&) override { return quarantineSource; }
    QStringList findKnownAdwarePaths() override { return adwarePaths; }
    QList<USBDeviceEntry> listUSBDevices() override { return usbDevices; }
    QStringList listSuspiciousHIDLines() override { return hidLines; }
    QList<BluetoothPairing> listBluetoothPairings() override { return pairings; }
    QString readSIPStatus() override { wait(); return sip; }
    QString readGatekeeperStatus() override { return gatekeeper; }
    QStringList listThirdPartyKexts() override { return kexts; }
    QStringList listNonAppleLaunchItems() override { return launchItems; }
    QString readOSVersion() override { return osVersion; }
    QString readSecureBootText() override { return secureBoot; }
    QString readFirmwareText() override { return firmware; }
    QList<LegacyExtension> listLegacyExtensions() override { return legacyExtensions; }
    QString readLegacyExtensionVersion(const LegacyExtension&) override { return legacyVersion; }
    QString readChipType() override { return chip; }
    BatteryFacts readBatteryFacts() override { return battery; }
    QString readMemoryPressureText() override { return memoryPressure; }
    int countBatterySensorLines() override { return sensorLines; }
    QString readUptimeText() override { return uptime; }

private:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
};

} // namespace velmora::testing
