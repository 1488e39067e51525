#include "platform/linux/LinuxCleaningPaths.h"

#include "platform/ApplicationCaches.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <pwd.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {
fs::path withoutTrailingSlash(const fs::path& p)
{
    std::string text = p.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
} // namespace

LinuxCleaningPaths::LinuxCleaningPaths(EnvLookup env) : m_env(std::move(env)) {}

std::optional<std::string> LinuxCleaningPaths::processEnvironment(const std::string& name)
{
    if (const char* value = std::getenv(name.c_str()))
        return std::string(value);
    return std::nullopt;
}

fs::path LinuxCleaningPaths::home() const
{
    if (const auto h = m_env("HOME"); h && !h->empty() && h->front() == '/')
        return withoutTrailingSlash(*h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

fs::path LinuxCleaningPaths::xdgDir(const char* variable, const char* fallbackUnderHome) const
{
    // Relative values are invalid by the XDG rules and are ignored.
    if (const auto v = m_env(variable); v && !v->empty() && v->front() == '/')
        return withoutTrailingSlash(*v);
    return home() / fallbackUnderHome;
}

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

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};

// The visible entries of a folder (links are never taken for folders); empty when unreadable.
std::vector<DirEntry> listFolder(const fs::path& folder, bool includeHidden = false)
{
    std::vector<DirEntry> out;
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
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        out.push_back({std::string(name), isDir});
    }
    closedir(dir);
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
    for (std::string_view cache : chromiumCacheFolders()) {
        const fs::path candidate = appDir / fs::path(std::string(cache));
        if (isFolder(candidate) && isFolder(candidate.parent_path()))
            out.push_back(entrySource(candidate, root, ownerDir, CandidateKind::appCacheFolder));
    }
    if (depth == 0)
        return;
    for (const DirEntry& sub : listFolder(appDir)) {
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

std::vector<CleaningSource> LinuxCleaningPaths::cacheSources() const
{
    std::vector<CleaningSource> out;
    const fs::path config = configHome();
    for (const DirEntry& app : listFolder(config)) {
        if (app.isDirectory)
            addChromiumCaches(config, config / app.name, config / app.name, 2, out);
    }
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

std::vector<CleaningSource> LinuxCleaningPaths::logSources() const
{
    std::vector<CleaningSource> out;
    for (const fs::path& base : {stateHome(), dataHome()}) {
        for (const DirEntry& entry : listFolder(base)) {
            if (isLogName(entry.name, entry.isDirectory)) {
                out.push_back(entrySource(base / entry.name, base, {}, CandidateKind::data));
                continue;
            }
            if (!entry.isDirectory || entry.name == "Trash")
                continue;
            for (const DirEntry& inner : listFolder(base / entry.name)) {
                if (isLogName(inner.name, inner.isDirectory))
                    out.push_back(entrySource(base / entry.name / inner.name, base, base / entry.name, CandidateKind::data));
            }
        }
    }
    const fs::path h = home();
    for (const DirEntry& entry : listFolder(h, true)) {
        if (!entry.isDirectory && entry.name.rfind(".xsession-errors", 0) == 0)
            out.push_back(entrySource(h / entry.name, h, {}, CandidateKind::data));
    }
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
    default:
        return CleaningPaths::sources(area);
    }
}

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
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    if (access(folder.c_str(), R_OK | X_OK) == 0)
        return std::nullopt;
    return "⚠️ The Downloads folder " + folder.native() + " cannot be read: check its permissions (ls -ld).";
}

std::optional<fs::path> parseUserDirsDownload(const std::string& text, const fs::path& home)
{
    std::istringstream lines(text);
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(lines, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const std::string key = "XDG_DOWNLOAD_DIR=";
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        fs::path dir;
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
        // The home folder itself means "no download folder".
        if (dir == withoutTrailingSlash(home))
            found.reset();
        else
            found = dir;
    }
    return found;
}

fs::path LinuxCleaningPaths::downloadFolder() const
{
    const fs::path h = home();
    const fs::path file = xdgDir("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    std::ifstream in(file);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        if (const auto dir = parseUserDirsDownload(text.str(), h))
            return *dir;
    }
    return h / "Downloads";
}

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

std::vector<fs::path> LinuxCleaningPaths::excludedEntries() const
{
    return {dataHome() / "Trash"};
}

void LinuxCleaningPaths::loosen(int fd, bool isDirectory)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return;
    // Read-only trees (module caches and the like) otherwise refuse to be emptied.
    if (isDirectory && st.st_uid == geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    if (!isDirectory && !S_ISREG(st.st_mode))
        return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    const int cleared = flags & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    if (cleared != flags)
        (void)ioctl(fd, FS_IOC_SETFLAGS, &cleared);
}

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
