/*
 * Hashes and verifies passwords with Argon2id, and makes random tokens, ids and token digests. A
 * hash runs either in the calling thread through argon2_ctx, or in a helper process that start()
 * spawns and that answers over a SOCK_SEQPACKET socket in serveHashingHelper. HashingHelper::Use
 * and HashingMemory::Use set per-thread pointers; runArgon2id reads the helper pointer and the
 * argon2 allocation callbacks read the memory pointer. If the helper cannot start or stops
 * answering, runArgon2id hashes in-process instead. Stored hashes use the
 * "$argon2id$v=..$m=..,t=..,p=..$salt$hash" text, and strings in any other form are verified by
 * libsodium.
 */
#include "auth/Crypto.h"

#include <argon2.h>
#include <sodium.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace velmora::server {

namespace {

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES; // 16, as libsodium writes them
constexpr std::size_t kHashBytes = 32;           // likewise

// A null pointer means no Use object is active on this thread: areas are then mapped per hash, and
// hashes run in-process.
thread_local HashingMemory* t_memory = nullptr;
thread_local HashingHelper* t_helper = nullptr;

// A request to the hashing helper is one message: this head, the salt, the password. The answer is
// one status byte and the output.
struct HelperRequest {
    // The head is copied as raw bytes, so sender and helper must agree on its layout. Each field
    // is 4 bytes, so the head is 28 bytes.
    std::uint32_t version, memoryKiB, passes, lanes, saltSize, passwordSize, outSize;
};
constexpr std::size_t kHelperMaxSalt = 64;
constexpr std::size_t kHelperMaxPassword = 4096;
constexpr std::size_t kHelperMaxOut = 64;
// This bounds one valid request. The helper's receive buffer is one byte larger than this, so an
// oversized message can be told apart from a valid one.
constexpr std::size_t kHelperMaxRequest = sizeof(HelperRequest) + kHelperMaxSalt + kHelperMaxPassword;

std::uint8_t* mapArea(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

// This is argon2's allocation callback. When a HashingMemory is installed it takes the area from
// it; otherwise it maps a fresh one. A failed mapping becomes ARGON2_MEMORY_ALLOCATION_ERROR,
// which hashPassword reports as running out of memory.
int allocateArea(std::uint8_t** memory, std::size_t bytes)
{
    *memory = t_memory ? t_memory->take(bytes) : mapArea(bytes);
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// argon2 has wiped the area before it hands it back.
void releaseArea(std::uint8_t* memory, std::size_t bytes)
{
    // The area that the installed HashingMemory owns stays mapped for the next hash. Only an area
    // mapped for this one call is unmapped.
    if (!t_memory || !t_memory->owns(memory))
        munmap(memory, bytes);
}

std::string base64(const std::uint8_t* bytes, std::size_t size)
{
    // ENCODED_LEN counts the terminating NUL, so after encoding the string is cut at its first
    // NUL.
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

bool unbase64(std::string_view text, std::vector<std::uint8_t>& out)
{
    // Base64 text always decodes to fewer bytes than it has characters, so the text length is a
    // sufficient buffer before shrinking to the decoded size.
    out.resize(text.size());
    std::size_t size = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr,
                          sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
        != 0)
        return false;
    out.resize(size);
    return true;
}

struct Argon2Params {
    std::uint32_t version = 0, memoryKiB = 0, passes = 0, lanes = 0;
    std::vector<std::uint8_t> salt, hash;
};

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>"; anything else is left to libsodium.
bool parseArgon2id(std::string_view text, Argon2Params& p)
{
    auto take = [&](std::string_view prefix) {
        if (!text.starts_with(prefix))
            return false;
        text.remove_prefix(prefix.size());
        return true;
    };
    auto number = [&](std::uint32_t& value) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end == text.data())
            return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        return true;
    };
    // The fields must come in exactly this order with these separators. from_chars rejects signs
    // and values that overflow uint32. For "$argon2id$v=19$m=19456,t=2,p=1$S$H", the fields become
    // 19, 19456, 2 and 1, and the remaining "S$H" is split at its first '$' into salt and hash.
    if (!(take("$argon2id$v=") && number(p.version) && take("$m=") && number(p.memoryKiB) && take(",t=")
          && number(p.passes) && take(",p=") && number(p.lanes) && take("$")))
        return false;
    const auto dollar = text.find('$');
    return dollar != std::string_view::npos && unbase64(text.substr(0, dollar), p.salt)
           && unbase64(text.substr(dollar + 1), p.hash);
}

// Computes in this thread with one computation thread. Through the callbacks, the working memory
// comes from t_memory when one is set.
bool runArgon2idHere(const Argon2Params& p, std::string_view password, std::uint8_t* out, std::size_t outSize)
{
    argon2_context c{};
    c.out = out;
    c.outlen = static_cast<std::uint32_t>(outSize);
    c.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    c.pwdlen = static_cast<std::uint32_t>(password.size());
    c.salt = const_cast<std::uint8_t*>(p.salt.data());
    c.saltlen = static_cast<std::uint32_t>(p.salt.size());
    c.t_cost = p.passes;
    c.m_cost = p.memoryKiB;
    c.lanes = p.lanes;
    c.threads = 1;
    c.version = p.version;
    c.allocate_cbk = allocateArea;
    c.free_cbk = releaseArea;
    c.flags = ARGON2_DEFAULT_FLAGS;
    return argon2_ctx(&c, Argon2_id) == ARGON2_OK;
}

// The helper is used only when one is installed and the salt, password and output fit the message
// limits. A password over 4096 bytes is hashed here instead. A definite answer from the helper,
// even false, is returned as it is; only a nullopt from compute falls back to in-process hashing.
bool runArgon2id(const Argon2Params& p, std::string_view password, std::uint8_t* out, std::size_t outSize)
{
    if (t_helper && p.salt.size() <= kHelperMaxSalt && password.size() <= kHelperMaxPassword && outSize <= kHelperMaxOut) {
        const HelperRequest head{p.version,
                                 p.memoryKiB,
                                 p.passes,
                                 p.lanes,
                                 static_cast<std::uint32_t>(p.salt.size()),
                                 static_cast<std::uint32_t>(password.size()),
                                 static_cast<std::uint32_t>(outSize)};
        std::uint8_t request[kHelperMaxRequest];
        std::memcpy(request, &head, sizeof head);
        std::memcpy(request + sizeof head, p.salt.data(), p.salt.size());
        std::memcpy(request + sizeof head + p.salt.size(), password.data(), password.size());
        const std::size_t size = sizeof head + p.salt.size() + password.size();
        const auto done = t_helper->compute(request, size, out, outSize);
        // The request buffer holds the password, so it is wiped as soon as compute returns.
        sodium_memzero(request, size);
        if (done)
            return *done;
    }
    return runArgon2idHere(p, password, out, outSize);
}

// One line a minute at most about a helper that cannot start: each hash then runs in-process.
void helperTrouble(const std::string& what)
{
    static std::atomic<std::int64_t> lastLogged{0};
    const std::int64_t minute = static_cast<std::int64_t>(std::time(nullptr)) / 60;
    // exchange stores the current minute and returns the previous value, so only the first call in
    // each minute logs, even when several threads call at once.
    if (lastLogged.exchange(minute) != minute)
        std::fprintf(stderr, "velmora.server.auth: hashing in the server's own process: %s\n", what.c_str());
}

} // namespace

PasswordLimits PasswordLimits::standard()
{
    // The limits are 2 passes and 19 MiB. hashPassword writes them into the hash as t=2 and
    // m=19456.
    return {2, 19u * 1024 * 1024};
}

PasswordLimits PasswordLimits::testOnlyMinimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

HashingMemory::HashingMemory(std::size_t keepBytes) : m_keep(keepBytes) {}

HashingMemory::~HashingMemory()
{
    if (m_area)
        munmap(m_area, m_keep);
}

// A request larger than the kept size gets a one-off mapping, which releaseArea unmaps afterwards.
// Smaller requests all receive the same area, mapped on first use and kept until destruction.
// Because of that, two hashes must not use one HashingMemory at the same time.
std::uint8_t* HashingMemory::take(std::size_t bytes)
{
    if (bytes > m_keep)
        return mapArea(bytes);
    if (!m_area)
        m_area = mapArea(m_keep);
    return m_area;
}

std::string_view HashingMemory::keptArea() const
{
    return m_area ? std::string_view(reinterpret_cast<const char*>(m_area), m_keep) : std::string_view();
}

// The previous pointer is saved and restored on destruction, so Use objects can nest on one
// thread.
HashingMemory::Use::Use(HashingMemory& memory) : m_previous(t_memory)
{
    t_memory = &memory;
}

HashingMemory::Use::~Use()
{
    t_memory = m_previous;
}

HashingHelper::HashingHelper(const std::string& program, std::size_t keepBytes) : m_program(program), m_keep(keepBytes)
{
    start();
}

HashingHelper::~HashingHelper()
{
    stop();
}

// SOCK_SEQPACKET keeps message boundaries, so each send arrives as one whole request or reply. The
// child receives its end of the pair as fd 3.
void HashingHelper::start()
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error(std::string("no socket pair for the hashing helper: ") + std::strerror(errno));
    int theirs = pair[1];
    if (theirs == 3) { // dup2 onto itself would keep close-on-exec set
        // The copy lands at fd 4 or above, so the later dup2 onto 3 is a real copy that clears
        // close-on-exec. If the copy fails, theirs is -1 and errno becomes rc without spawning.
        theirs = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        ::close(pair[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4); // no listener, store or client connection
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Stop signals stay blocked until the helper has chosen to ignore them (serveHashingHelper):
    // one sent to the whole service while a helper starts must not end it.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &stops);
    // SETSID puts the helper in a session of its own, so signals sent to the server's terminal
    // process group do not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::string keep = std::to_string(m_keep);
    std::string name = "velmora-server", mode = "--hashing-helper";
    char* argv[] = {name.data(), mode.data(), keep.data(), nullptr};
    pid_t pid = -1;
    const int rc = theirs < 0 ? errno : posix_spawn(&pid, m_program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // After the spawn the child holds its own copy, so the parent closes this one and keeps only
    // pair[0].
    if (theirs >= 0)
        ::close(theirs);
    if (rc != 0) {
        ::close(pair[0]);
        throw std::runtime_error("cannot start the hashing helper " + m_program + ": " + std::strerror(rc));
    }
    m_fd = pair[0];
    m_pid = pid;
}

// The socket is closed before the wait, so the helper sees end of input. waitpid is retried on
// EINTR and blocks until the helper has finished any hash under way.
void HashingHelper::stop()
{
    if (m_fd >= 0)
        ::close(m_fd); // the helper reads the end of its socket and exits
    m_fd = -1;
    if (m_pid > 0)
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    m_pid = -1;
}

// Makes at most two attempts. After a failed send, a failed receive or a wrong-length reply, the
// helper is stopped and waited for, and the next attempt starts a new one. The function returns
// the status byte as true or false, and nullopt when no helper could answer, so the caller hashes
// in-process.
std::optional<bool> HashingHelper::compute(const std::uint8_t* request, std::size_t size, std::uint8_t* out,
                                           std::size_t outSize)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_fd < 0) {
            try {
                start();
            } catch (const std::exception& e) {
                helperTrouble(e.what());
                return std::nullopt;
            }
        }
        std::uint8_t reply[1 + kHelperMaxOut];
        ssize_t n = ::send(m_fd, request, size, MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(size)) {
            do
                n = ::recv(m_fd, reply, sizeof reply, 0);
            while (n < 0 && errno == EINTR);
        }
        // Only a reply of exactly 1 + outSize bytes counts; for a 32-byte hash that is 33 bytes. A
        // recv of 0 from an exited helper fails this check. The output is copied even when the
        // status byte reports failure.
        if (n == static_cast<ssize_t>(1 + outSize)) {
            const bool ok = reply[0] != 0;
            std::memcpy(out, reply + 1, outSize);
            sodium_memzero(reply, sizeof reply);
            return ok;
        }
        sodium_memzero(reply, sizeof reply);
        stop(); // it died or answered nonsense: a new one takes over
    }
    helperTrouble("the hashing helper stopped answering");
    return std::nullopt;
}

HashingHelper::Use::Use(HashingHelper& helper) : m_previous(t_helper)
{
    t_helper = &helper;
}

HashingHelper::Use::~Use()
{
    t_helper = m_previous;
}

// Runs in the helper process, taking one request per message and answering each with a status byte
// plus the output. It returns 0 when the server closes its end or a send fails, and 1 if libsodium
// cannot initialise. A malformed request gets a one-byte reply with status 0. A server expecting
// output bytes treats that as a bad answer.
int serveHashingHelper(int fd, std::size_t keepBytes)
{
    std::signal(SIGPIPE, SIG_IGN);
    // The server ends its helpers by closing their sockets, once it has answered what it took: a
    // stop signal sent to the whole service (systemd's default) must not end a hash under way.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    // The stop signals that start() left blocked are unblocked only now that they are ignored.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Below the server's own work wherever both end up in one scheduling group.
    setpriority(PRIO_PROCESS, 0, 10);
    if (sodium_init() < 0)
        return 1;
    HashingMemory memory(keepBytes);
    HashingMemory::Use use(memory);
    // The extra byte makes a too-long message fill the whole buffer. It then fails the exact size
    // check below and is answered as invalid, so a truncated request is never hashed.
    std::uint8_t request[kHelperMaxRequest + 1];
    for (;;) {
        ssize_t n = ::recv(fd, request, sizeof request, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0; // the server has gone
        std::uint8_t reply[1 + kHelperMaxOut]{};
        std::size_t outSize = 0;
        HelperRequest head{};
        if (static_cast<std::size_t>(n) >= sizeof head) {
            std::memcpy(&head, request, sizeof head);
            // The declared sizes must add up exactly to the received length. For example, a
            // 28-byte head, a 16-byte salt and an 8-byte password make 52 bytes.
            if (head.saltSize <= kHelperMaxSalt && head.passwordSize <= kHelperMaxPassword && head.outSize <= kHelperMaxOut
                && sizeof head + head.saltSize + head.passwordSize == static_cast<std::size_t>(n)) {
                Argon2Params p;
                p.version = head.version;
                p.memoryKiB = head.memoryKiB;
                p.passes = head.passes;
                p.lanes = head.lanes;
                p.salt.assign(request + sizeof head, request + sizeof head + head.saltSize);
                outSize = head.outSize;
                const std::string_view password(reinterpret_cast<const char*>(request + sizeof head + head.saltSize),
                                                head.passwordSize);
                reply[0] = runArgon2idHere(p, password, reply + 1, outSize) ? 1 : 0;
            }
        }
        sodium_memzero(request, static_cast<std::size_t>(n));
        const ssize_t sent = ::send(fd, reply, 1 + outSize, MSG_NOSIGNAL);
        sodium_memzero(reply, sizeof reply);
        if (sent < 0)
            return 0;
    }
}

std::string hashPassword(std::string_view password, const PasswordLimits& limits)
{
    Argon2Params p;
    p.version = ARGON2_VERSION_13;
    // memLimit is in bytes and Argon2 takes KiB: 19 MiB becomes 19456.
    p.memoryKiB = static_cast<std::uint32_t>(limits.memLimit / 1024);
    p.passes = static_cast<std::uint32_t>(limits.opsLimit);
    p.lanes = 1;
    p.salt.resize(kSaltBytes);
    randombytes_buf(p.salt.data(), p.salt.size());
    std::uint8_t hash[kHashBytes];
    // This fails when argon2 fails in either process, or when the helper reports failure.
    if (!runArgon2id(p, password, hash, sizeof hash))
        throw std::runtime_error("password hashing ran out of memory");
    std::string out = "$argon2id$v=" + std::to_string(p.version) + "$m=" + std::to_string(p.memoryKiB) +
                      ",t=" + std::to_string(p.passes) + ",p=1$" + base64(p.salt.data(), p.salt.size()) + "$" +
                      base64(hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return out;
}

bool verifyPassword(const std::string& hash, std::string_view password)
{
    Argon2Params p;
    if (!parseArgon2id(hash, p))
        return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    std::vector<std::uint8_t> computed(p.hash.size());
    // An empty stored hash is refused. The computed length equals the stored hash's length, and
    // sodium_memcmp compares the two in constant time.
    return !computed.empty() && runArgon2id(p, password, computed.data(), computed.size())
           && sodium_memcmp(computed.data(), p.hash.data(), computed.size()) == 0;
}

bool passwordNeedsRehash(const std::string& hash, const PasswordLimits& limits)
{
    // libsodium compares the parameters written in the stored string with these limits.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), limits.opsLimit, limits.memLimit) != 0;
}

std::string randomToken(std::string_view prefix)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // ENCODED_LEN counts the NUL; 32 bytes give 43 URL-safe characters after the prefix.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(prefix) + text;
}

std::string randomId(std::string_view prefix)
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    // 16 random bytes give 32 lowercase hex characters after the prefix.
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(prefix) + hex;
}

// The pages look link tokens up by this digest, 64 hex characters of SHA-256, instead of by the
// token itself.
std::string tokenDigest(std::string_view token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

} // namespace velmora::server
