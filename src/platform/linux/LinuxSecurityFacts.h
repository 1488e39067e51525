#pragma once

// The security facts of this Linux machine (see docs/platform-linux.md, "Protection facts").
// Files are read under a root prefix so tests can use fixture trees; commands run through the
// CommandRunner with argument vectors, never with outside text inside a shell line.

#include "platform/CommandRunner.h"
#include "platform/SecurityFacts.h"
#include "platform/linux/LinuxFiles.h"
#include "platform/linux/LinuxSecurityAudit.h"
#include "platform/linux/SetIDSearch.h"

#include <functional>

namespace velmora {

class LinuxSecurityFacts final : public SecurityFacts {
public:
    // Full path of an installed program, or empty when it is not installed.
    using ToolFinder = std::function<QString(const QString& name)>;

    LinuxSecurityFacts(CommandRunner& runner, QString home, QString root = QStringLiteral("/"), ToolFinder findTool = {});

    // Whether this process has administrator rights (some facts need them); tests set it.
    bool isAdministrator() const { return m_administrator; }
    void setAdministrator(bool administrator) { m_administrator = administrator; }
    // Time allowed for hashing packaged files, so a check stays within seconds.
    void setVerifyBudget(std::chrono::milliseconds budget) { m_verifyBudget = budget; }
    // Entries the set-ID search may look at in all, and its time (a safety net), before it stops.
    void setSetIDEntryLimit(qint64 limit) { m_setIDEntryLimit = limit; }
    void setSetIDTimeLimit(std::chrono::milliseconds limit) { m_setIDTimeLimit = limit; }
    // Whether this process stays open after its checks (the window): the packaged files a check's
    // budget left are then verified in the background here, and the check says so. A command-line
    // run ends with its checks, so they say "the rest next time". Off by default.
    void setKeepsRunning(bool keepsRunning) { m_keepsRunning = keepsRunning; }
    // The command search path judged for writable folders (this process's PATH by default).
    void setSearchPath(const QString& path) { m_searchPath = path; }

    // Linux facts the checks judge (see LinuxSecurityAudit.h).
    IntegrityFacts verifyPackagedSystemFiles();
    QList<AptTrustIssue> findUnauthenticatedAptSources();
    MacFrameworkFacts readMacFramework();
    QString readLockdownMode();  // "none", "integrity", "confidentiality"; empty when unreadable
    QList<KernelModuleFacts> listOutOfTreeModules();
    QList<DkmsModule> listDkmsModules();
    QList<LaunchItemFacts> listLaunchItems();
    SetIDScan scanSetIDFiles();
    QList<SocketListener> listSocketListeners();
    int countUdpSockets();
    // "Enabled ✓ (ufw)", "Disabled ⚠️ (…)", "needs administrator rights to read", or empty.
    QString readFirewallText();
    QList<UsbDeviceFacts> listUsbDeviceFacts();
    bool usbStorageBlocked();
    QList<KeyFileFacts> findPrivateKeys();
    QList<DownloadFacts> listInternetDownloads(int cap);
    ScannerFacts readScannerFacts();
    SecurityUpdates readPendingSecurityUpdates();
    // Secure Boot as read: 1 on, 0 off, -1 unknown (no EFI or unreadable); setup mode; shim.
    struct BootFacts {
        int secureBoot = -1;
        bool efi = false;
        bool setupMode = false;
        bool shimValidationOff = false;
    };
    BootFacts readBootFacts();
    bool hasDmi();
    QString userDir(const QString& key, const QString& fallback) const;  // XDG user dir (DESKTOP, DOWNLOAD)
    QString home() const { return m_home; }

    // The neutral questions, answered from the facts above.
    const SecurityTexts& texts() const override { return linuxSecurityTexts(); }
    bool hasAdministratorRights() const override { return m_administrator; }
    MalwareFacts readMalwareFacts() override;
    PendingSecurityUpdates readPendingUpdates() override;
    SetIDSearch findSetIDFiles() override;
    std::optional<SearchPathFacts> readSearchPath() override;
    std::optional<RemoteLoginFacts> readRemoteLogin() override;
    std::optional<LoginKeysFacts> readLoginKeys() override;
    std::optional<ScheduledJobsFacts> readScheduledJobs() override;
    QList<NetworkListener> listNetworkListeners() override;
    int countUDPSockets() override { return countUdpSockets(); }
    QString processCommandLine(const QString& pid) override;
    FirewallFacts readFirewall() override;
    QList<KeyFile> findExposedKeyFiles() override;
    QStringList exposedKeyLocations() override;
    QString readDiskEncryptionText() override;
    BrowserExtensionCounts countBrowserExtensions() override;
    QString readSystemBrowserExtensionCountText() override { return {}; }
    QList<MarkedDownload> findMarkedDownloads() override;
    QString readDownloadSource(const MarkedDownload& download) override { return download.source.value_or(QString()); }
    QString downloadsLocation() override;
    AdwareScan findAdware() override;
    QList<USBDevice> listUSBDevices() override;
    QStringList listSuspiciousHIDLines() override { return {}; }
    std::optional<bool> readUSBStoragePolicy() override { return usbStorageBlocked(); }
    QList<BluetoothPairing> listBluetoothPairings() override;
    SystemIntegrityFacts readSystemIntegrity() override;
    std::optional<SystemFilePassProgress> readSystemFilePass() override;
    QList<KernelExtension> listKernelExtensions() override;
    QList<LaunchItem> listStartupItems() override;
    QString readOSVersion() override;
    BootChainFacts readBootChain() override;
    FirmwareFacts readFirmware() override;
    // DKMS modules are drivers of the distribution's own making, facts rather than findings.
    QList<LegacyExtension> listBootExtensions() override { return {}; }
    QString readBootExtensionVersion(const LegacyExtension&) override { return {}; }
    QStringList listAddOnDrivers() override;
    QString readChipType() override;
    BatteryFacts readBatteryFacts() override;
    QString readMemoryPressureText() override;
    int countBatterySensorLines() override;
    QString readUptimeText() override;
    QString readFirmwareText();
    // DKMS module folders (/var/lib/dkms/<module>) and the version built of one.
    QList<LegacyExtension> listLegacyExtensions();
    QString readLegacyExtensionVersion(const LegacyExtension& extension);

    // Memory pressure from /proc/pressure/memory: "critical" when the full stall share of the last
    // 60 s reaches this, "warn" when the partial one does (10 s spikes are normal under load).
    static constexpr double kPressureCriticalFullAvg60 = 10.0;
    static constexpr double kPressureWarnSomeAvg60 = 10.0;

private:
    QString tildePath(const QString& path) const;  // "~/…" for a path below the home
    QString onDisk(const QString& path) const;
    QString fromDisk(const QString& path) const;  // strips the root prefix again
    QString readText(const QString& path) const;  // trimmed file contents, empty when unreadable
    QString runTool(const QString& name, const QStringList& args, bool requireSuccess = true);
    QString statFormat(const QString& path, const QString& format);
    QString userName(uint uid) const;
    QString securitySourcesText(bool deb822);
    // The devices under /sys/bus/usb/devices (no root hubs, no interfaces): folder name, record and
    // manufacturer.
    struct SysUsbDevice {
        QString entry;
        USBDeviceEntry device;
        QString manufacturer;
    };
    QList<SysUsbDevice> readSysUsbDevices() const;

    bool m_administrator = false;
    bool m_keepsRunning = false;
    std::chrono::milliseconds m_verifyBudget{1000};
    // A budget of entries, not of time, so the answer does not depend on the machine's load.
    qint64 m_setIDEntryLimit = kSetIDEntryBudget;
    std::chrono::milliseconds m_setIDTimeLimit = kSetIDTimeLimit;

    QString m_searchPath = qEnvironmentVariable("PATH");
    CommandRunner& m_runner;
    QString m_home;
    QString m_root;
    LinuxFiles m_files;
    ToolFinder m_findTool;
};

} // namespace velmora
