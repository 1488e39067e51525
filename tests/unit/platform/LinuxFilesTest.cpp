// The shared Linux file reader, battery and uptime sources on fixture trees.

#include "FixtureTree.h"
#include "platform/linux/LinuxFiles.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FixtureTree;

TEST(LinuxFiles, ReadsUnderTheRootAndTreatsEmptyOrGarbageAsMissing)
{
    FixtureTree t;
    t.file("proc/loadavg", "0.52 0.40 0.31 1/180 999\n");
    t.file("sys/class/x/empty", "");
    t.file("sys/class/x/blank", " \n\n");
    t.file("sys/class/x/number", " 42\n");
    t.file("sys/class/x/garbage", "42abc\n");
    t.file("sys/class/x/lines", "\n  first  \nsecond\n");
    t.dir("sys/class/x/folder");
    for (const QString& root : {t.root(), t.root() + "/", t.root() + "//"}) {
        const LinuxFiles files(root);
        EXPECT_FALSE(files.isMachineRoot());
        EXPECT_EQ(files.readText("/proc/loadavg"), "0.52 0.40 0.31 1/180 999");
        EXPECT_EQ(files.readText("proc/loadavg"), "0.52 0.40 0.31 1/180 999"); // relative counts from "/"
        EXPECT_EQ(files.onDisk("/proc/loadavg"), t.root() + "/proc/loadavg");
        EXPECT_EQ(files.fromDisk(t.root() + "/proc/loadavg"), "/proc/loadavg");
        EXPECT_EQ(files.fromDisk("/elsewhere"), "/elsewhere");
    }
    const LinuxFiles files(t.root());
    EXPECT_FALSE(files.readText("/proc/missing"));
    EXPECT_FALSE(files.readText("/sys/class/x/empty"));
    EXPECT_EQ(files.readBytes("/sys/class/x/empty"), QByteArray());
    EXPECT_FALSE(files.readText("/sys/class/x/blank"));
    EXPECT_FALSE(files.readText("/sys/class/x/folder")); // a folder is no file
    EXPECT_EQ(files.readInteger("/sys/class/x/number"), 42);
    EXPECT_FALSE(files.readInteger("/sys/class/x/garbage"));
    EXPECT_FALSE(files.readFirstLine("/sys/class/x/lines")); // the first line is blank
    EXPECT_EQ(files.readBytes("/proc/loadavg", 4), "0.52");

    EXPECT_TRUE(LinuxFiles("/").isMachineRoot());
    EXPECT_TRUE(LinuxFiles("").isMachineRoot());
    EXPECT_EQ(LinuxFiles("/").onDisk("/proc/uptime"), "/proc/uptime");
    // The machine's own /proc reads although its files report a size of 0.
    EXPECT_TRUE(LinuxFiles().readText("/proc/self/stat").has_value());
}

TEST(LinuxFiles, FifoInTheTreeDoesNotBlock)
{
    FixtureTree t;
    t.dir("proc");
    ASSERT_EQ(mkfifo(QFile::encodeName(t.root() + "/proc/uptime").constData(), 0600), 0);
    const LinuxFiles files(t.root());
    EXPECT_FALSE(files.readText("/proc/uptime"));
    EXPECT_FALSE(readLinuxUptimeSeconds(files));
}

TEST(LinuxFiles, KeyValueFilesListingsAndLinks)
{
    FixtureTree t;
    t.file("etc/os-release", "# comment=x\nNAME=\"Debian GNU/Linux\"\nPRETTY_NAME='Debian GNU/Linux 12 (bookworm)'\nID=debian\n"
                             "VERSION_ID=\"12\"\nbroken line\nID=ubuntu\nEMPTY=\n");
    t.file("proc/meminfo", "MemTotal:       2015284 kB\nMemAvailable:   1450000 kB\nHugePages_Total:       0\nbad\n");
    t.file("sys/class/power_supply/BAT0/type", "Battery\n");
    t.file("sys/class/power_supply/.hidden", "x");
    t.dir("sys/class/power_supply/AC");
    t.link("sys/block/vda", "../devices/pci0000:00/0000:00:04.0/virtio1/block/vda");
    t.dir("sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda");
    const LinuxFiles files(t.root());

    const auto release = files.readKeyValues("/etc/os-release", u'=');
    ASSERT_TRUE(release);
    EXPECT_EQ(release->value("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(release->value("NAME"), "Debian GNU/Linux");
    EXPECT_EQ(release->value("ID"), "debian"); // the first of repeated keys
    EXPECT_EQ(release->value("VERSION_ID"), "12");
    EXPECT_TRUE(release->contains("EMPTY"));
    EXPECT_FALSE(release->contains("# comment"));
    EXPECT_FALSE(files.readKeyValues("/etc/missing", u'='));

    const auto meminfo = files.readKeyValues("/proc/meminfo", u':');
    ASSERT_TRUE(meminfo);
    EXPECT_EQ(kibibytesOf(meminfo->value("MemTotal")), 2015284);
    EXPECT_EQ(kibibytesOf(meminfo->value("HugePages_Total")), 0);
    EXPECT_FALSE(kibibytesOf(meminfo->value("Missing")));
    EXPECT_FALSE(kibibytesOf("-5 kB"));

    EXPECT_EQ(files.list("/sys/class/power_supply"), QStringList({".hidden", "AC", "BAT0"}));
    EXPECT_EQ(files.list("/sys/class/power_supply", {"BAT*"}), QStringList({"BAT0"}));
    EXPECT_FALSE(files.list("/sys/class/missing"));
    EXPECT_FALSE(files.list("/sys/class/power_supply/BAT0/type")); // a file is no folder
    EXPECT_TRUE(files.isFolder("/sys/class/power_supply/AC"));
    EXPECT_TRUE(files.exists("/sys/class/power_supply/BAT0/type"));
    EXPECT_FALSE(files.exists("/sys/class/power_supply/BAT1"));

    EXPECT_EQ(files.linkTarget("/sys/block/vda"), "../devices/pci0000:00/0000:00:04.0/virtio1/block/vda");
    EXPECT_FALSE(files.linkTarget("/sys/class/power_supply/AC"));
    EXPECT_EQ(files.resolved("/sys/block/vda"), "/sys/devices/pci0000:00/0000:00:04.0/virtio1/block/vda");
    EXPECT_FALSE(files.resolved("/sys/block/sda"));
}

// One battery source for both adapters: the energy (µWh) or the charge (µAh) family, never their
// sum, and the first real battery of the power supplies.
TEST(LinuxFiles, BatteryFromEitherFamily)
{
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> files;
        std::optional<double> health;
        std::optional<qint64> fullMah, designMah;
    };
    const QList<Case> cases{
        {"energy", {{"energy_full", "45600000"}, {"energy_full_design", "57000000"}, {"voltage_min_design", "11400000"}}, 0.8, 4000, 5000},
        {"charge", {{"charge_full", "3800500"}, {"charge_full_design", "5000000"}}, 0.7601, 3801, 5000},
        // Both families published: the energy one counts, not the sum of both.
        {"both", {{"energy_full", "40000000"}, {"energy_full_design", "50000000"}, {"charge_full", "3000000"}, {"charge_full_design", "3000000"}},
         0.8, 3000, 3000},
        {"energy without voltage", {{"energy_full", "40000000"}, {"energy_full_design", "50000000"}}, 0.8, std::nullopt, std::nullopt},
        {"zero design", {{"energy_full", "40000000"}, {"energy_full_design", "0"}}, std::nullopt, std::nullopt, std::nullopt},
        {"garbage", {{"charge_full", "lots"}, {"charge_full_design", "5000000"}}, std::nullopt, std::nullopt, 5000},
    };
    for (const Case& c : cases) {
        FixtureTree t;
        t.file("sys/class/power_supply/AC/type", "Mains\n");
        t.file("sys/class/power_supply/BAT0/type", "Battery\n");
        t.file("sys/class/power_supply/BAT0/present", "1\n");
        for (const auto& [name, value] : c.files)
            t.file(QString("sys/class/power_supply/BAT0/") + name, QByteArray(value) + "\n");
        const auto battery = readLinuxBattery(LinuxFiles(t.root()));
        ASSERT_TRUE(battery) << c.name;
        EXPECT_EQ(battery->folder, "/sys/class/power_supply/BAT0");
        EXPECT_EQ(battery->healthFraction().has_value(), c.health.has_value()) << c.name;
        if (c.health && battery->healthFraction()) {
            EXPECT_NEAR(*battery->healthFraction(), *c.health, 1e-9) << c.name;
        }
        EXPECT_EQ(battery->fullMilliampHours(), c.fullMah) << c.name;
        EXPECT_EQ(battery->designMilliampHours(), c.designMah) << c.name;
    }

    FixtureTree t;
    t.file("sys/class/power_supply/AC/type", "Mains\n");
    t.file("sys/class/power_supply/BAT0/type", "Battery\n");
    t.file("sys/class/power_supply/BAT0/present", "0\n"); // an empty second bay
    t.file("sys/class/power_supply/BAT1/capacity", "101\n"); // no type file: named BAT*
    t.file("sys/class/power_supply/BAT1/cycle_count", "-3\n");
    t.file("sys/class/power_supply/BAT1/status", "Charging\n");
    t.file("sys/class/power_supply/BAT1/health", "Good\n");
    t.file("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    auto battery = readLinuxBattery(LinuxFiles(t.root()));
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->folder, "/sys/class/power_supply/BAT1");
    EXPECT_FALSE(battery->capacityPercent);
    EXPECT_FALSE(battery->cycleCount);
    EXPECT_EQ(battery->status, "Charging");
    EXPECT_EQ(battery->health, "Good");

    FixtureTree desktop; // mains and a wireless mouse
    desktop.file("sys/class/power_supply/AC/type", "Mains\n");
    desktop.file("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    desktop.file("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    desktop.file("sys/class/power_supply/hidpp_battery_0/capacity", "60\n");
    EXPECT_FALSE(readLinuxBattery(LinuxFiles(desktop.root())));
    EXPECT_FALSE(readLinuxBattery(LinuxFiles(FixtureTree().root())));
}

TEST(LinuxFiles, UptimeSecondsFromProc)
{
    struct Case { const char* text; std::optional<double> seconds; };
    // 4020 s is 1:07 of uptime: `uptime | awk '{print $3, $4}'` printed "1:07 0" for it.
    for (const Case& c : {Case{"4020.35 7900.10\n", 4020.35}, Case{"93784.00 1.00", 93784.0}, Case{"", std::nullopt},
                          Case{"abc 1", std::nullopt}, Case{"-5 1", std::nullopt}, Case{"  12.5  3", 12.5}}) {
        FixtureTree t;
        t.file("proc/uptime", c.text);
        EXPECT_EQ(readLinuxUptimeSeconds(LinuxFiles(t.root())), c.seconds) << c.text;
    }
    EXPECT_FALSE(readLinuxUptimeSeconds(LinuxFiles(FixtureTree().root())));
    EXPECT_GT(readLinuxUptimeSeconds(LinuxFiles()).value_or(0), 0.0);
}
