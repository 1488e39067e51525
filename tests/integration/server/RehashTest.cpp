// Stored password hashes follow the server's argon2id limits: raising them upgrades each hash at
// the next successful sign-in.
#include "ServerFixture.h"

#include <sqlite3.h>

namespace velmora::test {
namespace {

using Rehash = ServerTest;

std::string storedHash(const std::string& storeUrl, const std::string& email)
{
    sqlite3* db = nullptr;
    std::string hash;
    if (sqlite3_open_v2(storeUrl.substr(7).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM users WHERE email = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, email.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            hash = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return hash;
}

TEST_P(Rehash, RaisedLimitsUpgradeTheHashAtSignIn)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the hash handling does not depend on the store";
    Account a = signUp("upgrade@example.org"); // the test server hashes at the minimum limits
    const std::string before = storedHash(m_server->storeUrl(), a.email);
    ASSERT_TRUE(before.starts_with("$argon2id$")) << before;
    EXPECT_EQ(before.find("m=19456"), std::string::npos) << before;

    restart({}, /*fastHashing=*/false);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
    const std::string after = storedHash(m_server->storeUrl(), a.email);
    EXPECT_TRUE(after.starts_with("$argon2id$")) << after;
    EXPECT_NE(after.find("m=19456,t=2,p=1"), std::string::npos) << "the default is 19 MiB, two passes: " << after;
    // The upgraded hash still verifies the same password, and only that one.
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Wrong-Pass-1"}}).status, 401);

    // The limits are configurable, and hashes follow them up.
    restart({"--argon2-memory-kib", "32768", "--argon2-iterations", "3"}, false);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
    EXPECT_NE(storedHash(m_server->storeUrl(), a.email).find("m=32768,t=3,p=1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, Rehash, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
