/*
 * Works out which folders a Linux cleaning run looks in and which entries it lists there, starting
 * from the user's home and the XDG variables read through the injected environment lookup. The
 * base-folder and download choices go through widens, which falls back to the default below the
 * home when a value would take in the root, the home, or another base or user folder;
 * refusedSettings reports those refusals. cacheSources and logSources search the config, data,
 * state and Flatpak folders by entry name, using listFolder and holdsOnlyLogs, and sources hands
 * each area to them or to the base class. The remaining overrides adjust permissions during
 * removal and delete the Trash's info records afterwards.
 */
#include "platform/linux/LinuxCleaningPaths.h"

#include "platform/ApplicationCaches.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <pwd.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// Normalizes lexically, then drops trailing slashes so folder comparisons match whether or not a
// value ended in '/'; a lone "/" is kept, so "/" stays "/" and "/home/u//" becomes "/home/u".
fs::path withoutTrailingSlash(const fs::path& p)
{
    std::string text = p.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
} // namespace

// Every environment read goes through m_env, so tests can pass their own lookup instead of the
// process environment.
LinuxCleaningPaths::LinuxCleaningPaths(EnvLookup env) : m_env(std::move(env)) {}

// Built once on the first call and shared by every instance.
const CleaningWording& LinuxCleaningPaths::wording() const
{
    // Full Disk Access is a macOS setting; here a refusal means a read-only tree that could not be
    // made writable, or another user's entry.
    static const CleaningWording words{
        "Linux",
        "Analyze a file or directory to determine if it's safe to delete, providing detailed explanation and safety "
        "rating.",
        "No permission (read-only, and it could not be made writable)",
        "No permission (owned by another user; run as its owner or as administrator)",
    };
    return words;
}

// Only userCache and logs are worded here; every other area keeps the base class wording.
CategoryWording LinuxCleaningPaths::categoryWording(CleaningArea area) const
{
    // "User Cache" holds only the cache folders found inside applications' folders and "Logs"
    // only log files and log folders in the home folder, so their facts say that.
    switch (area) {
    case CleaningArea::userCache:
        return {"Cache folders that applications keep inside their own folders (browser and Electron caches, Flatpak "
                "application caches, cache folders of application data)",
                "Recreated by the application when it needs them",
                "Safe to delete; the applications' own data and settings are never listed"};
    case CleaningArea::logs:
        return {"Log files and log folders of applications in your home folder", "New logs created automatically",
                "Safe to delete"};
    default:
        return CleaningPaths::categoryWording(area);
    }
}

// An empty but set variable yields an empty string, not nothing.
std::optional<std::string> LinuxCleaningPaths::processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

// Prefers $HOME when it is absolute, then the password database entry for the real user id, and
// last the root folder; a relative HOME such as "tmp" is skipped.
fs::path LinuxCleaningPaths::home() const
{
    if (const auto h = m_env("HOME"); h && !h->empty() && h->front() == '/')
        return withoutTrailingSlash(*h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

namespace {

// Each XDG base variable paired with its default below the home; widens and refusedSettings walk
// this table, so a base added here is both checked against the others and reported.
constexpr const char* kBaseVariables[][2] = {
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_STATE_HOME", ".local/state"},
};

// The path with its links resolved as far as it exists, for comparing folders.
fs::path resolved(const fs::path& p)
{
    // weakly_canonical resolves links only for the leading part that exists; on error the path is
    // compared as given, only stripped of trailing slashes.
    std::error_code ec;
    fs::path out = fs::weakly_canonical(p, ec);
    return ec ? withoutTrailingSlash(p) : withoutTrailingSlash(out);
}

// Compares text, not files, so both sides should already be resolved. The '/' test after the
// prefix keeps "/home/ab" from counting as below "/home/a"; the root folder holds every path.
bool isAtOrBelow(const fs::path& path, const fs::path& folder)
{
    const std::string& p = path.native();
    const std::string& f = folder.native();
    if (f == "/")
        return true;
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

} // namespace

// Checks nothing beyond absoluteness, so widens can compare a folder against the other variables'
// raw values.
std::optional<fs::path> LinuxCleaningPaths::rawXdg(const char* variable) const
{
    // Relative values are invalid by the XDG rules and are ignored.
    if (const auto v = m_env(variable); v && !v->empty() && v->front() == '/')
        return withoutTrailingSlash(*v);
    return std::nullopt;
}

// Checks in order: the root, the home itself, any parent of the home, for caches and downloads
// anything outside the home, then any other base folder, the Flatpak apps folder or a user folder
// lying at or below `folder`. For example XDG_CACHE_HOME=/home/u with home /home/u gives "is the
// home folder itself".
std::optional<std::string> LinuxCleaningPaths::widens(const fs::path& folder, const char* variable, bool mustBeInHome) const
{
    const fs::path f = resolved(folder);
    const fs::path h = resolved(home());
    if (f == "/")
        return std::string("is the root folder");
    if (f == h)
        return std::string("is the home folder itself");
    if (isAtOrBelow(h, f))
        return "holds the home folder " + h.native();
    if (mustBeInHome && !isAtOrBelow(f, h))
        return "is outside the home folder " + h.native();
    // The same as, or a parent of, another folder the clean looks in.
    std::vector<std::pair<std::string, fs::path>> others;
    // The other bases are taken as their raw value or default, not as chosen, so a value that
    // would itself be refused still counts as a folder this one must not hold.
    for (const auto& [name, fallback] : kBaseVariables) {
        if (std::string_view(name) != variable)
            others.emplace_back(name, rawXdg(name).value_or(home() / fallback));
    }
    others.emplace_back("the Flatpak applications' folder", home() / ".var" / "app");
    // userDirs lists the default ~/Downloads under XDG_DOWNLOAD_DIR, so without this skip a
    // download folder of ~/Downloads would count as holding itself and always be refused.
    if (std::string_view(variable) != "XDG_DOWNLOAD_DIR") {
        // The user's own folders (Downloads, Documents, Pictures…) are never a base folder either.
        for (auto& [name, folder] : userDirs())
            others.emplace_back(name, folder);
    }
    // Comparing resolved paths means a base folder reached through a link is still caught.
    for (const auto& [name, other] : others) {
        if (isAtOrBelow(resolved(other), f))
            return "holds " + name + " (" + resolved(other).native() + ")";
    }
    return std::nullopt;
}

// Starts with the default folder for each of the eight names, keyed as in user-dirs.dirs ("Public"
// becomes XDG_PUBLICSHARE_DIR), then appends the file's entries, so a folder moved there is
// checked at both paths. The config folder comes from rawXdg: configHome would call chooseXdg,
// which calls widens, which calls this method again.
std::vector<std::pair<std::string, fs::path>> LinuxCleaningPaths::userDirs() const
{
    const fs::path h = home();
    std::vector<std::pair<std::string, fs::path>> out;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Public", "Templates", "Videos"}) {
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        out.emplace_back("XDG_" + (key == "PUBLIC" ? std::string("PUBLICSHARE") : key) + "_DIR", h / name);
    }
    const fs::path file = rawXdg("XDG_CONFIG_HOME").value_or(h / ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    // A missing or unreadable file leaves only the defaults.
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        for (auto& entry : parseUserDirs(text.str(), h))
            out.push_back(std::move(entry));
    }
    return out;
}

// An unset or relative variable gives the default with no refusal; only an absolute value that
// widens produces a message, e.g. "XDG_CACHE_HOME=/ is the root folder: ignored, /home/u/.cache is
// cleaned instead."
LinuxCleaningPaths::Choice LinuxCleaningPaths::chooseXdg(const char* variable, const char* fallbackUnderHome) const
{
    const fs::path fallback = home() / fallbackUnderHome;
    const auto value = rawXdg(variable);
    if (!value)
        return {fallback, std::nullopt};
    // A cache folder outside the home could be anyone's; data and configuration may live elsewhere.
    const bool mustBeInHome = std::string_view(variable) == "XDG_CACHE_HOME";
    if (const auto why = widens(*value, variable, mustBeInHome)) {
        return {fallback, std::string(variable) + "=" + value->native() + " " + *why + ": ignored, " + fallback.native() +
                              " is cleaned instead."};
    }
    return {*value, std::nullopt};
}

// Drops the refusal; refusedSettings is where refusals are reported.
fs::path LinuxCleaningPaths::xdgDir(const char* variable, const char* fallbackUnderHome) const
{
    return chooseXdg(variable, fallbackUnderHome).path;
}

// Re-runs every choice, so the messages reflect the environment and user-dirs.dirs as they are at
// the time of this call.
std::vector<std::string> LinuxCleaningPaths::refusedSettings() const
{
    std::vector<std::string> out;
    for (const auto& [name, fallback] : kBaseVariables) {
        if (auto refusal = chooseXdg(name, fallback).refusal)
            out.push_back(std::move(*refusal));
    }
    if (auto refusal = chooseDownloadFolder().refusal)
        out.push_back(std::move(*refusal));
    return out;
}

// The Trash, the data-folder caches and the data-folder logs all hang off this choice.
fs::path LinuxCleaningPaths::dataHome() const
{
    return xdgDir("XDG_DATA_HOME", ".local/share");
}

fs::path LinuxCleaningPaths::configHome() const
{
    return xdgDir("XDG_CONFIG_HOME", ".config");
}

fs::path LinuxCleaningPaths::stateHome() const
{
    return xdgDir("XDG_STATE_HOME", ".local/state");
}

// Case-insensitive, and rfind uses the last ".log": "app.log.1.gz" and "a.log.log" match,
// "x.log.txt" does not, and a name that starts with ".log" (at == 0) never does.
bool isLogName(std::string_view name, bool isDirectory)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (isDirectory && (lower == "log" || lower == "logs"))
        return true;
    const auto at = lower.rfind(".log");
    if (at == std::string::npos || at == 0)
        return false;
    std::string_view rest = std::string_view(lower).substr(at + 4);
    if (rest.empty())
        return true;
    if (rest == ".gz" || rest == ".old" || rest == ".xz")
        return true;
    // `.N` or `.N.gz`
    if (rest.front() != '.')
        return false;
    // E.g. rest ".12.xz" loses its dot, counts two digits and leaves ".xz", which passes; ".12x"
    // leaves "x" and fails.
    rest.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
        ++digits;
    if (digits == 0)
        return false;
    rest.remove_prefix(digits);
    return rest.empty() || rest == ".gz" || rest == ".xz";
}

namespace {

// A name and whether it is a real folder; a link to a folder has isDirectory false.
struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// The visible entries of a folder (links are never taken for folders); empty when unreadable.
std::vector<DirEntry> listFolder(const fs::path& folder, bool includeHidden = false)
{
    std::vector<DirEntry> out;
    // O_DIRECTORY makes anything but a folder fail to open; `folder` itself may be a link, which
    // is followed, while entries inside it are judged without following links.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return out;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (!includeHidden && name.front() == '.')
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems leave d_type unknown; fstatat without following links then decides,
        // and a failed stat counts as not a folder.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({std::string(name), isDir});
    }
    closedir(dir);
    // Sorted by name so sources come out in a stable order whatever order readdir returns.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

// A real folder, not a link to one.
bool isFolder(const fs::path& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One entry found inside `root`; its label names the application folder it belongs to
// ("Code — Cache", "google-chrome — Default/GPUCache").
CleaningSource entrySource(fs::path path, fs::path root, const fs::path& ownerDir, CandidateKind kind)
{
    // An empty ownerDir leaves the label unset, as logSources does for entries lying directly in a
    // base folder or the home.
    CleaningSource source;
    source.kind = CleaningSource::Kind::entry;
    if (!ownerDir.empty())
        source.label = ownerDir.filename().native() + " — " + path.lexically_relative(ownerDir).native();
    source.path = std::move(path);
    source.root = std::move(root);
    source.candidateKind = kind;
    return source;
}

// The Chromium-style cache folders of `appDir` (named `owner` in the item names): its own, and
// those of its profiles and of one level of vendor folders (`BraveSoftware/Brave-Browser`).
void addChromiumCaches(const fs::path& root, const fs::path& appDir, const fs::path& ownerDir, int depth,
                       std::vector<CleaningSource>& out)
{
    // The candidate's parent must itself be a real folder, so a cache reached through a linked
    // folder is not taken.
    for (std::string_view cache : chromiumCacheFolders()) {
        const fs::path candidate = appDir / fs::path(std::string(cache));
        if (isFolder(candidate) && isFolder(candidate.parent_path()))
            out.push_back(entrySource(candidate, root, ownerDir, CandidateKind::appCacheFolder));
    }
    // depth counts the levels still allowed: cacheSources starts at 2, a profile recurses with 0
    // (its own caches only), a vendor folder with depth - 1. E.g. BraveSoftware (2) leads to
    // Brave-Browser (1), which leads to its profile Default (0); a non-profile folder at depth 1
    // is skipped.
    if (depth == 0)
        return;
    for (const DirEntry& sub : listFolder(appDir)) {
        // Cache folders were handled above and are not descended into.
        if (!sub.isDirectory || isChromiumCacheFolder(sub.name))
            continue;
        if (isBrowserProfileFolderName(sub.name)) {
            addChromiumCaches(root, appDir / sub.name, ownerDir, 0, out);
        } else if (depth > 1) {
            // A vendor folder holding the browser's own folder.
            addChromiumCaches(root, appDir / sub.name, ownerDir, depth - 1, out);
        }
    }
}

} // namespace

// One search per folder that folders(userCache) gives: Chromium-style caches under the config
// folder, each Flatpak app's `cache` folder, and generic cache folder names inside each app folder
// of the data folder, where Trash is skipped.
std::vector<CleaningSource> LinuxCleaningPaths::cacheSources() const
{
    std::vector<CleaningSource> out;
    const fs::path config = configHome();
    for (const DirEntry& app : listFolder(config)) {
        if (app.isDirectory)
            addChromiumCaches(config, config / app.name, config / app.name, 2, out);
    }
    // The Flatpak apps folder stays below the home whatever the XDG values say.
    const fs::path flatpakApps = home() / ".var" / "app";
    for (const DirEntry& app : listFolder(flatpakApps)) {
        const fs::path cache = flatpakApps / app.name / "cache";
        if (app.isDirectory && isFolder(cache))
            out.push_back(entrySource(cache, flatpakApps, flatpakApps / app.name, CandidateKind::cacheLocation));
    }
    const fs::path data = dataHome();
    for (const DirEntry& app : listFolder(data)) {
        if (!app.isDirectory || app.name == "Trash")
            continue;
        for (std::string_view name : genericCacheFolderNames()) {
            const fs::path cache = data / app.name / fs::path(std::string(name));
            if (isFolder(cache))
                out.push_back(entrySource(cache, data, data / app.name, CandidateKind::appCacheFolder));
        }
    }
    return out;
}

// In the state and data folders, a log-named entry lying directly inside is taken whole, and
// otherwise one level into each subfolder is searched; the home adds its X session error files and
// /var/log comes last.
std::vector<CleaningSource> LinuxCleaningPaths::logSources() const
{
    std::vector<CleaningSource> out;
    for (const fs::path& base : {stateHome(), dataHome()}) {
        for (const DirEntry& entry : listFolder(base)) {
            // A log-named folder that fails holdsOnlyLogs falls through and is searched one level
            // down like any other folder, so its individual log files can still be listed.
            if (isLogName(entry.name, entry.isDirectory) && (!entry.isDirectory || holdsOnlyLogs(base / entry.name))) {
                out.push_back(entrySource(base / entry.name, base, {}, CandidateKind::data));
                continue;
            }
            if (!entry.isDirectory || entry.name == "Trash")
                continue;
            for (const DirEntry& inner : listFolder(base / entry.name)) {
                if (isLogName(inner.name, inner.isDirectory) &&
                    (!inner.isDirectory || holdsOnlyLogs(base / entry.name / inner.name)))
                    out.push_back(entrySource(base / entry.name / inner.name, base, base / entry.name, CandidateKind::data));
            }
        }
    }
    const fs::path h = home();
    // Hidden entries are read here because ".xsession-errors" and names built on it, such as
    // ".xsession-errors.old", start with a dot; only files are taken.
    for (const DirEntry& entry : listFolder(h, true)) {
        if (!entry.isDirectory && entry.name.rfind(".xsession-errors", 0) == 0)
            out.push_back(entrySource(h / entry.name, h, {}, CandidateKind::data));
    }
    // Built directly, without a label, with the folder as its own root.
    CleaningSource machineWide;
    machineWide.path = machineWideLogFolder();
    machineWide.root = machineWide.path;
    out.push_back(std::move(machineWide));
    return out;
}

std::vector<CleaningSource> LinuxCleaningPaths::sources(CleaningArea area) const
{
    switch (area) {
    case CleaningArea::userCache:
        return cacheSources();
    case CleaningArea::logs:
        return logSources();
    case CleaningArea::downloads: {
        // The user's own files: listed, never preselected.
        std::vector<CleaningSource> out = CleaningPaths::sources(area);
        for (CleaningSource& source : out)
            source.preselected = false;
        return out;
    }
    // Adds each subfolder of a token-holding cache to the base class's sources, because
    // excludedEntries keeps the holder itself out; folders(area).front() is the chosen XDG cache
    // folder.
    case CleaningArea::systemCache: {
        std::vector<CleaningSource> out = CleaningPaths::sources(area);
        const fs::path cache = folders(area).front();
        for (std::string_view name : kCachesWithTokens) {
            const fs::path holder = cache / fs::path(std::string(name));
            for (const DirEntry& sub : listFolder(holder)) {
                if (sub.isDirectory)
                    out.push_back(entrySource(holder / sub.name, cache, holder, CandidateKind::cacheLocation));
            }
        }
        return out;
    }
    default:
        return CleaningPaths::sources(area);
    }
}

// One shared instance, built on first use.
const ProtectedData& LinuxCleaningPaths::protectedData() const
{
    static const ProtectedData data(ProtectedData::Platform::linuxSystem);
    return data;
}

std::optional<std::string> LinuxCleaningPaths::downloadsAccessLine(const fs::path& folder) const
{
    // An empty folder that can be read is simply clean; only one that exists and cannot be read
    // is worth a line.
    struct stat st {};
    // A missing path or a non-folder gives no line; stat follows links, so a linked Downloads
    // folder is judged by its target.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // Listing a folder needs both read and search permission, hence R_OK and X_OK together.
    if (access(folder.c_str(), R_OK | X_OK) == 0)
        return std::nullopt;
    return "⚠️ The Downloads folder " + folder.native() + " cannot be read: check its permissions (ls -ld).";
}

// Keeps only non-comment lines that start with XDG_ and hold '=', and hands each line alone to
// parseUserDirsValue for the quoting and $HOME rules; a key that appears twice gives two entries.
std::vector<std::pair<std::string, fs::path>> parseUserDirs(const std::string& text, const fs::path& home)
{
    std::vector<std::pair<std::string, fs::path>> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        const auto equals = line.find('=');
        if (start == std::string::npos || line[start] == '#' || equals == std::string::npos || line.compare(start, 4, "XDG_") != 0)
            continue;
        // The key is everything before the first '=', so XDG_MUSIC_DIR="$HOME/Music" gives
        // XDG_MUSIC_DIR.
        const std::string key = line.substr(start, equals - start);
        if (key == "XDG_DOWNLOAD_DIR")
            continue;
        if (const auto dir = parseUserDirsValue(key + "=", line, home))
            out.emplace_back(key, *dir);
    }
    return out;
}

// The last matching line wins, and a later line naming the home cancels an earlier value. The key
// must be followed directly by a double-quoted value; "$HOME/Down" with home /home/u gives
// /home/u/Down, while "$HOMEX" or "Down" is skipped.
std::optional<fs::path> parseUserDirsValue(const std::string& key, const std::string& line, const fs::path& home)
{
    std::istringstream lines(line);
    std::string l;
    std::optional<fs::path> found;
    while (std::getline(lines, l)) {
        const auto start = l.find_first_not_of(" \t");
        if (start == std::string::npos || l[start] == '#')
            continue;
        if (l.compare(start, key.size(), key) != 0)
            continue;
        std::string value = l.substr(start + key.size());
        // Trailing blanks and a carriage return are dropped, so files with CRLF line ends still
        // parse.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        fs::path dir;
        // Only the literal $HOME prefix is expanded; no other variable or escape is.
        if (value.rfind("$HOME", 0) == 0) {
            const std::string rest = value.substr(5);
            if (!rest.empty() && rest.front() != '/')
                continue;
            dir = fs::path(home.native() + rest);
        } else if (!value.empty() && value.front() == '/') {
            dir = value;
        } else {
            continue;
        }
        dir = withoutTrailingSlash(dir);
        // The home folder itself means "no such folder".
        if (dir == withoutTrailingSlash(home))
            found.reset();
        else
            found = dir;
    }
    return found;
}

std::optional<fs::path> parseUserDirsDownload(const std::string& text, const fs::path& home)
{
    return parseUserDirsValue("XDG_DOWNLOAD_DIR=", text, home);
}

// Looks first in user-dirs.dirs in the chosen config folder, then at the environment, then falls
// back to ~/Downloads; an environment value that resolves to the home is ignored just as the
// file's would be.
LinuxCleaningPaths::Choice LinuxCleaningPaths::chooseDownloadFolder() const
{
    const fs::path h = home();
    const fs::path fallback = h / "Downloads";
    const fs::path file = xdgDir("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    std::optional<fs::path> dir;
    std::ifstream in(file);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        dir = parseUserDirsDownload(text.str(), h);
    }
    // As xdg-user-dir does: the environment's value when the file names none.
    if (!dir) {
        if (const auto value = rawXdg("XDG_DOWNLOAD_DIR"); value && resolved(*value) != resolved(h))
            dir = value;
    }
    if (!dir)
        return {fallback, std::nullopt};
    // Held to the home like the cache folder: with home /home/u, a value of /mnt/dl is refused and
    // /home/u/Downloads is used.
    if (const auto why = widens(*dir, "XDG_DOWNLOAD_DIR", true)) {
        return {fallback, "XDG_DOWNLOAD_DIR=" + dir->native() + " " + *why + ": ignored, " + fallback.native() +
                              " is cleaned instead."};
    }
    return {*dir, std::nullopt};
}

fs::path LinuxCleaningPaths::downloadFolder() const
{
    return chooseDownloadFolder().path;
}

// Each call re-reads the environment and user-dirs.dirs through the choice methods.
std::vector<fs::path> LinuxCleaningPaths::folders(CleaningArea area) const
{
    switch (area) {
    case CleaningArea::systemCache:
        return {xdgDir("XDG_CACHE_HOME", ".cache")};
    case CleaningArea::userCache:
        // Searched for the caches inside applications' folders; never listed as they are.
        return {configHome(), home() / ".var" / "app", dataHome()};
    case CleaningArea::logs:
        // Searched for log files and folders; never listed as they are.
        return {stateHome(), dataHome(), machineWideLogFolder()};
    // Only the Trash's files folder is listed; afterRemoval deletes the matching info record after
    // each removal.
    case CleaningArea::trash:
        return {dataHome() / "Trash" / "files"};
    case CleaningArea::downloads:
        return {downloadFolder()};
    case CleaningArea::xcode: {
        const std::string h = home().native();
        return {fs::path(h + "/Library/Developer/Xcode/DerivedData"), fs::path(h + "/Library/Developer/Xcode/Archives"),
                fs::path(h + "/Library/Developer/Xcode/iOS DeviceSupport")};
    }
    }
    return {};
}

fs::path LinuxCleaningPaths::machineWideLogFolder() const
{
    return "/var/log";
}

// The Trash as a whole and each token-holding cache are kept out of direct listing; their contents
// come in through the trash area and sources(systemCache).
std::vector<fs::path> LinuxCleaningPaths::excludedEntries() const
{
    std::vector<fs::path> out{dataHome() / "Trash"};
    const fs::path cache = xdgDir("XDG_CACHE_HOME", ".cache");
    for (std::string_view name : kCachesWithTokens)
        out.push_back(cache / fs::path(std::string(name)));
    return out;
}

namespace {

// Small folders by nature; a big or deep one is not taken for a log folder.
constexpr int kMaxLogFolderEntries = 10'000;
constexpr int kMaxLogFolderDepth = 4;

// Shared across the whole recursion: seen counts every entry met at any depth, and anyFile records
// whether at least one log file was found.
struct LogFolderCheck {
    int seen = 0;
    bool anyFile = false;
};

// Whether every non-folder entry below the open folder `fd` (entries at `depth`, 0 for its own)
// has a log name, within the limits above. Folders are told by their directory entry's type
// (a stat only where the file system does not tell), so this reads names, not files.
bool onlyLogsBelow(int fd, int depth, LogFolderCheck& check)
{
    // Takes ownership of fd: it is closed on every path, by closedir or directly when fdopendir
    // fails.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    errno = 0;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // The limits are checked per entry, so a 10,001st entry anywhere in the tree, or any entry
        // found at depth 5, fails the whole check.
        if (++check.seen > kMaxLogFolderEntries || depth > kMaxLogFolderDepth) {
            ok = false;
            break;
        }
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ok = false;
                break;
            }
            isDir = S_ISDIR(st.st_mode);
        }
        if (isDir) {
            // A folder that cannot be entered cannot be vouched for.
            const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !onlyLogsBelow(sub, depth + 1, check)) {
                ok = false;
                break;
            }
        } else if (!isLogName(name, false)) {
            ok = false;
            break;
        } else {
            check.anyFile = true;
        }
        // errno is reset before each readdir, so a nonzero value after the loop means readdir
        // itself failed.
        errno = 0;
    }
    if (ok && errno != 0)
        ok = false; // the listing broke off
    closedir(dir);
    return ok;
}

} // namespace

// An empty folder, or one holding only empty subfolders, fails because anyFile stays false.
bool holdsOnlyLogs(const fs::path& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    LogFolderCheck check;
    return onlyLogsBelow(fd, 0, check) && check.anyFile;
}

// Only an entry named rclone is inspected. Whitespace is removed before searching, so "Dirty":
// true and "Dirty":true both match; an error partway through the walk is reported as unsaved work
// rather than as none.
std::optional<std::string> LinuxCleaningPaths::unsavedWork(const fs::path& entry) const
{
    // rclone's VFS cache holds written files until they are uploaded; their metadata in
    // `vfsMeta` says "Dirty":true until then.
    if (entry.filename() != "rclone")
        return std::nullopt;
    std::error_code ec;
    fs::recursive_directory_iterator it(entry / "vfsMeta", fs::directory_options::none, ec);
    // A missing or unreadable vfsMeta gives nothing to report.
    if (ec)
        return std::nullopt;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return std::string("rclone files not yet uploaded");
        if (!it->is_regular_file(ec))
            continue;
        std::ifstream in(it->path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string compact;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                compact += c;
        }
        if (compact.find("\"Dirty\":true") != std::string::npos)
            return std::string("rclone files not yet uploaded");
    }
    return std::nullopt;
}

// Returns nothing for a normal user; with an effective uid of 0 it returns the owner of the home
// folder.
std::optional<unsigned> LinuxCleaningPaths::ownerWhenPrivileged() const
{
    if (geteuid() != 0)
        return std::nullopt;
    // As the administrator only the home's owner's entries go; an unreadable home lets none go.
    struct stat st {};
    if (stat(home().c_str(), &st) != 0)
        return 0xffffffffu;
    return static_cast<unsigned>(st.st_uid);
}

// Only folders owned by the effective user gain owner read, write and search; masking with 07777
// keeps the other permission bits, so mode 0555 becomes 0755. A failing fchmod is ignored.
void LinuxCleaningPaths::loosen(int fd, bool isDirectory)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return;
    // Read-only trees (module caches and the like) otherwise refuse to be emptied. Immutable and
    // append-only flags are left as they are: whoever set them meant the file to stay.
    if (isDirectory && st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
}

// Works through the parent's descriptor and never follows a link; returns false for a non-folder,
// another user's folder or a failed fchmodat.
bool LinuxCleaningPaths::loosenFolder(int parentFd, const char* name)
{
    // A folder of mode 000 refuses even its owner; the owner may give access back.
    struct stat st {};
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    return fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0;
}

// Only a direct child of Trash/files has its record removed: for Trash/files/report.pdf,
// Trash/info/report.pdf.trashinfo is unlinked. The comparison is lexical, so the path must be
// spelled with the same data folder; failures are ignored.
void LinuxCleaningPaths::afterRemoval(const fs::path& path)
{
    const fs::path trash = dataHome() / "Trash";
    if (path.lexically_normal().parent_path() != trash / "files")
        return;
    const int info = open((trash / "info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (info < 0)
        return;
    const std::string record = path.filename().native() + ".trashinfo";
    (void)unlinkat(info, record.c_str(), 0);
    close(info);
}

} // namespace velmora
