// The Linux adapter on small fixture trees of proc/, sys/ and etc/.

#include "FakeCommandRunner.h"
#include "FixtureTree.h"
#include "platform/linux/LinuxSystemFacts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <sys/statvfs.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeCommandRunner;

namespace {

using Tree = velmora::testing::FixtureTree;

// An EDID block whose preferred timing gives `widthMm` × `heightMm` (and 3840×2160 pixels).
QByteArray edidBlock(int widthMm, int heightMm, int width = 3840, int height = 2160)
{
    // Builds a 128-byte EDID base block that edidGeometry accepts. It has the fixed eight-byte
    // header and a non-zero pixel clock that makes the first descriptor a detailed timing. Pixel
    // and millimetre sizes are split into a low byte and a high nibble.
    QByteArray e(128, '\0');
    e.replace(0, 8, QByteArray("\x00\xff\xff\xff\xff\xff\xff\x00", 8));
    e[54] = char(0x40); // pixel clock, non-zero: a detailed timing
    e[55] = char(0x1f);
    // For 3840 × 2160: 3840 is 0xF00, so byte 56 gets 0x00 and byte 58 gets 0xF0; 2160 is 0x870,
    // so byte 59 gets 0x70 and byte 61 gets 0x80.
    e[56] = char(width & 0xff);
    e[58] = char((width >> 8) << 4);
    e[59] = char(height & 0xff);
    e[61] = char((height >> 8) << 4);
    // For 597 × 336 mm, bytes 66 and 67 get the low bytes 0x55 and 0x50, and byte 68 packs the
    // high parts as 0x21, the width in the upper nibble.
    e[66] = char(widthMm & 0xff);
    e[67] = char(heightMm & 0xff);
    e[68] = char(((widthMm >> 8) << 4) | (heightMm >> 8));
    return e;
}

// A machine with a worn battery at low charge, a warm thermal zone, an Intel GPU with a monitor,
// an NVMe drive and a small USB tree.
void buildMachine(Tree& t)
{
    // The one-minute load of 3.00 over the four CPUs that "0-3" marks online gives the 0.75 load
    // ratio; the five-minute field is returned as text.
    t.file("proc/loadavg", "3.00 1.50 0.75 2/300 1234\n");
    t.file("sys/devices/system/cpu/online", "0-3\n");
    // Used memory is MemTotal − MemAvailable, 7384000 kB. Swap used is 2097152 − 1048576 = 1048576
    // kB, shown as "1024.00" MB. The last four lines sum to 200000 kB, about 1.2% of MemTotal, so
    // whichever of them count as wired, pressure stays "Normal".
    t.file("proc/meminfo", "MemTotal:       16384000 kB\nMemFree:         4096000 kB\nMemAvailable:   9000000 kB\n"
                           "SwapTotal:       2097152 kB\nSwapFree:        1048576 kB\nUnevictable:       10000 kB\n"
                           "KernelStack:       20000 kB\nPageTables:        30000 kB\nSUnreclaim:       140000 kB\n");
    // 3725.55 s is 1 h 2 min 5.55 s, shown as "1h 2m".
    t.file("proc/uptime", "3725.55 7000.10\n");
    // PRETTY_NAME and the kernel release combine into the OS text.
    t.file("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    t.file("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    t.file("proc/cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\nphysical id\t: 0\ncore id\t: 0\n");
    // Four logical CPUs in package 0 with core ids 0, 0, 1 and 1 give 2 physical cores and 4
    // logical ones.
    for (int cpu = 0; cpu < 4; ++cpu) {
        t.file(QString("sys/devices/system/cpu/cpu%1/topology/physical_package_id").arg(cpu), "0\n");
        t.file(QString("sys/devices/system/cpu/cpu%1/topology/core_id").arg(cpu), QByteArray::number(cpu / 2) + "\n");
    }
    // The base frequency is in kHz: 1800000 gives 1.8 GHz.
    t.file("sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "1800000\n");
    // The level-1 instruction cache is not asked for; 256K at level 2 becomes "262144" and 8192K
    // at level 3 becomes "8388608", both byte counts.
    t.file("sys/devices/system/cpu/cpu0/cache/index1/level", "1\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index1/type", "Instruction\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index1/size", "32K\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index2/level", "2\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index2/type", "Unified\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index2/size", "256K\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index3/level", "3\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index3/type", "Unified\n");
    t.file("sys/devices/system/cpu/cpu0/cache/index3/size", "8192K\n");

    // The Mains supply is passed over for BAT0, whose capacity of 40 gives a charge of 0.4 and
    // whose "Charging" status sets isCharging.
    t.file("sys/class/power_supply/AC/type", "Mains\n");
    t.file("sys/class/power_supply/BAT0/type", "Battery\n");
    t.file("sys/class/power_supply/BAT0/capacity", "40\n");
    t.file("sys/class/power_supply/BAT0/status", "Charging\n");
    t.file("sys/class/power_supply/BAT0/cycle_count", "320\n");
    // Health is energy_full / energy_full_design = 45.6 / 57 = 0.8, which rates "Fair" because it
    // is not above 0.8.
    t.file("sys/class/power_supply/BAT0/energy_full", "45600000\n");
    t.file("sys/class/power_supply/BAT0/energy_full_design", "57000000\n");
    // Capacities in mAh are energy divided by the minimum design voltage: 45600000 / 11400000 = 4
    // and 57000000 / 11400000 = 5, shown as "4000" and "5000".
    t.file("sys/class/power_supply/BAT0/voltage_min_design", "11400000\n");

    // Temperatures are in millidegrees. zone1 at 92 °C is past its 90 °C passive trip but below
    // the 105 °C critical one, giving serious; zone0 has no trip points.
    t.file("sys/class/thermal/thermal_zone0/temp", "45000\n");
    t.file("sys/class/thermal/thermal_zone1/temp", "92000\n");
    t.file("sys/class/thermal/thermal_zone1/trip_point_0_type", "passive\n");
    t.file("sys/class/thermal/thermal_zone1/trip_point_0_temp", "90000\n");
    t.file("sys/class/thermal/thermal_zone1/trip_point_1_type", "critical\n");
    t.file("sys/class/thermal/thermal_zone1/trip_point_1_temp", "105000\n");

    // The ids are looked up in pci.ids: the vendor line, then the tab-indented device line
    // matching 3ea0 under it, joined into the adapter name. The double-tab subsystem line and the
    // other device line are not used.
    t.file("sys/class/drm/card0/device/vendor", "0x8086\n");
    t.file("sys/class/drm/card0/device/device", "0x3ea0\n");
    t.dir("sys/bus/pci/drivers/i915");
    // The name of the driver symlink's target becomes the adapter's driver field, "i915".
    t.link("sys/class/drm/card0/device/driver", "../../../../bus/pci/drivers/i915");
    // A renderD node under the card goes with a true third field; the framebuffer case below has
    // none and gets false.
    t.dir("sys/class/drm/card0/device/drm/renderD128");
    t.file("usr/share/misc/pci.ids", "# ids\n8086  Intel Corporation\n\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                                     "\t3ea0  WhiskeyLake-U GT2 [UHD Graphics 620]\n\t\t1028 0962  Dell\n10de  NVIDIA Corporation\n");
    // 597 × 336 mm is about 27 inches across, and 3840 pixels over 597 mm is about 163 ppi, which
    // is not high density.
    QByteArray edid = edidBlock(597, 336); // 27 inches
    // A name descriptor placed at offset 72, right after the 18-byte first descriptor at 54. The
    // newline and space that pad the name are dropped when it is read.
    const QByteArray descriptor = QByteArray("\x00\x00\x00\xFC\x00", 5) + "DELL U2720Q\n ";
    edid.replace(72, descriptor.size(), descriptor);
    // Connected connectors are listed by name without the "card0-" prefix, and the first modes
    // line gives the resolution; the disconnected HDMI connector is skipped.
    t.file("sys/class/drm/card0-DP-1/status", "connected\n");
    t.file("sys/class/drm/card0-DP-1/modes", "3840x2160\n2560x1440\n");
    t.file("sys/class/drm/card0-DP-1/edid", edid);
    t.file("sys/class/drm/card0-eDP-1/status", "connected\n");
    t.file("sys/class/drm/card0-eDP-1/modes", "1920x1080\n");
    t.file("sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");

    // The NVMe path and rotational 0 give "NVMe SSD", and the model's trailing spaces are trimmed.
    t.file("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/queue/rotational", "0\n");
    t.file("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/device/model", "Samsung SSD 980 PRO 1TB           \n");
    // This block link is absolute into the fixture, unlike the relative links in the cases below;
    // both forms are followed.
    t.link("sys/block/nvme0n1", t.root() + "/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1");
    // A loop device with no model file, which the storage reading passes over.
    t.file("sys/block/loop0/queue/rotational", "0\n");
    // Root is the ext4 /dev/nvme0n1p2. With no separate home mount, the home volume's format and
    // device come from it; the devtmpfs line for /dev does not match.
    t.file("proc/self/mountinfo", "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                                  "23 22 0:5 / /dev rw shared:2 - devtmpfs udev rw\n");
    // The label link's \x20 escape comes back as a space in the volume name "debian root".
    t.link("dev/disk/by-label/debian\\x20root", "../../nvme0n1p2");

    // usb1 and usb2 are the two controllers, and 1-1, 1-1.2 and 2-1 the three devices; names
    // holding a colon are interfaces and count as neither.
    for (const char* d : {"usb1", "usb2", "1-0:1.0", "1-1", "1-1.2", "1-1:1.0", "2-1"})
        t.dir(QString("sys/bus/usb/devices/") + d);
    // Speeds are in Mb/s and each appears once: 1-1 repeats 480, so only 480 and 5000 are listed.
    t.file("sys/bus/usb/devices/usb1/speed", "480\n");
    t.file("sys/bus/usb/devices/usb2/speed", "5000\n");
    t.file("sys/bus/usb/devices/1-1/speed", "480\n");

    // Nameserver lines are joined with commas; the comment and search lines are skipped.
    t.file("etc/resolv.conf", "# generated\nnameserver 192.168.2.1\nnameserver 1.1.1.1\nsearch lan\n");
    // The default route is the row whose destination is 00000000. Its gateway is hex in
    // little-endian byte order: 0102A8C0 read backwards is C0 A8 02 01, that is 192.168.2.1.
    t.file("proc/net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                             "wlp2s0\t0002A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\n"
                             "wlp2s0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\n");
    // pid (comm) state ppid ... utime(14) stime(15) ... starttime(22) vsize rss(24), in clock ticks and pages.
    auto stat = [&](int pid, const char* comm, int cpuTicks, int startTicks, int rssPages) {
        // f holds the fields after the comm, so index i is stat field i + 3: f[0] is the state,
        // f[11] utime, f[19] starttime and f[21] rss, while stime stays 0.
        QStringList f(50, "0");
        f[0] = "S";
        f[11] = QString::number(cpuTicks);
        f[19] = QString::number(startTicks);
        f[21] = QString::number(rssPages);
        t.file(QString("proc/%1/stat").arg(pid), QString("%1 (%2) %3\n").arg(pid).arg(comm, f.join(' ')).toUtf8());
    };
    // Ticks per second come from the host, so the fixture uses the same clock rate the reader
    // divides by.
    const int hz = int(sysconf(_SC_CLK_TCK));
    // CPU share is CPU time over the time since start: 10 s over 3725.55 s is about 0.27%, shown
    // as "0.3".
    stat(1, "systemd", hz * 10, 0, 3000);          // 10 s of 3725 s
    // The comm holds parentheses and spaces yet is read whole; 1862 s over the 3724.55 s since it
    // started is 50.0%.
    stat(42, "my (odd) app", hz * 1862, hz * 1, 100); // about half the time since it started
    // The largest rss, 400000 pages, puts bash first by memory even though it used no CPU.
    stat(977, "bash", 0, hz * 3000, 400000);
    // proc/self is not a numeric directory and is not counted, leaving 3 processes.
    t.dir("proc/self");

    // For user agents the .desktop file and the systemd wants link count and notes.txt does not,
    // giving 2.
    t.file("home/user/.config/autostart/syncthing.desktop", "[Desktop Entry]\n");
    t.file("home/user/.config/autostart/notes.txt", "x");
    t.link("home/user/.config/systemd/user/default.target.wants/pipewire.service", "/usr/lib/systemd/user/pipewire.service");
    // Both .desktop files under etc/xdg/autostart count as system agents.
    t.file("etc/xdg/autostart/print-applet.desktop", "[Desktop Entry]\n");
    t.file("etc/xdg/autostart/nm-applet.desktop", "[Desktop Entry]\n");
    // The two .service links in multi-user.target.wants make 2 daemons, and the .timer link leaves
    // the count at 2.
    t.link("etc/systemd/system/multi-user.target.wants/backup.service", "/etc/systemd/system/backup.service");
    t.link("etc/systemd/system/multi-user.target.wants/ssh.service", "/lib/systemd/system/ssh.service");
    t.link("etc/systemd/system/timers.target.wants/backup.timer", "/etc/systemd/system/backup.timer");
}

} // namespace

TEST(LinuxSystemFacts, ReadsTheMachineFromProcAndSys)
{
    Tree t;
    buildMachine(t);
    FakeCommandRunner runner;
    // The fixture root and home redirect every path the facts read.
    LinuxSystemFacts facts(runner, t.root(), t.home());

    EXPECT_EQ(facts.activeProcessorCount(), 4);
    EXPECT_DOUBLE_EQ(facts.readLoadRatio(), 0.75);
    EXPECT_EQ(facts.fiveMinuteLoad(), "1.50");
    // No memory blocks in the tree: MemTotal (15.6 GiB) rounded up to the 16 GiB installed.
    EXPECT_EQ(facts.physicalMemoryBytes(), quint64(16) << 30);
    const MemoryStatistics mem = facts.readMemoryStatistics();
    EXPECT_EQ(mem.usedBytes, quint64(16384000 - 9000000) * 1024); // total − MemAvailable
    EXPECT_EQ(mem.pressure, "Normal");
    EXPECT_EQ(facts.swapUsedMB(), "1024.00");
    EXPECT_EQ(facts.uptimeText(), "1h 2m");
    EXPECT_EQ(facts.osVersionText(), "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)");
    EXPECT_EQ(facts.countProcesses(), 3);
    const QStringList top = facts.topCPUProcesses().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(top.size(), 3);
    // simplified collapses the padded columns, and the odd comm keeps its inner parentheses.
    EXPECT_EQ(top[0].simplified(), "42 my (odd) app 50.0");
    EXPECT_EQ(top[1].simplified(), "1 systemd 0.3");
    // The expected share uses the host's page size: rss pages × page size over MemTotal in bytes,
    // times 100.
    const double rssPercent = 400000.0 * double(sysconf(_SC_PAGESIZE)) / (16384000.0 * 1024) * 100;
    EXPECT_EQ(facts.topMemoryProcesses().split('\n').value(0).simplified(), QString::asprintf("977 bash %.1f", rssPercent));

    EXPECT_EQ(facts.readCPUBrand(), "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz");
    const CPUTopology topo = facts.readCPUTopology();
    EXPECT_EQ(topo.physicalCores, 2);
    EXPECT_EQ(topo.logicalCores, 4);
    EXPECT_DOUBLE_EQ(topo.frequencyGHz, 1.8);
    EXPECT_EQ(facts.l2CacheSize(), "262144");
    EXPECT_EQ(facts.l3CacheSize(), "8388608");

    const PowerSourceInfo power = facts.readPowerSource();
    EXPECT_DOUBLE_EQ(power.chargeFraction, 0.4);
    EXPECT_TRUE(power.isCharging);
    EXPECT_EQ(power.cycleCount, 320);
    ASSERT_TRUE(power.health.has_value());
    EXPECT_DOUBLE_EQ(*power.health, 0.8);
    EXPECT_EQ(power.condition, "Fair");
    EXPECT_EQ(facts.batteryMaxCapacity(), "4000");
    EXPECT_EQ(facts.batteryDesignCapacity(), "5000");

    EXPECT_EQ(facts.thermalState(), ThermalState::serious);

    // With no VRAM file the memory reads "Shared", and the fourth field holds the driver name.
    EXPECT_EQ(facts.readGraphicsAdapters(),
              QList<GraphicsAdapterInfo>({{"Intel Corporation WhiskeyLake-U GT2 [UHD Graphics 620]", "Shared", true, "i915"}}));
    const auto displays = facts.readDisplays();
    ASSERT_EQ(displays.size(), 2);
    // The monitor name comes from the EDID descriptor; its density is known and, at about 163 ppi,
    // not high.
    EXPECT_EQ(displays[0], (DisplayDetails{"DELL U2720Q", "3840x2160", false, "N/A", true}));
    EXPECT_EQ(displays[1].name, "eDP-1");
    EXPECT_FALSE(displays[1].densityKnown); // no EDID

    // sysfs offers no SMART status, so it reads "Not Available".
    EXPECT_EQ(facts.readStorageDevice(), (StorageDeviceInfo{"NVMe SSD", "Samsung SSD 980 PRO 1TB", "Not Available"}));
    EXPECT_EQ(facts.storageProtocol(), "NVMe");
    EXPECT_EQ(facts.homeVolumeName(), "debian root");
    EXPECT_EQ(facts.homeVolumeFormat(), "ext4");
    EXPECT_EQ(facts.homeVolumeDevice(), "/dev/nvme0n1p2");

    EXPECT_EQ(facts.readUSBTree(), (USBTreeInfo{3, 2, "2 controller(s), 3 device(s)"}));
    EXPECT_EQ(facts.usbSpeeds(), "Speed: Up to 480 Mb/s\nSpeed: Up to 5000 Mb/s");
    EXPECT_EQ(facts.dnsServers(), "192.168.2.1,1.1.1.1");
    EXPECT_EQ(facts.defaultGateway(), "192.168.2.1");

    EXPECT_EQ(facts.countUserLaunchAgents(), 2);
    EXPECT_EQ(facts.countSystemLaunchAgents(), 2);
    EXPECT_EQ(facts.countSystemLaunchDaemons(), 2);

    // No firmware tables and no Bluetooth controller in the tree.
    EXPECT_EQ(facts.readMemoryModules(), (MemoryModuleInfo{"Unknown", "N/A", "Unknown"}));
    EXPECT_EQ(facts.readBluetoothController().neutralState, "No adapter");
    // Every reading in this test came from files; the runner was never asked to run a command.
    EXPECT_TRUE(runner.ran().empty());
}

TEST(LinuxSystemFacts, EmptyTreeGivesMissingNeverHealthy)
{
    // An empty tree gives unknown, -1 or empty readings rather than healthy-looking defaults:
    // pressure "Unknown" rather than "Normal", and thermal state unknown rather than nominal.
    Tree t;
    FakeCommandRunner runner;
    LinuxSystemFacts facts(runner, t.root(), t.home());
    EXPECT_EQ(facts.readMemoryStatistics().pressure, "Unknown");
    EXPECT_EQ(facts.readMemoryStatistics().totalBytes, 0u);
    EXPECT_EQ(facts.uptimeText(), "Unknown");
    EXPECT_EQ(facts.thermalState(), ThermalState::unknown);
    EXPECT_EQ(facts.countProcesses(), -1);
    EXPECT_EQ(facts.readCPUBrand(), "Unknown");
    const PowerSourceInfo power = facts.readPowerSource();
    EXPECT_FALSE(power.health.has_value());
    EXPECT_EQ(power.condition, "Unknown");
    EXPECT_EQ(power.chargeFraction, 0.0);
    EXPECT_TRUE(facts.readGraphicsAdapters().isEmpty());
    EXPECT_TRUE(facts.readDisplays().isEmpty());
    EXPECT_EQ(facts.readStorageDevice(), StorageDeviceInfo{});
    // Compare the "No USB bus" case below, whose tree has sys/bus but no USB bus.
    EXPECT_EQ(facts.readUSBTree(), (USBTreeInfo{0, 0, "No USB data"}));
    EXPECT_TRUE(facts.swapUsedMB().isEmpty());
    EXPECT_TRUE(facts.fiveMinuteLoad().isEmpty());
    EXPECT_TRUE(facts.dnsServers().isEmpty());
    EXPECT_TRUE(facts.defaultGateway().isEmpty());
    EXPECT_TRUE(facts.l2CacheSize().isEmpty());
}

// A sysfs file that is missing, empty or holds garbage counts as missing.
TEST(LinuxSystemFacts, GarbageBatteryAndThermalFilesCountAsMissing)
{
    // The cases are a non-numeric capacity with an empty design, an empty capacity with a
    // non-numeric energy_full, a capacity of 140 with a design of 0, and a valid set. Only the
    // last gives a charge (0.55) and a health (45.6 / 57 = 0.8).
    struct Case { const char* capacity; const char* full; const char* design; double charge; bool healthKnown; };
    for (const Case& c : {Case{"abc", "45600000", "", 0.0, false}, Case{"", "x", "57000000", 0.0, false},
                          Case{"140", "45600000", "0", 0.0, false}, Case{"55", "45600000", "57000000", 0.55, true}}) {
        Tree t;
        t.file("sys/class/power_supply/BAT1/capacity", c.capacity);
        t.file("sys/class/power_supply/BAT1/energy_full", c.full);
        t.file("sys/class/power_supply/BAT1/energy_full_design", c.design);
        // A non-numeric cycle count reads as 0 in every case.
        t.file("sys/class/power_supply/BAT1/cycle_count", "many");
        FakeCommandRunner runner;
        LinuxSystemFacts facts(runner, t.root(), t.home());
        const PowerSourceInfo power = facts.readPowerSource();
        EXPECT_DOUBLE_EQ(power.chargeFraction, c.charge) << c.capacity;
        EXPECT_EQ(power.health.has_value(), c.healthKnown) << c.capacity;
        EXPECT_EQ(power.cycleCount, 0);
        if (!c.healthKnown) {
            EXPECT_EQ(power.condition, "Unknown");
        }
    }

    struct Zone { const char* temp; const char* tripType; const char* tripTemp; ThermalState state; };
    // Empty or non-numeric temperatures give unknown, and an unreadable trip temperature leaves 95
    // °C nominal. 110 °C past the 105 °C critical trip is critical, and 89.999 °C just under the
    // 90 °C passive trip is nominal.
    for (const Zone& z : {Zone{"", "passive", "90000", ThermalState::unknown}, Zone{"hot!", "passive", "90000", ThermalState::unknown},
                          Zone{"95000", "passive", "garbage", ThermalState::nominal}, Zone{"110000", "critical", "105000", ThermalState::critical},
                          Zone{"89999", "passive", "90000", ThermalState::nominal}}) {
        Tree t;
        t.file("sys/class/thermal/thermal_zone0/temp", z.temp);
        t.file("sys/class/thermal/thermal_zone0/trip_point_0_type", z.tripType);
        t.file("sys/class/thermal/thermal_zone0/trip_point_0_temp", z.tripTemp);
        FakeCommandRunner runner;
        LinuxSystemFacts facts(runner, t.root(), t.home());
        EXPECT_EQ(facts.thermalState(), z.state) << z.temp << " " << z.tripTemp;
    }
}

TEST(LinuxSystemFacts, HelpersForInterfacesFirmwareTablesAndEdid)
{
    struct Kind { const char* name; const char* kind; };
    // Ethernet and wireless names of several forms count as Ethernet/Wi-Fi; tun, wg, tap, ppp and
    // utun names count as VPN; docker0 and virbr0 are "Other".
    for (const Kind& k : {Kind{"eth0", "Ethernet/Wi-Fi"}, Kind{"enp3s0", "Ethernet/Wi-Fi"}, Kind{"wlp2s0", "Ethernet/Wi-Fi"},
                          Kind{"tun0", "VPN"}, Kind{"wg0", "VPN"}, Kind{"tap1", "VPN"}, Kind{"ppp0", "VPN"}, Kind{"utun3", "VPN"},
                          Kind{"docker0", "Other"}, Kind{"virbr0", "Other"}})
        EXPECT_EQ(linuxInterfaceKind(k.name), k.kind) << k.name;

    // Three memory devices, one of them "No Module Installed", which is skipped; that leaves 2
    // modules, with type and speed from the installed ones.
    const QString dmi = "# dmidecode 3.4\nHandle 0x0040, DMI type 17, 92 bytes\nMemory Device\n\tSize: 8 GB\n\tType: DDR4\n"
                        "\tSpeed: 3200 MT/s\n\nHandle 0x0041, DMI type 17, 92 bytes\nMemory Device\n\tSize: No Module Installed\n"
                        "\tType: Unknown\n\nHandle 0x0042, DMI type 17, 92 bytes\nMemory Device\n\tSize: 8 GB\n\tType: DDR4\n\tSpeed: 3200 MT/s\n";
    EXPECT_EQ(parseDmidecodeMemory(dmi), (MemoryModuleInfo{"DDR4", "3200 MT/s", "2 module(s)"}));
    // An error message with no memory device entries gives no result, and so does empty text.
    EXPECT_FALSE(parseDmidecodeMemory("/sys/firmware/dmi/tables/smbios_entry_point: Permission denied\n"));
    EXPECT_FALSE(parseDmidecodeMemory(""));

    // A block of only 64 bytes, or 128 bytes without the header, yields no name.
    EXPECT_TRUE(edidMonitorName(QByteArray(64, '\0')).isEmpty());
    EXPECT_TRUE(edidMonitorName(QByteArray(128, '\xff')).isEmpty());
}

TEST(LinuxSystemFacts, WiredMemoryRatioGivesThePressure)
{
    struct Case { int wiredKiB; const char* pressure; };
    // Unevictable is the only wired line here. Its share of MemTotal gives the boundaries: 300 /
    // 1000 = 0.3 is still "Normal", 0.301 "Moderate", 0.7 "High" and 0.701 "Critical", the same as
    // on macOS.
    for (const Case& c : {Case{300, "Normal"}, Case{301, "Moderate"}, Case{700, "High"}, Case{701, "Critical"}}) {
        Tree t;
        t.file("proc/meminfo", QString("MemTotal: 1000 kB\nMemFree: 100 kB\nUnevictable: %1 kB\n").arg(c.wiredKiB).toUtf8());
        FakeCommandRunner runner;
        LinuxSystemFacts facts(runner, t.root(), t.home());
        EXPECT_EQ(facts.readMemoryStatistics().pressure, c.pressure) << c.wiredKiB;
    }
}

TEST(LinuxSystemFacts, InterfacesAreIPv4WithoutLoopback)
{
    FakeCommandRunner runner;
    // Built without a fixture root, so it lists the host's own interfaces. Only the per-entry
    // rules are checked, and an empty list passes.
    LinuxSystemFacts facts(runner);
    for (const NetworkInterfaceEntry& e : facts.listNetworkInterfaces()) {
        EXPECT_FALSE(e.address.startsWith("127.")) << e.name.toStdString();
        EXPECT_EQ(e.address.count('.'), 3) << e.address.toStdString();
        EXPECT_FALSE(e.address.contains(':')) << e.address.toStdString();
        EXPECT_EQ(e.kind, linuxInterfaceKind(e.name));
    }
}

// Inputs kept next to the Linux-table fuzz target; each must still be read without failing.
TEST(LinuxSystemFacts, FuzzCorpusInputsParseWithoutFailing)
{
    QDir corpus(QStringLiteral(VELMORA_FUZZ_CORPUS_LINUX));
    const QStringList files = corpus.entryList(QDir::Files);
    // Unlike the macOS corpus test, an empty Linux corpus fails.
    EXPECT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        parseDmidecodeMemory(QString::fromUtf8(bytes));
        edidMonitorName(bytes);
    }
    // The corpus also holds edid.bin, and the monitor name read from it is checked.
    EXPECT_EQ(edidMonitorName([&] { QFile f(corpus.filePath("edid.bin")); f.open(QIODevice::ReadOnly); return f.readAll(); }()), "DELL U2720Q");
}

// Each reading that came out wrong on a real machine, on the few files that show it.
TEST(LinuxSystemFacts, ReadingsAsTheIndependentToolsShowThem)
{
    struct Case {
        const char* name;
        std::function<void(Tree&)> build;
        std::function<void(LinuxSystemFacts&)> check;
    };
    // Two processors: the first reports 2096.006 MHz and a 1024 KB cache, the second other
    // figures, and the flags include hypervisor.
    const QByteArray amdCpuinfo = "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2096.006\n"
                                  "cache size\t: 1024 KB\nflags\t\t: fpu vme hypervisor lahf_lm\n\nprocessor\t: 1\nvendor_id\t: AuthenticAMD\n"
                                  "cpu MHz\t\t: 1500.000\ncache size\t: 512 KB\n";
    const QList<Case> cases{
        {"load above the processor count",
         [](Tree& t) {
             t.file("proc/loadavg", "2.56 1.20 0.80 3/200 999\n");
             t.file("sys/devices/system/cpu/online", "0-1\n");
         },
         [](LinuxSystemFacts& f) {
             // 2.56 over two online CPUs is 1.28, and the ratio is capped at 1.0.
             EXPECT_EQ(f.oneMinuteLoad(), 2.56);
             EXPECT_DOUBLE_EQ(f.readLoadRatio(), 1.0);
         }},
        {"AMD on x86_64",
         [&](Tree& t) {
             // The arch file gives the machine name, and the vendor_id line gives the bracketed
             // vendor.
             t.file("proc/sys/kernel/arch", "x86_64\n");
             t.file("proc/cpuinfo", amdCpuinfo);
         },
         [](LinuxSystemFacts& f) {
             EXPECT_EQ(f.architectureText(), "x86_64 (AMD)");
             // No cpufreq and no sysfs cache entries: the first processor's cpuinfo figures.
             EXPECT_DOUBLE_EQ(f.readCPUTopology().frequencyGHz, 2.096006);
             // 1024 KB becomes 1048576 bytes as the L2 size for this vendor, and there is no L3
             // figure.
             EXPECT_EQ(f.l2CacheSize(), "1048576");
             EXPECT_TRUE(f.l3CacheSize().isEmpty());
         }},
        {"Intel's cache size may be L3",
         [](Tree& t) { t.file("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\ncache size\t: 8192 KB\n"); },
         [](LinuxSystemFacts& f) {
             // For this vendor the cpuinfo cache size is not taken as L2, since it may be the L3.
             EXPECT_TRUE(f.l2CacheSize().isEmpty());
             EXPECT_TRUE(f.architectureText().isEmpty()); // no arch file and not the machine root
         }},
        {"Arm implementer",
         [](Tree& t) {
             // With no vendor_id, the CPU implementer line gives the bracketed vendor.
             t.file("proc/sys/kernel/arch", "aarch64\n");
             t.file("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU architecture: 8\n");
         },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.architectureText(), "aarch64 (Arm)"); }},
        {"page cache is not used memory",
         [](Tree& t) { t.file("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 800 kB\nCached: 650 kB\n"); },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.readMemoryStatistics().usedBytes, 200u * 1024); }},
        {"virtio disk marked rotational",
         [](Tree& t) {
             // A virtio disk reads as "Virtual disk" despite its rotational flag. With no model
             // file its name is "vda", and its protocol is "Virtio".
             t.file("sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda/queue/rotational", "1\n");
             t.link("sys/block/vda", "../devices/pci0000:00/0000:00:02.0/virtio1/block/vda");
             t.file("proc/self/mountinfo", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n");
         },
         [](LinuxSystemFacts& f) {
             EXPECT_EQ(f.readStorageDevice(), (StorageDeviceInfo{"Virtual disk", "vda", "Not Available"}));
             EXPECT_EQ(f.storageProtocol(), "Virtio");
         }},
        {"emulated SATA disk of a guest",
         [&](Tree& t) {
             // An ATA disk flagged rotational, on a processor whose flags include hypervisor, also
             // reads as "Virtual disk".
             t.file("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/queue/rotational", "1\n");
             t.file("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/device/model", "Samsung HD103SJ\n");
             t.link("sys/block/sda", "../devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda");
             t.file("proc/cpuinfo", amdCpuinfo); // the hypervisor bit
         },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.readStorageDevice().mediumType, "Virtual disk"); }},
        {"spinning disk of a real machine",
         [](Tree& t) {
             t.file("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/queue/rotational", "1\n");
             t.file("sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda/device/model", "WDC WD10EZEX-08W\n");
             t.link("sys/block/sda", "../devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda");
             // The same disk without the hypervisor flag reads as "Rotational" and keeps its model
             // name.
             t.file("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nflags\t\t: fpu vme sse\n");
         },
         [](LinuxSystemFacts& f) {
             EXPECT_EQ(f.readStorageDevice(), (StorageDeviceInfo{"Rotational", "WDC WD10EZEX-08W", "Not Available"}));
         }},
        {"headless: PCI bus without a display controller",
         [](Tree& t) {
             // Neither PCI class is a display controller, so no adapter is listed.
             t.file("sys/bus/pci/devices/0000:00:00.0/class", "0x060000\n");
             t.file("sys/bus/pci/devices/0000:00:02.0/class", "0x018000\n");
         },
         [](LinuxSystemFacts& f) { EXPECT_TRUE(f.readGraphicsAdapters().isEmpty()); }},
        {"display controller without a driver",
         [](Tree& t) {
             // With no driver link and no pci.ids, the adapter is named "PCI vendor:device" from
             // the id files, and its driver field is empty.
             t.file("sys/bus/pci/devices/0000:01:00.0/class", "0x030000\n");
             t.file("sys/bus/pci/devices/0000:01:00.0/vendor", "0x10de\n");
             t.file("sys/bus/pci/devices/0000:01:00.0/device", "0x1c8d\n");
         },
         [](LinuxSystemFacts& f) {
             EXPECT_EQ(f.readGraphicsAdapters(), QList<GraphicsAdapterInfo>({{"PCI 10de:1c8d", "Shared", false, ""}}));
         }},
        {"DRM card of a PCI controller counts once; a bare framebuffer has no render node",
         [](Tree& t) {
             // The virtio GPU is reached both through sys/bus/pci/devices and through card1 yet is
             // listed once, with its virtio0 child's driver and a render node. The framebuffer
             // behind card0 has a drm directory but no render node, and it is listed first with
             // false.
             t.file("sys/devices/pci0000:00/0000:00:02.0/class", "0x030000\n");
             t.file("sys/devices/pci0000:00/0000:00:02.0/vendor", "0x1af4\n");
             t.file("sys/devices/pci0000:00/0000:00:02.0/device", "0x1050\n");
             t.dir("sys/devices/pci0000:00/0000:00:02.0/virtio0/drm/renderD128");
             t.dir("sys/bus/virtio/drivers/virtio_gpu");
             t.link("sys/devices/pci0000:00/0000:00:02.0/virtio0/driver", "../../../../bus/virtio/drivers/virtio_gpu");
             t.link("sys/bus/pci/devices/0000:00:02.0", "../../../devices/pci0000:00/0000:00:02.0");
             t.link("sys/class/drm/card1/device", "../../../devices/pci0000:00/0000:00:02.0/virtio0");
             t.dir("sys/devices/platform/simple-framebuffer.0/drm");
             t.dir("sys/bus/platform/drivers/simple-framebuffer");
             t.link("sys/devices/platform/simple-framebuffer.0/driver", "../../../bus/platform/drivers/simple-framebuffer");
             t.link("sys/class/drm/card0/device", "../../../devices/platform/simple-framebuffer.0");
         },
         [](LinuxSystemFacts& f) {
             EXPECT_EQ(f.readGraphicsAdapters(), QList<GraphicsAdapterInfo>({{"simple-framebuffer", "Shared", false, "simple-framebuffer"},
                                                                             {"PCI 1af4:1050", "Shared", true, "virtio_gpu"}}));
         }},
        {"no Bluetooth controller",
         [](Tree& t) { t.dir("sys/class"); },
         [](LinuxSystemFacts& f) {
             const BluetoothControllerInfo bt = f.readBluetoothController();
             EXPECT_EQ(bt.neutralState, "No adapter");
             EXPECT_FALSE(bt.isPoweredOn);
         }},
        {"Bluetooth radio switched off",
         [](Tree& t) {
             // Only the bluetooth rfkill entry matters, and the wlan one is ignored; its soft
             // block of 1 gives the default controller info.
             t.dir("sys/class/bluetooth/hci0");
             t.file("sys/class/rfkill/rfkill0/type", "wlan\n");
             t.file("sys/class/rfkill/rfkill0/soft", "0\n");
             t.file("sys/class/rfkill/rfkill1/type", "bluetooth\n");
             t.file("sys/class/rfkill/rfkill1/soft", "1\n");
             t.file("sys/class/rfkill/rfkill1/hard", "0\n");
         },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.readBluetoothController(), BluetoothControllerInfo{}); }},
        {"Bluetooth controller whose state cannot be asked",
         [](Tree& t) { t.dir("sys/class/bluetooth/hci0"); },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.readBluetoothController().neutralState, "Unknown"); }},
        {"kernel without USB",
         [](Tree& t) { t.dir("sys/bus/pci/devices"); },
         [](LinuxSystemFacts& f) { EXPECT_EQ(f.readUSBTree(), (USBTreeInfo{0, 0, "No USB bus"})); }},
        {"displays judged by density",
         [](Tree& t) {
             auto connector = [&](const QString& name, const QByteArray& edid, const char* modes) {
                 t.file("sys/class/drm/" + name + "/status", "connected\n");
                 t.file("sys/class/drm/" + name + "/edid", edid);
                 t.file("sys/class/drm/" + name + "/modes", modes);
             };
             connector("card0-eDP-1", edidBlock(286, 179, 2560, 1600), "2560x1600\n"); // 13.3 inches: 227 ppi
             connector("card0-DP-1", edidBlock(597, 336), "3840x2160\n");             // 27 inches: 163 ppi
             connector("card0-HDMI-A-1", edidBlock(0, 0, 1920, 1080), "1920x1080\n"); // a projector
             connector("card0-DP-2", edidBlock(16, 9, 1920, 1080), "1920x1080\n");    // an aspect ratio, not a size
         },
         [](LinuxSystemFacts& f) {
             // Connectors come in name order, with uppercase before lowercase, so eDP-1 is last.
             // 227 ppi is high density and 163 ppi is not; 0 × 0 mm and 16 × 9 mm give no density.
             const auto d = f.readDisplays();
             ASSERT_EQ(d.size(), 4);
             EXPECT_EQ(d[0].name, "DP-1");
             EXPECT_TRUE(d[0].densityKnown);
             EXPECT_FALSE(d[0].isHighDensity);
             EXPECT_FALSE(d[1].densityKnown); // DP-2
             EXPECT_FALSE(d[2].densityKnown); // HDMI-A-1
             EXPECT_EQ(d[3].name, "eDP-1");
             EXPECT_TRUE(d[3].densityKnown);
             EXPECT_TRUE(d[3].isHighDensity);
         }},
        {"top processes end at a whole entry",
         [](Tree& t) {
             // Six processes with 10 to 15 s of CPU over 1000 s of uptime, each with a long name.
             t.file("proc/uptime", "1000.00 1.00\n");
             const int hz = int(sysconf(_SC_CLK_TCK));
             for (int pid = 100; pid < 106; ++pid) {
                 QStringList fields(50, "0");
                 fields[0] = "S";
                 fields[11] = QString::number(hz * (pid - 90));
                 t.file(QString("proc/%1/stat").arg(pid), QString("%1 (long-name-%2) %3\n").arg(pid).arg(pid).arg(fields.join(' ')).toUtf8());
             }
         },
         [](LinuxSystemFacts& f) {
             const QString top = f.topCPUProcesses().trimmed();
             EXPECT_LE(top.size(), 120);
             const QStringList lines = top.split('\n');
             EXPECT_EQ(lines.size(), 4); // a fifth line would pass 120 characters
             for (const QString& line : lines)
                 EXPECT_TRUE(line.simplified().contains(QRegularExpression("^\\d+ long-name-\\d+ \\d+\\.\\d$"))) << line.toStdString();
         }},
    };
    // Each case gets a fresh tree and runner, and SCOPED_TRACE names the case in any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        c.build(t);
        FakeCommandRunner runner;
        LinuxSystemFacts facts(runner, t.root(), t.home());
        c.check(facts);
        // These readings use files only; no case runs a command.
        EXPECT_TRUE(runner.ran().empty());
    }
}

// Use and free space of the home volume as df shows them (used = total − free blocks).
TEST(LinuxSystemFacts, HomeVolumeAsDfShowsIt)
{
    // The home folder is a real directory in the temporary tree, so statvfs can measure the same
    // filesystem the reader does.
    Tree t;
    t.dir("home/user");
    FakeCommandRunner runner;
    LinuxSystemFacts facts(runner, t.root(), t.home());
    const VolumeCapacity v = facts.readHomeVolumeCapacity();
    struct statvfs s {};
    ASSERT_EQ(statvfs(QFile::encodeName(t.home()).constData(), &s), 0);
    // Total is blocks × fragment size, as df counts it.
    EXPECT_EQ(v.totalBytes, qint64(s.f_blocks) * qint64(s.f_frsize));
    // Other processes write meanwhile, so free space is compared within a margin; the reserved
    // blocks (free − available) are not counted as used.
    EXPECT_NEAR(double(v.availableBytes), double(qint64(s.f_bavail) * qint64(s.f_frsize)), 64.0 * 1024 * 1024);
    const qint64 used = qint64(s.f_blocks - s.f_bfree) * qint64(s.f_frsize);
    EXPECT_NEAR(double(v.usedBytes), double(used), 64.0 * 1024 * 1024);
    // Used plus available stays within the total because reserved blocks are in neither.
    EXPECT_LE(v.usedBytes + v.availableBytes, v.totalBytes);
}

TEST(LinuxSystemFacts, EdidGeometryAndDensity)
{
    EXPECT_FALSE(edidGeometry(QByteArray(128, '\0'))); // no header
    // One byte short of 128 is rejected.
    EXPECT_FALSE(edidGeometry(edidBlock(597, 336).left(127)));
    const auto g = edidGeometry(edidBlock(597, 336));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->widthPixels, 3840);
    EXPECT_EQ(g->heightPixels, 2160);
    EXPECT_EQ(g->widthMm, 597);
    EXPECT_EQ(g->heightMm, 336);
    // 3840 pixels across 597 mm (23.5 inches) is about 163 pixels per inch.
    EXPECT_NEAR(*edidPixelsPerInch(*g, 3840, 2160), 163.2, 0.5);
    // Without a detailed timing, the basic block's size in centimetres.
    QByteArray basic = edidBlock(0, 0);
    // Clearing the pixel clock removes the detailed timing; 60 × 34 cm then gives 600 × 340 mm.
    basic[54] = basic[55] = 0;
    basic[21] = char(60);
    basic[22] = char(34);
    const auto b = edidGeometry(basic);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->widthMm, 600);
    EXPECT_EQ(b->heightMm, 340);
    // With no pixel counts, no density can be computed.
    EXPECT_FALSE(edidPixelsPerInch(*b, 0, 0));
    // A 16 × 9 mm size is taken as an aspect ratio and gives no density.
    EXPECT_FALSE(edidPixelsPerInch(EdidGeometry{1920, 1080, 16, 9}, 1920, 1080));
}

// Installed memory as lsmem counts it; MemTotal only rounded up when the blocks cannot be read.
TEST(LinuxSystemFacts, InstalledMemoryCountsOnlineBlocks)
{
    Tree t;
    t.file("proc/meminfo", "MemTotal:       24683572 kB\nMemFree:   1000 kB\n");
    // block_size_bytes is hexadecimal: 0x8000000 is 128 MiB. Three of the four blocks are online,
    // so the 384 MiB from the blocks overrides MemTotal.
    t.file("sys/devices/system/memory/block_size_bytes", "8000000\n");
    for (int i = 0; i < 4; ++i)
        t.file(QString("sys/devices/system/memory/memory%1/online").arg(i), i == 3 ? "0\n" : "1\n");
    FakeCommandRunner runner;
    LinuxSystemFacts facts(runner, t.root(), t.home());
    EXPECT_EQ(facts.physicalMemoryBytes(), quint64(3) * 128 * 1024 * 1024);

    // 192 blocks of 128 MiB make 24 GiB; a non-hex size or zero blocks gives nothing.
    EXPECT_EQ(installedMemoryFromBlocks("8000000", 192), quint64(24) << 30);
    EXPECT_FALSE(installedMemoryFromBlocks("garbage", 4));
    EXPECT_FALSE(installedMemoryFromBlocks("8000000", 0));
    // 24 GiB installed shows about 23.5 GiB in MemTotal.
    EXPECT_EQ(roundedUpToGiB(quint64(24683572) * 1024), quint64(24) << 30);
    EXPECT_EQ(roundedUpToGiB(quint64(8) << 30), quint64(8) << 30);
    // Zero stays zero rather than rounding up to 1 GiB.
    EXPECT_EQ(roundedUpToGiB(0), 0u);
}

TEST(LinuxSystemFacts, ProcessorUseIsTheBusyShareBetweenTwoReadings)
{
    struct Case { ProcessorTicks earlier, later; std::optional<double> share; };
    // The share is the busy delta over the total delta: 50 / 100 = 0.5 and 0 / 400 = 0.0. No
    // elapsed total, or a busy count that went backwards, gives no figure.
    for (const Case& c : {Case{{100, 1000}, {150, 1100}, 0.5}, Case{{100, 1000}, {100, 1400}, 0.0},
                          Case{{100, 1000}, {100, 1000}, std::nullopt}, Case{{200, 1000}, {100, 1100}, std::nullopt}}) {
        EXPECT_EQ(busyShareBetween(c.earlier, c.later), c.share) << c.later.busy << "/" << c.later.total;
    }
    // A fixture's /proc/stat does not move: no time passed, so no figure rather than an idle one.
    Tree t;
    t.file("proc/stat", "cpu  100 0 50 1000 20 0 0 0 0 0\n");
    FakeCommandRunner runner;
    LinuxSystemFacts facts(runner, t.root(), t.home());
    // A zero window takes both readings back to back from the unchanged file.
    facts.setProcessorWindow(std::chrono::milliseconds(0));
    EXPECT_FALSE(facts.readProcessorUse());
}

TEST(LinuxSystemFacts, MemoryPressureFromStallTimes)
{
    // Builds a memory pressure file from the given "some" and "full" avg10 values.
    auto psi = [](double some, double full) {
        return QString::asprintf("some avg10=%.2f avg60=0.00 avg300=0.00 total=1\nfull avg10=%.2f avg60=0.00 avg300=0.00 total=1\n", some, full);
    };
    struct Case { double some, full; const char* pressure; };
    // "some" below 5 is "Normal" and 5 is "Moderate". 20 with "full" 1 is "High", and so is 6 with
    // "full" 2; 40 with "full" 10 is "Critical".
    for (const Case& c : {Case{0, 0, "Normal"}, Case{4.99, 0, "Normal"}, Case{5, 0, "Moderate"}, Case{20, 1, "High"},
                          Case{6, 2, "High"}, Case{40, 10, "Critical"}}) {
        EXPECT_EQ(memoryPressureFromStalls(psi(c.some, c.full)), QString(c.pressure)) << c.some << "/" << c.full;
    }
    // Empty or unparsable text gives no result.
    EXPECT_FALSE(memoryPressureFromStalls(""));
    EXPECT_FALSE(memoryPressureFromStalls("some avg10=x\n"));

    // The worse of the stall times and the unreclaimable share holds.
    Tree t;
    // Unevictable 0 alone would give "Normal", while a "some" avg10 of 25 gives "High", so the
    // reading is "High".
    t.file("proc/meminfo", "MemTotal: 1000000 kB\nMemFree: 500000 kB\nMemAvailable: 600000 kB\nUnevictable: 0 kB\n");
    t.file("proc/pressure/memory", psi(25, 0).toUtf8());
    FakeCommandRunner runner;
    LinuxSystemFacts facts(runner, t.root(), t.home());
    EXPECT_EQ(facts.readMemoryStatistics().pressure, "High");
}

// The Disk reading names the filesystem that holds the home folder, not the one on /.
TEST(LinuxSystemFacts, TheHomeFolderIsOnItsOwnMount)
{
    // Mount points hold octal escapes, so \040 is the space in "/home/user data"; "/homework" is a
    // separate tmpfs mount.
    const QString mountinfo = "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                              "30 22 259:3 / /home rw,relatime shared:5 - btrfs /dev/nvme0n1p3 rw\n"
                              "31 22 259:4 / /home/user\\040data rw - xfs /dev/sdb1 rw\n"
                              "32 22 0:50 / /homework rw - tmpfs tmpfs rw\n";
    struct Case { const char* path; const char* source; const char* type; };
    // The deepest mount point that is a whole-component prefix wins. "/home/user" falls on /home,
    // while "/homeworker" is not under "/homework" and falls back to /, as does "/root".
    for (const Case& c : {Case{"/home/user", "/dev/nvme0n1p3", "btrfs"}, Case{"/home", "/dev/nvme0n1p3", "btrfs"},
                          Case{"/home/user data/x", "/dev/sdb1", "xfs"}, Case{"/homeworker", "/dev/nvme0n1p2", "ext4"},
                          Case{"/root", "/dev/nvme0n1p2", "ext4"}}) {
        const auto m = mountHolding(mountinfo, c.path);
        ASSERT_TRUE(m) << c.path;
        EXPECT_EQ(m->source, c.source) << c.path;
        EXPECT_EQ(m->fsType, c.type) << c.path;
    }
    // Empty mountinfo finds nothing, not even /.
    EXPECT_FALSE(mountHolding("", "/home"));
}
