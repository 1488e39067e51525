/*
 * Gathers what the Linux audit needs by reading files below a root prefix, /proc and /sys through
 * `m_files` (`onDisk` maps a system path to where it lives under the root, `fromDisk` maps it
 * back), and by running tools through the CommandRunner. Tools are located by `m_findTool`, which
 * by default searches only fixed system folders and never the caller's PATH. The first half
 * collects raw facts per topic: malware tools, disk encryption, browsers, USB, Bluetooth,
 * firmware, sensors and uptime. The second half turns the internal records declared in
 * LinuxSecurityAudit.h (SetIDScan, SocketListener, IntegrityFacts …) into the neutral question
 * types, shortening paths below the home to "~" and giving byte paths both a shown and a
 * shell-quoted form.
 */
#include "platform/linux/LinuxSecurityFacts.h"

#include "platform/linux/AuditorFacts.h"
#include "platform/linux/LinuxBrowserProfiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

namespace velmora {

namespace {
// True only for non-empty, all-ASCII-digit text. processCommandLine relies on this so that only a
// numeric pid is put into /proc/<pid>/cmdline; "self", "" or "1/../2" give nothing.
bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Every entry below `folder` (not following symbolic links) for which `match` holds, at most `cap`.


// Set-user/group-ID files below the open directory `dir` (named `path`), depth first, without
// following symbolic links; stops at `cap`. Works on directory descriptors so a crowded /tmp
// costs one fstatat per entry and no path resolution.


} // namespace

LinuxSecurityFacts::LinuxSecurityFacts(CommandRunner& runner, QString home, QString root, ToolFinder findTool)
    : m_runner(runner), m_home(std::move(home)), m_root(std::move(root)), m_files(m_root), m_findTool(std::move(findTool))
{
    // Trailing slashes are dropped so that m_root + "/etc" joins with exactly one slash. A root of
    // "/" becomes empty, which stands for the live system (findAdware turns it back into "/").
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
    // Decided once from the effective uid. readLoginKeys uses it to read every login home rather
    // than only m_home, and readSearchPath reports it.
    m_administrator = geteuid() == 0;
    // A caller-supplied finder (for example one that points at fixtures) wins. Without one, tools
    // are looked up in the listed folders only.
    if (!m_findTool)
        m_findTool = [](const QString& name) {
            // With explicit paths, findExecutable searches just these folders in this order and
            // returns an empty string when the name is in none of them.
            return QStandardPaths::findExecutable(name, {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"});
        };
}

QString LinuxSecurityFacts::onDisk(const QString& path) const
{
    return m_files.onDisk(path);
}

QString LinuxSecurityFacts::fromDisk(const QString& path) const
{
    return m_files.fromDisk(path);
}

// Unreadable and empty files both come back as an empty string, so callers treat "" as "unknown".
QString LinuxSecurityFacts::readText(const QString& path) const
{
    return m_files.readText(path).value_or(QString());
}

// Returns empty when the tool is not found, does not start, or exits nonzero while
// `requireSuccess` is set. Passing false keeps the text of tools whose informational flags end
// with a nonzero status. The output is decoded as UTF-8.
QString LinuxSecurityFacts::runTool(const QString& name, const QStringList& args, bool requireSuccess)
{
    const QString program = m_findTool(name);
    if (program.isEmpty())
        return {};
    std::vector<std::string> argv;
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    const CommandOutput out = m_runner.run(program.toStdString(), argv);
    if (!out.started || (requireSuccess && out.exitCode != 0))
        return {};
    return QString::fromUtf8(out.output);
}

// "--" stops a path that begins with "-" from being read as an option. The path goes through
// onDisk so that stat looks under the root prefix, and trimming removes stat's trailing newline.
QString LinuxSecurityFacts::statFormat(const QString& path, const QString& format)
{
    return runTool(QStringLiteral("stat"), {"-c", format, "--", onDisk(path)}).trimmed();
}

// ---- Malware --------------------------------------------------------------------------------

MalwareFacts LinuxSecurityFacts::readMalwareFacts()
{
    MalwareFacts facts;
    // Presence here only means clamscan was found in the searched folders; the engine is not run
    // to prove it works.
    facts.enginePresent = !m_findTool(QStringLiteral("clamscan")).isEmpty();
    facts.signaturesUpdated = readScannerFacts().signaturesUpdated;
    if (facts.enginePresent) {
        // "ClamAV 1.0.3/27120/Mon Dec  9 09:30:00 2026": engine and signature versions.
        const QString version = runTool(QStringLiteral("clamscan"), {"--version"}).trimmed();
        // Cuts the 7-character "ClamAV " prefix, so "ClamAV 1.0.3/27120/…" becomes
        // "1.0.3/27120/…". Other text is kept as it is.
        facts.engineVersion = version.startsWith(u"ClamAV ") ? version.mid(7) : version;
    }
    // rkhunter is tried before chkrootkit, and the first one found decides presence and version
    // (break). A missing rkhunter lets chkrootkit be checked.
    for (const auto& [tool, flag] : {std::pair{QStringLiteral("rkhunter"), QStringLiteral("--version")},
                                     std::pair{QStringLiteral("chkrootkit"), QStringLiteral("-V")}}) {
        if (m_findTool(tool).isEmpty())
            continue;
        facts.removalToolPresent = true;
        // Only the first output line is used, and its last space-separated word is taken as the
        // version: "Rootkit Hunter 1.4.6" gives "1.4.6".
        const QString first = runTool(tool, {flag}, false).trimmed().section(u'\n', 0, 0);
        facts.removalToolVersion = first.section(u' ', -1);
        break;
    }
    // The apt success stamp is preferred. The lists folder's modification time is the fallback,
    // and the first path that exists gives the time, shown in UTC to the minute.
    for (const QString& stamp : {QStringLiteral("/var/lib/apt/periodic/update-success-stamp"), QStringLiteral("/var/lib/apt/lists")}) {
        const QFileInfo info(onDisk(stamp));
        if (info.exists()) {
            facts.lastUpdateCheck = info.lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
            break;
        }
    }
    return facts;
}

// ---- Suspicious files -----------------------------------------------------------------------




// ---- Network --------------------------------------------------------------------------------



QString LinuxSecurityFacts::processCommandLine(const QString& pid)
{
    // Anything but digits returns empty before a path is built from the pid.
    if (!allDigits(pid))
        return {};
    QFile file(onDisk(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB is read. The NUL separators become spaces, so "python3\0-m\0http.server\0"
    // turns into "python3 -m http.server" after trimming; argument boundaries inside spaced
    // arguments are lost.
    QByteArray raw = file.read(64 * 1024);
    raw.replace('\0', ' ');
    return QString::fromUtf8(raw).trimmed();
}


// ---- Privacy --------------------------------------------------------------------------------



QString LinuxSecurityFacts::readDiskEncryptionText()
{
    // The device holding "/" (field 10 of its mountinfo line); dm-crypt devices carry a "CRYPT-" uuid.
    QString source;
    // /proc/self/mountinfo is read through onDisk like any other file, so a fixture root can
    // supply its own.
    QFile mounts(onDisk(QStringLiteral("/proc/self/mountinfo")));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(mounts.readAll()).split(u'\n')) {
        // In "25 1 253:1 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw", field 4 is the
        // mount point "/" and the "-" sits at index 7, so f[dash + 2] is the source
        // "/dev/mapper/vg-root". Optional fields make the dash's position vary, which is why it is
        // searched for. The last line mounted on "/" wins.
        const QStringList f = line.split(u' ');
        const qsizetype dash = f.indexOf(QStringLiteral("-"));
        if (f.size() > 4 && f[4] == u"/" && dash > 0 && dash + 2 < f.size())
            source = f[dash + 2];
    }
    // Sources such as "overlay" or a network share do not start with /dev/, and the answer is then
    // unknown (empty) rather than "Not encrypted".
    if (!source.startsWith(u"/dev/"))
        return {};  // overlay, network or virtual root: the disk underneath cannot be seen
    const QFileInfo device(onDisk(source));
    // A link such as /dev/mapper/vg-root is resolved to the real node (e.g. /dev/dm-1) and mapped
    // back out of the root prefix, so that the name checked next is the kernel's.
    const QString real = device.isSymLink() ? fromDisk(device.canonicalFilePath()) : source;
    const QString name = real.section(u'/', -1);
    // Only device-mapper nodes (dm-N) can be dm-crypt here. A plain partition such as
    // /dev/nvme0n1p2 is reported as not encrypted, naming the mount source.
    if (!name.startsWith(u"dm-"))
        return QStringLiteral("Not encrypted (") + source + u')';
    // Follow the device-mapper stack down (LVM on LUKS: the root volume's slave is the crypt device).
    QStringList pending{name};
    QSet<QString> seen;
    bool readable = false;
    // Breadth-first walk down the slaves. `seen` stops cycles, and once 17 devices have been
    // visited every further one is skipped, so the loop always drains.
    while (!pending.isEmpty()) {
        const QString dm = pending.takeFirst();
        if (seen.contains(dm) || seen.size() > 16)
            continue;
        seen.insert(dm);
        // A dm-crypt mapping's uuid starts with "CRYPT-". `readable` records whether any uuid
        // could be read at all.
        const QString uuid = readText(QStringLiteral("/sys/block/") + dm + QStringLiteral("/dm/uuid"));
        readable = readable || !uuid.isEmpty();
        if (uuid.startsWith(u"CRYPT-"))
            return QStringLiteral("Encrypted (LUKS/dm-crypt) on /");
        for (const QString& slave : listFolder(onDisk(QStringLiteral("/sys/block/") + dm + QStringLiteral("/slaves"))).value_or(QStringList())) {
            if (slave.startsWith(u"dm-"))
                pending << slave;
        }
    }
    // When no uuid was readable (e.g. /sys not mounted under a fixture), the result is unknown
    // (empty) rather than a claim of no encryption.
    return readable ? QStringLiteral("Not encrypted (device-mapper volume)") : QString();
}

// ---- Browsers -------------------------------------------------------------------------------

BrowserExtensionCounts LinuxSecurityFacts::countBrowserExtensions()
{
    // Native installs, then Snap (~/snap/<name>/…) and Flatpak (~/.var/app/<id>/…) sandboxes.
    const QString h = onDisk(m_home);
    // For Chromium-family browsers only the "Default" profile's Extensions folder is counted.
    // Firefox profiles are passed as one profiles folder for countExtensionFolders to walk.
    const QString ext = QStringLiteral("/Default/Extensions");
    BrowserExtensionCounts counts = countExtensionFolders({
        {QStringLiteral("Chrome"), h + QStringLiteral("/.config/google-chrome") + ext},
        {QStringLiteral("Chromium"), h + QStringLiteral("/.config/chromium") + ext},
        {QStringLiteral("Brave"), h + QStringLiteral("/.config/BraveSoftware/Brave-Browser") + ext},
        {QStringLiteral("Edge"), h + QStringLiteral("/.config/microsoft-edge") + ext},
        {QStringLiteral("Chromium (Snap)"), h + QStringLiteral("/snap/chromium/common/chromium") + ext},
        {QStringLiteral("Brave (Snap)"), h + QStringLiteral("/snap/brave/current/.config/BraveSoftware/Brave-Browser") + ext},
        {QStringLiteral("Chrome (Flatpak)"), h + QStringLiteral("/.var/app/com.google.Chrome/config/google-chrome") + ext},
        {QStringLiteral("Chromium (Flatpak)"), h + QStringLiteral("/.var/app/org.chromium.Chromium/config/chromium") + ext},
        {QStringLiteral("Brave (Flatpak)"), h + QStringLiteral("/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser") + ext},
        {QStringLiteral("Edge (Flatpak)"), h + QStringLiteral("/.var/app/com.microsoft.Edge/config/microsoft-edge") + ext},
    }, h + QStringLiteral("/.mozilla/firefox"));
    // The Snap and Flatpak Firefox copies are counted with no Chromium folders. Each entry's own
    // browser label is discarded and replaced by the sandbox label, so they are listed apart from
    // the native Firefox.
    for (const auto& [label, profiles] : {std::pair{QStringLiteral("Firefox (Snap)"), QStringLiteral("/snap/firefox/common/.mozilla/firefox")},
                                          std::pair{QStringLiteral("Firefox (Flatpak)"), QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox")}}) {
        for (auto [browser, count] : countExtensionFolders({}, h + profiles))
            counts.append({label, count});
    }
    return counts;
}


// ---- Downloads from the internet -------------------------------------------------------------




// ---- USB ------------------------------------------------------------------------------------

QList<LinuxSecurityFacts::SysUsbDevice> LinuxSecurityFacts::readSysUsbDevices() const
{
    QList<SysUsbDevice> out;
    const QString base = QStringLiteral("/sys/bus/usb/devices");
    const auto entries = listFolder(onDisk(base));
    if (!entries)
        return out;
    for (const QString& entry : *entries) {
        // Root hubs ("usb1") are controllers and "1-1:1.0" entries are interfaces, not devices.
        if (entry.startsWith(u"usb") || entry.contains(u':'))
            continue;
        const QString dir = base + u'/' + entry;
        const QString vendor = readText(dir + QStringLiteral("/idVendor"));
        // An entry without a readable idVendor is not treated as a device.
        if (vendor.isEmpty())
            continue;
        const QString product = readText(dir + QStringLiteral("/idProduct"));
        QString name = readText(dir + QStringLiteral("/product"));
        // Without a product string the name falls back to the IDs, e.g. "USB Device 046d:c52b".
        if (name.isEmpty())
            name = QStringLiteral("USB Device ") + vendor + u':' + product;
        // The IDs are lower-cased and given a "0x" prefix ("046D" becomes "0x046d") so that they
        // compare equal to IDs written that way elsewhere. The sysfs entry name is kept with the
        // device.
        out << SysUsbDevice{entry, USBDeviceEntry{name, QStringLiteral("0x") + vendor.toLower(), QStringLiteral("0x") + product.toLower()},
                            readText(dir + QStringLiteral("/manufacturer"))};
    }
    return out;
}



// ---- Bluetooth ------------------------------------------------------------------------------

QList<BluetoothPairing> LinuxSecurityFacts::listBluetoothPairings()
{
    QList<BluetoothPairing> out;
    // Without a controller there are no pairings, and bluetoothctl would wait for a daemon.
    const auto controllers = listFolder(onDisk(QStringLiteral("/sys/class/bluetooth")));
    // Only an "hci…" entry counts as a controller; other entries in /sys/class/bluetooth are
    // ignored.
    if (!controllers || std::none_of(controllers->begin(), controllers->end(), [](const QString& c) { return c.startsWith(u"hci"); }))
        return out;
    // Matches "Device AA:BB:CC:DD:EE:FF Name": 17 characters of address, then an optional name.
    static const QRegularExpression device(QStringLiteral("^Device ([0-9A-Fa-f:]{17}) ?(.*)$"));
    // "devices Paired" arrived in BlueZ 5.65; older bluetoothctl only knows "paired-devices".
    static const QRegularExpression versionText(QStringLiteral("(\\d+)\\.(\\d+)"));
    const auto v = versionText.match(runTool(QStringLiteral("bluetoothctl"), {"--version"}, false));
    // An unreadable version is treated as modern. "5.64" selects the old "paired-devices" command,
    // while "5.65" and "6.0" select "devices Paired".
    const bool modern = !v.hasMatch() || v.captured(1).toInt() > 5 || (v.captured(1).toInt() == 5 && v.captured(2).toInt() >= 65);
    // Each bluetoothctl call is limited by its own 3-second timeout, so a run can take about 3 s
    // per paired device plus the listing.
    const QStringList listing = modern ? QStringList{"--timeout", "3", "devices", "Paired"} : QStringList{"--timeout", "3", "paired-devices"};
    for (const QString& line : nonEmptyLines(runTool(QStringLiteral("bluetoothctl"), listing))) {
        const auto m = device.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QString info = runTool(QStringLiteral("bluetoothctl"), {"--timeout", "3", "info", m.captured(1)});
        // A device counts as connected only when its info text contains "Connected: yes". A failed
        // info call therefore reads as not connected.
        out << BluetoothPairing{m.captured(2).trimmed(), m.captured(1), info.contains(u"Connected: yes")};
    }
    return out;
}

// ---- Platform integrity ---------------------------------------------------------------------





QString LinuxSecurityFacts::readOSVersion()
{
    QFile file(onDisk(QStringLiteral("/etc/os-release")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // 12 is the length of "PRETTY_NAME=". Quotes are removed, so PRETTY_NAME="Debian GNU/Linux
        // 12 (bookworm)" gives the bare name. The first such line wins.
        if (line.startsWith(u"PRETTY_NAME="))
            return line.mid(12).remove(u'"').trimmed();
    }
    return {};
}

// ---- Firmware -------------------------------------------------------------------------------


QString LinuxSecurityFacts::readFirmwareText()
{
    const QString vendor = readText(QStringLiteral("/sys/class/dmi/id/bios_vendor"));
    const QString version = readText(QStringLiteral("/sys/class/dmi/id/bios_version"));
    const QString date = readText(QStringLiteral("/sys/class/dmi/id/bios_date"));
    if (vendor.isEmpty() && version.isEmpty())
        return {};
    // Joining and then trimming drops the gap left by a missing field: an empty vendor with
    // version "1.2" gives "Firmware: 1.2".
    QString text = QStringLiteral("Firmware: ") + QStringList{vendor, version}.join(u' ').trimmed();
    if (!date.isEmpty())
        text += QStringLiteral(" (") + date + u')';
    return text;
}



QList<LegacyExtension> LinuxSecurityFacts::listLegacyExtensions()
{
    QList<LegacyExtension> out;
    const QString folder = QStringLiteral("/var/lib/dkms");
    const auto entries = listFolder(onDisk(folder));
    if (!entries)
        return out;
    for (const QString& entry : *entries) {
        // Each folder directly under /var/lib/dkms is one module. The stored path is the system
        // path, not the onDisk one, so later readers map it again.
        if (QFileInfo(onDisk(folder) + u'/' + entry).isDir())
            out << LegacyExtension{entry, folder + u'/' + entry};
    }
    return out;
}

QString LinuxSecurityFacts::readLegacyExtensionVersion(const LegacyExtension& extension)
{
    // /var/lib/dkms/<module>/<version>/ next to "kernel-…" links and a "source" link.
    const auto entries = listFolder(onDisk(extension.path));
    if (!entries)
        return {};
    for (const QString& entry : *entries) {
        // Skips the "kernel-…" links and "source". When several version folders exist, the first
        // in listFolder's order is returned.
        if (!entry.startsWith(u"kernel-") && entry != u"source" && QFileInfo(onDisk(extension.path) + u'/' + entry).isDir())
            return entry;
    }
    return {};
}

QString LinuxSecurityFacts::readChipType()
{
    QFile file(onDisk(QStringLiteral("/proc/cpuinfo")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Only the first "model name" line is used, so a multi-core machine reports one core's
        // text. When no line has it, the result is empty.
        if (line.startsWith(u"model name"))
            return line.section(u':', 1).trimmed();
    }
    return {};
}

// ---- Hardware sensors -----------------------------------------------------------------------

BatteryFacts LinuxSecurityFacts::readBatteryFacts()
{
    BatteryFacts facts;
    const auto battery = readLinuxBattery(m_files);
    if (!battery)
        return facts;
    if (battery->cycleCount)
        facts.cycleText = QString::number(*battery->cycleCount);
    // The driver's health word is preferred: "Good" becomes "Normal", and any other known word
    // becomes "Service Recommended (word)". Only without one is the capacity fraction used.
    if (!battery->health.isEmpty() && battery->health != u"Unknown")
        facts.condition = battery->health == u"Good" ? QStringLiteral("Normal") : QStringLiteral("Service Recommended (") + battery->health + u')';
    else if (const auto fraction = battery->healthFraction())
        facts.condition = *fraction >= 0.8 ? QStringLiteral("Normal") : QStringLiteral("Service Recommended");
    if (const auto mAh = battery->fullMilliampHours())
        facts.maxCapacity = QString::number(*mAh);
    return facts;
}

QString LinuxSecurityFacts::readMemoryPressureText()
{
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=0" and the same for "full".
    const QString psi = readText(QStringLiteral("/proc/pressure/memory"));
    // Captures the avg60 value of the "some" and "full" lines. MultilineOption lets ^ match at
    // each line start of the file.
    static const QRegularExpression line(QStringLiteral("^(some|full) avg10=[0-9.]+ avg60=([0-9.]+)"), QRegularExpression::MultilineOption);
    double some = -1;
    double full = -1;
    for (auto it = line.globalMatch(psi); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == u"some" ? some : full) = m.captured(2).toDouble();
    }
    // Without a "some" line (no PSI support or an unreadable file) nothing is reported.
    if (some < 0)
        return {};
    // "full" is tested first, so a critical full stall wins over a warning from "some".
    const QString level = full >= kPressureCriticalFullAvg60 ? QStringLiteral("critical")
                        : some >= kPressureWarnSomeAvg60     ? QStringLiteral("warn")
                                                             : QStringLiteral("normal");
    return QStringLiteral("System-wide memory pressure: ") + level + QStringLiteral("\nPSI memory some avg60=") + QString::number(some, 'f', 2)
         + QStringLiteral(" full avg60=") + QString::number(std::max(full, 0.0), 'f', 2);
}

int LinuxSecurityFacts::countBatterySensorLines()
{
    int count = 0;
    const QString base = QStringLiteral("/sys/class/hwmon");
    const auto monitors = listFolder(onDisk(base));
    if (!monitors)
        return 0;
    for (const QString& monitor : *monitors) {
        const auto files = listFolder(onDisk(base + u'/' + monitor));
        if (!files)
            continue;
        for (const QString& f : *files) {
            // Counts fan and temperature inputs across all hwmon devices and returns as soon as 10
            // are seen, so the result is between 0 and 10.
            if ((f.startsWith(u"fan") || f.startsWith(u"temp")) && f.endsWith(u"_input") && ++count == 10)
                return count;
        }
    }
    return count;
}

QString LinuxSecurityFacts::readUptimeText()
{
    // Shown the way `uptime` words it: minutes, hours:minutes, then days.
    const auto seconds = readLinuxUptimeSeconds(m_files);
    if (!seconds || *seconds < 0)
        return {};
    // Seconds are truncated to whole seconds. Only the largest unit is shown: 90061 s gives "1
    // day", 3725 s gives "1:02", and 59 s gives "0 min".
    const auto total = static_cast<qint64>(*seconds);
    const qint64 days = total / 86400;
    const qint64 hours = (total % 86400) / 3600;
    const qint64 minutes = (total % 3600) / 60;
    if (days > 0)
        return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    if (hours > 0)
        return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0');
    return QString::number(minutes) + QStringLiteral(" min");
}

// ---- The neutral questions ------------------------------------------------------------------

namespace {
ShownPath shownBytes(const QByteArray& path)
{
    // Pairs the on-screen form of the raw bytes with one shell word for the same bytes, so
    // commands can be pasted even for names that are not UTF-8.
    return {displayPath(path), shellQuoteBytes(path)};
}

LoginSetting loginSetting(const SshdSetting& s)
{
    return {s.value, s.source, s.conditional};
}
} // namespace

QString LinuxSecurityFacts::tildePath(const QString& path) const
{
    // Comparing against m_home + "/" keeps a sibling like "/home/user2" from turning into "~2"
    // when the home is "/home/user".
    if (path == m_home)
        return QStringLiteral("~");
    if (path.startsWith(m_home + u'/'))
        return u'~' + path.mid(m_home.size());
    return path;
}

PendingSecurityUpdates LinuxSecurityFacts::readPendingUpdates()
{
    const SecurityUpdates updates = readPendingSecurityUpdates();
    PendingSecurityUpdates out;
    out.known = updates.known;
    out.packages = updates.packages;
    // A remembered answer apt could not renew now is shown with its age; a stored one that still
    // matches the package database is today's answer.
    if (updates.stale && updates.answeredAt.isValid())
        out.answeredAt = updates.answeredAt;
    out.refreshing = updates.refreshing;
    return out;
}

SetIDSearch LinuxSecurityFacts::findSetIDFiles()
{
    const SetIDScan scan = scanSetIDFiles();
    SetIDSearch out;
    for (const auto& f : scan.files)
        out.files << SetIDEntry{shownBytes(f.path), f.setUid, f.setGid, f.owner, f.mode, f.package, f.changed};
    out.examined = scan.visited;
    out.stoppedEarly = scan.limitReached;
    // Folders count as unreadable when the scan flagged it or counted at least one folder it could
    // not list.
    out.unreadableFolders = scan.unreadableFolders || scan.foldersUnreadable > 0;
    out.foldersLeft = scan.foldersLeft;
    out.foldersUnreadable = scan.foldersUnreadable;
    // When the scan recorded no places, the default places for this home are listed instead, each
    // shortened with "~".
    for (const QString& place : scan.places.isEmpty() ? defaultSetIDPlaces(m_home) : scan.places)
        out.places << tildePath(place);
    return out;
}

std::optional<SearchPathFacts> LinuxSecurityFacts::readSearchPath()
{
    // Uses the effective uid, so "writable" is judged for the account running the audit. This
    // always returns a value.
    const PathFacts path = findWritablePathEntries(m_root, m_searchPath, geteuid());
    SearchPathFacts out;
    for (const PathWritableEntry& e : path.writable)
        out.writable << WritableFile{e.path, e.owner, e.mode, e.reason, e.isFolder};
    out.relativeEntries = path.relativeEntries;
    out.forAdministrator = m_administrator;
    out.limitReached = path.limitReached;
    return out;
}

std::optional<RemoteLoginFacts> LinuxSecurityFacts::readRemoteLogin()
{
    const SshdFacts sshd = readSshdFacts(m_runner, m_root);
    RemoteLoginFacts out;
    out.installed = sshd.installed;
    out.enabled = sshd.enabled;
    out.readFrom = sshd.readFrom;
    out.unreadable = sshd.unreadable;
    out.permitRootLogin = loginSetting(sshd.permitRootLogin);
    out.passwordAuthentication = loginSetting(sshd.passwordAuthentication);
    out.permitEmptyPasswords = loginSetting(sshd.permitEmptyPasswords);
    out.keyboardInteractive = loginSetting(sshd.kbdInteractiveAuthentication);
    return out;
}

std::optional<LoginKeysFacts> LinuxSecurityFacts::readLoginKeys()
{
    // An administrator sees every account that can log in; a user only their own.
    const QStringList homes = m_administrator ? loginHomes(m_root) : QStringList{m_home};
    const AuthorizedKeysFacts keys = readAuthorizedKeys(m_root, homes, defaultAuditCacheDir(m_root, m_home));
    LoginKeysFacts out;
    for (const AuthorizedKey& k : keys.keys)
        out.keys << LoginKey{k.file, k.line, k.type, k.fingerprint, k.comment, k.options, k.recentlyAdded};
    out.filesRead = keys.filesRead;
    out.unreadable = keys.unreadable;
    return out;
}

std::optional<ScheduledJobsFacts> LinuxSecurityFacts::readScheduledJobs()
{
    const CronFacts cron = readCronFacts(m_root);
    ScheduledJobsFacts out;
    for (const CronJob& job : cron.jobs) {
        ScheduledJob j{job.source, job.line, job.user, job.command, {}};
        for (const CronWritableFile& w : job.writable)
            j.writable << WritableFile{w.path, w.owner, w.mode, w.reason, false};
        out.jobs << j;
    }
    out.sourcesRead = cron.sourcesRead;
    out.unreadable = cron.unreadable;
    return out;
}

QList<NetworkListener> LinuxSecurityFacts::listNetworkListeners()
{
    QList<NetworkListener> out;
    for (const SocketListener& l : listSocketListeners()) {
        NetworkListener n;
        n.pid = l.pid;
        n.command = l.program;
        n.port = l.port;
        n.address = l.address;
        n.reach = l.loopback ? ListenerReach::loopback : ListenerReach::network;
        n.allInterfaces = l.allInterfaces;
        n.user = l.user;
        n.executable = l.executable;
        // An interpreter counts as packaged only with the script it runs.
        if (l.processVisible() && !l.executable.isEmpty())
            n.package = l.packaged() ? l.package : QString();
        n.interpreter = l.interpreter;
        n.script = l.script;
        out << n;
    }
    return out;
}

FirewallFacts LinuxSecurityFacts::readFirewall()
{
    const QString text = readFirewallText();
    // The second field marks a reading that could not be made without administrator rights,
    // recognised by the text's prefix.
    return {text, text.startsWith(u"needs administrator")};
}

QList<KeyFile> LinuxSecurityFacts::findExposedKeyFiles()
{
    QList<KeyFile> out;
    for (const KeyFileFacts& k : findPrivateKeys())
        out << KeyFile{shownBytes(k.path), k.kind, k.mode + u' ' + k.owner, k.readableByOthers};
    return out;
}

QStringList LinuxSecurityFacts::exposedKeyLocations()
{
    QStringList folders{tildePath(userDir("DESKTOP", "Desktop")), tildePath(userDir("DOWNLOAD", "Downloads"))};
    // Desktop and Downloads may resolve to the same folder, which is then listed once.
    folders.removeDuplicates();
    return folders;
}

QList<MarkedDownload> LinuxSecurityFacts::findMarkedDownloads()
{
    QList<MarkedDownload> out;
    for (const DownloadFacts& d : listInternetDownloads(1000))
        out << MarkedDownload{shownBytes(d.path), d.executableType, d.executeBit, d.origin};
    return out;
}

QString LinuxSecurityFacts::downloadsLocation()
{
    return tildePath(userDir("DOWNLOAD", "Downloads"));
}

AdwareScan LinuxSecurityFacts::findAdware()
{
    // An empty m_root means the live system, so dpkg is opened on "/". With no cache folder given,
    // it uses the DpkgDatabase default.
    const DpkgDatabase dpkg(m_root.isEmpty() ? QStringLiteral("/") : m_root);
    // A profile path counts as packaged when dpkg names any owner for it. The lambda holds `dpkg`
    // by reference, which stays valid because `profiles` is used only inside this call.
    LinuxBrowserProfiles profiles(m_home, [this](const QString& path) { return onDisk(path); }, [&dpkg](const QString& path) {
        return !dpkg.owners({QFile::encodeName(path)}).isEmpty();
    });
    return profiles.findAdware();
}

QList<USBDevice> LinuxSecurityFacts::listUSBDevices()
{
    QList<USBDevice> out;
    for (const UsbDeviceFacts& d : listUsbDeviceFacts())
        out << USBDevice{USBDeviceEntry{d.name, d.vendorID, d.productID}, USBInterfaces{d.keyboard, d.storage, d.network}, d.removable};
    return out;
}

SystemIntegrityFacts LinuxSecurityFacts::readSystemIntegrity()
{
    const IntegrityFacts integrity = verifyPackagedSystemFiles();
    const QList<AptTrustIssue> apt = findUnauthenticatedAptSources();
    const MacFrameworkFacts mac = readMacFramework();
    const QString lockdown = readLockdownMode();
    SystemIntegrityFacts out;
    for (const PackagedFileChange& change : integrity.changed)
        out.changedFiles << ChangedSystemFile{shownBytes(change.path), change.package};
    for (const AptTrustIssue& issue : apt)
        out.untrustedSources << UntrustedSource{issue.file, issue.line};
    const std::optional<SystemFilePassProgress> pass = readSystemFilePass();
    // The pass counts as cut short on a time limit or a stop request. It is shown as still running
    // only when files remain and a background pass reports running.
    out.coverage = SystemFileCoverage{integrity.databaseFound, integrity.verified, integrity.recorded, integrity.unreadable,
                                      integrity.timeLimitReached || integrity.stopped, integrity.remaining() > 0 && pass && pass->running};

    out.safeguards << Safeguard{QStringLiteral("aptSignatures"), SafeguardState::shownOnly, {},
                                apt.isEmpty() ? QStringLiteral("Enabled ✓ (APT signatures required)") : QStringLiteral("DISABLED ⚠️ (unsigned APT sources)")};
    // No framework and no mode gives "Unknown"; no framework with a known mode gives "None";
    // otherwise e.g. "AppArmor (enforcing)".
    const QString macShown = mac.framework.isEmpty() ? (mac.mode.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("None")) : mac.framework + " (" + mac.mode + ")";
    if (mac.mode == u"disabled" || mac.mode == u"permissive") {
        // SELinux maps to selinuxPermissive or selinuxOff by mode. Every other case, including no
        // framework at all, uses apparmorOff.
        const QString id = mac.framework == u"SELinux" ? (mac.mode == u"permissive" ? QStringLiteral("selinuxPermissive") : QStringLiteral("selinuxOff"))
                                                       : QStringLiteral("apparmorOff");
        const QString what = mac.framework.isEmpty() ? QStringLiteral("No mandatory access control") : mac.framework + u' ' + mac.mode;
        // The detail adds the kernel's LSM list, or "unknown" when /sys/kernel/security/lsm was
        // unreadable.
        out.safeguards << Safeguard{id, SafeguardState::off, what + "  |  LSM: " + (mac.lsmList.isEmpty() ? QStringLiteral("unknown") : mac.lsmList), macShown};
    } else {
        out.safeguards << Safeguard{QStringLiteral("accessControl"), SafeguardState::shownOnly, {}, macShown};
    }
    out.safeguards << Safeguard{QStringLiteral("lockdown"), SafeguardState::shownOnly, {}, lockdown.isEmpty() ? QStringLiteral("Unknown") : lockdown};
    return out;
}

QList<KernelExtension> LinuxSecurityFacts::listKernelExtensions()
{
    QList<KernelExtension> out;
    for (const KernelModuleFacts& m : listOutOfTreeModules())
        out << KernelExtension{m.name, m.file, m.package, m.isSigned};
    return out;
}

QList<LaunchItem> LinuxSecurityFacts::listStartupItems()
{
    QList<LaunchItem> out;
    for (const LaunchItemFacts& item : listLaunchItems()) {
        // Any kind other than the two unit kinds is reported as "autostart".
        const QString kind = item.kind == u"system unit" ? QStringLiteral("systemUnit")
                           : item.kind == u"user unit"   ? QStringLiteral("userUnit")
                                                         : QStringLiteral("autostart");
        out << LaunchItem{item.path, kind, item.disabled, item.packaged, item.program, item.programUserWritable};
    }
    return out;
}

BootChainFacts LinuxSecurityFacts::readBootChain()
{
    const BootFacts boot = readBootFacts();
    BootChainFacts out;
    out.setupMode = boot.setupMode;
    out.verificationOff = boot.shimValidationOff;
    // Without EFI, Secure Boot does not apply. On EFI, a secureBoot value other than 0 or 1 leaves
    // level and text at their defaults.
    if (!boot.efi) {
        out.level = BootProtection::unavailable;
        out.text = QStringLiteral("Not available (legacy BIOS boot)");
    } else if (boot.secureBoot == 1) {
        out.level = BootProtection::full;
        out.text = QStringLiteral("Secure Boot: enabled");
    } else if (boot.secureBoot == 0) {
        out.level = BootProtection::off;
        out.text = QStringLiteral("Secure Boot: disabled");
    }
    return out;
}

FirmwareFacts LinuxSecurityFacts::readFirmware()
{
    return {readFirmwareText(), hasDmi()};
}

QStringList LinuxSecurityFacts::listAddOnDrivers()
{
    QStringList out;
    for (const DkmsModule& d : listDkmsModules())
        out << d.name + (d.version.isEmpty() ? QString() : u' ' + d.version);
    return out;
}

} // namespace velmora
