// The Linux audit facts of LinuxSecurityFacts: package database, kernel, sockets, devices, keys.

#include "platform/linux/LinuxSecurityFacts.h"

#include "platform/linux/DpkgIndex.h"
#include "platform/linux/IntegrityVerdicts.h"
#include "platform/linux/SecurityUpdateCache.h"
#include "platform/linux/SetIDSearch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace velmora {

// ---- Raw paths ------------------------------------------------------------------------------

namespace {
// Length of the valid UTF-8 sequence starting at `i`, or 0 when the byte there starts none.
int utf8SequenceLength(const QByteArray& bytes, qsizetype i)
{
    const auto b = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        code = b & 0x1F;
        minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        code = b & 0x0F;
        minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        code = b & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

QString hexByte(unsigned char c)
{
    return QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, u'0');
}
} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = utf8SequenceLength(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString displayPath(const QByteArray& path)
{
    QString out;
    for (qsizetype i = 0; i < path.size();) {
        const int n = utf8SequenceLength(path, i);
        const auto c = static_cast<unsigned char>(path[i]);
        if (n == 0) {
            out += hexByte(c);
            ++i;
            continue;
        }
        out += QString::fromUtf8(path.mid(i, n));
        i += n;
    }
    return out;
}

QString shellQuoteBytes(const QByteArray& path)
{
    bool plain = isValidUtf8(path);
    for (char c : path)
        plain = plain && !isControl(static_cast<unsigned char>(c));
    if (plain) {
        const QString text = QString::fromUtf8(path);
        // Paths of plain characters stay readable; anything else is single-quoted.
        const bool literal = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || QStringView(u"/._-+,:@%=").contains(c);
        });
        return literal ? text : shellQuote(text);
    }
    // Bash's $'…' stands for exact bytes; valid UTF-8 stays readable.
    QString out = QStringLiteral("$'");
    for (qsizetype i = 0; i < path.size();) {
        const int n = utf8SequenceLength(path, i);
        const auto c = static_cast<unsigned char>(path[i]);
        if (n == 0 || (n == 1 && isControl(c))) {
            out += hexByte(c);
            ++i;
        } else if (c == '\'' || c == '\\') {
            out += u'\\';
            out += QChar(c);
            ++i;
        } else {
            out += QString::fromUtf8(path.mid(i, n));
            i += n;
        }
    }
    return out + u'\'';
}

namespace {
QByteArray readAll(const QString& path, qint64 limit = 64 << 20)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(limit);
}
} // namespace

// ---- Audit cache ----------------------------------------------------------------------------

QString defaultAuditCacheDir(const QString& root, const QString& home)
{
    if (!root.isEmpty() && root != u"/")
        return root + home + QStringLiteral("/.cache/velmora");
    if (geteuid() == 0) {
        const passwd* pw = getpwuid(0);
        const QString rootHome = pw && pw->pw_dir && *pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QStringLiteral("/root");
        return rootHome + QStringLiteral("/.cache/velmora");
    }
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return (xdg.startsWith(u'/') ? xdg : home + QStringLiteral("/.cache")) + QStringLiteral("/velmora");
}

bool prepareAuditCacheDir(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) {
        if (!QDir().mkpath(QFileInfo(dir).path()) || mkdir(path.constData(), 0700) != 0)
            return false;
        if (lstat(path.constData(), &st) != 0)
            return false;
    }
    // Verdicts decide what is reported as intact: only a folder of our own, closed to others.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool auditCacheFileTrusted(const QString& file)
{
    struct stat st {};
    struct stat folder {};
    return lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
        && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && lstat(QFile::encodeName(QFileInfo(file).path()).constData(), &folder) == 0
        && S_ISDIR(folder.st_mode) && folder.st_uid == geteuid() && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// ---- dpkg database --------------------------------------------------------------------------

DpkgDatabase::DpkgDatabase(QString root, QString cacheDir) : m_root(std::move(root)), m_cacheDir(std::move(cacheDir)) {}

bool DpkgDatabase::exists() const
{
    return QFileInfo(m_root + QStringLiteral("/var/lib/dpkg/info")).isDir();
}

QByteArray DpkgDatabase::usrMergeAlias(const QByteArray& path)
{
    static const QList<QPair<QByteArray, QByteArray>> pairs{{"/bin/", "/usr/bin/"}, {"/sbin/", "/usr/sbin/"}, {"/lib/", "/usr/lib/"},
                                                            {"/lib64/", "/usr/lib64/"}, {"/lib32/", "/usr/lib32/"}};
    for (const auto& [a, b] : pairs) {
        if (path.startsWith(a))
            return b + path.mid(a.size());
        if (path.startsWith(b))
            return a + path.mid(b.size());
    }
    return {};
}

QHash<QByteArray, QString> DpkgDatabase::owners(const QList<QByteArray>& paths) const
{
    QHash<QByteArray, QString> found;
    if (paths.isEmpty())
        return found;
    const auto index = DpkgIndex::load(m_root, m_cacheDir);
    for (const QByteArray& p : paths) {
        const QString package = index->packageOf(p);
        if (!package.isEmpty())
            found.insert(p, package);
    }
    return found;
}

QList<DpkgDatabase::Record> DpkgDatabase::recordedDigests(const QList<QByteArray>& prefixes) const
{
    QList<Record> out;
    const auto index = DpkgIndex::load(m_root, m_cacheDir);
    for (int i = 0; i < index->fileCount(); ++i) {
        const QByteArrayView path = index->filePath(i);
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const QByteArray& p) { return path.startsWith(p.startsWith('/') ? p : '/' + p); }))
            out << Record{path.toByteArray(), index->fileMd5(i).toByteArray(), index->packageName(index->filePackage(i))};
    }
    return out;
}

QSet<QByteArray> DpkgDatabase::divertedPaths() const
{
    return DpkgIndex::load(m_root, m_cacheDir)->divertedPaths();
}

// ---- Helpers --------------------------------------------------------------------------------

QString modeString(mode_t mode)
{
    QString s(10, u'-');
    if (S_ISDIR(mode))
        s[0] = u'd';
    else if (S_ISLNK(mode))
        s[0] = u'l';
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        if (mode & (0400 >> i))
            s[i + 1] = QLatin1Char(rwx[i]);
    }
    if (mode & S_ISUID)
        s[3] = (mode & S_IXUSR) ? u's' : u'S';
    if (mode & S_ISGID)
        s[6] = (mode & S_IXGRP) ? u's' : u'S';
    if (mode & S_ISVTX)
        s[9] = (mode & S_IXOTH) ? u't' : u'T';
    return s;
}

namespace {

QByteArray md5Of(const QString& path, std::chrono::steady_clock::time_point deadline, bool& readable, bool& timedOut)
{
    QFile f(path);
    readable = f.open(QIODevice::ReadOnly);
    timedOut = false;
    if (!readable)
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            return {};
        }
    }
    return hash.result().toHex();
}

bool isUnitName(const QString& name)
{
    static const QStringList suffixes{".service", ".timer", ".socket", ".path", ".mount", ".target"};
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& s) { return name.endsWith(s); });
}

// Key=value lines of a unit or desktop entry (the last assignment wins).
QHash<QString, QString> iniValues(const QString& text)
{
    QHash<QString, QString> out;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || line.startsWith(u';') || eq <= 0)
            continue;
        out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}
} // namespace

QString LinuxSecurityFacts::userName(uint uid) const
{
    for (const QString& line : QString::fromUtf8(readAll(onDisk(QStringLiteral("/etc/passwd")), 4 << 20)).split(u'\n')) {
        const QStringList f = line.split(u':');
        if (f.size() > 2 && f[2] == QString::number(uid))
            return f[0];
    }
    return QString::number(uid);
}

QString LinuxSecurityFacts::userDir(const QString& key, const QString& fallback) const
{
    // XDG_DESKTOP_DIR="$HOME/Schreibtisch" in ~/.config/user-dirs.dirs
    const QString text = QString::fromUtf8(readAll(onDisk(m_home + QStringLiteral("/.config/user-dirs.dirs")), 1 << 16));
    const QString prefix = QStringLiteral("XDG_") + key + QStringLiteral("_DIR=");
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.startsWith(prefix))
            continue;
        QString value = line.mid(prefix.size());
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            continue;
        value = value.mid(1, value.size() - 2);
        if (value.startsWith(QStringLiteral("$HOME")))
            value = m_home + value.mid(5);
        while (value.size() > 1 && value.endsWith(u'/'))
            value.chop(1);
        if (!value.startsWith(u'/') || value == m_home)
            continue;
        return value;
    }
    return m_home + u'/' + fallback;
}

// ---- System integrity -----------------------------------------------------------------------

namespace {
// Passes verifying the packaged files a check's budget left, at most one per cache folder, with
// how far each got. Never destroyed: a pass still running when the process exits must not find
// them gone.
QMutex& systemFilePassMutex = *new QMutex;
QHash<QString, SystemFilePassProgress>& systemFilePasses = *new QHash<QString, SystemFilePassProgress>;

void startSystemFilePass(const QString& root, const QString& cacheDir, const IntegrityFacts& sofar)
{
    if (cacheDir.isEmpty())
        return;
    {
        QMutexLocker lock(&systemFilePassMutex);
        SystemFilePassProgress& pass = systemFilePasses[cacheDir];
        if (pass.running)
            return;
        pass = SystemFilePassProgress{true, sofar.verified, sofar.recorded};
    }
    // Its verdicts land in the cache every few seconds, so even a pass cut short by the end of
    // the process leaves less for the next check.
    std::thread([root, cacheDir] {
        IntegrityOptions options;
        options.progress = [cacheDir](const IntegrityFacts& facts) {
            QMutexLocker lock(&systemFilePassMutex);
            systemFilePasses[cacheDir] = SystemFilePassProgress{true, facts.verified, facts.recorded};
        };
        const IntegrityFacts facts = verifyPackagedFiles(root, cacheDir, *DpkgIndex::load(root, cacheDir), options);
        QMutexLocker lock(&systemFilePassMutex);
        systemFilePasses[cacheDir] = SystemFilePassProgress{false, facts.verified, facts.recorded};
    }).detach();
}
} // namespace

IntegrityFacts LinuxSecurityFacts::verifyPackagedSystemFiles()
{
    // Files unchanged since their last verdict cost a stat; the budget goes to the rest, outdated
    // verdicts and set-ID files and programs first. What is left over is reported as such.
    const QString cacheDir = defaultAuditCacheDir(m_root, m_home);
    IntegrityOptions options;
    options.budget = m_verifyBudget;
    IntegrityFacts facts = verifyPackagedFiles(m_root, cacheDir, *DpkgIndex::load(m_root, cacheDir), options);
    // What the budget left goes on in the background, saving as it goes, for the next reads. A
    // fixture tree gets one only when its test asks for a process that keeps running.
    if (facts.remaining() > 0 && (m_keepsRunning || m_root.isEmpty() || m_root == u"/"))
        startSystemFilePass(m_root, cacheDir, facts);
    return facts;
}

std::optional<SystemFilePassProgress> LinuxSecurityFacts::readSystemFilePass()
{
    // A command-line run ends with its checks and takes its pass along: nothing to follow there.
    if (!m_keepsRunning)
        return std::nullopt;
    QMutexLocker lock(&systemFilePassMutex);
    const auto it = systemFilePasses.constFind(defaultAuditCacheDir(m_root, m_home));
    if (it == systemFilePasses.cend())
        return std::nullopt;
    return *it;
}

QList<AptTrustIssue> LinuxSecurityFacts::findUnauthenticatedAptSources()
{
    QList<AptTrustIssue> out;
    auto scan = [&](const QString& file, const QRegularExpression& pattern) {
        const QString text = QString::fromUtf8(readAll(onDisk(file), 1 << 20));
        for (const QString& raw : text.split(u'\n')) {
            const QString line = raw.trimmed();
            if (line.startsWith(u'#') || line.startsWith(QStringLiteral("//")))
                continue;
            if (pattern.match(line).hasMatch())
                out << AptTrustIssue{file, line};
        }
    };
    static const QRegularExpression listOption(QStringLiteral("^deb(-src)?\\s+\\[[^\\]]*\\b(trusted|allow-insecure)\\s*=\\s*yes"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deb822(QStringLiteral("^(Trusted|Allow-Insecure)\\s*:\\s*yes\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression conf(QStringLiteral("(AllowUnauthenticated|AllowInsecureRepositories)\\s*\"?\\s*(true|yes|1)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    scan(QStringLiteral("/etc/apt/sources.list"), listOption);
    for (const QString& name : listFolder(onDisk(QStringLiteral("/etc/apt/sources.list.d"))).value_or(QStringList())) {
        if (name.endsWith(u".list"))
            scan(QStringLiteral("/etc/apt/sources.list.d/") + name, listOption);
        else if (name.endsWith(u".sources"))
            scan(QStringLiteral("/etc/apt/sources.list.d/") + name, deb822);
    }
    scan(QStringLiteral("/etc/apt/apt.conf"), conf);
    for (const QString& name : listFolder(onDisk(QStringLiteral("/etc/apt/apt.conf.d"))).value_or(QStringList()))
        scan(QStringLiteral("/etc/apt/apt.conf.d/") + name, conf);
    return out;
}

MacFrameworkFacts LinuxSecurityFacts::readMacFramework()
{
    MacFrameworkFacts facts;
    facts.lsmList = readText(QStringLiteral("/sys/kernel/security/lsm"));
    const QString selinux = readText(QStringLiteral("/sys/fs/selinux/enforce"));
    const QString apparmor = readText(QStringLiteral("/sys/module/apparmor/parameters/enabled"));
    if (selinux == u"1" || selinux == u"0") {
        facts.framework = QStringLiteral("SELinux");
        facts.mode = selinux == u"1" ? QStringLiteral("enforcing") : QStringLiteral("permissive");
    } else if (apparmor == u"Y") {
        facts.framework = QStringLiteral("AppArmor");
        const QString mode = readText(QStringLiteral("/sys/module/apparmor/parameters/mode"));
        facts.mode = mode == u"complain" ? QStringLiteral("permissive") : QStringLiteral("enforcing");
    } else if (apparmor == u"N") {
        facts.framework = QStringLiteral("AppArmor");
        facts.mode = QStringLiteral("disabled");
    } else if (!facts.lsmList.isEmpty()) {
        const QStringList modules = facts.lsmList.split(u',');
        if (!modules.contains(QStringLiteral("apparmor")) && !modules.contains(QStringLiteral("selinux"))
            && !modules.contains(QStringLiteral("smack")) && !modules.contains(QStringLiteral("tomoyo")))
            facts.mode = QStringLiteral("disabled");
    }
    return facts;
}

QString LinuxSecurityFacts::readLockdownMode()
{
    static const QRegularExpression active(QStringLiteral("\\[(\\w+)\\]"));
    const auto m = active.match(readText(QStringLiteral("/sys/kernel/security/lockdown")));
    return m.hasMatch() ? m.captured(1) : QString();
}

QList<DkmsModule> LinuxSecurityFacts::listDkmsModules()
{
    QList<DkmsModule> out;
    for (const LegacyExtension& e : listLegacyExtensions())
        out << DkmsModule{e.name, readLegacyExtensionVersion(e), e.path};
    return out;
}

QList<KernelModuleFacts> LinuxSecurityFacts::listOutOfTreeModules()
{
    QList<KernelModuleFacts> out;
    const auto modules = listFolder(onDisk(QStringLiteral("/sys/module")));
    if (!modules)
        return out;
    // Module name → file, from the running kernel's modules.dep ("updates/dkms/nvidia.ko: …").
    const QString release = readText(QStringLiteral("/proc/sys/kernel/osrelease"));
    const QString modulesDir = QStringLiteral("/lib/modules/") + release;
    QHash<QString, QString> files;
    for (const QByteArray& line : readAll(onDisk(modulesDir + QStringLiteral("/modules.dep"))).split('\n')) {
        const QString rel = QString::fromUtf8(line.left(line.indexOf(':')));
        if (rel.isEmpty())
            continue;
        QString name = rel.section(u'/', -1).section(QStringLiteral(".ko"), 0, 0);
        files.insert(name.replace(u'-', u'_'), modulesDir + u'/' + rel);
    }
    // DKMS builds: module name → the DKMS package name and version, whose source under /usr/src a
    // package may own.
    QHash<QString, QString> dkmsSource;
    for (const DkmsModule& d : listDkmsModules()) {
        QDirIterator it(onDisk(d.path), {QStringLiteral("*.ko*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString name = it.next().section(u'/', -1).section(QStringLiteral(".ko"), 0, 0);
            dkmsSource.insert(name.replace(u'-', u'_'), QStringLiteral("/usr/src/") + d.name + u'-' + d.version);
        }
    }
    for (const QString& module : *modules) {
        // Taint letters of a module: O out-of-tree, E unsigned.
        const QString taint = readText(QStringLiteral("/sys/module/") + module + QStringLiteral("/taint"));
        if (!taint.contains(u'O') && !taint.contains(u'E'))
            continue;
        KernelModuleFacts m;
        m.name = module;
        m.file = files.value(module);
        m.isSigned = !taint.contains(u'E');
        m.dkms = dkmsSource.contains(module) || m.file.contains(QStringLiteral("/updates/dkms/"));
        out << m;
    }
    QList<QByteArray> ask;
    for (const KernelModuleFacts& m : out) {
        if (!m.file.isEmpty())
            ask << m.file.toUtf8();
        if (dkmsSource.contains(m.name))
            ask << dkmsSource.value(m.name).toUtf8();
    }
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root, defaultAuditCacheDir(m_root, m_home)).owners(ask);
    for (KernelModuleFacts& m : out) {
        m.package = owners.value(m.file.toUtf8());
        if (m.package.isEmpty() && dkmsSource.contains(m.name))
            m.package = owners.value(dkmsSource.value(m.name).toUtf8());
    }
    return out;
}

QList<LaunchItemFacts> LinuxSecurityFacts::listLaunchItems()
{
    QList<LaunchItemFacts> items;
    struct Candidate {
        QString path;    // as the user sees it
        QString kind;
        QString target;  // the file that defines it (a link's target for enablement links)
    };
    QList<Candidate> candidates;
    auto addUnits = [&](const QString& folder, const QString& kind) {
        for (const QString& entry : listFolder(onDisk(folder)).value_or(QStringList())) {
            const QString path = folder + u'/' + entry;
            const QFileInfo info(onDisk(path));
            if (info.isDir() && entry.endsWith(QStringLiteral(".wants"))) {
                // Enablement links: those pointing outside the vendor folders name a unit kept elsewhere.
                for (const QString& unit : listFolder(onDisk(path)).value_or(QStringList())) {
                    const QFileInfo link(onDisk(path + u'/' + unit));
                    if (!link.isSymLink() || !isUnitName(unit))
                        continue;
                    QString t = link.symLinkTarget();
                    if (!m_root.isEmpty() && t.startsWith(m_root + u'/'))
                        t = fromDisk(t);
                    if (t == u"/dev/null" || t.startsWith(QStringLiteral("/lib/")) || t.startsWith(QStringLiteral("/usr/")) || t.startsWith(folder + u'/')
                        || t.startsWith(QStringLiteral("/etc/systemd/")))
                        continue;
                    candidates << Candidate{t, kind, t};
                }
                continue;
            }
            if (info.isSymLink() || !info.isFile() || !isUnitName(entry))
                continue;
            candidates << Candidate{path, kind, path};
        }
    };
    addUnits(QStringLiteral("/etc/systemd/system"), QStringLiteral("system unit"));
    addUnits(m_home + QStringLiteral("/.config/systemd/user"), QStringLiteral("user unit"));
    for (const QString& folder : {m_home + QStringLiteral("/.config/autostart"), QStringLiteral("/etc/xdg/autostart")}) {
        for (const QString& entry : listFolder(onDisk(folder)).value_or(QStringList())) {
            if (entry.endsWith(QStringLiteral(".desktop")) && QFileInfo(onDisk(folder + u'/' + entry)).isFile())
                candidates << Candidate{folder + u'/' + entry, QStringLiteral("autostart entry"), folder + u'/' + entry};
        }
    }
    QList<QByteArray> ask;
    for (const Candidate& c : candidates)
        ask << c.target.toUtf8();
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root, defaultAuditCacheDir(m_root, m_home)).owners(ask);
    QSet<QString> userAutostart;
    for (const Candidate& c : candidates) {
        const QString text = QString::fromUtf8(readAll(onDisk(c.target), 1 << 20));
        const QHash<QString, QString> values = iniValues(text);
        LaunchItemFacts item;
        item.path = c.path;
        item.kind = c.kind;
        // snapd writes its mount and service units itself and marks them; they are its packages.
        item.packaged = owners.contains(c.target.toUtf8()) || values.value(QStringLiteral("X-Snappy")) == u"yes";
        if (c.kind == u"autostart entry") {
            const QString name = c.path.section(u'/', -1);
            // A user entry of the same name replaces the system one (Hidden=true there disables it).
            if (c.path.startsWith(m_home)) {
                userAutostart << name;
            } else if (userAutostart.contains(name)) {
                continue;
            }
            item.disabled = values.value(QStringLiteral("Hidden")).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
                         || values.value(QStringLiteral("X-GNOME-Autostart-enabled")).compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0;
            item.program = values.value(QStringLiteral("Exec")).section(u' ', 0, 0);
        } else {
            QString exec = values.value(QStringLiteral("ExecStart"));
            while (!exec.isEmpty() && QStringView(u"@-:+!").contains(exec[0]))
                exec.remove(0, 1);
            item.program = exec.section(u' ', 0, 0);
        }
        if (c.kind == u"system unit" && item.program.startsWith(u'/')) {
            struct stat st {};
            if (stat(QFile::encodeName(onDisk(item.program)).constData(), &st) == 0) {
                // Anyone but root who can rewrite the program can run code as the service's user.
                item.programUserWritable = st.st_uid != 0 || (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0);
            }
        }
        items << item;
    }
    return items;
}

// ---- Set-ID files ---------------------------------------------------------------------------

SetIDScan LinuxSecurityFacts::scanSetIDFiles()
{
    SetIDScan scan;
    SetIDSearchOptions options;
    options.root = m_root;
    options.places = defaultSetIDPlaces(m_home);
    options.entryLimit = m_setIDEntryLimit;
    options.timeLimit = m_setIDTimeLimit;
    const QList<SetIDHit> found = searchSetIDFiles(options, scan);
    QList<QByteArray> paths;
    for (const SetIDHit& hit : found)
        paths << hit.path;
    DpkgDatabase db(m_root, defaultAuditCacheDir(m_root, m_home));
    const QHash<QByteArray, QString> owners = db.owners(paths);
    QList<QByteArray> packaged;
    for (const QByteArray& p : paths) {
        if (owners.contains(p)) {
            packaged << p;
            const QByteArray alias = DpkgDatabase::usrMergeAlias(p);
            if (!alias.isEmpty())
                packaged << alias;
        }
    }
    QHash<QByteArray, QByteArray> recorded;
    if (!packaged.isEmpty()) {
        for (const auto& r : db.recordedDigests(packaged)) {
            recorded.insert(r.path, r.md5);
            const QByteArray alias = DpkgDatabase::usrMergeAlias(r.path);
            if (!alias.isEmpty())
                recorded.insert(alias, r.md5);
        }
    }
    const QByteArray rootBytes = m_root == u"/" ? QByteArray() : QFile::encodeName(m_root);
    for (const SetIDHit& hit : found) {
        const struct stat& st = hit.st;
        SetIDFile file;
        file.path = hit.path;
        file.setUid = st.st_mode & S_ISUID;
        file.setGid = st.st_mode & S_ISGID;
        file.owner = userName(st.st_uid);
        file.mode = modeString(st.st_mode);
        file.package = owners.value(hit.path);
        if (!file.package.isEmpty()) {
            bool readable = false;
            bool timedOut = false;
            const QByteArray digest = md5Of(QFile::decodeName(rootBytes + hit.path), std::chrono::steady_clock::now() + std::chrono::seconds(2), readable, timedOut);
            // An unreadable file cannot be compared; a file without a recorded sum cannot either.
            file.changed = readable && !timedOut && recorded.contains(hit.path) && recorded.value(hit.path) != digest;
        }
        scan.files << file;
    }
    return scan;
}

// ---- Network --------------------------------------------------------------------------------

QString interpreterName(const QString& executable)
{
    // Servers written in these run as the interpreter's process; the program is the script.
    static const QRegularExpression interpreters(QStringLiteral(
        "^(python[0-9.]*|pypy[0-9.]*|node|nodejs|deno|bun|perl[0-9.]*|ruby[0-9.]*|php[0-9.]*|java|lua[0-9.]*|luajit|Rscript|tclsh[0-9.]*|"
        "bash|dash|sh|zsh|ksh|busybox|gjs|dotnet|mono)$"));
    const QString name = executable.section(u'/', -1).remove(QStringLiteral(" (deleted)"));
    return interpreters.match(name).hasMatch() ? name : QString();
}

namespace {
// What an interpreter's command line runs: a script path as given, "-m module", "-c …",
// "-jar file", "-S address" (PHP's built-in server); empty when only options are given.
QString interpreterScript(const QString& interpreter, const QStringList& args)
{
    const bool java = interpreter == u"java";
    QStringList runs{"-c"};
    QStringList valued;
    if (java) {
        runs = {"-jar", "-m", "--module"};
        valued = {"-cp", "-classpath", "--class-path", "-p", "--module-path", "--add-opens", "--add-exports"};
    } else if (interpreter.startsWith(QStringLiteral("php"))) {
        runs = {"-S", "-r", "-f"};
        valued = {"-t", "-d", "-c"};
    } else if (interpreter.startsWith(QStringLiteral("python")) || interpreter.startsWith(QStringLiteral("pypy"))) {
        runs = {"-m", "-c"};
        valued = {"-W", "-X"};
    } else if (interpreter.startsWith(QStringLiteral("node")) || interpreter == u"deno" || interpreter == u"bun") {
        runs = {"-e", "--eval", "-p", "--print"};
        valued = {"-r", "--require", "--import", "--loader"};
    } else if (interpreter.startsWith(QStringLiteral("perl")) || interpreter.startsWith(QStringLiteral("ruby"))) {
        runs = {"-e"};
        valued = {"-I", "-r"};
    }
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (runs.contains(a))
            return i + 1 < args.size() ? a + u' ' + args[i + 1] : a;
        if (valued.contains(a)) {
            ++i;
            continue;
        }
        if (a == u"--")
            return i + 1 < args.size() ? args[i + 1] : QString();
        if (!a.startsWith(u'-'))
            return java ? QStringLiteral("class ") + a : a;
    }
    return {};
}

// "0100007F" (IPv4, host order in hex) or 32 hex digits (IPv6, four host-order words).
QString decodeAddress(const QString& hex, bool& loopback, bool& any)
{
    auto word = [&](int i) {
        bool ok = false;
        const quint32 v = hex.mid(i * 8, 8).toUInt(&ok, 16);
        return ok ? v : 0u;
    };
    if (hex.size() == 8) {
        const quint32 v = word(0);
        const QString text = QStringLiteral("%1.%2.%3.%4").arg(v & 0xFF).arg((v >> 8) & 0xFF).arg((v >> 16) & 0xFF).arg(v >> 24);
        loopback = (v & 0xFF) == 127;
        any = v == 0;
        return text;
    }
    quint8 bytes[16];
    for (int w = 0; w < 4; ++w) {
        const quint32 v = word(w);
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<quint8>(v >> (8 * b));
    }
    const bool zeroPrefix = std::all_of(bytes, bytes + 10, [](quint8 b) { return b == 0; });
    const bool mapped = zeroPrefix && bytes[10] == 0xFF && bytes[11] == 0xFF;
    if (mapped) {
        loopback = bytes[12] == 127;
        any = false;
        return QStringLiteral("%1.%2.%3.%4").arg(bytes[12]).arg(bytes[13]).arg(bytes[14]).arg(bytes[15]);
    }
    any = std::all_of(bytes, bytes + 16, [](quint8 b) { return b == 0; });
    loopback = zeroPrefix && std::all_of(bytes + 10, bytes + 15, [](quint8 b) { return b == 0; }) && bytes[15] == 1;
    QStringList groups;
    for (int g = 0; g < 8; ++g)
        groups << QString::number((bytes[2 * g] << 8) | bytes[2 * g + 1], 16);
    if (any)
        return QStringLiteral("::");
    if (loopback)
        return QStringLiteral("::1");
    return groups.join(u':');
}
} // namespace

QList<SocketListener> LinuxSecurityFacts::listSocketListeners()
{
    QList<SocketListener> out;
    QHash<QString, qsizetype> byInode;
    for (const QString& table : {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        const QStringList lines = QString::fromUtf8(readAll(onDisk(table), 16 << 20)).split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // "0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0 0 21950 …"
            const QStringList f = lines[i].simplified().split(u' ');
            if (f.size() < 10 || f[3] != u"0A")
                continue;
            SocketListener l;
            bool loopback = false;
            bool any = false;
            const QString address = decodeAddress(f[1].section(u':', 0, 0), loopback, any);
            l.address = address.contains(u':') ? u'[' + address + u']' : address;
            l.port = QString::number(f[1].section(u':', 1, 1).toUInt(nullptr, 16));
            l.loopback = loopback;
            l.allInterfaces = any;
            l.uid = static_cast<int>(f[7].toUInt());
            l.user = userName(f[7].toUInt());
            byInode.insert(f[9], out.size());
            out << l;
        }
    }
    if (out.isEmpty())
        return out;
    // Socket inode → process, through the descriptors this user may read (all of them as root).
    for (const QString& pid : listFolder(onDisk(QStringLiteral("/proc"))).value_or(QStringList())) {
        if (pid.isEmpty() || !std::all_of(pid.begin(), pid.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        const QString fdDir = onDisk(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"));
        DIR* dir = opendir(QFile::encodeName(fdDir).constData());
        if (!dir)
            continue;
        while (const dirent* e = readdir(dir)) {
            char target[128];
            const ssize_t n = readlinkat(dirfd(dir), e->d_name, target, sizeof target - 1);
            if (n <= 8 || std::strncmp(target, "socket:[", 8) != 0)
                continue;
            const QString inode = QString::fromLatin1(target + 8, static_cast<int>(n - 9));
            const auto it = byInode.constFind(inode);
            if (it == byInode.cend() || !out[*it].pid.isEmpty())
                continue;
            SocketListener& l = out[*it];
            l.pid = pid;
            l.program = readText(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
            QString exe = QFile::symLinkTarget(onDisk(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")));
            if (exe.isEmpty()) {
                char buffer[4096];
                const ssize_t len = readlink(QFile::encodeName(onDisk(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"))).constData(), buffer, sizeof buffer);
                if (len > 0)
                    exe = QString::fromUtf8(buffer, static_cast<int>(len));
            }
            l.executable = fromDisk(exe).remove(QStringLiteral(" (deleted)"));
        }
        closedir(dir);
    }
    // What a visible process runs: for an interpreter, the script (relative to its folder).
    for (SocketListener& l : out) {
        if (l.pid.isEmpty())
            continue;
        const QString proc = QStringLiteral("/proc/") + l.pid;
        for (const QByteArray& arg : readAll(onDisk(proc + QStringLiteral("/cmdline")), 1 << 16).split('\0'))
            l.arguments << QString::fromUtf8(arg);
        while (!l.arguments.isEmpty() && l.arguments.last().isEmpty())
            l.arguments.removeLast();
        l.interpreter = interpreterName(l.executable);
        if (l.interpreter.isEmpty())
            continue;
        l.script = interpreterScript(l.interpreter, l.arguments);
        if (!l.script.isEmpty() && !l.script.startsWith(u'-') && !l.script.startsWith(u'/')) {
            const QString cwd = fromDisk(QFileInfo(onDisk(proc + QStringLiteral("/cwd"))).symLinkTarget());
            l.script = cwd.isEmpty() ? QString() : QDir::cleanPath(cwd + u'/' + l.script);
        }
    }
    QList<QByteArray> ask;
    for (const SocketListener& l : out) {
        if (!l.executable.isEmpty())
            ask << l.executable.toUtf8();
        if (l.script.startsWith(u'/'))
            ask << l.script.toUtf8();
    }
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root, defaultAuditCacheDir(m_root, m_home)).owners(ask);
    for (SocketListener& l : out) {
        l.package = owners.value(l.executable.toUtf8());
        if (l.script.startsWith(u'/'))
            l.scriptPackage = owners.value(l.script.toUtf8());
    }
    return out;
}

int LinuxSecurityFacts::countUdpSockets()
{
    int count = 0;
    for (const QString& table : {QStringLiteral("/proc/net/udp"), QStringLiteral("/proc/net/udp6")}) {
        const QStringList lines = QString::fromUtf8(readAll(onDisk(table), 16 << 20)).split(u'\n');
        for (qsizetype i = 1; i < lines.size() && count < 10; ++i) {
            if (lines[i].simplified().split(u' ').size() >= 10)
                ++count;
        }
    }
    return count;
}

QString LinuxSecurityFacts::readFirewallText()
{
    const QString ufw = QString::fromUtf8(readAll(onDisk(QStringLiteral("/etc/ufw/ufw.conf")), 1 << 16));
    static const QRegularExpression ufwEnabled(QStringLiteral("^\\s*ENABLED\\s*=\\s*\"?yes\"?\\s*$"),
                                               QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    if (ufwEnabled.match(ufw).hasMatch())
        return QStringLiteral("Enabled ✓ (ufw)");
    if (!m_findTool(QStringLiteral("firewall-cmd")).isEmpty()
        && runTool(QStringLiteral("systemctl"), {"is-active", "firewalld"}, false).trimmed() == u"active")
        return QStringLiteral("Enabled ✓ (firewalld)");
    if (!m_administrator)
        return QStringLiteral("needs administrator rights to read");
    // A ruleset filters only when an input chain drops by policy or by a rule; tables and chains
    // that merely exist (Docker, libvirt, an empty ruleset) filter nothing.
    bool read = false;
    if (!m_findTool(QStringLiteral("nft")).isEmpty()) {
        const CommandOutput out = m_runner.run(m_findTool(QStringLiteral("nft")).toStdString(), {"list", "ruleset"});
        if (out.started && out.exitCode == 0) {
            read = true;
            bool filtering = false;
            const QString text = QString::fromUtf8(out.output);
            static const QRegularExpression chain(QStringLiteral("chain\\s+\\S+\\s*\\{([^}]*)\\}"));
            for (auto it = chain.globalMatch(text); it.hasNext();) {
                const QString body = it.next().captured(1);
                if (body.contains(QStringLiteral("hook input"))
                    && (body.contains(QStringLiteral("policy drop")) || body.contains(QStringLiteral(" drop")) || body.contains(QStringLiteral(" reject"))))
                    filtering = true;
            }
            if (filtering)
                return QStringLiteral("Enabled ✓ (nftables)");
        }
    }
    if (!m_findTool(QStringLiteral("iptables")).isEmpty()) {
        const CommandOutput out = m_runner.run(m_findTool(QStringLiteral("iptables")).toStdString(), {"-S", "INPUT"});
        if (out.started && out.exitCode == 0) {
            read = true;
            const QString rules = QString::fromUtf8(out.output);
            static const QRegularExpression drops(QStringLiteral("^(-P INPUT (DROP|REJECT)|-A INPUT .*-j (DROP|REJECT|ufw-|f2b-))"),
                                                  QRegularExpression::MultilineOption);
            if (drops.match(rules).hasMatch())
                return QStringLiteral("Enabled ✓ (iptables)");
        }
    }
    // Without nft or iptables nothing was read, so nothing is claimed.
    return read ? QStringLiteral("Disabled ⚠️ (no filtering rules)") : QString();
}

// ---- USB ------------------------------------------------------------------------------------

QList<UsbDeviceFacts> LinuxSecurityFacts::listUsbDeviceFacts()
{
    QList<UsbDeviceFacts> out;
    for (const SysUsbDevice& device : readSysUsbDevices()) {
        const QString& entry = device.entry;
        const QString dir = QStringLiteral("/sys/bus/usb/devices/") + entry;
        UsbDeviceFacts d;
        d.vendorID = device.device.vendorID;
        d.productID = device.device.productID;
        d.name = device.device.name;
        d.manufacturer = device.manufacturer;
        d.removable = readText(dir + QStringLiteral("/removable")) != u"fixed";
        for (const QString& iface : listFolder(onDisk(dir)).value_or(QStringList())) {
            if (!iface.startsWith(entry + u':'))
                continue;
            const QString i = dir + u'/' + iface;
            const QString cls = readText(i + QStringLiteral("/bInterfaceClass")).toLower();
            const QString sub = readText(i + QStringLiteral("/bInterfaceSubClass")).toLower();
            const QString proto = readText(i + QStringLiteral("/bInterfaceProtocol")).toLower();
            if (cls == u"03" && proto == u"01")
                d.keyboard = true;
            if (cls == u"08")
                d.storage = true;
            // CDC communication/data, RNDIS (wireless controller 01/03, miscellaneous 04/01).
            if (cls == u"02" || cls == u"0a" || (cls == u"e0" && sub == u"01" && proto == u"03") || (cls == u"ef" && sub == u"04" && proto == u"01"))
                d.network = true;
        }
        out << d;
    }
    return out;
}

bool LinuxSecurityFacts::usbStorageBlocked()
{
    static const QRegularExpression block(QStringLiteral("^\\s*(blacklist\\s+usb[-_]storage\\b|install\\s+usb[-_]storage\\s+/(usr/)?bin/(true|false))"),
                                          QRegularExpression::MultilineOption);
    for (const QString& folder : {QStringLiteral("/etc/modprobe.d"), QStringLiteral("/usr/lib/modprobe.d"), QStringLiteral("/lib/modprobe.d")}) {
        for (const QString& name : listFolder(onDisk(folder)).value_or(QStringList())) {
            if (name.endsWith(u".conf") && block.match(QString::fromUtf8(readAll(onDisk(folder + u'/' + name), 1 << 16))).hasMatch())
                return true;
        }
    }
    return false;
}

// ---- Keys and downloads ---------------------------------------------------------------------

namespace {
// Every regular file below `folder` (raw paths, no links followed), at most `limit` entries looked at.
void walkFiles(const QByteArray& folder, qint64& budget, const std::function<void(const QByteArray&, const struct stat&)>& visit)
{
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return;
    }
    QList<QByteArray> subfolders;
    while (const dirent* e = readdir(stream)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (--budget < 0)
            break;
        struct stat st {};
        if (fstatat(dirfd(stream), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray child = folder + '/' + e->d_name;
        if (S_ISDIR(st.st_mode))
            subfolders << child;
        else if (S_ISREG(st.st_mode))
            visit(child, st);
    }
    closedir(stream);
    std::sort(subfolders.begin(), subfolders.end());
    for (const QByteArray& sub : subfolders) {
        if (budget < 0)
            break;
        walkFiles(sub, budget, visit);
    }
}

// The kind of private key a file holds, judged by its first bytes; empty when none.
QString keyKind(const QByteArray& head)
{
    if (head.contains("-----BEGIN OPENSSH PRIVATE KEY-----"))
        return QStringLiteral("SSH Private Key");
    static const QRegularExpression pem(QStringLiteral("-----BEGIN ([A-Z0-9 ]+ )?PRIVATE KEY-----"));
    if (pem.match(QString::fromLatin1(head)).hasMatch())
        return QStringLiteral("Private Key");
    if (head.startsWith("PuTTY-User-Key-File-"))
        return QStringLiteral("SSH Private Key");
    // PKCS#12: SEQUENCE { INTEGER 3, SEQUENCE { OID pkcs7-data … } … }
    static const QByteArray pkcs7Data("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 11);
    if (head.size() > 16 && static_cast<unsigned char>(head[0]) == 0x30 && head.left(64).contains(QByteArray("\x02\x01\x03", 3))
        && head.left(64).contains(pkcs7Data))
        return QStringLiteral("PKCS#12 Key Bundle");
    return {};
}
} // namespace

QList<KeyFileFacts> LinuxSecurityFacts::findPrivateKeys()
{
    QList<KeyFileFacts> out;
    const QByteArray rootBytes = QFile::encodeName(m_root);
    QStringList folders{userDir(QStringLiteral("DESKTOP"), QStringLiteral("Desktop")), userDir(QStringLiteral("DOWNLOAD"), QStringLiteral("Downloads"))};
    folders.removeDuplicates();
    for (const QString& folder : folders) {
        qint64 budget = 50000;
        walkFiles(QFile::encodeName(onDisk(folder)), budget, [&](const QByteArray& path, const struct stat& st) {
            if (out.size() >= 20 || st.st_size > (4 << 20))
                return;
            const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                return;
            QByteArray head(65536, Qt::Uninitialized);
            const ssize_t n = read(fd, head.data(), head.size());
            close(fd);
            if (n <= 0)
                return;
            head.truncate(n);
            const QString kind = keyKind(head);
            if (kind.isEmpty())
                return;
            out << KeyFileFacts{rootBytes.isEmpty() ? path : path.mid(rootBytes.size()), kind, modeString(st.st_mode), userName(st.st_uid),
                                (st.st_mode & (S_IRGRP | S_IROTH)) != 0};
        });
    }
    return out;
}

QList<DownloadFacts> LinuxSecurityFacts::listInternetDownloads(int cap)
{
    QList<DownloadFacts> out;
    const QByteArray rootBytes = QFile::encodeName(m_root);
    qint64 budget = 50000;
    walkFiles(QFile::encodeName(onDisk(userDir(QStringLiteral("DOWNLOAD"), QStringLiteral("Downloads")))), budget,
              [&](const QByteArray& path, const struct stat& st) {
                  if (out.size() >= cap)
                      return;
                  char origin[4096];
                  const ssize_t n = lgetxattr(path.constData(), "user.xdg.origin.url", origin, sizeof origin);
                  if (n < 0)
                      return;
                  DownloadFacts d;
                  d.path = rootBytes.isEmpty() ? path : path.mid(rootBytes.size());
                  d.origin = QString::fromUtf8(origin, static_cast<int>(n)).trimmed();
                  const QByteArray lower = path.toLower();
                  d.executableType = lower.endsWith(".sh") || lower.endsWith(".run") || lower.endsWith(".deb") || lower.endsWith(".appimage");
                  if (!d.executableType) {
                      const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
                      char magic[4] = {};
                      if (fd >= 0) {
                          d.executableType = read(fd, magic, 4) == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
                          close(fd);
                      }
                  }
                  d.executeBit = st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
                  out << d;
              });
    return out;
}

// ---- Malware and updates --------------------------------------------------------------------

ScannerFacts LinuxSecurityFacts::readScannerFacts()
{
    ScannerFacts facts;
    facts.installed = !m_findTool(QStringLiteral("clamscan")).isEmpty();
    // freshclam rewrites daily.cvd / daily.cld at every signature update.
    for (const QString& name : {QStringLiteral("daily.cld"), QStringLiteral("daily.cvd"), QStringLiteral("main.cvd"), QStringLiteral("main.cld")}) {
        const QFileInfo info(onDisk(QStringLiteral("/var/lib/clamav/") + name));
        if (info.exists() && (!facts.signaturesUpdated || info.lastModified() > *facts.signaturesUpdated))
            facts.signaturesUpdated = info.lastModified();
    }
    return facts;
}

QString LinuxSecurityFacts::securitySourcesText(bool deb822)
{
    return velmora::securitySourcesText(m_root, deb822);
}

SecurityUpdates LinuxSecurityFacts::readPendingSecurityUpdates()
{
    const QString aptGet = m_findTool(QStringLiteral("apt-get"));
    const QString cacheDir = defaultAuditCacheDir(m_root, m_home);
    const bool thisMachine = m_root.isEmpty() || m_root == u"/";
    bool current = false;
    const std::optional<SecurityUpdates> last = lastSecurityUpdates(m_root, cacheDir, &current);
    if (last && current)
        return *last;
    if (!last && thisMachine) {
        // No answer yet: this one is worth waiting for (a loaded machine's apt takes longer than
        // any quick limit); from then on the last answer stands in while a new one is worked out.
        ProcessCommandRunner patient(std::chrono::minutes(3));
        return readSecurityUpdates(patient, aptGet, m_root, cacheDir);
    }
    SecurityUpdates updates = readSecurityUpdates(m_runner, aptGet, m_root, cacheDir);
    if (updates.known && updates.stale && thisMachine) {
        refreshSecurityUpdatesInBackground(aptGet, m_root, cacheDir);
        updates.refreshing = securityUpdatesRefreshing(cacheDir);
    }
    return updates;
}

// ---- Boot -----------------------------------------------------------------------------------

LinuxSecurityFacts::BootFacts LinuxSecurityFacts::readBootFacts()
{
    BootFacts facts;
    facts.efi = QFileInfo(onDisk(QStringLiteral("/sys/firmware/efi"))).isDir();
    auto efiByte = [&](const QString& variable) -> int {
        const QByteArray bytes = readAll(onDisk(QStringLiteral("/sys/firmware/efi/efivars/") + variable), 64);
        return bytes.size() >= 5 ? static_cast<unsigned char>(bytes.at(4)) : -1;  // 4 attribute bytes, then the value
    };
    const QString mok = m_findTool(QStringLiteral("mokutil")).isEmpty() ? QString() : runTool(QStringLiteral("mokutil"), {"--sb-state"}, false);
    if (mok.contains(u"SecureBoot enabled"))
        facts.secureBoot = 1;
    else if (mok.contains(u"SecureBoot disabled"))
        facts.secureBoot = 0;
    if (facts.secureBoot < 0 && facts.efi) {
        const int v = efiByte(QStringLiteral("SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c"));
        if (v >= 0)
            facts.secureBoot = v == 1 ? 1 : 0;
    }
    facts.setupMode = mok.contains(u"Setup Mode") || efiByte(QStringLiteral("SetupMode-8be4df61-93ca-11d2-aa0d-00e098032b8c")) == 1;
    facts.shimValidationOff = mok.contains(u"validation is disabled") || efiByte(QStringLiteral("MokSBStateRT-605dab50-e046-4300-abb6-3dd810dd8b23")) == 1;
    return facts;
}

bool LinuxSecurityFacts::hasDmi()
{
    return !readText(QStringLiteral("/sys/class/dmi/id/bios_vendor")).isEmpty() || !readText(QStringLiteral("/sys/class/dmi/id/sys_vendor")).isEmpty();
}

} // namespace velmora
