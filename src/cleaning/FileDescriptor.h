#pragma once

// A file descriptor closed when it goes out of scope, and the flags every walk opens folders with.

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmora {

// Opens a folder without following a link in its last component.
inline constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
};

inline bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in the open folder `dirFd` (without "." and ".."), read through a duplicate of the
// descriptor so `dirFd` stays usable; nothing when it cannot be listed (errno tells why).
inline std::optional<std::vector<std::string>> folderNames(int dirFd)
{
    const int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        const int error = errno ? errno : EIO;
        if (listFd >= 0)
            ::close(listFd);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (!isDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// The names in the open folder `dirFd` with their `d_type` (DT_UNKNOWN where the file system does
// not tell), read through a duplicate of the descriptor; nothing when it cannot be listed.
inline std::optional<std::vector<std::pair<std::string, unsigned char>>> folderEntries(int dirFd)
{
    const int listFd = dup(dirFd);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        const int error = errno ? errno : EIO;
        if (listFd >= 0)
            ::close(listFd);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (const dirent* entry = readdir(dir)) {
        if (!isDotOrDotDot(entry->d_name))
            entries.emplace_back(entry->d_name, entry->d_type);
    }
    closedir(dir);
    return entries;
}

} // namespace velmora
