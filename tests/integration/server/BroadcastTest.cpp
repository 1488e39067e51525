// A notice to everyone: stored once, agreed to per user, delivered to streams on every instance.
#include "ServerFixture.h"

#include <thread>

namespace velmora::test {
namespace {

using Broadcast = ServerTest;

std::vector<std::string> ids(const EventStream::Event& e)
{
    std::vector<std::string> out;
    const json::value set = json::parse(e.data);
    for (const auto& n : set.at("notices").as_array())
        out.emplace_back(n.at("id").as_string());
    return out;
}

TEST_P(Broadcast, EachUserAgreesOnTheirOwnAndLaterUsersDoNotSeeIt)
{
    Account ada = signUp("ada@example.org");
    Account bob = signUp("bob@example.org");
    // With PostgreSQL, Bob listens on a second instance.
    std::unique_ptr<ServerProcess> other;
    unsigned short bobPort = port();
    if (GetParam() == "postgresql") {
        std::filesystem::create_directories(m_folder / "other");
        other = std::make_unique<ServerProcess>(m_server->storeUrl(), m_folder / "other");
        other->start();
        bobPort = other->port();
    }
    EventStream adaStream(port(), ada.access), bobStream(bobPort, bob.access);
    ASSERT_TRUE(adaStream.next());
    ASSERT_TRUE(bobStream.next());
    ASSERT_EQ(m_server->admin({"post-notice", "--to", bob.email, "--title", "Just Bob", "--message", "m"}), 0);
    ASSERT_TRUE(bobStream.waitForNotices(1));
    // Ada and Bob exist before the post; Cy is created after it (a second later, since creation
    // times count in seconds).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string out;
    ASSERT_EQ(m_server->admin({"post-notice", "--to", "all", "--title", "Everyone", "--message", "hello"}, &out), 0);
    EXPECT_NE(out.find("posted to 2 users"), std::string::npos) << out;
    auto adaSet = adaStream.waitForNotices(1);
    auto bobSet = bobStream.waitForNotices(2);
    ASSERT_TRUE(adaSet);
    ASSERT_TRUE(bobSet);
    const std::string everyone = ids(*adaSet).at(0);
    EXPECT_EQ(ids(*bobSet).back(), everyone) << "the personal notice came first, the newer one after it";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Account cy = signUp("cy@example.org");
    EventStream cyStream(port(), cy.access);
    auto cySet = cyStream.next();
    ASSERT_TRUE(cySet);
    EXPECT_TRUE(ids(*cySet).empty());
    EXPECT_EQ(call("agreeNotice", cy.access, {{"noticeId", everyone}}).status, 404);

    // Ada agrees: her set empties, Bob's keeps it; agreeing again is harmless.
    EXPECT_EQ(call("agreeNotice", ada.access, {{"noticeId", everyone}}).status, 200);
    EXPECT_TRUE(adaStream.waitForNotices(0));
    EXPECT_EQ(call("agreeNotice", ada.access, {{"noticeId", everyone}}).status, 200);
    EventStream adaAgain(port(), ada.access);
    auto fresh = adaAgain.next();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(ids(*fresh).empty());
    EventStream bobAgain(port(), bob.access);
    auto bobFresh = bobAgain.next();
    ASSERT_TRUE(bobFresh);
    EXPECT_EQ(ids(*bobFresh).size(), 2u);
    if (other)
        other->stop();
}

INSTANTIATE_TEST_SUITE_P(Stores, Broadcast, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
