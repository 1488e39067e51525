/*
 * Audits a file tree, either the real root or a fixture folder given as `root`, for settings that
 * allow login or let privileged code be changed. All paths go through `under`, and account names
 * come from the tree's own passwd and group files through Accounts. writersOf and replaceableBy
 * decide who other than root and a given user could change a file or a folder above it. The same
 * check is used for cron jobs and their crontabs, and for the folders and programs on PATH. The
 * sshd reader prefers `sshd -T` and falls back to parsing the config files. The authorized_keys
 * reader keeps a first-seen table in the cache folder, so keys that are new since the last run can
 * be marked.
 */
#include "platform/linux/AuditorFacts.h"

#include "platform/SecurityFacts.h"
#include "platform/linux/LinuxSecurityAudit.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <sys/stat.h>

namespace velmora {

namespace {
QString under(const QString& root, const QString& path)
{
    // Joins the tree root to an absolute path. For example, with "/srv/fx" as the root,
    // "/etc/passwd" becomes "/srv/fx/etc/passwd". The real root "/" adds nothing, which avoids a
    // doubled slash.
    return (root == u"/" ? QString() : root) + path;
}

QByteArray readFile(const QString& path, bool* readable = nullptr)
{
    QFile f(path);
    const bool ok = f.open(QIODevice::ReadOnly);
    if (readable)
        *readable = ok;
    // Reads at most 4 MiB (4 << 20 bytes). An empty file that opens still counts as readable.
    return ok ? f.read(4 << 20) : QByteArray();
}

// Account and group names of the tree (its /etc/passwd and /etc/group), not of this process.
struct Accounts {
    // Filled from passwd lines with at least seven fields. For a uid or name that repeats, the
    // later line replaces the earlier one.
    QHash<uint, QString> users;
    QHash<uint, QString> groups;
    QHash<QString, uint> uidOf;
    QHash<uint, uint> primaryGroup;
    QHash<QString, QString> homeOf;
    QHash<QString, QString> shellOf;
    // Who stands for root: uid 0, and under a fixture root the owner of the tree's "/".
    uint treeOwner = 0;
    uint treeGroup = 0;

    explicit Accounts(const QString& root)
    {
        struct stat top {};
        if (stat(QFile::encodeName(under(root, QStringLiteral("/"))).constData(), &top) == 0) {
            treeOwner = top.st_uid;
            treeGroup = top.st_gid;
        }
        for (const QString& line : QString::fromUtf8(readFile(under(root, QStringLiteral("/etc/passwd")))).split(u'\n')) {
            const QStringList f = line.split(u':');
            if (f.size() < 7)
                continue;
            const uint uid = f[2].toUInt();
            users.insert(uid, f[0]);
            uidOf.insert(f[0], uid);
            primaryGroup.insert(uid, f[3].toUInt());
            homeOf.insert(f[0], f[5]);
            shellOf.insert(f[0], f[6].trimmed());
        }
        for (const QString& line : QString::fromUtf8(readFile(under(root, QStringLiteral("/etc/group")))).split(u'\n')) {
            const QStringList f = line.split(u':');
            if (f.size() >= 3)
                groups.insert(f[2].toUInt(), f[0]);
        }
    }
    // An unknown uid is shown as its number, so findings still name an owner.
    QString user(uint uid) const { return users.value(uid, QString::number(uid)); }
    bool isRoot(uint uid) const { return uid == 0 || uid == treeOwner; }
    bool isRootGroup(uint gid) const { return gid == 0 || gid == treeGroup; }
    QString group(uint gid) const { return groups.value(gid, QString::number(gid)); }
};

// Why someone other than root and `user` can change what `st` describes; empty when nobody can.
QString writersOf(const struct stat& st, uint user, const Accounts& accounts, const QString& what)
{
    const bool folder = S_ISDIR(st.st_mode);
    // `what` is empty when the file itself is judged and holds "folder <path>" when a folder above
    // it is judged. The sticky exception below applies only to those folders.
    const QString prefix = what.isEmpty() ? QString() : what + u' ';
    // A sticky world-writable folder (/tmp) lets others add files, not replace someone else's.
    if ((st.st_mode & S_IWOTH) && !(folder && (st.st_mode & S_ISVTX) && !what.isEmpty()))
        return prefix + QStringLiteral("writable by everyone");
    // Group write is ignored for root's group. For a user other than root, it is also ignored for
    // that user's primary group, since that group already acts as the user. An account with no
    // known primary group uses ~0u as the compared gid.
    if ((st.st_mode & S_IWGRP) && !accounts.isRootGroup(st.st_gid) && !(!accounts.isRoot(user) && st.st_gid == accounts.primaryGroup.value(user, ~0u)))
        return prefix + QStringLiteral("writable by group ") + accounts.group(st.st_gid);
    // Checked last: a file owned by neither root nor the given user can be rewritten by its owner
    // even without any write bits set for others.
    if (!accounts.isRoot(st.st_uid) && st.st_uid != user)
        return prefix + QStringLiteral("owned by ") + accounts.user(st.st_uid);
    return {};
}

// The file and every folder above it: anyone who can write a folder on the way can replace it.
QString replaceableBy(const QString& root, const QString& path, uint user, const Accounts& accounts, struct stat* fileStat = nullptr)
{
    struct stat st {};
    if (stat(QFile::encodeName(under(root, path)).constData(), &st) != 0)
        return {};
    if (fileStat)
        *fileStat = st;
    QString reason = writersOf(st, user, accounts, {});
    if (!reason.isEmpty())
        return reason;
    for (QString folder = QFileInfo(path).path(); folder.size() > 1; folder = QFileInfo(folder).path()) {
        struct stat fs {};
        // lstat is used so that a folder on the way that is a symbolic link, or that is missing,
        // is skipped instead of being judged through its target.
        if (lstat(QFile::encodeName(under(root, folder)).constData(), &fs) != 0 || !S_ISDIR(fs.st_mode))
            continue;
        reason = writersOf(fs, user, accounts, QStringLiteral("folder ") + folder);
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

// Whitespace-separated words with "…" and '…' quoting; shell operators are words of their own.
QStringList shellWords(const QString& text)
{
    QStringList words;
    QString current;
    bool any = false;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            any = true;
        } else if (c == u'\\' && i + 1 < text.size()) {
            current += text[++i];
            any = true;
        } else if (c.isSpace() || QStringView(u";|&()`<>").contains(c)) {
            if (any || !current.isEmpty())
                words << current;
            current.clear();
            any = false;
            if (!c.isSpace())
                words << QString(c);
        } else {
            current += c;
            any = true;
        }
    }
    if (any || !current.isEmpty())
        words << current;
    return words;
}

bool runPartsName(const QString& name)
{
    // Only letters, digits, '_' and '-' are allowed, so names with dots or '~' are rejected.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return valid.match(name).hasMatch();
}
} // namespace

// ---- SSH server -----------------------------------------------------------------------------

namespace {
// The only settings collected. Every other keyword is ignored apart from Match and Include.
const QStringList kSshdKeys{"permitrootlogin", "passwordauthentication", "permitemptypasswords", "kbdinteractiveauthentication"};

// Folds the older keyword into its current name, so both spellings fill one setting.
QString sshdKey(const QString& keyword)
{
    const QString k = keyword.toLower();
    return k == u"challengeresponseauthentication" ? QStringLiteral("kbdinteractiveauthentication") : k;
}

QString sshdValue(const QString& value)
{
    const QString v = value.toLower();
    return v == u"without-password" ? QStringLiteral("prohibit-password") : v;
}

struct SshdParse {
    QString root;
    // The first value in the main section wins. Only values under "Match all" override it, and
    // only when the config files are used.
    QHash<QString, SshdSetting> values;   // main section: first value wins
    QHash<QString, SshdSetting> matchAll; // inside "Match all": overrides the main section
    // For each keyword, one text per conditional assignment: the Match criteria, the value and its
    // file:line.
    QHash<QString, QStringList> conditional;
    QStringList unreadable;
    bool anyRead = false;
};

// `match` is passed by value, so a Match block that starts in an included file does not carry over
// into the rest of the including file. Inside one file, a Match applies to every line after it. A
// depth above 16 stops include cycles.
void parseSshdFile(SshdParse& p, const QString& file, QString match, int depth)
{
    if (depth > 16)
        return;
    bool readable = false;
    const QByteArray text = readFile(under(p.root, file), &readable);
    if (!readable) {
        // A missing file is silently skipped. Only a file that exists but cannot be read is
        // recorded.
        if (QFileInfo::exists(under(p.root, file)))
            p.unreadable << file;
        return;
    }
    p.anyRead = true;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    // Splits the keyword from its arguments, with either '=' or whitespace between them. For
    // example, "PermitRootLogin=no" gives "PermitRootLogin" and "no".
    static const QRegularExpression split(QStringLiteral("^(\\S+?)(?:\\s*=\\s*|\\s+)(.*)$"));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const auto m = split.match(line);
        if (!m.hasMatch())
            continue;
        const QString keyword = sshdKey(m.captured(1));
        const QStringList args = shellWords(m.captured(2));
        if (args.isEmpty())
            continue;
        const QString where = file + u':' + QString::number(n + 1);
        if (keyword == u"match") {
            match = args.join(u' ');
            continue;
        }
        if (keyword == u"include") {
            for (const QString& pattern : args) {
                // Relative Include patterns are resolved under /etc/ssh. Each pattern is matched
                // only by its last path component against the names in one folder.
                const QString absolute = pattern.startsWith(u'/') ? pattern : QStringLiteral("/etc/ssh/") + pattern;
                const QFileInfo info(absolute);
                // glob(3) order: the names sorted; wildcards only in the last component.
                QStringList names = QDir(under(p.root, info.path())).entryList({info.fileName()}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
                for (const QString& name : names)
                    parseSshdFile(p, info.path() + u'/' + name, match, depth + 1);
            }
            continue;
        }
        if (!kSshdKeys.contains(keyword))
            continue;
        // Only the first argument is used as the value, lowercased and with the old alias renamed.
        const QString value = sshdValue(args.first());
        if (match.isEmpty()) {
            if (!p.values.contains(keyword))
                p.values.insert(keyword, SshdSetting{value, where, {}});
        } else {
            p.conditional[keyword] << QStringLiteral("Match ") + match + QStringLiteral(" → ") + value + QStringLiteral(" (") + where + u')';
            if (match.compare(QStringLiteral("all"), Qt::CaseInsensitive) == 0 && !p.matchAll.contains(keyword))
                p.matchAll.insert(keyword, SshdSetting{value, where, {}});
        }
    }
}
} // namespace

// Counts sshd as enabled when any *.wants folder under /etc/systemd/system holds a link to an ssh
// unit.
SshdFacts readSshdFacts(CommandRunner& runner, const QString& root)
{
    SshdFacts facts;
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    facts.installed = QFileInfo(under(root, sshd)).isFile();
    for (const QString& wants : listFolder(under(root, QStringLiteral("/etc/systemd/system"))).value_or(QStringList())) {
        if (!wants.endsWith(QStringLiteral(".wants")))
            continue;
        for (const QString& unit : {QStringLiteral("ssh.service"), QStringLiteral("sshd.service"), QStringLiteral("ssh.socket")}) {
            if (QFileInfo(under(root, QStringLiteral("/etc/systemd/system/") + wants + u'/' + unit)).isSymLink())
                facts.enabled = true;
        }
    }
    SshdParse parse;
    parse.root = root;
    parseSshdFile(parse, QStringLiteral("/etc/ssh/sshd_config"), {}, 0);
    facts.unreadable = parse.unreadable;
    const QHash<QString, QString> defaults{{"permitrootlogin", "prohibit-password"},
                                           {"passwordauthentication", "yes"},
                                           {"permitemptypasswords", "no"},
                                           {"kbdinteractiveauthentication", "yes"}};
    QHash<QString, SshdSetting> effective;
    if (facts.installed) {
        // The effective settings as sshd itself resolves them (it needs root for the host keys;
        // without them it exits with an error and the files are read instead).
        const CommandOutput out = runner.run(sshd.toStdString(), {"-T"});
        // The output of `sshd -T` is used only after a normal exit. Each line is a keyword, a
        // space and a value.
        if (out.started && !out.timedOut && out.exitCode == 0) {
            for (const QByteArray& raw : out.output.split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                const QString key = sshdKey(line.section(u' ', 0, 0));
                if (kSshdKeys.contains(key))
                    effective.insert(key, SshdSetting{sshdValue(line.section(u' ', 1).trimmed()), QStringLiteral("sshd -T"), {}});
            }
        }
        if (!effective.isEmpty())
            facts.readFrom = QStringLiteral("sshd -T");
    }
    // The config files are used only when `sshd -T` produced nothing and at least one file was
    // read. "Match all" values are applied after the main values, so they win.
    if (effective.isEmpty() && parse.anyRead) {
        facts.readFrom = QStringLiteral("config files");
        effective = parse.values;
        for (auto it = parse.matchAll.cbegin(); it != parse.matchAll.cend(); ++it)
            effective.insert(it.key(), it.value());
    }
    // A key with no value from either source falls back to the sshd default. When nothing at all
    // was read, the setting is left empty instead. The conditional assignments are attached in
    // every case.
    auto setting = [&](const QString& key) {
        SshdSetting s = effective.value(key, SshdSetting{defaults.value(key), QStringLiteral("default"), {}});
        if (facts.readFrom.isEmpty())
            s = SshdSetting{};  // nothing read: unknown, not the default
        s.conditional = parse.conditional.value(key);
        return s;
    };
    facts.permitRootLogin = setting(QStringLiteral("permitrootlogin"));
    facts.passwordAuthentication = setting(QStringLiteral("passwordauthentication"));
    facts.permitEmptyPasswords = setting(QStringLiteral("permitemptypasswords"));
    facts.kbdInteractiveAuthentication = setting(QStringLiteral("kbdinteractiveauthentication"));
    return facts;
}

// ---- cron -----------------------------------------------------------------------------------

namespace {
// A job whose user is unknown in the tree is judged as running as uid 0. A finding about a
// writable crontab is added to every job that comes from that crontab.
void judgeJob(const QString& root, const Accounts& accounts, CronJob& job, const QString& crontabWriters, const QString& crontab)
{
    const uint runAs = accounts.uidOf.value(job.user, 0);
    if (!crontabWriters.isEmpty()) {
        struct stat st {};
        // Called only when the crontab already had a finding, so the file was statted successfully
        // a moment before.
        stat(QFile::encodeName(under(root, crontab)).constData(), &st);
        job.writable << CronWritableFile{crontab, accounts.user(st.st_uid), modeString(st.st_mode), QStringLiteral("the crontab is ") + crontabWriters};
    }
    for (const QString& file : job.files) {
        struct stat st {};
        const QString reason = replaceableBy(root, file, runAs, accounts, &st);
        if (!reason.isEmpty())
            job.writable << CronWritableFile{file, accounts.user(st.st_uid), modeString(st.st_mode), reason};
    }
}

// Absolute paths of regular files the command names, leaving out redirection targets.
QStringList filesOfCommand(const QString& root, const QString& command)
{
    QStringList files;
    const QStringList words = shellWords(command);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w == u">" || w == u"<") {
            ++i;
            while (i < words.size() && (words[i] == u">" || words[i] == u"&"))
                ++i;  // ">>", ">&"
            continue;
        }
        if (!w.startsWith(u'/') || files.contains(w))
            continue;
        if (QFileInfo(under(root, w)).isFile())
            files << w;
    }
    return files;
}

// An empty `owner` means a system crontab (with a user field). Otherwise the crontab belongs to
// `owner`. The writers of the file are worked out once, against its owner's uid, or root for
// system files.
void readCrontab(const QString& root, const Accounts& accounts, const QString& file, const QString& owner, CronFacts& facts)
{
    bool readable = false;
    const QByteArray text = readFile(under(root, file), &readable);
    if (!readable) {
        facts.unreadable << file;
        return;
    }
    ++facts.sourcesRead;
    const bool system = owner.isEmpty();
    // System crontabs name the account after the schedule; a user's crontab runs as that user.
    static const QRegularExpression systemLine(QStringLiteral("^(@\\w+|\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+)\\s+(\\S+)\\s+(.+)$"));
    static const QRegularExpression userLine(QStringLiteral("^(@\\w+|\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+)\\s+(.+)$"));
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\s*="));
    struct stat st {};
    const QString crontabWriters = stat(QFile::encodeName(under(root, file)).constData(), &st) == 0
                                     ? writersOf(st, system ? 0 : accounts.uidOf.value(owner, 0), accounts, {})
                                     : QString();
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        // Lines that set variables, such as "PATH=/bin", are not jobs.
        if (line.isEmpty() || line.startsWith(u'#') || assignment.match(line).hasMatch())
            continue;
        const auto m = (system ? systemLine : userLine).match(line);
        if (!m.hasMatch())
            continue;
        CronJob job;
        job.source = file;
        job.line = static_cast<int>(n + 1);
        job.schedule = m.captured(1).simplified();
        job.user = system ? m.captured(2) : owner;
        QString command = system ? m.captured(3) : m.captured(2);
        // An unescaped % ends the command; what follows is its standard input.
        static const QRegularExpression percent(QStringLiteral("(?<!\\\\)%"));
        const auto p = percent.match(command);
        if (p.hasMatch())
            command.truncate(p.capturedStart());
        job.command = command.trimmed();
        job.files = filesOfCommand(root, job.command);
        judgeJob(root, accounts, job, crontabWriters, file);
        facts.jobs << job;
    }
}
} // namespace

// Reads the sources in this order: /etc/crontab, /etc/cron.d, the hourly to monthly folders, then
// each user's spool crontab. A source that exists but cannot be read is listed as unreadable.
CronFacts readCronFacts(const QString& root)
{
    CronFacts facts;
    const Accounts accounts(root);
    if (QFileInfo::exists(under(root, QStringLiteral("/etc/crontab"))))
        readCrontab(root, accounts, QStringLiteral("/etc/crontab"), {}, facts);
    // cron skips names run-parts would skip ("backup.dpkg-old", "x~").
    for (const QString& name : listFolder(under(root, QStringLiteral("/etc/cron.d"))).value_or(QStringList())) {
        if (runPartsName(name) && QFileInfo(under(root, QStringLiteral("/etc/cron.d/") + name)).isFile())
            readCrontab(root, accounts, QStringLiteral("/etc/cron.d/") + name, {}, facts);
    }
    for (const QString& period : {QStringLiteral("hourly"), QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly")}) {
        const QString folder = QStringLiteral("/etc/cron.") + period;
        const auto names = listFolder(under(root, folder));
        if (!names) {
            if (QFileInfo::exists(under(root, folder)))
                facts.unreadable << folder;
            continue;
        }
        // Each readable period folder counts as one source, even when it holds no scripts.
        ++facts.sourcesRead;
        for (const QString& name : *names) {
            const QString script = folder + u'/' + name;
            const QFileInfo info(under(root, script));
            // run-parts runs the executable files with valid names, as root.
            if (!runPartsName(name) || !info.isFile() || !(info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
                continue;
            CronJob job;
            // Scripts from these folders have no line number. The job source is the folder and the
            // command is the script itself.
            job.source = folder;
            job.schedule = period;
            job.user = QStringLiteral("root");
            job.command = script;
            job.files = {script};
            judgeJob(root, accounts, job, {}, {});
            facts.jobs << job;
        }
    }
    const QString spool = QStringLiteral("/var/spool/cron/crontabs");
    if (const auto users = listFolder(under(root, spool))) {
        // Each spool file is named after the user it runs as, and that name is used as the owner.
        for (const QString& user : *users)
            readCrontab(root, accounts, spool + u'/' + user, user, facts);
    } else if (QFileInfo::exists(under(root, spool))) {
        facts.unreadable << spool;  // root:crontab 1730: only root lists it
    }
    return facts;
}

// ---- authorized_keys ------------------------------------------------------------------------

QStringList loginHomes(const QString& root)
{
    // Keeps root and uids from 1000 to 59999 whose shell allows login (not empty, not nologin, not
    // false). The home folders are deduplicated and sorted so the output order is stable.
    QStringList homes;
    const Accounts accounts(root);
    for (auto it = accounts.uidOf.cbegin(); it != accounts.uidOf.cend(); ++it) {
        const QString shell = accounts.shellOf.value(it.key());
        const bool login = !shell.endsWith(QStringLiteral("/nologin")) && !shell.endsWith(QStringLiteral("/false")) && !shell.isEmpty();
        if ((it.value() == 0 || (it.value() >= 1000 && it.value() < 60000)) && login)
            homes << accounts.homeOf.value(it.key());
    }
    homes.removeDuplicates();
    homes.sort();
    return homes;
}

namespace {
// Options end at the first space outside double quotes; they are separated by commas likewise.
QStringList splitOptions(const QString& text)
{
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && quoted && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u',' && !quoted) {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// The option name is matched case-insensitively. The first match wins; its surrounding quotes are
// removed and \" becomes ". An option that is absent gives an empty string.
QString optionValue(const QStringList& options, const QString& name)
{
    for (const QString& o : options) {
        if (o.startsWith(name + u'=', Qt::CaseInsensitive)) {
            QString v = o.mid(name.size() + 1);
            if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                v = v.mid(1, v.size() - 2);
            return v.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        }
    }
    return {};
}

bool keyType(const QString& word)
{
    // Accepts the plain, security-key and certificate algorithm names, and nothing else.
    static const QRegularExpression type(QStringLiteral("^(ssh-(rsa|dss|ed25519|ed448)|ecdsa-sha2-nistp(256|384|521)|sk-[a-z0-9-]+@openssh\\.com|[a-z0-9-]+-cert-v01@openssh\\.com)$"));
    return type.match(word).hasMatch();
}

using SeenKeys = QHash<QString, QDateTime>;  // "file\tfingerprint" → first seen
// Written before the table and checked on read. A file with another value is not used as a
// baseline.
constexpr quint32 kSeenMagic = 0x56414b31;    // "VAK1"
} // namespace

// The first-seen table is loaded only when the cache file passes auditCacheFileTrusted and reads
// back cleanly; otherwise this run is a first look. Each key is then dated from the table, dated
// now when the table existed, or guessed on a first look. The table is saved again whenever it
// grew or when there was no baseline.
AuthorizedKeysFacts readAuthorizedKeys(const QString& root, const QStringList& homes, const QString& cacheDir, const QDateTime& now)
{
    AuthorizedKeysFacts facts;
    const QString seenFile = cacheDir.isEmpty() ? QString() : cacheDir + QStringLiteral("/authorized-keys-seen");
    SeenKeys seen;
    bool baseline = false;
    if (!seenFile.isEmpty()) {
        QFile f(seenFile);
        if (auditCacheFileTrusted(seenFile) && f.open(QIODevice::ReadOnly)) {
            QDataStream in(&f);
            quint32 magic = 0;
            in >> magic >> seen;
            baseline = magic == kSeenMagic && in.status() == QDataStream::Ok;
            if (!baseline)
                seen.clear();
        }
    }
    // 604800 seconds. Both "recently added" and "recently modified file" use this window.
    const qint64 week = 7LL * 24 * 3600;
    bool grew = false;
    for (const QString& home : homes) {
        for (const QString& name : {QStringLiteral("authorized_keys"), QStringLiteral("authorized_keys2")}) {
            const QString file = home + QStringLiteral("/.ssh/") + name;
            const QFileInfo info(under(root, file));
            if (!info.exists())
                continue;
            bool readable = false;
            const QByteArray text = readFile(under(root, file), &readable);
            if (!readable) {
                facts.unreadable << file;
                continue;
            }
            facts.filesRead << file;
            const bool fileRecent = info.lastModified().toUTC().secsTo(now) < week;
            const qsizetype firstKey = facts.keys.size();
            const QStringList lines = QString::fromUtf8(text).split(u'\n');
            for (qsizetype n = 0; n < lines.size(); ++n) {
                const QString line = lines[n].trimmed();
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                AuthorizedKey key;
                key.file = file;
                key.line = static_cast<int>(n + 1);
                QString rest = line;
                // When the first word is not a key type, the line starts with options, which end
                // at the first space outside double quotes.
                if (!keyType(rest.section(u' ', 0, 0, QString::SectionSkipEmpty))) {
                    // Options come first: up to the first space outside quotes.
                    qsizetype end = 0;
                    bool quoted = false;
                    for (; end < rest.size(); ++end) {
                        if (rest[end] == u'"' && (end == 0 || rest[end - 1] != u'\\'))
                            quoted = !quoted;
                        if (rest[end].isSpace() && !quoted)
                            break;
                    }
                    key.options = splitOptions(rest.left(end));
                    rest = rest.mid(end).trimmed();
                }
                const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
                // Strict base64 decoding. A blob that fails to decode counts the line as bad
                // rather than giving a fingerprint of nothing.
                const QByteArray blob = words.size() >= 2 ? QByteArray::fromBase64(words[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors) : QByteArray();
                if (words.size() < 2 || !keyType(words[0]) || blob.isEmpty()) {
                    ++facts.badLines;
                    continue;
                }
                key.type = words[0];
                // The same format OpenSSH prints: SHA-256 of the decoded key blob, in base64
                // without padding.
                key.fingerprint = QStringLiteral("SHA256:")
                                + QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
                key.comment = words.mid(2).join(u' ');
                key.command = optionValue(key.options, QStringLiteral("command"));
                key.from = optionValue(key.options, QStringLiteral("from"));
                facts.keys << key;
            }
            if (facts.keys.size() > firstKey)
                facts.keys.last().lastInFile = true;
            for (qsizetype i = firstKey; i < facts.keys.size(); ++i) {
                AuthorizedKey& key = facts.keys[i];
                const QString id = file + u'\t' + key.fingerprint;
                if (seen.contains(id)) {
                    key.firstSeen = seen.value(id);
                } else if (baseline) {
                    key.firstSeen = now;
                    seen.insert(id, now);
                    grew = true;
                } else {
                    // The first look: only the order and the file's time tell what is new.
                    const QDateTime guess = key.lastInFile && fileRecent ? info.lastModified().toUTC() : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
                    seen.insert(id, guess);
                    grew = true;
                }
                // Epoch 0 from the table means unknown. An invalid time sends recentlyAdded to the
                // fallback guess.
                if (key.firstSeen.isValid() && key.firstSeen.toSecsSinceEpoch() == 0)
                    key.firstSeen = QDateTime();
                key.recentlyAdded = key.firstSeen.isValid() ? key.firstSeen.secsTo(now) < week : key.lastInFile && fileRecent;
            }
        }
    }
    // QSaveFile replaces the table in one step on commit, readable and writable only by its owner.
    // If the open fails, the old table stays.
    if ((grew || !baseline) && !seenFile.isEmpty() && prepareAuditCacheDir(cacheDir)) {
        QSaveFile out(seenFile);
        if (out.open(QIODevice::WriteOnly)) {
            out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QDataStream s(&out);
            s << kSeenMagic << seen;
            out.commit();
        }
    }
    return facts;
}

// ---- PATH -----------------------------------------------------------------------------------

PathFacts findWritablePathEntries(const QString& root, const QString& path, uid_t user, int fileLimit)
{
    PathFacts facts;
    const Accounts accounts(root);
    QStringList entries = path.split(u':');
    // The standard folders too: root's commands search them whatever this process's PATH is.
    entries << QStringList{"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};
    // Folders are deduplicated by device and inode, so a repeated entry or a link to a folder
    // already seen is checked once.
    QSet<QPair<dev_t, ino_t>> seen;
    for (const QString& entry : entries) {
        if (!entry.startsWith(u'/')) {
            // Relative entries, including an empty one, are reported once each. "~" is left out.
            if (!facts.relativeEntries.contains(entry) && entry != u"~")
                facts.relativeEntries << entry;
            continue;
        }
        const QByteArray onDisk = QFile::encodeName(under(root, entry));
        struct stat st {};
        if (stat(onDisk.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || seen.contains({st.st_dev, st.st_ino}))
            continue;
        seen.insert({st.st_dev, st.st_ino});
        facts.folders << entry;
        struct stat own {};
        // The folder itself, and every folder above it, is judged against `user`, since anyone who
        // can write there can add or replace programs.
        const QString folderReason = replaceableBy(root, entry, user, accounts, &own);
        if (!folderReason.isEmpty())
            facts.writable << PathWritableEntry{entry, entry, true, accounts.user(own.st_uid), modeString(own.st_mode), folderReason};
        const auto names = listFolder(under(root, entry));
        for (const QString& name : names.value_or(QStringList())) {
            // `fileLimit` caps the files checked over all folders together. When it is hit, the
            // rest of the current folder is skipped, and each later folder checks no files either.
            if (facts.filesChecked >= fileLimit) {
                facts.limitReached = true;
                break;
            }
            ++facts.filesChecked;
            struct stat fs {};
            // A link's own mode says nothing; the program it points to is what runs.
            if (stat(QFile::encodeName(under(root, entry + u'/' + name)).constData(), &fs) != 0 || !S_ISREG(fs.st_mode))
                continue;
            // Only the program's own owner and mode are judged here; its folder was already judged
            // above.
            const QString reason = writersOf(fs, user, accounts, {});
            if (!reason.isEmpty())
                facts.writable << PathWritableEntry{entry + u'/' + name, entry, false, accounts.user(fs.st_uid), modeString(fs.st_mode), reason};
        }
    }
    return facts;
}

} // namespace velmora
