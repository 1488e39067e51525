#pragma once

// The macOS security facts: the macOS command lines through the shared CommandRunner and the Mac's
// folders through the file system. File names and pids found on disk or in command output reach
// a shell only through shellQuote() (or not at all, for a pid that is not all digits).

#include "platform/CommandRunner.h"
#include "platform/SecurityFacts.h"

namespace velmora {

class DarwinSecurityFacts final : public SecurityFacts {
public:
    // `home` is the user's home folder; `root` prefixes every folder read through the file
    // system (not the command lines), so tests can point it at a fixture tree.
    DarwinSecurityFacts(CommandRunner& runner, QString home, QString root = QStringLiteral("/"));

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

private:
    QString run(const QString& command);
    QString trimmedRun(const QString& command);
    // Runs `command`; when its trimmed output is not empty runs it again and returns that
    // second output, trimmed. Empty when the first output is empty.
    QString secondRun(const QString& command);
    QString onDisk(const QString& path) const;  // `path` under the root prefix

    CommandRunner& m_runner;
    QString m_home;
    QString m_root;
};

} // namespace velmora
