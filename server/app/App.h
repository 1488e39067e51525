#pragma once
// The service's logic, apart from HTTP: a request comes in decoded to plain fields and leaves as a
// status, a content type and a body. The Beast layer only reads, calls handle() and writes.
#include "auth/Crypto.h"
#include "auth/Hasher.h"
#include "auth/Throttle.h"
#include "mail/Mailer.h"
#include "notices/NoticeHub.h"
#include "store/Store.h"

#include <boost/json/fwd.hpp>

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::server {

struct HttpRequest {
    std::string method;
    std::string target;
    std::string body;
    std::string contentType;
    std::string authorization;
    std::string forwardedFor;
    std::string peerAddress;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct AppSettings {
    std::string publicUrl;
    PasswordLimits passwordLimits = PasswordLimits::standard();
    // Proxies in front that append to X-Forwarded-For; 0 = use the connection's address.
    int proxyHops = 0;
    int hashThreads = 0;          // 0 = one per core
    std::size_t hashQueue = 32;   // waiting hash jobs beyond this are answered 503
    // The program started as `PROGRAM --hashing-helper BYTES` to run argon2 outside the server's
    // process (main: the server's own executable); empty: argon2 runs on the hashing threads.
    std::string hashingHelper;
    int hashRequestsPerMinute = 30; // per client, over every endpoint that hashes a password
    std::int64_t accessTtl = 15 * 60;
    std::int64_t refreshLifetime = 30 * 24 * 3600;
    std::int64_t recentLoginWindow = 5 * 60;
    std::int64_t verifyLinkTtl = 24 * 3600;
    std::int64_t resetLinkTtl = 3600;
    // Calls of functions that write, per account; 0 = no limit.
    int writesPerMinute = 30;
    int reportsPerDay = 50;
};

// An error answer: status, stable code and the readable message the app shows.
struct ApiError {
    int status;
    std::string code;
    std::string message;
    long long retryAfter = 0;
};

// Answers given from more than one place.
inline const ApiError kServiceBusy{503, "unavailable", "The service is busy. Please try again in a moment.", 1};
inline const ApiError kServiceUnavailable{503, "unavailable",
                                          "The service is temporarily unavailable. Please try again in a moment.", 2};
inline const ApiError kInternalError{500, "internal", "Something went wrong on the server. Please try again."};
inline const ApiError kUnauthenticated{401, "unauthenticated",
                                       "You are not signed in, or your session has expired. Please sign in again."};
inline const ApiError kBodyNotJsonObject{400, "invalid-json", "The request body is not a valid JSON object."};
inline const ApiError kNulInText{400, "invalid-argument", "Text must not contain NUL characters."};
inline const ApiError kUnreadableRequest{400, "invalid-argument", "The request could not be read."};

HttpResponse errorResponse(const ApiError& error);
HttpResponse jsonResponse(int status, const boost::json::value& body);

// Whether `email` may name a new account or a new address (see normalizeAddress in Address.h).
bool isValidEmail(std::string_view email);
bool meetsPasswordPolicy(std::string_view password);
// The client address `hops` entries from the right of X-Forwarded-For (each trusted proxy appends
// the address it saw), or `peer` when there is no usable entry.
std::string forwardedClient(const std::string& forwardedFor, int hops, const std::string& peer);
// The throttling key of an address: IPv6 clients by their /64, since one host holds a whole /64.
std::string clientKey(const std::string& address);
std::string isoDate(std::int64_t unixSeconds);
std::int64_t unixNow();

class App {
public:
    // `background` runs work after the answer has gone out (mail for reset requests).
    App(Store& store, Mailer& mailer, NoticeHub& hub, AppSettings settings,
        std::function<void(std::function<void()>)> background);

    HttpResponse handle(const HttpRequest& request);

    // For the notices stream: the session behind the request's access token, or the error answer.
    std::variant<SessionInfo, HttpResponse> authenticateStream(const HttpRequest& request);

    static constexpr const char* kPasswordPolicyMessage =
        "Password must be 8+ characters with uppercase, lowercase, numbers, and symbols";

private:
    HttpResponse route(const HttpRequest& request);
    std::string clientAddress(const HttpRequest& request) const;
    SessionInfo requireSession(const HttpRequest& request);
    void requireRecentLogin(const SessionInfo& session);
    boost::json::value newSession(const UserRow& user);
    void sendVerificationMail(const UserRow& user);
    void sendResetMail(const std::string& email);
    void sendAlreadyRegisteredMail(const std::string& email);
    void admitPasswordCheck(const std::string& account, const std::string& client);
    void recordPasswordFailure(const std::string& account, const std::string& client);
    void clearPasswordFailures(const std::string& account, const std::string& client);
    void checkHashBudget(const std::string& client);
    void checkWriteBudget(const std::string& uid, const std::string& function);
    template <typename F> auto hashing(F job) -> decltype(job())
    {
        try {
            return m_hasher.run(std::move(job));
        } catch (const HasherBusy&) {
            throw kServiceBusy;
        }
    }

    HttpResponse signUp(const HttpRequest& request);
    HttpResponse signIn(const HttpRequest& request);
    HttpResponse refresh(const HttpRequest& request);
    HttpResponse signOut(const HttpRequest& request);
    HttpResponse currentUser(const HttpRequest& request);
    HttpResponse sendVerification(const HttpRequest& request);
    HttpResponse sendPasswordReset(const HttpRequest& request);
    HttpResponse reauthenticate(const HttpRequest& request);
    HttpResponse updatePassword(const HttpRequest& request);
    HttpResponse callFunction(const HttpRequest& request, const std::string& name);
    boost::json::object runFunction(const std::string& name, const SessionInfo& session, const boost::json::object& data);

    // Pages reached from mail links and the terms page.
    HttpResponse verifyEmailPage(const HttpRequest& request);
    HttpResponse resetPasswordPage(const HttpRequest& request);
    HttpResponse resetPasswordSubmit(const HttpRequest& request);
    HttpResponse termsPage();

    Store& m_store;
    Mailer& m_mailer;
    NoticeHub& m_hub;
    AppSettings m_settings;
    std::function<void(std::function<void()>)> m_background;
    std::string m_dummyHash; // verified against for unknown addresses, so both paths cost the same
    Hasher m_hasher;
    // Failed passwords lock out one client of one account; across all clients an account under
    // attack is only slowed to one attempt a second, so its owner is never locked out everywhere.
    Throttle m_failedByAccountClient{5, std::chrono::minutes(15)};
    Throttle m_failedByClient{30, std::chrono::minutes(15)};
    Throttle m_failedByAccount{10, std::chrono::minutes(15)};
    Throttle m_paceByAccount{1, std::chrono::seconds(1)};
    Throttle m_hashByClient;
    Throttle m_resetByClient{10, std::chrono::minutes(15)};
    Throttle m_resetMailByAccount{3, std::chrono::hours(1)};
    Throttle m_verifyMailByAccount{5, std::chrono::minutes(15)};
    Throttle m_takenMailByAccount{3, std::chrono::hours(1)};
    Throttle m_writesByAccount;
    Throttle m_reportsByAccount;
};

} // namespace velmora::server
