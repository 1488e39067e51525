/*
 * Gives each test, run once per store kind, a temporary folder, a fresh store and a running server
 * process, and removes them afterwards. SetUp creates the folder and store and starts the server;
 * tests then talk to it through post, get and call, and signUp and signIn turn replies into
 * Account values through remember. Each password, token and link token these helpers handle is
 * appended to m_secrets. TearDown stops the server, prints its log if the test failed and expects
 * none of those strings in the log. restart stops and starts the same server object on the same
 * store with other options.
 */
#pragma once
// One fresh store and one running server per test, for each store kind; the server log is checked
// at the end for every password, token and link the test handled.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace velmora::test {

namespace json = boost::json;

// The default password for signUp, signIn and direct sign-in posts; remember adds it to m_secrets,
// so the log check looks for it like any other password.
inline const std::string kPassword = "Tr0ub4dor&3x";

// The test parameter is the store kind, "sqlite" or "postgresql", which SetUp hands to freshStore.
class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    // uid, access and refresh stay empty when the reply carried no accessToken, for example after
    // a refused sign-up.
    struct Account {
        std::string email;
        std::string password;
        std::string uid;
        std::string access;
        std::string refresh;
    };

    void SetUp() override
    {
        // The process id plus a random number keeps folders apart when test binaries run in
        // parallel.
        std::random_device rd;
        m_folder = std::filesystem::temp_directory_path() /
                  ("velmora-server-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_folder);
        // freshStore returns nullopt only for PostgreSQL without a URL; the skip then leaves
        // m_server null, so TearDown only removes the folder.
        auto url = freshStore(GetParam(), m_folder);
        if (!url)
            GTEST_SKIP() << "VELMORA_TEST_PG_URL is not set; scripts/test starts a PostgreSQL server";
        m_server = std::make_unique<ServerProcess>(*url, m_folder);
        m_server->start();
    }

    // The server is stopped before its log is read, so the log is complete when it is printed or
    // searched.
    void TearDown() override
    {
        if (m_server) {
            m_server->stop();
            const std::string log = m_server->log();
            if (HasFailure())
                std::fprintf(stderr, "--- server log ---\n%s--- end of server log ---\n", log.c_str());
            for (const auto& s : m_secrets)
                EXPECT_EQ(log.find(s), std::string::npos) << "a secret reached the server log: " << s;
        }
        std::error_code ec;
        // The error code makes a folder that cannot be fully removed no reason to fail or throw in
        // TearDown.
        std::filesystem::remove_all(m_folder, ec);
    }

    unsigned short port() const { return m_server->port(); }

    // The same store, served again with other options.
    void restart(const std::vector<std::string>& args, bool fastHashing = true)
    {
        m_server->stop();
        m_server->start(args, fastHashing);
    }

    Reply post(const std::string& target, const json::object& body, const std::string& bearer = {})
    {
        return httpRequest(port(), "POST", target, json::serialize(body), bearer);
    }
    Reply get(const std::string& target, const std::string& bearer = {})
    {
        return httpRequest(port(), "GET", target, {}, bearer);
    }
    // Functions take their arguments wrapped as {"data": {...}} and are posted to
    // /v1/functions/NAME.
    Reply call(const std::string& function, const std::string& bearer, const json::object& data = {})
    {
        return post("/v1/functions/" + function, json::object{{"data", data}}, bearer);
    }

    // The password is recorded even when the reply holds no tokens, so a failed sign-in still has
    // its password checked against the log.
    Account remember(const Reply& r, const std::string& email, const std::string& password)
    {
        Account a{email, password, {}, {}, {}};
        m_secrets.push_back(password);
        auto v = r.json();
        if (!v.is_object() || !v.as_object().contains("accessToken"))
            return a;
        a.uid = std::string(v.at("user").at("uid").as_string());
        a.access = std::string(v.at("accessToken").as_string());
        a.refresh = std::string(v.at("refreshToken").as_string());
        m_secrets.push_back(a.access);
        m_secrets.push_back(a.refresh);
        return a;
    }

    Account signUp(const std::string& email, const std::string& password = kPassword)
    {
        auto r = post("/v1/auth/signup", {{"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 201) << r.body;
        return remember(r, email, password);
    }
    Account signIn(const std::string& email, const std::string& password = kPassword)
    {
        auto r = post("/v1/auth/signin", {{"email", email}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.body;
        return remember(r, email, password);
    }
    std::string linkToken(const std::string& link)
    {
        const auto eq = link.find("token=");
        std::string token = eq == std::string::npos ? std::string() : link.substr(eq + 6);
        if (!token.empty())
            m_secrets.push_back(token);
        return token;
    }
    // The mail count taken first lets waitForLink wait for a new mail rather than return the link
    // from an earlier one.
    void verify(const Account& a)
    {
        const auto before = mailsTo(m_server->mailbox(), a.email).size();
        ASSERT_EQ(post("/v1/auth/send-verification", {}, a.access).status, 200);
        const std::string link = waitForLink(m_server->mailbox(), a.email, "/verify-email", before);
        ASSERT_FALSE(link.empty());
        linkToken(link);
        // Only the path and query of the link are requested, always from this test server,
        // whatever host the mail names.
        ASSERT_EQ(get(targetOf(link)).status, 200);
    }
    // Re-authentication reuses the password stored in the Account, so it only works for accounts
    // made with a known password.
    void reauth(const Account& a)
    {
        ASSERT_EQ(post("/v1/auth/reauthenticate", {{"password", a.password}}, a.access).status, 200);
    }

    std::filesystem::path m_folder;
    std::unique_ptr<ServerProcess> m_server;
    // Strings that must never appear in the server log; tests may append their own, such as a new
    // password.
    std::vector<std::string> m_secrets;
};

// Names each instantiated test after its store, e.g. "Stores/Robustness.X/sqlite".
inline std::string storeName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

} // namespace velmora::test
