#include "platform/linux/LinuxSecurityFacts.h"

#include "platform/ListenerLines.h"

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
const char kOriginAttribute[] = "user.xdg.origin.url";

bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Every entry below `folder` (not following symbolic links) for which `match` holds, at most `cap`.
QStringList walk(const QString& folder, int cap, const std::function<bool(const QString& path)>& match)
{
    QStringList out;
    if (!QFileInfo(folder).isDir())
        return out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (out.size() < cap && it.hasNext()) {
        const QString path = it.next();
        if (match(path))
            out << path;
    }
    return out;
}

std::optional<QByteArray> originOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    char buffer[4096];
    const ssize_t n = lgetxattr(native.constData(), kOriginAttribute, buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return QByteArray(buffer, static_cast<int>(n));
}

// Set-user/group-ID files below the open directory `dir` (named `path`), depth first, without
// following symbolic links; stops at `cap`. Works on directory descriptors so a crowded /tmp
// costs one fstatat per entry and no path resolution.
void findSetID(int dir, const QByteArray& path, QStringList& out, int cap)
{
    DIR* stream = fdopendir(dir);
    if (!stream) {
        close(dir);
        return;
    }
    while (out.size() < cap) {
        const dirent* entry = readdir(stream);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        if (fstatat(dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray child = path + '/' + entry->d_name;
        // A set-group-ID directory only passes its group on to new files (Debian ships
        // /usr/local/share/fonts that way); it is no privileged binary.
        if ((st.st_mode & (S_ISUID | S_ISGID)) && !S_ISDIR(st.st_mode))
            out << QFile::decodeName(child);
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                findSetID(sub, child, out, cap);
        }
    }
    closedir(stream);
}

bool isUnitFile(const QString& name)
{
    static const QStringList suffixes{".service", ".timer", ".socket", ".path", ".mount", ".target"};
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& s) { return name.endsWith(s); });
}
} // namespace

LinuxSecurityFacts::LinuxSecurityFacts(CommandRunner& runner, QString home, QString root, ToolFinder findTool)
    : m_runner(runner), m_home(std::move(home)), m_root(std::move(root)), m_files(m_root), m_findTool(std::move(findTool))
{
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
    m_administrator = geteuid() == 0;
    if (!m_findTool)
        m_findTool = [](const QString& name) {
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

QString LinuxSecurityFacts::readText(const QString& path) const
{
    return m_files.readText(path).value_or(QString());
}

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

QString LinuxSecurityFacts::statFormat(const QString& path, const QString& format)
{
    return runTool(QStringLiteral("stat"), {"-c", format, "--", onDisk(path)}).trimmed();
}

// ---- Malware --------------------------------------------------------------------------------

MalwareFacts LinuxSecurityFacts::readMalwareFacts()
{
    MalwareFacts facts;
    facts.engineName = QStringLiteral("ClamAV");
    facts.enginePresent = !m_findTool(QStringLiteral("clamscan")).isEmpty();
    facts.engineDescription = facts.enginePresent ? QStringLiteral("ClamAV (on-demand scanner)") : QStringLiteral("None installed");
    if (facts.enginePresent) {
        // "ClamAV 1.0.3/27120/Mon Dec  9 09:30:00 2026": engine and signature versions.
        const QString version = runTool(QStringLiteral("clamscan"), {"--version"}).trimmed();
        facts.engineVersion = version.startsWith(u"ClamAV ") ? version.mid(7) : version;
    }
    for (const auto& [tool, flag] : {std::pair{QStringLiteral("rkhunter"), QStringLiteral("--version")},
                                     std::pair{QStringLiteral("chkrootkit"), QStringLiteral("-V")}}) {
        if (m_findTool(tool).isEmpty())
            continue;
        facts.removalToolPresent = true;
        const QString first = runTool(tool, {flag}, false).trimmed().section(u'\n', 0, 0);
        facts.removalToolVersion = first.section(u' ', -1);
        break;
    }
    for (const QString& stamp : {QStringLiteral("/var/lib/apt/periodic/update-success-stamp"), QStringLiteral("/var/lib/apt/lists")}) {
        const QFileInfo info(onDisk(stamp));
        if (info.exists()) {
            facts.lastUpdateCheck = info.lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
            break;
        }
    }
    return facts;
}

// ---- Suspicious files -----------------------------------------------------------------------

QStringList LinuxSecurityFacts::findSetIDBinaries()
{
    QStringList found;
    for (const QString& folder : {QStringLiteral("/usr/local"), QStringLiteral("/opt"), QStringLiteral("/tmp")}) {
        const QByteArray start = QFile::encodeName(onDisk(folder));
        struct stat st {};
        if (lstat(start.constData(), &st) != 0)
            continue;
        if ((st.st_mode & (S_ISUID | S_ISGID)) && !S_ISDIR(st.st_mode) && found.size() < 20)
            found << onDisk(folder);
        if (!S_ISDIR(st.st_mode))
            continue;
        const int dir = open(start.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
            findSetID(dir, start, found, 20);
    }
    QStringList out;
    for (const QString& path : found)
        out << fromDisk(path);
    return out;
}

QString LinuxSecurityFacts::fileOwner(const QString& path)
{
    return statFormat(path, QStringLiteral("%U"));
}

QString LinuxSecurityFacts::filePermissions(const QString& path)
{
    return statFormat(path, QStringLiteral("%A"));
}

// ---- Network --------------------------------------------------------------------------------

QList<TCPListener> LinuxSecurityFacts::listTCPListeners()
{
    if (!m_findTool(QStringLiteral("lsof")).isEmpty())
        return parseListenerLines(m_runner.runShellCommand(QStringLiteral("lsof -nP -iTCP -sTCP:LISTEN 2>/dev/null | awk 'NR>1 {print $2, $1, $9}'")));
    // ss -ltnpH: "LISTEN 0 4096 127.0.0.1:631 0.0.0.0:* users:(("cupsd",pid=812,fd=7))"
    QList<TCPListener> out;
    static const QRegularExpression user(QStringLiteral("\\(\"([^\"]*)\",pid=(\\d+)"));
    for (const QString& line : nonEmptyLines(runTool(QStringLiteral("ss"), {"-ltnpH"}))) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() < 4)
            continue;
        const QString port = fields[3].section(u':', -1);
        const auto m = user.match(line);
        out << TCPListener{m.hasMatch() ? m.captured(2) : QStringLiteral("?"), m.hasMatch() ? m.captured(1) : QStringLiteral("unknown"), port};
    }
    return out;
}

int LinuxSecurityFacts::countUDPSockets()
{
    QStringList lines;
    if (!m_findTool(QStringLiteral("lsof")).isEmpty())
        lines = nonEmptyLines(m_runner.runShellCommand(QStringLiteral("lsof -nP -iUDP 2>/dev/null | awk 'NR>1 {print $1, $2, $9}' | head -10")));
    else
        lines = nonEmptyLines(runTool(QStringLiteral("ss"), {"-lunpH"}));
    return static_cast<int>(std::min<qsizetype>(lines.size(), 10));
}

QString LinuxSecurityFacts::processCommandLine(const QString& pid)
{
    if (!allDigits(pid))
        return {};
    QFile file(onDisk(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = file.read(64 * 1024);
    raw.replace('\0', ' ');
    return QString::fromUtf8(raw).trimmed();
}

FirewallState LinuxSecurityFacts::readFirewallState()
{
    if (!m_findTool(QStringLiteral("ufw")).isEmpty()) {
        const QString status = runTool(QStringLiteral("ufw"), {"status"});
        if (status.contains(u"Status: active"))
            return FirewallState::enabled;
        if (status.contains(u"Status: inactive"))
            return FirewallState::disabled;
    }
    if (!m_findTool(QStringLiteral("nft")).isEmpty()) {
        const CommandOutput out = m_runner.run(m_findTool(QStringLiteral("nft")).toStdString(), {"list", "ruleset"});
        if (out.started && out.exitCode == 0)
            return out.output.contains("chain") ? FirewallState::enabled : FirewallState::disabled;
    }
    if (!m_findTool(QStringLiteral("iptables")).isEmpty()) {
        const CommandOutput out = m_runner.run(m_findTool(QStringLiteral("iptables")).toStdString(), {"-S"});
        if (out.started && out.exitCode == 0) {
            const QString rules = QString::fromUtf8(out.output);
            const bool filtering = rules.contains(u"-A ") || rules.contains(u" DROP") || rules.contains(u" REJECT");
            return filtering ? FirewallState::enabled : FirewallState::disabled;
        }
    }
    return FirewallState::unknown;
}

// ---- Privacy --------------------------------------------------------------------------------

QStringList LinuxSecurityFacts::findExposedKeyFiles()
{
    auto isKey = [](const QString& path) {
        const QString name = path.section(u'/', -1);
        return name.endsWith(u".pem") || name.endsWith(u".key") || name.endsWith(u".p12") || name.endsWith(u".pfx")
            || name == u"id_rsa" || name == u"id_ed25519";
    };
    QStringList out;
    for (const QString& folder : {QStringLiteral("/Desktop"), QStringLiteral("/Downloads")}) {
        for (const QString& path : walk(onDisk(m_home + folder), 20 - static_cast<int>(out.size()), isKey))
            out << fromDisk(path);
    }
    return out;
}

QString LinuxSecurityFacts::fileModeAndOwner(const QString& path)
{
    return statFormat(path, QStringLiteral("%A %U"));
}

QString LinuxSecurityFacts::readDiskEncryptionText()
{
    // The device holding "/" (field 10 of its mountinfo line); dm-crypt devices carry a "CRYPT-" uuid.
    QString source;
    QFile mounts(onDisk(QStringLiteral("/proc/self/mountinfo")));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(mounts.readAll()).split(u'\n')) {
        const QStringList f = line.split(u' ');
        const qsizetype dash = f.indexOf(QStringLiteral("-"));
        if (f.size() > 4 && f[4] == u"/" && dash > 0 && dash + 2 < f.size())
            source = f[dash + 2];
    }
    if (!source.startsWith(u"/dev/"))
        return {};  // overlay, network or virtual root: the disk underneath cannot be seen
    const QFileInfo device(onDisk(source));
    const QString real = device.isSymLink() ? fromDisk(device.canonicalFilePath()) : source;
    const QString name = real.section(u'/', -1);
    if (!name.startsWith(u"dm-"))
        return QStringLiteral("Not encrypted (") + source + u')';
    // Follow the device-mapper stack down (LVM on LUKS: the root volume's slave is the crypt device).
    QStringList pending{name};
    QSet<QString> seen;
    bool readable = false;
    while (!pending.isEmpty()) {
        const QString dm = pending.takeFirst();
        if (seen.contains(dm) || seen.size() > 16)
            continue;
        seen.insert(dm);
        const QString uuid = readText(QStringLiteral("/sys/block/") + dm + QStringLiteral("/dm/uuid"));
        readable = readable || !uuid.isEmpty();
        if (uuid.startsWith(u"CRYPT-"))
            return QStringLiteral("Encrypted (LUKS/dm-crypt) on /");
        for (const QString& slave : listFolder(onDisk(QStringLiteral("/sys/block/") + dm + QStringLiteral("/slaves"))).value_or(QStringList())) {
            if (slave.startsWith(u"dm-"))
                pending << slave;
        }
    }
    return readable ? QStringLiteral("Not encrypted (device-mapper volume)") : QString();
}

// ---- Browsers -------------------------------------------------------------------------------

BrowserExtensionCounts LinuxSecurityFacts::countBrowserExtensions()
{
    // Native installs, then Snap (~/snap/<name>/…) and Flatpak (~/.var/app/<id>/…) sandboxes.
    const QString h = onDisk(m_home);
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
    for (const auto& [label, profiles] : {std::pair{QStringLiteral("Firefox (Snap)"), QStringLiteral("/snap/firefox/common/.mozilla/firefox")},
                                          std::pair{QStringLiteral("Firefox (Flatpak)"), QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox")}}) {
        for (auto [browser, count] : countExtensionFolders({}, h + profiles))
            counts.append({label, count});
    }
    return counts;
}

QString LinuxSecurityFacts::readSafariExtensionCountText()
{
    return {};
}

// ---- Downloads from the internet -------------------------------------------------------------

QStringList LinuxSecurityFacts::findQuarantinedDownloads()
{
    QStringList out;
    for (const QString& path : walk(onDisk(m_home + QStringLiteral("/Downloads")), 20, [](const QString& p) { return originOf(p).has_value(); }))
        out << fromDisk(path);
    return out;
}

QString LinuxSecurityFacts::readQuarantineSource(const QString& path)
{
    const auto origin = originOf(onDisk(path));
    return origin ? QString::fromUtf8(*origin).trimmed() : QString();
}

QStringList LinuxSecurityFacts::findKnownAdwarePaths()
{
    QStringList found;
    for (const QString& path : knownAdwarePaths()) {
        const QString expanded = expandTilde(path, m_home);
        if (QFileInfo::exists(onDisk(expanded)))
            found << expanded;
    }
    return found;
}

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
        if (vendor.isEmpty())
            continue;
        const QString product = readText(dir + QStringLiteral("/idProduct"));
        QString name = readText(dir + QStringLiteral("/product"));
        if (name.isEmpty())
            name = QStringLiteral("USB Device ") + vendor + u':' + product;
        out << SysUsbDevice{entry, USBDeviceEntry{name, QStringLiteral("0x") + vendor.toLower(), QStringLiteral("0x") + product.toLower()},
                            readText(dir + QStringLiteral("/manufacturer"))};
    }
    return out;
}

QList<USBDeviceEntry> LinuxSecurityFacts::listUSBDevices()
{
    QList<USBDeviceEntry> out;
    for (const SysUsbDevice& d : readSysUsbDevices())
        out << d.device;
    return out;
}

QStringList LinuxSecurityFacts::listSuspiciousHIDLines()
{
    QStringList out;
    const QString base = QStringLiteral("/sys/bus/usb/devices");
    for (const SysUsbDevice& d : readSysUsbDevices()) {
        const auto interfaces = listFolder(onDisk(base + u'/' + d.entry));
        if (!interfaces)
            continue;
        const bool hid = std::any_of(interfaces->begin(), interfaces->end(), [&](const QString& i) {
            return i.startsWith(d.entry + u':') && readText(base + u'/' + d.entry + u'/' + i + QStringLiteral("/bInterfaceClass")) == u"03";
        });
        const QString line = d.device.name + QStringLiteral(" (HID, Vendor ID: ") + d.device.vendorID
                           + (d.manufacturer.isEmpty() ? QString() : QStringLiteral(", ") + d.manufacturer) + u')';
        static const QRegularExpression trusted(QStringLiteral("Apple|Logitech|Microsoft"));
        if (hid && !line.contains(trusted))
            out << line;
        if (out.size() == 10)
            break;
    }
    return out;
}

// ---- Bluetooth ------------------------------------------------------------------------------

QList<BluetoothPairing> LinuxSecurityFacts::listBluetoothPairings()
{
    QList<BluetoothPairing> out;
    // Without a controller there are no pairings, and bluetoothctl would wait for a daemon.
    const auto controllers = listFolder(onDisk(QStringLiteral("/sys/class/bluetooth")));
    if (!controllers || std::none_of(controllers->begin(), controllers->end(), [](const QString& c) { return c.startsWith(u"hci"); }))
        return out;
    static const QRegularExpression device(QStringLiteral("^Device ([0-9A-Fa-f:]{17}) ?(.*)$"));
    // "devices Paired" arrived in BlueZ 5.65; older bluetoothctl only knows "paired-devices".
    static const QRegularExpression versionText(QStringLiteral("(\\d+)\\.(\\d+)"));
    const auto v = versionText.match(runTool(QStringLiteral("bluetoothctl"), {"--version"}, false));
    const bool modern = !v.hasMatch() || v.captured(1).toInt() > 5 || (v.captured(1).toInt() == 5 && v.captured(2).toInt() >= 65);
    const QStringList listing = modern ? QStringList{"--timeout", "3", "devices", "Paired"} : QStringList{"--timeout", "3", "paired-devices"};
    for (const QString& line : nonEmptyLines(runTool(QStringLiteral("bluetoothctl"), listing))) {
        const auto m = device.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QString info = runTool(QStringLiteral("bluetoothctl"), {"--timeout", "3", "info", m.captured(1)});
        out << BluetoothPairing{m.captured(2).trimmed(), m.captured(1), info.contains(u"Connected: yes")};
    }
    return out;
}

// ---- Platform integrity ---------------------------------------------------------------------

QString LinuxSecurityFacts::readSIPStatus()
{
    // "none [integrity] confidentiality": the mode in brackets is the active one.
    const QString modes = readText(QStringLiteral("/sys/kernel/security/lockdown"));
    static const QRegularExpression active(QStringLiteral("\\[(\\w+)\\]"));
    const auto m = active.match(modes);
    if (!m.hasMatch())
        return {};
    return m.captured(1) == u"none" ? QStringLiteral("Kernel lockdown: disabled (none)")
                                    : QStringLiteral("Kernel lockdown: enabled (") + m.captured(1) + u')';
}

QString LinuxSecurityFacts::readGatekeeperStatus()
{
    const QString selinux = readText(QStringLiteral("/sys/fs/selinux/enforce"));
    if (selinux == u"1")
        return QStringLiteral("SELinux: enforcing");
    if (selinux == u"0")
        return QStringLiteral("SELinux: permissive (enforcement disabled)");
    const QString apparmor = readText(QStringLiteral("/sys/module/apparmor/parameters/enabled"));
    if (apparmor == u"Y")
        return QStringLiteral("AppArmor: enabled");
    if (apparmor == u"N")
        return QStringLiteral("AppArmor: disabled");
    return {};
}

QStringList LinuxSecurityFacts::listThirdPartyKexts()
{
    QStringList out;
    const auto modules = listFolder(onDisk(QStringLiteral("/sys/module")));
    if (!modules)
        return out;
    for (const QString& module : *modules) {
        // Taint letters of a module: O out-of-tree, E unsigned.
        const QString taint = readText(QStringLiteral("/sys/module/") + module + QStringLiteral("/taint"));
        if (taint.contains(u'O') || taint.contains(u'E'))
            out << module;
        if (out.size() == 20)
            break;
    }
    return out;
}

QStringList LinuxSecurityFacts::listNonAppleLaunchItems()
{
    QStringList out;
    struct Folder {
        QString path;
        bool desktopEntries;
    };
    const QList<Folder> folders{{QStringLiteral("/etc/systemd/system"), false},
                                {m_home + QStringLiteral("/.config/systemd/user"), false},
                                {m_home + QStringLiteral("/.config/autostart"), true}};
    for (const Folder& folder : folders) {
        const auto entries = listFolder(onDisk(folder.path));
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            // Links are enablements or aliases of units shipped elsewhere; plain files were put here.
            const QFileInfo info(onDisk(folder.path) + u'/' + entry);
            if (info.isSymLink() || !info.isFile())
                continue;
            if (folder.desktopEntries ? !entry.endsWith(u".desktop") : !isUnitFile(entry))
                continue;
            const QString lower = entry.toLower();
            if (lower.startsWith(u"com.apple") || lower.startsWith(u"org.cups") || lower.startsWith(u"com.adobe"))
                continue;
            out << folder.path + u'/' + entry;
        }
    }
    return out;
}

QString LinuxSecurityFacts::readOSVersion()
{
    QFile file(onDisk(QStringLiteral("/etc/os-release")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u"PRETTY_NAME="))
            return line.mid(12).remove(u'"').trimmed();
    }
    return {};
}

// ---- Firmware -------------------------------------------------------------------------------

QString LinuxSecurityFacts::readSecureBootText()
{
    int state = -1;
    const QString mok = runTool(QStringLiteral("mokutil"), {"--sb-state"}, false);
    if (mok.contains(u"SecureBoot enabled"))
        state = 1;
    else if (mok.contains(u"SecureBoot disabled"))
        state = 0;
    if (state < 0) {
        QFile var(onDisk(QStringLiteral("/sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c")));
        if (var.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = var.readAll();  // 4 attribute bytes, then the value
            if (bytes.size() >= 5)
                state = bytes.at(4) == 1 ? 1 : 0;
        }
    }
    if (state < 0)
        return {};
    return state == 1 ? QStringLiteral("Secure Boot: enabled (Full Security)") : QStringLiteral("Secure Boot: disabled (No Security)");
}

QString LinuxSecurityFacts::readFirmwareText()
{
    const QString vendor = readText(QStringLiteral("/sys/class/dmi/id/bios_vendor"));
    const QString version = readText(QStringLiteral("/sys/class/dmi/id/bios_version"));
    const QString date = readText(QStringLiteral("/sys/class/dmi/id/bios_date"));
    if (vendor.isEmpty() && version.isEmpty())
        return {};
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
    static const QRegularExpression line(QStringLiteral("^(some|full) avg10=[0-9.]+ avg60=([0-9.]+)"), QRegularExpression::MultilineOption);
    double some = -1;
    double full = -1;
    for (auto it = line.globalMatch(psi); it.hasNext();) {
        const auto m = it.next();
        (m.captured(1) == u"some" ? some : full) = m.captured(2).toDouble();
    }
    if (some < 0)
        return {};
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

} // namespace velmora
