#include "FakeCommandRunner.h"
#include "platform/linux/LinuxSecurityFacts.h"
#include "protection/ProtectionSystemStats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace velmora;
using velmora::testing::FakeCommandRunner;

namespace {
// A fixture tree standing in for "/" with only the tools a test names installed.
struct Linux : ::testing::Test {
    QTemporaryDir root;
    QStringList tools;
    FakeCommandRunner runner;
    LinuxSecurityFacts facts{runner, "/home/alice", root.path(), [this](const QString& name) {
                                 return tools.contains(name) ? "/usr/bin/" + name : QString();
                             }};
    ProtectionSystemStats stats{facts};

    QString write(const QString& path, const QByteArray& content = {})
    {
        const QString full = root.path() + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return full;
    }
    void mkdir(const QString& path) { ASSERT_TRUE(QDir().mkpath(root.path() + path)); }
};
} // namespace

TEST_F(Linux, UsbDevicesFromSysfsSkipHubsAndInterfacesAndFlagForeignHid)
{
    const QString usb = "/sys/bus/usb/devices";
    write(usb + "/usb1/idVendor", "1d6b\n");
    write(usb + "/1-1/idVendor", "046d\n");
    write(usb + "/1-1/idProduct", "C52B\n");
    write(usb + "/1-1/product", "USB Receiver\n");
    write(usb + "/1-1/manufacturer", "Logitech\n");
    write(usb + "/1-1/1-1:1.0/bInterfaceClass", "03\n");
    write(usb + "/1-2/idVendor", "dead\n");
    write(usb + "/1-2/idProduct", "beef\n");
    write(usb + "/1-2/1-2:1.0/bInterfaceClass", "03\n");
    write(usb + "/1-3/idVendor", "0781\n");
    write(usb + "/1-3/idProduct", "5591\n");
    write(usb + "/1-3/product", "Cruzer\n");
    write(usb + "/1-3/1-3:1.0/bInterfaceClass", "08\n");

    const QList<USBDevice> devices = facts.listUSBDevices();
    QList<USBDeviceEntry> entries;
    for (const USBDevice& d : devices)
        entries << d.entry;
    EXPECT_EQ(entries, (QList<USBDeviceEntry>{{"USB Receiver", "0x046d", "0xc52b"}, {"USB Device dead:beef", "0xdead", "0xbeef"}, {"Cruzer", "0x0781", "0x5591"}}));
    // What each device presents itself as is known here, so no report lines are grepped.
    ASSERT_TRUE(devices[2].interfaces.has_value());
    EXPECT_TRUE(devices[2].interfaces->storage);
    EXPECT_TRUE(facts.listSuspiciousHIDLines().isEmpty());
    // A vendor outside the list is a fact; only a keyboard that is also storage or network is a threat.
    auto r = stats.usbDevicesCheck();
    EXPECT_EQ(r.additionalInfo["Unrecognized Vendors"], QString("2"));
    EXPECT_EQ(r.additionalInfo["Suspicious HID Devices"], QString("0"));
    EXPECT_EQ(r.status, ThreatStatus::low);  // USB storage not blocked: a suggestion
    write(usb + "/1-2/1-2:1.0/bInterfaceProtocol", "01\n");
    write(usb + "/1-2/1-2:1.1/bInterfaceClass", "08\n");
    r = stats.usbDevicesCheck();
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_EQ(r.additionalInfo["Suspicious HID Devices"], QString("1"));
}

TEST_F(Linux, IntegrityStatesFromLockdownAndMandatoryAccessControl)
{
    // Nothing readable: every safeguard stays unknown, never "Enabled ✓".
    const auto unknown = stats.systemIntegrityCheck();
    EXPECT_EQ(unknown.additionalInfo["Packaged System Files"], QString("Unknown"));
    EXPECT_EQ(unknown.additionalInfo["Kernel Lockdown"], QString("Unknown"));
    EXPECT_EQ(unknown.additionalInfo["MAC Framework"], QString("Unknown"));
    EXPECT_FALSE(unknown.details.contains("looks good")) << unknown.details.toStdString();

    // Lockdown "none" is Debian's default: a fact, not "SIP Disabled".
    write("/sys/kernel/security/lockdown", "[none] integrity confidentiality\n");
    write("/sys/module/apparmor/parameters/enabled", "Y\n");
    auto r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.additionalInfo["Kernel Lockdown"], QString("none"));
    EXPECT_EQ(r.additionalInfo["MAC Framework"], QString("AppArmor (enforcing)"));
    EXPECT_TRUE(r.threats.isEmpty());

    write("/sys/kernel/security/lockdown", "none [integrity] confidentiality\n");
    write("/sys/fs/selinux/enforce", "0\n");
    r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.additionalInfo["Kernel Lockdown"], QString("integrity"));
    EXPECT_EQ(r.additionalInfo["MAC Framework"], QString("SELinux (permissive)"));
    ASSERT_EQ(r.threats.size(), 1);
    EXPECT_EQ(r.threats[0].severity, ThreatSeverity::low);
    EXPECT_TRUE(r.threats[0].recommendation.contains("setenforce 1"));
}

TEST_F(Linux, TaintedModulesUnitsAndAutostartEntries)
{
    write("/sys/module/vboxdrv/taint", "OE\n");
    write("/sys/module/ext4/taint", "\n");
    write("/sys/module/nvidia/taint", "P\n");
    QStringList modules;
    for (const KernelExtension& m : facts.listKernelExtensions())
        modules << m.name;
    EXPECT_TRUE(modules.contains("vboxdrv")) << modules.join(", ").toStdString();
    EXPECT_FALSE(modules.contains("ext4"));

    write("/etc/systemd/system/backdoor.service", "[Service]\n");
    write("/etc/systemd/system/notes.txt");
    mkdir("/etc/systemd/system/multi-user.target.wants");
    ASSERT_EQ(symlink("/lib/systemd/system/ssh.service", (root.path() + "/etc/systemd/system/sshd.service").toUtf8().constData()), 0);
    write("/home/alice/.config/autostart/miner.desktop");
    write("/home/alice/.config/systemd/user/sync.timer");
    QStringList items;
    for (const LaunchItem& item : facts.listStartupItems())
        items << item.path;
    items.sort();
    EXPECT_EQ(items, (QStringList{"/etc/systemd/system/backdoor.service", "/home/alice/.config/autostart/miner.desktop",
                                  "/home/alice/.config/systemd/user/sync.timer"}));
}

TEST_F(Linux, FirmwareFromEfiAndDmi)
{
    EXPECT_EQ(facts.readBootChain().level, BootProtection::unavailable);
    EXPECT_TRUE(facts.readFirmwareText().isEmpty());
    write("/sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c", QByteArray("\x06\x00\x00\x00\x00", 5));
    write("/sys/class/dmi/id/bios_vendor", "LENOVO\n");
    write("/sys/class/dmi/id/bios_version", "N2IET98W\n");
    write("/sys/class/dmi/id/bios_date", "03/01/2024\n");
    mkdir("/var/lib/dkms/v4l2loopback/0.12.7/source");
    mkdir("/var/lib/dkms/v4l2loopback/kernel-6.1.0-amd64");
    const auto r = stats.firmwareSecurityCheck();
    EXPECT_EQ(r.additionalInfo["Secure Boot"], QString("Secure Boot: disabled"));
    EXPECT_EQ(r.additionalInfo["Firmware Version"], QString("Firmware: LENOVO N2IET98W (03/01/2024)"));
    EXPECT_EQ(r.additionalInfo["DKMS Modules"], QString("1 (v4l2loopback 0.12.7)"));
    // Secure Boot off is a suggestion; DKMS modules are facts.
    ASSERT_EQ(r.threats.size(), 1);
    EXPECT_EQ(r.threats[0].severity, ThreatSeverity::low);
}

TEST_F(Linux, BatteryPressureAndSensors)
{
    EXPECT_EQ(stats.hardwareSensorsCheck().additionalInfo["Battery Condition"], QString("N/A"));
    EXPECT_TRUE(facts.readMemoryPressureText().isEmpty());
    write("/sys/class/power_supply/AC/type", "Mains\n");
    write("/sys/class/power_supply/BAT0/type", "Battery\n");
    write("/sys/class/power_supply/BAT0/cycle_count", "1042\n");
    write("/sys/class/power_supply/BAT0/charge_full", "3100000\n");
    write("/sys/class/power_supply/BAT0/charge_full_design", "5000000\n");
    write("/proc/pressure/memory", "some avg10=2.50 avg60=12.00 avg300=1.00 total=5\nfull avg10=2.00 avg60=0.00 avg300=0.00 total=1\n");
    write("/sys/class/hwmon/hwmon0/temp1_input", "42000\n");
    write("/sys/class/hwmon/hwmon0/fan1_input", "1200\n");
    write("/sys/class/hwmon/hwmon0/temp1_crit", "100000\n");
    const BatteryFacts battery = facts.readBatteryFacts();
    EXPECT_EQ(battery.cycleText, QString("1042"));
    EXPECT_EQ(battery.condition, QString("Service Recommended"));
    EXPECT_EQ(battery.maxCapacity, QString("3100"));
    EXPECT_EQ(facts.countBatterySensorLines(), 2);
    const auto r = stats.hardwareSensorsCheck();
    QStringList names;
    for (const auto& t : r.threats)
        names << t.name;
    EXPECT_EQ(names, (QStringList{"High Battery Cycle Count", "Battery Service Required", "Elevated Memory Pressure"}));
    EXPECT_EQ(r.additionalInfo["Memory Pressure"], QString("System-wide memory pressure: warn"));

    write("/proc/pressure/memory", "some avg10=40.00 avg60=30.00 avg300=1.00 total=5\nfull avg10=15.00 avg60=11.00 avg300=0.00 total=1\n");
    EXPECT_TRUE(facts.readMemoryPressureText().startsWith("System-wide memory pressure: critical"));
}

TEST_F(Linux, DownloadsKeysBrowsersAndEncryption)
{
    const QString downloaded = write("/home/alice/Downloads/setup.sh");
    ASSERT_EQ(setxattr(downloaded.toUtf8().constData(), "user.xdg.origin.url", "https://example.test/a;b", 24, 0), 0);
    write("/home/alice/Downloads/notes.txt");
    write("/home/alice/Downloads/deep/dir/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n");
    write("/home/alice/Desktop/id_rsa.pub", "ssh-ed25519 AAAA alice@host\n");
    write("/home/alice/Desktop/server.pem", "-----BEGIN PRIVATE KEY-----\nMIIE\n");
    const QList<MarkedDownload> downloads = facts.findMarkedDownloads();
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads[0].file.path, QString("/home/alice/Downloads/setup.sh"));
    EXPECT_EQ(facts.readDownloadSource(downloads[0]), QString("https://example.test/a;b"));
    QStringList keys;
    for (const KeyFile& k : facts.findExposedKeyFiles())
        keys << k.file.path;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"/home/alice/Desktop/server.pem", "/home/alice/Downloads/deep/dir/id_rsa"}));

    mkdir("/home/alice/.config/google-chrome/Default/Extensions/abc");
    mkdir("/home/alice/.config/google-chrome/Default/Extensions/Temp");
    mkdir("/home/alice/.mozilla/firefox/x.default-release/extensions");
    write("/home/alice/.mozilla/firefox/profiles.ini");
    EXPECT_EQ(facts.countBrowserExtensions(), (BrowserExtensionCounts{{"Chrome", 1}}));

    EXPECT_TRUE(facts.readDiskEncryptionText().isEmpty());
    write("/proc/self/mountinfo", "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/mapper/root rw\n");
    mkdir("/dev/mapper");
    write("/dev/dm-0");
    ASSERT_EQ(symlink("../dm-0", (root.path() + "/dev/mapper/root").toUtf8().constData()), 0);
    write("/sys/block/dm-0/dm/uuid", "CRYPT-LUKS2-0123-root\n");
    EXPECT_EQ(facts.readDiskEncryptionText(), QString("Encrypted (LUKS/dm-crypt) on /"));
    write("/proc/self/mountinfo", "22 1 0:31 / / rw,relatime - overlay overlay rw\n");
    EXPECT_TRUE(facts.readDiskEncryptionText().isEmpty());
}

TEST_F(Linux, ListenersFromProcNetAndProcessCommandLines)
{
    write("/proc/net/tcp", "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                           "   0: 0100007F:0D05 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 3001 1\n"
                           "   1: 00000000:270F 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 3002 1\n");
    write("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\n");
    const QList<NetworkListener> listeners = facts.listNetworkListeners();
    ASSERT_EQ(listeners.size(), 2);
    EXPECT_EQ(listeners[0].port, QString("3333"));
    EXPECT_EQ(listeners[0].reach, ListenerReach::loopback);
    EXPECT_EQ(listeners[1].port, QString("9999"));
    EXPECT_EQ(listeners[1].reach, ListenerReach::network);
    EXPECT_TRUE(listeners[1].allInterfaces);
    EXPECT_EQ(listeners[1].user, QString("root"));

    write("/proc/777/cmdline", QByteArray("/opt/miner\0--pool\0x\0", 20));
    EXPECT_EQ(facts.processCommandLine("777"), QString("/opt/miner --pool x"));
    EXPECT_TRUE(facts.processCommandLine("777/../777").isEmpty());
    EXPECT_TRUE(facts.processCommandLine("").isEmpty());
}

TEST(LinuxHostileNames, SetIdFilesWithHostileNamesAreReadSafely)
{
    QTemporaryDir root;
    // A command smuggled in the name would create "pwned" in the working folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    const QString marker = root.filePath("pwned");
    const QString name = "/tmp/x'; touch pwned; echo '$(touch pwned)\nline";
    const QString full = root.path() + name;
    QDir().mkpath(root.path() + "/tmp");
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(chmod(QFile::encodeName(full).constData(), 04755), 0);
    // A set-group-ID folder, as Debian's /usr/local/share/fonts, is not a finding.
    const QString fonts = root.path() + "/usr/local/share/fonts";
    QDir().mkpath(fonts);
    ASSERT_EQ(chmod(QFile::encodeName(fonts).constData(), 02775), 0);
    ProcessCommandRunner runner;
    LinuxSecurityFacts facts(runner, "/home/nobody", root.path());
    ProtectionSystemStats stats(facts);
    const auto r = stats.suspiciousFilesCheck();
    ASSERT_EQ(r.threats.size(), 1);
    EXPECT_TRUE(r.threats[0].path.startsWith(name + "  |  Owner: "));
    EXPECT_TRUE(r.threats[0].path.endsWith("  |  Perms: -rwsr-xr-x"));
    EXPECT_FALSE(r.threats[0].path.contains("unknown"));
    EXPECT_FALSE(QFile::exists(marker));
    QDir::setCurrent(previous);
}
