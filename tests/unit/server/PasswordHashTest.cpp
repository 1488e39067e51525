// argon2id through libargon2 with kept working memory, checked against libsodium's own strings:
// hashes stored before must keep verifying, and hashes written now must stay readable by libsodium.
#include "auth/Crypto.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace velmora::server {
namespace {

const char* const kPassword = "Correct-Horse-9";

std::string sodiumHash(std::string_view password, unsigned long long ops, std::size_t mem, int alg)
{
    // crypto_pwhash_STRBYTES is libsodium's size for an encoded hash string including its
    // terminating NUL, so the buffer always fits what crypto_pwhash_str_alg writes.
    char out[crypto_pwhash_STRBYTES];
    // Any nonzero result, for instance limits outside libsodium's accepted range, gives an empty
    // string, which the later checks then reject instead of reading an unwritten buffer.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, alg) != 0)
        return {};
    return out;
}

TEST(PasswordHash, ReadsAndWritesLibsodiumStrings)
{
    // libsodium must be initialised before its functions run; it returns 0, or 1 if already
    // initialised, and a negative value on failure.
    ASSERT_GE(sodium_init(), 0);
    // memLimit is in bytes, as the trace line prints it, so these cover the test-only minimum, 2
    // passes over 65536 bytes and 3 passes over 1048576 bytes.
    const PasswordLimits limits[] = {PasswordLimits::testOnlyMinimum(), {2, 64 * 1024}, {3, 1024 * 1024}};
    for (const auto& l : limits) {
        SCOPED_TRACE(std::to_string(l.opsLimit) + " passes, " + std::to_string(l.memLimit) + " bytes");
        const std::string ours = hashPassword(kPassword, l);
        // crypto_pwhash_str_verify returns 0 on a match, so this proves that strings we write stay
        // readable by libsodium.
        EXPECT_EQ(crypto_pwhash_str_verify(ours.c_str(), kPassword, std::strlen(kPassword)), 0) << ours;
        // The wrong password differs only in the case of its first letter; 15 is its length in
        // bytes.
        EXPECT_NE(crypto_pwhash_str_verify(ours.c_str(), "correct-Horse-9", 15), 0);
        // A hash just written with the same limits must not be flagged for rehashing.
        EXPECT_FALSE(passwordNeedsRehash(ours, l));
        EXPECT_NE(ours, hashPassword(kPassword, l)) << "every hash has its own salt";

        // The other direction: a string written by libsodium with the same limits must verify
        // through our code.
        const std::string theirs = sodiumHash(kPassword, l.opsLimit, l.memLimit, crypto_pwhash_ALG_ARGON2ID13);
        EXPECT_TRUE(verifyPassword(theirs, kPassword)) << theirs;
        EXPECT_FALSE(verifyPassword(theirs, "Correct-Horse-8"));
        EXPECT_FALSE(verifyPassword(theirs, ""));
    }
    // Older argon2i strings still verify.
    const std::string argon2i = sodiumHash(kPassword, 3, 64 * 1024, crypto_pwhash_ALG_ARGON2I13);
    EXPECT_TRUE(verifyPassword(argon2i, kPassword));
    EXPECT_FALSE(verifyPassword(argon2i, "Correct-Horse-8"));
    // An argon2i string is flagged for rehash under the standard limits even though it still
    // verifies.
    EXPECT_TRUE(passwordNeedsRehash(argon2i, PasswordLimits::standard()));
}

TEST(PasswordHash, StandardLimitsAndDamagedStrings)
{
    const std::string h = hashPassword(kPassword, PasswordLimits::standard());
    // The prefix carries algorithm, version 19, memory in KiB, passes and lanes, so standard
    // limits mean 19456 KiB, 2 passes and 1 lane.
    EXPECT_TRUE(h.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << h;

    std::string flipped = h;
    // Changing a character near the end alters the encoded digest; A becomes B and anything else
    // becomes A, so the character always changes.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    std::string otherCost = h;
    // Raising the stated passes from 2 to 3 without rehashing means the stored digest no longer
    // matches the cost the string claims.
    otherCost.replace(otherCost.find(",t=2"), 4, ",t=3");
    // Empty and truncated headers, a header without salt or digest, the altered digest and cost, a
    // digest cut short, a salt that is not valid base64, and a tiny memory cost paired with the
    // real digest.
    const std::string damaged[] = {
        "", "$argon2id$", "$argon2id$v=19$m=19456,t=2,p=1$", flipped, otherCost, h.substr(0, h.size() - 10),
        "$argon2id$v=19$m=19456,t=2,p=1$!!!!$AAAA", "$argon2id$v=19$m=4,t=2,p=1$c2FsdHNhbHRzYWx0$" + h.substr(h.rfind('$') + 1),
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(verifyPassword(d, kPassword)) << d;
}

TEST(PasswordHash, KeptMemoryIsReusedAndWipedAfterEachHash)
{
    const PasswordLimits small{1, 64 * 1024};
    HashingMemory memory(small.memLimit);
    HashingMemory::Use use(memory);
    const std::string h = hashPassword(kPassword, small);
    const auto area = memory.keptArea();
    ASSERT_EQ(area.size(), small.memLimit);
    // After hashing, every byte of the kept area must be zero: the working memory is wiped rather
    // than left holding password-derived data.
    EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](char c) { return c == 0; }));

    // A stored hash that needs more memory than is kept gets its own, and the kept area stays.
    const std::string larger = sodiumHash(kPassword, 1, 256 * 1024, crypto_pwhash_ALG_ARGON2ID13);
    EXPECT_TRUE(verifyPassword(larger, kPassword));
    EXPECT_TRUE(verifyPassword(h, kPassword));
    // Same data pointer: the larger verification did not replace or grow the kept area.
    EXPECT_EQ(memory.keptArea().data(), area.data());
    EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](char c) { return c == 0; }));
}

} // namespace
} // namespace velmora::server
