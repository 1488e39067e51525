#pragma once

// The security facts the Protection checks ask about. The darwin adapter answers with the macOS
// command lines and formats; the linux adapter with the closest facts of this machine. An adapter
// answers "missing" (empty text, empty list, unknown) where it cannot read a fact; the checks turn
// that into their own defaults. Every method blocks and may be called from any thread.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// One listening TCP socket, every field as printed by the listing command.
struct TCPListener {
    QString pid;
    QString command;
    QString port;
    bool operator==(const TCPListener&) const = default;
};

struct USBDeviceEntry {
    QString name;
    QString vendorID;
    QString productID;
    bool operator==(const USBDeviceEntry&) const = default;
};

struct BluetoothPairing {
    QString name;
    QString address;
    bool isConnected = false;
    bool operator==(const BluetoothPairing&) const = default;
};

// Raw battery texts; empty when unreadable.
struct BatteryFacts {
    QString cycleText;
    QString condition;
    QString maxCapacity;
};

struct MalwareFacts {
    QString engineName;         // what the details call the engine ("XProtect")
    QString engineDescription;  // the "Engine" fact
    bool enginePresent = false;
    QString engineVersion;      // empty when unreadable
    bool removalToolPresent = false;
    QString removalToolVersion;
    QString lastUpdateCheck;    // empty when unreadable
};

enum class FirewallState { unknown, disabled, enabled };

// A kernel extension kept outside the vendor's own, with where it lives.
struct LegacyExtension {
    QString name;
    QString path;
    bool operator==(const LegacyExtension&) const = default;
};

class LinuxSecurityFacts;

// Browser name and extension count, in a stable order.
using BrowserExtensionCounts = QList<QPair<QString, int>>;

class SecurityFacts {
public:
    virtual ~SecurityFacts() = default;

    // The Linux adapter, whose facts the checks judge by Linux's own meaning; null elsewhere.
    virtual LinuxSecurityFacts* linuxFacts() { return nullptr; }

    // Malware protection.
    virtual MalwareFacts readMalwareFacts() = 0;

    // Set-user/group-ID files in the non-vendor folders (at most 20) and their owner/permissions.
    virtual QStringList findSetIDBinaries() = 0;
    virtual QString fileOwner(const QString& path) = 0;
    virtual QString filePermissions(const QString& path) = 0;

    // Network.
    virtual QList<TCPListener> listTCPListeners() = 0;
    virtual int countUDPSockets() = 0;  // at most 10
    // Command line of a process; empty when unreadable or when `pid` is not all digits.
    virtual QString processCommandLine(const QString& pid) = 0;
    virtual FirewallState readFirewallState() = 0;

    // Private keys in Desktop and Downloads (at most 20), "mode owner" of one, disk encryption.
    virtual QStringList findExposedKeyFiles() = 0;
    virtual QString fileModeAndOwner(const QString& path) = 0;
    virtual QString readDiskEncryptionText() = 0;

    // Browser extensions per browser; the Safari count text (empty when unknown).
    virtual BrowserExtensionCounts countBrowserExtensions() = 0;
    virtual QString readSafariExtensionCountText() = 0;

    // Downloads marked as coming from the internet (at most 20) and where one came from.
    virtual QStringList findQuarantinedDownloads() = 0;
    virtual QString readQuarantineSource(const QString& path) = 0;

    // The known adware paths that exist, expanded.
    virtual QStringList findKnownAdwarePaths() = 0;

    // Devices.
    virtual QList<USBDeviceEntry> listUSBDevices() = 0;
    virtual QStringList listSuspiciousHIDLines() = 0;  // at most 10
    virtual QList<BluetoothPairing> listBluetoothPairings() = 0;

    // Platform integrity: raw status texts, empty when unreadable.
    virtual QString readSIPStatus() = 0;
    virtual QString readGatekeeperStatus() = 0;
    virtual QStringList listThirdPartyKexts() = 0;  // at most 20
    virtual QStringList listNonAppleLaunchItems() = 0;
    virtual QString readOSVersion() = 0;

    // Firmware.
    virtual QString readSecureBootText() = 0;
    virtual QString readFirmwareText() = 0;
    virtual QList<LegacyExtension> listLegacyExtensions() = 0;
    virtual QString readLegacyExtensionVersion(const LegacyExtension& extension) = 0;
    virtual QString readChipType() = 0;

    // Hardware sensors.
    virtual BatteryFacts readBatteryFacts() = 0;
    virtual QString readMemoryPressureText() = 0;
    virtual int countBatterySensorLines() = 0;
    virtual QString readUptimeText() = 0;
};

// The paths of the known adware list, in order.
QStringList knownAdwarePaths();

// Expands a leading "~" to `home`.
QString expandTilde(const QString& path, const QString& home);

// Entry names of a folder (hidden ones included), sorted; nothing when it cannot be listed.
std::optional<QStringList> listFolder(const QString& path);

// Extension counts of Chromium-family browsers (browser, its extensions folder; a "Temp" entry
// is not an extension) and the sum over the Firefox profiles below `firefoxProfiles`.
BrowserExtensionCounts countExtensionFolders(const QList<QPair<QString, QString>>& chromiumFolders,
                                             const QString& firefoxProfiles);

// Text helpers shared by the adapters.
QString trimmedOfBlanks(const QString& text);         // spaces and tabs only
QStringList nonEmptyLines(const QString& text);        // split at "\n", empty pieces dropped, untrimmed

} // namespace velmora
