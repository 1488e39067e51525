#include "platform/linux/IntegrityVerdicts.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
constexpr quint32 kVerdictMagic = 0x56565231;  // "VVR1"

struct Verdict {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds
    qint64 ctime = 0;
    QByteArray md5;    // hex
};

qint64 nanoseconds(const timespec& t)
{
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Verdict keyOf(const struct stat& st)
{
    return Verdict{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size), nanoseconds(st.st_mtim),
                   nanoseconds(st.st_ctim), {}};
}

bool sameKey(const Verdict& a, const Verdict& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime == b.mtime && a.ctime == b.ctime;
}

using Verdicts = QHash<QByteArray, Verdict>;

QString verdictFile(const QString& cacheDir)
{
    return cacheDir + QStringLiteral("/integrity-verdicts");
}

Verdicts readVerdicts(const QString& cacheDir, const QByteArray& root)
{
    Verdicts out;
    if (cacheDir.isEmpty())
        return out;
    QFile f(verdictFile(cacheDir));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QDataStream in(f.readAll());
    quint32 magic = 0;
    QByteArray storedRoot;
    quint32 count = 0;
    in >> magic >> storedRoot >> count;
    if (magic != kVerdictMagic || storedRoot != root)
        return out;
    out.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray path;
        Verdict v;
        in >> path >> v.device >> v.inode >> v.size >> v.mtime >> v.ctime >> v.md5;
        if (in.status() == QDataStream::Ok && v.md5.size() == 32)
            out.insert(path, v);
    }
    return out;
}

// Another process (the window and the command line) may have saved verdicts meanwhile; theirs
// are kept for files this run did not hash.
void writeVerdicts(const QString& cacheDir, const QByteArray& root, const Verdicts& ours, const QSet<QByteArray>& wanted)
{
    if (cacheDir.isEmpty() || !prepareAuditCacheDir(cacheDir))
        return;
    Verdicts merged = readVerdicts(cacheDir, root);
    for (auto it = ours.cbegin(); it != ours.cend(); ++it)
        merged.insert(it.key(), it.value());
    QSaveFile out(verdictFile(cacheDir));
    if (!out.open(QIODevice::WriteOnly))
        return;
    quint32 count = 0;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        count += wanted.contains(it.key()) ? 1 : 0;
    QDataStream s(&out);
    s << kVerdictMagic << root << count;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        if (!wanted.contains(it.key()))
            continue;
        const Verdict& v = it.value();
        s << it.key() << v.device << v.inode << v.size << v.mtime << v.ctime << v.md5;
    }
    out.commit();
}

enum class HashResult { done, unreadable, changedWhileRead, outOfTime };

// The file's digest with the key it had while read; a file written to meanwhile gets no verdict.
HashResult hashFile(const QByteArray& path, const Verdict& expected, std::chrono::steady_clock::time_point deadline, bool limited, QByteArray& digest)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return HashResult::unreadable;
    struct stat before {};
    if (fstat(fd, &before) != 0 || !sameKey(keyOf(before), expected)) {
        close(fd);
        return HashResult::changedWhileRead;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            close(fd);
            return HashResult::unreadable;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (limited && std::chrono::steady_clock::now() > deadline) {
            close(fd);
            return HashResult::outOfTime;
        }
    }
    struct stat after {};
    const bool stable = fstat(fd, &after) == 0 && sameKey(keyOf(after), expected);
    close(fd);
    if (!stable)
        return HashResult::changedWhileRead;
    digest = hash.result().toHex();
    return HashResult::done;
}

int rankOf(const QByteArray& path, mode_t mode)
{
    if (mode & (S_ISUID | S_ISGID))
        return 0;
    if (path.contains("/bin/") || path.contains("/sbin/") || path.contains("/libexec/"))
        return 1;
    return 2;
}
} // namespace

IntegrityFacts verifyPackagedFiles(const QString& rootPrefix, const QString& cacheDir, const DpkgIndex& index, const IntegrityOptions& options)
{
    IntegrityFacts facts;
    facts.databaseFound = index.exists();
    if (!facts.databaseFound)
        return facts;
    const QByteArray root = rootPrefix == u"/" ? QByteArray() : QFile::encodeName(rootPrefix);
    Verdicts verdicts = readVerdicts(cacheDir, root);
    const auto start = std::chrono::steady_clock::now();
    const bool limited = options.budget.count() > 0;
    const auto deadline = start + options.budget;

    struct Todo {
        const DpkgIndex::File* record;
        Verdict key;
        int order;
    };
    QList<Todo> todo;
    QSet<QPair<quint64, quint64>> seen;
    QSet<QByteArray> wanted;
    for (const DpkgIndex::File& record : index.files()) {
        if (!std::any_of(options.prefixes.begin(), options.prefixes.end(), [&](const QByteArray& p) { return record.path.startsWith(p); }))
            continue;
        struct stat st {};
        if (stat((root + record.path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // missing files are the administrator's choice (path-exclude), not a change
        // A merged /usr lists one file under two names; it is verified once.
        const QPair<quint64, quint64> identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        ++facts.recorded;
        wanted << record.path;
        const Verdict key = keyOf(st);
        const auto it = verdicts.constFind(record.path);
        if (it != verdicts.cend() && sameKey(*it, key)) {
            ++facts.reused;
            ++facts.verified;
            if (it->md5 != record.md5)
                facts.changed << PackagedFileChange{record.path, index.packageName(record.package)};
            continue;
        }
        const bool outdated = it != verdicts.cend();
        facts.changedSinceVerdict += outdated ? 1 : 0;
        todo << Todo{&record, key, (outdated ? 0 : 4) + rankOf(record.path, st.st_mode)};
    }
    std::stable_sort(todo.begin(), todo.end(), [](const Todo& a, const Todo& b) { return a.order < b.order; });

    Verdicts fresh;
    auto lastSave = std::chrono::steady_clock::now();
    auto lastProgress = lastSave;
    for (const Todo& t : todo) {
        if (options.stop && options.stop()) {
            facts.stopped = true;
            break;
        }
        if (limited && std::chrono::steady_clock::now() > deadline) {
            facts.timeLimitReached = true;
            break;
        }
        QByteArray digest;
        const HashResult r = hashFile(root + t.record->path, t.key, deadline, limited, digest);
        if (r == HashResult::outOfTime) {
            facts.timeLimitReached = true;
            break;
        }
        if (r == HashResult::unreadable) {
            ++facts.unreadable;
            continue;
        }
        if (r == HashResult::changedWhileRead)
            continue;  // being replaced right now (an upgrade): the next run verifies the new file
        ++facts.hashed;
        ++facts.verified;
        Verdict v = t.key;
        v.md5 = digest;
        fresh.insert(t.record->path, v);
        verdicts.insert(t.record->path, v);
        if (digest != t.record->md5)
            facts.changed << PackagedFileChange{t.record->path, index.packageName(t.record->package)};
        const auto now = std::chrono::steady_clock::now();
        if (options.progress && now - lastProgress > std::chrono::milliseconds(250)) {
            lastProgress = now;
            options.progress(facts);
        }
        if (now - lastSave > options.saveEvery) {
            writeVerdicts(cacheDir, root, fresh, wanted);
            lastSave = now;
        }
    }
    if (!fresh.isEmpty())
        writeVerdicts(cacheDir, root, fresh, wanted);
    if (options.progress)
        options.progress(facts);
    return facts;
}

} // namespace velmora
