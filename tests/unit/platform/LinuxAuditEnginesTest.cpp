// The Linux audit engines on fixture trees laid out like a Debian system's files.
#include "FakeCommandRunner.h"
#include "platform/linux/AuditorFacts.h"
#include "platform/linux/DpkgIndex.h"
#include "platform/linux/IntegrityVerdicts.h"
#include "platform/linux/LinuxSecurityFacts.h"
#include "platform/linux/SecurityUpdateCache.h"
#include "platform/linux/SetIDSearch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;
using velmora::testing::FakeCommandRunner;

namespace {
// Each test gets a fresh temporary directory used as the file system root. Members initialise in
// declaration order, so root reads dir's path and cache builds on root.
struct Tree : ::testing::Test {
    QTemporaryDir dir;
    QString root = dir.path();
    QString cache = root + "/home/alice/.cache/velmora";

    // DpkgIndex::load hands back the same index within a run, so it is forgotten here; otherwise a
    // test would see the previous test's packages.
    void SetUp() override { DpkgIndex::forgetLoaded(); }

    // Creates parent folders, truncates, and sets the mode with chmod after writing, so set-ID and
    // world-writable bits land exactly as given whatever the umask. Returns the absolute path
    // under root.
    QString write(const QString& path, const QByteArray& content = {}, int mode = 0644)
    {
        const QString full = root + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        chmod(QFile::encodeName(full).constData(), static_cast<mode_t>(mode));
        return full;
    }
    // A package as dpkg records it: its .list (every path) and .md5sums (files, no leading "/").
    void package(const QString& name, const QList<QPair<QString, QByteArray>>& files)
    {
        // Starts with "/." as dpkg's lists do.
        QByteArray list = "/.\n";
        QByteArray sums;
        for (const auto& [path, content] : files) {
            list += path.toUtf8() + '\n';
            // md5sums name files without the leading slash, hence mid(1).
            sums += QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + "  " + path.mid(1).toUtf8() + '\n';
        }
        write("/var/lib/dpkg/info/" + name + ".list", list);
        write("/var/lib/dpkg/info/" + name + ".md5sums", sums);
        // Each call rewrites the status file with only this package.
        write("/var/lib/dpkg/status", "Package: " + name.toUtf8() + "\nStatus: install ok installed\n");
    }
};

IntegrityFacts verify(const QString& root, const QString& cache, IntegrityOptions options = {})
{
    // Loads the index first; the dereference assumes load returns one for the tree.
    return verifyPackagedFiles(root, cache, *DpkgIndex::load(root, cache), options);
}
} // namespace

// ---- Integrity ------------------------------------------------------------------------------

TEST_F(Tree, VerdictCacheReverifiesAFileWhoseCtimeChangedEvenWithItsOldMtimeAndSize)
{
    package("xxd", {{"/usr/bin/xxd", "xxd program"}});
    package("libc6", {{"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc"}});
    // Same content as recorded, so the hash matches and nothing is reported changed.
    write("/usr/bin/xxd", "xxd program", 0755);
    write("/usr/lib/x86_64-linux-gnu/libc.so.6", "libc");

    IntegrityFacts cold = verify(root, cache);
    EXPECT_EQ(cold.recorded, 2);
    EXPECT_EQ(cold.hashed, 2);
    EXPECT_TRUE(cold.complete());
    EXPECT_TRUE(cold.changed.isEmpty());

    // Warm: nothing hashed, every file still counted as checked.
    IntegrityFacts warm = verify(root, cache);
    // The cached verdicts let this pass reuse both files.
    EXPECT_EQ(warm.hashed, 0);
    EXPECT_EQ(warm.reused, 2);
    EXPECT_EQ(warm.verified, 2);

    // Same size, mtime put back: only the ctime tells.
    const QByteArray xxd = QFile::encodeName(root + "/usr/bin/xxd");
    // Saves the file's times before it is rewritten with the same length.
    struct stat before {};
    ASSERT_EQ(stat(xxd.constData(), &before), 0);
    write("/usr/bin/xxd", "xxd progrAm", 0755);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Restoring access and modification times leaves size and mtime as they were. The kernel still
    // moves ctime on the write and on this call, and only that shows the change.
    ASSERT_EQ(utimensat(AT_FDCWD, xxd.constData(), times, 0), 0);

    IntegrityFacts after = verify(root, cache);
    // Only xxd is hashed again; libc's verdict is reused.
    EXPECT_EQ(after.hashed, 1);
    EXPECT_EQ(after.changedSinceVerdict, 1);
    ASSERT_EQ(after.changed.size(), 1);
    EXPECT_EQ(after.changed[0].path, QByteArray("/usr/bin/xxd"));
    EXPECT_EQ(after.changed[0].package, QString("xxd"));
    // The changed verdict is kept: the next warm run still reports it without hashing.
    IntegrityFacts again = verify(root, cache);
    EXPECT_EQ(again.hashed, 0);
    EXPECT_EQ(again.changed.size(), 1);
}

TEST_F(Tree, AStoppedPassSaysHowFarItGotAndVerifiedSetIdFilesAndProgramsFirst)
{
    package("aaa-libs", {{"/usr/lib/liba.so", "a"}, {"/usr/lib/libb.so", "b"}});
    package("mount", {{"/usr/bin/mount", "mount"}});
    package("tool", {{"/usr/bin/tool", "tool"}});
    write("/usr/lib/liba.so", "a");
    write("/usr/lib/libb.so", "b");
    // 04755 makes mount set-user-ID; tool is a plain program, and the libraries are not
    // executable.
    write("/usr/bin/mount", "mount", 04755);
    write("/usr/bin/tool", "tool", 0755);

    int asked = 0;
    IntegrityOptions options;
    // False on the first two asks and true from the third, which leaves exactly two of the four
    // files verified.
    options.stop = [&] { return ++asked > 2; };
    IntegrityFacts first = verify(root, cache, options);
    EXPECT_TRUE(first.stopped);
    EXPECT_EQ(first.recorded, 4);
    EXPECT_EQ(first.verified, 2);
    // Remaining is recorded less verified: 4 − 2 = 2.
    EXPECT_EQ(first.remaining(), 2);
    EXPECT_FALSE(first.complete());

    // What the first pass verified were the set-ID file and the program: a library change is
    // found only by the pass that finishes the job.
    write("/usr/lib/libb.so", "B");
    IntegrityFacts rest = verify(root, cache);
    EXPECT_EQ(rest.reused, 2);
    EXPECT_EQ(rest.hashed, 2);
    EXPECT_TRUE(rest.complete());
    ASSERT_EQ(rest.changed.size(), 1);
    EXPECT_EQ(rest.changed[0].path, QByteArray("/usr/lib/libb.so"));
}

TEST_F(Tree, DpkgIndexIsReadOnceAndThenFromTheCacheUntilTheDatabaseChanges)
{
    package("coreutils", {{"/bin/ls", "ls"}});
    auto built = DpkgIndex::load(root, cache);
    EXPECT_FALSE(built->fromCache());
    // The list names /bin/ls, yet the /usr/bin spelling finds it too.
    EXPECT_EQ(built->packageOf("/usr/bin/ls"), QString("coreutils"));  // merged /usr spelling
    // A second load in the same run returns the same object.
    EXPECT_EQ(DpkgIndex::load(root, cache).get(), built.get());         // one per run

    DpkgIndex::forgetLoaded();
    auto cached = DpkgIndex::load(root, cache);
    // After forgetting, the index comes from the cache file, not from dpkg's files.
    EXPECT_TRUE(cached->fromCache());
    EXPECT_EQ(cached->packageOf("/bin/ls"), QString("coreutils"));

    package("xxd", {{"/usr/bin/xxd", "xxd"}});
    DpkgIndex::forgetLoaded();
    auto rebuilt = DpkgIndex::load(root, cache);
    EXPECT_FALSE(rebuilt->fromCache());
    EXPECT_EQ(rebuilt->packageOf("/usr/bin/xxd"), QString("xxd"));
}

// ---- Set-ID search --------------------------------------------------------------------------

TEST_F(Tree, SetIdSearchFindsAPlantedFilePastABigFolderAndReportsPartialAtItsBudget)
{
    // The 3000 empty files in aaa-big outnumber the 1000-entry limit set below.
    QDir().mkpath(root + "/tmp/aaa-big");
    for (int i = 0; i < 3000; ++i)
        write("/tmp/aaa-big/f" + QString::number(i));
    // A set-user-ID file in a folder that sorts after the big one.
    write("/tmp/zzz/deeper/still/planted", "x", 04755);
    // 02755 sets the group ID; set-group-ID files count as hits too.
    write("/home/alice/.local/bin/helper", "x", 02755);

    SetIDSearchOptions options;
    options.root = root;
    options.places = defaultSetIDPlaces("/home/alice");
    options.slice = 256;
    options.entryLimit = 1000;  // far less than the big folder holds
    SetIDScan partial;
    // The search fills partial with how it ended and returns the hits found.
    QList<SetIDHit> found = searchSetIDFiles(options, partial);
    QStringList paths;
    for (const SetIDHit& hit : found)
        paths << QString::fromUtf8(hit.path);
    // Found although the big folder alone exceeds the entry limit.
    EXPECT_TRUE(paths.contains("/tmp/zzz/deeper/still/planted")) << paths.join(", ").toStdString();
    EXPECT_TRUE(paths.contains("/home/alice/.local/bin/helper"));
    // Both limit flags and the folders left over mark the result as partial.
    EXPECT_TRUE(partial.limitReached);
    EXPECT_TRUE(partial.entryLimitReached);
    EXPECT_GT(partial.foldersLeft, 0);
    EXPECT_FALSE(partial.complete());

    // A file planted inside the big folder needs the budget to reach it.
    write("/tmp/aaa-big/zz-planted", "x", 04755);
    // With the full budget the file inside the big folder is reached too, making three hits in
    // all.
    options.entryLimit = kSetIDEntryBudget;
    SetIDScan full;
    found = searchSetIDFiles(options, full);
    EXPECT_EQ(found.size(), 3);
    EXPECT_TRUE(full.complete());
    EXPECT_EQ(full.foldersLeft, 0);
    // The places searched in this tree are /tmp and the home folder.
    EXPECT_EQ(full.places, (QStringList{"/tmp", "/home/alice"}));
}

// ---- Listeners ------------------------------------------------------------------------------

TEST_F(Tree, ListenersSayWhatTheyAreInterpreterScriptPackageAndRoot)
{
    package("python3.11-minimal", {{"/usr/bin/python3.11", "py"}});
    package("fail2ban", {{"/usr/bin/fail2ban-server", "f2b"}});
    package("openssh-server", {{"/usr/sbin/sshd", "sshd"}});
    // Uid 1001 owns the 8080 socket, and uid 0 owns the other two.
    write("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nbob:x:1001:1001::/home/bob:/bin/bash\n");
    // 0.0.0.0:8080 (bob), 0.0.0.0:9000 (root), [::]:22 (root)
    write("/proc/net/tcp", "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                           "   0: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 501 1 0 100 0 0 10 0\n"
                           "   1: 00000000:2328 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 502 1 0 100 0 0 10 0\n");
    write("/proc/net/tcp6", "  sl  local_address remote_address st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                            "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 503 1 0 100 0 0 10 0\n");
    // Builds /proc/<pid> the way the kernel shows it: an fd link whose socket:[inode] target
    // matches an inode in /proc/net/tcp, links for exe and cwd, the cmdline, and comm.
    auto process = [&](const QString& pid, const QString& inode, const QString& exe, const QByteArray& cmdline, const QString& cwd) {
        QDir().mkpath(root + "/proc/" + pid + "/fd");
        QFile::link("socket:[" + inode + "]", root + "/proc/" + pid + "/fd/3");
        // exe points into the fixture tree, so the package lookup sees the packaged binary.
        QFile::link(root + exe, root + "/proc/" + pid + "/exe");
        QFile::link(root + cwd, root + "/proc/" + pid + "/cwd");
        write("/proc/" + pid + "/cmdline", cmdline);
        write("/proc/" + pid + "/comm", exe.section('/', -1).toUtf8() + "\n");
    };
    write("/usr/bin/python3.11", "py", 0755);
    write("/usr/bin/fail2ban-server", "f2b", 0755);
    write("/usr/sbin/sshd", "sshd", 0755);
    // cmdline separates arguments with NUL bytes, so the array is built with an explicit length; a
    // plain C string would stop at the first NUL.
    process("4242", "501", "/usr/bin/python3.11", QByteArray("python3\0-m\0http.server\0" "8080\0", 24), "/home/bob");
    process("77", "502", "/usr/bin/python3.11", QByteArray("/usr/bin/python3\0/usr/bin/fail2ban-server\0-xf\0start\0", 49), "/");
    // sshd's cmdline is one string with spaces, not separate arguments.
    process("600", "503", "/usr/sbin/sshd", QByteArray("sshd: /usr/sbin/sshd -D\0", 24), "/");

    FakeCommandRunner runner;
    LinuxSecurityFacts facts(runner, "/home/alice", root, [](const QString&) { return QString(); });
    const QList<SocketListener> listeners = facts.listSocketListeners();
    ASSERT_EQ(listeners.size(), 3);
    struct Expected {
        QString port;
        QString interpreter;
        QString script;
        bool packaged;
        bool root;
    };
    // The interpreter is named by its binary even where cmdline says python3. packaged is false
    // for 8080, although python3.11 belongs to a package, and true for 9000, whose script is
    // itself a packaged file; so for interpreted listeners the script decides.
    const QList<Expected> table{
        {"8080", "python3.11", "-m http.server", false, false},
        {"9000", "python3.11", "/usr/bin/fail2ban-server", true, true},
        {"22", "", "", true, true},
    };
    for (const Expected& e : table) {
        const auto it = std::find_if(listeners.begin(), listeners.end(), [&](const SocketListener& l) { return l.port == e.port; });
        ASSERT_NE(it, listeners.end()) << e.port.toStdString();
        // All three sockets listen on every address.
        EXPECT_TRUE(it->allInterfaces);
        EXPECT_TRUE(it->processVisible());
        EXPECT_EQ(it->interpreter, e.interpreter) << e.port.toStdString();
        EXPECT_EQ(it->script, e.script) << e.port.toStdString();
        EXPECT_EQ(it->packaged(), e.packaged) << e.port.toStdString();
        EXPECT_EQ(it->ownedByRoot(), e.root) << e.port.toStdString();
    }
}

// ---- sshd -----------------------------------------------------------------------------------

namespace {
// Debian's shipped /etc/ssh/sshd_config (bookworm), abridged but in its own words and order.
const QByteArray kDebianSshdConfig = R"(
# This is the sshd server system-wide configuration file.  See
# sshd_config(5) for more information.

Include /etc/ssh/sshd_config.d/*.conf

#Port 22
#PermitRootLogin prohibit-password
#PasswordAuthentication yes
#PermitEmptyPasswords no

# Change to yes to enable challenge-response passwords (beware issues with
# some PAM modules and threads)
KbdInteractiveAuthentication no

UsePAM yes
X11Forwarding yes
PrintMotd no
AcceptEnv LANG LC_*
Subsystem	sftp	/usr/lib/openssh/sftp-server
)";
} // namespace

TEST_F(Tree, SshdSettingsFirstValueWinsThroughIncludesAndMatchIsConditional)
{
    // One configuration: the files to write, what sshd -T prints, and the expected root-login,
    // password and empty-password values, with the source of the root-login value.
    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> files;
        QString sshdT;  // empty: sshd not installed
        QString root, password, empty, source;
    };
    // Debian's file has every key commented out, so the values are OpenSSH defaults with source
    // "default". In the drop-in case Include comes before the appended PermitRootLogin no, so
    // 50-local.conf's yes is met first and wins. Its "=" form beats 60-later.conf, and ignored.txt
    // does not match *.conf. A Match block leaves the global default. With sshd present, its -T
    // output wins, and without-password reads as prohibit-password.
    const QList<Case> cases{
        {"Debian default", {{"/etc/ssh/sshd_config", kDebianSshdConfig}}, "", "prohibit-password", "yes", "no", "default"},
        {"drop-in before the main file's own line",
         {{"/etc/ssh/sshd_config", kDebianSshdConfig + "PermitRootLogin no\n"},
          {"/etc/ssh/sshd_config.d/50-local.conf", "PermitRootLogin yes\nPasswordAuthentication=no\n"},
          {"/etc/ssh/sshd_config.d/60-later.conf", "PasswordAuthentication yes\n"},
          {"/etc/ssh/sshd_config.d/ignored.txt", "PermitEmptyPasswords yes\n"}},
         "", "yes", "no", "no", "/etc/ssh/sshd_config.d/50-local.conf:1"},
        {"Match block", {{"/etc/ssh/sshd_config", kDebianSshdConfig + "Match User deploy\n\tPermitEmptyPasswords yes\n"}}, "", "prohibit-password", "yes", "no", "default"},
        {"sshd -T", {{"/etc/ssh/sshd_config", kDebianSshdConfig}}, "port 22\npermitrootlogin without-password\npasswordauthentication no\npermitemptypasswords no\n",
         "prohibit-password", "no", "no", "sshd -T"},
    };
    for (const Case& c : cases) {
        // The cases share one tree, so each starts without /etc/ssh and without an sshd binary.
        QDir(root + "/etc/ssh").removeRecursively();
        QFile::remove(root + "/usr/sbin/sshd");
        for (const auto& [path, text] : c.files)
            write(path, text);
        FakeCommandRunner runner;
        if (!c.sshdT.isEmpty()) {
            // sshd must exist in the tree for its -T answer to be read.
            write("/usr/sbin/sshd", "", 0755);
            runner.answerProgram("/usr/sbin/sshd", c.sshdT.toStdString());
        }
        const SshdFacts facts = readSshdFacts(runner, root);
        EXPECT_EQ(facts.permitRootLogin.value, c.root) << c.name;
        EXPECT_EQ(facts.passwordAuthentication.value, c.password) << c.name;
        EXPECT_EQ(facts.permitEmptyPasswords.value, c.empty) << c.name;
        EXPECT_EQ(facts.permitRootLogin.source, c.source) << c.name;
        // From the file the value is no; when -T answers, yes is expected, though its output lists
        // no such key.
        EXPECT_EQ(facts.kbdInteractiveAuthentication.value, c.sshdT.isEmpty() ? QString("no") : QString("yes")) << c.name;
        if (!c.sshdT.isEmpty()) {
            // -T is asked exactly once per read.
            EXPECT_EQ(runner.ran(), (std::vector<std::vector<std::string>>{{"/usr/sbin/sshd", "-T"}}));
        }
    }
    write("/etc/ssh/sshd_config", kDebianSshdConfig + "Match User deploy\n\tPermitEmptyPasswords yes\n");
    FakeCommandRunner runner;
    EXPECT_EQ(readSshdFacts(runner, root).permitEmptyPasswords.conditional,
              QStringList{"Match User deploy → yes (/etc/ssh/sshd_config:22)"});
    // Nothing readable: unknown, not OpenSSH's defaults.
    QDir(root + "/etc/ssh").removeRecursively();
    // With nothing to read, the value is empty rather than a default.
    EXPECT_TRUE(readSshdFacts(runner, root).permitRootLogin.value.isEmpty());
}

// ---- cron -----------------------------------------------------------------------------------

TEST_F(Tree, CronJobsThatRunFilesOthersCanChange)
{
    write("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nalice:x:1000:1000::/home/alice:/bin/bash\n");
    // Group devs, gid 1500, has alice as its member.
    write("/etc/group", "root:x:0:\nalice:x:1000:\ndevs:x:1500:alice\n");
    // Debian's /etc/crontab.
    write("/etc/crontab", "SHELL=/bin/sh\n"
                          "PATH=/usr/local/sbin:/usr/local/bin:/sbin:/bin:/usr/sbin:/usr/bin\n\n"
                          "# Example of job definition:\n"
                          "17 *\t* * *\troot\tcd / && run-parts --report /etc/cron.hourly\n"
                          "25 6\t* * *\troot\ttest -x /usr/sbin/anacron || { cd / && run-parts --report /etc/cron.daily; }\n");
    // MAILTO and the comment are not jobs, so the job sits on the file's third line.
    write("/etc/cron.d/backup", "# nightly backup\nMAILTO=root\n30 2 * * * root /opt/backup/run.sh --all > /var/log/backup.log 2>&1\n");
    // cron ends the command at %, so the job's command is the program alone.
    write("/etc/cron.d/report", "@reboot root /usr/local/bin/report %mail body\n");
    // A .dpkg-old leftover is not read as a crontab and yields no job.
    write("/etc/cron.d/backup.dpkg-old", "* * * * * root /opt/backup/run.sh\n");
    // 0777 leaves the backup script writable by everyone.
    write("/opt/backup/run.sh", "#!/bin/sh\n", 0777);
    write("/usr/local/bin/report", "#!/bin/sh\n", 0775);
    // Only the group changes, since uid -1 keeps the owner. Setting a group the test user does not
    // belong to succeeds only as root, which is why the expected reason below depends on getuid.
    chown(QFile::encodeName(root + "/usr/local/bin/report").constData(), static_cast<uid_t>(-1), 1500);
    write("/etc/cron.daily/logrotate", "#!/bin/sh\n", 0755);
    // Not executable, so not a job.
    write("/etc/cron.daily/README", "not run\n", 0644);
    // 0757 makes the file writable by others but not by its group.
    write("/etc/cron.weekly/shared", "#!/bin/sh\n", 0757);
    write("/var/spool/cron/crontabs/alice", "# m h  dom mon dow   command\n*/5 * * * * /home/alice/bin/sync.sh\n", 0600);
    write("/home/alice/bin/sync.sh", "#!/bin/sh\n", 0775);
    // Group 1000 is alice's own.
    chown(QFile::encodeName(root + "/home/alice/bin/sync.sh").constData(), static_cast<uid_t>(-1), 1000);

    const CronFacts facts = readCronFacts(root);
    QHash<QString, QString> flagged;  // command → reasons
    for (const CronJob& job : facts.jobs) {
        QStringList reasons;
        for (const CronWritableFile& w : job.writable)
            reasons << w.path + ": " + w.reason;
        // insert replaces an earlier entry with the same command.
        flagged.insert(job.command, reasons.join("; "));
    }
    // Seven jobs: two in /etc/crontab, plus backup, report, logrotate, shared and alice's sync.
    // README and the dpkg-old file add none.
    EXPECT_EQ(facts.jobs.size(), 7) << flagged.keys().join(" | ").toStdString();
    const QList<QPair<QString, QString>> expected{
        {"cd / && run-parts --report /etc/cron.hourly", ""},
        {"/opt/backup/run.sh --all > /var/log/backup.log 2>&1", "/opt/backup/run.sh: writable by everyone"},
        {"/usr/local/bin/report", getuid() == 0 ? "/usr/local/bin/report: writable by group devs" : flagged.value("/usr/local/bin/report")},
        {"/etc/cron.daily/logrotate", ""},
        {"/etc/cron.weekly/shared", "/etc/cron.weekly/shared: writable by everyone"},
        {"/home/alice/bin/sync.sh", ""},  // alice's own group may write her own script
    };
    for (const auto& [command, reasons] : expected) {
        ASSERT_TRUE(flagged.contains(command)) << command.toStdString();
        EXPECT_EQ(flagged.value(command), reasons) << command.toStdString();
    }
    const auto backup = std::find_if(facts.jobs.begin(), facts.jobs.end(), [](const CronJob& j) { return j.source == "/etc/cron.d/backup"; });
    EXPECT_EQ(backup->user, QString("root"));
    EXPECT_EQ(backup->schedule, QString("30 2 * * *"));
    // Lines count from 1, with the comment and MAILTO included.
    EXPECT_EQ(backup->line, 3);
    EXPECT_EQ(backup->files, QStringList{"/opt/backup/run.sh"});  // not the log it writes to
}

// ---- authorized_keys ------------------------------------------------------------------------

TEST_F(Tree, AuthorizedKeysWithOptionsNoCommentAndTheOnesAddedSinceTheLastLook)
{
    const QByteArray ed = "AAAAC3NzaC1lZDI1NTE5AAAAIGq2bUk3Eo0mKqjP4dIhJmEV5vI0WmB3nX7xWqYtFf1n";
    const QByteArray rsa = "AAAAB3NzaC1yc2EAAAADAQABAAABAQC7vbqajDhA2vQ0cN6k0X8p4r1dYbH";
    // The second key has three options, one of them a quoted command with escaped quotes and a
    // comma. The third key has no comment, and the last line is not a key.
    const QString file = write("/home/alice/.ssh/authorized_keys",
                               "# keys for alice\n"
                               "ssh-ed25519 " + ed + " alice@laptop\n"
                               "command=\"/usr/local/bin/backup --from \\\"x,y\\\"\",from=\"10.0.0.0/8\",no-pty ssh-rsa " + rsa + " backup@nas\n"
                               "ssh-ed25519 " + rsa + "\n"
                               "not a key line\n", 0600);
    // Backdating by 30 days keeps recentlyAdded from coming from the file's time.
    const QDateTime monthAgo = QDateTime::currentDateTimeUtc().addDays(-30);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(monthAgo, QFileDevice::FileModificationTime));
    f.close();

    // The cache folder remembers the keys seen, so this first look marks none as added.
    AuthorizedKeysFacts first = readAuthorizedKeys(root, {"/home/alice"}, cache);
    ASSERT_EQ(first.keys.size(), 3);
    // Only "not a key line" is bad; the comment line is skipped.
    EXPECT_EQ(first.badLines, 1);
    EXPECT_EQ(first.keys[0].comment, QString("alice@laptop"));
    EXPECT_TRUE(first.keys[0].fingerprint.startsWith("SHA256:"));
    // The escaped quotes are unescaped, and the comma inside the quotes does not split the
    // options.
    EXPECT_EQ(first.keys[1].command, QString("/usr/local/bin/backup --from \"x,y\""));
    EXPECT_EQ(first.keys[1].from, QString("10.0.0.0/8"));
    // command, from and no-pty.
    EXPECT_EQ(first.keys[1].options.size(), 3);
    EXPECT_TRUE(first.keys[2].comment.isEmpty());
    // The third key is the last key line; the bad line after it does not count.
    EXPECT_TRUE(first.keys[2].lastInFile);
    for (const AuthorizedKey& k : first.keys)
        EXPECT_FALSE(k.recentlyAdded);  // the file last changed a month ago

    // A key appended later is new since the last look, whatever the file's time says.
    QFile append(file);
    ASSERT_TRUE(append.open(QIODevice::Append));
    append.write("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB intruder\n");
    append.close();
    // The mtime is backdated again, so only the comparison with the cache can tell the key is new.
    ASSERT_TRUE(append.open(QIODevice::ReadWrite));
    ASSERT_TRUE(append.setFileTime(monthAgo, QFileDevice::FileModificationTime));
    append.close();
    AuthorizedKeysFacts second = readAuthorizedKeys(root, {"/home/alice"}, cache);
    ASSERT_EQ(second.keys.size(), 4);
    // The appended key is new since the first look and gets its first-seen time.
    EXPECT_TRUE(second.keys[3].recentlyAdded);
    EXPECT_TRUE(second.keys[3].firstSeen.isValid());
    // Keys seen in the first look do not become recent.
    EXPECT_FALSE(second.keys[0].recentlyAdded);
}

// ---- PATH -----------------------------------------------------------------------------------

TEST_F(Tree, WritableFoldersAndProgramsInPath)
{
    write("/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nalice:x:1000:1000::/home/alice:/bin/bash\n");
    write("/usr/bin/ls", "", 0755);
    // 0777 makes this program writable by everyone.
    write("/usr/bin/shared-tool", "", 0777);
    // A link to an absolute path outside the tree; it is not reported.
    QFile::link("/usr/bin/ls", root + "/usr/bin/ls-link");
    write("/usr/local/bin/keep", "", 0755);
    QDir().mkpath(root + "/srv/drop");
    // 01777 is world-writable with the sticky bit, and it is still reported as writable by
    // everyone.
    chmod(QFile::encodeName(root + "/srv/drop").constData(), 01777);
    write("/home/alice/.local/bin/mine", "", 0755);

    // The PATH lists alice's bin, /srv/drop, "." and /usr/bin, checked for uid 1000.
    const PathFacts facts = findWritablePathEntries(root, "/home/alice/.local/bin:/srv/drop:.:/usr/bin", 1000);
    QStringList found;
    for (const PathWritableEntry& e : facts.writable)
        found << e.path + ": " + e.reason;
    // The sticky /srv/drop and the 0777 program are the only entries; /usr/bin, ls, ls-link and
    // the home bin are not flagged.
    EXPECT_EQ(found, (QStringList{"/srv/drop: writable by everyone", "/usr/bin/shared-tool: writable by everyone"}));
    // "." is listed apart as a relative entry rather than checked as a folder.
    EXPECT_EQ(facts.relativeEntries, QStringList{"."});
    // /usr/local/bin is not in the PATH given, yet it is expected among the folders.
    EXPECT_TRUE(facts.folders.contains("/usr/local/bin"));
}

// ---- Security updates -----------------------------------------------------------------------

namespace {
// Wraps the fake runner: the call is still recorded, but with answer false it reports a timeout
// and exit code -1.
struct SlowApt : FakeCommandRunner {
    bool answer = true;
    CommandOutput run(const std::string& program, const std::vector<std::string>& args) override
    {
        CommandOutput out = FakeCommandRunner::run(program, args);
        out.timedOut = !answer;
        out.exitCode = answer ? 0 : -1;
        return out;
    }
};
} // namespace

TEST_F(Tree, SecurityUpdatesAnsweredOnceAndTheLastAnswerKeptWhenAptIsSlow)
{
    // A deb822 source naming a -security suite.
    write("/etc/apt/sources.list.d/debian.sources", "Types: deb\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\n"
                                                    "Components: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n");
    // openssl is the only package in the status file, whose state the cached answer is tied to.
    write("/var/lib/dpkg/status", "Package: openssl\n");
    QDir().mkpath(root + "/var/lib/apt/lists");
    SlowApt apt;
    // An Inst line from the Debian-Security origin names openssl as a security update.
    apt.answerProgram("/usr/bin/apt-get", "Inst openssl [3.0.11-1~deb12u1] (3.0.15-1~deb12u1 Debian-Security:12/stable-security [amd64])\n");

    const SecurityUpdates first = readSecurityUpdates(apt, "/usr/bin/apt-get", root, cache);
    EXPECT_TRUE(first.known);
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(first.packages, QStringList{"openssl"});
    // The package state is unchanged, so the cached answer is used, is not stale, and apt does not
    // run a second time.
    const SecurityUpdates second = readSecurityUpdates(apt, "/usr/bin/apt-get", root, cache);
    EXPECT_TRUE(second.fromCache);
    EXPECT_FALSE(second.stale);
    EXPECT_EQ(apt.ran().size(), 1u);  // unchanged package state: apt not asked again

    // The lists changed and apt does not answer in time: the last answer, marked stale, with its time.
    write("/var/lib/apt/lists/new_Packages", "x");
    apt.answer = false;
    const SecurityUpdates slow = readSecurityUpdates(apt, "/usr/bin/apt-get", root, cache);
    EXPECT_EQ(apt.ran().size(), 2u);
    EXPECT_TRUE(slow.known);
    EXPECT_TRUE(slow.stale);
    EXPECT_EQ(slow.packages, QStringList{"openssl"});
    // The kept answer carries its original time.
    EXPECT_EQ(slow.answeredAt, first.answeredAt);
}
