#include "platform/linux/DpkgIndex.h"

#include "platform/linux/LinuxSecurityAudit.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace velmora {

namespace {
constexpr quint32 kCacheMagic = 0x56445031;  // "VDP1"

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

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

QString normalRoot(const QString& root)
{
    return root == u"/" ? QString() : root;
}

struct Loaded {
    QByteArray key;
    std::shared_ptr<const DpkgIndex> index;
};
QMutex loadedMutex;
std::map<QString, Loaded> loaded;  // by root
} // namespace

void DpkgIndex::forgetLoaded()
{
    QMutexLocker lock(&loadedMutex);
    loaded.clear();
}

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

QString DpkgIndex::packageOf(const QByteArray& path) const
{
    auto it = m_owner.constFind(path);
    if (it == m_owner.cend()) {
        const QByteArray alias = DpkgDatabase::usrMergeAlias(path);
        if (alias.isEmpty())
            return {};
        it = m_owner.constFind(alias);
        if (it == m_owner.cend())
            return {};
    }
    return m_packages.at(*it);
}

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
    for (qsizetype i = 0; i + 2 < diversions.size(); i += 3) {
        index->m_diverted << diversions[i];
        const QByteArray alias = DpkgDatabase::usrMergeAlias(diversions[i]);
        if (!alias.isEmpty())
            index->m_diverted << alias;
    }
    QStringList names = dir.entryList({QStringLiteral("*.list"), QStringLiteral("*.md5sums")}, QDir::Files, QDir::Name);
    QHash<QString, int> packageIndex;
    auto packageOfFile = [&](const QString& fileName) {
        // "libc6:amd64.list" → "libc6"
        const QString name = fileName.section(u'.', 0, -2).section(u':', 0, 0);
        auto it = packageIndex.constFind(name);
        if (it != packageIndex.cend())
            return *it;
        index->m_packages << name;
        return *packageIndex.insert(name, static_cast<int>(index->m_packages.size() - 1));
    };
    index->m_owner.reserve(200000);
    for (const QString& name : names) {
        const QByteArray text = readFile(info + u'/' + name);
        ++index->m_infoFilesRead;
        const int package = packageOfFile(name);
        const bool digests = name.endsWith(QStringLiteral(".md5sums"));
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            const QByteArrayView line(text.constData() + start, end - start);
            start = end + 1;
            if (!digests) {
                if (line.startsWith('/') && !index->m_owner.contains(line.toByteArray()))
                    index->m_owner.insert(line.toByteArray(), package);
                continue;
            }
            // "d41d8cd98f00b204e9800998ecf8427e  usr/bin/true"
            if (line.size() < 35 || line[32] != ' ')
                continue;
            const QByteArray path = '/' + line.sliced(34).toByteArray();
            if (index->m_diverted.contains(path))
                continue;
            index->m_files << File{path, line.first(32).toByteArray(), package};
        }
    }
    return index;
}

std::shared_ptr<DpkgIndex> DpkgIndex::readCache(const QString& file, const QByteArray& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = f.readAll();
    QDataStream in(bytes);
    quint32 magic = 0;
    QByteArray storedKey;
    in >> magic >> storedKey;
    if (magic != kCacheMagic || storedKey != key)
        return nullptr;
    auto index = std::make_shared<DpkgIndex>();
    index->m_exists = true;
    index->m_fromCache = true;
    quint32 count = 0;
    in >> index->m_packages;
    in >> count;
    index->m_owner.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray path;
        qint32 package = 0;
        in >> path >> package;
        index->m_owner.insert(path, package);
    }
    in >> count;
    index->m_files.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        File record;
        qint32 package = 0;
        in >> record.path >> record.md5 >> package;
        record.package = package;
        index->m_files << record;
    }
    in >> index->m_diverted;
    // A cut or foreign file is rebuilt rather than half trusted.
    const auto packages = index->m_packages.size();
    const bool sane = in.status() == QDataStream::Ok
                   && std::all_of(index->m_files.cbegin(), index->m_files.cend(), [&](const File& r) { return r.package >= 0 && r.package < packages; })
                   && std::all_of(index->m_owner.cbegin(), index->m_owner.cend(), [&](int p) { return p >= 0 && p < packages; });
    return sane ? index : nullptr;
}

void DpkgIndex::writeCache(const QString& file, const QByteArray& key) const
{
    if (!prepareAuditCacheDir(QFileInfo(file).path()))
        return;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    QDataStream s(&out);
    s << kCacheMagic << key << m_packages << static_cast<quint32>(m_owner.size());
    for (auto it = m_owner.cbegin(); it != m_owner.cend(); ++it)
        s << it.key() << static_cast<qint32>(it.value());
    s << static_cast<quint32>(m_files.size());
    for (const File& r : m_files)
        s << r.path << r.md5 << static_cast<qint32>(r.package);
    s << m_diverted;
    out.commit();
}

} // namespace velmora
