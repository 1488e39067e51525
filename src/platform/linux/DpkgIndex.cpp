/*
 * Builds, and keeps for reuse, a compact lookup of which dpkg package owns a path and the md5
 * digests of packaged files, all read under a root prefix. load tries three sources in order: an
 * in-process map by root, then a cache file, then a fresh build from /var/lib/dpkg/info. A key
 * made from the root and the mtimes and sizes of info, status and diversions decides whether a
 * stored index is still current. build packs sorted owner paths, file entries, digests and a
 * string table into one byte block, and attach must then set the pointers into that block before
 * any lookup.
 */
#include "platform/linux/DpkgIndex.h"

#include "platform/linux/LinuxSecurityAudit.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <vector>
#include <sys/stat.h>

namespace velmora {

namespace {
constexpr quint32 kCacheMagic = 0x56445032;  // "VDP2"

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Gives "seconds.nanoseconds/size", for example "1000.250/42", or "-" when stat fails, so a
// missing file still yields a stable part of the key.
QByteArray mtimeOf(const QString& path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return "-";
    return QByteArray::number(static_cast<qint64>(st.st_mtim.tv_sec)) + '.' + QByteArray::number(static_cast<qint64>(st.st_mtim.tv_nsec)) + '/'
         + QByteArray::number(static_cast<qint64>(st.st_size));
}

// What the database looked like: any install, removal or upgrade rewrites status and renames
// files into info/.
QByteArray databaseKey(const QString& root)
{
    const QString base = root + QStringLiteral("/var/lib/dpkg/");
    return QFile::encodeName(root) + '|' + mtimeOf(base + QStringLiteral("info")) + '|' + mtimeOf(base + QStringLiteral("status")) + '|'
         + mtimeOf(base + QStringLiteral("diversions"));
}

// Maps "/" to empty so that "/" and "" share one entry in `loaded` and built paths start with a
// single slash.
QString normalRoot(const QString& root)
{
    return root == u"/" ? QString() : root;
}

// Pairs an index with the database key it was built for; load replaces the entry as soon as the
// key differs.
struct Loaded {
    QByteArray key;
    std::shared_ptr<const DpkgIndex> index;
};
QMutex loadedMutex;
std::map<QString, Loaded> loaded;  // by root
} // namespace

// Only empties the in-process map; indexes already handed out stay alive through their
// shared_ptrs.
void DpkgIndex::forgetLoaded()
{
    QMutexLocker lock(&loadedMutex);
    loaded.clear();
}

// The lock is held through the cache read and the build, so a second caller waits and then gets
// the stored entry if the key still matches. A database without an info folder is remembered in
// memory but never written to the cache file.
std::shared_ptr<const DpkgIndex> DpkgIndex::load(const QString& rootPrefix, const QString& cacheDir)
{
    const QString root = normalRoot(rootPrefix);
    const QByteArray key = databaseKey(root);
    // One build at a time: two checks asking at once share the first one's work.
    QMutexLocker lock(&loadedMutex);
    const auto it = loaded.find(root);
    if (it != loaded.end() && it->second.key == key)
        return it->second.index;
    std::shared_ptr<DpkgIndex> index;
    const QString cacheFile = cacheDir.isEmpty() ? QString() : cacheDir + QStringLiteral("/dpkg-index");
    if (!cacheFile.isEmpty())
        index = readCache(cacheFile, key);
    if (!index) {
        index = build(root);
        if (index->m_exists && !cacheFile.isEmpty())
            index->writeCache(cacheFile, key);
    }
    loaded[root] = Loaded{key, index};
    return index;
}

// Lower-bound binary search over owner paths sorted bytewise; each entry is read up to its NUL.
// With owners "/bin/a" and "/bin/c", "/bin/b" ends at lo 1, which does not match, so the result is
// -1.
int DpkgIndex::ownerIndex(QByteArrayView path) const
{
    quint32 lo = 0;
    quint32 hi = m_ownerCount;
    while (lo < hi) {
        const quint32 mid = lo + (hi - lo) / 2;
        const QByteArrayView here(m_strings + m_ownerOffsets[mid]);
        if (here < path)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_ownerCount && QByteArrayView(m_strings + m_ownerOffsets[lo]) == path ? static_cast<int>(lo) : -1;
}

// Falls back to the usrMergeAlias form of the path when the path itself has no owner; returns an
// empty string when neither form is listed.
QString DpkgIndex::packageOf(const QByteArray& path) const
{
    int i = ownerIndex(path);
    if (i < 0) {
        const QByteArray alias = DpkgDatabase::usrMergeAlias(path);
        if (alias.isEmpty())
            return {};
        i = ownerIndex(alias);
        if (i < 0)
            return {};
    }
    return m_packages.at(static_cast<qsizetype>(m_ownerPackages[i]));
}

// The block holds three counts, then owner offsets, owner package numbers, file offsets, file
// package numbers, 32 md5 bytes per file, and the strings. For 2 owners, 1 file and 20 string
// bytes, that is 12+16+8+32+20 = 88 bytes. m_packages must already be filled, because the package
// numbers are checked against it.
bool DpkgIndex::attach()
{
    const qsizetype size = m_block.size();
    if (size < 12)
        return false;
    const auto* words = reinterpret_cast<const quint32*>(m_block.constData());
    m_ownerCount = words[0];
    m_fileCount = words[1];
    m_stringsSize = words[2];
    const qsizetype expected = 12 + 8 * static_cast<qsizetype>(m_ownerCount) + 8 * static_cast<qsizetype>(m_fileCount)
                             + 32 * static_cast<qsizetype>(m_fileCount) + m_stringsSize;
    if (expected != size || m_stringsSize == 0)
        return false;
    m_ownerOffsets = words + 3;
    m_ownerPackages = m_ownerOffsets + m_ownerCount;
    m_fileOffsets = m_ownerPackages + m_ownerCount;
    m_filePackages = m_fileOffsets + m_fileCount;
    m_fileMd5 = reinterpret_cast<const char*>(m_filePackages + m_fileCount);
    m_strings = m_fileMd5 + 32 * static_cast<qsizetype>(m_fileCount);
    // Every offset inside the text and every string ended: a cut or foreign file is rebuilt.
    if (m_strings[m_stringsSize - 1] != '\0')
        return false;
    const auto packages = static_cast<quint32>(m_packages.size());
    for (quint32 i = 0; i < m_ownerCount; ++i) {
        if (m_ownerOffsets[i] >= m_stringsSize || m_ownerPackages[i] >= packages)
            return false;
    }
    for (quint32 i = 0; i < m_fileCount; ++i) {
        if (m_fileOffsets[i] >= m_stringsSize || m_filePackages[i] >= packages)
            return false;
    }
    return true;
}

// With no info folder, the result stays m_exists false and has no block attached.
std::shared_ptr<DpkgIndex> DpkgIndex::build(const QString& root)
{
    auto index = std::make_shared<DpkgIndex>();
    const QString info = root + QStringLiteral("/var/lib/dpkg/info");
    QDir dir(info);
    if (!dir.exists())
        return index;
    index->m_exists = true;
    // Triples of lines: the original path, where it was moved, the diverting package.
    const QList<QByteArray> diversions = readFile(root + QStringLiteral("/var/lib/dpkg/diversions")).split('\n');
    // Only full triples are used. A trailing empty or partial group, such as the element after a
    // final newline, is skipped: with 7 elements, i takes the values 0 and 3.
    for (qsizetype i = 0; i + 2 < diversions.size(); i += 3) {
        index->m_diverted << diversions[i];
        const QByteArray alias = DpkgDatabase::usrMergeAlias(diversions[i]);
        if (!alias.isEmpty())
            index->m_diverted << alias;
    }
    // Files are read in name order, so package numbers follow the first info file of each package,
    // and "first listed" below means the first by file name.
    const QStringList names = dir.entryList({QStringLiteral("*.list"), QStringLiteral("*.md5sums")}, QDir::Files, QDir::Name);
    QHash<QString, quint32> packageIndex;
    // section(u'.', 0, -2) drops only the last extension, and the ':' cut drops the architecture.
    auto packageOfFile = [&](const QString& fileName) {
        // "libc6:amd64.list" → "libc6"
        const QString name = fileName.section(u'.', 0, -2).section(u':', 0, 0);
        auto it = packageIndex.constFind(name);
        if (it != packageIndex.cend())
            return *it;
        index->m_packages << name;
        return *packageIndex.insert(name, static_cast<quint32>(index->m_packages.size() - 1));
    };
    struct Owner {
        QByteArray path;
        quint32 package;
    };
    struct Digest {
        QByteArray path;
        QByteArray md5;
        quint32 package;
    };
    std::vector<Owner> owners;
    std::vector<Digest> files;
    owners.reserve(200000);
    for (const QString& name : names) {
        const QByteArray text = readFile(info + u'/' + name);
        ++index->m_infoFilesRead;
        const quint32 package = packageOfFile(name);
        const bool digests = name.endsWith(QStringLiteral(".md5sums"));
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            const QByteArrayView line(text.constData() + start, end - start);
            start = end + 1;
            // A NUL inside a path would cut its entry short in the NUL-ended string table.
            if (line.contains('\0'))
                continue;
            if (!digests) {
                // Only absolute entries are kept; folders listed in .list files are owners too.
                if (line.startsWith('/'))
                    owners.push_back(Owner{line.toByteArray(), package});
                continue;
            }
            // "d41d8cd98f00b204e9800998ecf8427e  usr/bin/true"
            if (line.size() < 35 || line[32] != ' ')
                continue;
            // md5sums paths are relative and start after the 32 digits and two spaces; a length of
            // at least 35 rules out an empty path. Diverted paths are skipped because their digest
            // would describe a file moved elsewhere.
            const QByteArray path = '/' + line.sliced(34).toByteArray();
            if (index->m_diverted.contains(path))
                continue;
            files.push_back(Digest{path, line.first(32).toByteArray(), package});
        }
    }
    // Sorted for binary search; of several packages listing a path the first listed stays.
    std::stable_sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) { return a.path < b.path; });
    // unique keeps the first of each run of equal paths, and the stable sort keeps that the
    // earliest read.
    owners.erase(std::unique(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) { return a.path == b.path; }), owners.end());

    QByteArray strings;
    std::vector<quint32> ownerOffsets;
    ownerOffsets.reserve(owners.size());
    for (const Owner& o : owners) {
        ownerOffsets.push_back(static_cast<quint32>(strings.size()));
        strings += o.path;
        strings += '\0';
    }
    std::vector<quint32> fileOffsets;
    fileOffsets.reserve(files.size());
    // Reusing the owner text keeps each path stored once when it is in both a .list and an
    // .md5sums file.
    for (const Digest& f : files) {
        // A listed file shares its owner entry's text.
        const auto it = std::lower_bound(owners.begin(), owners.end(), f.path, [](const Owner& o, const QByteArray& p) { return o.path < p; });
        if (it != owners.end() && it->path == f.path) {
            fileOffsets.push_back(ownerOffsets[static_cast<std::size_t>(it - owners.begin())]);
        } else {
            fileOffsets.push_back(static_cast<quint32>(strings.size()));
            strings += f.path;
            strings += '\0';
        }
    }
    // A single NUL keeps m_stringsSize above zero, so attach also accepts an empty database.
    if (strings.isEmpty())
        strings += '\0';
    QByteArray& block = index->m_block;
    auto word = [&](quint32 v) { block.append(reinterpret_cast<const char*>(&v), sizeof v); };
    word(static_cast<quint32>(owners.size()));
    word(static_cast<quint32>(files.size()));
    word(static_cast<quint32>(strings.size()));
    for (quint32 v : ownerOffsets)
        word(v);
    for (const Owner& o : owners)
        word(o.package);
    for (quint32 v : fileOffsets)
        word(v);
    for (const Digest& f : files)
        word(f.package);
    for (const Digest& f : files)
        block += f.md5.leftJustified(32, '0', true);
    block += strings;
    index->attach();
    return index;
}

// A cache with a different header word or key returns null, and load then rebuilds. m_packages is
// read before attach, as attach requires.
std::shared_ptr<DpkgIndex> DpkgIndex::readCache(const QString& file, const QByteArray& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&f);
    quint32 magic = 0;
    QByteArray storedKey;
    in >> magic >> storedKey;
    if (magic != kCacheMagic || storedKey != key)
        return nullptr;
    auto index = std::make_shared<DpkgIndex>();
    index->m_exists = true;
    index->m_fromCache = true;
    in >> index->m_packages >> index->m_diverted >> index->m_block;
    if (in.status() != QDataStream::Ok || !index->attach())
        return nullptr;
    return index;
}

void DpkgIndex::writeCache(const QString& file, const QByteArray& key) const
{
    if (!prepareAuditCacheDir(QFileInfo(file).path()))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees a half-written cache; any failure just leaves no cache.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    QDataStream s(&out);
    s << kCacheMagic << key << m_packages << m_diverted << m_block;
    out.commit();
}

} // namespace velmora
