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

namespace velmora {

// A path as raw bytes (file names need not be UTF-8), for display and for ready-to-paste commands.
// Shown: bytes that are not UTF-8 written as \xNN (control characters are left to the screen or
// the plain CLI output to escape). Quoted: one shell word that stands for exactly these bytes
// ($'…' with \xNN escapes when needed).
QString displayPath(const QByteArray& path);
QString shellQuoteBytes(const QByteArray& path);
bool isValidUtf8(const QByteArray& bytes);

// The dpkg database under a root prefix: which package owns a path (what `dpkg -S` answers, with
// /bin ↔ /usr/bin style aliases of a merged /usr), the recorded MD5 of packaged files, diversions.
class DpkgDatabase {
public:
    explicit DpkgDatabase(QString root);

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
};

struct PackagedFileChange {
    QByteArray path;
    QString package;
};

struct IntegrityFacts {
    bool databaseFound = false;
    QList<PackagedFileChange> changed;
    int recorded = 0;      // packaged files in the verified folders
    int verified = 0;      // of those, read and compared
    int unreadable = 0;    // could not be read with this user's rights
    bool timeLimitReached = false;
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
    bool limitReached = false;
    bool unreadableFolders = false;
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
};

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
    bool known = false;        // false when apt could not be asked in time
    QStringList packages;
};

} // namespace velmora
