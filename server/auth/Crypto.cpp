#include "auth/Crypto.h"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace velmora::server {

namespace {

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES; // 16, as libsodium writes them
constexpr std::size_t kHashBytes = 32;           // likewise

thread_local HashingMemory* t_memory = nullptr;

std::uint8_t* mapArea(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

int allocateArea(std::uint8_t** memory, std::size_t bytes)
{
    *memory = t_memory ? t_memory->take(bytes) : mapArea(bytes);
    return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// argon2 has wiped the area before it hands it back.
void releaseArea(std::uint8_t* memory, std::size_t bytes)
{
    if (!t_memory || !t_memory->owns(memory))
        munmap(memory, bytes);
}

std::string base64(const std::uint8_t* bytes, std::size_t size)
{
    std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

bool unbase64(std::string_view text, std::vector<std::uint8_t>& out)
{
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
    if (!(take("$argon2id$v=") && number(p.version) && take("$m=") && number(p.memoryKiB) && take(",t=")
          && number(p.passes) && take(",p=") && number(p.lanes) && take("$")))
        return false;
    const auto dollar = text.find('$');
    return dollar != std::string_view::npos && unbase64(text.substr(0, dollar), p.salt)
           && unbase64(text.substr(dollar + 1), p.hash);
}

bool runArgon2id(const Argon2Params& p, std::string_view password, std::uint8_t* out, std::size_t outSize)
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

} // namespace

PasswordLimits PasswordLimits::standard()
{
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

HashingMemory::Use::Use(HashingMemory& memory) : m_previous(t_memory)
{
    t_memory = &memory;
}

HashingMemory::Use::~Use()
{
    t_memory = m_previous;
}

std::string hashPassword(std::string_view password, const PasswordLimits& limits)
{
    Argon2Params p;
    p.version = ARGON2_VERSION_13;
    p.memoryKiB = static_cast<std::uint32_t>(limits.memLimit / 1024);
    p.passes = static_cast<std::uint32_t>(limits.opsLimit);
    p.lanes = 1;
    p.salt.resize(kSaltBytes);
    randombytes_buf(p.salt.data(), p.salt.size());
    std::uint8_t hash[kHashBytes];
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
    return !computed.empty() && runArgon2id(p, password, computed.data(), computed.size())
           && sodium_memcmp(computed.data(), p.hash.data(), computed.size()) == 0;
}

bool passwordNeedsRehash(const std::string& hash, const PasswordLimits& limits)
{
    return crypto_pwhash_str_needs_rehash(hash.c_str(), limits.opsLimit, limits.memLimit) != 0;
}

std::string randomToken(std::string_view prefix)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(prefix) + text;
}

std::string randomId(std::string_view prefix)
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(prefix) + hex;
}

std::string tokenDigest(std::string_view token)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

} // namespace velmora::server
