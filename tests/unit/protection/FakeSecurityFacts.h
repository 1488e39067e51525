/*
 * Implements SecurityFacts from public fields that a test assigns, turning them into the adapter's
 * result types, with defaults that read as a protected machine. The set-ID and quarantine lists
 * are capped at 20 entries. Text states for SIP, Gatekeeper and secure boot are classified by
 * case-insensitive substring tests. One mutex guards both the gate flag and the pending file pass:
 * wait blocks readMalwareFacts, listNetworkListeners and readSystemIntegrity while the flag is
 * closed, and readSystemFilePass copies out, under the same lock, whatever setFilePass last
 * stored.
 */
#pragma once

// A Mac's security facts, which a test sets field by field in the form the product's commands
// print them; the neutral questions are answered from those fields the way the darwin adapter
// answers from its commands, in the product's words. Optionally a gate holds every check until
// the test opens it, to observe a check while it runs.

#include "platform/SecurityFacts.h"
#include "platform/darwin/DarwinSecurityParsers.h"

#include "platform/CommandRunner.h"

#include <condition_variable>
#include <mutex>

namespace velmora::testing {

class FakeSecurityFacts : public SecurityFacts {
public:
    // By default both malware tools are present with versions set, and the last field is left
    // empty.
    MalwareFacts malware{true, "2190", true, "1.93", "2026-12-01 08:00:00 +0000", std::nullopt};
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
    // What a platform that compares system files with its packages would add.
    std::optional<SystemFileCoverage> coverage;
    QList<ChangedSystemFile> changedFiles;
    // The pass over system files a check left running; guarded, as the screens read it meanwhile.
    void setFilePass(std::optional<SystemFilePassProgress> pass)
    {
        std::lock_guard lock(m_mutex);
        m_filePass = pass;
    }
    PendingSecurityUpdates updates;
    // Points at the adapter's shared wording by default. A test may point it at other texts, which
    // must then outlive this object, because texts() dereferences the pointer.
    const SecurityTexts* wording = &darwinSecurityTexts();

    // Holds every call of readMalwareFacts/listNetworkListeners/readSystemIntegrity until open() while closed.
    void closeGate()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    // The flag changes under the lock, and waiting threads are woken only after the lock is
    // released.
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

    const SecurityTexts& texts() const override { return *wording; }
    bool hasAdministratorRights() const override { return true; }
    MalwareFacts readMalwareFacts() override { wait(); return malware; }
    PendingSecurityUpdates readPendingUpdates() override { return updates; }
    SetIDSearch findSetIDFiles() override
    {
        SetIDSearch search;
        // Only the first 20 paths become entries, and all of them share the one owner and
        // permissions string.
        for (const QString& path : setIDBinaries.mid(0, 20))
            search.files << SetIDEntry{{path, {}}, true, false, owner, permissions, {}, false};
        return search;
    }
    std::optional<SearchPathFacts> readSearchPath() override { return std::nullopt; }
    std::optional<RemoteLoginFacts> readRemoteLogin() override { return std::nullopt; }
    std::optional<LoginKeysFacts> readLoginKeys() override { return std::nullopt; }
    std::optional<ScheduledJobsFacts> readScheduledJobs() override { return std::nullopt; }
    QList<NetworkListener> listNetworkListeners() override
    {
        wait();
        QList<NetworkListener> out;
        for (const TCPListener& l : listeners) {
            NetworkListener n;
            n.pid = l.pid;
            n.command = l.command;
            n.port = l.port;
            out << n;
        }
        return out;
    }
    int countUDPSockets() override { return udpSockets; }
    // Returns the same text whatever pid is asked for.
    QString processCommandLine(const QString&) override { return commandLine; }
    FirewallFacts readFirewall() override
    {
        // Unknown gives a default-constructed FirewallFacts. The other two states differ only in
        // their display text.
        return firewall == FirewallState::unknown    ? FirewallFacts{}
             : firewall == FirewallState::disabled ? FirewallFacts{QStringLiteral("Disabled ⚠️"), false}
                                                   : FirewallFacts{QStringLiteral("Enabled ✓"), false};
    }
    QList<KeyFile> findExposedKeyFiles() override
    {
        QList<KeyFile> out;
        for (const QString& path : keyFiles)
            out << KeyFile{{path, {}}, {}, modeAndOwner, std::nullopt};
        return out;
    }
    QStringList exposedKeyLocations() override { return {QStringLiteral("~/Desktop"), QStringLiteral("~/Downloads")}; }
    QString readDiskEncryptionText() override { return diskEncryption; }
    BrowserExtensionCounts countBrowserExtensions() override { return browsers; }
    QString readSystemBrowserExtensionCountText() override { return safariCount; }
    QList<MarkedDownload> findMarkedDownloads() override
    {
        QList<MarkedDownload> out;
        // Capped at 20 like the set-ID list, and each entry also carries the shell-quoted form of
        // its path.
        for (const QString& path : quarantined.mid(0, 20))
            out << MarkedDownload{{path, shellQuote(path)}, std::nullopt, std::nullopt, std::nullopt};
        return out;
    }
    QString readDownloadSource(const MarkedDownload&) override { return quarantineSource; }
    QString downloadsLocation() override { return QStringLiteral("~/Downloads"); }
    AdwareScan findAdware() override
    {
        AdwareScan scan;
        for (const QString& path : adwarePaths) {
            // LaunchAgent anywhere in the path wins over .app, so a bundle inside a LaunchAgents
            // folder counts as a launch agent. The finding's name is the last path segment.
            const AdwareKind kind = path.contains(u"LaunchAgent") ? AdwareKind::launchAgent : path.contains(u".app") ? AdwareKind::application : AdwareKind::component;
            scan.findings << AdwareFinding{kind, path.section(u'/', -1), {path, shellQuote(path)}, {}, {}};
        }
        return scan;
    }
    QList<USBDevice> listUSBDevices() override
    {
        QList<USBDevice> out;
        for (const USBDeviceEntry& d : usbDevices)
            out << USBDevice{d, std::nullopt, true};
        return out;
    }
    QStringList listSuspiciousHIDLines() override { return hidLines; }
    std::optional<bool> readUSBStoragePolicy() override { return std::nullopt; }
    QList<BluetoothPairing> listBluetoothPairings() override { return pairings; }
    SystemIntegrityFacts readSystemIntegrity() override
    {
        wait();
        auto safeguard = [](const QString& id, const QString& text) {
            // Empty text is unknown and shows as Unknown. Any text containing disabled, in any
            // case, is off, and every other text, including unrelated output, counts as on.
            const SafeguardState state = text.isEmpty() ? SafeguardState::unknown
                                       : text.toLower().contains(u"disabled") ? SafeguardState::off
                                                                               : SafeguardState::on;
            return Safeguard{id, state, text.isEmpty() ? QStringLiteral("Unknown") : text, {}};
        };
        SystemIntegrityFacts facts;
        // SIP is appended first, then Gatekeeper.
        facts.safeguards << safeguard("sip", sip) << safeguard("gatekeeper", gatekeeper);
        facts.coverage = coverage;
        facts.changedFiles = changedFiles;
        return facts;
    }
    std::optional<SystemFilePassProgress> readSystemFilePass() override
    {
        std::lock_guard lock(m_mutex);
        return m_filePass;
    }
    QList<KernelExtension> listKernelExtensions() override
    {
        QList<KernelExtension> out;
        for (const QString& k : kexts)
            out << KernelExtension{k, {}, {}, std::nullopt};
        return out;
    }
    QList<LaunchItem> listStartupItems() override
    {
        QList<LaunchItem> out;
        for (const QString& path : launchItems)
            out << LaunchItem{path, QStringLiteral("launchd"), false, false, {}, false};
        return out;
    }
    QString readOSVersion() override { return osVersion; }
    BootChainFacts readBootChain() override
    {
        const QString lower = secureBoot.toLower();
        // Tested in order: empty is unknown, no security is off, medium security is reduced, and
        // any other text counts as full.
        return {secureBoot.isEmpty() ? BootProtection::unknown
                : lower.contains(u"no security") ? BootProtection::off
                : lower.contains(u"medium security") ? BootProtection::reduced
                                                     : BootProtection::full,
                secureBoot, false, false};
    }
    FirmwareFacts readFirmware() override { return {firmware, true}; }
    QList<LegacyExtension> listBootExtensions() override { return legacyExtensions; }
    QString readBootExtensionVersion(const LegacyExtension&) override { return legacyVersion; }
    QStringList listAddOnDrivers() override { return {}; }
    QString readChipType() override { return chip; }
    BatteryFacts readBatteryFacts() override { return battery; }
    QString readMemoryPressureText() override { return memoryPressure; }
    int countBatterySensorLines() override { return sensorLines; }
    QString readUptimeText() override { return uptime; }

private:
    // The predicate is rechecked on every wake, so a spurious wakeup does not release a call, and
    // a gate that is already open returns at once.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Starts open, so checks never block unless a test calls closeGate.
    bool m_open = true;
    std::optional<SystemFilePassProgress> m_filePass;
};

} // namespace velmora::testing
