#pragma once
// Password hashing (argon2id), random tokens and their SHA-256 digests. Tokens and digests come
// from libsodium; argon2id runs through libargon2, whose working memory the caller can provide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

struct PasswordLimits {
    unsigned long long opsLimit;
    std::size_t memLimit;
    // argon2id with 19 MiB, two passes, one lane: OWASP's recommended minimum, cheap enough that a
    // 2-core server signs in dozens of users a second.
    static PasswordLimits standard();
    // libsodium's minimum: only for test runs that create many accounts, never a default.
    static PasswordLimits testOnlyMinimum();
};

// Hashes are PHC strings ("$argon2id$v=19$m=…,t=…,p=…$salt$hash"), the format libsodium's
// crypto_pwhash_str writes and reads, so stored hashes of either origin verify.
std::string hashPassword(std::string_view password, const PasswordLimits& limits);
bool verifyPassword(const std::string& hash, std::string_view password);
bool passwordNeedsRehash(const std::string& hash, const PasswordLimits& limits);

// argon2's working memory, kept by one thread from one hash to the next. Mapping and faulting in a
// fresh area of 19 MiB for every hash costs more CPU than the hash itself; argon2 wipes the area
// after each use, so nothing of a password stays in it.
class HashingMemory {
public:
    // Hashes needing at most `keepBytes` use the kept area; larger ones get memory of their own.
    explicit HashingMemory(std::size_t keepBytes);
    ~HashingMemory();
    HashingMemory(const HashingMemory&) = delete;
    HashingMemory& operator=(const HashingMemory&) = delete;

    // While a Use lives, hashes on its thread work in `memory`; elsewhere each hash maps its own.
    class Use {
    public:
        explicit Use(HashingMemory& memory);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        HashingMemory* m_previous;
    };

    std::uint8_t* take(std::size_t bytes);
    bool owns(const std::uint8_t* area) const { return area == m_area; }
    // The kept area, for tests that check it holds nothing after a hash.
    std::string_view keptArea() const;

private:
    std::size_t m_keep;
    std::uint8_t* m_area = nullptr;
};

// argon2 in a process of its own, started in a new session. Linux shares the CPU between sessions
// (autogroups) before it looks at the threads inside one, so hashing threads in the server's own
// process spend the server's turns, and a cheap call waits behind them however low their nice
// value. In its own session the hashing competes with the machine's other work instead.
class HashingHelper {
public:
    // Starts `program --hashing-helper KEEP` (see serveHashingHelper); throws when it cannot.
    HashingHelper(const std::string& program, std::size_t keepBytes);
    ~HashingHelper();
    HashingHelper(const HashingHelper&) = delete;
    HashingHelper& operator=(const HashingHelper&) = delete;

    // While a Use lives, argon2 on its thread runs in `helper`; should the helper fail, that hash
    // runs in this process and the next one starts a new helper.
    class Use {
    public:
        explicit Use(HashingHelper& helper);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        HashingHelper* m_previous;
    };

    // One argon2id computation (a request as runArgon2id in Crypto.cpp writes it): whether argon2
    // succeeded, or nullopt when no helper answered.
    std::optional<bool> compute(const std::uint8_t* request, std::size_t size, std::uint8_t* out, std::size_t outSize);

private:
    void start();
    void stop();
    std::string m_program;
    std::size_t m_keep;
    int m_fd = -1;
    int m_pid = -1;
};

// The helper's side, on the socket `fd`: one argon2id computation per message, with `keepBytes` of
// working memory kept between them, until the server closes the socket. Returns the exit status.
int serveHashingHelper(int fd, std::size_t keepBytes);

std::string randomToken(std::string_view prefix); // 256 random bits, URL-safe
std::string randomId(std::string_view prefix);    // 128 random bits, hex
std::string tokenDigest(std::string_view token);  // SHA-256, hex

} // namespace velmora::server
