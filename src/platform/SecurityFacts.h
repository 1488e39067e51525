#pragma once

// The security facts the Protection checks ask about, in the rules' own terms: what protects
// against malware, set-ID files and who installed them, what listens on the network and what it
// is, keys lying in the open, browser extensions and search settings, downloads marked as coming
// from the internet, devices, the safeguards of the system and its boot chain. The darwin adapter
// answers with the macOS command lines and formats; the linux adapter with this machine's facts.
// Each adapter also supplies its platform's words and rule choices (SecurityTexts).
//
// An adapter answers "missing" (empty text, empty list, nullopt, unknown) where it cannot read a
// fact; the checks turn that into their own defaults and never into a finding. A fact that a
// search could not finish says how far it got. Every method blocks and may be called from any
// thread at the same time as the others.

#include "platform/SecurityTexts.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// ---- Malware --------------------------------------------------------------------------------

struct MalwareFacts {
    bool enginePresent = false;
    QString engineVersion;       // empty when unreadable
    bool removalToolPresent = false;
    QString removalToolVersion;
    QString lastUpdateCheck;     // empty when unreadable
    // When the engine's signatures were last updated; none where the engine keeps no dated ones.
    std::optional<QDateTime> signaturesUpdated;
};

// Security updates the system knows of but has not installed.
struct PendingSecurityUpdates {
    bool known = false;                  // an answer exists (fresh or remembered)
    QStringList packages;
    std::optional<QDateTime> answeredAt; // when a remembered answer was worked out; none when fresh
    bool refreshing = false;             // a newer answer is still being worked out
};

// ---- Files ----------------------------------------------------------------------------------

// A path for the screens (bytes that are not text shown as \xNN) and, where the adapter knows the
// exact bytes, one shell word that stands for them; the checks quote `path` themselves otherwise.
struct ShownPath {
    QString path;
    QString shellWord;
};

struct SetIDEntry {
    ShownPath file;
    bool setUid = true;
    bool setGid = false;
    QString owner;                // empty when unreadable
    QString permissions;          // "-rwsr-xr-x"; empty when unreadable
    QString package;              // the package that installed it; empty when none or unknown
    bool changed = false;         // differs from what its package installed
};

struct SetIDSearch {
    QList<SetIDEntry> files;
    qint64 examined = -1;         // entries looked at; -1 when the search does not count
    bool stoppedEarly = false;    // stopped at its time or entry budget before the end
    bool unreadableFolders = false;
    qint64 foldersLeft = 0;       // queued or partly read when a budget stopped the search
    qint64 foldersUnreadable = 0; // folders these rights may not list
    QStringList places;           // where it searched, as shown; empty: the platform's fixed list
};

// A file or folder that someone other than its rightful owner can change.
struct WritableFile {
    QString path;
    QString owner;
    QString mode;                 // "-rwxrwxrwx"
    QString reason;               // "writable by everyone", "owned by alice" …
    bool isFolder = false;
};

// The folders commands are looked up in (PATH), where others could replace a command.
struct SearchPathFacts {
    QList<WritableFile> writable;
    QStringList relativeEntries;  // ".", "" …: the current folder is searched
    bool forAdministrator = false;// the PATH of root
    bool limitReached = false;
};

// ---- Network --------------------------------------------------------------------------------

enum class ListenerReach { unknown, loopback, network };

struct NetworkListener {
    QString pid;                  // empty when the process cannot be seen (another user's)
    QString command;              // the program's name as listed
    QString port;                 // as printed, never converted
    QString address;              // as shown: "0.0.0.0", "::", "127.0.0.1"; empty when unknown
    ListenerReach reach = ListenerReach::unknown;
    bool allInterfaces = false;
    QString user;                 // the socket's owner; empty when unknown
    QString executable;           // the program file; empty when unknown
    std::optional<QString> package; // the package of `executable`; "" when none; nullopt unknown
    QString interpreter;          // "python3", "node" … when a script interpreter serves it
    QString script;               // what the interpreter runs ("/srv/app.py", "-m http.server")
};

// The SSH server's login settings, each with where it was set.
struct LoginSetting {
    QString value;                // "yes", "no", "prohibit-password" …; empty when unknown
    QString source;               // "sshd -T", "/etc/ssh/sshd_config:32", "default"
    QStringList conditional;      // values for some connections only ("Match User x → yes (…)")
};

struct RemoteLoginFacts {
    bool installed = false;
    bool enabled = false;
    QString readFrom;             // "sshd -T", "config files"; empty when nothing was readable
    QStringList unreadable;
    LoginSetting permitRootLogin;
    LoginSetting passwordAuthentication;
    LoginSetting permitEmptyPasswords;
    LoginSetting keyboardInteractive;
};

struct FirewallFacts {
    QString shown;                // "Enabled ✓", "Disabled ⚠️" (with what was read); empty: unknown
    bool needsAdministrator = false;
};

// ---- Keys and downloads -----------------------------------------------------------------------

// A key allowed to log in to an account over SSH.
struct LoginKey {
    QString file;
    int line = 0;
    QString type;
    QString fingerprint;
    QString comment;              // empty when the key carries none
    QStringList options;          // as written: command="…", from="…", no-pty
    bool recentlyAdded = false;
};

struct LoginKeysFacts {
    QList<LoginKey> keys;
    QStringList filesRead;
    QStringList unreadable;
};

struct KeyFile {
    ShownPath file;
    QString kind;                 // by content ("SSH Private Key" …); empty: judge by the extension
    QString modeAndOwner;         // "-rw-r--r-- alice"; empty when unreadable
    std::optional<bool> readableByOthers;
};

struct MarkedDownload {
    ShownPath file;
    std::optional<bool> executableType;  // by content; nullopt: judge by the extension
    std::optional<bool> executeBit;
    std::optional<QString> source;       // where it came from, when already read
};

// ---- Browsers and adware ----------------------------------------------------------------------

// Browser name and extension count, in a stable order.
using BrowserExtensionCounts = QList<QPair<QString, int>>;

enum class AdwareKind {
    launchAgent,        // starts itself at login
    application,
    component,          // a known adware file or folder
    sideloadedExtension,// a browser extension another program put there, not from the store
    settingsOverride,   // an extension that takes over search, home page or new tab
    searchHijack,       // a default search engine that is none of the well-known ones
    lockedPreferences,  // preferences pinned by a file the browser does not write itself
};

struct AdwareFinding {
    AdwareKind kind = AdwareKind::component;
    QString name;                 // what was found (a component, an extension's name, a host)
    ShownPath file;               // where it was found
    QString browser;              // the browser profile it lives in, if any
    QString detail;               // the extension id, the search address …
};

struct AdwareScan {
    QList<AdwareFinding> findings;
    // Browser profiles read (Firefox, Chromium family, Snap and Flatpak ones); -1 where the
    // platform's check looks at known paths only.
    int profilesExamined = -1;
    QStringList browsers;         // the browsers whose profiles were read
};

// ---- Devices --------------------------------------------------------------------------------

struct USBDeviceEntry {
    QString name;
    QString vendorID;
    QString productID;
    bool operator==(const USBDeviceEntry&) const = default;
};

// What a device presents itself as, where the adapter can tell.
struct USBInterfaces {
    bool keyboard = false;
    bool storage = false;
    bool network = false;
};

struct USBDevice {
    USBDeviceEntry entry;
    std::optional<USBInterfaces> interfaces;
    bool removable = true;
};

struct BluetoothPairing {
    QString name;
    QString address;
    bool isConnected = false;
    bool operator==(const BluetoothPairing&) const = default;
};

// ---- System integrity -------------------------------------------------------------------------

enum class SafeguardState { on, off, unknown, shownOnly };

// One safeguard of the system (code signing, system file protection, mandatory access control,
// kernel lockdown …), identified by the text table's id ("sip", "gatekeeper", "apparmor" …).
struct Safeguard {
    QString id;
    SafeguardState state = SafeguardState::unknown;
    QString statusText;           // as read, for the finding
    QString shown;                // the fact's value when the platform words it itself
};

struct ChangedSystemFile {
    ShownPath file;
    QString package;
};

struct UntrustedSource {
    QString file;
    QString line;
};

// How much of the packaged system files was compared with what was installed.
struct SystemFileCoverage {
    bool databaseFound = false;
    qint64 checked = 0;
    qint64 total = 0;
    qint64 unreadable = 0;
    bool stoppedEarly = false;
    bool continuingInBackground = false;  // a pass verifying the rest goes on in this process
};

// A pass verifying the rest of the packaged system files after a check returned: how far it got.
// `running` false once it ended (every file verified, or stopped); its verdicts are kept either way.
struct SystemFilePassProgress {
    bool running = false;
    qint64 checked = 0;
    qint64 total = 0;
};

struct SystemIntegrityFacts {
    QList<Safeguard> safeguards;  // in the order the facts are shown
    QList<ChangedSystemFile> changedFiles;
    QList<UntrustedSource> untrustedSources;
    std::optional<SystemFileCoverage> coverage;  // none where system files are not compared
};

// A scheduled job (cron) that runs something others can change.
struct ScheduledJob {
    QString source;               // "/etc/cron.d/backup"
    int line = 0;                 // 0 for a script run as a whole
    QString user;                 // the account it runs as
    QString command;
    QList<WritableFile> writable;
};

struct ScheduledJobsFacts {
    QList<ScheduledJob> jobs;
    int sourcesRead = 0;
    QStringList unreadable;       // tables these rights may not read
};

struct KernelExtension {
    QString name;
    QString file;
    QString package;              // empty when no package installed it
    std::optional<bool> isSigned;
};

struct LaunchItem {
    QString path;
    QString kind;                 // the text table's launch kind: "launchd", "systemUnit", "userUnit", "autostart"
    bool disabled = false;
    bool packaged = false;
    QString program;              // the file it runs, when known
    bool programWritableByOthers = false;
};

// ---- Boot chain and firmware ------------------------------------------------------------------

enum class BootProtection { full, reduced, off, unavailable, unknown };

struct BootChainFacts {
    BootProtection level = BootProtection::unknown;
    QString text;                 // as read or worded by the adapter; empty when unknown
    bool setupMode = false;       // anyone may enroll boot keys
    bool verificationOff = false; // the boot loader no longer checks signatures
};

struct FirmwareFacts {
    QString version;              // empty when unreadable
    bool exposed = true;          // false: the machine shows no firmware data at all (a VM)
};

// A boot-level extension kept outside the vendor's own, with where it lives.
struct LegacyExtension {
    QString name;
    QString path;
    bool operator==(const LegacyExtension&) const = default;
};

// ---- Hardware -------------------------------------------------------------------------------

// Raw battery texts; empty when unreadable.
struct BatteryFacts {
    QString cycleText;
    QString condition;
    QString maxCapacity;
};

class SecurityFacts {
public:
    virtual ~SecurityFacts() = default;

    // The platform's words and rule choices.
    virtual const SecurityTexts& texts() const = 0;
    // Whether this process may read what only an administrator can.
    virtual bool hasAdministratorRights() const = 0;

    virtual MalwareFacts readMalwareFacts() = 0;
    virtual PendingSecurityUpdates readPendingUpdates() = 0;

    virtual SetIDSearch findSetIDFiles() = 0;
    // Where the platform has no such fact (nullopt), the check says nothing of it.
    virtual std::optional<SearchPathFacts> readSearchPath() = 0;

    virtual QList<NetworkListener> listNetworkListeners() = 0;
    virtual int countUDPSockets() = 0;  // at most 10
    // Command line of a process; empty when unreadable or when `pid` is not all digits.
    virtual QString processCommandLine(const QString& pid) = 0;
    virtual FirewallFacts readFirewall() = 0;
    virtual std::optional<RemoteLoginFacts> readRemoteLogin() = 0;

    virtual QList<KeyFile> findExposedKeyFiles() = 0;
    virtual QStringList exposedKeyLocations() = 0;  // the folders searched, as shown
    virtual QString readDiskEncryptionText() = 0;   // empty when unknown
    virtual std::optional<LoginKeysFacts> readLoginKeys() = 0;

    virtual BrowserExtensionCounts countBrowserExtensions() = 0;
    // The count text of the system's own browser where it keeps extensions apart; empty when unknown.
    virtual QString readSystemBrowserExtensionCountText() = 0;

    virtual QList<MarkedDownload> findMarkedDownloads() = 0;
    virtual QString readDownloadSource(const MarkedDownload& download) = 0;
    virtual QString downloadsLocation() = 0;  // as shown

    virtual AdwareScan findAdware() = 0;

    virtual QList<USBDevice> listUSBDevices() = 0;
    virtual QStringList listSuspiciousHIDLines() = 0;  // at most 10
    virtual std::optional<bool> readUSBStoragePolicy() = 0;
    virtual QList<BluetoothPairing> listBluetoothPairings() = 0;

    virtual SystemIntegrityFacts readSystemIntegrity() = 0;
    // The pass a check left verifying system files in this process; nothing where none was started.
    virtual std::optional<SystemFilePassProgress> readSystemFilePass() { return std::nullopt; }
    virtual QList<KernelExtension> listKernelExtensions() = 0;
    virtual QList<LaunchItem> listStartupItems() = 0;
    virtual std::optional<ScheduledJobsFacts> readScheduledJobs() = 0;
    virtual QString readOSVersion() = 0;

    virtual BootChainFacts readBootChain() = 0;
    virtual FirmwareFacts readFirmware() = 0;
    // Boot-level extensions kept outside the vendor's own (flagged), and the version of one.
    virtual QList<LegacyExtension> listBootExtensions() = 0;
    virtual QString readBootExtensionVersion(const LegacyExtension& extension) = 0;
    virtual QStringList listAddOnDrivers() = 0;  // drivers built outside the kernel's own tree
    virtual QString readChipType() = 0;

    virtual BatteryFacts readBatteryFacts() = 0;
    virtual QString readMemoryPressureText() = 0;
    virtual int countBatterySensorLines() = 0;
    virtual QString readUptimeText() = 0;
};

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
