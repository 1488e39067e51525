// The Linux checks on fixture trees: a healthy Debian desktop stays at "Low Risk" or better, and
// each real problem, added to that desktop alone, gets its own severity.

#include "FakeCommandRunner.h"
#include "FakeSecurityFacts.h"
#include "platform/linux/LinuxSecurityFacts.h"
#include "protection/ProtectionChatSession.h"
#include "protection/ProtectionSystemStats.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/time.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Answers a program by its whole argument vector, so one tool can answer several questions.
class ArgvRunner : public velmora::testing::FakeCommandRunner {
public:
    void answer(const std::vector<std::string>& argv, const std::string& output) { m_answers[argv] = output; }
    CommandOutput run(const std::string& program, const std::vector<std::string>& args) override
    {
        std::vector<std::string> line{program};
        line.insert(line.end(), args.begin(), args.end());
        CommandOutput out = velmora::testing::FakeCommandRunner::run(program, args);
        if (const auto it = m_answers.find(line); it != m_answers.end())
            out.output = QByteArray::fromStdString(it->second);
        if (program == "/usr/bin/apt-get") {
            // apt is asked about the security sources alone, handed over in a private folder.
            const std::string parts = args.size() > 7 ? args[7] : std::string();
            QFile list(QString::fromStdString(parts.substr(parts.find('=') + 1)) + "/security.list");
            aptSources = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
        }
        return out;
    }

    QByteArray aptSources;

private:
    std::map<std::vector<std::string>, std::string> m_answers;
};

QByteArray md5(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
}

// A Debian 12 desktop as a fixture tree: Secure Boot off, AppArmor on, lockdown none, Intel
// Bluetooth, a Dell keyboard, a YubiKey, Chrome's packaged chrome-sandbox, snapd's units,
// NVIDIA's DKMS driver, cups on loopback, sshd on all interfaces (another user's process).
struct Desktop : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path();
    QStringList tools{"apt-get", "bluetoothctl", "systemctl"};
    ArgvRunner runner;
    LinuxSecurityFacts facts{runner, "/home/alice", root, [this](const QString& name) { return tools.contains(name) ? "/usr/bin/" + name : QString(); }};
    ProtectionSystemStats stats{facts};

    QString write(const QString& path, const QByteArray& content = {}, int mode = 0644)
    {
        const QString full = root + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_EQ(chmod(QFile::encodeName(full).constData(), static_cast<mode_t>(mode)), 0);
        return full;
    }
    void link(const QString& target, const QString& path)
    {
        QDir().mkpath(QFileInfo(root + path).path());
        ASSERT_EQ(symlink(target.toUtf8().constData(), (root + path).toUtf8().constData()), 0);
    }
    // A packaged file with its recorded digest.
    void package(const QString& name, const QString& path, const QByteArray& content, int mode = 0755)
    {
        write(path, content, mode);
        QFile list(root + "/var/lib/dpkg/info/" + name + ".list");
        QDir().mkpath(root + "/var/lib/dpkg/info");
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write(path.toUtf8() + '\n');
        QFile sums(root + "/var/lib/dpkg/info/" + name + ".md5sums");
        ASSERT_TRUE(sums.open(QIODevice::Append));
        sums.write(md5(content) + "  " + path.mid(1).toUtf8() + '\n');
    }
    void usbDevice(const QString& entry, const QString& vendor, const QString& product, const QString& name, const QStringList& interfaces,
                   const QString& removable = "removable")
    {
        const QString d = "/sys/bus/usb/devices/" + entry;
        write(d + "/idVendor", vendor.toUtf8() + '\n');
        write(d + "/idProduct", product.toUtf8() + '\n');
        write(d + "/product", name.toUtf8() + '\n');
        write(d + "/removable", removable.toUtf8() + '\n');
        for (int i = 0; i < interfaces.size(); ++i) {
            const QStringList c = interfaces[i].split('/');  // "class/subclass/protocol"
            const QString in = d + "/" + entry + ":1." + QString::number(i);
            write(in + "/bInterfaceClass", c[0].toUtf8() + '\n');
            write(in + "/bInterfaceSubClass", c[1].toUtf8() + '\n');
            write(in + "/bInterfaceProtocol", c[2].toUtf8() + '\n');
        }
    }

    void SetUp() override
    {
        facts.setAdministrator(false);
        write("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nalice:x:1000:1000::/home/alice:/bin/bash\n");
        write("/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        // Packaged programs and Chrome's set-UID sandbox, unchanged.
        package("coreutils", "/usr/bin/ls", "ELF ls");
        package("coreutils", "/usr/bin/cat", "ELF cat");
        package("google-chrome-stable", "/opt/google/chrome/chrome-sandbox", "ELF sandbox", 04755);
        package("openssh-server", "/usr/sbin/sshd", "ELF sshd");
        package("cups-daemon", "/usr/sbin/cupsd", "ELF cupsd");
        // Kernel: lockdown none, AppArmor enforcing, NVIDIA from DKMS (signed with the DKMS key).
        write("/sys/kernel/security/lockdown", "[none] integrity confidentiality\n");
        write("/sys/kernel/security/lsm", "lockdown,capability,landlock,yama,apparmor,tomoyo");
        write("/sys/module/apparmor/parameters/enabled", "Y\n");
        write("/proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
        write("/lib/modules/6.1.0-13-amd64/modules.dep", "kernel/fs/ext4/ext4.ko.xz: kernel/lib/crc16.ko.xz\nupdates/dkms/nvidia-current.ko: \n");
        write("/sys/module/ext4/taint", "\n");
        write("/sys/module/nvidia_current/taint", "PO\n");
        write("/var/lib/dkms/nvidia-current/525.147.05/6.1.0-13-amd64/x86_64/module/nvidia-current.ko");
        QDir().mkpath(root + "/var/lib/dkms/nvidia-current/525.147.05/source");
        package("nvidia-kernel-dkms", "/usr/src/nvidia-current-525.147.05/Makefile", "all:");
        {
            QFile list(root + "/var/lib/dpkg/info/nvidia-kernel-dkms.list");
            ASSERT_TRUE(list.open(QIODevice::Append));
            list.write("/usr/src/nvidia-current-525.147.05\n");
        }
        // snapd's own units and an enabled packaged service.
        write("/etc/systemd/system/snap-core22-864.mount", "[Unit]\nDescription=Mount unit for core22\nX-Snappy=yes\n[Mount]\nWhat=/var/lib/snapd/snaps/core22_864.snap\n");
        write("/etc/systemd/system/snap.lxd.daemon.service", "[Unit]\nX-Snappy=yes\n[Service]\nExecStart=/usr/bin/snap run lxd.daemon\n");
        link("/lib/systemd/system/ssh.service", "/etc/systemd/system/multi-user.target.wants/ssh.service");
        write("/etc/xdg/autostart/org.gnome.Software.desktop", "[Desktop Entry]\nExec=gnome-software --gapplication-service\n");
        package("gnome-software", "/etc/xdg/autostart/org.gnome.Software.desktop", "[Desktop Entry]\nExec=gnome-software --gapplication-service\n", 0644);
        write("/etc/apt/sources.list", "deb http://mirror.example/debian bookworm main\n# deb [trusted=yes] http://old.example/ ./\n"
                                       "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example/debian-security bookworm-security main\n");
        write("/etc/apt/sources.list.d/google-chrome.list", "deb [arch=amd64 signed-by=/usr/share/keyrings/google.gpg] https://dl.google.com/linux/chrome/deb/ stable main\n");
        // Firmware: UEFI, Secure Boot off; a Dell.
        write("/sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c", QByteArray("\x06\x00\x00\x00\x00", 5));
        write("/sys/class/dmi/id/bios_vendor", "Dell Inc.\n");
        write("/sys/class/dmi/id/bios_version", "1.21.0\n");
        write("/proc/cpuinfo", "vendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 PRO 5850U\n");
        // Devices.
        usbDevice("1-1", "413c", "2113", "Dell KB216 Wired Keyboard", {"03/01/01", "03/00/00"});
        usbDevice("1-2", "1050", "0407", "YubiKey OTP+FIDO+CCID", {"03/01/01", "03/00/00", "0b/00/00"});
        usbDevice("1-10", "8087", "0026", "AX201 Bluetooth", {"e0/01/01", "e0/01/01"}, "fixed");
        mkdir("/sys/class/bluetooth/hci0");
        runner.answer({"/usr/bin/bluetoothctl", "--version"}, "bluetoothctl: 5.66\n");
        runner.answer({"/usr/bin/bluetoothctl", "--timeout", "3", "devices", "Paired"}, "Device 00:1B:66:AA:BB:CC WH-1000XM4\n");
        // Network: cups on loopback (this user's view: not its process), sshd on all interfaces.
        write("/proc/net/tcp",
              "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
              "   0: 0100007F:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 3001 1 0 100 0 0 10 0\n"
              "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 3002 1 0 100 0 0 10 0\n"
              "   2: 0F02000A:A1B2 0100007F:0277 01 00000000:00000000 00:00000000 00000000  1000        0 3003 1 0 100 0 0 10 0\n");
        write("/proc/net/tcp6",
              "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
              "   0: 00000000000000000000000001000000:0277 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 3004 1 0 100 0 0 10 0\n");
        write("/etc/ufw/ufw.conf", "ENABLED=no\nLOGLEVEL=low\n");
        // Hardware, memory, home.
        write("/proc/pressure/memory", "some avg10=35.00 avg60=2.10 avg300=0.50 total=1\nfull avg10=12.00 avg60=0.40 avg300=0.10 total=1\n");
        write("/proc/uptime", "93784.20 1000.00\n");
        write("/home/alice/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        write("/home/alice/Schreibtisch/ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        write("/home/alice/.config/autostart/org.gnome.Software.desktop", "[Desktop Entry]\nHidden=true\n");
        runner.answerProgram("/usr/bin/apt-get", "Reading package lists...\n");
        const QString pdf = write("/home/alice/Downloads/invoice.pdf", "%PDF-1.7");
        setxattr(pdf.toUtf8().constData(), "user.xdg.origin.url", "https://bank.example/invoice", 28, 0);
    }
    void mkdir(const QString& path) { ASSERT_TRUE(QDir().mkpath(root + path)); }

    QList<ProtectionCheckResult> runAll()
    {
        QList<ProtectionCheckResult> results;
        for (ProtectionType t : allProtectionTypes())
            results << stats.runCheck(t);
        return results;
    }
};

ThreatStatus worst(const QList<ProtectionCheckResult>& results)
{
    ThreatStatus w = ThreatStatus::clean;
    for (const auto& r : results)
        w = std::max(w, r.status);
    return w;
}

QString describe(const QList<ProtectionCheckResult>& results)
{
    QString out;
    for (const auto& r : results) {
        for (const auto& t : r.threats)
            out += rawValue(r.type) + ": [" + threatSeverityText(t.severity) + "] " + t.name + " — " + t.path + "\n";
    }
    return out;
}

const ProtectionThreatEntry* findThreat(const ProtectionCheckResult& r, const QString& nameContains)
{
    for (const auto& t : r.threats) {
        if (t.name.contains(nameContains))
            return &t;
    }
    return nullptr;
}

} // namespace

TEST_F(Desktop, HealthyDebianDesktopIsLowRiskAtWorst)
{
    const auto results = runAll();
    EXPECT_LE(worst(results), ThreatStatus::low) << describe(results).toStdString();
    EXPECT_EQ(threatStatusLabel(worst(results)), QString("Low Risk"));
    // Pending security updates are asked of the security suite alone.
    EXPECT_TRUE(runner.aptSources.contains("bookworm-security")) << runner.aptSources.toStdString();
    EXPECT_FALSE(runner.aptSources.contains("debian bookworm main"));

    const auto integrity = stats.runCheck(ProtectionType::systemIntegrity);
    EXPECT_EQ(integrity.status, ThreatStatus::clean) << describe({integrity}).toStdString();
    EXPECT_EQ(integrity.additionalInfo["Kernel Lockdown"], QString("none"));
    EXPECT_EQ(integrity.additionalInfo["MAC Framework"], QString("AppArmor (enforcing)"));
    EXPECT_TRUE(integrity.additionalInfo["Packaged System Files"].startsWith("Verified ✓")) << integrity.additionalInfo["Packaged System Files"].toStdString();
    EXPECT_EQ(integrity.additionalInfo["APT Signatures"], QString("Enabled ✓ (APT signatures required)"));

    const auto firmware = stats.runCheck(ProtectionType::firmwareSecurity);
    ASSERT_EQ(firmware.threats.size(), 1);
    EXPECT_EQ(firmware.threats[0].severity, ThreatSeverity::low);
    EXPECT_EQ(firmware.additionalInfo["DKMS Modules"], QString("1 (nvidia-current 525.147.05)"));
    EXPECT_EQ(firmware.additionalInfo["Chip Type"], QString("AMD Ryzen 7 PRO 5850U"));
    for (const auto& r : results) {
        for (const auto& v : r.additionalInfo)
            EXPECT_FALSE(v.contains("Intel")) << v.toStdString();
    }

    const auto usb = stats.runCheck(ProtectionType::usbDevices);
    EXPECT_EQ(usb.additionalInfo["Unrecognized Vendors"], QString("3"));
    EXPECT_EQ(usb.additionalInfo["Suspicious HID Devices"], QString("0"));

    const auto network = stats.runCheck(ProtectionType::networkThreats);
    EXPECT_EQ(network.additionalInfo["Total TCP Listeners"], QString("3"));
    EXPECT_EQ(network.additionalInfo["Loopback Listeners"], QString("2 (this computer only)"));
    EXPECT_EQ(network.additionalInfo["Firewall"], QString("needs administrator rights to read"));
    EXPECT_TRUE(network.details.endsWith("Run as administrator for the full picture.")) << network.details.toStdString();

    const auto quarantine = stats.runCheck(ProtectionType::quarantineFiles);
    EXPECT_TRUE(quarantine.threats.isEmpty());
    const auto hardware = stats.runCheck(ProtectionType::hardwareSensors);
    EXPECT_TRUE(hardware.threats.isEmpty()) << "avg10 spikes must not count";
    EXPECT_EQ(hardware.additionalInfo["System Uptime"], QString("1 day"));

    // Every recommendation is a Linux one.
    for (const auto& r : results) {
        for (const auto& t : r.threats) {
            for (const char* mac : {"csrutil", "spctl", "kextunload", "launchctl", "com.apple.quarantine", "Cmd+R", "System Settings", "Apple Store", "Activity Monitor"})
                EXPECT_FALSE(t.recommendation.contains(mac)) << t.recommendation.toStdString();
        }
    }
}

struct Problem {
    const char* what;
    std::function<void(Desktop&)> add;
    ProtectionType check;
    const char* threatName;  // part of the finding's name
    const char* severity;
    const char* recommendationPart;
};

class Problems : public Desktop, public ::testing::WithParamInterface<int> {};

static const std::vector<Problem>& problems()
{
    static const std::vector<Problem> list{
        {"changed packaged binary", [](Desktop& d) { d.write("/usr/bin/cat", "ELF evil cat", 0755); }, ProtectionType::systemIntegrity, "/usr/bin/cat", "High",
         "apt install --reinstall coreutils"},
        {"unsigned APT source", [](Desktop& d) { d.write("/etc/apt/sources.list.d/x.list", "deb [trusted=yes] http://repo.example/ ./\n"); },
         ProtectionType::systemIntegrity, "APT Signature Checking Disabled", "High", "/etc/apt/sources.list.d/x.list"},
        {"APT AllowUnauthenticated", [](Desktop& d) { d.write("/etc/apt/apt.conf.d/99insecure", "APT::Get::AllowUnauthenticated \"true\";\n"); },
         ProtectionType::systemIntegrity, "APT Signature Checking Disabled", "High", "signing key"},
        {"AppArmor off", [](Desktop& d) { d.write("/sys/module/apparmor/parameters/enabled", "N\n"); }, ProtectionType::systemIntegrity,
         "Mandatory Access Control Off", "Low", "apparmor"},
        {"unsigned unpackaged module", [](Desktop& d) {
             d.write("/sys/module/rootkit/taint", "OE\n");
             d.write("/lib/modules/6.1.0-13-amd64/modules.dep", "updates/rootkit.ko: \n");
         },
         ProtectionType::systemIntegrity, "rootkit", "Medium", "sudo modprobe -r rootkit"},
        {"system unit runs a user-writable file", [](Desktop& d) {
             d.write("/etc/systemd/system/backup.service", "[Service]\nExecStart=/opt/backup/run.sh --all\n");
             d.write("/opt/backup/run.sh", "#!/bin/sh\n", 0777);
         },
         ProtectionType::systemIntegrity, "backup.service", "High", "chmod go-w /opt/backup/run.sh"},
        {"unpackaged autostart entry", [](Desktop& d) { d.write("/home/alice/.config/autostart/miner.desktop", "[Desktop Entry]\nExec=/home/alice/.x/miner\n"); },
         ProtectionType::systemIntegrity, "miner.desktop", "Low", "Hidden=true"},
        {"Secure Boot setup mode", [](Desktop& d) {
             d.write("/sys/firmware/efi/efivars/SetupMode-8be4df61-93ca-11d2-aa0d-00e098032b8c", QByteArray("\x06\x00\x00\x00\x01", 5));
         },
         ProtectionType::firmwareSecurity, "Secure Boot Weakened", "Medium", "factory keys"},
        {"shim validation off", [](Desktop& d) {
             d.write("/sys/firmware/efi/efivars/MokSBStateRT-605dab50-e046-4300-abb6-3dd810dd8b23", QByteArray("\x06\x00\x00\x00\x01", 5));
         },
         ProtectionType::firmwareSecurity, "Secure Boot Weakened", "Medium", "mokutil --enable-validation"},
        {"unowned set-UID in /usr/local", [](Desktop& d) { d.write("/usr/local/bin/helper", "ELF", 04755); }, ProtectionType::suspiciousFiles, "helper", "Medium",
         "sudo chmod u-s /usr/local/bin/helper"},
        {"set-GID only in /opt", [](Desktop& d) { d.write("/opt/game/bin/scores", "ELF", 02755); }, ProtectionType::suspiciousFiles, "scores", "Medium",
         "set-GID program runs with its group's privileges. Remove the bit with: sudo chmod g-s /opt/game/bin/scores"},
        {"set-UID in /tmp", [](Desktop& d) { d.write("/tmp/.x/sh", "ELF", 04755); }, ProtectionType::suspiciousFiles, "sh", "High", "chmod u-s /tmp/.x/sh"},
        {"set-UID in /dev/shm", [](Desktop& d) { d.write("/dev/shm/s", "ELF", 04755); }, ProtectionType::suspiciousFiles, "s", "High", "/dev/shm/s"},
        {"changed packaged set-UID", [](Desktop& d) { d.write("/opt/google/chrome/chrome-sandbox", "ELF patched", 04755); }, ProtectionType::suspiciousFiles,
         "chrome-sandbox", "High", "apt install --reinstall google-chrome-stable"},
        {"unpackaged program on all interfaces", [](Desktop& d) {
             d.write("/proc/net/tcp", "  sl header\n   0: 00000000:115C 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4444 1\n");
             d.link("socket:[4444]", "/proc/4242/fd/7");
             d.link("/opt/miner/xmrig", "/proc/4242/exe");
             d.write("/proc/4242/comm", "xmrig\n");
             d.write("/proc/4242/cmdline", QByteArray("/opt/miner/xmrig\0--donate\0", 26));
         },
         ProtectionType::networkThreats, "xmrig", "Medium", "kill 4242"},
        {"another user's listener", [](Desktop& d) {
             d.write("/proc/net/tcp6", "  sl header\n   0: 00000000000000000000000000000000:22B8 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000   108        0 5555 1\n");
             d.write("/etc/passwd", "root:x:0:0::/root:/bin/sh\nredis:x:108:116::/var/lib/redis:/usr/sbin/nologin\n");
         },
         ProtectionType::networkThreats, "owned by another user (redis)", "Low", "ss -ltnp 'sport = :8888'"},
        {"keyboard with storage", [](Desktop& d) { d.usbDevice("2-1", "05ac", "1234", "Rubber Ducky", {"03/01/01", "08/06/50"}); }, ProtectionType::usbDevices,
         "Rubber Ducky", "High", "Unplug"},
        {"key readable by others", [](Desktop& d) { d.write("/home/alice/Downloads/deploy", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n", 0644); },
         ProtectionType::privacyLeaks, "deploy (SSH Private Key)", "High", "chmod 600 /home/alice/Downloads/deploy"},
        {"key kept private", [](Desktop& d) { d.write("/home/alice/Schreibtisch/site.key", "-----BEGIN EC PRIVATE KEY-----\nMHc\n", 0600); },
         ProtectionType::privacyLeaks, "site.key (Private Key)", "Medium", "mv /home/alice/Schreibtisch/site.key ~/.ssh/site.key"},
        {"PKCS#12 by content", [](Desktop& d) {
             d.write("/home/alice/Downloads/backup.bin",
                     QByteArray("\x30\x82\x09\x8b\x02\x01\x03\x30\x82\x09\x51\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01\xa0\x82", 24), 0640);
         },
         ProtectionType::privacyLeaks, "backup.bin (PKCS#12 Key Bundle)", "High", "chmod 600"},
        {"downloaded program", [](Desktop& d) {
             const QString f = d.write("/home/alice/Downloads/tool", "\x7f" "ELF\x02", 0644);
             setxattr(f.toUtf8().constData(), "user.xdg.origin.url", "https://x.example/tool", 22, 0);
         },
         ProtectionType::quarantineFiles, "tool", "Low", "setfattr -x user.xdg.origin.url /home/alice/Downloads/tool"},
        {"downloaded executable AppImage", [](Desktop& d) {
             const QString f = d.write("/home/alice/Downloads/App.AppImage", "\x7f" "ELF\x02", 0755);
             setxattr(f.toUtf8().constData(), "user.xdg.origin.url", "https://x.example/a", 19, 0);
         },
         ProtectionType::quarantineFiles, "App.AppImage", "Medium", "rm /home/alice/Downloads/App.AppImage"},
        {"pending security updates", [](Desktop& d) {
             d.runner.answerProgram("/usr/bin/apt-get",
                             "Inst openssl [3.0.11-1~deb12u1] (3.0.15-1~deb12u1 Debian-Security:12/stable-security [amd64])\n"
                             "Inst libssl3 [3.0.11-1~deb12u1] (3.0.15-1~deb12u1 Debian-Security:12/stable-security [amd64]) []\n");
         },
         ProtectionType::malwareCheck, "2 Pending Security Update(s)", "Medium", "sudo apt update && sudo apt upgrade"},
        {"old malware signatures", [](Desktop& d) {
             const QString f = d.write("/var/lib/clamav/daily.cld", "db");
             const QDateTime old = QDateTime::currentDateTime().addDays(-9);
             const struct timeval times[2] = {{old.toSecsSinceEpoch(), 0}, {old.toSecsSinceEpoch(), 0}};
             utimes(f.toUtf8().constData(), times);
         },
         ProtectionType::malwareCheck, "Malware Signatures Out of Date", "Low", "freshclam"},
        {"sustained memory pressure", [](Desktop& d) { d.write("/proc/pressure/memory", "some avg10=5.00 avg60=22.00 avg300=9.00 total=1\nfull avg10=1.00 avg60=2.00 avg300=0.10 total=1\n"); },
         ProtectionType::hardwareSensors, "Elevated Memory Pressure", "Low", "top -o %MEM"},
    };
    return list;
}

TEST_P(Problems, EachRealProblemGetsItsSeverity)
{
    const Problem& p = problems()[static_cast<std::size_t>(GetParam())];
    p.add(*this);
    const auto result = stats.runCheck(p.check);
    const ProtectionThreatEntry* t = findThreat(result, p.threatName);
    ASSERT_NE(t, nullptr) << p.what << "\n" << describe({result}).toStdString();
    EXPECT_EQ(threatSeverityText(t->severity), QString(p.severity)) << p.what;
    EXPECT_TRUE(t->recommendation.contains(p.recommendationPart)) << p.what << ": " << t->recommendation.toStdString();
    EXPECT_EQ(result.status, ProtectionSystemStats::severityRankedStatus(result.threats));
}

INSTANTIATE_TEST_SUITE_P(Linux, Problems, ::testing::Range(0, static_cast<int>(problems().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = problems()[static_cast<std::size_t>(info.param)].what;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(Desktop, DisabledAutostartAndPackagedItemsAreNoLaunchItems)
{
    write("/home/alice/.config/autostart/old.desktop", "[Desktop Entry]\nExec=old\nHidden=true\n");
    write("/home/alice/.config/autostart/quiet.desktop", "[Desktop Entry]\nExec=quiet\nX-GNOME-Autostart-enabled=false\n");
    const auto r = stats.runCheck(ProtectionType::systemIntegrity);
    EXPECT_TRUE(r.threats.isEmpty()) << describe({r}).toStdString();
    EXPECT_EQ(r.additionalInfo["Unpackaged Launch Items"], QString("0 (3 disabled)"));
}

TEST_F(Desktop, SetIdSearchStaysOnOneFilesystemAndWithinItsLimit)
{
    facts.setSetIDEntryLimit(50);
    for (int i = 0; i < 200; ++i)
        write("/tmp/many/f" + QString::number(i));
    const auto r = stats.runCheck(ProtectionType::suspiciousFiles);
    EXPECT_TRUE(r.additionalInfo["Entries Examined"].contains("stopped early")) << r.additionalInfo["Entries Examined"].toStdString();
    EXPECT_EQ(r.additionalInfo["Packaged Set-ID Files"], QString("1 unchanged (trusted)"));
    // A search cut short found nothing in what it covered: that is neither clean nor a risk.
    EXPECT_EQ(r.status, ThreatStatus::partial);
    EXPECT_TRUE(r.partial);
    EXPECT_TRUE(r.details.contains("stopped at its limit")) << r.details.toStdString();
}

TEST_F(Desktop, InvalidUtf8NamesAreFoundAndQuotedByTheirBytes)
{
    const QByteArray raw = QFile::encodeName(root) + "/tmp/caf\xe9 x'";
    QDir().mkpath(root + "/tmp");
    {
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0755);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(chmod(raw.constData(), 04755), 0);
    const auto r = stats.runCheck(ProtectionType::suspiciousFiles);
    const ProtectionThreatEntry* t = findThreat(r, "caf");
    ASSERT_NE(t, nullptr) << describe({r}).toStdString();
    EXPECT_EQ(t->name, QString("caf\\xe9 x'"));
    EXPECT_EQ(t->severity, ThreatSeverity::high);
    EXPECT_TRUE(t->recommendation.endsWith("sudo chmod u-s $'/tmp/caf\\xe9 x\\''")) << t->recommendation.toStdString();
    EXPECT_EQ(shellQuoteBytes("/tmp/plain name"), QString("'/tmp/plain name'"));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    EXPECT_EQ(::unlink(raw.constData()), 0);
    EXPECT_EQ(displayPath("a\xff\xfe" "b"), QString("a\\xff\\xfeb"));
}

TEST_F(Desktop, FirewallIsNeverEnabledByAChainThatFiltersNothing)
{
    facts.setAdministrator(true);
    EXPECT_TRUE(facts.readFirewallText().isEmpty()) << "no rule set was read";
    tools << "nft";
    runner.answer({"/usr/bin/nft", "list", "ruleset"}, "table ip nat {\n\tchain POSTROUTING {\n\t\ttype nat hook postrouting priority srcnat; policy accept;\n\t}\n}\n");
    EXPECT_EQ(facts.readFirewallText(), QString("Disabled ⚠️ (no filtering rules)"));
    runner.answer({"/usr/bin/nft", "list", "ruleset"}, "table inet filter {\n\tchain input {\n\t\ttype filter hook input priority filter; policy drop;\n\t}\n}\n");
    EXPECT_EQ(facts.readFirewallText(), QString("Enabled ✓ (nftables)"));
    write("/etc/ufw/ufw.conf", "ENABLED=yes\n");
    EXPECT_EQ(facts.readFirewallText(), QString("Enabled ✓ (ufw)"));
}

TEST_F(Desktop, BluetoothFallsBackToPairedDevicesBeforeBlueZ565)
{
    runner.answer({"/usr/bin/bluetoothctl", "--version"}, "bluetoothctl: 5.55\n");
    runner.answer({"/usr/bin/bluetoothctl", "--timeout", "3", "paired-devices"}, "Device 00:1B:66:AA:BB:CC WH-1000XM4\nDevice 11:22:33:44:55:66 A1\n");
    const auto r = stats.runCheck(ProtectionType::bluetoothDevices);
    EXPECT_EQ(r.additionalInfo["Paired Devices"], QString("2"));
    ASSERT_EQ(r.threats.size(), 1);
    EXPECT_TRUE(r.threats[0].recommendation.contains("bluetoothctl remove 11:22:33:44:55:66"));
}

TEST_F(Desktop, DiskEncryptionFollowsDeviceMapperSlaves)
{
    write("/proc/self/mountinfo", "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/mapper/vg-root rw\n");
    write("/dev/dm-1");
    link("../dm-1", "/dev/mapper/vg-root");
    write("/sys/block/dm-1/dm/uuid", "LVM-abcdef\n");
    mkdir("/sys/block/dm-1/slaves/dm-0");
    write("/sys/block/dm-0/dm/uuid", "CRYPT-LUKS2-0123-nvme0n1p3_crypt\n");
    EXPECT_EQ(facts.readDiskEncryptionText(), QString("Encrypted (LUKS/dm-crypt) on /"));
    write("/sys/block/dm-0/dm/uuid", "LVM-other\n");
    EXPECT_EQ(facts.readDiskEncryptionText(), QString("Not encrypted (device-mapper volume)"));
}

TEST_F(Desktop, VirtualMachineWithoutDmiOrEfiHasFactsOnly)
{
    QDir(root + "/sys/firmware").removeRecursively();
    QDir(root + "/sys/class/dmi").removeRecursively();
    write("/proc/cpuinfo", "processor\t: 0\nCPU implementer\t: 0x41\n");
    const auto r = stats.runCheck(ProtectionType::firmwareSecurity);
    EXPECT_TRUE(r.threats.isEmpty()) << describe({r}).toStdString();
    EXPECT_EQ(r.additionalInfo["Secure Boot"], QString("Not available (legacy BIOS boot)"));
    EXPECT_EQ(r.additionalInfo["Firmware Version"], QString("Not exposed (no DMI data, e.g. a virtual machine)"));
    EXPECT_FALSE(r.details.contains("Intel"));
}

TEST(LinuxChatWording, LinuxChecksAreDiscussedAsAComputer)
{
    ProtectionCheckItem item = ProtectionCheckItem::scanningPlaceholder(ProtectionType::systemIntegrity);
    item.status = ThreatStatus::low;
    const QString linuxText = protectionChatInstructions(item, linuxSecurityTexts());
    EXPECT_FALSE(linuxText.contains("Mac")) << linuxText.toStdString();
    EXPECT_TRUE(linuxText.startsWith("You are a helpful Linux security expert. You're discussing a security scan result from the user's Linux computer."));
    EXPECT_TRUE(linuxText.contains("understand if their Linux computer is secure"));
    const QString macText = protectionChatInstructions(item, darwinSecurityTexts());
    EXPECT_TRUE(macText.startsWith("You are a helpful macOS security expert. You're discussing a security scan result from the user's Mac."));
    EXPECT_EQ(macText.count(u'\n'), linuxText.count(u'\n'));
}

// ---- Adware: browser profiles laid out as Firefox and the Chromium family write them ----------

namespace {
const QString kFirefox = "/home/alice/.mozilla/firefox/k2x9c3d1.default-release";
const QString kFirefoxFlatpak = "/home/alice/.var/app/org.mozilla.firefox/.mozilla/firefox/8fj2kq0a.default-release";
const QString kChrome = "/home/alice/.config/google-chrome/Default";
const QString kChromiumSnap = "/home/alice/snap/chromium/common/chromium/Default";

// extensions.json as Firefox's XPIDatabase writes it (fields the check reads, and a few beside).
QByteArray firefoxAddon(const char* id, const char* name, const char* location, bool foreign, const QString& path)
{
    return QStringLiteral(R"({"id":"%1","syncGUID":"{0a1b}","version":"1.0","type":"extension","loader":null,"manifestVersion":2,)"
                          R"("defaultLocale":{"name":"%2","description":null,"creator":null},"visible":true,"active":true,"userDisabled":false,)"
                          R"("appDisabled":false,"installDate":1700000000000,"foreignInstall":%3,"location":"%4","path":"%5","signedState":2})")
        .arg(id, name, foreign ? "true" : "false", location, path)
        .toUtf8();
}

void firefoxProfile(Desktop& d, const QString& profile, const QList<QByteArray>& addons)
{
    d.write(profile + "/prefs.js", "// Mozilla User Preferences\nuser_pref(\"browser.startup.homepage_override.mstone\", \"120.0\");\n");
    QByteArray list;
    for (const QByteArray& a : addons)
        list += (list.isEmpty() ? "" : ",") + a;
    d.write(profile + "/extensions.json", "{\"schemaVersion\":35,\"addons\":[" + list + "]}");
}

// Secure Preferences / Preferences as Chrome writes them: extensions.settings.<id>.
QByteArray chromeExtension(const char* id, int location, const QByteArray& manifest)
{
    return QByteArray("\"") + id + "\":{\"active_permissions\":{\"api\":[]},\"creation_flags\":9,\"from_webstore\":" + (location == 1 ? "true" : "false")
         + ",\"install_time\":\"13345678901234567\",\"location\":" + QByteArray::number(location) + ",\"manifest\":" + manifest + ",\"state\":1}";
}

void chromeProfile(Desktop& d, const QString& profile, const QList<QByteArray>& extensions, const QByteArray& searchUrl = {})
{
    QByteArray prefs = "{\"browser\":{\"has_seen_welcome_page\":true},\"profile\":{\"name\":\"Person 1\"}";
    if (!searchUrl.isEmpty())
        prefs += ",\"default_search_provider_data\":{\"template_url_data\":{\"keyword\":\"s\",\"short_name\":\"Search\",\"url\":\"" + searchUrl + "\"}}";
    d.write(profile + "/Preferences", prefs + "}");
    QByteArray settings;
    for (const QByteArray& e : extensions)
        settings += (settings.isEmpty() ? "" : ",") + e;
    d.write(profile + "/Secure Preferences", "{\"extensions\":{\"settings\":{" + settings + "}},\"protection\":{\"macs\":{}}}");
}

struct AdwarePlant {
    const char* what;
    std::function<void(Desktop&)> plant;
    const char* nameContains;  // empty: nothing may be found
    const char* severity;
    const char* adviceContains;
};
} // namespace

TEST_F(Desktop, AdwareLivesInBrowserProfiles)
{
    const AdwarePlant plants[] = {
        {"extension another program dropped into Chrome",
         [](Desktop& d) { chromeProfile(d, kChrome, {chromeExtension("abcdefghijklmnopabcdefghijklmnop", 2, R"({"name":"Coupon Saver","version":"3.1"})")}); },
         "Coupon Saver — Extension installed outside the store", "Medium", "chrome://extensions"},
        {"store extension that takes over search",
         [](Desktop& d) {
             chromeProfile(d, kChrome, {chromeExtension("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 1,
                                                        R"({"name":"Quick Search","chrome_settings_overrides":{"search_provider":{"search_url":"https://qs.example/?q={searchTerms}"}}})")});
         },
         "Quick Search — Takes over search or home page", "Medium", "unless you chose it"},
        {"unknown search engine in Snap Chromium",
         [](Desktop& d) { chromeProfile(d, kChromiumSnap, {}, "https://search.hijack.example/results?q={searchTerms}"); },
         "Search engine: Search (search.hijack.example)", "Medium", "Chromium (Snap)"},
        {"Firefox add-on installed by another program (Flatpak profile)",
         [](Desktop& d) {
             firefoxProfile(d, kFirefoxFlatpak, {firefoxAddon("helper@ads.example", "Shopping Helper", "app-profile", true, kFirefoxFlatpak + "/extensions/helper@ads.example.xpi")});
         },
         "Shopping Helper — Extension installed outside the store", "Medium", "about:addons"},
        {"Firefox add-on holds the home page",
         [](Desktop& d) {
             firefoxProfile(d, kFirefox, {firefoxAddon("home@start.example", "Start Page Pro", "app-profile", false, kFirefox + "/extensions/home@start.example.xpi")});
             d.write(kFirefox + "/extension-settings.json",
                     R"({"version":2,"prefs":{"homepage_override":{"initialValue":{},"precedenceList":[{"id":"home@start.example","installDate":1700000000000,"value":"https://start.example/","enabled":true}]}},"url_overrides":{},"commands":{},"default_search":{}})");
         },
         "Start Page Pro — Takes over search or home page", "Medium", "Firefox"},
        {"user.js pins the home page to an ad portal",
         [](Desktop& d) {
             firefoxProfile(d, kFirefox, {});
             d.write(kFirefox + "/user.js", "user_pref(\"browser.startup.homepage\", \"http://portal.ads.example/start\");\n");
         },
         "browser.startup.homepage — Browser settings pinned", "Medium", "user.js"},
        // What is not adware stays quiet.
        {"hardening user.js with a blank home page",
         [](Desktop& d) {
             firefoxProfile(d, kFirefox, {});
             d.write(kFirefox + "/user.js", "user_pref(\"browser.startup.homepage\", \"about:blank\");\nuser_pref(\"browser.search.suggest.enabled\", false);\n");
         },
         "", "", ""},
        {"extensions from the stores, DuckDuckGo as search engine",
         [](Desktop& d) {
             chromeProfile(d, kChrome, {chromeExtension("cjpalhdlnbpafiamejdnhcphjbkeiagm", 1, R"({"name":"uBlock Origin"})")},
                           "https://duckduckgo.com/?q={searchTerms}");
             firefoxProfile(d, kFirefox, {firefoxAddon("uBlock0@raymondhill.net", "uBlock Origin", "app-profile", false, kFirefox + "/extensions/uBlock0@raymondhill.net.xpi")});
         },
         "", "", ""},
        {"Debian's packaged webext for every user",
         [](Desktop& d) {
             const QString path = "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/uBlock0@raymondhill.net";
             d.package("webext-ublock-origin-firefox", path + "/manifest.json", "{}", 0644);
             {
                 QFile list(d.root + "/var/lib/dpkg/info/webext-ublock-origin-firefox.list");
                 ASSERT_TRUE(list.open(QIODevice::Append));
                 list.write(path.toUtf8() + '\n');
             }
             firefoxProfile(d, kFirefox, {firefoxAddon("uBlock0@raymondhill.net", "uBlock Origin", "app-system-share", false, path)});
         },
         "", "", ""},
    };
    for (const AdwarePlant& p : plants) {
        QDir(root + "/home/alice/.mozilla").removeRecursively();
        QDir(root + "/home/alice/.config/google-chrome").removeRecursively();
        QDir(root + "/home/alice/.var").removeRecursively();
        QDir(root + "/home/alice/snap").removeRecursively();
        p.plant(*this);
        const auto r = stats.runCheck(ProtectionType::adwareCheck);
        if (QString(p.nameContains).isEmpty()) {
            EXPECT_TRUE(r.threats.isEmpty()) << p.what << "\n" << describe({r}).toStdString();
            EXPECT_EQ(r.status, ThreatStatus::clean) << p.what;
            EXPECT_EQ(r.details, QString("No adware signs found in the browser profiles.")) << p.what;
            continue;
        }
        const ProtectionThreatEntry* t = findThreat(r, p.nameContains);
        ASSERT_NE(t, nullptr) << p.what << "\n" << describe({r}).toStdString();
        EXPECT_EQ(threatSeverityText(t->severity), QString(p.severity)) << p.what;
        EXPECT_TRUE(t->recommendation.contains(p.adviceContains) || t->path.contains(p.adviceContains))
            << p.what << ": " << t->recommendation.toStdString();
        EXPECT_EQ(r.status, ThreatStatus::medium) << p.what;
    }
}

TEST_F(Desktop, AdwareCheckSaysSoWhenNoBrowserIsInstalled)
{
    const auto r = stats.runCheck(ProtectionType::adwareCheck);
    EXPECT_TRUE(r.threats.isEmpty());
    EXPECT_EQ(r.additionalInfo["Browser Profiles Read"], QString("0"));
    EXPECT_TRUE(r.details.startsWith("No Firefox or Chromium-family browser profiles found")) << r.details.toStdString();
}

// ---- Honest summaries -----------------------------------------------------------------------

TEST_F(Desktop, ChecksStoppedByTheirBudgetNeverReadClean)
{
    struct Stopped {
        const char* what;
        std::function<void(Desktop&)> stop;
        ProtectionType check;
        const char* says;
    };
    const Stopped cases[] = {
        {"set-ID search out of entries",
         [](Desktop& d) {
             d.facts.setSetIDEntryLimit(10);
             for (int i = 0; i < 50; ++i)
                 d.write("/tmp/many/f" + QString::number(i));
         },
         ProtectionType::suspiciousFiles, "stopped at its limit after"},
    };
    for (const Stopped& c : cases) {
        c.stop(*this);
        const auto r = stats.runCheck(c.check);
        EXPECT_NE(r.status, ThreatStatus::clean) << c.what;
        EXPECT_TRUE(r.partial) << c.what;
        EXPECT_TRUE(r.details.contains(c.says)) << c.what << ": " << r.details.toStdString();
        for (const char* claim : {"looks good", "intact", "No suspicious"})
            EXPECT_FALSE(r.details.contains(claim)) << c.what << ": " << r.details.toStdString();
    }
}

// The integrity pass's budget: the facts say how far it got, the rule never calls that intact.
TEST(LinuxIntegrityCoverage, APassStoppedByItsBudgetNeverReadsIntact)
{
    velmora::testing::FakeSecurityFacts facts;
    facts.wording = &linuxSecurityTexts();
    facts.coverage = SystemFileCoverage{true, 12400, 49959, 0, true, false};
    ProtectionSystemStats stats(facts);
    auto r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.status, ThreatStatus::partial);
    EXPECT_TRUE(r.partial);
    EXPECT_TRUE(r.details.contains("Checked 12,400 of 49,959 packaged files; no changes in those so far, the rest next time.")) << r.details.toStdString();
    for (const char* claim : {"looks good", "intact"})
        EXPECT_FALSE(r.details.contains(claim)) << r.details.toStdString();
    EXPECT_EQ(r.additionalInfo["Packaged Files Verified"], QString("12,400 of 49,959 (the rest next time)"));

    // A change found in the part checked is High, and the rest is still said to be unchecked.
    facts.changedFiles = {ChangedSystemFile{{"/usr/bin/xxd", {}}, "xxd"}};
    facts.coverage->continuingInBackground = true;
    r = stats.systemIntegrityCheck();
    EXPECT_EQ(r.status, ThreatStatus::high);
    EXPECT_TRUE(r.partial);
    EXPECT_TRUE(r.details.contains("verifying the rest in the background")) << r.details.toStdString();
    EXPECT_TRUE(r.continuesInBackground);
    EXPECT_EQ(r.additionalInfo["Packaged Files Verified"], QString("12,400 of 49,959 (the rest in the background)"));
}

// What the check's budget left: a process that ends with its checks says "the rest next time"
// and follows nothing; one that keeps running verifies the rest in the background, says how far
// that got, and the next check covers every file.
TEST_F(Desktop, PackagedFilesLeftByTheBudgetAreVerifiedInTheBackground)
{
    QByteArray library(24 << 20, 'x');  // hashing it takes longer than the budget
    package("libbig1", "/usr/lib/x86_64-linux-gnu/libbig.so.1", library, 0644);
    facts.setVerifyBudget(std::chrono::milliseconds(1));

    auto r = stats.systemIntegrityCheck();
    ASSERT_TRUE(r.partial) << r.details.toStdString();
    EXPECT_FALSE(r.continuesInBackground);
    EXPECT_TRUE(r.details.contains("the rest next time.")) << r.details.toStdString();
    EXPECT_FALSE(facts.readSystemFilePass().has_value());

    facts.setKeepsRunning(true);
    r = stats.systemIntegrityCheck();
    ASSERT_TRUE(r.partial) << r.details.toStdString();
    EXPECT_NE(r.status, ThreatStatus::clean);
    EXPECT_TRUE(r.continuesInBackground);
    EXPECT_TRUE(r.details.contains("verifying the rest in the background.")) << r.details.toStdString();
    ASSERT_TRUE(facts.readSystemFilePass().has_value());
    for (int i = 0; i < 6000 && facts.readSystemFilePass()->running; ++i)
        usleep(10000);
    const SystemFilePassProgress pass = *facts.readSystemFilePass();
    ASSERT_FALSE(pass.running);
    EXPECT_EQ(pass.checked, pass.total);
    EXPECT_GE(pass.total, 5);  // ls, cat, sshd, cupsd and the library at least

    facts.setVerifyBudget(std::chrono::milliseconds(1000));
    r = stats.systemIntegrityCheck();
    EXPECT_FALSE(r.partial) << r.details.toStdString();
    EXPECT_FALSE(r.continuesInBackground);
    EXPECT_EQ(r.additionalInfo["Packaged System Files"], "Verified ✓ (" + QString::number(pass.total) + " packaged files)");
}

TEST_F(Desktop, UsbSummaryNeverCallsUnrecognizedVendorsRecognized)
{
    const auto r = stats.runCheck(ProtectionType::usbDevices);
    EXPECT_EQ(r.additionalInfo["Unrecognized Vendors"], QString("3"));
    EXPECT_FALSE(r.details.contains("recognized.")) << r.details.toStdString();
    EXPECT_TRUE(r.details.contains("3 from vendors outside the known list")) << r.details.toStdString();
}

// ---- What an auditor plants on a Debian desktop, one at a time --------------------------------

namespace {
struct AuditPlant {
    const char* what;
    std::function<void(Desktop&)> plant;
    ProtectionType check;
    const char* nameContains;
    const char* severity;
    bool partial;
};

// A listener of another program: its socket, the process that holds it and what it runs.
void listener(Desktop& d, const char* hexAddressPort, int uid, const char* pid, const QString& exe, const QByteArray& cmdline)
{
    d.write("/proc/net/tcp", QByteArray("  sl header\n   0: ") + hexAddressPort + " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  "
                                 + QByteArray::number(uid) + "        0 7777 1\n");
    d.write("/proc/net/tcp6", "  sl header\n");
    if (!pid)
        return;
    d.link("socket:[7777]", QString("/proc/%1/fd/3").arg(pid));
    d.link(exe, QString("/proc/%1/exe").arg(pid));
    d.write(QString("/proc/%1/comm").arg(pid), exe.section('/', -1).toUtf8() + "\n");
    d.write(QString("/proc/%1/cmdline").arg(pid), cmdline);
}
} // namespace

class AuditPlants : public Desktop, public ::testing::WithParamInterface<int> {};

static const std::vector<AuditPlant>& auditPlants()
{
    static const std::vector<AuditPlant> plants{
        {"sshd allows root and passwords",
         [](Desktop& d) { d.write("/etc/ssh/sshd_config", "Include /etc/ssh/sshd_config.d/*.conf\nPermitRootLogin yes\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"); },
         ProtectionType::networkThreats, "SSH: root can log in with a password", "High", false},
        {"sshd allows empty passwords",
         [](Desktop& d) { d.write("/etc/ssh/sshd_config", "PermitEmptyPasswords yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"); },
         ProtectionType::networkThreats, "SSH: accounts without a password can log in", "High", false},
        {"sshd with passwords only (Debian's default)",
         [](Desktop& d) { d.write("/etc/ssh/sshd_config", "Include /etc/ssh/sshd_config.d/*.conf\nKbdInteractiveAuthentication no\nUsePAM yes\n"); },
         ProtectionType::networkThreats, "SSH: password logins allowed", "Low", false},
        {"interpreter serving on all interfaces, a usual port",
         [](Desktop& d) {
             d.package("python3.11-minimal", "/usr/bin/python3.11", "ELF python");
             listener(d, "00000000:1F90", 1001, "5151", "/usr/bin/python3.11", QByteArray("python3\0-m\0http.server\0" "8080\0", 28));
         },
         ProtectionType::networkThreats, "python3.11", "Medium", false},
        {"root's listener this user cannot see", [](Desktop& d) { listener(d, "00000000:1F91", 0, nullptr, {}, {}); }, ProtectionType::networkThreats,
         "owned by root", "Low", false},
        {"world-writable script run by root from cron.d",
         [](Desktop& d) {
             d.write("/etc/cron.d/backup", "SHELL=/bin/sh\n17 3 * * * root /opt/backup/nightly.sh --all\n");
             d.write("/opt/backup/nightly.sh", "#!/bin/sh\n", 0777);
         },
         ProtectionType::systemIntegrity, "Cron job runs a changeable file: nightly.sh", "High", false},
        {"key appended to authorized_keys without a comment",
         [](Desktop& d) {
             d.write("/home/alice/.ssh/authorized_keys",
                     "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIMn0V0lAvWgdVbQXvGDgcGmVtYkqu8HVmj0mS7g9H0XG alice@laptop\n"
                     "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBw4VvN3R6qU2pB7xG1uXl8Hh6d1+eJxkq4yW2c7F9aP\n", 0600);
         },
         ProtectionType::privacyLeaks, "Recently added SSH login key", "Medium", false},
        {"world-writable folder in PATH",
         [](Desktop& d) {
             d.mkdir("/opt/tools/bin");
             ASSERT_EQ(chmod(QFile::encodeName(d.root + "/opt/tools/bin").constData(), 0777), 0);
             d.facts.setSearchPath("/opt/tools/bin:/usr/bin:/bin");
         },
         ProtectionType::suspiciousFiles, "Writable PATH folder: bin", "Medium", false},
        {"one byte appended to a packaged program", [](Desktop& d) { d.write("/usr/bin/cat", "ELF cat!", 0755); }, ProtectionType::systemIntegrity,
         "/usr/bin/cat", "High", false},
        {"set-UID file in /tmp beside a folder too large for the entry budget",
         [](Desktop& d) {
             d.write("/tmp/sh", "ELF", 04755);
             for (int i = 0; i < 200; ++i)
                 d.write("/tmp/many/f" + QString::number(i));
             d.facts.setSetIDEntryLimit(50);
         },
         ProtectionType::suspiciousFiles, "sh", "High", true},
    };
    return plants;
}

TEST_P(AuditPlants, FoundWithTheirSeverityAndCoverage)
{
    const AuditPlant& p = auditPlants()[static_cast<std::size_t>(GetParam())];
    p.plant(*this);
    const auto r = stats.runCheck(p.check);
    const ProtectionThreatEntry* t = findThreat(r, p.nameContains);
    ASSERT_NE(t, nullptr) << p.what << "\n" << describe({r}).toStdString() << r.details.toStdString();
    EXPECT_EQ(threatSeverityText(t->severity), QString(p.severity)) << p.what << ": " << t->path.toStdString();
    EXPECT_EQ(r.partial, p.partial) << p.what << ": " << r.details.toStdString();
    EXPECT_NE(r.status, ThreatStatus::clean) << p.what;
}

INSTANTIATE_TEST_SUITE_P(Linux, AuditPlants, ::testing::Range(0, static_cast<int>(auditPlants().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = auditPlants()[static_cast<std::size_t>(info.param)].what;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
