#pragma once

// A file descriptor closed when it goes out of scope, the flags every walk opens folders with, and
// folder listings read straight from a descriptor.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// Reads the entries of an open folder straight from the kernel (getdents64) into a buffer the
// caller keeps: no duplicate descriptor, no DIR allocation, no extra fstat or fcntl per folder,
// which is most of what listing a small folder costs. "." and ".." are skipped. Reading moves
// the descriptor's position (as readdir on a duplicate of it would); it stays usable for *at calls.
class FolderReader {
public:
    static constexpr std::size_t kBufferSize = 32 * 1024;

    struct Entry {
        std::string_view name; // NUL-terminated; valid until the next call to next()
        unsigned char type;    // d_type: DT_UNKNOWN where the file system does not tell
    };

    // `buffer` holds kBufferSize bytes, aligned for dirent64 (any new[] or std::vector<char>).
    FolderReader(int fd, char* buffer) : m_fd(fd), m_buffer(buffer) {}

    // The next entry; nothing at the end of the folder or when reading failed (see error()).
    std::optional<Entry> next()
    {
        for (;;) {
            if (m_at >= m_size) {
                if (m_done)
                    return std::nullopt;
                const ssize_t n = getdents64(m_fd, m_buffer, kBufferSize);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    m_error = n < 0 ? errno : 0;
                    m_done = true;
                    return std::nullopt;
                }
                m_size = static_cast<std::size_t>(n);
                m_at = 0;
            }
            const char* record = m_buffer + m_at;
            unsigned short length = 0;
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            unsigned char type = DT_UNKNOWN;
            std::memcpy(&type, record + offsetof(struct dirent64, d_type), sizeof type);
            const char* name = record + offsetof(struct dirent64, d_name);
            m_at += length;
            if (!isDotOrDotDot(name))
                return Entry{std::string_view(name), type};
        }
    }

    // The errno of a failed read, 0 when the folder was read to its end.
    int error() const { return m_error; }

private:
    int m_fd;
    char* m_buffer;
    std::size_t m_size = 0;
    std::size_t m_at = 0;
    int m_error = 0;
    bool m_done = false;
};

// The entries of the open folder `dirFd` (without "." and ".."), each made by `make(name, type)`;
// nothing when it cannot be read to its end (errno tells why).
template <typename Make>
auto readFolder(int dirFd, Make&& make) -> std::optional<std::vector<decltype(make(std::string_view(), DT_UNKNOWN))>>
{
    std::vector<decltype(make(std::string_view(), DT_UNKNOWN))> out;
    const std::unique_ptr<char[]> buffer(new char[FolderReader::kBufferSize]);
    FolderReader reader(dirFd, buffer.get());
    while (const auto entry = reader.next())
        out.push_back(make(entry->name, entry->type));
    if (reader.error() != 0) {
        errno = reader.error();
        return std::nullopt;
    }
    return out;
}

// The names in the open folder `dirFd` (without "." and ".."); nothing when it cannot be listed
// (errno tells why).
inline std::optional<std::vector<std::string>> folderNames(int dirFd)
{
    return readFolder(dirFd, [](std::string_view name, unsigned char) { return std::string(name); });
}

// The names in the open folder `dirFd` with their `d_type` (DT_UNKNOWN where the file system does
// not tell); nothing when it cannot be listed.
inline std::optional<std::vector<std::pair<std::string, unsigned char>>> folderEntries(int dirFd)
{
    return readFolder(dirFd, [](std::string_view name, unsigned char type) {
        return std::pair<std::string, unsigned char>(std::string(name), type);
    });
}

} // namespace velmora
