// Lifetimes: access tokens expire, a sign-in stops counting as recent, streams beat and then end.
// The server runs with short settings so the test sees each deadline pass.
#include "ServerFixture.h"

#include <thread>

namespace velmora::test {
namespace {

using SessionTiming = ServerTest;

TEST_P(SessionTiming, TokensExpireRecentLoginLapsesAndStreamsEnd)
{
    restart({"--access-token-seconds", "5", "--recent-login-seconds", "1", "--stream-heartbeat-seconds", "1"});
    Account a = signUp("clock@example.org");
    EventStream stream(port(), a.access);
    ASSERT_TRUE(stream.next());

    // Times are kept in whole seconds: 2.2 s is past a 1 s window whatever the fraction at sign-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const std::string newPassword = "Later-Pass-7";
    m_secrets.push_back(newPassword);
    auto stale = post("/v1/auth/update-password", {{"password", newPassword}}, a.access);
    EXPECT_EQ(stale.status, 401);
    EXPECT_EQ(stale.error(), "requires-recent-login");
    auto staleDelete = call("deleteAccount", a.access);
    EXPECT_EQ(staleDelete.error(), "requires-recent-login");
    EXPECT_EQ(call("changeEmail", a.access, {{"newEmail", "other@example.org"}}).error(), "requires-recent-login");
    reauth(a);
    EXPECT_EQ(post("/v1/auth/update-password", {{"password", newPassword}}, a.access).status, 200);

    // The stream carries heartbeats, then ends when its access token expires.
    EXPECT_TRUE(stream.waitForRevoked(std::chrono::milliseconds(8000)));
    EXPECT_GE(stream.heartbeats(), 1);
    EXPECT_EQ(get("/v1/auth/user", a.access).status, 401);

    // The refresh token still works and gives a fresh access token.
    auto refreshed = post("/v1/auth/refresh", {{"refreshToken", a.refresh}});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    Account b = remember(refreshed, a.email, newPassword);
    EXPECT_EQ(get("/v1/auth/user", b.access).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, SessionTiming, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
