#pragma once

// The macOS security facts: the macOS command lines through the shared CommandRunner and the Mac's
// folders through the file system. File names and pids found on disk or in command output reach
// a shell only through shellQuote() (or not at all, for a pid that is not all digits).

#include "platform/CommandRunner.h"
#include "platform/SecurityFacts.h"
#include "platform/darwin/DarwinSecurityParsers.h"

namespace velmora {

class DarwinSecurityFacts final : public SecurityFacts {
public:
    // `home` is the user's home folder; `root` prefixes every folder read through the file
    // system (not the command lines), so tests can point it at a fixture tree.
    DarwinSecurityFacts(CommandRunner& runner, QString home, QString root = QStringLiteral("/"));

    // The neutral questions, answered through the product's collectors below.
    const SecurityTexts& texts() const override { return darwinSecurityTexts(); }
    bool hasAdministratorRights() const override { return true; }
    MalwareFacts readMalwareFacts() override;
    PendingSecurityUpdates readPendingUpdates() override { return {}; }
    SetIDSearch findSetIDFiles() override;
    // The product reads no search path, SSH server, login keys or cron tables.
    std::optional<SearchPathFacts> readSearchPath() override { return std::nullopt; }
    std::optional<RemoteLoginFacts> readRemoteLogin() override { return std::nullopt; }
    std::optional<LoginKeysFacts> readLoginKeys() override { return std::nullopt; }
    std::optional<ScheduledJobsFacts> readScheduledJobs() override { return std::nullopt; }
    QList<NetworkListener> listNetworkListeners() override;
    int countUDPSockets() override;
    QString processCommandLine(const QString& pid) override;
    FirewallFacts readFirewall() override;
    QList<KeyFile> findExposedKeyFiles() override;
    QStringList exposedKeyLocations() override { return {QStringLiteral("~/Desktop"), QStringLiteral("~/Downloads")}; }
    QString readDiskEncryptionText() override;
    BrowserExtensionCounts countBrowserExtensions() override;
    QString readSystemBrowserExtensionCountText() override { return readSafariExtensionCountText(); }
    QList<MarkedDownload> findMarkedDownloads() override;
    QString readDownloadSource(const MarkedDownload& download) override { return readQuarantineSource(download.file.path); }
    QString downloadsLocation() override { return QStringLiteral("~/Downloads"); }
    AdwareScan findAdware() override;
    QList<USBDevice> listUSBDevices() override;
    QStringList listSuspiciousHIDLines() override;
    std::optional<bool> readUSBStoragePolicy() override { return std::nullopt; }
    QList<BluetoothPairing> listBluetoothPairings() override;
    SystemIntegrityFacts readSystemIntegrity() override;
    QList<KernelExtension> listKernelExtensions() override;
    QList<LaunchItem> listStartupItems() override;
    QString readOSVersion() override;
    BootChainFacts readBootChain() override;
    FirmwareFacts readFirmware() override { return {readFirmwareText(), true}; }
    QList<LegacyExtension> listBootExtensions() override { return listLegacyExtensions(); }
    QString readBootExtensionVersion(const LegacyExtension& extension) override { return readLegacyExtensionVersion(extension); }
    QStringList listAddOnDrivers() override { return {}; }
    QString readChipType() override;
    BatteryFacts readBatteryFacts() override;
    QString readMemoryPressureText() override;
    int countBatterySensorLines() override;
    QString readUptimeText() override;

    // The product's collectors: its command lines, each output as printed.
    QStringList findSetIDBinaries();
    QString fileOwner(const QString& path);
    QString filePermissions(const QString& path);
    QList<TCPListener> listTCPListeners();
    FirewallState readFirewallState();
    QStringList findExposedKeyPaths();
    QString fileModeAndOwner(const QString& path);
    QString readSafariExtensionCountText();
    QStringList findQuarantinedDownloads();
    QString readQuarantineSource(const QString& path);
    QStringList findKnownAdwarePaths();
    QList<USBDeviceEntry> listUSBDeviceEntries();
    QString readSIPStatus();
    QString readGatekeeperStatus();
    QStringList listThirdPartyKexts();
    QStringList listNonAppleLaunchItems();
    QString readSecureBootText();
    QString readFirmwareText();
    QList<LegacyExtension> listLegacyExtensions();
    QString readLegacyExtensionVersion(const LegacyExtension& extension);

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
