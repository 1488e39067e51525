// The account's whole life and the answers the app relies on, over HTTP against the real server.
#include "ServerFixture.h"

namespace velmora::test {
namespace {

using AccountLife = ServerTest;

std::string text(const json::value& v, const char* key)
{
    return v.is_object() && v.as_object().contains(key) && v.at(key).is_string() ? std::string(v.at(key).as_string())
                                                                                 : std::string("<missing>");
}

// Runs the whole life of one account in order, and each section builds on the state the earlier
// ones leave behind: the verified flag, the changed address in ada.email and the changed password
// in ada.password are all relied on further down.
TEST_P(AccountLife, CreateVerifyUseChangeAndDelete)
{
    // Sign-up alone must hand back an access token, so the account can be used before its address
    // is verified.
    Account ada = signUp("ada@example.org");
    ASSERT_FALSE(ada.access.empty());

    // Unverified until the mailed link is followed.
    auto user = get("/v1/auth/user", ada.access);
    EXPECT_EQ(user.status, 200);
    EXPECT_FALSE(user.json().at("emailVerified").as_bool());
    verify(ada);
    // The same access token now reports true, so the verified flag is read on each request and is
    // not fixed inside the token.
    EXPECT_TRUE(get("/v1/auth/user", ada.access).json().at("emailVerified").as_bool());
    EXPECT_TRUE(signIn(ada.email).access.size() > 0);

    // The user record and profile.
    auto saved = call("saveUserData", ada.access, {{"userId", ada.uid}, {"email", ada.email}});
    EXPECT_EQ(saved.status, 200) << saved.body;
    auto profile = call("getUserProfile", ada.access);
    EXPECT_EQ(text(profile.json().at("result"), "email"), ada.email);

    // A live stream sees a posted notice, then loses it once agreed to.
    EventStream stream(port(), ada.access);
    ASSERT_EQ(stream.status(), 200);
    auto first = stream.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "notices");
    EXPECT_EQ(json::parse(first->data).at("notices").as_array().size(), 0u);
    // The admin tool must return 0. The optional link and date given here are checked field by
    // field below.
    ASSERT_EQ(m_server->admin({"post-notice", "--to", ada.email, "--title", "Welcome", "--message", "Hello there",
                              "--link", "https://example.org/news", "--date", "2026-01-02"}),
              0);
    auto posted = stream.waitForNotices(1);
    ASSERT_TRUE(posted);
    auto notices = json::parse(posted->data).at("notices").as_array();
    ASSERT_EQ(notices.size(), 1u);
    const auto& n = notices[0];
    EXPECT_EQ(text(n, "title"), "Welcome");
    EXPECT_EQ(text(n, "message"), "Hello there");
    EXPECT_EQ(text(n, "link"), "https://example.org/news");
    EXPECT_EQ(text(n, "date"), "2026-01-02");
    // An empty string is expected, not "<missing>": the imageId field is present even when no
    // image was posted.
    EXPECT_EQ(text(n, "imageId"), "");
    EXPECT_FALSE(n.at("agree").as_bool());
    // Agreeing removes the notice from the pending set, so the stream is expected to push a fresh
    // snapshot whose list is empty.
    EXPECT_EQ(call("agreeNotice", ada.access, {{"noticeId", text(n, "id")}}).status, 200);
    EXPECT_TRUE(stream.waitForNotices(0));

    // Reports: the answer to a new report, the list, and a status set by an administrator.
    auto report = call("submitReport", ada.access, {{"title", "Scan stuck"}, {"message", "It stops at 40%"}});
    ASSERT_EQ(report.status, 200) << report.body;
    const json::value reportAnswer = report.json();
    const auto& rr = reportAnswer.at("result");
    EXPECT_EQ(text(rr, "title"), "Scan stuck");
    EXPECT_EQ(text(rr, "message"), "It stops at 40%");
    EXPECT_EQ(text(rr, "status"), "pending");
    EXPECT_NE(text(rr, "date"), "<missing>");
    // The submit answer names the id "reportId", while the list below names the same value "id".
    const std::string reportId = text(rr, "reportId");
    // The status is changed outside the app, so the list must show "resolved" where the submit
    // answered "pending".
    ASSERT_EQ(m_server->admin({"set-report-status", "--report", reportId, "--status", "resolved"}), 0);
    auto list = call("getUserReports", ada.access).json().at("result").at("reports").as_array();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(text(list[0], "id"), reportId);
    EXPECT_EQ(text(list[0], "userId"), ada.uid);
    EXPECT_EQ(text(list[0], "status"), "resolved");

    // Change of address: the new one signs in, the old one no longer does.
    reauth(ada);
    // A re-authentication comes before each of changeEmail, update-password and deleteAccount in
    // this test.
    EXPECT_EQ(call("changeEmail", ada.access, {{"newEmail", "lovelace@example.org"}}).status, 200);
    EXPECT_EQ(text(call("getUserProfile", ada.access).json().at("result"), "email"), "lovelace@example.org");
    // The old address is refused with 401 at once, even with the right password.
    EXPECT_EQ(post("/v1/auth/signin", {{"email", "ada@example.org"}, {"password", kPassword}}).status, 401);
    ada.email = "lovelace@example.org";
    // A second session of the same account, used below to see what a password change does to
    // sessions other than the caller's.
    Account other = signIn(ada.email);

    // Change of password: every other session ends, the caller's stays.
    EventStream otherStream(port(), other.access);
    ASSERT_TRUE(otherStream.next());
    reauth(ada);
    const std::string newPassword = "N3w-Passw0rd!";
    m_secrets.push_back(newPassword);
    EXPECT_EQ(post("/v1/auth/update-password", {{"password", newPassword}}, ada.access).status, 200);
    // The other session loses its access token and its refresh token, and its open stream gets a
    // revoked event before the server closes it.
    EXPECT_EQ(get("/v1/auth/user", other.access).status, 401);
    EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", other.refresh}}).status, 401);
    EXPECT_TRUE(otherStream.waitForRevoked());
    EXPECT_TRUE(otherStream.closedByServer());
    // Only the caller's own session survives its password change.
    EXPECT_EQ(get("/v1/auth/user", ada.access).status, 200);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", ada.email}, {"password", kPassword}}).status, 401);
    ada.password = newPassword;
    signIn(ada.email, newPassword);

    // Deletion: the account and its data are gone and its streams close.
    EventStream lastStream(port(), ada.access);
    ASSERT_TRUE(lastStream.next());
    reauth(ada);
    EXPECT_EQ(call("deleteAccount", ada.access).status, 200);
    EXPECT_EQ(get("/v1/auth/user", ada.access).status, 401);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", ada.email}, {"password", newPassword}}).status, 401);
    EXPECT_TRUE(lastStream.waitForRevoked());
    // list-users writes its output into this string through the admin call's second argument.
    std::string users;
    m_server->admin({"list-users"}, &users);
    EXPECT_EQ(users.find("lovelace@example.org"), std::string::npos);
    // The address is free again.
    signUp("lovelace@example.org");
}

TEST_P(AccountLife, SensitiveOperationsNeedTheCurrentPassword)
{
    Account a = signUp("grace@example.org");
    // A wrong password is refused with 401 and a fixed message, and an empty password is also 401
    // rather than a 400 for bad input.
    auto wrong = post("/v1/auth/reauthenticate", {{"password", "not-it"}}, a.access);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.message(), "The password is incorrect.");
    auto empty = post("/v1/auth/reauthenticate", {{"password", ""}}, a.access);
    EXPECT_EQ(empty.status, 401);
    // Sign-up itself counts as a recent sign-in, so these pass without re-authenticating first;
    // a weak new password is refused with the policy text.
    auto weak = post("/v1/auth/update-password", {{"password", "short"}}, a.access);
    EXPECT_EQ(weak.status, 400);
    EXPECT_EQ(weak.message(), "Password must be 8+ characters with uppercase, lowercase, numbers, and symbols");
}

// One table row per bad request. name feeds SCOPED_TRACE so a failure names its case, and the
// remaining fields give the request and the exact answer expected.
struct BadRequest {
    const char* name;
    const char* method;
    const char* target;
    const char* body; // "$UID" is replaced by the signed-in user's uid
    // When true, the request carries the signed-in user's access token; when false, an empty token
    // is passed.
    bool authenticated;
    int status;
    // Compared with the error code the reply carries, as returned by Reply::error().
    const char* error;
    const char* message; // exact text, or nullptr when any non-empty message will do
};

// Beyond the per-case status, error code and optional message, every answer, including 404 and
// 405, must carry a non-empty message and a content type of exactly application/json.
TEST_P(AccountLife, ErrorAnswersCarryStatusCodeAndReadableMessage)
{
    Account a = signUp("taken@example.org");
    const char* policy = "Password must be 8+ characters with uppercase, lowercase, numbers, and symbols";
    const BadRequest cases[] = {
        {"malformed address", "POST", "/v1/auth/signup", R"({"email":"not-an-address","password":"Tr0ub4dor&3x"})", false, 400, "invalid-argument", "The email address is badly formatted."},
        {"address with space", "POST", "/v1/auth/signup", R"({"email":" a@example.org","password":"Tr0ub4dor&3x"})", false, 400, "invalid-argument", "The email address is badly formatted."},
        {"too short", "POST", "/v1/auth/signup", R"({"email":"b@example.org","password":"Ab1!"})", false, 400, "weak-password", policy},
        {"no symbol", "POST", "/v1/auth/signup", R"({"email":"b@example.org","password":"Abcdefg12"})", false, 400, "weak-password", policy},
        {"no digit", "POST", "/v1/auth/signup", R"({"email":"b@example.org","password":"Abcdefg!!"})", false, 400, "weak-password", policy},
        {"no upper case", "POST", "/v1/auth/signup", R"({"email":"b@example.org","password":"abcdefg1!"})", false, 400, "weak-password", policy},
        {"no lower case", "POST", "/v1/auth/signup", R"({"email":"b@example.org","password":"ABCDEFG1!"})", false, 400, "weak-password", policy},
        {"address in use, other case", "POST", "/v1/auth/signup", R"({"email":"TAKEN@example.org","password":"Tr0ub4dor&3x"})", false, 409, "email-already-in-use", "The email address is already in use by another account."},
        {"missing field", "POST", "/v1/auth/signup", R"({"email":"c@example.org"})", false, 400, "invalid-argument", nullptr},
        {"field of wrong type", "POST", "/v1/auth/signin", R"({"email":"c@example.org","password":12345678})", false, 400, "invalid-json", nullptr},
        {"body not an object", "POST", "/v1/auth/signin", R"(["a","b"])", false, 400, "invalid-json", nullptr},
        {"truncated JSON", "POST", "/v1/auth/signin", R"({"email":"c@exa)", false, 400, "invalid-json", nullptr},
        {"wrong password", "POST", "/v1/auth/signin", R"({"email":"taken@example.org","password":"Wr0ng-pass"})", false, 401, "invalid-credentials", "The email or password is incorrect."},
        {"unknown address", "POST", "/v1/auth/signin", R"({"email":"nobody@example.org","password":"Wr0ng-pass"})", false, 401, "invalid-credentials", "The email or password is incorrect."},
        {"empty e-mail and password", "POST", "/v1/auth/signin", R"({"email":"","password":""})", false, 401, "invalid-credentials", "The email or password is incorrect."},
        {"unknown refresh token", "POST", "/v1/auth/refresh", R"({"refreshToken":"rt_nope"})", false, 401, "invalid-refresh-token", nullptr},
        {"no token", "GET", "/v1/auth/user", "", false, 401, "unauthenticated", nullptr},
        {"no token on a function", "POST", "/v1/functions/getUserProfile", "{}", false, 401, "unauthenticated", nullptr},
        {"no token on the stream", "GET", "/v1/notices/stream", "", false, 401, "unauthenticated", nullptr},
        {"unknown function", "POST", "/v1/functions/launchRockets", "{}", true, 404, "not-found", "Function launchRockets does not exist."},
        {"payload value not text", "POST", "/v1/functions/submitReport", R"({"data":{"title":"t","message":5}})", true, 400, "invalid-argument", nullptr},
        {"report without title", "POST", "/v1/functions/submitReport", R"({"data":{"title":"","message":"m"}})", true, 400, "invalid-argument", "A report needs a title."},
        {"report without message", "POST", "/v1/functions/submitReport", R"({"data":{"title":"t"}})", true, 400, "invalid-argument", nullptr},
        {"unknown notice", "POST", "/v1/functions/agreeNotice", R"({"data":{"noticeId":"n_0000"}})", true, 404, "not-found", "No such notice."},
        {"new address malformed", "POST", "/v1/functions/changeEmail", R"({"data":{"newEmail":"nope"}})", true, 400, "invalid-argument", nullptr},
        {"reset for malformed address", "POST", "/v1/auth/send-password-reset", R"({"email":"nope"})", false, 400, "invalid-argument", "The email address is badly formatted."},
        {"unknown path", "GET", "/v2/everything", "", false, 404, "not-found", nullptr},
        {"wrong method", "GET", "/v1/auth/signin", "", false, 405, "method-not-allowed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = c.body;
        // Each case is sent once, with the method, target and body exactly as written in its row.
        auto r = httpRequest(port(), c.method, c.target, body, c.authenticated ? a.access : std::string());
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.error(), c.error) << r.body;
        EXPECT_FALSE(r.message().empty()) << r.body;
        // A null message in the row means only the non-emptiness check above applies.
        if (c.message) {
            EXPECT_EQ(r.message(), c.message);
        }
        EXPECT_EQ(r.headers["content-type"], "application/json");
    }
}

TEST_P(AccountLife, AnotherUsersIdsAreRefused)
{
    Account ada = signUp("ada@example.org");
    Account bob = signUp("bob@example.org");
    // The notice is posted before Bob's stream opens, so his very first snapshot already holds it
    // at index 0.
    ASSERT_EQ(m_server->admin({"post-notice", "--to", bob.email, "--title", "For Bob", "--message", "m"}), 0);
    EventStream bobStream(port(), bob.access);
    auto snapshot = bobStream.next();
    ASSERT_TRUE(snapshot);
    const std::string bobsNotice = text(json::parse(snapshot->data).at("notices").at(0), "id");

    // Ada agreeing to Bob's notice gets the same 404 and text as a notice that does not exist, so
    // she cannot learn that his id is real.
    auto agree = call("agreeNotice", ada.access, {{"noticeId", bobsNotice}});
    EXPECT_EQ(agree.status, 404);
    EXPECT_EQ(agree.message(), "No such notice.");
    // Naming another user's uid in saveUserData is refused with 403.
    auto save = call("saveUserData", ada.access, {{"userId", bob.uid}, {"email", bob.email}});
    EXPECT_EQ(save.status, 403);
    EXPECT_FALSE(save.message().empty());

    ASSERT_EQ(call("submitReport", bob.access, {{"title", "Bob's"}, {"message", "private"}}).status, 200);
    // Bob's report must not appear in Ada's list, which stays empty.
    EXPECT_EQ(call("getUserReports", ada.access).json().at("result").at("reports").as_array().size(), 0u);
    // Bob's notice is untouched and still pending for him.
    ASSERT_EQ(call("agreeNotice", bob.access, {{"noticeId", bobsNotice}}).status, 200);
    // Agreeing with Bob's own token still works, which shows Ada's failed attempt left the notice
    // pending.
    EXPECT_TRUE(bobStream.waitForNotices(0));
}

TEST_P(AccountLife, RefreshRotatesAndAReplayRevokesTheChain)
{
    Account a = signUp("eve@example.org");
    auto first = post("/v1/auth/refresh", {{"refreshToken", a.refresh}});
    ASSERT_EQ(first.status, 200) << first.body;
    Account rotated = remember(first, a.email, a.password);
    // Each refresh hands out a new refresh token in place of the one presented.
    EXPECT_NE(rotated.refresh, a.refresh);
    EXPECT_EQ(get("/v1/auth/user", rotated.access).status, 200);

    // The old refresh token comes back: both holders lose the session.
    auto replay = post("/v1/auth/refresh", {{"refreshToken", a.refresh}});
    // Presenting the already-used token again fails, and it also revokes the rotated access and
    // refresh tokens that descend from it.
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.error(), "invalid-refresh-token");
    EXPECT_EQ(get("/v1/auth/user", rotated.access).status, 401);
    EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", rotated.refresh}}).status, 401);

    // Another sign-in is unaffected by that chain, and sign-out ends it.
    Account b = signIn(a.email);
    // A separate sign-in starts its own chain, which the replay above does not touch.
    EXPECT_EQ(get("/v1/auth/user", b.access).status, 200);
    // Sign-out ends both the access token and the refresh token of that session.
    EXPECT_EQ(post("/v1/auth/signout", {}, b.access).status, 200);
    EXPECT_EQ(get("/v1/auth/user", b.access).status, 401);
    EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", b.refresh}}).status, 401);
}

TEST_P(AccountLife, FailedSignInsAreThrottledButResetStillWorks)
{
    Account a = signUp("mallory-target@example.org");
    // Five failures are allowed to answer 401; the sixth attempt is refused with 429 even though
    // it carries the correct password.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Guess-" + std::to_string(i)}}).status, 401);
    auto locked = post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.error(), "too-many-requests");
    // The message tells the user when to retry, and the Retry-After header carries the same wait
    // in machine form.
    EXPECT_NE(locked.message().find("Try again in"), std::string::npos) << locked.message();
    EXPECT_FALSE(locked.headers["retry-after"].empty());
    // The other account on the same address is not locked.
    Account b = signUp("bystander@example.org");
    EXPECT_EQ(post("/v1/auth/signin", {{"email", b.email}, {"password", kPassword}}).status, 200);

    // The owner resets the password by mail and gets back in at once.
    ASSERT_EQ(post("/v1/auth/send-password-reset", {{"email", a.email}}).status, 200);
    const std::string link = waitForLink(m_server->mailbox(), a.email, "/reset-password");
    ASSERT_FALSE(link.empty());
    const std::string token = linkToken(link);
    const std::string newPassword = "Fresh-Start-42";
    m_secrets.push_back(newPassword);
    // The form posts url-encoded fields, as a browser would from the reset page.
    auto done = httpRequest(port(), "POST", "/reset-password",
                            "token=" + token + "&password=Fresh-Start-42&confirm=Fresh-Start-42", {},
                            {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(done.status, 200);
    EXPECT_NE(done.body.find("Your password has been changed"), std::string::npos);
    // Signing in with the new password succeeds at once, so a completed reset also clears the lock
    // from the failed guesses.
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", newPassword}}).status, 200);
}

TEST_P(AccountLife, PasswordResetByMailLink)
{
    Account a = signUp("reset-me@example.org");
    EventStream stream(port(), a.access);
    ASSERT_TRUE(stream.next());

    // Known and unknown addresses get the same answer; only the known one gets mail.
    auto known = httpRequest(port(), "POST", "/v1/auth/send-password-reset", R"({"email":"reset-me@example.org"})", {},
                             {"Host: attacker.example"});
    auto unknown = post("/v1/auth/send-password-reset", {{"email", "ghost@example.org"}});
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(unknown.status, known.status);
    // Status and body are identical for a known and an unknown address, so the answer does not
    // reveal whether an account exists.
    EXPECT_EQ(unknown.body, known.body);
    const std::string link = waitForLink(m_server->mailbox(), a.email, "/reset-password");
    ASSERT_FALSE(link.empty());
    EXPECT_TRUE(mailsTo(m_server->mailbox(), "ghost@example.org").empty());
    // The link is built from the configured address, never from the request's Host header.
    EXPECT_TRUE(link.starts_with("http://127.0.0.1:" + std::to_string(port()) + "/reset-password?token=")) << link;
    const std::string token = linkToken(link);

    // The link's path and query, fetched as a page, must return the HTML form with a password
    // field.
    auto form = get(targetOf(link));
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"password\""), std::string::npos);
    // The mismatched and the weak submissions both fail with 400 without using up the token, since
    // the same token then succeeds.
    auto mismatch = httpRequest(port(), "POST", "/reset-password", "token=" + token + "&password=Fresh-Start-42&confirm=Other-Start-42",
                                {}, {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_NE(mismatch.body.find("The passwords do not match."), std::string::npos);
    auto weak = httpRequest(port(), "POST", "/reset-password", "token=" + token + "&password=weak&confirm=weak", {},
                            {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(weak.status, 400);
    m_secrets.push_back("Fresh-Start-42");
    auto ok = httpRequest(port(), "POST", "/reset-password", "token=" + token + "&password=Fresh-Start-42&confirm=Fresh-Start-42",
                          {}, {"Content-Type: application/x-www-form-urlencoded"});
    EXPECT_EQ(ok.status, 200);

    // Single use; every session of the user ends, streams included.
    auto again = httpRequest(port(), "POST", "/reset-password", "token=" + token + "&password=Other-Start-42&confirm=Other-Start-42",
                             {}, {"Content-Type: application/x-www-form-urlencoded"});
    // A second submission with the used token is refused, and the page says the link is invalid or
    // expired.
    EXPECT_EQ(again.status, 400);
    EXPECT_NE(again.body.find("invalid or has expired"), std::string::npos);
    EXPECT_EQ(get("/v1/auth/user", a.access).status, 401);
    // The reset ends every existing session of the user, and its open stream is told it was
    // revoked.
    EXPECT_TRUE(stream.waitForRevoked());
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", kPassword}}).status, 401);
    EXPECT_EQ(post("/v1/auth/signin", {{"email", a.email}, {"password", "Fresh-Start-42"}}).status, 200);

    // A verification link is single-use too.
    Account b = signUp("verify-once@example.org");
    ASSERT_EQ(post("/v1/auth/send-verification", {}, b.access).status, 200);
    const std::string vlink = waitForLink(m_server->mailbox(), b.email, "/verify-email");
    linkToken(vlink);
    // The first visit verifies the address and the second one is refused with 400.
    EXPECT_EQ(get(targetOf(vlink)).status, 200);
    EXPECT_EQ(get(targetOf(vlink)).status, 400);
}

TEST_P(AccountLife, ResetRequestsAreThrottledPerClient)
{
    int lastStatus = 0;
    Reply last;
    // Eleven requests from the same client, each for a different address. Only the last status is
    // checked, which must be 429, so the throttle counts requests per client, whatever address
    // they name.
    for (int i = 0; i < 11; ++i) {
        last = post("/v1/auth/send-password-reset", {{"email", "someone" + std::to_string(i) + "@example.org"}});
        lastStatus = last.status;
    }
    EXPECT_EQ(lastStatus, 429);
    EXPECT_NE(last.message().find("Try again in"), std::string::npos);
}

TEST_P(AccountLife, TermsPageHasTheEulaSection)
{
    auto r = get("/terms");
    EXPECT_EQ(r.status, 200);
    // Only the start of the content type is checked, so a charset parameter after text/html is
    // accepted.
    EXPECT_TRUE(r.headers["content-type"].starts_with("text/html"));
    EXPECT_NE(r.body.find("id=\"eula\""), std::string::npos);
}

// Every test above runs twice, once against each store, with storeName turning the parameter into
// the test name.
INSTANTIATE_TEST_SUITE_P(Stores, AccountLife, ::testing::Values("sqlite", "postgresql"), storeName);

} // namespace
} // namespace velmora::test
