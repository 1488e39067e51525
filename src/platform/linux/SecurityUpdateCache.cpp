#include "platform/linux/SecurityUpdateCache.h"

#include "platform/SecurityFacts.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <QMutex>
#include <QSet>

#include <sys/stat.h>
#include <thread>

namespace velmora {

namespace {
constexpr quint32 kUpdatesMagic = 0x56535531;  // "VSU1"

QString under(const QString& root, const QString& path)
{
    return (root == u"/" ? QString() : root) + path;
}

QByteArray readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 20) : QByteArray();
}

QByteArray stamp(const QString& path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return "-";
    return QByteArray::number(static_cast<qint64>(st.st_mtim.tv_sec)) + '.' + QByteArray::number(static_cast<qint64>(st.st_mtim.tv_nsec)) + '/'
         + QByteArray::number(static_cast<qint64>(st.st_size));
}

QString cacheFile(const QString& cacheDir)
{
    return cacheDir + QStringLiteral("/security-updates");
}

void store(const QString& cacheDir, const QByteArray& key, const SecurityUpdates& updates)
{
    if (cacheDir.isEmpty() || !prepareAuditCacheDir(cacheDir))
        return;
    QSaveFile out(cacheFile(cacheDir));
    if (!out.open(QIODevice::WriteOnly))
        return;
    QDataStream s(&out);
    s << kUpdatesMagic << key << updates.packages << updates.answeredAt;
    out.commit();
}
QMutex refreshingMutex;
QSet<QString> refreshingDirs;
} // namespace

void refreshSecurityUpdatesInBackground(const QString& aptGet, const QString& root, const QString& cacheDir, std::chrono::milliseconds timeout)
{
    if (aptGet.isEmpty() || cacheDir.isEmpty())
        return;
    {
        QMutexLocker lock(&refreshingMutex);
        if (refreshingDirs.contains(cacheDir))
            return;
        refreshingDirs.insert(cacheDir);
    }
    // Detached: a process that ends first leaves apt's simulation to finish on its own (it takes
    // no lock and changes nothing); the next run asks again.
    std::thread([aptGet, root, cacheDir, timeout] {
        ProcessCommandRunner runner(timeout);
        readSecurityUpdates(runner, aptGet, root, cacheDir);
        QMutexLocker lock(&refreshingMutex);
        refreshingDirs.remove(cacheDir);
    }).detach();
}

bool securityUpdatesRefreshing(const QString& cacheDir)
{
    QMutexLocker lock(&refreshingMutex);
    return refreshingDirs.contains(cacheDir);
}

QString securitySourcesText(const QString& root, bool deb822)
{
    // The enabled entries of the security suites ("bookworm-security", "jammy-security"), so
    // apt can be asked about them alone: the full lists cost seconds, these a fraction.
    QStringList out;
    auto isSecurity = [](const QString& suite) { return suite.endsWith(QStringLiteral("-security")); };
    const QString partsDir = QStringLiteral("/etc/apt/sources.list.d");
    const QStringList parts = listFolder(under(root, partsDir)).value_or(QStringList());
    if (!deb822) {
        QStringList files{QStringLiteral("/etc/apt/sources.list")};
        for (const QString& name : parts) {
            if (name.endsWith(u".list"))
                files << partsDir + u'/' + name;
        }
        for (const QString& file : files) {
            for (const QString& raw : QString::fromUtf8(readText(under(root, file))).split(u'\n')) {
                const QString line = raw.trimmed();
                if (!line.startsWith(QStringLiteral("deb ")))
                    continue;
                // deb [options] URI suite components…
                QString rest = line.mid(4).trimmed();
                if (rest.startsWith(u'['))
                    rest = rest.mid(rest.indexOf(u']') + 1).trimmed();
                if (isSecurity(rest.section(u' ', 1, 1, QString::SectionSkipEmpty)))
                    out << line;
            }
        }
        return out.join(u'\n');
    }
    for (const QString& name : parts) {
        if (!name.endsWith(u".sources"))
            continue;
        const QString text = QString::fromUtf8(readText(under(root, partsDir + u'/' + name)));
        for (const QString& stanza : text.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")))) {
            QStringList lines;
            bool security = false;
            bool enabled = true;
            for (const QString& raw : stanza.split(u'\n')) {
                const QString line = raw.trimmed();
                if (line.startsWith(u'#') || line.isEmpty())
                    continue;
                const QString key = line.section(u':', 0, 0).trimmed().toLower();
                if (key == u"enabled")
                    enabled = line.section(u':', 1).trimmed().toLower() != u"no";
                if (key == u"suites") {
                    QStringList suites = line.section(u':', 1).simplified().split(u' ', Qt::SkipEmptyParts);
                    suites.removeIf([&](const QString& suite) { return !isSecurity(suite); });
                    security = !suites.isEmpty();
                    lines << QStringLiteral("Suites: ") + suites.join(u' ');
                } else {
                    lines << line;
                }
            }
            if (security && enabled && lines.size() > 1)
                out << lines.join(u'\n');
        }
    }
    return out.join(QStringLiteral("\n\n"));
}

QByteArray securityUpdateStateKey(const QString& root)
{
    QCryptographicHash sources(QCryptographicHash::Sha256);
    sources.addData(securitySourcesText(root, false).toUtf8());
    sources.addData("\n--\n");
    sources.addData(securitySourcesText(root, true).toUtf8());
    // apt update moves new lists into lists/ (its mtime moves); dpkg rewrites status on every change.
    return stamp(under(root, QStringLiteral("/var/lib/dpkg/status"))) + '|' + stamp(under(root, QStringLiteral("/var/lib/apt/lists"))) + '|'
         + sources.result().toHex();
}

std::optional<SecurityUpdates> lastSecurityUpdates(const QString& root, const QString& cacheDir, bool* current)
{
    if (current)
        *current = false;
    QFile f(cacheFile(cacheDir));
    if (cacheDir.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(f.readAll());
    quint32 magic = 0;
    QByteArray key;
    SecurityUpdates updates;
    in >> magic >> key >> updates.packages >> updates.answeredAt;
    if (magic != kUpdatesMagic || in.status() != QDataStream::Ok || !updates.answeredAt.isValid())
        return std::nullopt;
    updates.known = true;
    updates.fromCache = true;
    const bool same = key == securityUpdateStateKey(root);
    updates.stale = !same;
    if (current)
        *current = same;
    return updates;
}

SecurityUpdates readSecurityUpdates(CommandRunner& runner, const QString& aptGet, const QString& root, const QString& cacheDir)
{
    bool current = false;
    const std::optional<SecurityUpdates> last = lastSecurityUpdates(root, cacheDir, &current);
    if (last && current)
        return *last;
    SecurityUpdates updates;
    if (aptGet.isEmpty())
        return updates;
    const QString oneLine = securitySourcesText(root, false);
    const QString deb822 = securitySourcesText(root, true);
    if (oneLine.isEmpty() && deb822.isEmpty())
        return updates;
    const QByteArray key = securityUpdateStateKey(root);
    // A simulation against the security sources alone: local lists only, no network, no lock,
    // no change. The source files live in a private folder for the length of the command.
    QTemporaryDir parts;
    if (!parts.isValid())
        return last.value_or(updates);
    auto save = [&](const QString& name, const QString& text) {
        QFile f(parts.filePath(name));
        return text.isEmpty() || (f.open(QIODevice::WriteOnly) && f.write(text.toUtf8() + '\n') > 0);
    };
    if (!save(QStringLiteral("security.list"), oneLine) || !save(QStringLiteral("security.sources"), deb822))
        return last.value_or(updates);
    const CommandOutput out = runner.run(aptGet.toStdString(), {"--simulate", "--quiet", "-o", "Debug::NoLocking=true", "-o", "Dir::Etc::SourceList=/dev/null",
                                                                "-o", "Dir::Etc::SourceParts=" + parts.path().toStdString(), "dist-upgrade"});
    if (!out.started || out.timedOut || out.exitCode != 0)
        return last.value_or(updates);  // the last known answer (stale), or unknown
    updates.known = true;
    updates.answeredAt = QDateTime::currentDateTimeUtc();
    for (const QByteArray& line : out.output.split('\n')) {
        // "Inst openssl [3.0.11-1~deb12u1] (3.0.15-1~deb12u1 Debian-Security:12/stable-security [amd64])"
        if (line.startsWith("Inst ")) {
            const QString package = QString::fromUtf8(line.mid(5)).section(u' ', 0, 0);
            if (!package.isEmpty())
                updates.packages << package;
        }
    }
    store(cacheDir, key, updates);
    return updates;
}

} // namespace velmora
