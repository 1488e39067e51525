#include "protection/ProtectionSystemStats.h"

#include "platform/CommandRunner.h"
#include "protection/LinuxProtectionChecks.h"
#include "protection/ProtectionText.h"

namespace velmora {

namespace {
QString num(qsizetype n)
{
    return QString::number(n);
}

QString orText(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

qsizetype countSeverity(const QList<ProtectionThreatEntry>& threats, const QString& severity)
{
    return std::count_if(threats.begin(), threats.end(), [&](const ProtectionThreatEntry& t) { return t.severity == severity; });
}
} // namespace

ProtectionCheckResult ProtectionSystemStats::runCheck(ProtectionType type)
{
    switch (type) {
    case ProtectionType::malwareCheck: return malwareCheck();
    case ProtectionType::suspiciousFiles: return suspiciousFilesCheck();
    case ProtectionType::networkThreats: return networkThreatsCheck();
    case ProtectionType::privacyLeaks: return privacyLeaksCheck();
    case ProtectionType::browserSecurity: return browserSecurityCheck();
    case ProtectionType::quarantineFiles: return quarantineCheck();
    case ProtectionType::adwareCheck: return adwareCheck();
    case ProtectionType::usbDevices: return usbDevicesCheck();
    case ProtectionType::bluetoothDevices: return bluetoothDevicesCheck();
    case ProtectionType::systemIntegrity: return systemIntegrityCheck();
    case ProtectionType::firmwareSecurity: return firmwareSecurityCheck();
    case ProtectionType::hardwareSensors: return hardwareSensorsCheck();
    }
    return {};
}

const QSet<QString>& ProtectionSystemStats::safeListenerPorts()
{
    static const QSet<QString> ports{"80", "443", "22", "5000", "3000", "8080", "8443", "631"};
    return ports;
}

const QStringList& ProtectionSystemStats::executableDownloadExtensions()
{
    static const QStringList extensions{"app", "pkg", "dmg", "sh", "command", "tool"};
    return extensions;
}

const QSet<QString>& ProtectionSystemStats::knownSafeUSBVendors()
{
    // A function-local static is initialised exactly once, even when two threads arrive together.
    static const QSet<QString> vendors{"0x05ac", "0x046d", "0x045e", "0x04d9", "0x0bda", "0x1a40", "0x2109"};
    return vendors;
}

ThreatStatus ProtectionSystemStats::severityRankedStatus(const QList<ProtectionThreatEntry>& threats)
{
    if (countSeverity(threats, QStringLiteral("High")) > 0)
        return ThreatStatus::high;
    if (countSeverity(threats, QStringLiteral("Medium")) > 0)
        return ThreatStatus::medium;
    return threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
}

long long ProtectionSystemStats::parseCycleCount(const QString& text)
{
    QString digits = text;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// ---- Malware -------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::malwareCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).malwareCheck();
    const MalwareFacts facts = m_facts.readMalwareFacts();
    ProtectionCheckResult result;
    result.type = ProtectionType::malwareCheck;
    result.status = ThreatStatus::clean;
    result.additionalInfo = {
        {"XProtect", facts.enginePresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found ✗")},
        {"XProtect Version", orText(facts.engineVersion, "N/A")},
        {"MRT (Malware Removal)", facts.removalToolPresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found")},
        {"MRT Version", orText(facts.removalToolVersion, "N/A")},
        {"Engine", facts.engineDescription},
        {"Last SU Check", facts.lastUpdateCheck.isEmpty() ? QStringLiteral("N/A") : firstCharacters(facts.lastUpdateCheck, 20)},
    };
    // Without an engine nothing was looked for, so nothing may be said about signatures.
    result.details = facts.enginePresent ? facts.engineName + QStringLiteral(" is active. No known malware signatures found.")
                                         : facts.engineName + QStringLiteral(" is not detected.");
    return result;
}

// ---- Suspicious files -----------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeSetIDThreat(const QString& path)
{
    const QString name = lastPathComponent(path);
    const QString owner = m_facts.fileOwner(path);
    const QString perms = m_facts.filePermissions(path);
    return ProtectionThreatEntry::make(
        name, path + "  |  Owner: " + orText(owner, "unknown") + "  |  Perms: " + orText(perms, "unknown"), "Medium",
        "Verify '" + name + "' is from a trusted source. SUID binaries run with elevated privileges. Remove with: sudo chmod u-s "
            + shellWord(path));
}

ProtectionCheckResult ProtectionSystemStats::suspiciousFilesCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).suspiciousFilesCheck();
    const QStringList paths = m_facts.findSetIDBinaries().mid(0, 20);
    ProtectionCheckResult result;
    result.type = ProtectionType::suspiciousFiles;
    for (const QString& path : paths)
        result.threats << makeSetIDThreat(path);
    result.additionalInfo = {
        {"SUID Binaries Found", num(paths.size())},
        {"Scan Paths", "/usr/local, /opt, /tmp"},
        {"Risk", paths.isEmpty() ? "None" : "Privilege escalation vector"},
        {"Apple-managed SUID", "Excluded from scan (trusted)"},
    };
    result.details = paths.isEmpty() ? QStringLiteral("No suspicious SUID/SGID binaries found.")
                                     : num(paths.size()) + " SUID/SGID binaries found in non-standard locations.";
    result.status = paths.isEmpty() ? ThreatStatus::clean : ThreatStatus::medium;
    return result;
}

// ---- Network threats ------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeListenerThreat(const TCPListener& listener)
{
    const QString commandLine = m_facts.processCommandLine(listener.pid);
    return ProtectionThreatEntry::make(
        listener.command,
        "PID: " + listener.pid + "  |  Port: " + listener.port + "  |  CMD: "
            + (commandLine.isEmpty() ? QStringLiteral("N/A") : firstCharacters(commandLine, 60)),
        "Low",
        "Verify '" + listener.command + "' (PID " + listener.pid + ") should be listening on port " + listener.port
            + ". If unexpected, kill with: sudo kill -9 " + shellWord(listener.pid));
}

ProtectionCheckResult ProtectionSystemStats::networkThreatsCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).networkThreatsCheck();
    const QList<TCPListener> listeners = m_facts.listTCPListeners();
    const int udp = m_facts.countUDPSockets();
    QList<TCPListener> flagged;
    for (const TCPListener& l : listeners) {
        if (!safeListenerPorts().contains(l.port))
            flagged << l;
    }
    ProtectionCheckResult result;
    result.type = ProtectionType::networkThreats;
    for (const TCPListener& l : flagged)
        result.threats << makeListenerThreat(l);
    QString firewall;
    switch (m_facts.readFirewallState()) {
    case FirewallState::unknown: firewall = QStringLiteral("N/A"); break;
    case FirewallState::disabled: firewall = QStringLiteral("Disabled ⚠️"); break;
    case FirewallState::enabled: firewall = QStringLiteral("Enabled ✓"); break;
    }
    result.additionalInfo = {
        {"Total TCP Listeners", num(listeners.size())},
        {"Flagged (Unusual Port)", num(flagged.size())},
        {"UDP Listeners", num(udp)},
        {"Safe Ports (excluded)", "80, 443, 22, 5000, 3000, 8080, 8443, 631"},
        {"Firewall", firewall},
    };
    result.details = num(listeners.size()) + " active TCP listeners. "
                   + (flagged.isEmpty() ? QStringLiteral("All appear normal.") : num(flagged.size()) + " on unusual ports.");
    result.status = flagged.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- Privacy leaks --------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeKeyFileThreat(const QString& path)
{
    const QString fileName = lastPathComponent(path);
    const QString ext = pathExtension(path).toLower();
    QString kind;
    if (ext == u"pem")
        kind = QStringLiteral("PEM Certificate/Key");
    else if (ext == u"key")
        kind = QStringLiteral("Private Key");
    else if (ext == u"p12" || ext == u"pfx")
        kind = QStringLiteral("PKCS#12 Key Bundle");
    else
        kind = QStringLiteral("SSH Private Key");
    const QString modeOwner = m_facts.fileModeAndOwner(path);
    const QString target = "~/.ssh/" + shellWord(fileName);
    return ProtectionThreatEntry::make(fileName + " (" + kind + ")", path + "  |  Permissions: " + orText(modeOwner, "unknown"),
                                       "High",
                                       "Move to ~/.ssh or macOS Keychain: mv " + shellWord(path) + " " + target + " && chmod 600 " + target);
}

ProtectionCheckResult ProtectionSystemStats::privacyLeaksCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).privacyLeaksCheck();
    const QStringList paths = m_facts.findExposedKeyFiles().mid(0, 20);
    ProtectionCheckResult result;
    result.type = ProtectionType::privacyLeaks;
    for (const QString& path : paths)
        result.threats << makeKeyFileThreat(path);
    const QString encryption = m_facts.readDiskEncryptionText();
    result.additionalInfo = {
        {"Exposed Keys/Certs", num(paths.size())},
        {"Scanned Locations", "~/Desktop, ~/Downloads"},
        {"Key Types Checked", ".pem, .key, .p12, .pfx, id_rsa, id_ed25519"},
        {"Recommended Storage", "~/.ssh/ or macOS Keychain"},
        {"FileVault", encryption.isEmpty() ? QStringLiteral("N/A") : firstCharacters(encryption, 30)},
    };
    result.details = paths.isEmpty() ? QStringLiteral("No exposed private keys or certificates found.")
                                     : "⚠️ " + num(paths.size()) + " sensitive file(s) found in unprotected locations!";
    result.status = paths.isEmpty() ? ThreatStatus::clean : ThreatStatus::high;
    return result;
}

// ---- Browser security -----------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::browserSecurityCheck()
{
    const BrowserExtensionCounts counts = m_facts.countBrowserExtensions();
    int total = 0;
    QStringList browsers;
    ProtectionCheckResult result;
    result.type = ProtectionType::browserSecurity;
    for (const auto& [browser, count] : counts) {
        total += count;
        browsers << browser;
        if (count > 15) {
            result.threats << ProtectionThreatEntry::make(
                browser + ": " + num(count) + " extensions installed",
                "Browser: " + browser + "  |  Extension count exceeds recommended limit (15)", "Low",
                "Review and remove unused extensions in " + browser
                    + ". Each extension has full read access to your web traffic. Open " + browser + " → Extensions to audit.");
        }
    }
    const QString safari = trimmedOfBlanks(m_facts.readSafariExtensionCountText());
    result.additionalInfo = {
        {"Total Extensions", num(total)},
        {"Browsers Scanned", browsers.isEmpty() ? QStringLiteral("None detected") : browsers.join(", ")},
        {"Safari Extensions", safari.isEmpty() ? QStringLiteral("N/A") : safari + " found"},
        {"Recommended Max", "≤15 per browser"},
        {"Risk Level", total < 21 ? QStringLiteral("Acceptable") : QStringLiteral("Elevated — review extensions")},
    };
    for (const auto& [browser, count] : counts)
        result.additionalInfo.insert(browser, num(count) + " extension(s)");
    result.details = counts.isEmpty() ? QStringLiteral("No browser profiles detected.")
                                      : num(total) + " browser extension(s) found across " + num(counts.size()) + " browser(s).";
    result.status = result.threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- Quarantine -----------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeQuarantineThreat(const QString& path)
{
    const bool executable = executableDownloadExtensions().contains(pathExtension(path).toLower());
    const QString name = lastPathComponent(path);
    const QString source = m_facts.readQuarantineSource(path);
    const QString where = path + "  |  Source: " + (source.isEmpty() ? QStringLiteral("Unknown") : firstCharacters(source, 60));
    if (executable) {
        return ProtectionThreatEntry::make(name, where, "Medium",
                                           "Executable '" + name + "' was downloaded from an unverified source. Scan before opening or remove: rm -rf "
                                               + shellQuote(path));
    }
    return ProtectionThreatEntry::make(name, where, "Low",
                                       "Review downloaded file '" + name
                                           + "'. Remove quarantine only if you trust the source: xattr -d com.apple.quarantine " + shellQuote(path));
}

ProtectionCheckResult ProtectionSystemStats::quarantineCheck()
{
    if (LinuxSecurityFacts* lx = m_facts.linuxFacts())
        return LinuxProtectionChecks(*lx).quarantineCheck();
    const QStringList paths = m_facts.findQuarantinedDownloads().mid(0, 20);
    ProtectionCheckResult result;
    result.type = ProtectionType::quarantineFiles;
    for (const QString& path : paths.mid(0, 10))
        result.threats << makeQuarantineThreat(path);
    const qsizetype n = paths.size();
    result.additionalInfo = {
        {"Quarantined Files", num(n)},
        {"Location", "~/Downloads"},
        {"High-Risk Types", ".app, .pkg, .dmg, .sh, .command, .tool"},
        {"Apple Quarantine", "Applied to all files downloaded via browser"},
        {"Action Required", n >= 1 ? "Review " + num(n) + " file(s)" : QStringLiteral("None")},
    };
    result.details = n >= 1 ? num(n) + " quarantined file(s) in Downloads." : QStringLiteral("No quarantined files found.");
    result.status = n == 0 ? ThreatStatus::clean : n <= 5 ? ThreatStatus::low : ThreatStatus::medium;
    return result;
}

// ---- Adware ---------------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeAdwareThreat(const QString& path)
{
    const QString component = lastPathComponent(path);
    const QString label = path.contains(u"LaunchAgent") ? QStringLiteral("Persistent Launch Agent (auto-starts on login)")
                        : path.contains(u".app")        ? QStringLiteral("Adware Application")
                                                        : QStringLiteral("Known Adware Component");
    return ProtectionThreatEntry::make(component + " — " + label, path, "High",
                                       "Remove '" + component + "' immediately. For LaunchAgents: launchctl unload " + shellQuote(path)
                                           + " && rm " + shellQuote(path)
                                           + ". For .app bundles: drag to Trash and empty. Then reset browser homepage and extensions.");
}

ProtectionCheckResult ProtectionSystemStats::adwareCheck()
{
    const QStringList paths = m_facts.findKnownAdwarePaths();
    ProtectionCheckResult result;
    result.type = ProtectionType::adwareCheck;
    for (const QString& path : paths)
        result.threats << makeAdwareThreat(path);
    const bool any = !paths.isEmpty();
    result.additionalInfo = {
        {"Threats Found", num(paths.size())},
        {"Patterns Checked", "VSearch, Conduit, MPlayerX, MacKeeper, searchme + rogue LaunchAgents"},
        {"Action", any ? "Remove immediately" : "None needed"},
        {"Browser Reset Needed", any ? "Yes — check homepage & search engine after removal" : "No"},
    };
    result.details = any ? "⚠️ " + num(paths.size()) + " known adware path(s) found!" : QStringLiteral("No known adware or PUPs detected.");
    result.status = any ? ThreatStatus::high : ThreatStatus::clean;
    return result;
}

} // namespace velmora
