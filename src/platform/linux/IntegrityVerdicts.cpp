/*
 * Hashes packaged files and compares them with the MD5 digests held in a DpkgIndex, keeping each
 * digest in a verdict cache keyed by (device, inode) so later runs skip files whose size, mtime
 * and ctime are unchanged. verifyPackagedFiles stats every indexed path under the chosen prefixes
 * and folds paths naming the same inode into one entry. Entries with a still-matching verdict are
 * compared at once; the rest are ranked and read by hashFile until a stop request or the deadline.
 * New digests go through writeVerdicts, which merges them into the cache file's current contents,
 * both now and then during the pass and once at its end.
 */
#include "platform/linux/IntegrityVerdicts.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {
// Written first in the cache file; readVerdicts ignores a file that starts with any other value.
constexpr quint32 kVerdictMagic = 0x56565232;  // "VVR2"

// A file's identity and, once hashed, its digest. Keyed by (device, inode): a new file in that
// place has a new ctime at least, so an old verdict can never be taken for it.
struct Verdict {
    qint64 size = 0;
    qint64 mtime = 0;  // nanoseconds
    qint64 ctime = 0;
    // Hex digest as exactly 32 characters with no terminator; sameKey ignores it, so it only
    // matters once the key already matched.
    char md5[32] = {};
};
using Identity = QPair<quint64, quint64>;
using Verdicts = QHash<Identity, Verdict>;

// One count so that sub-second changes still differ, e.g. 1 s and 500 ns gives 1000000500.
qint64 nanoseconds(const timespec& t)
{
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Identity identityOf(const struct stat& st)
{
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// Fills only the identity fields; the digest stays zeroed until a hash is copied in.
Verdict keyOf(const struct stat& st)
{
    Verdict v;
    v.size = static_cast<qint64>(st.st_size);
    v.mtime = nanoseconds(st.st_mtim);
    v.ctime = nanoseconds(st.st_ctim);
    return v;
}

bool sameKey(const Verdict& a, const Verdict& b)
{
    return a.size == b.size && a.mtime == b.mtime && a.ctime == b.ctime;
}

QString verdictFile(const QString& cacheDir)
{
    return cacheDir + QStringLiteral("/integrity-verdicts");
}

// Stored and loaded as raw bytes with memcpy, so the records blob must be a whole multiple of
// sizeof(Record), padding included.
struct Record {
    quint64 device;
    quint64 inode;
    Verdict verdict;
};

// Returns an empty map on an empty cacheDir, an untrusted or unopenable file, a wrong magic, a
// stream error or a misaligned blob.
Verdicts readVerdicts(const QString& cacheDir, const QByteArray& root)
{
    Verdicts out;
    if (cacheDir.isEmpty())
        return out;
    // Verdicts decide what is called intact: only a file nobody else could have written.
    QFile f(verdictFile(cacheDir));
    if (!auditCacheFileTrusted(f.fileName()) || !f.open(QIODevice::ReadOnly))
        return out;
    QDataStream in(&f);
    quint32 magic = 0;
    QByteArray storedRoot;
    QByteArray records;
    in >> magic >> storedRoot >> records;
    // Verdicts saved for another root are discarded as a whole, so checking a mounted tree never
    // reuses this machine's verdicts.
    if (magic != kVerdictMagic || storedRoot != root || in.status() != QDataStream::Ok || records.size() % sizeof(Record) != 0)
        return out;
    const qsizetype count = records.size() / static_cast<qsizetype>(sizeof(Record));
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Record r;
        // Copies into a local Record instead of casting into the byte array, so the stored bytes
        // need no alignment.
        std::memcpy(&r, records.constData() + i * static_cast<qsizetype>(sizeof(Record)), sizeof r);
        out.insert({r.device, r.inode}, r.verdict);
    }
    return out;
}

// Another process (the window and the command line) may have saved verdicts meanwhile; theirs
// are kept for files this run did not hash. Only files still packaged are written.
void writeVerdicts(const QString& cacheDir, const QByteArray& root, const Verdicts& ours, const QSet<Identity>& wanted)
{
    if (cacheDir.isEmpty() || !prepareAuditCacheDir(cacheDir))
        return;
    // Reading again just before writing keeps verdicts another process saved after this run began.
    Verdicts merged = readVerdicts(cacheDir, root);
    // For the same identity, this run's digest replaces the stored one.
    for (auto it = ours.cbegin(); it != ours.cend(); ++it)
        merged.insert(it.key(), it.value());
    QByteArray records;
    records.reserve(merged.size() * static_cast<qsizetype>(sizeof(Record)));
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        // Identities this pass did not find under its prefixes are dropped, so verdicts of removed
        // or replaced files do not pile up.
        if (!wanted.contains(it.key()))
            continue;
        const Record r{it.key().first, it.key().second, it.value()};
        records.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile out(verdictFile(cacheDir));
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream s(&out);
    s << kVerdictMagic << root << records;
    out.commit();
}

enum class HashResult { done, unreadable, changedWhileRead, outOfTime };

// The file's digest with the identity it had while read; a file written to meanwhile gets no verdict.
HashResult hashFile(const QByteArray& path, const Verdict& expected, std::chrono::steady_clock::time_point deadline, bool limited, QByteArray& digest)
{
    // O_NONBLOCK keeps open from hanging if a FIFO or device now sits at the path; O_NOCTTY keeps
    // a terminal from becoming the controlling one.
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return HashResult::unreadable;
    struct stat before {};
    // Compared with the key from the earlier stat: a mismatch means the file was replaced or
    // written between listing and opening.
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
        // The deadline is checked after each 1 MiB chunk, so a large file can be dropped halfway
        // through, and its partial digest is discarded.
        if (limited && std::chrono::steady_clock::now() > deadline) {
            close(fd);
            return HashResult::outOfTime;
        }
    }
    struct stat after {};
    // A write during the read moves mtime or ctime, so the digest might mix old and new contents
    // and is thrown away.
    const bool stable = fstat(fd, &after) == 0 && sameKey(keyOf(after), expected);
    close(fd);
    if (!stable)
        return HashResult::changedWhileRead;
    digest = hash.result().toHex();
    return HashResult::done;
}

// 0 for set-user-ID or set-group-ID files, 1 for paths containing /bin/, /sbin/ or /libexec/, else
// 2; e.g. /usr/lib/libz.so.1 ranks 2.
int rankOf(QByteArrayView path, mode_t mode)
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
    // Empty for "/", so index paths are used as they are; otherwise the root is prepended, e.g.
    // "/mnt/x" + "/usr/bin/xxd".
    const QByteArray root = rootPrefix == u"/" ? QByteArray() : QFile::encodeName(rootPrefix);
    Verdicts verdicts = readVerdicts(cacheDir, root);
    // A zero budget means no limit; the deadline is still computed but only read when limited is
    // true.
    const bool limited = options.budget.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + options.budget;

    // One entry per file on disk: a merged /usr lists one file under two names, and a file taken
    // over by another package may still be in the first one's sums; any recorded digest is its own.
    struct Entry {
        int record;        // first index record naming it
        QList<int> others; // further records naming the same file
        Identity identity;
        Verdict key;
        int order = 0;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(index.fileCount()));
    QHash<Identity, std::size_t> byIdentity;
    byIdentity.reserve(index.fileCount());
    QByteArray path = root;
    for (int i = 0; i < index.fileCount(); ++i) {
        const QByteArrayView recordPath = index.filePath(i);
        if (!std::any_of(options.prefixes.begin(), options.prefixes.end(), [&](const QByteArray& p) { return recordPath.startsWith(p); }))
            continue;
        // One buffer reused: cut back to the root, then the record's path is appended.
        path.truncate(root.size());
        path.append(recordPath);
        struct stat st {};
        // stat follows symlinks, so a link to a regular file resolves to that file's inode and
        // joins its entry.
        if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // missing files are the administrator's choice (path-exclude), not a change
        const Identity identity = identityOf(st);
        const auto known = byIdentity.constFind(identity);
        // A second name for an inode already seen, such as /bin/ls beside /usr/bin/ls, only adds
        // its record; a digest matching any of the records counts as intact.
        if (known != byIdentity.cend()) {
            entries[*known].others << i;
            continue;
        }
        byIdentity.insert(identity, entries.size());
        entries.push_back(Entry{i, {}, identity, keyOf(st), rankOf(recordPath, st.st_mode)});
    }
    // Counts distinct files on disk, not index records.
    facts.recorded = static_cast<int>(entries.size());
    QSet<Identity> wanted;
    wanted.reserve(facts.recorded);
    auto matches = [&](const Entry& e, QByteArrayView digest) {
        if (index.fileMd5(e.record) == digest)
            return true;
        return std::any_of(e.others.begin(), e.others.end(), [&](int r) { return index.fileMd5(r) == digest; });
    };
    auto noteChange = [&](const Entry& e) {
        facts.changed << PackagedFileChange{index.filePath(e.record).toByteArray(), index.packageName(index.filePackage(e.record))};
    };
    std::vector<const Entry*> todo;
    for (Entry& e : entries) {
        wanted.insert(e.identity);
        const auto it = verdicts.constFind(e.identity);
        // A cached verdict counts only when size, mtime and ctime all match; the file is then
        // judged without being read.
        if (it != verdicts.cend() && sameKey(*it, e.key)) {
            ++facts.reused;
            ++facts.verified;
            if (!matches(e, QByteArrayView(it->md5, 32)))
                noteChange(e);
            continue;
        }
        // Outdated verdicts first, then files never verified; set-ID, programs, libraries.
        const bool outdated = it != verdicts.cend();
        facts.changedSinceVerdict += outdated ? 1 : 0;
        // Outdated entries keep ranks 0–2 while never-verified ones move to 4–6, so every outdated
        // file sorts first; e.g. an outdated library (2) comes before a never-verified set-ID file
        // (4).
        e.order += outdated ? 0 : 4;
        todo.push_back(&e);
    }
    // stable_sort keeps index order among entries with equal order.
    std::stable_sort(todo.begin(), todo.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });

    Verdicts fresh;
    auto lastSave = std::chrono::steady_clock::now();
    auto lastProgress = lastSave;
    for (const Entry* e : todo) {
        // Checked only between files; a file being read is finished unless the deadline runs out.
        if (options.stop && options.stop()) {
            facts.stopped = true;
            break;
        }
        if (limited && std::chrono::steady_clock::now() > deadline) {
            facts.timeLimitReached = true;
            break;
        }
        QByteArray digest;
        const HashResult r = hashFile(root + index.filePath(e->record).toByteArray(), e->key, deadline, limited, digest);
        if (r == HashResult::outOfTime) {
            facts.timeLimitReached = true;
            break;
        }
        if (r == HashResult::unreadable) {
            ++facts.unreadable;
            continue;
        }
        // No verdict is stored and the file is not counted as verified.
        if (r == HashResult::changedWhileRead)
            continue;  // being replaced right now (an upgrade): the next run verifies the new file
        ++facts.hashed;
        ++facts.verified;
        // The stored key is the one hashFile confirmed both before and after reading.
        Verdict v = e->key;
        std::memcpy(v.md5, digest.constData(), 32);
        fresh.insert(e->identity, v);
        if (!matches(*e, digest))
            noteChange(*e);
        const auto now = std::chrono::steady_clock::now();
        if (options.progress && now - lastProgress > std::chrono::milliseconds(250)) {
            lastProgress = now;
            options.progress(facts);
        }
        // Each save merges all of fresh again; wanted is already complete because the listing loop
        // ran first.
        if (now - lastSave > options.saveEvery) {
            writeVerdicts(cacheDir, root, fresh, wanted);
            lastSave = now;
        }
    }
    // When nothing was hashed the cache file is left untouched, so no pruning happens either.
    if (!fresh.isEmpty())
        writeVerdicts(cacheDir, root, fresh, wanted);
    if (options.progress)
        options.progress(facts);
    return facts;
}

} // namespace velmora
