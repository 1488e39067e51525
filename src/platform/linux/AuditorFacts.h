#pragma once

// The Linux facts an auditor reads beyond packages and sockets: the SSH server's login settings,
// cron jobs and the files they run, the keys allowed to log in over SSH, and writable places in
// the command search path. Every file is read under a root prefix, so tests use fixture trees
// laid out like a Debian system.

#include "platform/CommandRunner.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace velmora {

// ---- SSH server -----------------------------------------------------------------------------

struct SshdSetting {
    QString value;       // lower case, as sshd uses it: "yes", "no", "prohibit-password" …
    QString source;      // "sshd -T", "/etc/ssh/sshd_config.d/50-local.conf:3" or "default"
    // Values set only for some connections: "Match User deploy → yes (/etc/ssh/sshd_config:120)".
    QStringList conditional;
    bool isDefault() const { return source == u"default"; }
};

struct SshdFacts {
    bool installed = false;   // /usr/sbin/sshd exists
    bool enabled = false;     // ssh.service, sshd.service or ssh.socket is enabled
    QString readFrom;         // "sshd -T", "config files", or empty when nothing could be read
    QStringList unreadable;   // config files present but not readable with these rights
    SshdSetting permitRootLogin;
    SshdSetting passwordAuthentication;
    SshdSetting permitEmptyPasswords;
    SshdSetting kbdInteractiveAuthentication;  // with UsePAM, another way to type a password
};

// `sshd -T` (the effective settings; needs root to read the host keys) when sshd is installed,
// else /etc/ssh/sshd_config and what it includes, first value wins as in sshd.
SshdFacts readSshdFacts(CommandRunner& runner, const QString& root);

// ---- cron -----------------------------------------------------------------------------------

struct CronWritableFile {
    QString path;
    QString owner;
    QString mode;        // "-rwxrwxrwx"
    QString reason;      // "writable by everyone", "owned by alice", "folder /opt/x writable by group staff" …
};

struct CronJob {
    QString source;      // "/etc/cron.d/backup", "/var/spool/cron/crontabs/alice", "/etc/cron.daily"
    int line = 0;        // 0 for a script run by run-parts
    QString schedule;    // "*/5 * * * *", "@reboot", "daily"
    QString user;        // the account it runs as
    QString command;     // the command, or the script for run-parts
    QStringList files;   // the files it runs (absolute paths found in the command)
    // Files it runs (or the crontab itself) that someone other than root and `user` can change.
    QList<CronWritableFile> writable;
};

struct CronFacts {
    QList<CronJob> jobs;
    int sourcesRead = 0;
    QStringList unreadable;  // crontabs or folders not readable with these rights (user crontabs need root)
};

CronFacts readCronFacts(const QString& root);

// ---- authorized_keys ------------------------------------------------------------------------

struct AuthorizedKey {
    QString file;         // "/home/alice/.ssh/authorized_keys"
    int line = 0;
    QString type;         // "ssh-ed25519"
    QString fingerprint;  // "SHA256:…" as ssh-keygen -l shows it
    QString comment;      // empty when the key carries none
    QStringList options;  // as written: "command=\"/usr/bin/backup\"", "from=\"10.0.0.0/8\"", "no-pty"
    QString command;      // value of command=, empty when none
    QString from;         // value of from=, empty when none
    bool lastInFile = false;   // appended last
    QDateTime firstSeen;       // when an earlier run first saw this key; invalid on the first run
    bool recentlyAdded = false;  // first seen in the last 7 days, or (first run) the last key of a file changed in the last 7 days
};

struct AuthorizedKeysFacts {
    QList<AuthorizedKey> keys;
    QStringList filesRead;
    QStringList unreadable;
    int badLines = 0;      // lines that are neither keys nor comments (sshd ignores them)
};

// The authorized_keys and authorized_keys2 files of each home. `cacheDir` keeps the keys seen
// before (fingerprints and when first seen) so keys added since are recognised; empty: none kept.
AuthorizedKeysFacts readAuthorizedKeys(const QString& root, const QStringList& homes, const QString& cacheDir,
                                       const QDateTime& now = QDateTime::currentDateTimeUtc());

// Homes of the accounts that can log in (uid 0 or a regular user, a login shell) from /etc/passwd.
QStringList loginHomes(const QString& root);

// ---- PATH -----------------------------------------------------------------------------------

struct PathWritableEntry {
    QString path;
    QString folder;       // the PATH folder it was found in
    bool isFolder = false;
    QString owner;
    QString mode;
    QString reason;       // "writable by everyone", "writable by group staff", "owned by bob"
};

struct PathFacts {
    QStringList folders;           // the folders looked at, once each
    QStringList relativeEntries;   // ".", "" or relative entries: the current folder is searched
    QList<PathWritableEntry> writable;
    int filesChecked = 0;
    bool limitReached = false;     // more than the file limit in the folders: the rest unchecked
};

// Folders of `path` (a PATH value) and the system's standard ones; folders or files in them that
// someone other than root and `user` (the uid the PATH belongs to) can write.
PathFacts findWritablePathEntries(const QString& root, const QString& path, uid_t user, int fileLimit = 50000);

} // namespace velmora
