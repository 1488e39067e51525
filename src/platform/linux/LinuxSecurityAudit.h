#pragma once

// What a Linux auditor looks at, as plain records: the package database's view of files, the
// kernel's module, MAC and lockdown state, sockets from /proc/net, USB interfaces, keys by their
// content. LinuxSecurityFacts fills them; the Linux protection checks judge them.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace velmora {

// A path as raw bytes (file names need not be UTF-8), for display and for ready-to-paste commands.
// Shown: bytes that are not UTF-8 written as \xNN (control characters are left to the screen or
// the plain CLI output to escape). Quoted: one shell word that stands for exactly these bytes
// ($'…' with \xNN escapes when needed).
QString displayPath(const QByteArray& path);
QString shellQuoteBytes(const QByteArray& path);
bool isValidUtf8(const QByteArray& bytes);

// A file mode as `ls -l` prints it ("-rwsr-xr-x", "drwxrwxrwt").
QString modeString(mode_t mode);

// Where the audit keeps what it learned between runs (file verdicts, the dpkg index, apt's last
// answer): $XDG_CACHE_HOME/velmora or ~/.cache/velmora; for root always root's own home, so a
// root run never trusts or writes a user's files. Under a fixture root: <root><home>/.cache/velmora.
QString defaultAuditCacheDir(const QString& root, const QString& home);
// Makes the folder (mode 0700) when missing; false when it cannot be written or is not ours alone.
bool prepareAuditCacheDir(const QString& dir);
// Whether a cache file may be believed: it and its folder are ours and nobody else can write them.
bool auditCacheFileTrusted(const QString& file);

// The dpkg database under a root prefix: which package owns a path (what `dpkg -S` answers, with
// /bin ↔ /usr/bin style aliases of a merged /usr), the recorded MD5 of packaged files, diversions.
// Answers from the shared DpkgIndex (one read of the database per run, kept in `cacheDir`).
class DpkgDatabase {
public:
    explicit DpkgDatabase(QString root, QString cacheDir = {});

    bool exists() const;
    // Owner of each asked path that a package lists; unowned paths are left out.
    QHash<QByteArray, QString> owners(const QList<QByteArray>& paths) const;
    // Packaged files (absolute paths) whose path starts with one of `prefixes`, with the MD5 hex
    // digest and package dpkg recorded; diverted files left out.
    struct Record {
        QByteArray path;
        QByteArray md5;
        QString package;
    };
    QList<Record> recordedDigests(const QList<QByteArray>& prefixes) const;
    QSet<QByteArray> divertedPaths() const;

    // The other spelling of a path on a merged /usr ("/bin/x" ↔ "/usr/bin/x"); empty when none.
    static QByteArray usrMergeAlias(const QByteArray& path);

private:
    QString m_root;
    QString m_cacheDir;
};

struct PackagedFileChange {
    QByteArray path;
    QString package;
};

struct IntegrityFacts {
    bool databaseFound = false;
    QList<PackagedFileChange> changed;
    int recorded = 0;      // packaged files in the verified folders (M of "checked N of M")
    int verified = 0;      // of those, with a current verdict: hashed now or unchanged since hashed (N)
    int unreadable = 0;    // could not be read with this user's rights
    bool timeLimitReached = false;
    int reused = 0;        // verdicts kept from earlier runs: the file's device, inode, size, mtime and ctime are as when hashed
    int hashed = 0;        // files hashed by this run
    int changedSinceVerdict = 0;  // files whose verdict was outdated (they were hashed first)
    bool stopped = false;  // the caller asked the pass to stop
    // Files still to verify; anything above 0 (or unreadable files) makes the result partial.
    int remaining() const { return recorded - verified - unreadable; }
    bool complete() const { return databaseFound && remaining() == 0 && unreadable == 0; }
};

struct AptTrustIssue {
    QString file;
    QString line;
};

struct MacFrameworkFacts {
    QString lsmList;    // /sys/kernel/security/lsm, empty when unreadable
    QString framework;  // "AppArmor", "SELinux" or empty
    QString mode;       // "enforcing", "permissive", "disabled" or empty when unknown
};

struct KernelModuleFacts {
    QString name;
    QString file;     // the module file, empty when not found
    QString package;  // owning package (for DKMS: the package of its source), empty when none
    bool isSigned = false;
    bool dkms = false;
};

struct DkmsModule {
    QString name;
    QString version;
    QString path;
};

struct LaunchItemFacts {
    QString path;
    QString kind;      // "system unit", "user unit", "autostart entry"
    bool disabled = false;
    QString program;   // the file it runs, empty when not found
    bool programUserWritable = false;
    bool packaged = false;
};

struct SetIDFile {
    QByteArray path;
    bool setUid = false;
    bool setGid = false;
    QString owner;
    QString mode;
    QString package;   // empty when no package owns it
    bool changed = false;
};

struct SetIDScan {
    QList<SetIDFile> files;
    qint64 visited = 0;
    bool limitReached = false;       // entry or time limit: the search is partial
    bool unreadableFolders = false;
    bool entryLimitReached = false;
    bool timeLimitReached = false;
    qint64 foldersRead = 0;          // folders read to the end
    qint64 foldersUnreadable = 0;    // folders this user may not list (rights)
    qint64 foldersLeft = 0;          // queued or partly read when a limit stopped the search
    qint64 otherFilesystems = 0;     // mount points below a place, not entered (find -xdev)
    QStringList places;              // the places searched, as the user sees them
    bool complete() const { return !limitReached && foldersUnreadable == 0; }
};

struct SocketListener {
    QString address;   // as shown: "0.0.0.0", "::", "127.0.0.1", "[::1]" …
    QString port;
    bool loopback = false;
    bool allInterfaces = false;
    QString user;      // owner account, or the uid as text
    QString pid;       // empty when the socket's process cannot be seen
    QString program;
    QString executable;
    QString package;
    int uid = -1;           // the socket's owner; 0 is root
    // For an interpreter (python3, node, perl, ruby, php, java …): its short name, what it runs
    // ("/srv/app.py", "-m http.server", "-jar /opt/x.jar", "-c …") and the package of that file.
    QString interpreter;
    QString script;
    QString scriptPackage;
    QStringList arguments;  // the command line, empty when unreadable

    bool processVisible() const { return !pid.isEmpty(); }
    bool ownedByRoot() const { return uid == 0; }
    // Installed by a package, and for an interpreter the script it runs as well.
    bool packaged() const { return !package.isEmpty() && (interpreter.isEmpty() || !scriptPackage.isEmpty()); }
};

// The short name of an interpreter ("python3", "node", "java" …) when `executable` is one; empty
// otherwise.
QString interpreterName(const QString& executable);

struct UsbDeviceFacts {
    QString name;
    QString vendorID;
    QString productID;
    QString manufacturer;
    bool removable = true;
    bool keyboard = false;
    bool storage = false;
    bool network = false;
};

struct KeyFileFacts {
    QByteArray path;
    QString kind;       // "Private Key" (PEM), "SSH Private Key", "PKCS#12 Key Bundle"
    QString mode;       // "-rw-------"
    QString owner;
    bool readableByOthers = false;
};

struct DownloadFacts {
    QByteArray path;
    QString origin;
    bool executableType = false;  // ELF, AppImage, .sh, .run, .deb
    bool executeBit = false;
};

struct ScannerFacts {
    bool installed = false;
    std::optional<QDateTime> signaturesUpdated;
};

struct SecurityUpdates {
    bool known = false;        // false when apt could not be asked in time and never answered before
    QStringList packages;
    QDateTime answeredAt;      // when apt gave this answer (UTC)
    bool fromCache = false;    // the stored answer; the package database and lists are unchanged since
    bool stale = false;        // the last known answer: apt did not answer now and something changed since
    bool refreshing = false;   // a fresh answer is being worked out in the background
};

} // namespace velmora
