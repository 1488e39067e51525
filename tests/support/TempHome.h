#pragma once

// A throw-away home folder for tests: files of given sizes, contents, dates and permissions,
// folders, symbolic links and names of any bytes, all below a fresh temporary directory that is
// removed (permissions and immutable flags undone first) when the object goes away.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::testing {

class TempHome {
public:
    using Clock = std::chrono::system_clock;

    TempHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/velmora-home-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
    }
    ~TempHome() { removeTree(m_root); }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    // `relative` is taken as bytes: any name the file system allows.
    std::filesystem::path path(const std::string& relative) const { return m_root.native() + "/" + relative; }

    std::filesystem::path dir(const std::string& relative) const
    {
        const auto p = path(relative);
        std::filesystem::create_directories(p);
        return p;
    }

    // A file of `size` bytes, each `fill`.
    std::filesystem::path file(const std::string& relative, std::int64_t size, char fill = 'x') const
    {
        return fileWithContent(relative, std::string(static_cast<std::size_t>(size), fill));
    }

    std::filesystem::path fileWithContent(const std::string& relative, const std::string& content) const
    {
        const auto p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out)
            throw std::runtime_error("cannot write " + p.native());
        return p;
    }

    std::filesystem::path symlink(const std::string& relative, const std::filesystem::path& target) const
    {
        const auto p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
        return p;
    }

    // Sets the modification date of an entry (a link itself, not its target).
    void setModified(const std::string& relative, Clock::time_point when) const
    {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(when.time_since_epoch()).count();
        const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
        utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    void setAge(const std::string& relative, std::chrono::seconds age) const { setModified(relative, Clock::now() - age); }

    void setMode(const std::string& relative, mode_t mode) const { ::chmod(path(relative).c_str(), mode); }

    // Sets or clears the immutable flag; false when this file system or user cannot.
    bool setImmutable(const std::string& relative, bool on) const { return setFlag(path(relative), FS_IMMUTABLE_FL, on); }

    // The environment a program sees when this folder is its home (XDG variables unset so the
    // defaults under the home apply).
    std::map<std::string, std::optional<std::string>> environment() const
    {
        return {{"HOME", m_root.native()},          {"XDG_CACHE_HOME", std::nullopt},
                {"XDG_DATA_HOME", std::nullopt},    {"XDG_STATE_HOME", std::nullopt},
                {"XDG_CONFIG_HOME", std::nullopt}};
    }

private:
    static bool setFlag(const std::filesystem::path& p, int flag, bool on)
    {
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | flag) : (flags & ~flag);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    static void removeTree(const std::filesystem::path& root)
    {
        std::error_code ec;
        ::chmod(root.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_symlink(ec))
                continue;
            if (it->is_directory(ec))
                ::chmod(it->path().c_str(), 0700);
            if (it->is_directory(ec) || it->is_regular_file(ec))
                setFlag(it->path(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
        }
        std::filesystem::remove_all(root, ec);
    }

    std::filesystem::path m_root;
};

} // namespace velmora::testing
