#pragma once
// Password hashing (argon2id), random tokens and their SHA-256 digests, all through libsodium.
#include <cstdint>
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

std::string hashPassword(std::string_view password, const PasswordLimits& limits);
bool verifyPassword(const std::string& hash, std::string_view password);
bool passwordNeedsRehash(const std::string& hash, const PasswordLimits& limits);

std::string randomToken(std::string_view prefix); // 256 random bits, URL-safe
std::string randomId(std::string_view prefix);    // 128 random bits, hex
std::string tokenDigest(std::string_view token);  // SHA-256, hex

} // namespace velmora::server
