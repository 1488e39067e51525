// What an attacker tries against the server: old mail links after the account changed, floods of
// password hashing, connection and stream exhaustion, forged client addresses, lock-outs of other
// people's accounts, and cross-site posts.
#include "ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <regex>
#include <thread>

namespace velmora::test {
namespace {

using Abuse = ServerTest;

const std::vector<std::string> kForm{"Content-Type: application/x-www-form-urlencoded"};

class Links : public Abuse {
protected:
    std::string requestReset(const std::string& email, std::size_t before)
    {
        EXPECT_EQ(post("/v1/auth/send-password-reset", {{"email", email}}).status, 200);
        return linkToken(waitForLink(m_server->mailbox(), email, "/reset-password", before));
    }
    Reply submitReset(const std::string& token, const std::string& password)
    {
        m_secrets.push_back(password);
        return httpRequest(port(), "POST", "/reset-password",
                           "token=" + token + "&password=" + password + "&confirm=" + password, {}, kForm);
    }
    bool verified(const Account& a) { return get("/v1/auth/user", a.access).json().at("emailVerified").as_bool(); }
};

TEST_P(Links, AChangedAddressKillsEveryLinkSentBefore)
{
    Account a = signUp("old-address@example.org");
    const std::string reset = requestReset(a.email, 0);
    ASSERT_EQ(post("/v1/auth/send-verification", {}, a.access).status, 200);
    const std::string verifyLink = waitForLink(m_server->mailbox(), a.email, "/verify-email");
    linkToken(verifyLink);
    ASSERT_EQ(call("changeEmail", a.access, {{"newEmail", "new-address@example.org"}}).status, 200);

    // The reset mailed to the old address neither sets a password nor verifies the new address.
    EXPECT_EQ(get("/reset-password?token=" + reset).status, 400);
    EXPECT_EQ(submitReset(reset, "Taken-Over-1").status, 400);
    EXPECT_EQ(get(targetOf(verifyLink)).status, 400);
    EXPECT_FALSE(verified(a));
    EXPECT_EQ(post("/v1/auth/signin", {{"email", "new-address@example.org"}, {"password", "Taken-Over-1"}}).status, 401);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", "new-address@example.org"}, {"password", kPassword}}).status, 200);

    // Changing back does not revive them either: they were deleted, not merely mismatched.
    ASSERT_EQ(call("changeEmail", a.access, {{"newEmail", a.email}}).status, 200);
    EXPECT_EQ(submitReset(reset, "Taken-Over-2").status, 400);
    EXPECT_EQ(get(targetOf(verifyLink)).status, 400);
}

TEST_P(Links, ACompletedResetOrAPasswordChangeKillsTheOtherLinks)
{
    Account a = signUp("two-links@example.org");
    const std::string first = requestReset(a.email, 0);
    const std::string second = requestReset(a.email, 1);
    ASSERT_NE(first, second);
    ASSERT_EQ(submitReset(second, "Fresh-Start-42").status, 200);
    EXPECT_EQ(submitReset(first, "Taken-Over-3").status, 400) << "an older reset link outlived a completed reset";
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Fresh-Start-42"}}).status, 200);

    // A password changed in the app ends outstanding reset and verification links too.
    Account b = signUp("changer@example.org");
    const std::string reset = requestReset(b.email, 0);
    ASSERT_EQ(post("/v1/auth/send-verification", {}, b.access).status, 200);
    const std::string verifyLink = waitForLink(m_server->mailbox(), b.email, "/verify-email");
    linkToken(verifyLink);
    m_secrets.push_back("Changed-Pass-7");
    ASSERT_EQ(post("/v1/auth/update-password", {{"password", "Changed-Pass-7"}}, b.access).status, 200);
    EXPECT_EQ(submitReset(reset, "Taken-Over-4").status, 400);
    EXPECT_EQ(get(targetOf(verifyLink)).status, 400);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", b.email}, {"password", "Changed-Pass-7"}}).status, 200);
}

TEST_P(Links, AResetVerifiesOnlyTheAddressItWasSentTo)
{
    Account a = signUp("unverified@example.org");
    ASSERT_FALSE(verified(a));
    const std::string reset = requestReset(a.email, 0);
    ASSERT_EQ(submitReset(reset, "Fresh-Start-43").status, 200);
    Account again = signIn(a.email, "Fresh-Start-43");
    EXPECT_TRUE(verified(again)) << "following the mailed link proves the address";
}

TEST_P(Abuse, HashingHasItsOwnBoundedQueueAndAPerClientBudget)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "hashing does not depend on the store";
    Account a = signUp("hasher@example.org");
    // One slow hashing thread with room for one waiting job: a burst gets 503 with Retry-After
    // while cheap calls still answer at once.
    restart({"--hash-threads", "1", "--hash-queue", "1", "--argon2-memory-kib", "65536", "--argon2-iterations", "4",
                    "--hash-requests-per-minute", "1000"},
                   false);
    std::vector<std::future<Reply>> burst;
    for (int i = 0; i < 6; ++i)
        burst.push_back(std::async(std::launch::async, [&] {
            return post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}});
        }));
    const auto cheapStart = std::chrono::steady_clock::now();
    EXPECT_EQ(call("getUserProfile", a.access).status, 200);
    const auto cheap = std::chrono::steady_clock::now() - cheapStart;
    int busy = 0, ok = 0;
    for (auto& f : burst) {
        const Reply r = f.get();
        if (r.status == 503) {
            ++busy;
            EXPECT_EQ(r.headers.at("retry-after"), "1");
            EXPECT_EQ(r.error(), "unavailable");
        } else {
            EXPECT_EQ(r.status, 200) << r.body;
            ++ok;
        }
    }
    EXPECT_GE(busy, 1) << "the hashing queue is not bounded";
    EXPECT_GE(ok, 1);
    EXPECT_LT(cheap, std::chrono::milliseconds(1000)) << "a cheap call waited behind the hashing";

    // Every endpoint that hashes counts against one budget per client.
    restart({"--hash-requests-per-minute", "3"});
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "one@example.org"}, {"password", kPassword}}).status, 201);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Wrong-Pass-1"}}).status, 401);
    auto over = post("/v1/auth/signup", {{"email", "four@example.org"}, {"password", kPassword}});
    EXPECT_EQ(over.status, 429);
    EXPECT_FALSE(over.headers["retry-after"].empty());
    // Input that no account can have is refused before it costs a hash or a throttle entry.
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "bad"}, {"password", kPassword}}).status, 400);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", std::string(60000, 'a') + "@example.org"}, {"password", "x"}}).status, 401);
}

TEST_P(Abuse, StreamsConnectionsAndSlowClientsAreCapped)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "connection handling does not depend on the store";
    Account a = signUp("streamer@example.org");
    restart({"--max-streams-per-session", "2", "--max-connections-per-address", "4", "--header-timeout-seconds", "1"});

    // A third stream of the same session closes the oldest one.
    EventStream first(port(), a.access), second(port(), a.access);
    ASSERT_TRUE(first.next());
    ASSERT_TRUE(second.next());
    EventStream third(port(), a.access);
    ASSERT_TRUE(third.next());
    auto closed = first.waitFor([](const EventStream::Event& e) { return e.name == "closed"; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(first.closedByServer());
    EXPECT_FALSE(second.closedByServer(std::chrono::milliseconds(300))) << "a newer stream was closed";

    // Two streams are open from this address (once the closed one has been let go); two more
    // connections fit, the fifth is refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int c1 = openConnection(port()), c2 = openConnection(port());
    const int refused = openConnection(port());
    EXPECT_TRUE(closedWithin(refused, std::chrono::milliseconds(2000))) << "the per-address cap let a fifth in";
    // A connection that sends no request is dropped after the header deadline.
    EXPECT_TRUE(closedWithin(c1, std::chrono::milliseconds(4000))) << "no header deadline";
    ::close(c1);
    ::close(c2);
    ::close(refused);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(get("/healthz").status, 200) << "closed connections were not given back";
}

TEST_P(Abuse, ThrottlingUsesTheAddressTheProxySaw)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "address handling does not depend on the store";
    restart({"--trust-proxy"});
    // The proxy appends what it saw; whatever the client wrote to the left is ignored.
    auto reset = [&](const std::string& forwarded) {
        return httpRequest(port(), "POST", "/v1/auth/send-password-reset", R"({"email":"x@example.org"})", {},
                           {"X-Forwarded-For: " + forwarded}).status;
    };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reset("198.51.100." + std::to_string(i) + ", 203.0.113.7"), 200);
    EXPECT_EQ(reset("192.0.2.99, 203.0.113.7"), 429) << "a forged left entry escaped the throttle";
    EXPECT_EQ(reset("203.0.113.8"), 200);
    // A second header line from the proxy counts as part of the list.
    EXPECT_EQ(httpRequest(port(), "POST", "/v1/auth/send-password-reset", R"({"email":"x@example.org"})", {},
                          {"X-Forwarded-For: 192.0.2.1", "X-Forwarded-For: 203.0.113.7"})
                  .status,
              429);
    // IPv6 clients count per /64.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(reset("2001:db8:1:2::" + std::to_string(i + 1)), 200);
    EXPECT_EQ(reset("2001:db8:1:2:ffff::1"), 429);
    EXPECT_EQ(reset("2001:db8:1:3::1"), 200);
}

TEST_P(Abuse, FailedPasswordsLockOutTheGuesserNotTheOwner)
{
    restart({"--trust-proxy", "--hash-requests-per-minute", "1000"});
    Account a = signUp("victim@example.org");
    auto signInFrom = [&](const std::string& address, const std::string& password) {
        return httpRequest(port(), "POST", "/v1/auth/signin",
                           json::serialize(json::object{{"email", a.email}, {"password", password}}), {},
                           {"X-Forwarded-For: " + address});
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signInFrom("192.0.2.66", "Guess-" + std::to_string(i)).status, 401);
    auto locked = signInFrom("192.0.2.66", kPassword);
    EXPECT_EQ(locked.status, 429);
    EXPECT_FALSE(locked.headers["retry-after"].empty());
    // The owner elsewhere still gets in.
    EXPECT_EQ(signInFrom("198.51.100.5", kPassword).status, 200);

    // Many guessers together only slow the account down to one attempt a second.
    for (int i = 0; i < 10; ++i)
        signInFrom("192.0.2." + std::to_string(100 + i), "Guess-x");
    auto paced = signInFrom("198.51.100.5", kPassword);
    if (paced.status == 429) {
        EXPECT_EQ(paced.headers["retry-after"], "1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        paced = signInFrom("198.51.100.5", kPassword);
    }
    EXPECT_EQ(paced.status, 200) << "the owner was locked out by other people's failures";
}

TEST_P(Abuse, ThrottlesAreSharedByInstancesOfOneStore)
{
    if (GetParam() != "postgresql")
        GTEST_SKIP() << "SQLite serves one instance";
    Account a = signUp("shared@example.org");
    std::filesystem::create_directories(m_folder / "other");
    ServerProcess other(m_server->storeUrl(), m_folder / "other");
    other.start();
    for (int i = 0; i < 5; ++i) {
        const unsigned short to = i % 2 ? other.port() : port();
        EXPECT_EQ(httpRequest(to, "POST", "/v1/auth/signin",
                              json::serialize(json::object{{"email", a.email}, {"password", "Guess-" + std::to_string(i)}}))
                      .status,
                  401);
    }
    EXPECT_EQ(httpRequest(other.port(), "POST", "/v1/auth/signin",
                          json::serialize(json::object{{"email", a.email}, {"password", kPassword}}))
                  .status,
              429);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 429);
    other.stop();
}

TEST_P(Abuse, JsonEndpointsRefuseCrossSiteFormPosts)
{
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x"}) {
        SCOPED_TRACE(type);
        auto r = httpRequest(port(), "POST", "/v1/auth/signup", R"({"email":"csrf@example.org","password":"Tr0ub4dor&3x"})",
                             {}, {std::string("Content-Type: ") + type});
        EXPECT_EQ(r.status, 415);
        EXPECT_EQ(r.error(), "unsupported-media-type");
    }
    EXPECT_EQ(httpRequest(port(), "POST", "/v1/auth/send-password-reset", R"({"email":"csrf@example.org"})", {},
                          {"Content-Type: text/plain"})
                  .status,
              415);
    EXPECT_EQ(httpRequest(port(), "POST", "/v1/auth/signup", R"({"email":"json@example.org","password":"Tr0ub4dor&3x"})", {},
                          {"Content-Type: Application/JSON; charset=utf-8"})
                  .status,
              201);
}

TEST_P(Abuse, MailAndLogHygiene)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "mail and logging do not depend on the store";
    // Mail files are private whatever the umask, from the moment they exist: no file in the mailbox
    // ever has its mode changed after creation (inotify reports that as IN_ATTRIB).
    const mode_t old = ::umask(0);
    restart({});
    ::umask(old);
    std::filesystem::create_directories(m_server->mailbox());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, m_server->mailbox().c_str(), IN_ATTRIB | IN_CREATE), 0);
    Account a = signUp("private-mail@example.org");
    ASSERT_EQ(post("/v1/auth/send-verification", {}, a.access).status, 200);
    linkToken(waitForLink(m_server->mailbox(), a.email, "/verify-email"));
    int created = 0;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            EXPECT_FALSE(e->mask & IN_ATTRIB) << "the mode of " << e->name << " was changed after creation";
            created += (e->mask & IN_CREATE) ? 1 : 0;
            at += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_GE(created, 1);
    for (const auto& entry : std::filesystem::directory_iterator(m_server->mailbox())) {
        struct stat st{};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }

    // A parse error is logged with the time it took, not the time since the connection opened.
    rawExchange(port(), "GET /%zz HTTP/1.1\r\nHost x\r\n\r\n", std::chrono::milliseconds(500));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::smatch m;
    const std::string log = m_server->log();
    static const std::regex line(R"(velmora\.server\.http: .* 400 ([0-9]+)ms)");
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    EXPECT_LT(std::stoll(m[1].str()), 1000);

    // Links written to disk on a public address are announced loudly.
    restart({"--public-url", "https://velmora.example.org"});
    EXPECT_NE(m_server->log().find("WARNING: no --smtp-url is set"), std::string::npos);
}

TEST_P(Abuse, StreamsStayOpenPastTheIoDeadline)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the transport does not depend on the store";
    Account a = signUp("listener@example.org");
    restart({"--io-timeout-seconds", "1", "--stream-heartbeat-seconds", "1"});
    EventStream stream(port(), a.access);
    ASSERT_TRUE(stream.next());
    EXPECT_FALSE(stream.closedByServer(std::chrono::milliseconds(2500))) << "the stream was cut at the I/O deadline";
    ASSERT_EQ(m_server->admin({"post-notice", "--to", a.email, "--title", "Later", "--message", "still here"}), 0);
    EXPECT_TRUE(stream.waitForNotices(1));
}

TEST_P(Abuse, AStreamWhoseClientStopsReadingIsClosedAfterTheIoDeadline)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the transport does not depend on the store";
    Account a = signUp("stalled@example.org");
    restart({"--io-timeout-seconds", "1", "--stream-heartbeat-seconds", "60"});
    // A client with a tiny receive window that never reads. Each snapshot holds every pending
    // notice, so ten large notices send about 6.6 MB: more than the kernel buffers (4 MB at most
    // on the sending side), which leaves the server with a write that cannot finish.
    const int fd = openConnection(port(), 4096);
    ASSERT_GE(fd, 0);
    const std::string request =
        "GET /v1/notices/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + a.access + "\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(m_server->admin({"post-notice", "--to", a.email, "--title", "Big " + std::to_string(i), "--message",
                                  std::string(120000, 'x')}),
                  0);
    // Reading only after the deadline has passed: by then the server must have given up on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_TRUE(closedWithin(fd, std::chrono::milliseconds(5000))) << "a stalled stream stayed open";
    ::close(fd);
    EXPECT_EQ(get("/healthz").status, 200);
}

TEST_P(Abuse, TheConnectionCapStaysBelowTheDescriptorLimit)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the transport does not depend on the store";
    // Few descriptors and a cap far above them: the cap in force is lowered to leave the server
    // descriptors of its own, so a connection over it is closed at once instead of waiting unseen
    // in the listen queue, and the open ones are still served.
    m_server->setFileLimit(160);
    restart({"--threads", "1", "--max-connections", "20000", "--max-connections-per-address", "0"});
    std::smatch m;
    static const std::regex capLine(R"(connections: at most ([0-9]+) \(descriptor limit 160\))");
    const std::string out = m_server->startOutput();
    ASSERT_TRUE(std::regex_search(out, m, capLine)) << out;
    const int cap = std::stoi(m[1].str());
    ASSERT_GT(cap, 4);
    ASSERT_LT(cap, 160);

    const std::string health = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    auto answered = [&](int fd, std::chrono::milliseconds within) {
        if (::send(fd, health.data(), health.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(health.size()))
            return false;
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        return ::poll(&p, 1, static_cast<int>(within.count())) == 1 && ::recv(fd, buf, sizeof buf, 0) > 0;
    };
    std::vector<int> served;
    for (int i = 0; i < cap; ++i) {
        const int fd = openConnection(port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(answered(fd, std::chrono::milliseconds(5000))) << "connection " << i << " of " << cap;
        served.push_back(fd);
    }
    const int over = openConnection(port());
    ASSERT_GE(over, 0);
    EXPECT_TRUE(closedWithin(over, std::chrono::milliseconds(2000))) << "a connection over the cap was not closed";
    ::close(over);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(answered(served[static_cast<std::size_t>(i)], std::chrono::milliseconds(2000)))
            << "an open connection was not served at the cap";
    for (int i = 0; i < 5; ++i) {
        ::close(served.back());
        served.pop_back();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int again = openConnection(port());
    EXPECT_TRUE(answered(again, std::chrono::milliseconds(5000))) << "freed places were not given back";
    ::close(again);
    for (int fd : served)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Stores, Links, ::testing::Values("sqlite", "postgresql"), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, Abuse, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
