/*
 * Turns machine facts from m_facts into one ProtectionCheckResult per check kind. runCheck
 * dispatches on the type. Each check reads its facts, makes a threat entry with severity and
 * advice text from t() for each finding, then fills additionalInfo rows and a details sentence and
 * derives the status. The status is usually the highest severity found (severityRankedStatus). A
 * check that could not look everywhere marks its result partial, and partialStatus then won't
 * report clean. m_texts supplies rules that change one severity and how downloads are rated.
 */
#include "protection/ProtectionSystemStats.h"

#include "platform/CommandRunner.h"
#include "protection/ProtectionText.h"

namespace velmora {

namespace {
// Shorthand that keeps the many string joins with counts short.
QString num(qsizetype n)
{
    return QString::number(n);
}

// Counts as a reader expects them in a sentence: 49959 → "49,959".
QString grouped(qint64 n)
{
    // Groups the digits of the magnitude only; the sign is put back after grouping.
    QString digits = QString::number(n < 0 ? -n : n);
    // Puts a comma every three digits counting from the right, and i > 0 keeps one off the front.
    // For "49959" (size 5): i=2 gives "49,959", then i=-1 stops. For "999", i starts at 0 and no
    // comma is added.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    // For example, -1234 becomes "-1,234".
    return n < 0 ? u'-' + digits : digits;
}

QString orText(const QString& value, const QString& fallback)
{
    // Only an empty value is replaced; text made only of blanks is kept as it is.
    return value.isEmpty() ? fallback : value;
}

qsizetype countSeverity(const QList<ProtectionThreatEntry>& threats, ThreatSeverity severity)
{
    // Counts the entries whose severity equals the given one exactly.
    return std::count_if(threats.begin(), threats.end(), [&](const ProtectionThreatEntry& t) { return t.severity == severity; });
}

QString quoted(const ShownPath& p)
{
    // A shell word the facts already worked out wins; otherwise the raw path is quoted here.
    return p.shellWord.isEmpty() ? shellWord(p.path) : p.shellWord;
}

bool inTemporaryFolder(const QString& path)
{
    // Each prefix ends in a slash, so "/tmp" itself and "/tmpdata/x" don't match.
    return path.startsWith(u"/tmp/") || path.startsWith(u"/var/tmp/") || path.startsWith(u"/dev/shm/");
}

// How long ago `when` was, in the largest whole unit.
QString ageOf(const QDateTime& when)
{
    // A time in the future clamps to 0 seconds and reads "just now".
    const qint64 seconds = std::max<qint64>(0, when.secsTo(QDateTime::currentDateTime()));
    // Each unit starts at two of it, so a shown number is never below 2. Examples: 119 s is "just
    // now", 120 s is "2 min ago", 7199 s is "119 min ago", 7200 s is "2 h ago" and 172800 s is "2
    // days ago". Division truncates.
    if (seconds < 120)
        return QStringLiteral("just now");
    if (seconds < 2 * 3600)
        return num(seconds / 60) + QStringLiteral(" min ago");
    if (seconds < 2 * 86400)
        return num(seconds / 3600) + QStringLiteral(" h ago");
    return num(seconds / 86400) + QStringLiteral(" days ago");
}
} // namespace

ProtectionCheckResult ProtectionSystemStats::runCheck(ProtectionType type)
{
    // Each case calls the check method for that kind.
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
    // Reached when type matches none of the cases; the result is then default-built.
    return {};
}

const QSet<QString>& ProtectionSystemStats::safeListenerPorts()
{
    // Matched against the listener's port as text, so a port is only found when it is spelled
    // exactly like these strings.
    static const QSet<QString> ports{"80", "443", "22", "5000", "3000", "8080", "8443", "631"};
    return ports;
}

const QStringList& ProtectionSystemStats::executableDownloadExtensions()
{
    // Lower case and without the dot; callers lower-case the path extension before looking it up.
    static const QStringList extensions{"app", "pkg", "dmg", "sh", "command", "tool"};
    return extensions;
}

const QSet<QString>& ProtectionSystemStats::knownSafeUSBVendors()
{
    // A function-local static is initialised exactly once, even when two threads arrive together.
    static const QSet<QString> vendors{"0x05ac", "0x046d", "0x045e", "0x04d9", "0x0bda", "0x1a40", "0x2109"};
    // Exact string matching, so a lookup must use the same lower-case "0x"-prefixed spelling.
    return vendors;
}

ThreatStatus ProtectionSystemStats::severityRankedStatus(const QList<ProtectionThreatEntry>& threats)
{
    // High beats medium, medium beats low. A list that is not empty but has neither high nor
    // medium gives low; an empty list gives clean. For example, one low and one medium gives
    // medium.
    if (countSeverity(threats, ThreatSeverity::high) > 0)
        return ThreatStatus::high;
    if (countSeverity(threats, ThreatSeverity::medium) > 0)
        return ThreatStatus::medium;
    return threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
}

ThreatStatus ProtectionSystemStats::partialStatus(const QList<ProtectionThreatEntry>& threats)
{
    const ThreatStatus ranked = severityRankedStatus(threats);
    // With no findings, a partial check reports partial rather than clean; with findings, the
    // ranked status stands.
    return ranked == ThreatStatus::clean ? ThreatStatus::partial : ranked;
}

long long ProtectionSystemStats::parseCycleCount(const QString& text)
{
    // Accepts one optional sign followed only by ASCII digits; an empty string, a sign alone,
    // blanks or any other character give 0. The check runs on the text without the sign, but
    // toLongLong reads the original, so "-12" gives -12 and "1 2" gives 0. A value too large for
    // long long makes ok false and also gives 0.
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

void ProtectionSystemStats::addFact(ProtectionFacts& facts, const QString& key, const QString& value)
{
    // An empty key is skipped instead of inserted, so a fact whose key text is empty leaves no
    // row.
    if (!key.isEmpty())
        facts.insert(key, value);
}

QString ProtectionSystemStats::administratorNote() const
{
    return QStringLiteral("Run as administrator for the full picture.");
}

// ---- Malware -------------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::malwareCheck()
{
    // Both sets of facts are read once, up front, for the whole check.
    const MalwareFacts facts = m_facts.readMalwareFacts();
    const PendingSecurityUpdates updates = m_facts.readPendingUpdates();
    ProtectionCheckResult result;
    result.type = ProtectionType::malwareCheck;

    if (facts.signaturesUpdated) {
        // Only more than 7 days counts: signatures 7 days old pass and 8 days give a low finding.
        const qint64 days = facts.signaturesUpdated->daysTo(QDateTime::currentDateTime());
        if (days > 7) {
            result.threats << ProtectionThreatEntry::make(
                t("malware.oldSignatures.name"),
                t("malware.oldSignatures.path", {{"date", facts.signaturesUpdated->toString("yyyy-MM-dd")}, {"days", num(days)}}), ThreatSeverity::low,
                t("malware.oldSignatures.advice"));
        }
    }
    // Updates that are not known give no finding. Example: 11 packages list the first 8 and then
    // "…", under "11 Pending Security Update(s)".
    if (updates.known && !updates.packages.isEmpty()) {
        QStringList shown = updates.packages.mid(0, 8);
        if (updates.packages.size() > 8)
            shown << QStringLiteral("…");
        result.threats << ProtectionThreatEntry::make(num(updates.packages.size()) + " Pending Security Update(s)",
                                                      "Packages: " + shown.join(", "), ThreatSeverity::medium, t("malware.updates.advice"));
    }
    // Rows go through addFact, so any row whose key text is empty is dropped.
    addFact(result.additionalInfo, t("malware.engine.key"), facts.enginePresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found ✗"));
    addFact(result.additionalInfo, t("malware.engineVersion.key"), orText(facts.engineVersion, "N/A"));
    addFact(result.additionalInfo, t("malware.removalTool.key"), facts.removalToolPresent ? QStringLiteral("Active ✓") : QStringLiteral("Not Found"));
    addFact(result.additionalInfo, t("malware.removalToolVersion.key"), orText(facts.removalToolVersion, "N/A"));
    addFact(result.additionalInfo, "Engine", facts.enginePresent ? t("malware.engine.present") : t("malware.engine.absent"));
    addFact(result.additionalInfo, t("malware.lastUpdate.key"),
            facts.lastUpdateCheck.isEmpty() ? QStringLiteral("N/A") : firstCharacters(facts.lastUpdateCheck, 20));
    addFact(result.additionalInfo, t("malware.signatures.key"),
            facts.signaturesUpdated ? facts.signaturesUpdated->toString("yyyy-MM-dd") : QStringLiteral("N/A"));

    // A remembered answer is shown with its age; with none yet the check cannot say "clean".
    bool partial = false;
    QString updatesValue;
    // There are three cases. Not known and refreshing makes the check partial; not known and not
    // refreshing shows "N/A" and stays complete; known shows the count, with its age when
    // answeredAt is set, for example "3 (as of 5 min ago; refreshing)".
    if (!updates.known) {
        updatesValue = updates.refreshing ? QStringLiteral("not known yet (being worked out)") : QStringLiteral("N/A");
        partial = updates.refreshing;
    } else {
        updatesValue = num(updates.packages.size());
        if (updates.answeredAt)
            updatesValue += " (as of " + ageOf(*updates.answeredAt) + (updates.refreshing ? QStringLiteral("; refreshing)") : QStringLiteral(")"));
    }
    addFact(result.additionalInfo, t("malware.updates.key"), updatesValue);

    // Without an engine nothing was looked for, so nothing may be said about signatures.
    result.details = facts.enginePresent ? t("malware.details.present") : t("malware.details.absent");
    // partial switches the status rule, so a run with no findings reads as partial instead of
    // clean.
    if (partial) {
        result.details += QStringLiteral(" Pending security updates are still being worked out; re-scan in a minute.");
        result.partial = true;
        result.status = partialStatus(result.threats);
    } else {
        result.status = severityRankedStatus(result.threats);
    }
    return result;
}

// ---- Suspicious files -----------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeSetIDThreat(const SetIDEntry& file) const
{
    // The file name becomes the threat name. The location line joins path, owner and permissions,
    // with "unknown" for either of the last two when empty.
    const QString name = lastPathComponent(file.file.path);
    QString where = file.file.path + "  |  Owner: " + orText(file.owner, "unknown") + "  |  Perms: " + orText(file.permissions, "unknown");
    if (!file.package.isEmpty())
        where += "  |  Package: " + file.package + (file.changed ? " (changed since installed)" : "");
    // The kind, bits and privileges texts follow setUid and setGid. Both set gives "set-UID and
    // set-GID" and "u-s,g-s". "its owner's" is used whenever setUid is set, even when setGid is
    // set too.
    const TextArguments args{{"name", name},
                             {"path", quoted(file.file)},
                             {"package", shellWord(file.package)},
                             {"kind", file.setUid && file.setGid ? QStringLiteral("set-UID and set-GID") : file.setUid ? QStringLiteral("set-UID") : QStringLiteral("set-GID")},
                             {"bits", file.setUid && file.setGid ? QStringLiteral("u-s,g-s") : file.setUid ? QStringLiteral("u-s") : QStringLiteral("g-s")},
                             {"privileges", file.setUid ? QStringLiteral("its owner's") : QStringLiteral("its group's")}};
    // The cases are checked in order. A file changed since install is always high. Otherwise a
    // file in a temporary folder takes its severity from the rules text through
    // threatSeverityFromText. Anything else is medium.
    ProtectionThreatEntry entry = file.changed                          ? ProtectionThreatEntry::make(name, where, ThreatSeverity::high, t("setid.changed.advice", args))
                                : inTemporaryFolder(file.file.path) ? ProtectionThreatEntry::make(name, where, threatSeverityFromText(m_texts.rules().setIDInTemporaryFolder), t("setid.temporary.advice", args))
                                                                    : ProtectionThreatEntry::make(name, where, ThreatSeverity::medium, t("setid.advice", args));
    entry.group = QStringLiteral("set-ID files");
    return entry;
}

ProtectionCheckResult ProtectionSystemStats::suspiciousFilesCheck()
{
    const SetIDSearch search = m_facts.findSetIDFiles();
    ProtectionCheckResult result;
    result.type = ProtectionType::suspiciousFiles;
    int packagedUnchanged = 0;
    // A file in a temporary folder is reported even when a package installed it unchanged.
    for (const SetIDEntry& file : search.files) {
        const bool temporary = inTemporaryFolder(file.file.path);
        // Files a package installed and nobody changed are the system's own.
        if (!file.package.isEmpty() && !file.changed && !temporary) {
            ++packagedUnchanged;
            continue;
        }
        // The cap is checked before adding, so at most 20 set-ID entries are listed. Files after
        // the cap are neither listed nor added to packagedUnchanged.
        if (result.threats.size() == 20)
            break;
        result.threats << makeSetIDThreat(file);
    }
    // n is the set-ID count, taken before the PATH findings are appended; pathFindings below is
    // what came after it.
    const qsizetype n = result.threats.size();
    // Folders in the command search path that others can write: they can replace any command.
    const std::optional<SearchPathFacts> searchPath = m_facts.readSearchPath();
    if (searchPath) {
        for (const WritableFile& w : searchPath->writable) {
            // Debian's "staff" group owning /usr/local is an opt-in convention, a suggestion only.
            const bool staff = w.reason.contains(u"group staff");
            // A "group staff" reason is always low. Otherwise the finding is high when the search
            // path is the administrator's and medium when it is not.
            const ThreatSeverity severity = staff ? ThreatSeverity::low : searchPath->forAdministrator ? ThreatSeverity::high : ThreatSeverity::medium;
            result.threats << ProtectionThreatEntry::make(
                (w.isFolder ? QStringLiteral("Writable PATH folder: ") : QStringLiteral("Writable program in PATH: ")) + lastPathComponent(w.path),
                w.path + "  |  Owner: " + orText(w.owner, "unknown") + "  |  Perms: " + orText(w.mode, "unknown") + "  |  " + w.reason, severity,
                t("path.writable.advice", {{"path", shellWord(w.path)}}));
        }
        // Each relative entry becomes its own medium finding.
        for (const QString& entry : searchPath->relativeEntries) {
            result.threats << ProtectionThreatEntry::make("Current folder in PATH", "PATH entry: '" + entry + "'", ThreatSeverity::medium, t("path.relative.advice"));
        }
    }
    const qsizetype pathFindings = result.threats.size() - n;
    // additionalInfo is built fresh here. "SUID Binaries Found" shows n, which is at most 20.
    result.additionalInfo = {
        {"SUID Binaries Found", num(n)},
        {"Scan Paths", search.places.isEmpty() ? t("setid.scanPaths") : search.places.join(", ") + t("setid.scanPaths.suffix")},
        {"Risk", n == 0 ? "None" : "Privilege escalation vector"},
    };
    if (searchPath)
        result.additionalInfo.insert(t("path.key"), pathFindings == 0 ? QStringLiteral("No writable folders") : num(pathFindings) + " finding(s)");
    addFact(result.additionalInfo, t("setid.vendor.key"), fillPlaceholders(t("setid.vendor.value"), {{"count", num(packagedUnchanged)}}));
    // A negative examined count means the number isn't known, so the row is left out.
    if (search.examined >= 0)
        result.additionalInfo.insert("Entries Examined", grouped(search.examined) + (search.stoppedEarly ? QStringLiteral(" (stopped early)") : QString()));
    result.details = n == 0 ? QStringLiteral("No suspicious SUID/SGID binaries found.") : num(n) + " SUID/SGID binaries found in non-standard locations.";
    // An incomplete search softens the wording when nothing was found and marks the result
    // partial. For example, stopping after 49959 entries with 3 folders left adds "…after 49,959
    // entries with 3 folder(s) left."
    if (search.stoppedEarly || search.foldersUnreadable > 0) {
        // Nothing may be called "not suspicious" that was never looked at.
        result.details = n == 0 ? QStringLiteral("No SUID/SGID binaries found so far.") : result.details;
        if (search.stoppedEarly) {
            result.details += " The search stopped at its limit after " + grouped(search.examined) + " entries"
                            + (search.foldersLeft > 0 ? " with " + grouped(search.foldersLeft) + " folder(s) left" : QString()) + ".";
        }
        if (search.foldersUnreadable > 0)
            result.details += u' ' + grouped(search.foldersUnreadable) + " folder(s) could not be read with these rights.";
        result.partial = true;
    }
    if (pathFindings > 0)
        result.details += u' ' + num(pathFindings) + " writable place(s) in the command search path.";
    // The administrator note is added only when some folders were unreadable and the process lacks
    // administrator rights.
    if (search.unreadableFolders && !m_facts.hasAdministratorRights())
        result.details += u' ' + administratorNote();
    // A partial search never reports clean.
    result.status = result.partial ? partialStatus(result.threats) : severityRankedStatus(result.threats);
    return result;
}

// ---- Network threats ------------------------------------------------------------------------

ProtectionCheckResult ProtectionSystemStats::networkThreatsCheck()
{
    // Listeners, the UDP count and the firewall are read once; a command line is fetched later,
    // only for each listener that is reported.
    const QList<NetworkListener> listeners = m_facts.listNetworkListeners();
    const int udp = m_facts.countUDPSockets();
    const FirewallFacts firewall = m_facts.readFirewall();
    ProtectionCheckResult result;
    result.type = ProtectionType::networkThreats;
    int loopback = 0;
    bool hiddenOwner = false;
    for (const NetworkListener& l : listeners) {
        const bool knownPid = !l.pid.isEmpty();
        ThreatSeverity severity = ThreatSeverity::low;
        QString advice;
        // The display name is the command, or "PID n" when the command is empty. With no PID, the
        // owner is named instead: root, or another user.
        const QString name = knownPid ? orText(l.command, "PID " + l.pid)
                           : l.user == u"root" ? QStringLiteral("owned by root")
                                               : "owned by another user (" + orText(l.user, "unknown") + u')';
        // There are three reaches. Unknown is judged by port alone, where ports in the listed set
        // are skipped and the rest are low. Loopback is only counted. Anything else is reachable
        // from the network.
        if (l.reach == ListenerReach::unknown) {
            // Only the port is known: the usual services' ports are left alone.
            if (safeListenerPorts().contains(l.port))
                continue;
            severity = ThreatSeverity::low;
            advice = t("network.port.advice", {{"command", l.command}, {"pid", l.pid}, {"port", l.port}, {"pidWord", shellWord(l.pid)}});
        } else if (l.reach == ListenerReach::loopback) {
            ++loopback;
            continue;
        } else {
            // Reachable from the network: judged by what serves, not by the port number.
            hiddenOwner = hiddenOwner || !knownPid;
            // An interpreter's package says nothing of the script it serves: the fact counts it
            // packaged only when the script is too.
            const bool unpackaged = l.package.has_value() && l.package->isEmpty();
            // An empty package that has a value means a lookup found none. A nullopt means no
            // answer, so a listener with a known PID and an unknown package is skipped like a
            // packaged one.
            if (knownPid && unpackaged) {
                severity = ThreatSeverity::medium;
                // Without an interpreter this is the executable, or the command when the
                // executable is empty; with one, it is the interpreter plus the script when there
                // is one.
                const QString served = l.interpreter.isEmpty() ? orText(l.executable, l.command) : l.interpreter + (l.script.isEmpty() ? QString() : u' ' + l.script);
                advice = t("network.unpackaged.advice",
                           {{"name", name}, {"executable", served}, {"pid", l.pid}, {"port", l.port},
                            {"why", !l.interpreter.isEmpty() ? QStringLiteral("runs a script no package installed") : QStringLiteral("was installed by no package")}});
            } else if (!knownPid) {
                severity = ThreatSeverity::low;
                advice = t("network.hidden.advice", {{"port", l.port}});
            } else {
                // A packaged service on the network is what packages are for.
                continue;
            }
        }
        // The process command line is only fetched for listeners that reach this point.
        const QString commandLine = knownPid ? m_facts.processCommandLine(l.pid) : QString();
        QString where = "PID: " + orText(l.pid, "N/A") + "  |  Port: " + l.port;
        if (!l.address.isEmpty())
            where += "  |  Address: " + l.address;
        if (!l.user.isEmpty())
            where += "  |  User: " + l.user;
        where += "  |  CMD: " + (commandLine.isEmpty() ? QStringLiteral("N/A") : firstCharacters(commandLine, 60));
        // Shows "none" when the package lookup found nothing; the field is left out when the
        // package isn't known.
        if (l.package.has_value())
            where += "  |  Package: " + orText(*l.package, "none");
        result.threats << ProtectionThreatEntry::make(name, where, severity, advice);
    }
    const std::optional<RemoteLoginFacts> ssh = m_facts.readRemoteLogin();
    // Taken before the SSH findings are appended, so the SSH findings are whatever comes after
    // this count.
    const qsizetype listenerFindings = result.threats.size();
    // Only an installed server has its settings judged.
    if (ssh && ssh->installed)
        addRemoteLoginFindings(*ssh, result);
    result.additionalInfo = {
        {"Total TCP Listeners", num(listeners.size())},
        {t("network.flagged.key"), num(listenerFindings)},
        {"UDP Listeners", num(udp)},
        {"Firewall", orText(firewall.shown, "N/A")},
    };
    addFact(result.additionalInfo, t("network.loopback.key"), num(loopback) + " (this computer only)");
    if (ssh) {
        // Not installed, installed but unreadable, or enabled or not together with the settings
        // file that was read.
        result.additionalInfo.insert(t("ssh.key"), !ssh->installed        ? QStringLiteral("Not installed")
                                                   : ssh->readFrom.isEmpty() ? QStringLiteral("Installed; settings unreadable with these rights")
                                                                             : (ssh->enabled ? QStringLiteral("Enabled") : QStringLiteral("Installed, not enabled"))
                                                                                   + " (settings from " + ssh->readFrom + ")");
    }
    // This text copies the contents of safeListenerPorts by hand and must be kept in step with it.
    addFact(result.additionalInfo, t("network.safePorts.key"), "80, 443, 22, 5000, 3000, 8080, 8443, 631");
    result.details = num(listeners.size()) + " active TCP listeners. "
                   + (listenerFindings == 0 ? QStringLiteral("All appear normal.") : num(listenerFindings) + t("network.flagged.details"));
    if (result.threats.size() > listenerFindings)
        result.details += u' ' + num(result.threats.size() - listenerFindings) + " SSH server setting(s) to change.";
    // The note is added when an owner was hidden or the firewall needs administrator rights, and
    // only when the process lacks them.
    if ((hiddenOwner || firewall.needsAdministrator) && !m_facts.hasAdministratorRights())
        result.details += u' ' + administratorNote();
    // Always ranked: this check never marks itself partial.
    result.status = severityRankedStatus(result.threats);
    return result;
}

void ProtectionSystemStats::addRemoteLoginFindings(const RemoteLoginFacts& ssh, ProtectionCheckResult& result) const
{
    // True when any conditional entry contains "→ yes", that is, some condition turns the setting
    // on.
    auto yesSomewhere = [](const LoginSetting& s) {
        return std::any_of(s.conditional.begin(), s.conditional.end(), [](const QString& c) { return c.contains(u"→ yes"); });
    };
    // Builds the location line: setting name and value, where it was set, the server's state and
    // any conditional entries.
    auto where = [&](const char* name, const LoginSetting& s) {
        QString text = QString::fromLatin1(name) + " " + s.value + "  |  Set in: " + orText(s.source, "unknown") + "  |  SSH server: "
                     + (ssh.enabled ? QStringLiteral("enabled") : QStringLiteral("installed, not enabled"));
        if (!s.conditional.isEmpty())
            text += "  |  " + s.conditional.join("; ");
        return text;
    };
    // lynis SSH-7408: root by password and empty passwords are warnings, password logins a suggestion.
    const bool rootLogin = ssh.permitRootLogin.value == u"yes";
    // High only when the setting is globally "yes" and the server is enabled. "yes" only under a
    // condition, or a server that isn't enabled, gives medium.
    if (rootLogin || yesSomewhere(ssh.permitRootLogin)) {
        result.threats << ProtectionThreatEntry::make("SSH: root can log in with a password", where("PermitRootLogin", ssh.permitRootLogin),
                                                      rootLogin && ssh.enabled ? ThreatSeverity::high : ThreatSeverity::medium, t("ssh.rootLogin.advice"));
    }
    // Accounts without a password logging in is high whenever it is found, globally or under a
    // condition.
    if (ssh.permitEmptyPasswords.value == u"yes" || yesSomewhere(ssh.permitEmptyPasswords)) {
        result.threats << ProtectionThreatEntry::make("SSH: accounts without a password can log in", where("PermitEmptyPasswords", ssh.permitEmptyPasswords),
                                                      ThreatSeverity::high, t("ssh.emptyPasswords.advice"));
    }
    // Only global values count here, not conditional ones. The password setting is shown when it
    // is "yes", otherwise keyboard-interactive. The finding is medium when root may log in
    // globally and low otherwise.
    const bool passwords = ssh.passwordAuthentication.value == u"yes" || ssh.keyboardInteractive.value == u"yes";
    if (passwords) {
        const LoginSetting& s = ssh.passwordAuthentication.value == u"yes" ? ssh.passwordAuthentication : ssh.keyboardInteractive;
        result.threats << ProtectionThreatEntry::make("SSH: password logins allowed",
                                                      where(ssh.passwordAuthentication.value == u"yes" ? "PasswordAuthentication" : "KbdInteractiveAuthentication", s),
                                                      rootLogin ? ThreatSeverity::medium : ThreatSeverity::low, t("ssh.passwords.advice"));
    }
}

// ---- Privacy leaks --------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeKeyFileThreat(const KeyFile& key) const
{
    const QString fileName = lastPathComponent(key.file.path);
    QString kind = key.kind;
    if (kind.isEmpty()) {
        // Used only when the facts give no kind; an unknown extension, or none, falls back to "SSH
        // Private Key".
        const QString ext = pathExtension(key.file.path).toLower();
        kind = ext == u"pem" ? QStringLiteral("PEM Certificate/Key")
             : ext == u"key" ? QStringLiteral("Private Key")
             : (ext == u"p12" || ext == u"pfx") ? QStringLiteral("PKCS#12 Key Bundle")
                                                : QStringLiteral("SSH Private Key");
    }
    // The suggested command moves the file to ~/.ssh under a shell-quoted name and makes it
    // readable by its owner only.
    const QString target = "~/.ssh/" + shellWord(fileName);
    const QString move = "mv " + quoted(key.file) + " " + target + " && chmod 600 " + target;
    // Whoever may read a key holds it; one only this account can read is a smaller matter.
    const bool private_ = key.readableByOthers.has_value() && !*key.readableByOthers;
    return ProtectionThreatEntry::make(fileName + " (" + kind + ")", key.file.path + "  |  Permissions: " + orText(key.modeAndOwner, "unknown"),
                                       private_ ? ThreatSeverity::medium : ThreatSeverity::high,
                                       t(key.readableByOthers.value_or(false) ? "privacy.readable.advice" : "privacy.advice", {{"path", quoted(key.file)}, {"move", move}}));
}

ProtectionCheckResult ProtectionSystemStats::privacyLeaksCheck()
{
    // Only the first 20 files are kept, so the "Exposed Keys/Certs" count is at most 20.
    const QList<KeyFile> keys = m_facts.findExposedKeyFiles().mid(0, 20);
    ProtectionCheckResult result;
    result.type = ProtectionType::privacyLeaks;
    for (const KeyFile& key : keys) {
        result.threats << makeKeyFileThreat(key);
    }
    const std::optional<LoginKeysFacts> loginKeys = m_facts.readLoginKeys();
    qsizetype keysToReview = 0;
    if (loginKeys) {
        for (const LoginKey& k : loginKeys->keys) {
            // A key nobody remembers adding, or one with no name, is how a backdoor looks.
            if (!k.recentlyAdded && !k.comment.isEmpty())
                continue;
            // A recently added key gives a medium finding; a key with no comment that was not
            // recently added gives a low one.
            ++keysToReview;
            QString where = k.file + ":" + num(k.line) + "  |  " + k.type + " " + k.fingerprint + "  |  Comment: " + orText(k.comment, "none");
            if (!k.options.isEmpty())
                where += "  |  Options: " + k.options.join(u',');
            result.threats << ProtectionThreatEntry::make(k.recentlyAdded ? QStringLiteral("Recently added SSH login key") : QStringLiteral("SSH login key without a comment"),
                                                          where, k.recentlyAdded ? ThreatSeverity::medium : ThreatSeverity::low,
                                                          t("loginKey.advice", {{"file", shellWord(k.file)}, {"line", num(k.line)}}));
        }
    }
    // The encryption text is cut to 30 characters, or shows "N/A" when empty.
    const QString encryption = m_facts.readDiskEncryptionText();
    result.additionalInfo = {
        {"Exposed Keys/Certs", num(keys.size())},
        {"Scanned Locations", m_facts.exposedKeyLocations().join(", ")},
        {"Key Types Checked", t("privacy.types")},
        {"Recommended Storage", t("privacy.storage")},
        {t("privacy.encryption.key"), encryption.isEmpty() ? QStringLiteral("N/A") : firstCharacters(encryption, 30)},
    };
    if (loginKeys) {
        // For example, "4 in 2 file(s), 1 to review".
        result.additionalInfo.insert(t("loginKey.key"), num(loginKeys->keys.size()) + " in " + num(loginKeys->filesRead.size()) + " file(s)"
                                                            + (keysToReview > 0 ? ", " + num(keysToReview) + " to review" : QString()));
    }
    result.details = keys.isEmpty() ? QStringLiteral("No exposed private keys or certificates found.")
                                    : "⚠️ " + num(keys.size()) + " sensitive file(s) found in unprotected locations!";
    if (keysToReview > 0)
        result.details += u' ' + num(keysToReview) + " SSH login key(s) to review.";
    // The note is added only when some key files couldn't be read and the process lacks
    // administrator rights.
    if (loginKeys && !loginKeys->unreadable.isEmpty() && !m_facts.hasAdministratorRights())
        result.details += u' ' + administratorNote();
    result.status = severityRankedStatus(result.threats);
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
        // More than 15 gives one low finding for that browser; exactly 15 passes.
        if (count > 15) {
            result.threats << ProtectionThreatEntry::make(
                browser + ": " + num(count) + " extensions installed",
                "Browser: " + browser + "  |  Extension count exceeds recommended limit (15)", ThreatSeverity::low,
                "Review and remove unused extensions in " + browser
                    + ". Each extension has full read access to your web traffic. Open " + browser + " → Extensions to audit.");
        }
    }
    const QString systemBrowser = trimmedOfBlanks(m_facts.readSystemBrowserExtensionCountText());
    result.additionalInfo = {
        {"Total Extensions", num(total)},
        {"Browsers Scanned", browsers.isEmpty() ? QStringLiteral("None detected") : browsers.join(", ")},
        {"Recommended Max", "≤15 per browser"},
        {"Risk Level", total < 21 ? QStringLiteral("Acceptable") : QStringLiteral("Elevated — review extensions")},
    };
    addFact(result.additionalInfo, t("browser.system.key"), systemBrowser.isEmpty() ? QStringLiteral("N/A") : systemBrowser + " found");
    // Adds one row per browser after the fixed rows.
    for (const auto& [browser, count] : counts)
        result.additionalInfo.insert(browser, num(count) + " extension(s)");
    result.details = counts.isEmpty() ? t("browser.none.details")
                                      : num(total) + " browser extension(s) found across " + num(counts.size()) + " browser(s).";
    // This check can only report clean or low.
    result.status = result.threats.isEmpty() ? ThreatStatus::clean : ThreatStatus::low;
    return result;
}

// ---- Downloads marked as coming from the internet ---------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeQuarantineThreat(const MarkedDownload& d)
{
    // executableType from the facts wins; when it is unknown, the lower-cased extension is looked
    // up in the fixed list.
    const bool executable = d.executableType.value_or(executableDownloadExtensions().contains(pathExtension(d.file.path).toLower()));
    const QString name = lastPathComponent(d.file.path);
    // The facts' source is used when present; otherwise it is read from the file now.
    const QString source = d.source.has_value() ? *d.source : m_facts.readDownloadSource(d);
    const QString where = d.file.path + "  |  Source: " + (source.isEmpty() ? QStringLiteral("Unknown") : firstCharacters(source, 60));
    const TextArguments args{{"name", name}, {"path", quoted(d.file)}};
    // Medium when the file is executable and its execute bit is set, or not known; everything else
    // is low.
    if (executable && d.executeBit.value_or(true))
        return ProtectionThreatEntry::make(name, where, ThreatSeverity::medium, t("quarantine.executable.advice", args));
    return ProtectionThreatEntry::make(name, where, ThreatSeverity::low, t("quarantine.review.advice", args));
}

ProtectionCheckResult ProtectionSystemStats::quarantineCheck()
{
    const QList<MarkedDownload> downloads = m_facts.findMarkedDownloads();
    const SecurityRules& rules = m_texts.rules();
    ProtectionCheckResult result;
    result.type = ProtectionType::quarantineFiles;
    for (const MarkedDownload& d : downloads) {
        // At most 10 downloads are listed, while n below still counts every download.
        if (result.threats.size() == 10)
            break;
        // Where the file's content is known, documents are only counted: programs deserve a look.
        const bool executable = d.executableType.value_or(executableDownloadExtensions().contains(pathExtension(d.file.path).toLower()));
        // A file is skipped only when its type is known to be a document; files of unknown type go
        // to makeQuarantineThreat.
        if (d.executableType.has_value() && !executable)
            continue;
        result.threats << makeQuarantineThreat(d);
    }
    const qsizetype n = downloads.size();
    // The rule chooses whether "to review" and the status count every download or only the listed
    // ones.
    const qsizetype toReview = rules.markedDownloadsRateByCount ? n : result.threats.size();
    result.additionalInfo = {
        {t("quarantine.count.key"), num(n)},
        {"Location", m_facts.downloadsLocation()},
        {"High-Risk Types", t("quarantine.types")},
        {t("quarantine.mark.key"), t("quarantine.mark.value")},
        {"Action Required", toReview >= 1 ? "Review " + num(toReview) + " file(s)" : QStringLiteral("None")},
    };
    result.details = n >= 1 ? num(n) + t("quarantine.found.details") : t("quarantine.none.details");
    // Rated by count: 0 is clean, 1 to 5 is low and 6 or more is medium.
    if (rules.markedDownloadsRateByCount)
        result.status = n == 0 ? ThreatStatus::clean : n <= 5 ? ThreatStatus::low : ThreatStatus::medium;
    else
        result.status = severityRankedStatus(result.threats);
    return result;
}

// ---- Adware ---------------------------------------------------------------------------------

ProtectionThreatEntry ProtectionSystemStats::makeAdwareThreat(const AdwareFinding& f) const
{
    const TextArguments args{{"name", f.name}, {"path", quoted(f.file)}, {"browser", f.browser}, {"detail", f.detail}};
    // The three known-adware kinds are high; every other kind is medium.
    switch (f.kind) {
    case AdwareKind::launchAgent:
    case AdwareKind::application:
    case AdwareKind::component: {
        const QString label = f.kind == AdwareKind::launchAgent ? QStringLiteral("Persistent Launch Agent (auto-starts on login)")
                            : f.kind == AdwareKind::application ? QStringLiteral("Adware Application")
                                                                : QStringLiteral("Known Adware Component");
        return ProtectionThreatEntry::make(f.name + " — " + label, f.file.path, ThreatSeverity::high, t("adware.known.advice", args));
    }
    case AdwareKind::sideloadedExtension:
        return ProtectionThreatEntry::make(f.name + " — Extension installed outside the store",
                                                      "Browser: " + f.browser + "  |  ID: " + f.detail + "  |  " + f.file.path, ThreatSeverity::medium,
                                                      t("adware.sideloaded.advice", args));
    case AdwareKind::settingsOverride:
        return ProtectionThreatEntry::make(f.name + " — Takes over search or home page",
                                                      "Browser: " + f.browser + "  |  ID: " + f.detail + "  |  " + f.file.path, ThreatSeverity::medium,
                                                      t("adware.override.advice", args));
    case AdwareKind::searchHijack:
        return ProtectionThreatEntry::make("Search engine: " + f.name, "Browser: " + f.browser + "  |  " + firstCharacters(f.detail, 80) + "  |  " + f.file.path,
                                                      ThreatSeverity::medium, t("adware.search.advice", args));
    case AdwareKind::lockedPreferences:
        return ProtectionThreatEntry::make(f.name + " — Browser settings pinned", "Browser: " + f.browser + "  |  " + firstCharacters(f.detail, 80) + "  |  " + f.file.path,
                                                      ThreatSeverity::medium, t("adware.locked.advice", args));
    }
    // Returned when the kind matches none of the cases.
    return {};
}

ProtectionCheckResult ProtectionSystemStats::adwareCheck()
{
    const AdwareScan scan = m_facts.findAdware();
    ProtectionCheckResult result;
    result.type = ProtectionType::adwareCheck;
    for (const AdwareFinding& f : scan.findings) {
        result.threats << makeAdwareThreat(f);
    }
    const bool any = !result.threats.isEmpty();
    // "Action" checks for high findings first, then for any finding.
    const bool high = countSeverity(result.threats, ThreatSeverity::high) > 0;
    result.additionalInfo = {
        {"Threats Found", num(result.threats.size())},
        {"Patterns Checked", t("adware.patterns")},
        {"Action", high ? "Remove immediately" : any ? "Review and remove what you did not install" : "None needed"},
        {"Browser Reset Needed", any ? "Yes — check homepage & search engine after removal" : "No"},
    };
    // A negative count means unknown and leaves the row out; with no browsers, the row shows "0".
    if (scan.profilesExamined >= 0)
        result.additionalInfo.insert("Browser Profiles Read", scan.browsers.isEmpty() ? QStringLiteral("0") : num(scan.profilesExamined) + " (" + scan.browsers.join(", ") + ")");
    // Findings come first. Then a count of exactly 0 profiles examined gives the no-browser text;
    // a negative count falls through to the "none found" text.
    if (any)
        result.details = "⚠️ " + num(result.threats.size()) + t("adware.found.details");
    else if (scan.profilesExamined == 0)
        result.details = t("adware.noBrowser.details");
    else
        result.details = t("adware.none.details");
    result.status = severityRankedStatus(result.threats);
    return result;
}

} // namespace velmora
