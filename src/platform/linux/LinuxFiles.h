#pragma once

// The one way the Linux adapters read this machine's files. Every path is a machine path
// ("/proc/meminfo") taken under a root prefix, so tests can point an adapter at a small fixture
// tree. A file that is missing, unreadable or empty counts as missing (std::nullopt); nothing here
// throws or reports an error otherwise. Reads are short and bounded; any thread may call them.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class LinuxFiles {
public:
    // `root` is the folder that stands for "/" ("/" or empty for the machine itself).
    explicit LinuxFiles(QString root = QStringLiteral("/"));

    // True when the root is the machine's own "/" (commands and system calls then see the same
    // facts as the files).
    bool isMachineRoot() const { return m_root.isEmpty(); }

    // The on-disk path of a machine path; a relative path counts from "/".
    QString onDisk(const QString& machinePath) const;
    // The machine path of an on-disk path below the root (the path unchanged otherwise).
    QString fromDisk(const QString& diskPath) const;

    // The file's bytes, at most `limit` of them (files in /proc report a size of 0, so the file is
    // read to its end); nothing when it cannot be opened.
    std::optional<QByteArray> readBytes(const QString& path, qint64 limit = 1 << 20) const;
    // The file as UTF-8 text, trimmed; nothing when missing or empty after trimming.
    std::optional<QString> readText(const QString& path) const;
    // The first line, trimmed; nothing when missing or blank.
    std::optional<QString> readFirstLine(const QString& path) const;
    // The trimmed text as a decimal integer; nothing when missing or not a whole number.
    std::optional<qint64> readInteger(const QString& path) const;
    // The same when above zero; nothing otherwise (drivers write 0 for a figure they do not know).
    std::optional<qint64> readPositiveInteger(const QString& path) const;
    // "Key: value" (/proc/meminfo, /proc/cpuinfo's first block, status files) or KEY=value
    // (os-release, uevent) lines; key and value trimmed, a value in matching single or double
    // quotes unquoted, lines without the separator skipped, the first of repeated keys kept.
    std::optional<QMap<QString, QString>> readKeyValues(const QString& path, QChar separator) const;

    // Entry names of a folder (hidden ones included, no "." and ".."), sorted by name, optionally
    // filtered by wildcard patterns; nothing when it is not a folder or cannot be listed.
    std::optional<QStringList> list(const QString& folder, const QStringList& nameFilters = {}) const;
    bool exists(const QString& path) const;
    bool isFolder(const QString& path) const;
    // Where a symbolic link points, as written in the link; nothing when it is no link.
    std::optional<QString> linkTarget(const QString& path) const;
    // The machine path with every link resolved; nothing when it does not exist.
    std::optional<QString> resolved(const QString& path) const;

private:
    QString m_root; // without a trailing "/"; empty for the machine root
};

// A "/proc/meminfo" value such as "16384000 kB" in KiB; nothing when it is not a number.
std::optional<qint64> kibibytesOf(const QString& meminfoValue);

// The first battery of /sys/class/power_supply (a supply whose `type` is Battery, or a BAT*
// folder without a type; not an empty bay, not a peripheral's battery of scope Device), as the
// kernel reports it. Every figure is optional: laptops publish
// either the energy_* (µWh) or the charge_* (µAh) family, and some publish neither.
struct LinuxBattery {
    QString folder;                    // machine path of the supply
    std::optional<int> capacityPercent; // 0 to 100
    QString status;                    // "Charging", "Discharging", "Full", "Not charging", …
    std::optional<int> cycleCount;
    QString health;                    // the `health` file when the driver has one
    std::optional<qint64> energyFull, energyFullDesign, chargeFull, chargeFullDesign, voltageMinDesign;

    // Full-charge ÷ design capacity, from the energy family, else the charge family.
    std::optional<double> healthFraction() const;
    // Full-charge and design capacities in mAh (charge ÷ 1000, or energy ÷ design voltage).
    std::optional<qint64> fullMilliampHours() const;
    std::optional<qint64> designMilliampHours() const;
};
std::optional<LinuxBattery> readLinuxBattery(const LinuxFiles& files);

// Seconds since boot, from the first field of /proc/uptime.
std::optional<double> readLinuxUptimeSeconds(const LinuxFiles& files);

} // namespace velmora
