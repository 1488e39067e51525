/*
 * Gathers macOS system facts for the SystemFacts interface in three ways: kernel and framework
 * calls made directly, fixed command lines run through the injected CommandRunner, and
 * system_profiler JSON reports passed to the darwin parsers. The direct calls are compiled only
 * under __APPLE__; on other builds each one returns its empty or zero default, so the type still
 * builds and answers everywhere. Several methods build on others: the load ratio divides by
 * activeProcessorCount, the memory figures start from physicalMemoryBytes, and battery health
 * comes from the two ioreg command lines. The object keeps no state except the runner reference,
 * so the calls can be made in any order.
 */
#include "platform/darwin/DarwinSystemFacts.h"
#include "platform/InterfaceAddresses.h"

#include "platform/darwin/DarwinSystemReports.h"

#include <QDir>

#include <algorithm>

#include <arpa/inet.h>
#include <cstdlib>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#ifdef __APPLE__
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/ps/IOPSKeys.h>
#include <IOKit/ps/IOPowerSources.h>
#include <mach/mach.h>
#include <objc/message.h>
#include <objc/runtime.h>
#include <sys/sysctl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#endif

namespace velmora {

namespace {

// Both the adapter reader and the display reader use this report, and each of them runs
// system_profiler on its own.
constexpr const char* kDisplaysReport = "system_profiler SPDisplaysDataType -json 2>/dev/null";
constexpr const char* kStorageReport = "system_profiler SPStorageDataType -json 2>/dev/null";
constexpr const char* kMemoryReport = "system_profiler SPMemoryDataType -json 2>/dev/null";
constexpr const char* kBluetoothReport = "system_profiler SPBluetoothDataType -json 2>/dev/null";
constexpr const char* kUSBReport = "system_profiler SPUSBDataType -json 2>/dev/null";
// Each of these pipelines keeps the value after '=' from the first matching ioreg line, with
// spaces removed, so the output is a bare integer or empty text.
constexpr const char* kMaxCapacity =
    "ioreg -r -c AppleSmartBattery 2>/dev/null | grep MaxCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1";
constexpr const char* kDesignCapacity =
    "ioreg -r -c AppleSmartBattery 2>/dev/null | grep DesignCapacity | awk -F= '{print $2}' | tr -d ' ' | head -1";

// Returns 0 both for a missing folder and for an unreadable one. Hidden and system entries count,
// but "." and ".." do not.
int countEntries(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return 0;
    return static_cast<int>(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

// Returns nothing for text that is not a whole integer and for zero or a negative value. This lets
// a zero design capacity never reach the health division.
std::optional<qint64> positiveInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v <= 0)
        return std::nullopt;
    return v;
}

#ifdef __APPLE__
// The call fails when the kernel reports a size other than sizeof(T), so a sysctl of another width
// gives nothing instead of a half-filled value.
template <typename T>
std::optional<T> sysctlValue(const char* name)
{
    T value{};
    size_t size = sizeof value;
    if (sysctlbyname(name, &value, &size, nullptr, 0) != 0 || size != sizeof value)
        return std::nullopt;
    return value;
}

// Accepts only a CFNumber. Any other CF type, or a value that cannot be converted to long long,
// gives nothing, and callers then use their own fallback.
std::optional<long long> cfInteger(CFTypeRef value)
{
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID())
        return std::nullopt;
    long long out = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &out))
        return std::nullopt;
    return out;
}
#endif

} // namespace

QString darwinInterfaceKind(const QString& name)
{
    if (name.startsWith(QLatin1String("en")))
        return QStringLiteral("Ethernet/Wi-Fi");
    if (name.startsWith(QLatin1String("utun")))
        return QStringLiteral("VPN");
    return QStringLiteral("Other");
}

// The first line of `ps -A` is its header, so for example "  213\n" gives 212 processes. Text that
// is not a number gives -1.
int processCountFromPsOutput(const QString& output)
{
    bool ok = false;
    const int n = output.trimmed().toInt(&ok);
    return ok ? n - 1 : -1;
}

DarwinSystemFacts::DarwinSystemFacts(CommandRunner& runner) : m_runner(runner) {}

// The command text goes to the runner unchanged, redirections and pipes included.
QString DarwinSystemFacts::shell(const char* commandLine)
{
    return m_runner.runShellCommand(QString::fromUtf8(commandLine));
}

// Divides the one-minute load average by the number of online CPUs and clamps the result to 1. For
// example, a load of 3.0 on 8 CPUs gives 0.375, and a load of 12 on 8 CPUs gives 1.0. The result
// is 0 when getloadavg fails or the CPU count is unknown.
double DarwinSystemFacts::readLoadRatio()
{
#ifdef __APPLE__
    double loads[3] = {0, 0, 0};
    const int cpus = activeProcessorCount();
    if (getloadavg(loads, 3) < 1 || cpus <= 0)
        return 0.0;
    return std::min(loads[0] / cpus, 1.0);
#else
    return 0.0;
#endif
}

int DarwinSystemFacts::activeProcessorCount()
{
#ifdef __APPLE__
    return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
#else
    return 0;
#endif
}

quint64 DarwinSystemFacts::physicalMemoryBytes()
{
#ifdef __APPLE__
    return sysctlValue<uint64_t>("hw.memsize").value_or(0);
#else
    return 0;
#endif
}

// Used memory is total RAM minus free pages. Pressure comes only from the share of wired pages. If
// the Mach query fails, the result keeps the total and leaves used and pressure at their defaults.
MemoryStatistics DarwinSystemFacts::readMemoryStatistics()
{
    MemoryStatistics stats;
    stats.totalBytes = physicalMemoryBytes();
#ifdef __APPLE__
    vm_statistics64_data_t vm{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    if (host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&vm), &count) != KERN_SUCCESS)
        return stats;
    vm_size_t pageSize = 0;
    host_page_size(mach_host_self(), &pageSize);
    const quint64 freeBytes = quint64(vm.free_count) * pageSize;
    // Clamped at zero so that a free count above the reported total can never wrap the unsigned
    // subtraction.
    stats.usedBytes = stats.totalBytes > freeBytes ? stats.totalBytes - freeBytes : 0;
    // The ratio is 0 when the total is unknown, which avoids dividing by zero.
    const double wired = stats.totalBytes ? double(quint64(vm.wire_count) * pageSize) / double(stats.totalBytes) : 0.0;
    stats.pressure = memoryPressureForWiredRatio(wired);
#endif
    return stats;
}

// Reports the capacity of the file system that holds the home folder. Available bytes count only
// the blocks an unprivileged user may use (f_bavail), so used bytes include the space reserved for
// root.
VolumeCapacity DarwinSystemFacts::readHomeVolumeCapacity()
{
    VolumeCapacity v;
#ifdef __APPLE__
    struct statvfs s {};
    if (statvfs(QDir::homePath().toLocal8Bit().constData(), &s) != 0)
        return v;
    v.totalBytes = qint64(s.f_blocks) * qint64(s.f_frsize);
    v.availableBytes = qint64(s.f_bavail) * qint64(s.f_frsize);
    v.usedBytes = v.totalBytes - v.availableBytes;
#endif
    return v;
}

// Reads the state of charge from the first power source that has a dictionary description. The
// cycle count is read only when such a source exists.
PowerSourceInfo DarwinSystemFacts::readPowerSource()
{
    PowerSourceInfo info;
#ifdef __APPLE__
    CFTypeRef blob = IOPSCopyPowerSourcesInfo();
    CFArrayRef list = blob ? IOPSCopyPowerSourcesList(blob) : nullptr;
    bool found = false;
    if (list) {
        for (CFIndex i = 0; i < CFArrayGetCount(list) && !found; ++i) {
            CFDictionaryRef d = IOPSGetPowerSourceDescription(blob, CFArrayGetValueAtIndex(list, i));
            if (!d || CFGetTypeID(d) != CFDictionaryGetTypeID())
                continue;
            found = true;
            const long long current = cfInteger(CFDictionaryGetValue(d, CFSTR(kIOPSCurrentCapacityKey))).value_or(0);
            // A missing maximum is taken as 100, so a bare percentage in the current value still
            // gives a fraction; for example 80 gives 0.8.
            const long long maximum = cfInteger(CFDictionaryGetValue(d, CFSTR(kIOPSMaxCapacityKey))).value_or(100);
            CFTypeRef charging = CFDictionaryGetValue(d, CFSTR(kIOPSIsChargingKey));
            info.isCharging = charging && CFGetTypeID(charging) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(charging));
            info.chargeFraction = maximum > 0 ? double(current) / double(maximum) : 0.0;
        }
        CFRelease(list);
    }
    if (blob)
        CFRelease(blob);
    if (found) {
        io_service_t battery = IOServiceGetMatchingService(kIOMasterPortDefault, IOServiceMatching("AppleSmartBattery"));
        if (battery) {
            CFTypeRef cycles = IORegistryEntryCreateCFProperty(battery, CFSTR("CycleCount"), kCFAllocatorDefault, 0);
            info.cycleCount = static_cast<int>(cfInteger(cycles).value_or(0));
            if (cycles)
                CFRelease(cycles);
            IOObjectRelease(battery);
        }
    }
#endif
    // Health is the battery's full-charge capacity against its design capacity, not its charge.
    const auto max = positiveInteger(batteryMaxCapacity());
    const auto design = positiveInteger(batteryDesignCapacity());
    if (max && design)
        info.health = double(*max) / double(*design);
    // For example, a MaxCapacity of 4500 against a DesignCapacity of 5000 gives a health of 0.9.
    // When either value is missing, health keeps its default before the condition is chosen.
    info.condition = batteryConditionFor(info.health);
    return info;
}

QList<NetworkInterfaceEntry> DarwinSystemFacts::listNetworkInterfaces()
{
#ifdef __APPLE__
    return listIPv4Interfaces(&darwinInterfaceKind);
#else
    return {};
#endif
}

int DarwinSystemFacts::countUserLaunchAgents() { return countEntries(QDir::homePath() + QStringLiteral("/Library/LaunchAgents")); }
int DarwinSystemFacts::countSystemLaunchAgents() { return countEntries(QStringLiteral("/Library/LaunchAgents")); }
int DarwinSystemFacts::countSystemLaunchDaemons() { return countEntries(QStringLiteral("/Library/LaunchDaemons")); }

int DarwinSystemFacts::countProcesses() { return processCountFromPsOutput(shell("ps -A | wc -l")); }

// Pads the product version to three parts and cuts it to three, so "14.2" becomes "macOS 14.2.0".
QString DarwinSystemFacts::osVersionText()
{
#ifdef __APPLE__
    char release[256] = {};
    size_t size = sizeof release;
    QString version = sysctlbyname("kern.osproductversion", release, &size, nullptr, 0) == 0 ? QString::fromUtf8(release) : QString();
    QStringList parts = version.split(u'.');
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));
    return QStringLiteral("macOS ") + parts.mid(0, 3).join(u'.');
#else
    return QStringLiteral("macOS 0.0.0");
#endif
}

// Uses the raw monotonic clock, which counts from boot, as the uptime in seconds.
QString DarwinSystemFacts::uptimeText()
{
#ifdef __APPLE__
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return uptimeTextFromSeconds(ts.tv_sec);
#else
    return uptimeTextFromSeconds(0);
#endif
}

// Asks NSProcessInfo for its thermal state through the Objective-C runtime, without linking
// Foundation. objc_msgSend is cast to the exact signature of each message before it is called. The
// values 0 to 3 map in order from nominal to critical; any other value gives unknown.
ThermalState DarwinSystemFacts::thermalState()
{
#ifdef __APPLE__
    using Send0 = id (*)(id, SEL);
    using SendLong = long (*)(id, SEL);
    id info = reinterpret_cast<Send0>(objc_msgSend)(reinterpret_cast<id>(objc_getClass("NSProcessInfo")), sel_registerName("processInfo"));
    if (!info)
        return ThermalState::unknown;
    switch (reinterpret_cast<SendLong>(objc_msgSend)(info, sel_registerName("thermalState"))) {
    case 0: return ThermalState::nominal;
    case 1: return ThermalState::fair;
    case 2: return ThermalState::serious;
    case 3: return ThermalState::critical;
    default: return ThermalState::unknown;
    }
#else
    return ThermalState::unknown;
#endif
}

// The first sysctl call only asks for the buffer size; the second fills the buffer. The text is
// cut at the first NUL and spaces and tabs are stripped from both ends. When this gives nothing,
// the same value is read again through the sysctl command.
QString DarwinSystemFacts::readCPUBrand()
{
#ifdef __APPLE__
    size_t size = 0;
    if (sysctlbyname("machdep.cpu.brand_string", nullptr, &size, nullptr, 0) == 0 && size > 0) {
        std::vector<char> buffer(size, 0);
        if (sysctlbyname("machdep.cpu.brand_string", buffer.data(), &size, nullptr, 0) == 0) {
            const QByteArray bytes(buffer.data(), qstrnlen(buffer.data(), buffer.size()));
            QString brand = QString::fromUtf8(bytes);
            while (!brand.isEmpty() && (brand.front() == u' ' || brand.front() == u'\t'))
                brand.remove(0, 1);
            while (!brand.isEmpty() && (brand.back() == u' ' || brand.back() == u'\t'))
                brand.chop(1);
            if (!brand.isEmpty())
                return brand;
        }
    }
#endif
    return shell("sysctl -n machdep.cpu.brand_string 2>/dev/null").trimmed();
}

// The logical count is the number of online CPUs. The physical count and the frequency come from
// sysctl and stay at 0 when a key is missing; for example, 2400000000 Hz becomes 2.4 GHz.
CPUTopology DarwinSystemFacts::readCPUTopology()
{
    CPUTopology t;
    t.logicalCores = activeProcessorCount();
#ifdef __APPLE__
    t.physicalCores = sysctlValue<int32_t>("hw.physicalcpu").value_or(0);
    const int64_t hz = sysctlValue<int64_t>("hw.cpufrequency").value_or(0);
    t.frequencyGHz = hz > 0 ? double(hz) / 1e9 : 0.0;
#endif
    return t;
}

QList<GraphicsAdapterInfo> DarwinSystemFacts::readGraphicsAdapters() { return darwin::parseGraphicsAdapters(shell(kDisplaysReport)); }
QList<DisplayDetails> DarwinSystemFacts::readDisplays() { return darwin::parseDisplays(shell(kDisplaysReport)); }
StorageDeviceInfo DarwinSystemFacts::readStorageDevice() { return darwin::parseStorageDevice(shell(kStorageReport)); }
// The physical memory size is passed along so that the parser can name a total when the report
// lists no modules.
MemoryModuleInfo DarwinSystemFacts::readMemoryModules()
{
    return darwin::parseMemoryModules(shell(kMemoryReport), physicalMemoryBytes());
}
BluetoothControllerInfo DarwinSystemFacts::readBluetoothController() { return darwin::parseBluetoothController(shell(kBluetoothReport)); }
USBTreeInfo DarwinSystemFacts::readUSBTree() { return darwin::parseUSBTree(shell(kUSBReport)); }

QString DarwinSystemFacts::topCPUProcesses() { return shell("ps -Ao pid,comm,%cpu --no-headers 2>/dev/null | sort -k3 -rn | head -5"); }
QString DarwinSystemFacts::topMemoryProcesses() { return shell("ps -Ao pid,comm,%mem --no-headers 2>/dev/null | sort -k3 -rn | head -5"); }
QString DarwinSystemFacts::fiveMinuteLoad() { return shell("sysctl -n vm.loadavg 2>/dev/null | awk '{print $2}'"); }
QString DarwinSystemFacts::swapUsedMB() { return shell("sysctl -n vm.swapusage 2>/dev/null | awk '{print $6}' | tr -d 'M'"); }
QString DarwinSystemFacts::batteryConditionText()
{
    return shell("system_profiler SPPowerDataType 2>/dev/null | grep -i condition | awk -F: '{print $2}' | head -1");
}
QString DarwinSystemFacts::batteryMaxCapacity() { return shell(kMaxCapacity); }
QString DarwinSystemFacts::batteryDesignCapacity() { return shell(kDesignCapacity); }
QString DarwinSystemFacts::dnsServers()
{
    return shell("scutil --dns 2>/dev/null | grep nameserver | head -4 | awk '{print $3}' | paste -sd ',' -");
}
QString DarwinSystemFacts::defaultGateway() { return shell("netstat -rn 2>/dev/null | grep '^default' | awk '{print $2}' | head -1"); }
QString DarwinSystemFacts::homeVolumeName() { return shell("diskutil info / 2>/dev/null | grep 'Volume Name' | awk -F: '{print $2}' | xargs"); }
QString DarwinSystemFacts::homeVolumeFormat() { return shell("diskutil info / 2>/dev/null | grep 'Type (Bundle)' | awk -F: '{print $2}' | xargs"); }
QString DarwinSystemFacts::homeVolumeDevice() { return shell("diskutil info / 2>/dev/null | grep 'Device Node' | awk -F: '{print $2}' | xargs"); }
QString DarwinSystemFacts::l2CacheSize() { return shell("sysctl -n hw.l2cachesize 2>/dev/null"); }
QString DarwinSystemFacts::l3CacheSize() { return shell("sysctl -n hw.l3cachesize 2>/dev/null"); }
QString DarwinSystemFacts::storageProtocol()
{
    return shell("system_profiler SPStorageDataType -json 2>/dev/null | python3 -c \"import sys,json; "
                 "d=json.load(sys.stdin)['SPStorageDataType'][0]; print(d.get('spstorage_protocol_type','N/A'))\" 2>/dev/null");
}
QString DarwinSystemFacts::bluetoothFirmware()
{
    return shell("system_profiler SPBluetoothDataType 2>/dev/null | grep -i 'LMP Version\\|Firmware' | head -2");
}
QString DarwinSystemFacts::usbSpeeds()
{
    return shell("system_profiler SPUSBDataType 2>/dev/null | grep -i 'Speed\\|USB 3\\|USB4\\|Thunderbolt' | head -5 | sort -u");
}

} // namespace velmora
