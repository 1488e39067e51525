// The service's pure rules: address and password checks, throttling windows, forms and targets.
#include "app/App.h"
#include "app/Config.h"
#include "app/Text.h"
#include "auth/Throttle.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora::server {
namespace {

TEST(ServerRules, EmailAddresses)
{
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"ada@example.org", true},       {"a.b+tag@sub.example.co", true}, {"ADA@EXAMPLE.ORG", true},
        {"", false},                     {"ada", false},                   {"@example.org", false},
        {"ada@", false},                 {"ada@example", false},           {"ada@@example.org", false},
        {"ada@example..org", false},     {"ada@example.org.", false},      {"ada @example.org", false},
        {" ada@example.org", false},     {"ada@example.org\r\nBcc: x@y.z", false},
        {"<ada>@example.org", false},    {"ada@.example.org", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidEmail(c.address), c.valid) << c.address;
    EXPECT_FALSE(isValidEmail(std::string(250, 'a') + "@example.org"));
}

TEST(ServerRules, PasswordPolicy)
{
    struct Case {
        const char* password;
        bool ok;
    };
    const Case cases[] = {
        {"Tr0ub4dor&3", true}, {"Aa1!Aa1!", true},  {"Aa1!Aa1", false},  {"aa1!aa1!", false},
        {"AA1!AA1!", false},   {"Aaa!Aaa!", false}, {"Aa1aAa1a", false}, {"Aa1 Aa1 ", false},
        {"Pässwörd1", true},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meetsPasswordPolicy(c.password), c.ok) << c.password;
    // Length counts characters, not bytes: seven characters of which some take two bytes fail.
    EXPECT_FALSE(meetsPasswordPolicy("Ää1!Ää1"));
    EXPECT_FALSE(meetsPasswordPolicy("Aa1!" + std::string(1100, 'x')));
}

TEST(ServerRules, ThrottleCountsWithinItsWindowPerKey)
{
    Throttle t(3, std::chrono::seconds(1));
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_EQ(t.retryAfter("a"), 0);
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_FALSE(t.tryRecord("a"));
    EXPECT_GE(t.retryAfter("a"), 1);
    EXPECT_TRUE(t.tryRecord("b")) << "keys are independent";
    t.clear("a");
    EXPECT_EQ(t.retryAfter("a"), 0);
    t.record("c");
    t.record("c");
    t.record("c");
    EXPECT_GE(t.retryAfter("c"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(t.retryAfter("c"), 0) << "the window slides";
}

TEST(ServerRules, ThrottleHoldsABoundedNumberOfKeys)
{
    Throttle t(5, std::chrono::minutes(15), 1000);
    for (int i = 0; i < 50000; ++i)
        t.record("client-" + std::to_string(i));
    EXPECT_LE(t.keysHeld(), 1000u);
    EXPECT_TRUE(t.tryRecord("fresh")) << "a full table still takes new keys";
}

TEST(ServerRules, ClientAddressesBehindProxies)
{
    struct Case {
        const char* header;
        int hops;
        const char* client;
    };
    const Case cases[] = {
        {"", 1, "10.0.0.1"},                                   // no header: the peer
        {"203.0.113.7", 0, "10.0.0.1"},                        // proxies not trusted
        {"203.0.113.7", 1, "203.0.113.7"},
        {"6.6.6.6, 203.0.113.7", 1, "203.0.113.7"},             // the client's own entry is ignored
        {"6.6.6.6, 203.0.113.7, 10.1.1.1", 2, "203.0.113.7"},   // two proxies
        {"203.0.113.7", 3, "203.0.113.7"},                     // shorter than the chain: the leftmost
        {"not-an-address, ", 1, "10.0.0.1"},                   // garbage: the peer
        {" 2001:db8::1 ", 1, "2001:db8::1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forwardedClient(c.header, c.hops, "10.0.0.1"), c.client) << c.header;

    EXPECT_EQ(clientKey("192.0.2.1"), "192.0.2.1");
    EXPECT_EQ(clientKey("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
    EXPECT_EQ(clientKey("2001:db8:1:2:ffff::9"), clientKey("2001:db8:1:2::1"));
    EXPECT_NE(clientKey("2001:db8:1:3::1"), clientKey("2001:db8:1:2::1"));
    EXPECT_EQ(clientKey("::ffff:192.0.2.1"), "192.0.2.1");
}

TEST(ServerRules, FormsTargetsAndListenAddresses)
{
    auto form = parseForm("token=abc%2Fdef&password=P%C3%A4ss+w%26rd&empty=&flag");
    EXPECT_EQ(form["token"], "abc/def");
    EXPECT_EQ(form["password"], "Päss w&rd");
    EXPECT_EQ(form["empty"], "");
    EXPECT_TRUE(form.count("flag"));
    EXPECT_EQ(urlDecode("%zz%4"), "%zz%4") << "broken escapes stay as they are";

    auto [path, query] = splitTarget("/verify-email?token=x");
    EXPECT_EQ(path, "/verify-email");
    EXPECT_EQ(query, "token=x");
    EXPECT_EQ(htmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");

    EXPECT_EQ(splitHostPort("127.0.0.1:8787"), (std::pair<std::string, unsigned short>{"127.0.0.1", 8787}));
    EXPECT_EQ(splitHostPort("[::1]:0"), (std::pair<std::string, unsigned short>{"::1", 0}));
    for (const char* bad : {"8787", "host:", "host:99999", "host:12x"})
        EXPECT_THROW(splitHostPort(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace velmora::server
