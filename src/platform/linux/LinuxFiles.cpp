#include "platform/linux/LinuxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

LinuxFiles::LinuxFiles(QString root) : m_root(std::move(root))
{
    while (m_root.endsWith(u'/'))
        m_root.chop(1);
}

QString LinuxFiles::onDisk(const QString& machinePath) const
{
    return machinePath.startsWith(u'/') ? m_root + machinePath : m_root + u'/' + machinePath;
}

QString LinuxFiles::fromDisk(const QString& diskPath) const
{
    if (m_root.isEmpty())
        return diskPath;
    if (diskPath == m_root)
        return QStringLiteral("/");
    if (diskPath.startsWith(m_root + u'/'))
        return diskPath.mid(m_root.size());
    return diskPath;
}

std::optional<QByteArray> LinuxFiles::readBytes(const QString& path, qint64 limit) const
{
    // Plain system calls: /proc and /sys files report a size of 0 and must be read to their end,
    // and a FIFO planted in a tree must not block the reader (O_NONBLOCK).
    const int fd = ::open(QFile::encodeName(onDisk(path)).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray out;
    char buffer[8192];
    bool failed = false;
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(sizeof buffer, limit - out.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = errno != EAGAIN; // a directory (EISDIR) or a driver refusing the read
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return out;
}

std::optional<QString> LinuxFiles::readText(const QString& path) const
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    QString text = QString::fromUtf8(*bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> LinuxFiles::readFirstLine(const QString& path) const
{
    const auto bytes = readBytes(path, 64 * 1024);
    if (!bytes)
        return std::nullopt;
    const qsizetype end = bytes->indexOf('\n');
    QString line = QString::fromUtf8(end < 0 ? *bytes : bytes->left(end)).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<qint64> LinuxFiles::readInteger(const QString& path) const
{
    const auto text = readFirstLine(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 v = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint64> LinuxFiles::readPositiveInteger(const QString& path) const
{
    const auto v = readInteger(path);
    if (v && *v > 0)
        return v;
    return std::nullopt;
}

std::optional<QMap<QString, QString>> LinuxFiles::readKeyValues(const QString& path, QChar separator) const
{
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    QMap<QString, QString> out;
    for (const QString& line : text->split(u'\n')) {
        const qsizetype at = line.indexOf(separator);
        if (at <= 0)
            continue;
        const QString key = line.left(at).trimmed();
        if (key.isEmpty() || key.startsWith(u'#') || out.contains(key))
            continue;
        out.insert(key, unquoted(line.mid(at + 1).trimmed()));
    }
    return out;
}

std::optional<QStringList> LinuxFiles::list(const QString& folder, const QStringList& nameFilters) const
{
    const QString disk = onDisk(folder);
    const QFileInfo info(disk);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    return QDir(disk).entryList(nameFilters, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool LinuxFiles::exists(const QString& path) const
{
    // A dangling link still counts: sysfs links such as device/driver are facts by themselves.
    const QFileInfo info(onDisk(path));
    return info.exists() || info.isSymLink();
}

bool LinuxFiles::isFolder(const QString& path) const { return QFileInfo(onDisk(path)).isDir(); }

std::optional<QString> LinuxFiles::linkTarget(const QString& path) const
{
    const QFileInfo info(onDisk(path));
    if (!info.isSymLink())
        return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(onDisk(path)).constData(), buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, n));
}

std::optional<QString> LinuxFiles::resolved(const QString& path) const
{
    const QString canonical = QFileInfo(onDisk(path)).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return fromDisk(canonical);
}

std::optional<qint64> kibibytesOf(const QString& meminfoValue)
{
    bool ok = false;
    const qint64 v = meminfoValue.section(u' ', 0, 0, QString::SectionSkipEmpty).toLongLong(&ok);
    if (!ok || v < 0)
        return std::nullopt;
    return v;
}

std::optional<double> LinuxBattery::healthFraction() const
{
    if (energyFull && energyFullDesign)
        return double(*energyFull) / double(*energyFullDesign);
    if (chargeFull && chargeFullDesign)
        return double(*chargeFull) / double(*chargeFullDesign);
    return std::nullopt;
}

namespace {
std::optional<qint64> milliampHours(std::optional<qint64> charge, std::optional<qint64> energy, std::optional<qint64> volts)
{
    if (charge)
        return qRound64(double(*charge) / 1000.0);
    if (energy && volts)
        return qRound64(double(*energy) / double(*volts) * 1000.0);
    return std::nullopt;
}
} // namespace

std::optional<qint64> LinuxBattery::fullMilliampHours() const { return milliampHours(chargeFull, energyFull, voltageMinDesign); }
std::optional<qint64> LinuxBattery::designMilliampHours() const
{
    return milliampHours(chargeFullDesign, energyFullDesign, voltageMinDesign);
}

std::optional<LinuxBattery> readLinuxBattery(const LinuxFiles& files)
{
    const QString base = QStringLiteral("/sys/class/power_supply");
    const auto supplies = files.list(base);
    if (!supplies)
        return std::nullopt;
    for (const QString& name : *supplies) {
        const QString folder = base + u'/' + name;
        const auto type = files.readFirstLine(folder + QStringLiteral("/type"));
        if (!(type && *type == QLatin1String("Battery")) && !(!type && name.startsWith(QLatin1String("BAT"))))
            continue;
        // A battery slot without a battery in it (laptops with two bays) is no battery, and the
        // battery of a wireless mouse or headset (scope Device) is not the machine's.
        if (const auto present = files.readInteger(folder + QStringLiteral("/present")); present && *present == 0)
            continue;
        if (files.readFirstLine(folder + QStringLiteral("/scope")).value_or(QString()) == QLatin1String("Device"))
            continue;
        LinuxBattery b;
        b.folder = folder;
        if (const auto c = files.readInteger(folder + QStringLiteral("/capacity")); c && *c >= 0 && *c <= 100)
            b.capacityPercent = static_cast<int>(*c);
        b.status = files.readFirstLine(folder + QStringLiteral("/status")).value_or(QString());
        if (const auto c = files.readInteger(folder + QStringLiteral("/cycle_count")); c && *c >= 0 && *c <= 1000000)
            b.cycleCount = static_cast<int>(*c);
        b.health = files.readFirstLine(folder + QStringLiteral("/health")).value_or(QString());
        b.energyFull = files.readPositiveInteger(folder + QStringLiteral("/energy_full"));
        b.energyFullDesign = files.readPositiveInteger(folder + QStringLiteral("/energy_full_design"));
        b.chargeFull = files.readPositiveInteger(folder + QStringLiteral("/charge_full"));
        b.chargeFullDesign = files.readPositiveInteger(folder + QStringLiteral("/charge_full_design"));
        b.voltageMinDesign = files.readPositiveInteger(folder + QStringLiteral("/voltage_min_design"));
        return b;
    }
    return std::nullopt;
}

std::optional<double> readLinuxUptimeSeconds(const LinuxFiles& files)
{
    const auto text = files.readFirstLine(QStringLiteral("/proc/uptime"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double seconds = text->section(u' ', 0, 0, QString::SectionSkipEmpty).toDouble(&ok);
    if (!ok || seconds < 0)
        return std::nullopt;
    return seconds;
}

} // namespace velmora
