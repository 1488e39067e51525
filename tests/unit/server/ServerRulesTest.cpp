// The service's pure rules: address and password checks, throttling windows, forms and targets.
#include "app/Address.h"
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
    // Invalid cases include a domain with no dot, a doubled at sign, empty labels, a trailing dot,
    // spaces, a CR LF followed by a Bcc header line, and angle brackets.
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
    // 250 letters plus the 12 characters of "@example.org" make 262 characters, which must exceed
    // the length limit.
    EXPECT_FALSE(isValidEmail(std::string(250, 'a') + "@example.org"));
}

TEST(ServerRules, EverySpellingOfAnAddressHasOneKey)
{
    struct Case {
        const char* typed;
        const char* key;
    };
    // Keys are case-folded and composed: decomposed and full-width forms reach the same é, ß folds
    // to ss, and a Unicode domain becomes its punycode form, which maps to itself.
    const Case cases[] = {
        {"Ada@Example.ORG", "ada@example.org"},
        {"\u00C9mile@example.org", "\u00E9mile@example.org"},          // composed
        {"E\u0301mile@example.org", "\u00E9mile@example.org"},         // decomposed
        {"\uFF25\u0301mile@example.org", "\u00E9mile@example.org"},    // full-width
        {"STRASSE@example.org", "strasse@example.org"},
        {"Stra\u00DFe@example.org", "strasse@example.org"},              // full case folding
        {"ada@B\u00FCcher.example", "ada@xn--bcher-kva.example"},       // IDNA
        {"ada@xn--bcher-kva.example", "ada@xn--bcher-kva.example"},
        {"\u0434\u0438\u043C\u0430@\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444",
         "\u0434\u0438\u043C\u0430@xn--e1afmkfd.xn--p1ai"},             // all Cyrillic is one script
    };
    for (const auto& c : cases) {
        const auto address = normalizeAddress(c.typed);
        ASSERT_TRUE(address) << c.typed;
        EXPECT_EQ(address->key, c.key) << c.typed;
        // addressKey must agree with the key normalizeAddress produces for every accepted
        // spelling.
        EXPECT_EQ(addressKey(c.typed), c.key);
    }
    // The address shown keeps the spelling typed, only composed.
    EXPECT_EQ(normalizeAddress("E\u0301mile@Example.org")->display, "\u00C9mile@Example.org");

    // Refused are mixed scripts, bidirectional overrides, invisible or separator characters, a
    // full-width at sign, a byte that is not UTF-8 and an underscore in a domain label.
    const char* refused[] = {
        "ada@exampl\u0435.org",   // a Cyrillic letter among Latin ones
        "ad\u202Ea@example.org",  // right-to-left override
        "\uFEFFada@example.org",  // byte order mark
        "ada@example.org\u2028",  // line separator
        "ada\u200B@example.org",  // zero-width space
        "ada\u00A0b@example.org", // no-break space
        "ada\uFF20x@example.org", // full-width at sign
        "ada\xFF@example.org",    // not UTF-8
        "ada@exa_mple.org",
    };
    for (const char* r : refused)
        EXPECT_FALSE(normalizeAddress(r)) << r;
    // Addresses stored before these checks keep a key of their own: ASCII letters lowered.
    EXPECT_EQ(addressKey("Ad\u202Ea@Example.org"), "ad\u202Ea@example.org");
}

TEST(ServerRules, PasswordPolicy)
{
    struct Case {
        const char* password;
        bool ok;
    };
    // Eight characters are needed, since seven fail; dropping the upper case, the lower case, the
    // digit or the symbol fails, and spaces do not stand in for a symbol, yet Pässwörd1 passes
    // without an ASCII symbol.
    const Case cases[] = {
        {"Tr0ub4dor&3", true}, {"Aa1!Aa1!", true},  {"Aa1!Aa1", false},  {"aa1!aa1!", false},
        {"AA1!AA1!", false},   {"Aaa!Aaa!", false}, {"Aa1aAa1a", false}, {"Aa1 Aa1 ", false},
        {"Pässwörd1", true},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meetsPasswordPolicy(c.password), c.ok) << c.password;
    // Length counts characters, not bytes: seven characters of which some take two bytes fail.
    EXPECT_FALSE(meetsPasswordPolicy("Ää1!Ää1"));
    // 1104 characters fail, so the policy also has an upper length bound.
    EXPECT_FALSE(meetsPasswordPolicy("Aa1!" + std::string(1100, 'x')));
}

TEST(ServerRules, ThrottleCountsWithinItsWindowPerKey)
{
    // At most three records per key inside any one-second window.
    Throttle t(3, std::chrono::seconds(1));
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_EQ(t.retryAfter("a"), 0);
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_FALSE(t.tryRecord("a"));
    // Once the key is at its limit, retryAfter reports at least one second to wait.
    EXPECT_GE(t.retryAfter("a"), 1);
    EXPECT_TRUE(t.tryRecord("b")) << "keys are independent";
    t.clear("a");
    EXPECT_EQ(t.retryAfter("a"), 0);
    // record counts without refusing, so three calls put c at its limit just as three accepted
    // tryRecord calls did.
    t.record("c");
    t.record("c");
    t.record("c");
    EXPECT_GE(t.retryAfter("c"), 1);
    // 1100 ms outlasts the one-second window, so all three records of c have fallen out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(t.retryAfter("c"), 0) << "the window slides";
}

TEST(ServerRules, ThrottleHoldsABoundedNumberOfKeys)
{
    // The third argument caps the table at 1000 keys, and 50000 distinct keys are recorded.
    Throttle t(5, std::chrono::minutes(15), 1000);
    for (int i = 0; i < 50000; ++i)
        t.record("client-" + std::to_string(i));
    EXPECT_LE(t.keysHeld(), 1000u);
    EXPECT_TRUE(t.tryRecord("fresh")) << "a full table still takes new keys";
}

TEST(ServerRules, AFullThrottleForgetsTheLeastRecentlyUsedKeyNeverALimitingOne)
{
    // Limit 2 and room for only three keys: guesser, a and b fill the table.
    Throttle t(2, std::chrono::minutes(15), 3);
    t.record("guesser");
    t.record("guesser");
    ASSERT_GE(t.retryAfter("guesser"), 1);
    EXPECT_TRUE(t.tryRecord("a"));
    EXPECT_TRUE(t.tryRecord("b"));
    // A spray of fresh keys pushes out only keys under their limit, least recently used first.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(t.tryRecord("spray-" + std::to_string(i)));
    EXPECT_LE(t.keysHeld(), 3u);
    EXPECT_GE(t.retryAfter("guesser"), 1) << "a spray of new keys flushed a key at its limit";
    // a was under its limit and older than b, so it was the first key pushed out.
    EXPECT_FALSE(t.holds("a"));

    // Limit 5 keeps every key below its limit, so only recency decides which key is pushed out.
    Throttle lru(5, std::chrono::minutes(15), 3);
    lru.record("x");
    lru.record("y");
    lru.record("z");
    lru.record("x"); // x is now the most recently used
    // With the table full at x, y and z, adding w removes y, the least recently used once x was
    // recorded again.
    lru.record("w");
    EXPECT_TRUE(lru.holds("x"));
    EXPECT_FALSE(lru.holds("y")) << "the least recently used key should have gone";
    EXPECT_TRUE(lru.holds("z"));
}

TEST(ServerRules, ClientAddressesBehindProxies)
{
    struct Case {
        const char* header;
        int hops;
        const char* client;
    };
    // hops counts trusted proxies: the entry that many places from the right is the client, so
    // with one hop the rightmost entry wins and anything added before it is ignored.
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
    // IPv6 clients are keyed by their /64 prefix, so addresses within one /64 share a throttling
    // key and a neighbouring /64 gets its own.
    EXPECT_EQ(clientKey("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
    EXPECT_EQ(clientKey("2001:db8:1:2:ffff::9"), clientKey("2001:db8:1:2::1"));
    EXPECT_NE(clientKey("2001:db8:1:3::1"), clientKey("2001:db8:1:2::1"));
    // An IPv4-mapped IPv6 address is keyed as the plain IPv4 address, so both spellings count
    // together.
    EXPECT_EQ(clientKey("::ffff:192.0.2.1"), "192.0.2.1");
}

TEST(ServerRules, FormsTargetsAndListenAddresses)
{
    // Percent escapes are decoded as UTF-8 bytes and a plus becomes a space; an empty value and a
    // bare key without an equals sign are both kept.
    auto form = parseForm("token=abc%2Fdef&password=P%C3%A4ss+w%26rd&empty=&flag");
    EXPECT_EQ(form["token"], "abc/def");
    EXPECT_EQ(form["password"], "Päss w&rd");
    EXPECT_EQ(form["empty"], "");
    EXPECT_TRUE(form.count("flag"));
    EXPECT_EQ(urlDecode("%zz%4"), "%zz%4") << "broken escapes stay as they are";

    // The path is everything before the question mark and the query everything after it.
    auto [path, query] = splitTarget("/verify-email?token=x");
    EXPECT_EQ(path, "/verify-email");
    EXPECT_EQ(query, "token=x");
    // All five HTML-special characters are escaped, the single quote as a numeric reference.
    EXPECT_EQ(htmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");

    EXPECT_EQ(splitHostPort("127.0.0.1:8787"), (std::pair<std::string, unsigned short>{"127.0.0.1", 8787}));
    // Brackets around an IPv6 host are removed, and port 0 is accepted.
    EXPECT_EQ(splitHostPort("[::1]:0"), (std::pair<std::string, unsigned short>{"::1", 0}));
    // A missing port, an empty port, a port above 65535 or one with non-digits throws
    // std::invalid_argument.
    for (const char* bad : {"8787", "host:", "host:99999", "host:12x"})
        EXPECT_THROW(splitHostPort(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace velmora::server
