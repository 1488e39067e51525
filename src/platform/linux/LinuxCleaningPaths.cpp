#include "platform/linux/LinuxCleaningPaths.h"

#include <cstdlib>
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
        return {dataHome()};
    case CleaningArea::logs:
        return {xdgDir("XDG_STATE_HOME", ".local/state"), machineWideLogFolder()};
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
