// What a hostile or unlucky client, a crash or a database restart must not break.
#include "ServerFixture.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace velmora::test {
namespace {

using Robustness = ServerTest;

// Used after each kind of abuse to show the server still answers an ordinary request on a new
// connection.
bool healthy(unsigned short port)
{
    return httpRequest(port, "GET", "/healthz").status == 200;
}

// The processes `pid` has started and not yet reaped, from /proc.
std::set<int> childrenOf(int pid)
{
    // Each thread of the process has its own children file, so the sets from all task folders are
    // merged.
    std::set<int> out;
    std::error_code ec;
    // The error code makes a vanished process give an empty set instead of throwing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream list(task.path() / "children");
        for (int child; list >> child;)
            out.insert(child);
    }
    return out;
}

// A process's session id and state, fields 3 and 6 of /proc/PID/stat (after the command name).
std::pair<char, long> stateAndSession(int pid)
{
    // A process that no longer exists gives an empty text, so the search below finds no ')' and
    // the result is {'?', -1}.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself contain spaces or ')', so the last ')' marks its
    // end.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return {'?', -1};
    // Skipping ") " leaves a line like "S 1 1234 1234 ...", which reads as state 'S', parent,
    // group and session 1234.
    std::istringstream rest(text.substr(close + 2));
    char state = '?';
    long ppid = 0, group = 0, session = -1;
    rest >> state >> ppid >> group >> session;
    return {state, session};
}

// Each refused request is sent on its own connection; at the end the account made first must still
// work as before.
TEST_P(Robustness, MalformedAndOversizedRequestsAreRefusedWithoutHarm)
{
    Account a = signUp("solid@example.org");
    // A 70 KiB password makes the sign-up body large enough to be refused with 413, a
    // machine-readable error and a readable message.
    const std::string big(70 * 1024, 'x');
    const std::string bigBody = R"({"email":"x@example.org","password":")" + big + "\"}";
    auto tooLarge = httpRequest(port(), "POST", "/v1/auth/signup", bigBody);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.error(), "payload-too-large");
    EXPECT_FALSE(tooLarge.message().empty());

    // A single 16 KiB header line is expected to be refused with 431.
    auto hugeHeader = httpRequest(port(), "GET", "/healthz", {}, {}, {"X-Filler: " + std::string(16 * 1024, 'h')});
    EXPECT_EQ(hugeHeader.status, 431);

    // Bytes that are not an HTTP request line must still get a plain HTTP 400, not a dropped
    // connection.
    const std::string garbage = rawExchange(port(), "\x16\x03\x01 definitely not http\r\n\r\n");
    EXPECT_TRUE(garbage.starts_with("HTTP/1.1 400")) << garbage.substr(0, 40);

    // A body that claims more than it sends: the server gives up on it after its read timeout, and
    // meanwhile serves everyone else.
    std::thread slow([&] {
        // The body stops after 9 of its announced 100 bytes; the client gives up after 200 ms of
        // silence and closes.
        rawExchange(port(), "POST /v1/auth/signin HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"email\":",
                    std::chrono::milliseconds(200));
    });
    // Runs while the stalled connection above is still open.
    EXPECT_TRUE(healthy(port()));
    slow.join();

    // Keep-alive: two requests on one connection, both answered.
    const std::string two = rawExchange(port(),
                                        "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
                                        "GET /terms HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Both pipelined requests are answered in order: one status line at offset 0 and another
    // further on.
    EXPECT_EQ(two.find("HTTP/1.1 200"), 0u);
    EXPECT_NE(two.find("HTTP/1.1 200", 10), std::string::npos);

    // Nothing above changed the account.
    EXPECT_EQ(get("/v1/auth/user", a.access).status, 200);
    // The original password still signs in, so nothing above touched the stored account.
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
}

TEST_P(Robustness, ClientsDroppingMidStreamLeaveTheServerServing)
{
    // Twenty streams are opened and reset one after another on one account, then a fresh one must
    // still get notices.
    Account a = signUp("dropper@example.org");
    for (int i = 0; i < 20; ++i) {
        EventStream s(port(), a.access);
        ASSERT_EQ(s.status(), 200) << s.error();
        // Odd rounds read one event before dropping, so drops happen both right after the head and
        // after the stream has carried data.
        if (i % 2) {
            ASSERT_TRUE(s.next());
        }
        s.dropAbruptly();
    }
    // Posting to a user whose earlier streams are all dead reaches the live one.
    EventStream live(port(), a.access);
    // Waiting for the first event puts the notice after the stream is already being written to.
    ASSERT_TRUE(live.next());
    ASSERT_EQ(m_server->admin({"post-notice", "--to", "all", "--title", "After drops", "--message", "m"}), 0);
    // Matches the notices event that lists exactly one notice, the one just posted.
    EXPECT_TRUE(live.waitForNotices(1));
    EXPECT_TRUE(healthy(port()));
}

TEST_P(Robustness, RevocationReachesStreamsOnAnotherInstance)
{
    // A second server process on the same store, with its own folder, log and mailbox.
    std::filesystem::create_directories(m_folder / "second");
    ServerProcess second(m_server->storeUrl(), m_folder / "second");
    second.start();
    Account a = signUp("two-places@example.org");
    // The second session comes from the first server; its token is then used on the second.
    Account elsewhere = signIn(a.email);
    EventStream there(second.port(), elsewhere.access);
    ASSERT_EQ(there.status(), 200);
    ASSERT_TRUE(there.next());

    const std::string newPassword = "Moved-Pass-8";
    // Adding the new password to m_secrets makes TearDown and the loop below look for it in the
    // logs.
    m_secrets.push_back(newPassword);
    ASSERT_EQ(post("/v1/auth/update-password", {{"password", newPassword}}, a.access).status, 200);
    // The password change is made on the first server; the revoked event must come out of the
    // second server's stream.
    EXPECT_TRUE(there.waitForRevoked());
    EXPECT_EQ(httpRequest(second.port(), "GET", "/v1/auth/user", {}, elsewhere.access).status, 401);
    // Stopping first makes the second log complete before it is searched.
    second.stop();
    const std::string log = second.log();
    // TearDown searches only m_server's log, so the second server's log is checked here.
    for (const auto& s : m_secrets)
        EXPECT_EQ(log.find(s), std::string::npos) << "a secret reached the second server's log";
}

// argon2 runs in helper processes, each in a session of its own (the CPU is shared between sessions
// first, so hashing there takes no turns from the server's requests); one that dies is replaced
// and no sign-in fails for it.
TEST_P(Robustness, PasswordsHashInHelpersOfTheirOwnSessionThatAreReplacedWhenTheyDie)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "hashing does not depend on the store";
    Account a = signUp("hashing@example.org");
    const int server = m_server->pid();
    // Sign-up has already hashed a password, so the helpers exist by now.
    const std::set<int> helpers = childrenOf(server);
    ASSERT_FALSE(helpers.empty()) << "argon2 runs inside the server's process";
    const long serverSession = stateAndSession(server).second;
    for (int h : helpers) {
        const auto [state, session] = stateAndSession(h);
        EXPECT_NE(session, serverSession) << "hashing helper " << h << " shares the server's session";
        // -1 means the helper's stat could not be read.
        EXPECT_NE(session, -1L);
    }
    // A service stop signals every process of the service; the server, not the signal, ends a
    // helper, so a sign-in under way during the drain still gets its hash.
    for (int h : helpers)
        ::kill(h, SIGTERM);
    // 300 ms gives a helper that does end on SIGTERM time to exit: 'Z' means exited and not
    // reaped, '?' means gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int h : helpers) {
        const char state = stateAndSession(h).first;
        EXPECT_TRUE(state != 'Z' && state != '?') << "hashing helper " << h << " ended on SIGTERM";
    }
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200);
    // The same children after a sign-in: none was replaced, so none had exited.
    EXPECT_EQ(childrenOf(server), helpers) << "the helpers were replaced after a SIGTERM";
    for (int h : helpers)
        ::kill(h, SIGKILL);
    // Six sign-ins in a row must all succeed although every helper was killed.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200) << "sign-in " << i;
    // A wrong password still gets 401, so the replacements check passwords rather than pass
    // everything.
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Wrong-Passw0rd!"}}).status, 401);
    std::set<int> replacements;
    // New, living children are the replacements; zombies of killed helpers are left out.
    for (int child : childrenOf(server))
        if (!helpers.count(child) && stateAndSession(child).first != 'Z')
            replacements.insert(child);
    EXPECT_FALSE(replacements.empty()) << "no helper replaced the ones that died";
    // Any line from velmora.server.auth in the log is taken as hashing having run in the server's
    // own process.
    EXPECT_TRUE(m_server->log().find("velmora.server.auth") == std::string::npos)
        << "a replaced helper made hashing fall back to the server's process: " << m_server->log();
}

TEST_P(Robustness, RestartKeepsEveryAccountAndSession)
{
    std::vector<Account> accounts;
    for (int i = 0; i < 5; ++i)
        accounts.push_back(signUp("keep" + std::to_string(i) + "@example.org"));
    // Email verification for account 0 and a report for account 1 give two stored changes to look
    // for after the restart.
    verify(accounts[0]);
    ASSERT_EQ(call("submitReport", accounts[1].access, {{"title", "t"}, {"message", "m"}}).status, 200);
    // Restarts with default options and the usual fast hashing.
    restart({});
    for (const auto& a : accounts) {
        EXPECT_EQ(get("/v1/auth/user", a.access).status, 200) << a.email;
        EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 200) << a.email;
    }
    // The verified flag set before the restart is still set.
    EXPECT_TRUE(get("/v1/auth/user", accounts[0].access).json().at("emailVerified").as_bool());
    EXPECT_EQ(call("getUserReports", accounts[1].access).json().at("result").at("reports").as_array().size(), 1u);
}

TEST_P(Robustness, AcknowledgedWritesSurviveKillNine)
{
    std::set<std::string> acknowledged;
    std::mutex mutex;
    int serial = 0;
    // Sign-ups come fast from one address; the hashing budget per client is not under test here.
    const std::vector<std::string> manySignUps{"--hash-requests-per-minute", "1000000"};
    restart(manySignUps);
    for (int round = 0; round < 4; ++round) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop variable changes before the threads read it.
            clients.emplace_back([&, t] {
                while (!stop) {
                    std::string email;
                    {
                        std::lock_guard lock(mutex);
                        // One counter under the mutex gives unique addresses across all threads
                        // and rounds.
                        email = "crash" + std::to_string(serial++) + "@example.org";
                    }
                    auto r = httpRequest(port(), "POST", "/v1/auth/signup",
                                         json::serialize(json::object{{"email", email}, {"password", kPassword}}));
                    // Only sign-ups answered 201 count; requests cut off by the kill get no 201
                    // and are not expected to survive.
                    if (r.status == 201) {
                        std::lock_guard lock(mutex);
                        acknowledged.insert(email);
                    }
                    // Only thread 0 sends resets, so the others keep sign-ups coming at full rate.
                    if (t == 0) // resets in the mix: they write link tokens after answering
                        httpRequest(port(), "POST", "/v1/auth/send-password-reset",
                                    json::serialize(json::object{{"email", email}}));
                }
            });
        }
        // Rounds last 400, 550, 700 and 850 ms, so the kill lands at a different point of the load
        // each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(400 + 150 * round));
        m_server->killHard();
        // stop is set after the kill, so clients are still sending when the server dies.
        stop = true;
        for (auto& c : clients)
            c.join();
        m_server->start(manySignUps);
    }
    ASSERT_GT(acknowledged.size(), 10u);
    std::string users;
    ASSERT_EQ(m_server->admin({"list-users"}, &users), 0);
    for (const auto& email : acknowledged)
        EXPECT_NE(users.find("\t" + email + "\t"), std::string::npos) << email << " was acknowledged but is gone";
    // The lexicographically first and last addresses, not the earliest and latest sign-ups.
    for (const auto& email : {*acknowledged.begin(), *acknowledged.rbegin()})
        EXPECT_EQ(post("/v1/auth/signin", {{"email", email}, {"password", kPassword}}).status, 200) << email;
    // The store check runs with no server attached to the store, and must print exactly "ok".
    m_server->stop();
    std::string check;
    EXPECT_EQ(m_server->admin({"check-store"}, &check), 0) << check;
    EXPECT_EQ(check, "ok\n");
    // Started again so the fixture's TearDown has a running server to stop.
    m_server->start();
}

// Runs pg_ctl on the test cluster, as its owner when we are root.
int pgCtl(const std::string& action)
{
    // Without both variables no cluster can be controlled, and -1 is returned.
    const char* data = std::getenv("VELMORA_TEST_PG_DATA");
    const char* bin = std::getenv("VELMORA_TEST_PG_BIN");
    if (!data || !bin)
        return -1;
    // -m fast disconnects clients instead of waiting for them; -w waits until the action finishes.
    std::string cmd = std::string(bin) + "/pg_ctl -D " + data + " -m fast -w " + action + " >/dev/null 2>&1";
    // PostgreSQL will not run as root, so as root pg_ctl runs as the postgres user.
    if (::geteuid() == 0)
        cmd = "runuser -u postgres -- " + cmd;
    // The result of std::system is 0 only when pg_ctl ran and succeeded.
    return std::system(cmd.c_str());
}

TEST_P(Robustness, PostgresRestartUnderLoadGivesReadableErrorsThenRecovers)
{
    if (GetParam() != "postgresql")
        GTEST_SKIP() << "PostgreSQL only";
    if (!std::getenv("VELMORA_TEST_PG_DATA"))
        GTEST_SKIP() << "VELMORA_TEST_PG_DATA is not set (scripts/test-postgres sets it)";
    Account a = signUp("steady@example.org");
    EventStream stream(port(), a.access);
    ASSERT_TRUE(stream.next());

    std::atomic<bool> stop{false};
    // Every reply is either a success, a 503 with a readable message, or something else, which
    // fails the test.
    std::atomic<int> ok{0}, unavailable{0}, other{0};
    std::string otherBody;
    std::mutex m;
    std::vector<std::thread> load;
    for (int t = 0; t < 3; ++t)
        load.emplace_back([&] {
            while (!stop) {
                auto r = call("getUserProfile", a.access);
                if (r.status == 200)
                    ++ok;
                else if (r.status == 503 && !r.message().empty())
                    ++unavailable;
                else {
                    ++other;
                    std::lock_guard lock(m);
                    // The last unexpected reply is kept for the failure message.
                    otherBody = std::to_string(r.status) + " " + r.body;
                }
            }
        });
    // 300 ms of load before the stop, so calls are in flight when the database goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(pgCtl("stop"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Taken before the restart, so it counts only 503s from before the database came back.
    const int duringOutage = unavailable.load();
    ASSERT_EQ(pgCtl("start"), 0);
    // The server reconnects by itself: calls succeed again without a restart.
    bool recovered = false;
    // Checks every 100 ms, up to 100 times (about 10 s), whether successes have started growing
    // again.
    for (int i = 0; i < 100 && !recovered; ++i) {
        const int before = ok.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        recovered = ok.load() > before;
    }
    stop = true;
    for (auto& t : load)
        t.join();
    EXPECT_GT(duringOutage, 0);
    EXPECT_EQ(other.load(), 0) << otherBody;
    EXPECT_TRUE(recovered);

    // The notices listener is back too: a posted notice reaches a stream.
    bool delivered = false;
    // Up to 50 attempts; a stream refused while the server is still reconnecting waits 200 ms
    // before the next try.
    for (int i = 0; i < 50 && !delivered; ++i) {
        EventStream fresh(port(), a.access);
        if (fresh.status() != 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            continue;
        }
        // The first event arrives before the notice is posted, so the notice cannot be missed.
        ASSERT_TRUE(fresh.next());
        ASSERT_EQ(m_server->admin({"post-notice", "--to", a.email, "--title", "Back", "--message", "m"}), 0);
        // Only the notice titled "Back" counts; other events on the stream are skipped for up to 3
        // s.
        auto e = fresh.waitFor([](const EventStream::Event& ev) { return ev.data.find("Back") != std::string::npos; },
                               std::chrono::milliseconds(3000));
        delivered = e.has_value();
    }
    EXPECT_TRUE(delivered);
}

INSTANTIATE_TEST_SUITE_P(Stores, Robustness, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
