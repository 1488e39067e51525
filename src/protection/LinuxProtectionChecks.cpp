#include "protection/LinuxProtectionChecks.h"

#include "platform/CommandRunner.h"
#include "protection/ProtectionSystemStats.h"
#include "protection/ProtectionText.h"

namespace velmora {

namespace {
QString num(qsizetype n)
{
    return QString::number(n);
}

ProtectionThreatEntry threat(QString name, QString path, const char* severity, QString recommendation)
{
    return ProtectionThreatEntry::make(std::move(name), std::move(path), QString::fromLatin1(severity), std::move(recommendation));
}

QString lastComponent(const QByteArray& path)
{
    return displayPath(path.mid(path.lastIndexOf('/') + 1));
}

bool inTemporaryFolder(const QByteArray& path)
{
    return path.startsWith("/tmp/") || path.startsWith("/var/tmp/") || path.startsWith("/dev/shm/");
}
} // namespace

QString LinuxProtectionChecks::administratorNote()
{
    return QStringLiteral("Run as administrator for the full picture.");
}

QString LinuxProtectionChecks::tilde(const QString& path) const
{
    const QString home = m_facts.home();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// ---- Malware --------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::malwareCheck()
{
    const MalwareFacts facts = m_facts.readMalwareFacts();
    const ScannerFacts scanner = m_facts.readScannerFacts();
    const SecurityUpdates updates = m_facts.readPendingSecurityUpdates();
    ProtectionCheckResult result;
    result.type = ProtectionType::malwareCheck;

    if (scanner.signaturesUpdated) {
        const qint64 days = scanner.signaturesUpdated->daysTo(QDateTime::currentDateTime());
        if (days > kSignatureMaxAgeDays) {
            result.threats << threat("Malware Signatures Out of Date",
                                     "/var/lib/clamav  |  Last update: " + scanner.signaturesUpdated->toString("yyyy-MM-dd") + " (" + num(days)
                                         + " days ago)",
                                     "Low",
                                     "ClamAV's signatures are older than a week, so recent malware is not recognised. Update them: "
                                     "sudo systemctl restart clamav-freshclam (or: sudo freshclam).");
        }
    }
    if (updates.known && !updates.packages.isEmpty()) {
        QStringList shown = updates.packages.mid(0, 8);
        if (updates.packages.size() > 8)
            shown << QStringLiteral("…");
        result.threats << threat(num(updates.packages.size()) + " Pending Security Update(s)", "Packages: " + shown.join(", "), "Medium",
                                 "Security fixes are available but not installed. Install them: sudo apt update && sudo apt upgrade");
    }
    result.additionalInfo = {
        {"XProtect", facts.enginePresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found ✗")},
        {"XProtect Version", facts.engineVersion.isEmpty() ? QStringLiteral("N/A") : facts.engineVersion},
        {"MRT (Malware Removal)", facts.removalToolPresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found")},
        {"MRT Version", facts.removalToolVersion.isEmpty() ? QStringLiteral("N/A") : facts.removalToolVersion},
        {"Engine", facts.engineDescription},
        {"Last SU Check", facts.lastUpdateCheck.isEmpty() ? QStringLiteral("N/A") : firstCharacters(facts.lastUpdateCheck, 20).trimmed()},
        {"Signatures Updated", scanner.signaturesUpdated ? scanner.signaturesUpdated->toString("yyyy-MM-dd") : QStringLiteral("N/A")},
        {"Pending Security Updates",
         updates.known ? num(updates.packages.size()) : QStringLiteral("N/A (apt did not answer in time)")},
    };
    // No scan runs here, so nothing may be said about signatures found or not.
    result.details = facts.enginePresent ? facts.engineName + QStringLiteral(" is active.") : facts.engineName + QStringLiteral(" is not detected.");
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Set-ID files ---------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::suspiciousFilesCheck()
{
    const SetIDScan scan = m_facts.scanSetIDFiles();
    ProtectionCheckResult result;
    result.type = ProtectionType::suspiciousFiles;
    int packagedUnchanged = 0;
    for (const SetIDFile& file : scan.files) {
        const bool temporary = inTemporaryFolder(file.path);
        if (!file.package.isEmpty() && !file.changed && !temporary) {
            ++packagedUnchanged;
            continue;
        }
        if (result.threats.size() == 20)
            break;
        const QString name = lastComponent(file.path);
        const QString quoted = shellQuoteBytes(file.path);
        const QString kind = file.setUid && file.setGid ? QStringLiteral("set-UID and set-GID") : file.setUid ? QStringLiteral("set-UID") : QStringLiteral("set-GID");
        const QString bits = file.setUid && file.setGid ? QStringLiteral("u-s,g-s") : file.setUid ? QStringLiteral("u-s") : QStringLiteral("g-s");
        QString where = displayPath(file.path) + "  |  Owner: " + file.owner + "  |  Perms: " + file.mode;
        if (!file.package.isEmpty())
            where += "  |  Package: " + file.package + (file.changed ? " (changed since installed)" : "");
        if (file.changed) {
            result.threats << threat(name, where, "High",
                                     "'" + name + "' is " + kind + " and differs from what package '" + file.package
                                         + "' installed. Check it: sudo dpkg --verify " + shellWord(file.package)
                                         + ". Restore it: sudo apt install --reinstall " + shellWord(file.package));
            continue;
        }
        const QString privileges = file.setUid ? QStringLiteral("its owner's") : QStringLiteral("its group's");
        result.threats << threat(name, where, temporary ? "High" : "Medium",
                                 "Verify '" + name + "' is from a trusted source. A " + kind + " program runs with " + privileges
                                     + " privileges" + (temporary ? QStringLiteral(", and nothing legitimate installs one in a temporary folder") : QString())
                                     + ". Remove the bit with: sudo chmod " + bits + " " + quoted);
    }
    const qsizetype n = result.threats.size();
    QString examined = num(scan.visited);
    if (scan.limitReached)
        examined += QStringLiteral(" (stopped at the limit; folders too large to search completely)");
    result.additionalInfo = {
        {"SUID Binaries Found", num(n)},
        {"Scan Paths", "/usr/local, /opt, /tmp, /var/tmp, /dev/shm (one filesystem each)"},
        {"Risk", n == 0 ? "None" : "Privilege escalation vector"},
        {"Packaged Set-ID Files", num(packagedUnchanged) + " unchanged (trusted)"},
        {"Entries Examined", examined},
    };
    result.details = n == 0 ? QStringLiteral("No suspicious SUID/SGID binaries found.") : num(n) + " SUID/SGID binaries found in non-standard locations.";
    if (scan.unreadableFolders && !m_facts.isAdministrator())
        result.details += u' ' + administratorNote();
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Network --------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::networkThreatsCheck()
{
    const QList<SocketListener> listeners = m_facts.listSocketListeners();
    const int udp = m_facts.countUdpSockets();
    const QString firewall = m_facts.readFirewallText();
    ProtectionCheckResult result;
    result.type = ProtectionType::networkThreats;
    int loopback = 0;
    bool hiddenOwner = false;
    for (const SocketListener& l : listeners) {
        if (l.loopback) {
            ++loopback;
            continue;
        }
        const bool known = !l.pid.isEmpty();
        hiddenOwner = hiddenOwner || !known;
        const bool unpackaged = known && !l.executable.isEmpty() && l.package.isEmpty();
        const bool unusual = !ProtectionSystemStats::safeListenerPorts().contains(l.port);
        const char* severity = nullptr;
        if (l.allInterfaces && unpackaged)
            severity = "Medium";
        else if (unusual)
            severity = "Low";
        if (!severity)
            continue;
        const QString commandLine = known ? m_facts.processCommandLine(l.pid) : QString();
        const QString name = known ? (l.program.isEmpty() ? QStringLiteral("PID ") + l.pid : l.program)
                                   : QStringLiteral("owned by another user (") + l.user + u')';
        QString where = "PID: " + (known ? l.pid : QStringLiteral("N/A")) + "  |  Port: " + l.port + "  |  Address: " + l.address + "  |  User: " + l.user
                      + "  |  CMD: " + (commandLine.isEmpty() ? QStringLiteral("N/A") : firstCharacters(commandLine, 60));
        if (known && !l.executable.isEmpty())
            where += "  |  Package: " + (l.package.isEmpty() ? QStringLiteral("none") : l.package);
        QString advice;
        if (!known) {
            advice = "Find the program listening on port " + l.port + ": sudo ss -ltnp 'sport = :" + l.port
                   + "'. If unexpected, stop its service with: sudo systemctl disable --now <service>";
        } else if (l.allInterfaces && unpackaged) {
            advice = "'" + name + "' (" + l.executable + ") accepts connections on every network interface and no package installed it. Verify it; if unexpected, stop it with: kill "
                   + l.pid + " (or bind it to 127.0.0.1)";
        } else {
            advice = "Verify '" + name + "' (PID " + l.pid + ") should be listening on port " + l.port + ". If unexpected, stop it with: kill " + l.pid
                   + " (add sudo for another user's process)";
        }
        result.threats << ProtectionThreatEntry::make(name, where, QString::fromLatin1(severity), advice);
    }
    result.additionalInfo = {
        {"Total TCP Listeners", num(listeners.size())},
        {"Flagged (Unusual Port)", num(result.threats.size())},
        {"Loopback Listeners", num(loopback) + " (this computer only)"},
        {"UDP Listeners", num(udp)},
        {"Safe Ports (excluded)", "80, 443, 22, 5000, 3000, 8080, 8443, 631"},
        {"Firewall", firewall.isEmpty() ? QStringLiteral("N/A") : firewall},
    };
    result.details = num(listeners.size()) + " active TCP listeners. "
                   + (result.threats.isEmpty() ? QStringLiteral("All appear normal.") : num(result.threats.size()) + " on unusual ports.");
    if ((hiddenOwner || firewall.startsWith(u"needs administrator")) && !m_facts.isAdministrator())
        result.details += u' ' + administratorNote();
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Private keys ---------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::privacyLeaksCheck()
{
    const QList<KeyFileFacts> keys = m_facts.findPrivateKeys();
    ProtectionCheckResult result;
    result.type = ProtectionType::privacyLeaks;
    for (const KeyFileFacts& key : keys) {
        const QString name = lastComponent(key.path);
        const QString target = "~/.ssh/" + shellQuoteBytes(key.path.mid(key.path.lastIndexOf('/') + 1));
        const QString move = "mv " + shellQuoteBytes(key.path) + " " + target + " && chmod 600 " + target;
        result.threats << threat(name + " (" + key.kind + ")", displayPath(key.path) + "  |  Permissions: " + key.mode + " " + key.owner,
                                 key.readableByOthers ? "High" : "Medium",
                                 key.readableByOthers ? "Other accounts on this computer can read this private key. Restrict it now: chmod 600 "
                                                            + shellQuoteBytes(key.path) + ", then move it to ~/.ssh: " + move
                                                      : "Move to ~/.ssh or your keyring: " + move);
    }
    const QString encryption = m_facts.readDiskEncryptionText();
    QStringList folders{tilde(m_facts.userDir("DESKTOP", "Desktop")), tilde(m_facts.userDir("DOWNLOAD", "Downloads"))};
    folders.removeDuplicates();
    result.additionalInfo = {
        {"Exposed Keys/Certs", num(keys.size())},
        {"Scanned Locations", folders.join(", ")},
        {"Key Types Checked", "PEM and OpenSSH private keys, PuTTY keys, PKCS#12 bundles (by content)"},
        {"Recommended Storage", "~/.ssh/ (mode 600) or your keyring"},
        {"Disk Encryption", encryption.isEmpty() ? QStringLiteral("N/A") : firstCharacters(encryption, 30)},
    };
    result.details = keys.isEmpty() ? QStringLiteral("No exposed private keys or certificates found.")
                                    : "⚠️ " + num(keys.size()) + " sensitive file(s) found in unprotected locations!";
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Downloads ------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::quarantineCheck()
{
    const QList<DownloadFacts> downloads = m_facts.listInternetDownloads(1000);
    ProtectionCheckResult result;
    result.type = ProtectionType::quarantineFiles;
    for (const DownloadFacts& d : downloads) {
        // Documents are only counted; programs from the internet are what deserves a look.
        if (!d.executableType || result.threats.size() == 10)
            continue;
        const QString name = lastComponent(d.path);
        const QString where = displayPath(d.path) + "  |  Source: " + (d.origin.isEmpty() ? QStringLiteral("Unknown") : firstCharacters(d.origin, 60));
        if (d.executeBit) {
            result.threats << threat(name, where, "Medium",
                                     "Program '" + name + "' was downloaded from the internet and is marked executable. Check it before running it, or remove it: rm "
                                         + shellQuoteBytes(d.path));
        } else {
            result.threats << threat(name, where, "Low",
                                     "Review downloaded program '" + name + "' before making it executable. Once you trust its source, clear the origin mark: setfattr -x user.xdg.origin.url "
                                         + shellQuoteBytes(d.path));
        }
    }
    const qsizetype n = downloads.size();
    result.additionalInfo = {
        {"Quarantined Files", num(n)},
        {"Location", tilde(m_facts.userDir("DOWNLOAD", "Downloads"))},
        {"High-Risk Types", "ELF programs, AppImage, .sh, .run, .deb"},
        {"Origin Mark", "user.xdg.origin.url (set by browsers and wget --xattr)"},
        {"Action Required", result.threats.isEmpty() ? QStringLiteral("None") : "Review " + num(result.threats.size()) + " file(s)"},
    };
    result.details = n >= 1 ? num(n) + " quarantined file(s) in Downloads." : QStringLiteral("No quarantined files found.");
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- USB ------------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::usbDevicesCheck()
{
    const QList<UsbDeviceFacts> devices = m_facts.listUsbDeviceFacts();
    ProtectionCheckResult result;
    result.type = ProtectionType::usbDevices;
    int unrecognized = 0;
    int composite = 0;
    for (const UsbDeviceFacts& d : devices) {
        if (!ProtectionSystemStats::knownSafeUSBVendors().contains(d.vendorID))
            ++unrecognized;
        // A removable keyboard that is also a drive or a network card is how injection tools look.
        if (!(d.keyboard && (d.storage || d.network) && d.removable))
            continue;
        ++composite;
        QStringList parts{QStringLiteral("keyboard")};
        if (d.storage)
            parts << QStringLiteral("storage");
        if (d.network)
            parts << QStringLiteral("network");
        result.threats << threat(d.name,
                                 "Vendor ID: " + d.vendorID + "  |  Product ID: " + d.productID + "  |  Interfaces: " + parts.join(" + "), "High",
                                 "This device types like a keyboard and is also a " + parts.mid(1).join(" and ")
                                     + " device, the shape of a keystroke-injection (BadUSB) tool. Unplug it unless you know why it does this.");
    }
    const bool storageBlocked = m_facts.usbStorageBlocked();
    if (!storageBlocked) {
        result.threats << threat("USB Storage Enabled", "usb-storage driver not blocked in /etc/modprobe.d", "Low",
                                 "Any USB drive can be mounted on this computer. If you never use USB drives, block the driver: echo 'install usb-storage /bin/false' | sudo tee /etc/modprobe.d/usb-storage.conf");
    }
    result.additionalInfo = {
        {"Connected USB Devices", num(devices.size())},
        {"Unrecognized Vendors", num(unrecognized)},
        {"Suspicious HID Devices", num(composite)},
        {"Known-Safe Vendors", "Apple, Logitech, Microsoft, Realtek, Holtek + others"},
        {"BadUSB Risk", composite == 0 ? QStringLiteral("None detected") : QStringLiteral("⚠️ HID device(s) require immediate review")},
        {"USB Storage", storageBlocked ? QStringLiteral("Blocked ✓") : QStringLiteral("Enabled")},
    };
    if (devices.isEmpty())
        result.details = QStringLiteral("No USB devices currently connected.");
    else
        result.details = num(devices.size()) + " USB device(s) found. "
                       + (composite > 0 ? num(composite) + " unrecognized device(s) flagged." : QStringLiteral("All vendors appear recognized."));
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Bluetooth ------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::bluetoothDevicesCheck()
{
    const QList<BluetoothPairing> pairings = m_facts.listBluetoothPairings();
    ProtectionCheckResult result;
    result.type = ProtectionType::bluetoothDevices;
    qsizetype connected = 0;
    auto hexLike = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-' || c == u':';
    };
    for (const BluetoothPairing& pairing : pairings) {
        if (pairing.isConnected)
            ++connected;
        const QString name = trimmedOfBlanks(pairing.name);
        if (!(name.size() <= 3 || std::all_of(name.begin(), name.end(), hexLike)))
            continue;
        result.threats << threat(name.isEmpty() ? QStringLiteral("(unnamed device)") : name,
                                 "BT Address: " + pairing.address + "  |  Connected: " + (pairing.isConnected ? "Yes ⚠️" : "No") + "  |  Flag: Suspicious/Generic Name",
                                 "Low",
                                 "Bluetooth device '" + (name.isEmpty() ? pairing.address : name)
                                     + "' has a suspicious or unrecognizable name. Remove it if unrecognized: bluetoothctl remove " + shellWord(pairing.address)
                                     + ". BlueSnarfing is possible with unknown pairings.");
    }
    const qsizetype p = pairings.size();
    if (p >= 11) {
        result.threats << threat("Excessive Paired Devices (" + num(p) + " total)", num(p) + " paired devices — " + num(connected) + " currently connected", "Low",
                                 "High number of Bluetooth pairings increases attack surface. Review them with 'bluetoothctl devices Paired' and remove old or unrecognized ones: bluetoothctl remove <address>.");
    }
    result.additionalInfo = {
        {"Paired Devices", num(p)},
        {"Currently Connected", num(connected)},
        {"Flagged Pairings", num(result.threats.size())},
        {"Recommended Max", "≤10 pairings"},
        {"BlueSnarfing Risk", result.threats.isEmpty() ? QStringLiteral("Low") : QStringLiteral("Moderate — review flagged devices")},
    };
    result.details = p >= 1 ? num(p) + " paired Bluetooth device(s). " + num(connected) + " currently connected." : QStringLiteral("No Bluetooth pairings found.");
    result.status = result.threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- System integrity -----------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::systemIntegrityCheck()
{
    const IntegrityFacts integrity = m_facts.verifyPackagedSystemFiles();
    const QList<AptTrustIssue> apt = m_facts.findUnauthenticatedAptSources();
    const MacFrameworkFacts mac = m_facts.readMacFramework();
    const QString lockdown = m_facts.readLockdownMode();
    const QList<KernelModuleFacts> modules = m_facts.listOutOfTreeModules();
    const QList<LaunchItemFacts> launchItems = m_facts.listLaunchItems();
    ProtectionCheckResult result;
    result.type = ProtectionType::systemIntegrity;

    for (const PackagedFileChange& change : integrity.changed.mid(0, 10)) {
        result.threats << threat(displayPath(change.path), displayPath(change.path) + "  |  Package: " + change.package + "  |  Risk: Changed since the package installed it",
                                 "High",
                                 "'" + displayPath(change.path) + "' differs from what package '" + change.package + "' installed. Check it: sudo dpkg --verify "
                                     + shellWord(change.package) + ". Restore it: sudo apt install --reinstall " + shellWord(change.package));
    }
    for (const AptTrustIssue& issue : apt) {
        result.threats << threat("APT Signature Checking Disabled", issue.file + "  |  " + firstCharacters(issue.line, 80), "High",
                                 "APT installs packages from this source without a valid signature, so whoever controls the network path can slip in packages. Remove the option from "
                                     + shellWord(issue.file) + " and install the repository's signing key instead.");
    }
    if (mac.mode == u"disabled" || mac.mode == u"permissive") {
        const QString what = mac.framework.isEmpty() ? QStringLiteral("No mandatory access control") : mac.framework + u' ' + mac.mode;
        result.threats << threat("Mandatory Access Control " + (mac.mode == u"disabled" ? QStringLiteral("Off") : QStringLiteral("Permissive")),
                                 "MAC framework: " + what + "  |  LSM: " + (mac.lsmList.isEmpty() ? QStringLiteral("unknown") : mac.lsmList), "Low",
                                 mac.framework == u"SELinux" ? QStringLiteral("SELinux only logs what it would block. Enforce it: sudo setenforce 1, and set SELINUX=enforcing in /etc/selinux/config.")
                                                             : QStringLiteral("AppArmor confines services and browsers on Debian and Ubuntu. Enable it: sudo apt install apparmor && sudo systemctl enable --now apparmor (the kernel needs apparmor=1 security=apparmor if it is not the default)."));
    }
    int riskyModules = 0;
    for (const KernelModuleFacts& m : modules) {
        if (m.isSigned || !m.package.isEmpty())
            continue;
        if (++riskyModules > 5)
            continue;
        result.threats << threat(m.name, (m.file.isEmpty() ? QStringLiteral("Kernel module") : m.file) + "  |  Unsigned, not from a package  |  Privilege Level: kernel", "Medium",
                                 "Kernel module '" + m.name + "' is neither signed nor installed by a package, and runs with full kernel rights. Verify where it came from; unload it with: sudo modprobe -r "
                                     + shellWord(m.name));
    }
    int running = 0;
    int disabled = 0;
    int shown = 0;
    for (const LaunchItemFacts& item : launchItems) {
        if (item.programUserWritable) {
            result.threats << threat(lastPathComponent(item.path), item.path + "  |  Runs: " + item.program + " (writable by non-administrators)", "High",
                                     "This system service runs a file that accounts other than root can change, so they can run code with the service's rights. Fix the owner and mode: sudo chown root:root "
                                         + shellWord(item.program) + " && sudo chmod go-w " + shellWord(item.program));
        }
        if (item.packaged)
            continue;
        if (item.disabled) {
            ++disabled;
            continue;
        }
        ++running;
        if (item.programUserWritable || ++shown > 5)
            continue;
        const QString component = lastPathComponent(item.path);
        QString disable;
        if (item.kind == u"system unit")
            disable = "sudo systemctl disable --now " + shellWord(component);
        else if (item.kind == u"user unit")
            disable = "systemctl --user disable --now " + shellWord(component);
        else
            disable = "echo Hidden=true >> " + shellWord(item.path);
        result.threats << threat(component, item.path + "  |  Type: " + item.kind + "  |  Not installed by a package", "Low",
                                 "Launch item '" + component + "' starts automatically and no package installed it. Verify this is something you set up. Disable with: " + disable);
    }
    QString integrityValue;
    if (!integrity.databaseFound)
        integrityValue = QStringLiteral("Unknown");
    else if (!integrity.changed.isEmpty())
        integrityValue = num(integrity.changed.size()) + " changed file(s) ⚠️";
    else if (integrity.verified == 0)
        integrityValue = QStringLiteral("Unknown");
    else if (integrity.timeLimitReached || integrity.unreadable > 0)
        integrityValue = "No changes in " + num(integrity.verified) + " of " + num(integrity.recorded) + " files";
    else
        integrityValue = "Verified ✓ (" + num(integrity.verified) + " packaged files)";
    QString macValue = mac.framework.isEmpty() ? (mac.mode.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("None")) : mac.framework + " (" + mac.mode + ")";
    result.additionalInfo = {
        {"SIP", integrityValue},
        {"Gatekeeper", apt.isEmpty() ? QStringLiteral("Enabled ✓ (APT signatures required)") : QStringLiteral("DISABLED ⚠️ (unsigned APT sources)")},
        {"Kernel Lockdown", lockdown.isEmpty() ? QStringLiteral("Unknown") : lockdown},
        {"MAC Framework", macValue},
        {"3rd-Party KEXTs", num(modules.size())},
        {"Unpackaged Launch Items", num(running) + (disabled > 0 ? " (" + num(disabled) + " disabled)" : QString())},
        {"OS Version", [&] {
             const QString v = m_facts.readOSVersion();
             return v.isEmpty() ? QStringLiteral("N/A") : v;
         }()},
    };
    if (integrity.timeLimitReached)
        result.additionalInfo.insert("Packaged Files Verified", num(integrity.verified) + " of " + num(integrity.recorded) + " (time limit; full check: sudo dpkg --verify)");
    if (!result.threats.isEmpty()) {
        result.details = num(result.threats.size()) + " system integrity issue(s) found. "
                       + (integrity.changed.isEmpty() ? QString() : QStringLiteral("Packaged system files were changed! "))
                       + (apt.isEmpty() ? QString() : QStringLiteral("APT accepts unsigned packages!"));
    } else if (!integrity.databaseFound || integrity.verified == 0) {
        result.details = QStringLiteral("Packaged system files could not be verified (Unknown). No other integrity issues found.");
    } else {
        result.details = QStringLiteral("Packaged system files and APT signature checking are intact. System integrity looks good.");
    }
    result.details = result.details.trimmed();
    if (integrity.unreadable > 0 && !m_facts.isAdministrator())
        result.details += u' ' + administratorNote();
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Firmware -------------------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::firmwareSecurityCheck()
{
    const LinuxSecurityFacts::BootFacts boot = m_facts.readBootFacts();
    const bool dmi = m_facts.hasDmi();
    const QString firmware = m_facts.readFirmwareText();
    const QList<DkmsModule> dkms = m_facts.listDkmsModules();
    ProtectionCheckResult result;
    result.type = ProtectionType::firmwareSecurity;

    QString secureBoot;
    if (!boot.efi)
        secureBoot = QStringLiteral("Not available (legacy BIOS boot)");
    else if (boot.secureBoot == 1)
        secureBoot = QStringLiteral("Secure Boot: enabled");
    else if (boot.secureBoot == 0)
        secureBoot = QStringLiteral("Secure Boot: disabled");
    else
        secureBoot = QStringLiteral("Unknown");
    if (boot.setupMode) {
        result.threats << threat("Secure Boot Weakened", "Startup Security: firmware in Setup Mode  |  Risk: Any system can enroll its own boot keys", "Medium",
                                 "The firmware is in Setup Mode, so any software can enroll its own Secure Boot keys. Restore the factory keys in the firmware (UEFI) setup.");
    }
    if (boot.shimValidationOff) {
        result.threats << threat("Secure Boot Weakened", "Startup Security: shim validation disabled  |  Risk: Unsigned boot loaders and kernels start", "Medium",
                                 "Shim no longer checks signatures. Re-enable it: sudo mokutil --enable-validation, then reboot and confirm in the blue MOK manager screen.");
    }
    if (boot.efi && boot.secureBoot == 0 && !boot.setupMode) {
        result.threats << threat("Secure Boot Weakened", "Startup Security: " + secureBoot + "  |  Risk: Untrusted OS boot allowed", "Low",
                                 "Secure Boot is off, so unsigned boot loaders and kernels can start. If you want it, enable Secure Boot in the firmware (UEFI) setup; DKMS drivers such as NVIDIA's then need the DKMS key enrolled: sudo mokutil --import /var/lib/dkms/mok.pub");
    }
    QStringList dkmsNames;
    for (const DkmsModule& d : dkms)
        dkmsNames << d.name + (d.version.isEmpty() ? QString() : u' ' + d.version);
    const QString chip = m_facts.readChipType();
    result.additionalInfo = {
        {"Secure Boot", firstCharacters(secureBoot, 50)},
        {"Firmware Version", firmware.isEmpty() ? (dmi ? QStringLiteral("Unavailable") : QStringLiteral("Not exposed (no DMI data, e.g. a virtual machine)"))
                                                : firstCharacters(firmware, 60)},
        {"DKMS Modules", dkms.isEmpty() ? QStringLiteral("0") : num(dkms.size()) + " (" + firstCharacters(dkmsNames.join(", "), 60) + ")"},
        {"Chip Type", chip.isEmpty() ? QStringLiteral("N/A") : firstCharacters(chip, 40)},
    };
    if (!result.threats.isEmpty())
        result.details = num(result.threats.size()) + " firmware/boot security issue(s) detected.";
    else if (boot.secureBoot == 1)
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot is active.");
    else
        result.details = QStringLiteral("Firmware security appears healthy. Secure Boot status: ") + secureBoot + u'.';
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

// ---- Hardware sensors -----------------------------------------------------------------------

ProtectionCheckResult LinuxProtectionChecks::hardwareSensorsCheck()
{
    BatteryFacts battery = m_facts.readBatteryFacts();
    for (QString* text : {&battery.cycleText, &battery.condition, &battery.maxCapacity}) {
        if (text->isEmpty())
            *text = QStringLiteral("N/A");
    }
    QString memory = m_facts.readMemoryPressureText();
    if (memory.isEmpty())
        memory = QStringLiteral("N/A");
    const int sensorLines = m_facts.countBatterySensorLines();
    ProtectionCheckResult result;
    result.type = ProtectionType::hardwareSensors;

    const long long cycles = ProtectionSystemStats::parseCycleCount(battery.cycleText);
    if (cycles > 1000) {
        result.threats << threat("High Battery Cycle Count", "Battery Cycles: " + QString::number(cycles) + "  |  Threshold: 1000 cycles  |  Risk: Physical swelling possible", "Low",
                                 "Your battery has " + QString::number(cycles)
                                     + " charge cycles; most laptop batteries are worn out around 1000. A degraded battery can swell and damage the case. Have it replaced by the maker's service or an authorized repair shop.");
    }
    const QString condition = battery.condition.toLower();
    if (condition.contains(u"poor") || condition.contains(u"service") || condition.contains(u"replace")) {
        result.threats << threat("Battery Service Required", "Condition: " + battery.condition + "  |  Max Capacity: " + battery.maxCapacity + " mAh  |  Action: Service recommended", "Medium",
                                 "Your battery health is '" + battery.condition
                                     + "'. A degraded battery can swell and damage internal components. Check it with: upower -i $(upower -e | grep BAT), and have it replaced.");
    }
    const QString memoryLower = memory.toLower();
    if (memoryLower.contains(u"critical")) {
        result.threats << threat("Critical Memory Pressure", "PSI memory: Critical  |  Risk: System instability / possible malware activity", "High",
                                 "Critical memory pressure can indicate runaway processes or crypto-mining malware consuming RAM. Find them with: top -o %MEM (or your system monitor), and stop suspicious ones with: kill <PID>.");
    } else if (memoryLower.contains(u"warn")) {
        result.threats << threat("Elevated Memory Pressure", "PSI memory: Warning  |  Tip: Quit unused apps to free RAM", "Low",
                                 "Memory pressure is elevated. Quit unused applications or browser tabs. If it persists, look for memory-hungry processes with: top -o %MEM.");
    }
    result.additionalInfo = {
        {"Battery Cycles", battery.cycleText},
        {"Battery Condition", battery.condition},
        {"Max Capacity (mAh)", battery.maxCapacity},
        {"Memory Pressure", firstCharacters(memory.split(u'\n').constFirst(), 40)},
        {"Fan Sensors Detected", sensorLines > 0 ? num(sensorLines) + " sensor(s)" : QStringLiteral("0")},
    };
    const QString uptime = m_facts.readUptimeText();
    if (!uptime.isEmpty())
        result.additionalInfo.insert("System Uptime", uptime);
    result.details = result.threats.isEmpty() ? QStringLiteral("Hardware sensors appear normal. Battery and memory are healthy.")
                                              : num(result.threats.size()) + " hardware anomaly(ies) detected. Battery: " + battery.condition + ".";
    result.status = ProtectionSystemStats::severityRankedStatus(result.threats);
    return result;
}

} // namespace velmora
