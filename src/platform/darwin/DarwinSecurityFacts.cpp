/*
 * Answers the security questions on macOS by running shell command lines through the CommandRunner
 * and checking folders under a root prefix. The lower-level collectors return each command's
 * output trimmed or split into non-empty lines. The neutral-question methods near the end wrap
 * those results into the shared records, cap several lists at twenty entries and map status texts
 * to states. Paths taken from disk or output are passed through shellQuote before they reach
 * another command, and a pid is used only when all digits. Only the QFileInfo and listFolder
 * checks go through onDisk; command lines always read the live system.
 */
#include "platform/darwin/DarwinSecurityFacts.h"

#include "platform/darwin/DarwinSecurityParsers.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {
// These two paths are only tested for existence under the root prefix; their versions are read by
// defaults on the unprefixed path.
const QString kXProtect = QStringLiteral("/Library/Apple/System/Library/CoreServices/XProtect.bundle");
const QString kMRT = QStringLiteral("/Library/Apple/System/Library/CoreServices/MRT.app");

// Empty text is refused, so an empty pid is too; only ASCII 0 to 9 pass, not other Unicode digits.
bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The known adware paths, in the order the check reports them.
QStringList knownAdwarePaths()
{
    // Entries starting with "~" are expanded against the home folder by findKnownAdwarePaths; the
    // others are absolute.
    return {
        QStringLiteral("~/Library/Application Support/VSearch"),
        QStringLiteral("~/Library/Application Support/Conduit"),
        QStringLiteral("~/Library/Application Support/MPlayerX"),
        QStringLiteral("/Library/Internet Plug-Ins/JavaAppletPlugin.plugin"),
        QStringLiteral("~/Library/Application Support/searchme"),
        QStringLiteral("/Applications/MacKeeper.app"),
        QStringLiteral("/Applications/MacCleaner Pro.app"),
        QStringLiteral("~/Library/LaunchAgents/com.vsearch.agent.plist"),
        QStringLiteral("~/Library/LaunchAgents/com.conduit.plist"),
        QStringLiteral("~/Library/LaunchAgents/com.searchme.plist"),
    };
}

} // namespace

DarwinSecurityFacts::DarwinSecurityFacts(CommandRunner& runner, QString home, QString root)
    : m_runner(runner), m_home(std::move(home)), m_root(std::move(root))
{
    // Trailing slashes are dropped so onDisk can append an absolute path: the default root "/"
    // becomes empty and leaves paths as given, and "/tmp/fx/" gives "/tmp/fx/Library/...".
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
}

QString DarwinSecurityFacts::run(const QString& command)
{
    return m_runner.runShellCommand(command);
}

QString DarwinSecurityFacts::trimmedRun(const QString& command)
{
    return run(command).trimmed();
}

QString DarwinSecurityFacts::secondRun(const QString& command)
{
    if (trimmedRun(command).isEmpty())
        return {};
    return trimmedRun(command);
}

QString DarwinSecurityFacts::onDisk(const QString& path) const
{
    // Plain concatenation, so `path` must start with "/"; with root "/fx", "/Library/Extensions"
    // becomes "/fx/Library/Extensions".
    return m_root + path;
}

MalwareFacts DarwinSecurityFacts::readMalwareFacts()
{
    MalwareFacts facts;
    // Presence is read on disk under the root, while the version comes from defaults, so it can be
    // empty even when the bundle exists.
    facts.enginePresent = QFileInfo::exists(onDisk(kXProtect));
    facts.engineVersion = trimmedRun(QStringLiteral(
        "defaults read /Library/Apple/System/Library/CoreServices/XProtect.bundle/Contents/Info CFBundleShortVersionString 2>/dev/null"));
    facts.removalToolPresent = QFileInfo::exists(onDisk(kMRT));
    facts.removalToolVersion = trimmedRun(QStringLiteral(
        "defaults read /Library/Apple/System/Library/CoreServices/MRT.app/Contents/Info CFBundleShortVersionString 2>/dev/null"));
    facts.lastUpdateCheck = trimmedRun(QStringLiteral(
        "defaults read /Library/Preferences/com.apple.SoftwareUpdate LastSuccessfulDate 2>/dev/null"));
    return facts;
}

QStringList DarwinSecurityFacts::findSetIDBinaries()
{
    // The -o joins the two permission tests, matching setuid or setgid files; head keeps the first
    // twenty in the order find lists them.
    return nonEmptyLines(run(QStringLiteral("find /usr/local /opt /tmp -perm -4000 -o -perm -2000 2>/dev/null | head -20")));
}

QString DarwinSecurityFacts::fileOwner(const QString& path)
{
    // BSD stat: %Su prints the owner's user name and %Sp the symbolic mode, such as "-rwsr-xr-x";
    // the path is quoted because it comes from find output.
    return trimmedRun(QStringLiteral("stat -f '%Su' ") + shellQuote(path) + QStringLiteral(" 2>/dev/null"));
}

QString DarwinSecurityFacts::filePermissions(const QString& path)
{
    return trimmedRun(QStringLiteral("stat -f '%Sp' ") + shellQuote(path) + QStringLiteral(" 2>/dev/null"));
}

QList<TCPListener> DarwinSecurityFacts::listTCPListeners()
{
    // awk skips lsof's header row and prints pid, command and the NAME column (address and port)
    // of each listener for parseListenerLines.
    return parseListenerLines(run(QStringLiteral("lsof -nP -iTCP -sTCP:LISTEN 2>/dev/null | awk 'NR>1 {print $2, $1, $9}'")));
}

int DarwinSecurityFacts::countUDPSockets()
{
    const QStringList lines = nonEmptyLines(run(QStringLiteral("lsof -nP -iUDP 2>/dev/null | awk 'NR>1 {print $1, $2, $9}' | head -10")));
    // head already stops at ten lines and min holds the result at ten, so the value lies between 0
    // and 10 and is not the full socket count.
    return static_cast<int>(std::min<qsizetype>(lines.size(), 10));
}

QString DarwinSecurityFacts::processCommandLine(const QString& pid)
{
    // The pid is pasted unquoted into the command, so anything but plain digits is answered with
    // empty text.
    if (!allDigits(pid))
        return {};
    return trimmedRun(QStringLiteral("ps -p ") + pid + QStringLiteral(" -o command= 2>/dev/null"));
}

FirewallState DarwinSecurityFacts::readFirewallState()
{
    const QString state = secondRun(QStringLiteral("defaults read /Library/Preferences/com.apple.alf globalstate 2>/dev/null"));
    if (state.isEmpty())
        return FirewallState::unknown;
    // Any non-empty value other than "0", for example "1" or "2", counts as enabled; an empty read
    // is unknown.
    return state == u"0" ? FirewallState::disabled : FirewallState::enabled;
}

QStringList DarwinSecurityFacts::findExposedKeyPaths()
{
    return nonEmptyLines(run(QStringLiteral(
        "find ~/Desktop ~/Downloads -name '*.pem' -o -name '*.key' -o -name '*.p12' -o -name '*.pfx' -o -name 'id_rsa' -o -name 'id_ed25519' 2>/dev/null | head -20")));
}

QString DarwinSecurityFacts::fileModeAndOwner(const QString& path)
{
    return trimmedRun(QStringLiteral("stat -f '%Sp %Su' ") + shellQuote(path) + QStringLiteral(" 2>/dev/null"));
}

QString DarwinSecurityFacts::readDiskEncryptionText()
{
    return secondRun(QStringLiteral("fdesetup status 2>/dev/null"));
}

BrowserExtensionCounts DarwinSecurityFacts::countBrowserExtensions()
{
    // The home path is put under the root prefix, so a fixture holds a copy of the user's folders
    // below its root.
    const QString support = onDisk(m_home + QStringLiteral("/Library/Application Support"));
    return countExtensionFolders({
        {QStringLiteral("Chrome"), support + QStringLiteral("/Google/Chrome/Default/Extensions")},
        {QStringLiteral("Brave"), support + QStringLiteral("/BraveSoftware/Brave-Browser/Default/Extensions")},
        {QStringLiteral("Edge"), support + QStringLiteral("/Microsoft Edge/Default/Extensions")},
    }, support + QStringLiteral("/Firefox/Profiles"));
}

QString DarwinSecurityFacts::readSafariExtensionCountText()
{
    // Counts the "Path:" lines of the verbose pluginkit listing; wc -l pads its number with
    // spaces, which trimming removes.
    return trimmedRun(QStringLiteral("pluginkit -mAvvv -p com.apple.Safari.extension 2>/dev/null | grep 'Path:' | wc -l"));
}

QStringList DarwinSecurityFacts::findQuarantinedDownloads()
{
    // `-xattrname` matches the attribute itself; `-xattr -name 'com.apple.quarantine'` would only
    // match files that happen to be named like the attribute.
    return nonEmptyLines(run(QStringLiteral("find ~/Downloads -xattrname com.apple.quarantine 2>/dev/null | head -20")));
}

QString DarwinSecurityFacts::readQuarantineSource(const QString& path)
{
    const QString value = trimmedRun(QStringLiteral("xattr -p com.apple.quarantine ") + shellQuote(path) + QStringLiteral(" 2>/dev/null"));
    // The source is the last ";"-separated field of the attribute value; with no separator it is
    // the whole value, and it is empty when xattr prints nothing.
    return value.split(u';').constLast();
}

QStringList DarwinSecurityFacts::findKnownAdwarePaths()
{
    QStringList found;
    for (const QString& path : knownAdwarePaths()) {
        // The expanded form, not the "~" form, is both checked and reported.
        const QString expanded = expandTilde(path, m_home);
        if (QFileInfo::exists(onDisk(expanded)))
            found << expanded;
    }
    return found;
}

QList<USBDeviceEntry> DarwinSecurityFacts::listUSBDeviceEntries()
{
    return parseUSBReport(run(QStringLiteral("system_profiler SPUSBDataType 2>/dev/null")));
}

QStringList DarwinSecurityFacts::listSuspiciousHIDLines()
{
    // The second grep drops lines naming any of the listed vendors, case-sensitively; head and mid
    // both hold the result to ten lines.
    return nonEmptyLines(run(QStringLiteral(
        "system_profiler SPUSBDataType 2>/dev/null | grep -i 'HID\\|Keyboard\\|Mouse' | grep -v 'Apple\\|Logitech\\|Microsoft' | head -10"))).mid(0, 10);
}

QList<BluetoothPairing> DarwinSecurityFacts::listBluetoothPairings()
{
    return parseBluetoothPreferences(run(QStringLiteral("defaults read /Library/Preferences/com.apple.Bluetooth 2>/dev/null")));
}

QString DarwinSecurityFacts::readSIPStatus()
{
    return trimmedRun(QStringLiteral("csrutil status 2>/dev/null"));
}

QString DarwinSecurityFacts::readGatekeeperStatus()
{
    return trimmedRun(QStringLiteral("spctl --status 2>/dev/null"));
}

QStringList DarwinSecurityFacts::listThirdPartyKexts()
{
    QStringList out;
    // grep drops lines containing com.apple anywhere; awk skips the header and prints the sixth
    // column, the bundle id, which startsWith checks once more.
    for (const QString& line : nonEmptyLines(run(QStringLiteral("kextstat 2>/dev/null | grep -v 'com.apple' | awk 'NR>1 {print $6}' | head -20")))) {
        if (!line.startsWith(u"com.apple"))
            out << line;
    }
    return out;
}

QStringList DarwinSecurityFacts::listNonAppleLaunchItems()
{
    QStringList out;
    const QStringList folders{QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("/Library/LaunchAgents"),
                              expandTilde(QStringLiteral("~/Library/LaunchAgents"), m_home)};
    for (const QString& folder : folders) {
        const auto entries = listFolder(onDisk(folder));
        // A folder that cannot be listed is skipped, not reported.
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            const QString lower = entry.toLower();
            // Prefixes are compared in lower case, so "COM.APPLE.x" is skipped too; the reported
            // path keeps the unprefixed folder and the entry's own case.
            if (lower.startsWith(u"com.apple") || lower.startsWith(u"org.cups") || lower.startsWith(u"com.adobe"))
                continue;
            out << folder + u'/' + entry;
        }
    }
    return out;
}

QString DarwinSecurityFacts::readOSVersion()
{
    return secondRun(QStringLiteral("sw_vers -productVersion 2>/dev/null"));
}

QString DarwinSecurityFacts::readSecureBootText()
{
    return secondRun(QStringLiteral("system_profiler SPiBridgeDataType 2>/dev/null | grep -i 'secure boot\\|boot security' | head -3"));
}

QString DarwinSecurityFacts::readFirmwareText()
{
    return secondRun(QStringLiteral("system_profiler SPHardwareDataType 2>/dev/null | grep -i 'boot rom\\|firmware' | head -3"));
}

QList<LegacyExtension> DarwinSecurityFacts::listLegacyExtensions()
{
    QList<LegacyExtension> out;
    const QString folder = QStringLiteral("/Library/Extensions");
    if (const auto entries = listFolder(onDisk(folder))) {
        for (const QString& entry : *entries) {
            // Only entries ending in .kext are listed, and here the com.apple prefix is compared
            // case-sensitively.
            if (entry.endsWith(u".kext") && !entry.startsWith(u"com.apple"))
                out << LegacyExtension{entry, folder + u'/' + entry};
        }
    }
    return out;
}

QString DarwinSecurityFacts::readLegacyExtensionVersion(const LegacyExtension& extension)
{
    // defaults takes the Info plist path without its .plist suffix; the path is quoted because the
    // folder name came from disk, and it is unprefixed, so a fixture root does not affect this
    // read.
    return trimmedRun(QStringLiteral("defaults read ") + shellQuote(extension.path + QStringLiteral("/Contents/Info"))
                      + QStringLiteral(" CFBundleShortVersionString 2>/dev/null"));
}

QString DarwinSecurityFacts::readChipType()
{
    return secondRun(QStringLiteral("sysctl -n machdep.cpu.brand_string 2>/dev/null"));
}

BatteryFacts DarwinSecurityFacts::readBatteryFacts()
{
    BatteryFacts facts;
    // ioreg prints lines like "CycleCount" = 123, so splitting on "=" and deleting spaces leaves
    // "123"; with no head here, several matching lines arrive joined by newlines.
    facts.cycleText = trimmedRun(QStringLiteral(
        "ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'CycleCount' | awk -F'=' '{print $2}' | tr -d ' '"));
    facts.condition = trimmedRun(QStringLiteral(
        "system_profiler SPPowerDataType 2>/dev/null | grep -i 'condition' | awk -F':' '{print $2}' | head -1"));
    // head -1 keeps only the first matching line.
    facts.maxCapacity = trimmedRun(QStringLiteral(
        "ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'MaxCapacity' | awk -F'=' '{print $2}' | tr -d ' ' | head -1"));
    return facts;
}

QString DarwinSecurityFacts::readMemoryPressureText()
{
    return secondRun(QStringLiteral("memory_pressure 2>/dev/null | head -3"));
}

int DarwinSecurityFacts::countBatterySensorLines()
{
    const QString out = run(QStringLiteral("ioreg -r -c AppleSmartBattery 2>/dev/null | grep -i 'fan\\|temperature\\|cycle' | head -10"));
    int count = 0;
    // Counts the non-blank lines of the matching ioreg output, at most ten because of head.
    for (const QString& piece : out.split(u'\n')) {
        if (!trimmedOfBlanks(piece).isEmpty())
            ++count;
    }
    return count;
}

QString DarwinSecurityFacts::readUptimeText()
{
    // For "10:00 up 3 days, 4:12, 2 users" fields 3 and 4 give "3 days," and sed removes the first
    // comma, giving "3 days"; under a day, "10:00 up 4:12, 2 users" gives "4:12 2".
    return trimmedRun(QStringLiteral("uptime 2>/dev/null | awk '{print $3, $4}' | sed 's/,//'"));
}

// ---- The neutral questions ------------------------------------------------------------------

namespace {
ShownPath shown(const QString& path)
{
    // Leaves the shell form empty, where quotedAlways puts the quoted path.
    return {path, {}};
}

// The commands the product pastes for downloads and adware always quote the path.
ShownPath quotedAlways(const QString& path)
{
    return {path, shellQuote(path)};
}
} // namespace

SetIDSearch DarwinSecurityFacts::findSetIDFiles()
{
    SetIDSearch search;
    for (const QString& path : findSetIDBinaries().mid(0, 20))
        search.files << SetIDEntry{shown(path), true, false, fileOwner(path), filePermissions(path), {}, false};
    return search;
}

QList<NetworkListener> DarwinSecurityFacts::listNetworkListeners()
{
    QList<NetworkListener> out;
    // Only pid, command and port carry over; the remaining NetworkListener fields keep their
    // defaults.
    for (const TCPListener& l : listTCPListeners()) {
        NetworkListener n;
        n.pid = l.pid;
        n.command = l.command;
        n.port = l.port;
        out << n;
    }
    return out;
}

FirewallFacts DarwinSecurityFacts::readFirewall()
{
    switch (readFirewallState()) {
    // An unknown state yields the default record, while both known states give a shown text with
    // the same false second field.
    case FirewallState::unknown: return {};
    case FirewallState::disabled: return {QStringLiteral("Disabled ⚠️"), false};
    case FirewallState::enabled: return {QStringLiteral("Enabled ✓"), false};
    }
    return {};
}

QList<KeyFile> DarwinSecurityFacts::findExposedKeyFiles()
{
    QList<KeyFile> out;
    for (const QString& path : findExposedKeyPaths().mid(0, 20))
        out << KeyFile{shown(path), {}, fileModeAndOwner(path), std::nullopt};
    return out;
}

QList<MarkedDownload> DarwinSecurityFacts::findMarkedDownloads()
{
    QList<MarkedDownload> out;
    for (const QString& path : findQuarantinedDownloads().mid(0, 20))
        out << MarkedDownload{quotedAlways(path), std::nullopt, std::nullopt, std::nullopt};
    return out;
}

AdwareScan DarwinSecurityFacts::findAdware()
{
    AdwareScan scan;
    for (const QString& path : findKnownAdwarePaths()) {
        AdwareFinding f;
        // The first matching substring decides: ".../LaunchAgents/x.plist" is a launch agent,
        // "/Applications/x.app" an application, and anything else, such as a .plugin bundle, a
        // component.
        f.kind = path.contains(u"LaunchAgent") ? AdwareKind::launchAgent : path.contains(u".app") ? AdwareKind::application : AdwareKind::component;
        // The name is the last path segment, for example "x.app".
        f.name = path.section(u'/', -1);
        f.file = quotedAlways(path);
        scan.findings << f;
    }
    return scan;
}

QList<USBDevice> DarwinSecurityFacts::listUSBDevices()
{
    QList<USBDevice> out;
    for (const USBDeviceEntry& entry : listUSBDeviceEntries())
        out << USBDevice{entry, std::nullopt, true};
    return out;
}

SystemIntegrityFacts DarwinSecurityFacts::readSystemIntegrity()
{
    SystemIntegrityFacts facts;
    // An unreadable status stays "Unknown": it is neither enabled nor a finding.
    auto safeguard = [](const QString& id, const QString& text) {
        // Text containing "disabled" in any case is off, and any other non-empty text, such as
        // "assessments enabled", is on.
        const SafeguardState state = text.isEmpty() ? SafeguardState::unknown
                                   : text.toLower().contains(u"disabled") ? SafeguardState::off
                                                                           : SafeguardState::on;
        return Safeguard{id, state, text.isEmpty() ? QStringLiteral("Unknown") : text, {}};
    };
    // SIP is added first, then Gatekeeper.
    facts.safeguards << safeguard(QStringLiteral("sip"), readSIPStatus()) << safeguard(QStringLiteral("gatekeeper"), readGatekeeperStatus());
    return facts;
}

QList<KernelExtension> DarwinSecurityFacts::listKernelExtensions()
{
    QList<KernelExtension> out;
    // Only the bundle id is known here; the other fields stay empty.
    for (const QString& kext : listThirdPartyKexts())
        out << KernelExtension{kext, {}, {}, std::nullopt};
    return out;
}

QList<LaunchItem> DarwinSecurityFacts::listStartupItems()
{
    QList<LaunchItem> out;
    for (const QString& path : listNonAppleLaunchItems())
        out << LaunchItem{path, QStringLiteral("launchd"), false, false, {}, false};
    return out;
}

BootChainFacts DarwinSecurityFacts::readBootChain()
{
    BootChainFacts facts;
    facts.text = readSecureBootText();
    const QString lower = facts.text.toLower();
    // The tests run in order, so text containing "no security" is off whatever else it says; any
    // other non-empty text, including one that names neither level, counts as full protection.
    facts.level = facts.text.isEmpty()                ? BootProtection::unknown
                : lower.contains(u"no security")      ? BootProtection::off
                : lower.contains(u"medium security")  ? BootProtection::reduced
                                                      : BootProtection::full;
    return facts;
}

} // namespace velmora
