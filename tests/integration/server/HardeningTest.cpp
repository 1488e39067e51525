// What an attacker or an operator does to a running server: floods that must not lock the owner
// out, a stop in the middle of work, requests framed to desynchronise the connection, writes
// without end, and addresses that look alike but are spelled differently.
#include "ServerFixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

namespace velmora::test {
namespace {

using Hardening = ServerTest;
using namespace std::chrono_literals;

// Everything the server sends on `fd` until it closes the connection or `timeout` passes.
std::string readUntilClosed(int fd, std::chrono::milliseconds timeout)
{
    std::string out;
    const auto until = std::chrono::steady_clock::now() + timeout;
    char buf[8192];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string jsonPost(const std::string& target, const std::string& body, const std::string& bearer = {})
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           (bearer.empty() ? std::string() : "Authorization: Bearer " + bearer + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_P(Hardening, TheOwnerGetsInWhileAnOverBudgetAddressFloods)
{
    restart({"--trust-proxy", "--hash-requests-per-minute", "5"});
    Account owner = signUp("owner@example.org");
    auto from = [&](const std::string& address, const std::string& target, const json::object& body) {
        return httpRequest(port(), "POST", target, json::serialize(body), {}, {"X-Forwarded-For: " + address});
    };
    // Two guessers fail ten times between them: the account is now paced for those who fail.
    for (int i = 0; i < 5; ++i)
        for (const char* guesser : {"192.0.2.1", "192.0.2.2"})
            EXPECT_EQ(from(guesser, "/v1/auth/signin", {{"email", owner.email}, {"password", "Guess-" + std::to_string(i)}}).status,
                      401);
    // A third address signs the taken address up again and again: nothing is hashed, so nothing
    // of its budget is spent; then it spends the budget and floods sign-ins.
    const std::string flooder = "203.0.113.9";
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(from(flooder, "/v1/auth/signup", {{"email", owner.email}, {"password", kPassword}}).status, 409);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(from(flooder, "/v1/auth/signup", {{"email", "spent-" + std::to_string(i) + "@example.org"}, {"password", kPassword}})
                      .status,
                  201);
    std::atomic<bool> flooding{true};
    auto flood = std::async(std::launch::async, [&] {
        int sent = 0, hashed = 0;
        const auto until = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < until) {
            const Reply r = from(flooder, "/v1/auth/signin", {{"email", owner.email}, {"password", "Flood-1x"}});
            ++sent;
            hashed += r.status == 401 ? 1 : 0;
        }
        flooding = false;
        return std::make_pair(sent, hashed);
    });
    std::this_thread::sleep_for(500ms);
    Reply in = from("198.51.100.5", "/v1/auth/signin", {{"email", owner.email}, {"password", kPassword}});
    if (in.status == 429) {
        std::this_thread::sleep_for(1100ms);
        in = from("198.51.100.5", "/v1/auth/signin", {{"email", owner.email}, {"password", kPassword}});
    }
    EXPECT_TRUE(flooding) << "the owner's tries did not fall within the flood";
    EXPECT_EQ(in.status, 200) << "the owner was locked out: " << in.body;
    const auto [sent, hashed] = flood.get();
    EXPECT_GT(sent, 0);
    EXPECT_EQ(hashed, 0) << "an address over its hashing budget had passwords checked";
    // The guessers stay paced or locked out.
    EXPECT_EQ(from("192.0.2.1", "/v1/auth/signin", {{"email", owner.email}, {"password", kPassword}}).status, 429);
}

TEST_P(Hardening, AStopAnswersEveryRequestItTookAndLosesNoWrite)
{
    const std::vector<std::string> args{"--writes-per-minute", "0", "--reports-per-day", "0"};
    restart(args);
    std::vector<Account> accounts;
    for (int i = 0; i < 4; ++i)
        accounts.push_back(signUp("stopper-" + std::to_string(i) + "@example.org"));
    EventStream stream(port(), accounts[0].access);
    ASSERT_TRUE(stream.next());
    // A kept-alive connection that waits for its next request is let go at once.
    const int idle = openConnection(port());
    const std::string health = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(idle, health.data(), health.size(), MSG_NOSIGNAL), static_cast<ssize_t>(health.size()));
    pollfd p{idle, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char drop[4096];
    ASSERT_GT(::recv(idle, drop, sizeof drop, 0), 0);

    const int n = 200;
    std::vector<int> fds;
    std::vector<std::string> titles;
    auto send = [&](int i) {
        const int fd = openConnection(port());
        ASSERT_GE(fd, 0);
        titles.push_back("stop-report-" + std::to_string(i));
        const std::string request =
            jsonPost("/v1/functions/submitReport",
                     json::serialize(json::object{{"data", json::object{{"title", titles.back()}, {"message", "in flight"}}}}),
                     accounts[static_cast<std::size_t>(i) % accounts.size()].access);
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        fds.push_back(fd);
    };
    // The first request is surely under way when the stop comes: its answer has begun to arrive.
    send(0);
    pollfd first{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&first, 1, 5000), 1);
    for (int i = 1; i < n; ++i)
        send(i);
    m_server->signalStop();

    std::set<std::string> answered;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const std::string reply = readUntilClosed(fds[i], 15s);
        ::close(fds[i]);
        if (reply.starts_with("HTTP/1.1 200")) {
            answered.insert(titles[i]);
            EXPECT_NE(reply.find("\"reportId\""), std::string::npos) << reply;
        } else {
            EXPECT_TRUE(reply.empty()) << "a request got something other than its answer: " << reply.substr(0, 200);
        }
    }
    EXPECT_TRUE(closedWithin(idle, 5000ms)) << "an idle connection held the stop up";
    ::close(idle);
    auto last = stream.waitFor([](const EventStream::Event& e) { return e.name == "closed"; }, 10000ms);
    EXPECT_TRUE(last) << "an open stream got no last event";
    EXPECT_TRUE(stream.closedByServer(5000ms));
    EXPECT_EQ(m_server->waitForExit(20s), 0);
    EXPECT_GE(answered.size(), 1u);

    m_server->start(args);
    std::set<std::string> stored;
    for (const auto& a : accounts) {
        const Reply r = call("getUserReports", a.access);
        ASSERT_EQ(r.status, 200) << r.body;
        const json::value body = r.json();
        for (const auto& report : body.at("result").at("reports").as_array())
            stored.insert(std::string(report.at("title").as_string()));
    }
    EXPECT_EQ(stored, answered) << "a write was kept whose answer was lost, or an answer was sent for a lost write";
}

// A stop whose drain time runs out while requests still wait for a worker: those are dropped
// unanswered and unwritten, the ones under way are answered, so the store holds exactly the
// accounts whose sign-ups were answered. Real argon2 limits make 120 sign-ups outlast a short drain
// on a busy machine; on a fast one they are all answered in time, which must hold as well.
TEST_P(Hardening, AStopPastItsDrainTimeBeginsNothingItCannotAnswer)
{
    const std::vector<std::string> args{"--drain-seconds", "2", "--hash-requests-per-minute", "1000"};
    restart(args, false);
    m_secrets.push_back(kPassword);
    const int n = 120;
    std::vector<int> fds;
    std::vector<std::string> emails;
    for (int i = 0; i < n; ++i) {
        const int fd = openConnection(port());
        ASSERT_GE(fd, 0);
        emails.push_back("late-" + std::to_string(i) + "@example.org");
        const std::string request =
            jsonPost("/v1/auth/signup", json::serialize(json::object{{"email", emails.back()}, {"password", kPassword}}));
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        fds.push_back(fd);
    }
    pollfd first{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&first, 1, 10000), 1);
    m_server->signalStop();
    std::set<std::string> answered;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const std::string reply = readUntilClosed(fds[i], 15s);
        ::close(fds[i]);
        if (reply.starts_with("HTTP/1.1 201"))
            answered.insert(emails[i]);
        else // more sign-ups than the hashing queue holds are told to come back, and store nothing
            EXPECT_TRUE(reply.empty() || reply.starts_with("HTTP/1.1 503")) << "a request got something other than its answer: "
                                                                           << reply.substr(0, 200);
    }
    EXPECT_EQ(m_server->waitForExit(30s), 0);
    EXPECT_GE(answered.size(), 1u);
    std::string users;
    ASSERT_EQ(m_server->admin({"list-users"}, &users), 0);
    std::set<std::string> stored;
    for (const auto& e : emails)
        if (users.find("\t" + e + "\t") != std::string::npos)
            stored.insert(e);
    EXPECT_EQ(stored, answered) << "an account was kept whose answer was lost, or an answer was sent for a lost one";
    m_server->start(args, false);
}

TEST_P(Hardening, ARequestWhoseFinalTransferCodingIsNotChunkedIsRefusedAndClosed)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "message framing does not depend on the store";
    struct Case {
        std::vector<std::string> lines; // Transfer-Encoding header lines
        bool chunkedLast;               // the body is then a valid chunked body followed by the smuggled request
        int status;
    };
    const Case cases[] = {
        {{"gzip"}, false, 400},
        {{"xchunked"}, false, 400},
        {{"chunked, identity"}, false, 400},
        {{"identity"}, false, 400},
        {{"chunked", "gzip"}, false, 400},
        {{"gzip, chunked"}, true, 501},
        {{"gzip", "chunked"}, true, 501},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string victim = "smuggled-" + std::to_string(i++) + "@example.org";
        SCOPED_TRACE(victim);
        const std::string smuggled =
            jsonPost("/v1/auth/signup", json::serialize(json::object{{"email", victim}, {"password", kPassword}}));
        std::string front = "POST /v1/auth/send-password-reset HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
        for (const auto& line : c.lines)
            front += "Transfer-Encoding: " + line + "\r\n";
        front += "\r\n";
        const std::string reply = rawExchange(port(), front + (c.chunkedLast ? "0\r\n\r\n" : "") + smuggled, 3000ms);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 " + std::to_string(c.status))) << reply.substr(0, 200);
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << "the body was read as a second request";
        EXPECT_EQ(post("/v1/auth/signup", {{"email", victim}, {"password", kPassword}}).status, 201)
            << "the smuggled sign-up ran";
    }
    // Plain chunked bodies still work.
    const std::string body = R"({"email":"chunked@example.org"})";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    const std::string reply = rawExchange(port(),
                                          "POST /v1/auth/send-password-reset HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                          "application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                                              std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n",
                                          3000ms);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply.substr(0, 200);
}

TEST_P(Hardening, WritesArePacedPerAccountAndAgreeingAgainIsANoOp)
{
    restart({"--writes-per-minute", "4", "--reports-per-day", "3"});
    Account a = signUp("writer@example.org");
    Account b = signUp("bystander@example.org");
    auto report = [&](const Account& who) {
        return call("submitReport", who.access, {{"title", "Report"}, {"message", std::string(10000, 'x')}});
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(report(a).status, 200);
    const Reply daily = report(a);
    EXPECT_EQ(daily.status, 429) << "reports have no cap per account";
    EXPECT_TRUE(daily.headers.count("retry-after"));
    const Reply paced = call("saveUserData", a.access, {{"userId", a.uid}, {"email", a.email}});
    EXPECT_EQ(paced.status, 429) << "other writing functions are not paced";
    EXPECT_EQ(paced.error(), "too-many-requests");
    EXPECT_EQ(call("getUserReports", a.access).status, 200) << "reading was paced";
    EXPECT_EQ(report(b).status, 200) << "one account's pace held up another";

    // Agreeing to a notice already agreed to answers as before and sends the streams nothing.
    Account c = signUp("agreer@example.org");
    ASSERT_EQ(m_server->admin({"post-notice", "--to", c.email, "--title", "First", "--message", "one"}), 0);
    EventStream stream(port(), c.access);
    auto first = stream.waitForNotices(1);
    ASSERT_TRUE(first);
    const std::string id(json::parse(first->data).at("notices").at(0).at("id").as_string());
    ASSERT_EQ(call("agreeNotice", c.access, {{"noticeId", id}}).status, 200);
    ASSERT_TRUE(stream.waitForNotices(0));
    EXPECT_EQ(call("agreeNotice", c.access, {{"noticeId", id}}).status, 200);
    ASSERT_EQ(m_server->admin({"post-notice", "--to", c.email, "--title", "Second", "--message", "two"}), 0);
    auto next = stream.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(json::parse(next->data).at("notices").as_array().size(), 1u)
        << "the repeated agreement sent the set again: " << next->data;
    EXPECT_EQ(call("agreeNotice", c.access, {{"noticeId", "n_unknown"}}).status, 404);
}

TEST_P(Hardening, SpellingsOfOneAddressAreOneAccount)
{
    Account emile = signUp("Émile@example.org");
    // Case, decomposed accents, full-width letters: the same mailbox, so the same account.
    for (const std::string twin : {"émile@example.org", "E\u0301mile@example.org", "ÉMILE@EXAMPLE.ORG",
                                   "\uFF25\u0301mile@example.org"}) {
        SCOPED_TRACE(twin);
        EXPECT_EQ(post("/v1/auth/signup", {{"email", twin}, {"password", kPassword}}).status, 409);
        const Reply in = post("/v1/auth/signin", {{"email", twin}, {"password", kPassword}});
        ASSERT_EQ(in.status, 200) << in.body;
        remember(in, twin, kPassword);
        EXPECT_EQ(in.json().at("user").at("uid").as_string(), emile.uid);
    }
    signUp("twin@example.org");
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "\uFF54win@example.org"}, {"password", kPassword}}).status, 409);
    // An internationalised domain is one domain in Unicode and in its ASCII form.
    signUp("ada@bücher.example");
    for (const std::string twin : {"ada@xn--bcher-kva.example", "ada@BÜCHER.example"})
        EXPECT_EQ(post("/v1/auth/signup", {{"email", twin}, {"password", kPassword}}).status, 409) << twin;

    // Look-alike domains and characters that hide or reorder text are no addresses.
    struct Refused {
        std::string address;
        bool invisible; // also refused where addresses stored before these rules are still looked up
    };
    const Refused refused[] = {{"ada@exampl\u0435.org", false},  {"ad\u202Ea@example.org", true},
                               {"\uFEFFada@example.org", true},   {"ada@example.org\u2028", true},
                               {"ada\u200B@example.org", true},   {"ada\u00A0b@example.org", true}};
    Account mover = signUp("mover@example.org");
    reauth(mover);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.address);
        const Reply r = post("/v1/auth/signup", {{"email", c.address}, {"password", kPassword}});
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.error(), "invalid-argument");
        EXPECT_EQ(call("changeEmail", mover.access, {{"newEmail", c.address}}).status, 400);
        EXPECT_EQ(post("/v1/auth/send-password-reset", {{"email", c.address}}).status, c.invisible ? 400 : 200);
    }
    EXPECT_TRUE(mailsTo(m_server->mailbox(), "ad\u202Ea@example.org").empty());
}

TEST_P(Hardening, AddressesStoredBeforeNormalisationStillSignIn)
{
    Account emile = signUp("Émile@example.org");
    Account twin = signUp("twin@example.org");
    m_server->stop();
    // The store as the previous version left it: keys with only ASCII lowered, and accounts that
    // are twins of older ones under the new rules.
    runSql(m_server->storeUrl(),
           "UPDATE users SET email_key = 'Émile@example.org' WHERE uid = '" + emile.uid + "';"
           "INSERT INTO users(uid, email, email_key, verified, password_hash, created_at) SELECT 'u_twin1', "
           "'émile@example.org', 'émile@example.org', 0, password_hash, created_at + 1 FROM users WHERE uid = '" + emile.uid + "';"
           "INSERT INTO users(uid, email, email_key, verified, password_hash, created_at) SELECT 'u_twin2', "
           "'\uFF54win@example.org', '\uFF54win@example.org', 0, password_hash, created_at + 1 FROM users WHERE uid = '" + twin.uid + "';"
           "INSERT INTO users(uid, email, email_key, verified, password_hash, created_at) SELECT 'u_zoe', "
           "'ZOË@Example.org', 'zoË@example.org', 0, password_hash, created_at + 2 FROM users WHERE uid = '" + emile.uid + "';"
           "DELETE FROM schema_version WHERE version >= 4;");
    m_server->start();
    struct Case {
        std::string typed;
        std::string uid;
    };
    const Case cases[] = {
        {"Émile@example.org", emile.uid},  {"ÉMILE@EXAMPLE.ORG", emile.uid}, {"émile@example.org", "u_twin1"},
        {"twin@example.org", twin.uid},    {"\uFF54win@example.org", "u_twin2"}, {"ZOË@example.org", "u_zoe"},
        {"zoe\u0308@example.org", "u_zoe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Reply in = post("/v1/auth/signin", {{"email", c.typed}, {"password", kPassword}});
        ASSERT_EQ(in.status, 200) << in.body;
        remember(in, c.typed, kPassword);
        EXPECT_EQ(in.json().at("user").at("uid").as_string(), c.uid);
    }
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "zoë@example.org"}, {"password", kPassword}}).status, 409);
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "EMILE@example.org"}, {"password", kPassword}}).status, 201)
        << "an address without the accent is another mailbox";
}

TEST_P(Hardening, TextWithNulIsRefusedAndATakenAddressMailsItsOwner)
{
    Account a = signUp("nul@example.org");
    const std::string withNul("before\0after", 12);
    const Reply r = call("submitReport", a.access, {{"title", withNul}, {"message", "m"}});
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(call("submitReport", a.access, {{"title", "t"}, {"message", withNul}}).status, 400);
    EXPECT_EQ(call("getUserReports", a.access).json().at("result").at("reports").as_array().size(), 0u);

    // Signing up with a taken address answers as before, and tells the owner rather than the caller.
    EXPECT_EQ(post("/v1/auth/signup", {{"email", "NUL@example.org"}, {"password", kPassword}}).status, 409);
    bool mailed = false;
    for (int i = 0; i < 50 && !mailed; ++i) {
        for (const auto& mail : mailsTo(m_server->mailbox(), a.email))
            mailed = mailed || mail.find("tried to create") != std::string::npos;
        if (!mailed)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(mailed) << "the owner of a taken address heard nothing";
}

TEST_P(Hardening, AStalledStreamIsClosedOnceAMebibyteWaitsForIt)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the transport does not depend on the store";
    Account a = signUp("hoarder@example.org");
    // The write deadline is far away: only the cap on what waits can close this stream soon.
    restart({"--io-timeout-seconds", "120", "--stream-heartbeat-seconds", "120"});
    const int fd = openConnection(port(), 4096);
    ASSERT_GE(fd, 0);
    const std::string request =
        "GET /v1/notices/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + a.access + "\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Each snapshot holds every pending notice: twelve of 120 KB send about 9.4 MB, well beyond
    // what the kernel buffers on both sides (4 MB at most) and the 1 MiB cap hold.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(m_server->admin({"post-notice", "--to", a.email, "--title", "Big " + std::to_string(i), "--message",
                                  std::string(120000, 'x')}),
                  0);
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(closedWithin(fd, 10000ms)) << "a stalled stream kept megabytes queued";
    ::close(fd);
    EXPECT_EQ(get("/healthz").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, Hardening, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
