#pragma once

// One index of the dpkg database per process and database state: which package owns a path and
// the MD5 dpkg recorded for each packaged file. Reading all of /var/lib/dpkg/info costs thousands
// of opens, so the index is kept on disk in the audit cache and rebuilt only when the database
// changed (the mtimes of info/, status and diversions), and shared by every check of a run.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

class DpkgIndex {
public:
    struct File {
        QByteArray path;  // absolute, as dpkg lists it ("/usr/bin/xxd")
        QByteArray md5;   // hex digest dpkg recorded
        int package = 0;  // index into packageNames()
    };

    // The index of the database under `root` ("" or "/" for this machine). `cacheDir` empty:
    // nothing read from or written to disk. Safe to call from several threads.
    static std::shared_ptr<const DpkgIndex> load(const QString& root, const QString& cacheDir);
    // Forgets the in-process copies (tests that change a fixture database between reads).
    static void forgetLoaded();

    bool exists() const { return m_exists; }
    // Owning package of a path, trying the other spelling of a merged /usr; empty when unowned.
    // A folder that several packages share answers the first one dpkg listed.
    QString packageOf(const QByteArray& path) const;
    const QString& packageName(int index) const { return m_packages.at(index); }
    // Packaged files with a recorded digest, diverted files left out, in package-name order.
    const QList<File>& files() const { return m_files; }
    const QSet<QByteArray>& divertedPaths() const { return m_diverted; }

    // How this copy was made: read from the audit cache, or built from that many info files.
    bool fromCache() const { return m_fromCache; }
    int infoFilesRead() const { return m_infoFilesRead; }

private:
    static std::shared_ptr<DpkgIndex> build(const QString& root);
    static std::shared_ptr<DpkgIndex> readCache(const QString& file, const QByteArray& key);
    void writeCache(const QString& file, const QByteArray& key) const;

    bool m_exists = false;
    bool m_fromCache = false;
    int m_infoFilesRead = 0;
    QStringList m_packages;
    QHash<QByteArray, int> m_owner;
    QList<File> m_files;
    QSet<QByteArray> m_diverted;
};

} // namespace velmora
