#pragma once

// The security facts of this Linux machine (see docs/platform-linux.md, "Protection facts").
// Files are read under a root prefix so tests can use fixture trees; commands run through the
// CommandRunner with argument vectors, never with outside text inside a shell line.

#include "platform/CommandRunner.h"
#include "platform/SecurityFacts.h"

#include <functional>

namespace velmora {

class LinuxSecurityFacts final : public SecurityFacts {
public:
    // Full path of an installed program, or empty when it is not installed.
    using ToolFinder = std::function<QString(const QString& name)>;

    LinuxSecurityFacts(CommandRunner& runner, QString home, QString root = QStringLiteral("/"), ToolFinder findTool = {});

    MalwareFacts readMalwareFacts() override;
    QStringList findSetIDBinaries() override;
    QString fileOwner(const QString& path) override;
    QString filePermissions(const QString& path) override;
    QList<TCPListener> listTCPListeners() override;
    int countUDPSockets() override;
    QString processCommandLine(const QString& pid) override;
    FirewallState readFirewallState() override;
    QStringList findExposedKeyFiles() override;
    QString fileModeAndOwner(const QString& path) override;
    QString readDiskEncryptionText() override;
    BrowserExtensionCounts countBrowserExtensions() override;
    QString readSafariExtensionCountText() override;
    QStringList findQuarantinedDownloads() override;
    QString readQuarantineSource(const QString& path) override;
    QStringList findKnownAdwarePaths() override;
    QList<USBDeviceEntry> listUSBDevices() override;
    QStringList listSuspiciousHIDLines() override;
    QList<BluetoothPairing> listBluetoothPairings() override;
    QString readSIPStatus() override;
    QString readGatekeeperStatus() override;
    QStringList listThirdPartyKexts() override;
    QStringList listNonAppleLaunchItems() override;
    QString readOSVersion() override;
    QString readSecureBootText() override;
    QString readFirmwareText() override;
    QList<LegacyExtension> listLegacyExtensions() override;
    QString readLegacyExtensionVersion(const LegacyExtension& extension) override;
    QString readChipType() override;
    BatteryFacts readBatteryFacts() override;
    QString readMemoryPressureText() override;
    int countBatterySensorLines() override;
    QString readUptimeText() override;

    // Memory pressure from /proc/pressure/memory: "critical" when the full stall share of the last
    // 10 s reaches this, "warn" when the partial one does.
    static constexpr double kPressureCriticalFullAvg10 = 10.0;
    static constexpr double kPressureWarnSomeAvg10 = 10.0;

private:
    QString onDisk(const QString& path) const;
    QString fromDisk(const QString& path) const;  // strips the root prefix again
    QString readText(const QString& path) const;  // trimmed file contents, empty when unreadable
    QString runTool(const QString& name, const QStringList& args, bool requireSuccess = true);
    QString statFormat(const QString& path, const QString& format);

    CommandRunner& m_runner;
    QString m_home;
    QString m_root;
    ToolFinder m_findTool;
};

} // namespace velmora
