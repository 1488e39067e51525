#pragma once

// One index of the dpkg database per process and database state: which package owns a path and
// the MD5 dpkg recorded for each packaged file. Reading all of /var/lib/dpkg/info costs thousands
// of opens, so the index is kept on disk in the audit cache and rebuilt only when the database
// changed (the mtimes of info/, status and diversions), and shared by every check of a run. It is
// one flat block (sorted paths, offsets, digests), so a later process uses the cached file as it
// is read, without building a hash of a hundred thousand paths.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora {

class DpkgIndex {
public:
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

    // Packaged files with a recorded digest (diverted files left out), in package-name order:
    // absolute path ("/usr/bin/xxd"), hex MD5, package index.
    int fileCount() const { return static_cast<int>(m_fileCount); }
    QByteArrayView filePath(int i) const { return QByteArrayView(m_strings + m_fileOffsets[i]); }
    QByteArrayView fileMd5(int i) const { return QByteArrayView(m_fileMd5 + 32 * static_cast<qsizetype>(i), 32); }
    int filePackage(int i) const { return static_cast<int>(m_filePackages[i]); }
    const QSet<QByteArray>& divertedPaths() const { return m_diverted; }

    // How this copy was made: read from the audit cache, or built from that many info files.
    bool fromCache() const { return m_fromCache; }
    int infoFilesRead() const { return m_infoFilesRead; }

private:
    static std::shared_ptr<DpkgIndex> build(const QString& root);
    static std::shared_ptr<DpkgIndex> readCache(const QString& file, const QByteArray& key);
    void writeCache(const QString& file, const QByteArray& key) const;
    bool attach();  // points the arrays into m_block; false when it is malformed
    int ownerIndex(QByteArrayView path) const;

    bool m_exists = false;
    bool m_fromCache = false;
    int m_infoFilesRead = 0;
    QStringList m_packages;
    QSet<QByteArray> m_diverted;
    // The flat block: counts, then owner offsets and packages (paths sorted), file offsets,
    // packages and digests, then the NUL-terminated paths.
    QByteArray m_block;
    quint32 m_ownerCount = 0;
    quint32 m_fileCount = 0;
    const quint32* m_ownerOffsets = nullptr;
    const quint32* m_ownerPackages = nullptr;
    const quint32* m_fileOffsets = nullptr;
    const quint32* m_filePackages = nullptr;
    const char* m_fileMd5 = nullptr;
    const char* m_strings = nullptr;
    quint32 m_stringsSize = 0;
};

} // namespace velmora
