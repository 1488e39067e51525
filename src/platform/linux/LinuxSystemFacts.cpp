/*
 * Gathers Linux machine facts (memory, load, CPU, caches, graphics, displays, mounts, storage,
 * Bluetooth, USB, processes and network settings) and returns them as result structs or display
 * strings. Most of it comes from procfs and sysfs files read through m_files, which is built from
 * the root passed to the constructor. smartctl, dmidecode and bluetoothctl run through m_runner
 * only when m_files reports the machine root, wrapped in coreutils timeout when that is
 * executable. Free helpers parse raw text or bytes, such as CPU lists, cache sizes, pci.ids,
 * dmidecode output, EDID blocks, pressure stall lines and mountinfo. The methods share readers
 * like meminfoKiB, cpuinfo, entries, primaryBlockDevice and homeMount, which reread their files on
 * every call, so no call order is needed. Missing files give empty strings, zero, "Unknown" or
 * nullopt rather than errors.
 */
#include "platform/linux/LinuxSystemFacts.h"
#include "platform/InterfaceAddresses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace velmora {

namespace {

// "0-3,6" → 5.
int countCpuList(const QString& list)
{
    int n = 0;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split(u'-');
        bool ok1 = false, ok2 = true;
        // trimmed() removes the newline sysfs ends the file with, so "0-7\n" still counts 8; a
        // lone number such as "6" becomes the range 6..6 below.
        const int a = range.value(0).trimmed().toInt(&ok1);
        const int b = range.size() > 1 ? range.value(1).trimmed().toInt(&ok2) : a;
        // Any part that is not a number, a descending range such as "5-2", or a three-field part
        // such as "1-2-3" makes the whole list count 0. activeProcessorCount treats 0 as
        // unreadable and falls back to sysconf.
        if (!ok1 || !ok2 || b < a || range.size() > 2)
            return 0;
        n += b - a + 1;
    }
    return n;
}

// Cache sizes as sysfs writes them ("512K", "8M") to bytes.
std::optional<qint64> sizeWithUnit(const QString& text)
{
    // Accepts digits followed by at most one K, M or G, with optional blanks between them.
    // Lowercase or "KB" suffixes give nullopt; cacheSizeOfLevel rewrites " KB" to "K" before
    // calling.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\s*([KMG]?)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    qint64 v = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    // Each unit is a power-of-two shift: "512K" is 512 << 10 = 524288 bytes and "8M" is 8388608;
    // with no suffix the number is already bytes.
    if (unit == u"K")
        v <<= 10;
    else if (unit == u"M")
        v <<= 20;
    else if (unit == u"G")
        v <<= 30;
    return v;
}

// Names for PCI ids from a pci.ids file: "Vendor Device".
QString pciName(const QString& idsFile, const QString& vendorId, const QString& deviceId)
{
    // The file is scanned line by line on every call. Vendor lines start in column 0, device lines
    // under a vendor start with one tab, and deeper lines start with two tabs and are skipped.
    QFile f(idsFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString vendorName;
    bool inVendor = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).remove(u'\n');
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (!line.startsWith(u'\t')) {
            // Once the vendor's block has started, the next unindented line ends it, so the rest
            // of the file is not read.
            if (inVendor)
                break;
            // The two spaces after the id keep a short id from matching a longer id that begins
            // with it. The match is case-sensitive, so ids are expected in the lowercase form
            // stripHex produces.
            if (line.startsWith(vendorId + QStringLiteral("  "))) {
                inVendor = true;
                vendorName = line.mid(vendorId.size() + 2).trimmed();
            }
            continue;
        }
        if (inVendor && !line.startsWith(QStringLiteral("\t\t")) && line.mid(1).startsWith(deviceId + QStringLiteral("  ")))
            return vendorName + u' ' + line.mid(1 + deviceId.size() + 2).trimmed();
    }
    // A known vendor with an unknown device gives the vendor name alone; an unknown vendor gives
    // an empty string, and modelOf then shows the raw "PCI vendor:device" form.
    return vendorName;
}

// Turns a sysfs id such as "0x10DE\n" into "10de": it trims, lowercases and drops the prefix, so
// the ids match pci.ids lines and the fallback model text.
QString stripHex(const QString& id)
{
    QString s = id.trimmed().toLower();
    if (s.startsWith(QLatin1String("0x")))
        s = s.mid(2);
    return s;
}

} // namespace

// Decides by name prefix alone, testing the first list before the second: "enp3s0" and "wlan0" are
// Ethernet/Wi-Fi, "wg0" and "tun0" are VPN, and unmatched names such as "lo" or "docker0" are
// "Other".
QString linuxInterfaceKind(const QString& name)
{
    for (const char* p : {"en", "eth", "wl"})
        if (name.startsWith(QLatin1String(p)))
            return QStringLiteral("Ethernet/Wi-Fi");
    for (const char* p : {"tun", "wg", "tap", "ppp", "utun"})
        if (name.startsWith(QLatin1String(p)))
            return QStringLiteral("VPN");
    return QStringLiteral("Other");
}

// Reads dmidecode output record by record and returns nullopt when no slot holds a module. Type
// and speed come from the first installed module that reports each one, so mixed modules show the
// first module's values.
std::optional<MemoryModuleInfo> parseDmidecodeMemory(const QString& output)
{
    int installed = 0;
    QString type, speed;
    bool inDevice = false;
    bool deviceInstalled = false;
    QString deviceType, deviceSpeed;
    // finish closes the current record: it counts the record only if it was a Memory Device with a
    // real size, then resets the per-record fields. It runs at every unindented line and once more
    // after the loop, so the last record also counts.
    auto finish = [&] {
        if (inDevice && deviceInstalled) {
            ++installed;
            if (type.isEmpty() && !deviceType.isEmpty())
                type = deviceType;
            if (speed.isEmpty() && !deviceSpeed.isEmpty())
                speed = deviceSpeed;
        }
        inDevice = deviceInstalled = false;
        deviceType.clear();
        deviceSpeed.clear();
    };
    for (const QString& raw : output.split(u'\n')) {
        const QString line = raw.trimmed();
        // Indentation is tested on the raw line. A blank line is also unindented, so it closes the
        // record and leaves inDevice false until the next "Memory Device" header.
        if (!raw.startsWith(u'\t') && !raw.startsWith(u' ')) {
            finish();
            inDevice = line == QLatin1String("Memory Device");
            continue;
        }
        if (!inDevice)
            continue;
        const qsizetype colon = line.indexOf(u':');
        // Lines without a "key:" prefix, such as indented list items, are skipped.
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        // A slot with an empty Size, "No Module Installed" or "Unknown" is empty. For example, two
        // "Size: 8 GB" records and one "No Module Installed" record give "2 module(s)".
        if (key == QLatin1String("Size"))
            deviceInstalled = !value.isEmpty() && !value.startsWith(QLatin1String("No Module")) && value != QLatin1String("Unknown");
        else if (key == QLatin1String("Type") && value != QLatin1String("Unknown") && value != QLatin1String("Other"))
            deviceType = value;
        else if (key == QLatin1String("Speed") && value != QLatin1String("Unknown"))
            deviceSpeed = value;
    }
    finish();
    if (installed == 0)
        return std::nullopt;
    return MemoryModuleInfo{type.isEmpty() ? QStringLiteral("Unknown") : type, speed.isEmpty() ? QStringLiteral("Unknown") : speed,
                            QString::number(installed) + QStringLiteral(" module(s)")};
}

// Looks for the name in the four 18-byte descriptors at offsets 54, 72, 90 and 108; the loop stops
// because 126 + 18 exceeds 126. A descriptor counts when its first two bytes are zero and its
// fourth byte equals 0xFC. Its text is up to 13 bytes starting at its sixth byte, cut at the first
// newline and trimmed.
QString edidMonitorName(const QByteArray& edid)
{
    // A short or empty read gives an empty name, and readDisplays then uses the connector name.
    if (edid.size() < 128)
        return {};
    for (int offset = 54; offset + 18 <= 126; offset += 18) {
        const auto* d = reinterpret_cast<const unsigned char*>(edid.constData() + offset);
        if (d[0] == 0 && d[1] == 0 && d[3] == 0xFC) {
            QByteArray name(reinterpret_cast<const char*>(d + 5), 13);
            const qsizetype end = name.indexOf('\n');
            if (end >= 0)
                name.truncate(end);
            return QString::fromLatin1(name).trimmed();
        }
    }
    return {};
}

// Paths handed to m_files throughout this class are read under the given root. m_home stays a real
// path, which countUserLaunchAgents and readHomeVolumeCapacity rely on; an empty home falls back
// to QDir::homePath().
LinuxSystemFacts::LinuxSystemFacts(CommandRunner& runner, QString root, QString home)
    : m_runner(runner), m_files(std::move(root)), m_home(home.isEmpty() ? QDir::homePath() : std::move(home))
{
}

QStringList LinuxSystemFacts::entries(const QString& folder, const QStringList& filters) const
{
    // A missing or unreadable folder looks the same as an empty one here. countProcesses therefore
    // calls m_files.list itself, so it can report -1.
    return m_files.list(folder, filters).value_or(QStringList());
}

// Turns lines such as "MemTotal: 16318480 kB" into a map from key to KiB. Entries that kibibytesOf
// cannot convert are left out, and a missing file gives an empty map, so callers use contains or
// value(key, 0).
QMap<QString, qint64> LinuxSystemFacts::meminfoKiB() const
{
    QMap<QString, qint64> out;
    const auto info = m_files.readKeyValues(QStringLiteral("/proc/meminfo"), u':');
    if (!info)
        return out;
    for (auto it = info->cbegin(); it != info->cend(); ++it)
        if (const auto kib = kibibytesOf(it.value()))
            out.insert(it.key(), *kib);
    return out;
}

std::optional<double> LinuxSystemFacts::oneMinuteLoad()
{
    const auto text = m_files.readFirstLine(QStringLiteral("/proc/loadavg"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Takes the first field of a line like "0.52 0.58 0.59 1/523 12345", giving 0.52. A
    // non-numeric or negative value gives nullopt.
    const double load = text->section(u' ', 0, 0, QString::SectionSkipEmpty).toDouble(&ok);
    if (!ok || load < 0)
        return std::nullopt;
    return load;
}

double LinuxSystemFacts::readLoadRatio()
{
    const auto load = oneMinuteLoad();
    const int cpus = activeProcessorCount();
    if (!load || cpus <= 0)
        return 0.0;
    // Load per active CPU, capped at 1: a load of 6.0 on 4 CPUs gives 1.5, capped to 1.0, and 1.0
    // on 4 CPUs gives 0.25. It returns 0 when either reading is unavailable.
    return std::min(*load / cpus, 1.0);
}

int LinuxSystemFacts::activeProcessorCount()
{
    if (const auto online = m_files.readText(QStringLiteral("/sys/devices/system/cpu/online"))) {
        if (const int n = countCpuList(*online); n > 0)
            return n;
    }
    // sysconf describes the running machine, not the root prefix, and can return -1. The max with
    // 1 keeps the count at least 1.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// block_size_bytes holds hex digits: "8000000" is 134217728 bytes (128 MiB), and 192 online blocks
// give 24 GiB. A zero size, unparsable text or no online block gives nullopt.
std::optional<quint64> installedMemoryFromBlocks(const QString& blockSizeHex, int onlineBlocks)
{
    bool ok = false;
    const quint64 blockSize = blockSizeHex.trimmed().toULongLong(&ok, 16);
    if (!ok || blockSize == 0 || onlineBlocks <= 0)
        return std::nullopt;
    return blockSize * quint64(onlineBlocks);
}

quint64 roundedUpToGiB(quint64 bytes)
{
    constexpr quint64 gib = quint64(1) << 30;
    // Adds just under one GiB and then truncates: 23.5 GiB becomes 24 GiB, an exact 16 GiB stays
    // 16 GiB, and 0 stays 0.
    return (bytes + gib - 1) / gib * gib;
}

quint64 LinuxSystemFacts::physicalMemoryBytes()
{
    // The installed size, as lsmem counts it; MemTotal lacks what firmware and kernel keep back
    // (a 24 GiB machine shows about 23.5 GiB there).
    const QString memory = QStringLiteral("/sys/devices/system/memory");
    if (const auto blockSize = m_files.readFirstLine(memory + QStringLiteral("/block_size_bytes"))) {
        int online = 0;
        // A block counts only when its online file reads exactly 1; offline or unreadable blocks
        // add nothing.
        for (const QString& block : entries(memory, {QStringLiteral("memory*")}))
            online += m_files.readInteger(memory + u'/' + block + QStringLiteral("/online")).value_or(0) == 1 ? 1 : 0;
        if (const auto installed = installedMemoryFromBlocks(*blockSize, online))
            return *installed;
    }
    // Used when the block size file is missing or no block is online. A missing MemTotal gives 0.
    return roundedUpToGiB(quint64(meminfoKiB().value(QStringLiteral("MemTotal"), 0)) * 1024);
}

MemoryStatistics LinuxSystemFacts::readMemoryStatistics()
{
    MemoryStatistics stats;
    const auto info = meminfoKiB();
    stats.totalBytes = quint64(info.value(QStringLiteral("MemTotal"), 0)) * 1024;
    // Without MemTotal or MemFree the result keeps its default used size and pressure, with
    // totalBytes possibly zero.
    if (stats.totalBytes == 0 || !info.contains(QStringLiteral("MemFree")))
        return stats;
    // Page cache and reclaimable slabs are free for the asking: used = total − MemAvailable, as
    // `free` shows it (MemFree only on kernels before 3.14, which lack MemAvailable).
    const QString availableKey = info.contains(QStringLiteral("MemAvailable")) ? QStringLiteral("MemAvailable") : QStringLiteral("MemFree");
    const quint64 freeBytes = quint64(info.value(availableKey)) * 1024;
    // The clamp stops an unsigned wrap if the available figure exceeds the total.
    stats.usedBytes = stats.totalBytes > freeBytes ? stats.totalBytes - freeBytes : 0;
    // Memory the kernel cannot page out or reclaim stands for the wired pages.
    qint64 wiredKiB = 0;
    for (const char* key : {"Unevictable", "SUnreclaim", "KernelStack", "PageTables"})
        wiredKiB += info.value(QLatin1String(key), 0);
    // For example, 2 GiB wired out of 16 GiB is a ratio of 0.125, which
    // memoryPressureForWiredRatio turns into a label.
    stats.pressure = memoryPressureForWiredRatio(double(wiredKiB) * 1024.0 / double(stats.totalBytes));
    // Time tasks spent stalled on memory says more than any page count; the worse of the two holds.
    if (const auto psi = m_files.readText(QStringLiteral("/proc/pressure/memory"))) {
        const auto fromStalls = memoryPressureFromStalls(*psi);
        static const QStringList order{QStringLiteral("Normal"), QStringLiteral("Moderate"), QStringLiteral("High"), QStringLiteral("Critical")};
        // A label's rank is its position in order, and an unlisted label ranks -1. So the stall
        // reading replaces the wired-page label only when it ranks strictly higher.
        if (fromStalls && order.indexOf(*fromStalls) > order.indexOf(stats.pressure))
            stats.pressure = *fromStalls;
    }
    return stats;
}

// Reads the "some" and "full" lines of a pressure file and uses only their avg10 figures. full ≥
// 10 gives Critical; full ≥ 2 or some ≥ 20 gives High; some ≥ 5 gives Moderate; anything lower
// gives Normal. For example, some 7.5 with full 0.8 is Moderate, and some 25 with full 1 is High.
std::optional<QString> memoryPressureFromStalls(const QString& psi)
{
    std::optional<double> some, full;
    for (const QString& line : psi.split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 2 || !fields[1].startsWith(QLatin1String("avg10=")))
            continue;
        bool ok = false;
        const double value = fields[1].mid(6).toDouble(&ok);
        if (!ok)
            continue;
        if (fields[0] == QLatin1String("some"))
            some = value;
        else if (fields[0] == QLatin1String("full"))
            full = value;
    }
    if (!some && !full)
        return std::nullopt;
    // If only one of the two lines parsed, the other counts as 0; if neither parsed, the function
    // has already returned nullopt.
    const double s10 = some.value_or(0), f10 = full.value_or(0);
    if (f10 >= 10)
        return QStringLiteral("Critical");
    if (f10 >= 2 || s10 >= 20)
        return QStringLiteral("High");
    if (s10 >= 5)
        return QStringLiteral("Moderate");
    return QStringLiteral("Normal");
}

VolumeCapacity LinuxSystemFacts::readHomeVolumeCapacity()
{
    VolumeCapacity v;
    struct statvfs s {};
    // statvfs runs on the real home path, not under the root prefix. A failing call returns all
    // three sizes as zero.
    if (statvfs(QFile::encodeName(m_home).constData(), &s) != 0)
        return v;
    // As `df` shows them: used = total − free blocks; blocks reserved for root are neither used
    // nor available to the user.
    v.totalBytes = qint64(s.f_blocks) * qint64(s.f_frsize);
    v.availableBytes = qint64(s.f_bavail) * qint64(s.f_frsize);
    // Worked example with 4096-byte fragments: 1000 blocks, 300 free and 250 available give
    // 1000×4096 total, 700×4096 used and 250×4096 available. The 50 reserved blocks count in
    // neither figure. The min keeps the subtraction from wrapping if the free count exceeds the
    // total.
    v.usedBytes = qint64(s.f_blocks - std::min(s.f_bfree, s.f_blocks)) * qint64(s.f_frsize);
    return v;
}

PowerSourceInfo LinuxSystemFacts::readPowerSource()
{
    PowerSourceInfo info;
    const auto battery = readLinuxBattery(m_files);
    // Without a battery the defaults are returned unchanged.
    if (!battery)
        return info;
    if (battery->capacityPercent)
        info.chargeFraction = double(*battery->capacityPercent) / 100.0;
    // Only the exact status "Charging" counts, so "Full" or "Not charging" read as false.
    info.isCharging = battery->status == QLatin1String("Charging");
    info.cycleCount = battery->cycleCount.value_or(0);
    info.health = battery->healthFraction();
    info.condition = batteryConditionFor(info.health);
    return info;
}

QString LinuxSystemFacts::batteryConditionText()
{
    const auto battery = readLinuxBattery(m_files);
    // The health text as the battery reports it; empty when there is no battery.
    return battery ? battery->health : QString();
}

QString LinuxSystemFacts::batteryMaxCapacity()
{
    const auto battery = readLinuxBattery(m_files);
    const auto mah = battery ? battery->fullMilliampHours() : std::nullopt;
    // The mAh figure as a bare number without unit, or empty when there is no battery or it cannot
    // be derived.
    return mah ? QString::number(*mah) : QString();
}

QString LinuxSystemFacts::batteryDesignCapacity()
{
    const auto battery = readLinuxBattery(m_files);
    const auto mah = battery ? battery->designMilliampHours() : std::nullopt;
    return mah ? QString::number(*mah) : QString();
}

QList<NetworkInterfaceEntry> LinuxSystemFacts::listNetworkInterfaces()
{
    // linuxInterfaceKind labels each interface by its name.
    return listIPv4Interfaces(&linuxInterfaceKind);
}

int LinuxSystemFacts::countUserLaunchAgents()
{
    // The home folder is a path of its own, not one under the root prefix.
    const LinuxFiles home;
    // Missing folders count as empty lists here, so a user without autostart or systemd user
    // folders counts 0.
    auto list = [&](const QString& folder, const QStringList& filters = {}) { return home.list(folder, filters).value_or(QStringList()); };
    int n = static_cast<int>(list(m_home + QStringLiteral("/.config/autostart"), {QStringLiteral("*.desktop")}).size());
    QSet<QString> units;
    const QString userUnits = m_home + QStringLiteral("/.config/systemd/user");
    // Units in every *.wants folder go into one set by file name, so a unit enabled under two
    // targets counts once.
    for (const QString& wants : list(userUnits, {QStringLiteral("*.wants")}))
        for (const QString& unit : list(userUnits + u'/' + wants))
            units.insert(unit);
    return n + static_cast<int>(units.size());
}

int LinuxSystemFacts::countSystemLaunchAgents()
{
    return static_cast<int>(entries(QStringLiteral("/etc/xdg/autostart"), {QStringLiteral("*.desktop")}).size());
}

int LinuxSystemFacts::countSystemLaunchDaemons()
{
    // Enabled system units whose files are not the distribution's own (those live under /lib or /usr).
    QSet<QString> units;
    const QString system = QStringLiteral("/etc/systemd/system");
    for (const QString& wants : entries(system, {QStringLiteral("*.wants")})) {
        const QString folder = system + u'/' + wants;
        for (const QString& unit : entries(folder)) {
            // A unit whose link cannot be read gets an empty target and so counts as not shipped.
            // The set counts a unit name once even if several targets want it.
            const QString t = m_files.linkTarget(folder + u'/' + unit).value_or(QString());
            const bool shipped = t.startsWith(QLatin1String("/lib/")) || t.startsWith(QLatin1String("/usr/"));
            if (!shipped)
                units.insert(unit);
        }
    }
    return static_cast<int>(units.size());
}

int LinuxSystemFacts::countProcesses()
{
    const auto names = m_files.list(QStringLiteral("/proc"));
    if (!names)
        return -1;
    int n = 0;
    // Only numeric entries are processes; entries such as "self" or "meminfo" fail toInt and are
    // skipped.
    for (const QString& name : *names) {
        bool ok = false;
        name.toInt(&ok);
        n += ok ? 1 : 0;
    }
    return n;
}

QString LinuxSystemFacts::osVersionText()
{
    QString name;
    // The result reads "<PRETTY_NAME> (kernel <release>)", with "Linux" in place of the pretty
    // name when os-release lacks it. The kernel part is left off when osrelease is unreadable.
    if (const auto release = m_files.readKeyValues(QStringLiteral("/etc/os-release"), u'='))
        name = release->value(QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    if (const auto kernel = m_files.readFirstLine(QStringLiteral("/proc/sys/kernel/osrelease")))
        name += QStringLiteral(" (kernel ") + *kernel + u')';
    return name;
}

QString LinuxSystemFacts::uptimeText()
{
    const auto seconds = readLinuxUptimeSeconds(m_files);
    // Fractions of a second are dropped before formatting.
    return seconds ? uptimeTextFromSeconds(static_cast<qint64>(*seconds)) : QStringLiteral("Unknown");
}

ThermalState LinuxSystemFacts::thermalState()
{
    const QString base = QStringLiteral("/sys/class/thermal");
    bool anyZone = false;
    ThermalState worst = ThermalState::nominal;
    // Zones without a readable temp are ignored. If none is readable, the state is unknown rather
    // than nominal.
    for (const QString& zone : entries(base, {QStringLiteral("thermal_zone*")})) {
        const QString folder = base + u'/' + zone;
        const auto temp = m_files.readInteger(folder + QStringLiteral("/temp"));
        if (!temp)
            continue;
        anyZone = true;
        for (const QString& trip : entries(folder, {QStringLiteral("trip_point_*_type")})) {
            const auto type = m_files.readText(folder + u'/' + trip);
            // Each trip type file pairs with the temperature file of the same index, for example
            // trip_point_0_type with trip_point_0_temp.
            const auto limit = m_files.readInteger(folder + u'/' + QString(trip).replace(QLatin1String("_type"), QLatin1String("_temp")));
            // A trip counts only once the zone's temperature has reached its limit; limits of zero
            // or below are ignored. For example, a zone at 95000 with a passive trip at 90000
            // makes the state serious.
            if (!type || !limit || *limit <= 0 || *temp < *limit)
                continue;
            // Trip types other than critical, hot and passive, such as active, never change the
            // state, and a serious reading never lowers a critical one.
            if (*type == QLatin1String("critical") || *type == QLatin1String("hot"))
                worst = ThermalState::critical;
            else if (*type == QLatin1String("passive") && worst != ThermalState::critical)
                worst = ThermalState::serious;
        }
    }
    return anyZone ? worst : ThermalState::unknown;
}

QString LinuxSystemFacts::readCPUBrand()
{
    const auto info = m_files.readText(QStringLiteral("/proc/cpuinfo"));
    if (info) {
        // The key order comes first: a "model name" line anywhere in the file beats "Model", which
        // beats "Hardware". The file is rescanned for each key, and the first non-empty value
        // wins.
        for (const char* key : {"model name", "Model", "Hardware"}) {
            for (const QString& line : info->split(u'\n')) {
                const qsizetype colon = line.indexOf(u':');
                if (colon > 0 && line.left(colon).trimmed() == QLatin1String(key)) {
                    const QString value = line.mid(colon + 1).trimmed();
                    if (!value.isEmpty())
                        return value;
                }
            }
        }
    }
    return QStringLiteral("Unknown");
}

CPUTopology LinuxSystemFacts::readCPUTopology()
{
    CPUTopology t;
    t.logicalCores = activeProcessorCount();
    const QString cpus = QStringLiteral("/sys/devices/system/cpu");
    // Only cpuN folders count, which leaves out siblings such as cpufreq or cpuidle.
    static const QRegularExpression cpuName(QStringLiteral("^cpu\\d+$"));
    QSet<QString> cores;
    for (const QString& cpu : entries(cpus)) {
        if (!cpuName.match(cpu).hasMatch())
            continue;
        const auto package = m_files.readInteger(cpus + u'/' + cpu + QStringLiteral("/topology/physical_package_id"));
        const auto core = m_files.readInteger(cpus + u'/' + cpu + QStringLiteral("/topology/core_id"));
        // Physical cores are the distinct "package:core" pairs. Two hyperthreads that both report
        // package 0 and core 0 add only "0:0".
        if (package && core)
            cores.insert(QString::number(*package) + u':' + QString::number(*core));
    }
    // When sysfs topology is missing, the cpuinfo fallback relies on each block listing "physical
    // id" before "core id". Without any physical id the keys become ":0", ":1" and so on, which
    // still count distinct cores.
    if (cores.isEmpty()) {
        if (const auto info = m_files.readText(QStringLiteral("/proc/cpuinfo"))) {
            QString package;
            for (const QString& line : info->split(u'\n')) {
                const qsizetype colon = line.indexOf(u':');
                const QString key = line.left(colon).trimmed();
                if (key == QLatin1String("physical id"))
                    package = line.mid(colon + 1).trimmed();
                else if (key == QLatin1String("core id"))
                    cores.insert(package + u':' + line.mid(colon + 1).trimmed());
            }
        }
    }
    t.physicalCores = static_cast<qint32>(cores.size());
    for (const char* file : {"cpu0/cpufreq/base_frequency", "cpu0/cpufreq/cpuinfo_max_freq"}) {
        // The first readable positive value wins, in kHz: 2400000 gives 2.4 GHz.
        if (const auto khz = m_files.readPositiveInteger(cpus + u'/' + QLatin1String(file))) {
            t.frequencyGHz = double(*khz) / 1e6;
            break;
        }
    }
    // Without cpufreq (virtual machines, some ARM boards) the kernel's own clock figure of the first
    // processor: on x86 the calibrated TSC frequency.
    if (t.frequencyGHz <= 0) {
        bool ok = false;
        // For example, "cpu MHz: 2994.374" gives 2.994 GHz. A missing or non-numeric value leaves
        // the frequency at zero.
        const double mhz = cpuinfo().value(QStringLiteral("cpu MHz")).toDouble(&ok);
        if (ok && mhz > 0)
            t.frequencyGHz = mhz / 1000.0;
    }
    return t;
}

QMap<QString, QString> LinuxSystemFacts::cpuinfo() const
{
    // A flat key-to-value map of /proc/cpuinfo, empty when the file cannot be read.
    return m_files.readKeyValues(QStringLiteral("/proc/cpuinfo"), u':').value_or(QMap<QString, QString>());
}

namespace {
// The vendor of x86 `vendor_id` strings and of Arm `CPU implementer` codes.
QString cpuVendorName(const QMap<QString, QString>& cpuinfo)
{
    static const QMap<QString, QString> x86{
        {"GenuineIntel", "Intel"}, {"AuthenticAMD", "AMD"}, {"HygonGenuine", "Hygon"}, {"CentaurHauls", "Centaur"}, {"Shanghai", "Zhaoxin"}};
    // An x86 vendor_id missing from the table is returned as it stands.
    if (const QString id = cpuinfo.value(QStringLiteral("vendor_id")).trimmed(); !id.isEmpty())
        return x86.value(id, id);
    static const QMap<int, QString> arm{{0x41, "Arm"},       {0x42, "Broadcom"}, {0x43, "Cavium"},  {0x46, "Fujitsu"},
                                        {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},   {0x50, "Ampere"},  {0x51, "Qualcomm"},
                                        {0x53, "Samsung"},   {0x56, "Marvell"},  {0x61, "Apple"},   {0x69, "Intel"},
                                        {0x6d, "Microsoft"}, {0xc0, "Ampere"}};
    bool ok = false;
    const int implementer = cpuinfo.value(QStringLiteral("CPU implementer")).trimmed().toInt(&ok, 16);
    // The implementer is parsed as hex. An unparsable value or one missing from the table gives an
    // empty string, and architectureText then shows the machine name alone.
    return ok ? arm.value(implementer) : QString();
}
} // namespace

QString LinuxSystemFacts::architectureText()
{
    QString machine = m_files.readFirstLine(QStringLiteral("/proc/sys/kernel/arch")).value_or(QString());
    // uname describes the running kernel, so it is asked only when m_files reads the machine's own
    // root.
    if (machine.isEmpty() && m_files.isMachineRoot()) {
        utsname names {};
        if (uname(&names) == 0)
            machine = QString::fromLatin1(names.machine);
    }
    if (machine.isEmpty())
        return {};
    const QString vendor = cpuVendorName(cpuinfo());
    // Gives text such as "x86_64 (AMD)", or just "aarch64" when no vendor is known; empty when the
    // machine name is unknown.
    return vendor.isEmpty() ? machine : machine + QStringLiteral(" (") + vendor + u')';
}

QString LinuxSystemFacts::cacheSizeOfLevel(int level) const
{
    const QString base = QStringLiteral("/sys/devices/system/cpu/cpu0/cache");
    // Only cpu0's caches are read, and the first index entry at the requested level that is not an
    // instruction cache wins.
    for (const QString& index : entries(base, {QStringLiteral("index*")})) {
        const QString folder = base + u'/' + index;
        if (m_files.readInteger(folder + QStringLiteral("/level")).value_or(-1) != level)
            continue;
        if (m_files.readText(folder + QStringLiteral("/type")).value_or(QString()) == QLatin1String("Instruction"))
            continue;
        if (const auto size = m_files.readText(folder + QStringLiteral("/size"))) {
            const auto bytes = sizeWithUnit(*size);
            // A size that sizeWithUnit cannot parse is returned as the raw text rather than
            // dropped.
            return bytes ? QString::number(*bytes) : *size;
        }
    }
    // Without the sysfs cache entries (virtual machines), /proc/cpuinfo's "cache size": on AMD and
    // Hygon processors the kernel fills it from the L2 size; on Intel it is the last level, which
    // may be L2 or L3, so it is left out there.
    if (level == 2) {
        const QMap<QString, QString> info = cpuinfo();
        const QString vendor = info.value(QStringLiteral("vendor_id")).trimmed();
        if (vendor == QLatin1String("AuthenticAMD") || vendor == QLatin1String("HygonGenuine")) {
            QString size = info.value(QStringLiteral("cache size")).trimmed();
            // For example, "512 KB" becomes "512K", which parses to 524288; a zero or unparsable
            // size gives nothing.
            size.replace(QLatin1String(" KB"), QLatin1String("K")).replace(QLatin1String(" MB"), QLatin1String("M"));
            if (const auto bytes = sizeWithUnit(size); bytes && *bytes > 0)
                return QString::number(*bytes);
        }
    }
    return {};
}

QString LinuxSystemFacts::l2CacheSize() { return cacheSizeOfLevel(2); }
QString LinuxSystemFacts::l3CacheSize() { return cacheSizeOfLevel(3); }

QList<GraphicsAdapterInfo> LinuxSystemFacts::readGraphicsAdapters()
{
    QList<GraphicsAdapterInfo> out;
    QString idsFile;
    // The first existing pci.ids wins. onDisk gives the path under the root, since pciName opens
    // it with QFile directly.
    for (const char* candidate : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        if (m_files.exists(QLatin1String(candidate))) {
            idsFile = m_files.onDisk(QLatin1String(candidate));
            break;
        }
    }
    auto modelOf = [&](const QString& device, const QString& driver) {
        const auto vendor = m_files.readFirstLine(device + QStringLiteral("/vendor"));
        const auto product = m_files.readFirstLine(device + QStringLiteral("/device"));
        if (vendor && product) {
            // For example, ids "0x1234" and "0x5678" with no entry in pci.ids give "PCI
            // 1234:5678". With no pci.ids at all, that form is used for every PCI device.
            const QString name = idsFile.isEmpty() ? QString() : pciName(idsFile, stripHex(*vendor), stripHex(*product));
            return name.isEmpty() ? QStringLiteral("PCI %1:%2").arg(stripHex(*vendor), stripHex(*product)) : name;
        }
        // A platform device (an SoC's display engine, the firmware framebuffer) is known by its driver.
        return driver.isEmpty() ? QStringLiteral("Unknown GPU") : driver;
    };
    // The PCI function a device belongs to (a virtio GPU sits below its PCI function); empty for
    // platform devices.
    auto pciFunctionOf = [&](const QString& resolvedDevice) {
        static const QRegularExpression pciAddress(QStringLiteral("^[0-9a-f]{4}:[0-9a-f]{2}:[0-9a-f]{2}\\.[0-7]$"));
        // Walks up the resolved path one component at a time and returns the deepest ancestor
        // whose last part looks like a PCI address. For example, ".../0000:00:02.0/virtio1" yields
        // ".../0000:00:02.0". The pattern accepts lowercase hex only.
        for (QString p = resolvedDevice; p.count(u'/') > 1; p = p.section(u'/', 0, -2))
            if (pciAddress.match(p.section(u'/', -1)).hasMatch())
                return p;
        return QString();
    };
    auto driverOf = [&](const QString& device) {
        const auto target = m_files.linkTarget(device + QStringLiteral("/driver"));
        // The driver name is the last component of the driver link's target; empty when there is
        // no link.
        return target ? target->section(u'/', -1) : QString();
    };

    // Every DRM card: a display engine with a kernel driver.
    const QString drm = QStringLiteral("/sys/class/drm");
    static const QRegularExpression cardName(QStringLiteral("^card\\d+$"));
    QStringList cardDevices;
    for (const QString& card : entries(drm)) {
        // Only cardN entries are cards; connector entries such as card0-HDMI-A-1 are skipped here
        // and read by readDisplays.
        if (!cardName.match(card).hasMatch())
            continue;
        const QString device = drm + u'/' + card + QStringLiteral("/device");
        const QString resolved = m_files.resolved(device).value_or(QString());
        const QString function = pciFunctionOf(resolved);
        // The resolved path is recorded even when it is empty, so the PCI pass below can skip
        // devices a card already stands for.
        cardDevices.append(resolved);
        GraphicsAdapterInfo gpu;
        gpu.driver = driverOf(device);
        gpu.model = modelOf(function.isEmpty() ? device : function, gpu.driver);
        if (const auto vram = m_files.readPositiveInteger(device + QStringLiteral("/mem_info_vram_total"))) {
            // Bytes are shifted to MiB. 8589934592 bytes is 8192 MiB, shown as "8 GB", while 1536
            // MiB stays "1536 MB" because it is not a whole number of GiB.
            const qint64 mib = *vram >> 20;
            gpu.vram = mib >= 1024 && mib % 1024 == 0 ? QString::number(mib / 1024) + QStringLiteral(" GB")
                                                      : QString::number(mib) + QStringLiteral(" MB");
        } else {
            gpu.vram = QStringLiteral("Shared");
        }
        // OpenGL and Vulkan reach the hardware through the driver's render node; a bare
        // framebuffer (simpledrm, efifb) has none and renders in software.
        const bool hasRenderNode = !entries(device + QStringLiteral("/drm"), {QStringLiteral("renderD*")}).isEmpty();
        gpu.hardwareAcceleration = !gpu.driver.isEmpty() && hasRenderNode;
        out.append(gpu);
    }

    // Display controllers on the PCI bus that no DRM card stands for (no driver bound).
    const QString pci = QStringLiteral("/sys/bus/pci/devices");
    for (const QString& slot : entries(pci)) {
        const QString device = pci + u'/' + slot;
        // Only PCI functions whose class begins with 0x03 are kept.
        if (!m_files.readFirstLine(device + QStringLiteral("/class")).value_or(QString()).startsWith(QLatin1String("0x03")))
            continue;
        const QString resolved = m_files.resolved(device).value_or(device);
        // A function is skipped when a card's device equals it or lies below it, as with a virtio
        // GPU under its PCI function.
        if (std::any_of(cardDevices.begin(), cardDevices.end(),
                        [&](const QString& c) { return c == resolved || c.startsWith(resolved + u'/'); }))
            continue;
        GraphicsAdapterInfo gpu;
        gpu.driver = driverOf(device);
        gpu.model = modelOf(device, gpu.driver);
        // Without a bound DRM card there is no VRAM reading or render node, so these show shared
        // memory and no acceleration.
        gpu.vram = QStringLiteral("Shared");
        gpu.hardwareAcceleration = false;
        out.append(gpu);
    }
    return out;
}

std::optional<EdidGeometry> edidGeometry(const QByteArray& edid)
{
    // Needs a full 128-byte base block that starts with the eight header bytes shown; anything
    // else gives nullopt.
    if (edid.size() < 128 || !edid.startsWith(QByteArray("\x00\xff\xff\xff\xff\xff\xff\x00", 8)))
        return std::nullopt;
    const auto* e = reinterpret_cast<const unsigned char*>(edid.constData());
    EdidGeometry g;
    // The first detailed timing is the preferred mode; it carries the image size in millimetres.
    if (e[54] != 0 || e[55] != 0) {
        // Each size is 12 bits: 8 low bits in one byte and 4 high bits in a nibble of another. For
        // example, e[56] = 0x80 with upper nibble 7 in e[58] gives 0x780 = 1920 pixels.
        g.widthPixels = e[56] | ((e[58] & 0xF0) << 4);
        g.heightPixels = e[59] | ((e[61] & 0xF0) << 4);
        g.widthMm = e[66] | ((e[68] & 0xF0) << 4);
        g.heightMm = e[67] | ((e[68] & 0x0F) << 8);
    }
    // Else the basic block's size in centimetres (zero for projectors and undefined sizes).
    if (g.widthMm == 0 || g.heightMm == 0) {
        // A basic-block size of 60 cm becomes 600 mm; zero bytes leave zero sides, which
        // edidPixelsPerInch rejects.
        g.widthMm = e[21] * 10;
        g.heightMm = e[22] * 10;
    }
    return g;
}

std::optional<double> edidPixelsPerInch(const EdidGeometry& g, int widthPixels, int heightPixels)
{
    // A zero side or a size that is really an aspect ratio (16×9 mm, 16×10 mm) tells nothing.
    if (g.widthMm < 50 || g.heightMm < 30 || widthPixels <= 0 || heightPixels <= 0)
        return std::nullopt;
    // Worked example: 3840×2160 pixels on 600×340 mm. The pixel diagonal is about 4405.8 and the
    // physical one about 689.6 mm, or 27.15 inches, which gives about 162.3 pixels per inch.
    const double diagonalPixels = std::hypot(double(widthPixels), double(heightPixels));
    const double diagonalInches = std::hypot(double(g.widthMm), double(g.heightMm)) / 25.4;
    return diagonalPixels / diagonalInches;
}

QList<DisplayDetails> LinuxSystemFacts::readDisplays()
{
    QList<DisplayDetails> out;
    const QString base = QStringLiteral("/sys/class/drm");
    // A connector entry "card0-eDP-1" captures "eDP-1", which becomes the name when the EDID has
    // none.
    static const QRegularExpression connectorName(QStringLiteral("^card\\d+-(.+)$"));
    static const QRegularExpression modeSize(QStringLiteral("^(\\d+)x(\\d+)"));
    for (const QString& entry : entries(base)) {
        const auto m = connectorName.match(entry);
        if (!m.hasMatch())
            continue;
        const QString folder = base + u'/' + entry;
        // Only connectors whose status reads exactly "connected" are listed.
        if (m_files.readFirstLine(folder + QStringLiteral("/status")).value_or(QString()) != QLatin1String("connected"))
            continue;
        DisplayDetails d;
        // Up to 256 bytes are read, and the helpers look at the first 128 of them.
        const QByteArray edid = m_files.readBytes(folder + QStringLiteral("/edid"), 256).value_or(QByteArray());
        d.name = edidMonitorName(edid);
        if (d.name.isEmpty())
            d.name = m.captured(1);
        const auto modes = m_files.readFirstLine(folder + QStringLiteral("/modes"));
        d.resolution = modes.value_or(QStringLiteral("Unknown"));
        // Density from the panel's physical size: at GNOME's HiDPI limit of 192 pixels per inch the
        // desktop renders at twice the scale, which is what the display reading calls Retina.
        const auto geometry = edidGeometry(edid);
        int width = 0, height = 0;
        // The first line of the modes file, such as "1920x1080", gives the pixel size. The EDID
        // timing is used only when that line is missing or does not match.
        if (const auto size = modeSize.match(d.resolution); size.hasMatch()) {
            width = size.captured(1).toInt();
            height = size.captured(2).toInt();
        } else if (geometry) {
            width = geometry->widthPixels;
            height = geometry->heightPixels;
        }
        const auto ppi = geometry ? edidPixelsPerInch(*geometry, width, height) : std::nullopt;
        d.densityKnown = ppi.has_value();
        // The 162 pixels per inch from the edidPixelsPerInch example falls below the limit and is
        // not high density.
        d.isHighDensity = ppi && *ppi >= kHiDpiPixelsPerInch;
        d.refreshRate = QStringLiteral("N/A");
        out.append(d);
    }
    return out;
}

// In each mountinfo line, field 5 is the mount point; after the lone "-" field come the filesystem
// type and then the source. Lines too short for these fields are skipped.
std::optional<MountEntry> mountHolding(const QString& mountinfo, const QString& path)
{
    // Mount points escape blanks and backslashes as octal (\040).
    auto unescape = [](QString field) {
        static const QRegularExpression octal(QStringLiteral("\\\\([0-7]{3})"));
        QString out;
        qsizetype last = 0;
        for (auto it = octal.globalMatch(field); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(field).mid(last, m.capturedStart() - last);
            // The three octal digits become one character: "\040" is 32, a space.
            out += QChar(m.captured(1).toInt(nullptr, 8));
            last = m.capturedEnd();
        }
        out += QStringView(field).mid(last);
        return out;
    };
    std::optional<MountEntry> best;
    for (const QString& line : mountinfo.split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QString point = unescape(fields[4]);
        // "/" holds every path. Otherwise the path must equal the mount point or continue it after
        // a slash, so "/home" holds "/home/a" but "/ho" does not.
        const bool holds = point == QLatin1String("/") || path == point || path.startsWith(point + u'/');
        // The longest holding mount point wins; of equal ones the last, which hides the others.
        if (holds && (!best || point.size() >= best->mountPoint.size()))
            best = MountEntry{point, unescape(fields[dash + 2]), fields[dash + 1]};
    }
    return best;
}

LinuxSystemFacts::RootMount LinuxSystemFacts::homeMount() const
{
    const auto text = m_files.readText(QStringLiteral("/proc/self/mountinfo"));
    // cleanPath makes forms such as "/home/user/" or "/home//user" compare like the mount points
    // in mountinfo.
    const auto mount = text ? mountHolding(*text, QDir::cleanPath(m_home)) : std::nullopt;
    return mount ? RootMount{mount->source, mount->fsType} : RootMount{};
}

LinuxSystemFacts::RootMount LinuxSystemFacts::rootMount() const
{
    const auto text = m_files.readText(QStringLiteral("/proc/self/mountinfo"));
    if (!text)
        return {};
    RootMount found;
    for (const QString& line : text->split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"));
        // Only lines whose mount point is exactly "/" count; the source and type are taken without
        // unescaping.
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size() || fields[4] != QLatin1String("/"))
            continue;
        found = {fields[dash + 2], fields[dash + 1]}; // the last mount on / wins
    }
    return found;
}

QString LinuxSystemFacts::homeVolumeName()
{
    const QString source = homeMount().source;
    if (source.isEmpty())
        return {};
    const QString labels = QStringLiteral("/dev/disk/by-label");
    // The device's file name is used, such as "nvme0n1p2" from "/dev/nvme0n1p2". It is compared
    // with the last part of each label link's target.
    const QString device = QFileInfo(source).fileName();
    for (const QString& label : entries(labels)) {
        const auto target = m_files.linkTarget(labels + u'/' + label);
        if (target && QFileInfo(*target).fileName() == device)
            return QString(label).replace(QLatin1String("\\x20"), QLatin1String(" "));
    }
    return device;
}

QString LinuxSystemFacts::homeVolumeFormat() { return homeMount().fsType; }
QString LinuxSystemFacts::homeVolumeDevice() { return homeMount().source; }

QString LinuxSystemFacts::primaryBlockDevice() const
{
    // Loop, RAM, compressed, device-mapper, RAID, optical, floppy and network block devices are
    // not candidates.
    static const QRegularExpression virtualDevice(QStringLiteral("^(loop|ram|zram|dm-|md|sr|fd|nbd)"));
    QStringList candidates;
    for (const QString& name : entries(QStringLiteral("/sys/block")))
        if (!virtualDevice.match(name).hasMatch())
            candidates.append(name);
    const QString source = QFileInfo(rootMount().source).fileName();
    for (const QString& name : candidates)
        if (!source.isEmpty() && source.startsWith(name))
            return name;
    return candidates.value(0);
}

bool LinuxSystemFacts::isVirtualDisk(const QString& name, const QString& model) const
{
    // The disk's own driver: virtio, Xen's blkfront ("vbd-"), Hyper-V's VMBus.
    const QString device = m_files.resolved(QStringLiteral("/sys/block/") + name).value_or(QString());
    for (const char* part : {"/virtio", "/vbd-", "/vmbus", "/VMBUS"})
        if (device.contains(QLatin1String(part)))
            return true;
    if (name.startsWith(QLatin1String("vd")) || name.startsWith(QLatin1String("xvd")))
        return true;
    // Emulated SCSI/SATA disks name their emulator.
    const QString lowerModel = model.toLower();
    for (const char* emulated : {"qemu", "vbox", "vmware", "virtual disk", "virtual_disk"})
        if (lowerModel.contains(QLatin1String(emulated)))
            return true;
    // Any disk of a guest: x86 processors report the hypervisor bit, and hypervisors name
    // themselves in /sys/hypervisor or the firmware's system vendor.
    if ((u' ' + cpuinfo().value(QStringLiteral("flags")) + u' ').contains(QLatin1String(" hypervisor ")))
        return true;
    // Any readable /sys/hypervisor/type marks a guest, whatever it says.
    if (m_files.readFirstLine(QStringLiteral("/sys/hypervisor/type")))
        return true;
    const QString vendor = m_files.readFirstLine(QStringLiteral("/sys/class/dmi/id/sys_vendor")).value_or(QString()).toLower();
    for (const char* v : {"qemu", "vmware", "innotek", "xen", "parallels", "bochs"})
        if (vendor.contains(QLatin1String(v)))
            return true;
    return false;
}

CommandOutput LinuxSystemFacts::runLimited(const std::string& program, const std::vector<std::string>& args, int seconds)
{
    // coreutils' timeout stops a tool stuck on a sleeping disk, a busy firmware table or a missing
    // daemon long before the runner's own limit.
    const std::string timeout = "/usr/bin/timeout";
    // access checks the real filesystem, not the root prefix. Without an executable timeout the
    // command runs with only the runner's own limit.
    if (access(timeout.c_str(), X_OK) != 0)
        return m_runner.run(program, args);
    // The arguments become, for example, "timeout --kill-after=1 10 /usr/sbin/smartctl -H -j
    // /dev/sda": a kill follows one second after the first signal if the tool ignores it.
    std::vector<std::string> limited{"--kill-after=1", std::to_string(seconds), program};
    limited.insert(limited.end(), args.begin(), args.end());
    return m_runner.run(timeout, limited);
}

StorageDeviceInfo LinuxSystemFacts::readStorageDevice()
{
    StorageDeviceInfo info;
    const QString name = primaryBlockDevice();
    if (name.isEmpty())
        return info;
    const QString folder = QStringLiteral("/sys/block/") + name;
    const auto rotational = m_files.readInteger(folder + QStringLiteral("/queue/rotational"));
    // The model text, or the block device name when the model file is unreadable.
    info.name = m_files.readText(folder + QStringLiteral("/device/model")).value_or(name);
    // A missing rotational file leaves mediumType at its default.
    if (rotational && *rotational == 0)
        info.mediumType = name.startsWith(QLatin1String("nvme")) ? QStringLiteral("NVMe SSD") : QStringLiteral("SSD");
    else if (rotational && *rotational == 1)
        // The kernel marks every disk rotational unless told otherwise; a guest cannot know what
        // medium its host keeps the disk image on.
        info.mediumType = isVirtualDisk(name, info.name) ? QStringLiteral("Virtual disk") : QStringLiteral("Rotational");
    info.smartStatus = QStringLiteral("Not Available");
    const std::string smartctl = "/usr/sbin/smartctl";
    if (m_files.isMachineRoot() && access(smartctl.c_str(), X_OK) == 0) {
        const CommandOutput out = runLimited(smartctl, {"-H", "-j", "/dev/" + name.toStdString()}, 10);
        // Empty or non-JSON output gives an empty object. "passed" is then not a boolean, and the
        // status stays "Not Available".
        const QJsonObject status = QJsonDocument::fromJson(out.output).object().value(QLatin1String("smart_status")).toObject();
        const QJsonValue passed = status.value(QLatin1String("passed"));
        if (passed.isBool())
            info.smartStatus = passed.toBool() ? QStringLiteral("Verified") : QStringLiteral("Failing");
    }
    return info;
}

QString LinuxSystemFacts::storageProtocol()
{
    const QString name = primaryBlockDevice();
    if (name.isEmpty())
        return {};
    const QString resolved = m_files.resolved(QStringLiteral("/sys/block/") + name).value_or(QString());
    if (name.startsWith(QLatin1String("nvme")) || resolved.contains(QLatin1String("/nvme")))
        return QStringLiteral("NVMe");
    if (resolved.contains(QLatin1String("/usb")))
        return QStringLiteral("USB");
    if (resolved.contains(QLatin1String("/ata")))
        return QStringLiteral("SATA");
    if (resolved.contains(QLatin1String("virtio")))
        return QStringLiteral("Virtio");
    if (resolved.contains(QLatin1String("/mmc")))
        return QStringLiteral("SD/MMC");
    return {};
}

MemoryModuleInfo LinuxSystemFacts::readMemoryModules()
{
    const std::string dmidecode = "/usr/sbin/dmidecode";
    if (m_files.isMachineRoot() && access(dmidecode.c_str(), X_OK) == 0) {
        const CommandOutput out = runLimited(dmidecode, {"-t", "memory"}, 5);
        if (auto modules = parseDmidecodeMemory(QString::fromUtf8(out.output)))
            return *modules;
    }
    // Without the firmware tables (they need root) neither type nor module count is known; this
    // machine is not unified memory, so the macOS default "Unified (Apple Silicon)" is not used.
    return {QStringLiteral("Unknown"), QStringLiteral("N/A"), QStringLiteral("Unknown")};
}

BluetoothControllerInfo LinuxSystemFacts::readBluetoothController()
{
    BluetoothControllerInfo info;
    const QStringList controllers = entries(QStringLiteral("/sys/class/bluetooth"), {QStringLiteral("hci*")});
    if (controllers.isEmpty()) {
        // No hciN entry means no controller, and the daemon is not asked.
        info.neutralState = QStringLiteral("No adapter");
        return info;
    }
    // A radio switched off (rfkill, soft or hard) is a known "Off" without asking the daemon.
    for (const QString& kill : entries(QStringLiteral("/sys/class/rfkill"), {QStringLiteral("rfkill*")})) {
        const QString folder = QStringLiteral("/sys/class/rfkill/") + kill;
        if (m_files.readFirstLine(folder + QStringLiteral("/type")).value_or(QString()) != QLatin1String("bluetooth"))
            continue;
        // A soft or hard block returns the defaults, with no neutral state set.
        if (m_files.readInteger(folder + QStringLiteral("/soft")).value_or(0) == 1
            || m_files.readInteger(folder + QStringLiteral("/hard")).value_or(0) == 1)
            return info;
    }
    const std::string ctl = "/usr/bin/bluetoothctl";
    if (!m_files.isMachineRoot() || access(ctl.c_str(), X_OK) != 0) {
        info.neutralState = QStringLiteral("Unknown");
        return info;
    }
    // bluetoothctl waits for bluetoothd for ever; --timeout ends it, and timeout(1) backs that up.
    bool answered = false;
    // The "Controller" line's second field is the address, and a "Powered:" line is the sign that
    // the daemon answered.
    const QString show = QString::fromUtf8(runLimited(ctl, {"--timeout", "2", "show"}, 4).output);
    for (const QString& raw : show.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Controller "))) {
            info.address = line.section(u' ', 1, 1);
        } else if (line.startsWith(QLatin1String("Powered:"))) {
            info.isPoweredOn = line.mid(8).trimmed() == QLatin1String("yes");
            answered = true;
        }
    }
    // No "Powered:" line, for example when bluetoothd is absent or the timeout struck, means the
    // state is unknown rather than off.
    if (!answered) {
        info.neutralState = QStringLiteral("Unknown");
        return info;
    }
    if (info.isPoweredOn) {
        // Each "Device " line is one connected device; the list is asked for only while the
        // controller is powered.
        const QString connected = QString::fromUtf8(runLimited(ctl, {"--timeout", "2", "devices", "Connected"}, 4).output);
        for (const QString& line : connected.split(u'\n'))
            info.connectedCount += line.startsWith(QLatin1String("Device ")) ? 1 : 0;
    }
    return info;
}

QString LinuxSystemFacts::bluetoothFirmware() { return {}; }

USBTreeInfo LinuxSystemFacts::readUSBTree()
{
    const QString base = QStringLiteral("/sys/bus/usb/devices");
    USBTreeInfo none;
    // A readable bus list without usb means a kernel or machine without a USB bus: a fact.
    if (m_files.isFolder(QStringLiteral("/sys/bus")))
        none.summary = QStringLiteral("No USB bus");
    if (!m_files.isFolder(base))
        return none;
    static const QRegularExpression rootHub(QStringLiteral("^usb\\d+$"));
    // "usb1" is a root hub and counts as a controller; "1-2" and "1-2.4" are devices. Interface
    // entries such as "1-2:1.0" match neither pattern.
    static const QRegularExpression device(QStringLiteral("^\\d+-[\\d.]+$"));
    USBTreeInfo info;
    for (const QString& name : entries(base)) {
        if (rootHub.match(name).hasMatch())
            ++info.controllerCount;
        else if (device.match(name).hasMatch())
            ++info.deviceCount;
    }
    // An empty USB folder is reported like a missing one.
    if (info.controllerCount == 0 && info.deviceCount == 0)
        return none;
    info.summary = QString::number(info.controllerCount) + QStringLiteral(" controller(s), ") + QString::number(info.deviceCount)
                 + QStringLiteral(" device(s)");
    return info;
}

QString LinuxSystemFacts::usbSpeeds()
{
    const QString base = QStringLiteral("/sys/bus/usb/devices");
    QStringList speeds;
    // Every entry with a speed file counts, root hubs included. Collection stops at five distinct
    // speeds, so which ones appear depends on the listing order.
    for (const QString& name : entries(base)) {
        const auto speed = m_files.readText(base + u'/' + name + QStringLiteral("/speed"));
        if (!speed)
            continue;
        const QString line = QStringLiteral("Speed: Up to ") + *speed + QStringLiteral(" Mb/s");
        if (!speeds.contains(line))
            speeds.append(line);
        if (speeds.size() == 5)
            break;
    }
    // The sort is textual, so "10000" sorts before "480".
    speeds.sort();
    return speeds.join(u'\n');
}

QString LinuxSystemFacts::topProcesses(bool byMemory)
{
    constexpr qsizetype kTopProcessesWidth = 120;
    // What `ps -Ao pid,comm,%cpu|%mem --no-headers | sort -k3 -rn | head -5` prints, read from /proc
    // in-process: starting ps and a shell costs more than the whole measurement should.
    const double upSeconds = readLinuxUptimeSeconds(m_files).value_or(0.0);
    // Tick and page size come from sysconf, that is, from the running machine.
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double pageBytes = double(sysconf(_SC_PAGESIZE));
    // As ps computes %mem: against MemTotal, not the installed size.
    const double totalBytes = double(quint64(meminfoKiB().value(QStringLiteral("MemTotal"), 0)) * 1024);
    struct Row {
        int pid;
        QString comm;
        double value;
    };
    QList<Row> rows;
    for (const QString& name : entries(QStringLiteral("/proc"))) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok)
            continue;
        const auto bytes = m_files.readBytes(QStringLiteral("/proc/") + name + QStringLiteral("/stat"), 4096);
        if (!bytes)
            continue;
        const QString stat = QString::fromUtf8(*bytes);
        // lastIndexOf finds the closing parenthesis, so command names that contain spaces or ")"
        // are still cut out whole.
        const qsizetype open = stat.indexOf(u'('), close = stat.lastIndexOf(u')');
        if (open < 0 || close < open)
            continue;
        // fields[i] is stat field i + 3: utime is fields[11], stime fields[12], starttime
        // fields[19] and rss fields[21]. At least 22 fields are therefore required.
        const QStringList fields = stat.mid(close + 2).split(u' ', Qt::SkipEmptyParts); // from field 3 (state)
        if (fields.size() < 22)
            continue;
        double value = 0.0;
        if (byMemory) {
            // Resident pages times page size, as a percentage of MemTotal; 0 when MemTotal is
            // unknown.
            value = totalBytes > 0 ? fields[21].toDouble() * pageBytes / totalBytes * 100.0 : 0.0;
        } else {
            // A lifetime average, as ps computes it: 500 ticks at 100 per second is 5 s of CPU,
            // and over 50 s alive that gives 10.0. A process with no positive lifetime gets 0.
            const double cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
            const double alive = upSeconds - fields[19].toDouble() / ticks;
            value = alive > 0 ? cpuSeconds / alive * 100.0 : 0.0;
        }
        // Names are cut to 15 characters to fit the column.
        rows.append({pid, stat.mid(open + 1, close - open - 1).left(15), value});
    }
    // The stable sort keeps /proc order between equal values.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.value > b.value; });
    // The detail field holds 120 characters of the trimmed text: only whole lines that fit, so no
    // entry is cut in the middle.
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(5, rows.size()); ++i) {
        // Each line is about 29 characters. Four lines trim to about 112 characters and fit, while
        // a fifth brings the total near 141, so usually four rows are shown. The first row is
        // always kept.
        const QString line = QString::asprintf("%7d %-15s %4.1f\n", rows[i].pid, rows[i].comm.toUtf8().constData(), rows[i].value);
        if (i > 0 && (out + line).trimmed().size() > kTopProcessesWidth)
            break;
        out += line;
    }
    return out;
}

QString LinuxSystemFacts::topCPUProcesses() { return topProcesses(false); }
QString LinuxSystemFacts::topMemoryProcesses() { return topProcesses(true); }

QString LinuxSystemFacts::fiveMinuteLoad()
{
    const auto text = m_files.readText(QStringLiteral("/proc/loadavg"));
    if (!text)
        return {};
    bool ok = false;
    // The second field, such as "0.58", is returned as written; a non-numeric field gives an empty
    // string.
    const QString field = text->split(u' ').value(1);
    field.toDouble(&ok);
    return ok ? field : QString();
}

QString LinuxSystemFacts::swapUsedMB()
{
    const auto info = meminfoKiB();
    if (!info.contains(QStringLiteral("SwapTotal")) || !info.contains(QStringLiteral("SwapFree")))
        return {};
    // The clamp keeps a negative difference at 0. KiB divided by 1024 gives MiB: 524288 KiB used
    // shows as "512.00".
    const qint64 used = std::max<qint64>(0, info.value(QStringLiteral("SwapTotal")) - info.value(QStringLiteral("SwapFree")));
    return QString::asprintf("%.2f", double(used) / 1024.0);
}

QString LinuxSystemFacts::dnsServers()
{
    const auto text = m_files.readText(QStringLiteral("/etc/resolv.conf"));
    if (!text)
        return {};
    QStringList servers;
    for (const QString& line : text->split(u'\n')) {
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Only the first four nameserver lines are kept, joined by commas. A commented
        // "#nameserver" line fails the first-field test.
        if (f.size() >= 2 && f[0] == QLatin1String("nameserver") && servers.size() < 4)
            servers.append(f[1]);
    }
    return servers.join(u',');
}

QString LinuxSystemFacts::defaultGateway()
{
    const auto text = m_files.readText(QStringLiteral("/proc/net/route"));
    if (!text)
        return {};
    // The first line holds column headings. The first route whose destination is all zeros is the
    // default route and wins.
    for (const QString& line : text->split(u'\n').mid(1)) {
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() < 3 || f[1] != QLatin1String("00000000"))
            continue;
        bool ok = false;
        const quint32 g = f[2].toUInt(&ok, 16);
        // The gateway must be exactly eight hex digits; anything else is skipped.
        if (!ok || f[2].size() != 8)
            continue;
        // The kernel writes the address in host (little-endian) byte order.
        return QStringLiteral("%1.%2.%3.%4").arg(g & 0xff).arg((g >> 8) & 0xff).arg((g >> 16) & 0xff).arg((g >> 24) & 0xff);
    }
    return {};
}

} // namespace velmora
