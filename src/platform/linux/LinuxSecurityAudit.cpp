// The Linux audit facts of LinuxSecurityFacts: package database, kernel, sockets, devices, keys.

#include "platform/linux/LinuxSecurityFacts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

// ---- dpkg database --------------------------------------------------------------------------

namespace {
QByteArray readAll(const QString& path, qint64 limit = 64 << 20)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(limit);
}

// "libc6:amd64.list" → "libc6"
QString packageOfInfoFile(const QString& fileName)
{
    QString name = fileName.section(u'.', 0, -2);
    return name.section(u':', 0, 0);
}
} // namespace

DpkgDatabase::DpkgDatabase(QString root) : m_root(std::move(root)) {}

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
    QHash<QByteArray, QList<QByteArray>> wanted;  // spelling in the database → asked paths
    for (const QByteArray& p : paths) {
        wanted[p] << p;
        const QByteArray alias = usrMergeAlias(p);
        if (!alias.isEmpty())
            wanted[alias] << p;
    }
    if (wanted.isEmpty())
        return found;
    // Each list holds one path per line; searching the few asked lines in the whole text is far
    // cheaper than splitting thousands of files into lines.
    QList<QByteArray> needles;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        needles << '\n' + it.key() + '\n';
    const QString info = m_root + QStringLiteral("/var/lib/dpkg/info");
    QDirIterator it(info, {QStringLiteral("*.list")}, QDir::Files);
    while (it.hasNext() && found.size() < wanted.size()) {
        it.next();
        const QByteArray text = '\n' + readAll(it.filePath()) + '\n';
        QString package;
        for (const QByteArray& needle : needles) {
            if (!text.contains(needle))
                continue;
            if (package.isEmpty())
                package = packageOfInfoFile(it.fileName());
            for (const QByteArray& asked : wanted.value(needle.mid(1, needle.size() - 2))) {
                if (!found.contains(asked))
                    found.insert(asked, package);
            }
        }
    }
    return found;
}

QList<DpkgDatabase::Record> DpkgDatabase::recordedDigests(const QList<QByteArray>& prefixes) const
{
    QList<Record> out;
    const QSet<QByteArray> diverted = divertedPaths();
    const QString info = m_root + QStringLiteral("/var/lib/dpkg/info");
    QDirIterator it(info, {QStringLiteral("*.md5sums")}, QDir::Files);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    // Prefixes as they appear in the file ("usr/bin/"), without the leading "/".
    QList<QByteArray> relative;
    for (const QByteArray& p : prefixes)
        relative << (p.startsWith('/') ? p.mid(1) : p);
    for (const QString& file : files) {
        const QByteArray text = readAll(file);
        QString package;
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            // "d41d8cd98f00b204e9800998ecf8427e  usr/bin/true"
            const QByteArrayView line(text.constData() + start, end - start);
            start = end + 1;
            if (line.size() < 35 || line[32] != ' ')
                continue;
            const QByteArrayView path = line.sliced(34);
            if (!std::any_of(relative.begin(), relative.end(), [&](const QByteArray& p) { return path.startsWith(p); }))
                continue;
            const QByteArray absolute = '/' + path.toByteArray();
            if (diverted.contains(absolute))
                continue;
            if (package.isEmpty())
                package = packageOfInfoFile(QFileInfo(file).fileName());
            out << Record{absolute, line.first(32).toByteArray(), package};
        }
    }
    return out;
}

QSet<QByteArray> DpkgDatabase::divertedPaths() const
{
    // Triples of lines: the original path, where it was moved, the diverting package.
    QSet<QByteArray> out;
    const QList<QByteArray> lines = readAll(m_root + QStringLiteral("/var/lib/dpkg/diversions")).split('\n');
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
        out << lines[i];
        const QByteArray alias = usrMergeAlias(lines[i]);
        if (!alias.isEmpty())
            out << alias;
    }
    return out;
}

// ---- Helpers --------------------------------------------------------------------------------

namespace {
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

QString readSmall(const QString& path)
{
    return QString::fromUtf8(readAll(path, 1 << 20)).trimmed();
}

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

IntegrityFacts LinuxSecurityFacts::verifyPackagedSystemFiles()
{
    IntegrityFacts facts;
    DpkgDatabase db(m_root);
    facts.databaseFound = db.exists();
    if (!facts.databaseFound)
        return facts;
    QList<DpkgDatabase::Record> records =
        db.recordedDigests({"/usr/bin/", "/usr/sbin/", "/bin/", "/sbin/", "/usr/lib/", "/lib/", "/usr/libexec/"});
    // Programs first (a replaced binary is the classic rootkit), then the libraries under /usr/lib
    // as far as time allows; a merged /usr lists one file under two names, verified once.
    auto rank = [](const QByteArray& p) {
        if (p.contains("/sbin/") || p.contains("/bin/"))
            return 0;
        return 1;
    };
    std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) { return rank(a.path) < rank(b.path); });
    const auto deadline = std::chrono::steady_clock::now() + m_verifyBudget;
    QSet<QPair<quint64, quint64>> seen;
    for (const auto& record : records) {
        const QString file = onDisk(QFile::decodeName(record.path));
        struct stat st {};
        if (stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // missing files are the administrator's choice (path-exclude), not a change
        const QPair<quint64, quint64> key{st.st_dev, st.st_ino};
        if (seen.contains(key))
            continue;
        seen.insert(key);
        ++facts.recorded;
        if (facts.timeLimitReached)
            continue;
        bool readable = false;
        bool timedOut = false;
        const QByteArray digest = md5Of(file, deadline, readable, timedOut);
        if (timedOut || std::chrono::steady_clock::now() > deadline) {
            facts.timeLimitReached = true;
            if (timedOut)
                continue;
        }
        if (!readable) {
            ++facts.unreadable;
            continue;
        }
        ++facts.verified;
        if (digest != record.md5)
            facts.changed << PackagedFileChange{record.path, record.package};
    }
    return facts;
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
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root).owners(ask);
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
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root).owners(ask);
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

namespace {
struct SetIDWalk {
    dev_t device;
    qint64 limit;
    std::chrono::steady_clock::time_point deadline;
    qint64 visited = 0;
    bool limitReached = false;
    bool unreadable = false;
    QList<QPair<QByteArray, struct stat>> found;
};

// Depth first over directory descriptors, never following links nor entering another mount.
void walkSetID(int dir, const QByteArray& path, SetIDWalk& w)
{
    DIR* stream = fdopendir(dir);
    if (!stream) {
        close(dir);
        return;
    }
    while (const dirent* entry = readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (++w.visited > w.limit || ((w.visited & 1023) == 0 && std::chrono::steady_clock::now() > w.deadline)) {
            w.limitReached = true;
            break;
        }
        struct stat st {};
        if (fstatat(dirfd(stream), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray child = path + '/' + entry->d_name;
        // A set-group-ID directory only passes its group on to new files; it is no program.
        if ((st.st_mode & (S_ISUID | S_ISGID)) && S_ISREG(st.st_mode) && w.found.size() < 200)
            w.found.append({child, st});
        if (S_ISDIR(st.st_mode) && st.st_dev == w.device) {
            const int sub = openat(dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                walkSetID(sub, child, w);
            else if (errno == EACCES)
                w.unreadable = true;
        }
        if (w.limitReached)
            break;
    }
    closedir(stream);
}
} // namespace

SetIDScan LinuxSecurityFacts::scanSetIDFiles()
{
    SetIDScan scan;
    QList<QPair<QByteArray, struct stat>> found;
    // A crowded /tmp must not hold the check: the whole search has a time limit as well.
    const auto deadline = std::chrono::steady_clock::now() + m_setIDTimeLimit;
    for (const QString& folder : {QStringLiteral("/usr/local"), QStringLiteral("/opt"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                  QStringLiteral("/dev/shm")}) {
        const QByteArray start = QFile::encodeName(onDisk(folder));
        struct stat st {};
        if (lstat(start.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        SetIDWalk w{st.st_dev, m_setIDEntryLimit, deadline};
        const int dir = open(start.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
            walkSetID(dir, start, w);
        else if (errno == EACCES)
            w.unreadable = true;
        scan.visited += w.visited;
        scan.limitReached = scan.limitReached || w.limitReached;
        scan.unreadableFolders = scan.unreadableFolders || w.unreadable;
        found += w.found;
    }
    const QByteArray rootBytes = QFile::encodeName(m_root);
    QList<QByteArray> paths;
    for (const auto& f : found)
        paths << (rootBytes.isEmpty() ? f.first : f.first.mid(rootBytes.size()));
    DpkgDatabase db(m_root);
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
    for (qsizetype i = 0; i < found.size(); ++i) {
        const struct stat& st = found[i].second;
        SetIDFile file;
        file.path = paths[i];
        file.setUid = st.st_mode & S_ISUID;
        file.setGid = st.st_mode & S_ISGID;
        file.owner = userName(st.st_uid);
        file.mode = modeString(st.st_mode);
        file.package = owners.value(paths[i]);
        if (!file.package.isEmpty()) {
            bool readable = false;
            bool timedOut = false;
            const QByteArray digest = md5Of(QFile::decodeName(found[i].first), std::chrono::steady_clock::now() + std::chrono::seconds(2), readable, timedOut);
            // An unreadable file cannot be compared; a file without a recorded sum cannot either.
            file.changed = readable && !timedOut && recorded.contains(paths[i]) && recorded.value(paths[i]) != digest;
        }
        scan.files << file;
    }
    return scan;
}

// ---- Network --------------------------------------------------------------------------------

namespace {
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
    QList<QByteArray> ask;
    for (const SocketListener& l : out) {
        if (!l.executable.isEmpty())
            ask << l.executable.toUtf8();
    }
    const QHash<QByteArray, QString> owners = DpkgDatabase(m_root).owners(ask);
    for (SocketListener& l : out)
        l.package = owners.value(l.executable.toUtf8());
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
    // The enabled entries of the security suites ("bookworm-security", "jammy-security"), so
    // apt can be asked about them alone: the full lists cost seconds, these a fraction.
    QStringList out;
    auto isSecurity = [](const QString& suite) { return suite.endsWith(QStringLiteral("-security")); };
    if (!deb822) {
        QStringList files{QStringLiteral("/etc/apt/sources.list")};
        for (const QString& name : listFolder(onDisk(QStringLiteral("/etc/apt/sources.list.d"))).value_or(QStringList())) {
            if (name.endsWith(u".list"))
                files << QStringLiteral("/etc/apt/sources.list.d/") + name;
        }
        for (const QString& file : files) {
            for (const QString& raw : QString::fromUtf8(readAll(onDisk(file), 1 << 20)).split(u'\n')) {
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
    for (const QString& name : listFolder(onDisk(QStringLiteral("/etc/apt/sources.list.d"))).value_or(QStringList())) {
        if (!name.endsWith(u".sources"))
            continue;
        const QString text = QString::fromUtf8(readAll(onDisk(QStringLiteral("/etc/apt/sources.list.d/") + name), 1 << 20));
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

SecurityUpdates LinuxSecurityFacts::readPendingSecurityUpdates()
{
    SecurityUpdates updates;
    const QString program = m_findTool(QStringLiteral("apt-get"));
    if (program.isEmpty())
        return updates;
    const QString oneLine = securitySourcesText(false);
    const QString deb822 = securitySourcesText(true);
    if (oneLine.isEmpty() && deb822.isEmpty())
        return updates;
    // A simulation against the security sources alone: local lists only, no network, no lock,
    // no change. The source files live in a private folder for the length of the command.
    QTemporaryDir parts;
    if (!parts.isValid())
        return updates;
    auto save = [&](const QString& name, const QString& text) {
        QFile f(parts.filePath(name));
        return text.isEmpty() || (f.open(QIODevice::WriteOnly) && f.write(text.toUtf8() + '\n') > 0);
    };
    if (!save(QStringLiteral("security.list"), oneLine) || !save(QStringLiteral("security.sources"), deb822))
        return updates;
    const CommandOutput out = m_runner.run(program.toStdString(), {"--simulate", "--quiet", "-o", "Debug::NoLocking=true", "-o", "Dir::Etc::SourceList=/dev/null",
                                                                   "-o", "Dir::Etc::SourceParts=" + parts.path().toStdString(), "dist-upgrade"});
    if (!out.started || out.timedOut || out.exitCode != 0)
        return updates;
    updates.known = true;
    for (const QByteArray& line : out.output.split('\n')) {
        // "Inst openssl [3.0.11-1~deb12u1] (3.0.15-1~deb12u1 Debian-Security:12/stable-security [amd64])"
        if (line.startsWith("Inst ")) {
            const QString package = QString::fromUtf8(line.mid(5)).section(u' ', 0, 0);
            if (!package.isEmpty())
                updates.packages << package;
        }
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
