#include "app/App.h"

#include "app/Address.h"
#include "app/Text.h"

#include <boost/json.hpp>

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace velmora::server {

namespace json = boost::json;

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string isoDate(std::int64_t unixSeconds)
{
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

bool isValidEmail(std::string_view email)
{
    return normalizeAddress(email).has_value();
}

bool meetsPasswordPolicy(std::string_view password)
{
    if (password.size() > 1024)
        return false;
    std::size_t characters = 0;
    bool upper = false, lowerCase = false, digit = false, symbol = false;
    for (unsigned char ch : password) {
        if ((ch & 0xC0) != 0x80)
            ++characters; // count code points, not bytes
        if (ch >= 'A' && ch <= 'Z')
            upper = true;
        else if (ch >= 'a' && ch <= 'z')
            lowerCase = true;
        else if (ch >= '0' && ch <= '9')
            digit = true;
        else if (ch > 0x20 && ch != 0x7f)
            symbol = true;
    }
    return characters >= 8 && upper && lowerCase && digit && symbol;
}

namespace {
std::string trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}
bool isIpAddress(const std::string& text)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}
} // namespace

std::string forwardedClient(const std::string& forwardedFor, int hops, const std::string& peer)
{
    if (hops <= 0 || forwardedFor.empty())
        return peer;
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        const auto comma = forwardedFor.find(',', start);
        entries.push_back(trimmed(std::string_view(forwardedFor).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Entries left of the ones our proxies appended were written by the client and prove nothing.
    const std::size_t index = entries.size() >= static_cast<std::size_t>(hops) ? entries.size() - static_cast<std::size_t>(hops) : 0;
    return isIpAddress(entries[index]) ? entries[index] : peer;
}

std::string clientKey(const std::string& address)
{
    unsigned char v6[16];
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), v6) != 1)
        return address;
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN];
    if (std::memcmp(v6, mapped, sizeof mapped) == 0) {
        inet_ntop(AF_INET, v6 + 12, text, sizeof text);
        return text;
    }
    std::memset(v6 + 8, 0, 8);
    inet_ntop(AF_INET6, v6, text, sizeof text);
    return std::string(text) + "/64";
}

HttpResponse jsonResponse(int status, const json::value& body)
{
    HttpResponse r;
    r.status = status;
    r.body = json::serialize(body);
    return r;
}

HttpResponse errorResponse(const ApiError& error)
{
    HttpResponse r = jsonResponse(error.status, json::object{{"error", error.code}, {"message", error.message}});
    if (error.retryAfter > 0)
        r.headers.emplace_back("Retry-After", std::to_string(error.retryAfter));
    return r;
}

namespace {

const char* const kBadEmail = "The email address is badly formatted.";

// Addresses stored before addresses were normalised had only this shape checked; their owners may
// still sign in or ask for a reset with them, unless they hold invisible characters.
bool plausibleAddress(std::string_view email)
{
    if (!visibleText(email))
        return false;
    if (email.size() < 3 || email.size() > 254)
        return false;
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string_view::npos)
        return false;
    for (unsigned char ch : email)
        if (ch <= 0x20 || ch == 0x7f || std::string_view("<>()[],;:\\\"").find(static_cast<char>(ch)) != std::string_view::npos)
            return false;
    const auto domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

// Text with NUL in it is refused on every path: one store would keep it, the other cut it short.
void refuseNul(const json::value& v)
{
    if (v.is_string()) {
        if (v.as_string().find('\0') != json::string::npos)
            throw kNulInText;
    } else if (v.is_object()) {
        for (const auto& kv : v.as_object()) {
            if (kv.key().find('\0') != json::string_view::npos)
                throw kNulInText;
            refuseNul(kv.value());
        }
    } else if (v.is_array()) {
        for (const auto& e : v.as_array())
            refuseNul(e);
    }
}

std::string minutesText(long long seconds)
{
    const long long minutes = (seconds + 59) / 60;
    return minutes <= 1 ? std::string("1 minute") : std::to_string(minutes) + " minutes";
}

json::object parseBody(const HttpRequest& request)
{
    if (request.body.empty())
        return {};
    std::error_code ec;
    json::value v = json::parse(request.body, ec);
    if (ec || !v.is_object())
        throw kBodyNotJsonObject;
    refuseNul(v);
    return std::move(v.as_object());
}

std::string field(const json::object& o, std::string_view name)
{
    auto it = o.find(name);
    if (it == o.end() || it->value().is_null())
        throw ApiError{400, "invalid-argument", "Missing field \"" + std::string(name) + "\"."};
    if (!it->value().is_string())
        throw ApiError{400, "invalid-json", "Field \"" + std::string(name) + "\" must be text."};
    return std::string(it->value().as_string());
}

json::object userJson(const UserRow& user)
{
    return {{"uid", user.uid}, {"email", user.email}, {"emailVerified", user.verified}};
}

} // namespace

App::App(Store& store, Mailer& mailer, NoticeHub& hub, AppSettings settings,
         std::function<void(std::function<void()>)> background)
    : m_store(store), m_mailer(mailer), m_hub(hub), m_settings(std::move(settings)), m_background(std::move(background)),
      m_hasher(m_settings.hashThreads, m_settings.hashQueue, m_settings.passwordLimits.memLimit, m_settings.hashingHelper),
      m_hashByClient(std::max(1, m_settings.hashRequestsPerMinute), std::chrono::minutes(1)),
      m_writesByAccount(std::max(1, m_settings.writesPerMinute), std::chrono::minutes(1)),
      m_reportsByAccount(std::max(1, m_settings.reportsPerDay), std::chrono::hours(24))
{
    while (!m_settings.publicUrl.empty() && m_settings.publicUrl.back() == '/')
        m_settings.publicUrl.pop_back();
    m_dummyHash = hashPassword(randomToken(""), m_settings.passwordLimits);
    m_failedByAccountClient.shareThrough(m_store, "failed-account-client");
    m_failedByClient.shareThrough(m_store, "failed-client");
    m_failedByAccount.shareThrough(m_store, "failed-account");
    m_paceByAccount.shareThrough(m_store, "pace-account");
    m_hashByClient.shareThrough(m_store, "hash-client");
    m_resetByClient.shareThrough(m_store, "reset-client");
    m_resetMailByAccount.shareThrough(m_store, "reset-mail");
    m_verifyMailByAccount.shareThrough(m_store, "verify-mail");
    m_takenMailByAccount.shareThrough(m_store, "taken-mail");
    m_writesByAccount.shareThrough(m_store, "writes");
    m_reportsByAccount.shareThrough(m_store, "reports");
}



HttpResponse App::handle(const HttpRequest& request)
{
    try {
        return route(request);
    } catch (const ApiError& e) {
        return errorResponse(e);
    } catch (const HasherBusy&) {
        return errorResponse(kServiceBusy);
    } catch (const StoreUnavailable& e) {
        // One line a second at most: during an outage every request fails the same way.
        static std::atomic<std::int64_t> lastLogged{0};
        const auto now = unixNow();
        if (lastLogged.exchange(now) != now)
            std::fprintf(stderr, "velmora.server.store: %s\n", e.what());
        return errorResponse(kServiceUnavailable);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora.server: request failed: %s\n", e.what());
        return errorResponse(kInternalError);
    }
}

std::variant<SessionInfo, HttpResponse> App::authenticateStream(const HttpRequest& request)
{
    try {
        return requireSession(request);
    } catch (...) {
        try {
            throw;
        } catch (const ApiError& e) {
            return errorResponse(e);
        } catch (const StoreUnavailable&) {
            return errorResponse(kServiceUnavailable);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server: stream start failed: %s\n", e.what());
            return errorResponse(kInternalError);
        }
    }
}

HttpResponse App::route(const HttpRequest& request)
{
    const auto [path, query] = splitTarget(request.target);
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    auto only = [&](bool ok) {
        if (!ok)
            throw ApiError{405, "method-not-allowed", "This address does not accept " + request.method + " requests."};
    };

    // A cross-site form can post text/plain but not JSON without the browser asking first.
    if (post && path.starts_with("/v1/")) {
        const std::string type = asciiLower(trimmed(std::string_view(request.contentType).substr(0, request.contentType.find(';'))));
        if (type != "application/json")
            throw ApiError{415, "unsupported-media-type", "The request body must be JSON (Content-Type: application/json)."};
    }
    if (path.starts_with("/v1/functions/")) {
        only(post);
        return callFunction(request, path.substr(14));
    }
    if (path == "/v1/auth/signup") { only(post); return signUp(request); }
    if (path == "/v1/auth/signin") { only(post); return signIn(request); }
    if (path == "/v1/auth/refresh") { only(post); return refresh(request); }
    if (path == "/v1/auth/signout") { only(post); return signOut(request); }
    if (path == "/v1/auth/user") { only(get); return currentUser(request); }
    if (path == "/v1/auth/send-verification") { only(post); return sendVerification(request); }
    if (path == "/v1/auth/send-password-reset") { only(post); return sendPasswordReset(request); }
    if (path == "/v1/auth/reauthenticate") { only(post); return reauthenticate(request); }
    if (path == "/v1/auth/update-password") { only(post); return updatePassword(request); }
    if (path == "/v1/notices/stream") { only(get); return errorResponse(kUnauthenticated); }
    if (path == "/verify-email") { only(get); return verifyEmailPage(request); }
    if (path == "/reset-password") {
        only(get || post);
        return get ? resetPasswordPage(request) : resetPasswordSubmit(request);
    }
    if (path == "/terms" || path == "/terms/") { only(get); return termsPage(); }
    if (path == "/healthz") {
        only(get);
        m_store.ping();
        return jsonResponse(200, json::object{{"status", "ok"}});
    }
    throw ApiError{404, "not-found", "There is nothing at this address."};
}

std::string App::clientAddress(const HttpRequest& request) const
{
    return clientKey(forwardedClient(request.forwardedFor, m_settings.proxyHops, request.peerAddress));
}

SessionInfo App::requireSession(const HttpRequest& request)
{
    const std::string& h = request.authorization;
    if (h.size() < 8 || !(h.starts_with("Bearer ") || h.starts_with("bearer ")))
        throw kUnauthenticated;
    auto session = m_store.sessionForAccessToken(tokenDigest(std::string_view(h).substr(7)), unixNow());
    if (!session)
        throw kUnauthenticated;
    return *session;
}

void App::requireRecentLogin(const SessionInfo& session)
{
    if (unixNow() - session.authAt > m_settings.recentLoginWindow)
        throw ApiError{401, "requires-recent-login",
                       "This operation is sensitive and requires recent authentication. Sign in again before "
                       "retrying this request."};
}

json::value App::newSession(const UserRow& user)
{
    const auto now = unixNow();
    const std::string sessionId = randomId("s_");
    const std::string access = randomToken("at_");
    const std::string refreshToken = randomToken("rt_");
    m_store.createSession(sessionId, user.uid, now, now + m_settings.refreshLifetime);
    m_store.addTokens(sessionId, tokenDigest(access), now + m_settings.accessTtl, tokenDigest(refreshToken));
    return json::object{{"user", userJson(user)},
                        {"accessToken", access},
                        {"refreshToken", refreshToken},
                        {"expiresIn", m_settings.accessTtl}};
}

// Before a password is checked: the client's own lock-outs, its hashing budget, and only then the
// account's one-a-second pace. The pace holds back clients that have failed on this account; one
// that has not (its owner) is never paced, and a request refused before hashing takes no slot.
void App::admitPasswordCheck(const std::string& account, const std::string& client)
{
    const long long wait = std::max(m_failedByAccountClient.retryAfter(account + "|" + client),
                                    m_failedByClient.retryAfter(client));
    if (wait > 0)
        throw ApiError{429, "too-many-requests",
                       "Too many failed sign-in attempts. Try again in " + minutesText(wait) + ".", wait};
    checkHashBudget(client);
    if (m_failedByAccount.retryAfter(account) > 0 && m_failedByAccountClient.holds(account + "|" + client)
        && !m_paceByAccount.tryRecord(account))
        throw ApiError{429, "too-many-requests", "Too many sign-in attempts for this account. Try again in a moment.", 1};
}

void App::recordPasswordFailure(const std::string& account, const std::string& client)
{
    m_failedByAccountClient.record(account + "|" + client);
    m_failedByClient.record(client);
    m_failedByAccount.record(account);
}

void App::clearPasswordFailures(const std::string& account, const std::string& client)
{
    m_failedByAccountClient.clear(account + "|" + client);
}

void App::checkWriteBudget(const std::string& uid, const std::string& function)
{
    if (m_settings.writesPerMinute > 0 && !m_writesByAccount.tryRecord(uid)) {
        const long long wait = m_writesByAccount.retryAfter(uid);
        throw ApiError{429, "too-many-requests", "Too many changes in a short time. Try again in " + minutesText(wait) + ".",
                       std::max(1LL, wait)};
    }
    if (function == "submitReport" && m_settings.reportsPerDay > 0 && !m_reportsByAccount.tryRecord(uid)) {
        const long long wait = m_reportsByAccount.retryAfter(uid);
        throw ApiError{429, "too-many-requests",
                       "You have sent the most reports allowed for one day. Try again in " + minutesText(wait) + ".",
                       std::max(1LL, wait)};
    }
}

void App::checkHashBudget(const std::string& client)
{
    if (!m_hashByClient.tryRecord(client)) {
        const long long wait = m_hashByClient.retryAfter(client);
        throw ApiError{429, "too-many-requests", "Too many requests. Try again in " + minutesText(wait) + ".", wait};
    }
}

HttpResponse App::signUp(const HttpRequest& request)
{
    const auto body = parseBody(request);
    const std::string typed = field(body, "email");
    const std::string password = field(body, "password");
    const auto address = normalizeAddress(typed);
    if (!address)
        throw ApiError{400, "invalid-argument", kBadEmail};
    if (!meetsPasswordPolicy(password))
        throw ApiError{400, "weak-password", kPasswordPolicyMessage};
    const ApiError taken{409, "email-already-in-use", "The email address is already in use by another account."};
    // A taken address costs no hash, so it spends no hashing budget; its owner hears of the attempt.
    if (auto existing = m_store.userByEmail(address->display)) {
        m_background([this, email = existing->email, uid = existing->uid] {
            try {
                if (m_takenMailByAccount.tryRecord(uid))
                    sendAlreadyRegisteredMail(email);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmora.server.mail: sign-up notice not sent: %s\n", e.what());
            }
        });
        throw taken;
    }
    checkHashBudget(clientAddress(request));
    UserRow user{randomId("u_"), address->display, false,
                 hashing([&] { return hashPassword(password, m_settings.passwordLimits); }), unixNow()};
    if (!m_store.createUser(user))
        throw taken;
    return jsonResponse(201, newSession(user));
}

HttpResponse App::signIn(const HttpRequest& request)
{
    const auto body = parseBody(request);
    const std::string email = field(body, "email");
    const std::string password = field(body, "password");
    const ApiError wrong{401, "invalid-credentials", "The email or password is incorrect."};
    // Shapes no account can have are refused before any key is built or any hash is run.
    if (!plausibleAddress(email) && !isValidEmail(email))
        throw wrong;
    if (password.size() > 1024)
        throw wrong;
    const std::string account = addressKey(email);
    const std::string client = clientAddress(request);
    admitPasswordCheck(account, client);
    auto user = m_store.userByEmail(email);
    const bool ok = hashing([&] {
        return user ? verifyPassword(user->passwordHash, password) : (verifyPassword(m_dummyHash, password), false);
    });
    if (!ok) {
        recordPasswordFailure(account, client);
        throw wrong;
    }
    clearPasswordFailures(account, client);
    if (passwordNeedsRehash(user->passwordHash, m_settings.passwordLimits))
        m_store.setPasswordHash(user->uid, hashing([&] { return hashPassword(password, m_settings.passwordLimits); }));
    return jsonResponse(200, newSession(*user));
}

HttpResponse App::refresh(const HttpRequest& request)
{
    const auto body = parseBody(request);
    const std::string token = field(body, "refreshToken");
    const ApiError expired{401, "invalid-refresh-token", "Your session has expired. Please sign in again."};
    const auto now = unixNow();
    auto result = m_store.useRefreshToken(tokenDigest(token), now);
    if (result.outcome == RefreshOutcome::Replayed) {
        std::fprintf(stderr, "velmora.server.auth: a used refresh token was presented again; its session is revoked\n");
        m_hub.revokeSession(result.sessionId);
    }
    if (result.outcome != RefreshOutcome::Ok)
        throw expired;
    auto user = m_store.userById(result.uid);
    if (!user)
        throw expired;
    const std::string access = randomToken("at_");
    const std::string next = randomToken("rt_");
    m_store.addTokens(result.sessionId, tokenDigest(access), now + m_settings.accessTtl, tokenDigest(next));
    return jsonResponse(200, json::object{{"user", userJson(*user)},
                                          {"accessToken", access},
                                          {"refreshToken", next},
                                          {"expiresIn", m_settings.accessTtl}});
}

HttpResponse App::signOut(const HttpRequest& request)
{
    const auto session = requireSession(request);
    m_store.revokeSession(session.sessionId);
    m_hub.revokeSession(session.sessionId);
    return jsonResponse(200, json::object{});
}

HttpResponse App::currentUser(const HttpRequest& request)
{
    const auto session = requireSession(request);
    auto user = session.user ? session.user : m_store.userById(session.uid);
    if (!user)
        throw kUnauthenticated;
    return jsonResponse(200, userJson(*user));
}

void App::sendVerificationMail(const UserRow& user)
{
    const std::string token = randomToken("");
    m_store.addLinkToken(tokenDigest(token), user.uid, "verify", user.email, unixNow() + m_settings.verifyLinkTtl);
    m_mailer.send({user.email, "Verify your email for Velmora",
                  "Hello,\n\nFollow this link to verify your email address for Velmora:\n\n" + m_settings.publicUrl +
                      "/verify-email?token=" + token +
                      "\n\nThe link works once and expires in 24 hours. If you didn't ask to verify this address, "
                      "you can ignore this email.\n\nThe Velmora team\n"});
}

HttpResponse App::sendVerification(const HttpRequest& request)
{
    const auto session = requireSession(request);
    auto user = session.user ? session.user : m_store.userById(session.uid);
    if (!user)
        throw kUnauthenticated;
    if (user->verified)
        return jsonResponse(200, json::object{});
    if (!m_verifyMailByAccount.tryRecord(user->uid)) {
        const long long wait = m_verifyMailByAccount.retryAfter(user->uid);
        throw ApiError{429, "too-many-requests",
                       "Too many verification emails requested. Try again in " + minutesText(wait) + ".", wait};
    }
    try {
        sendVerificationMail(*user);
    } catch (const StoreUnavailable&) {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora.server.mail: verification mail not sent: %s\n", e.what());
        throw ApiError{503, "unavailable", "The verification email could not be sent. Please try again later."};
    }
    return jsonResponse(200, json::object{});
}

void App::sendResetMail(const std::string& email)
{
    auto user = m_store.userByEmail(email);
    if (!user || !m_resetMailByAccount.tryRecord(user->uid))
        return;
    const std::string token = randomToken("");
    m_store.addLinkToken(tokenDigest(token), user->uid, "reset", user->email, unixNow() + m_settings.resetLinkTtl);
    m_mailer.send({user->email, "Reset your Velmora password",
                  "Hello,\n\nFollow this link to set a new password for your Velmora account:\n\n" +
                      m_settings.publicUrl + "/reset-password?token=" + token +
                      "\n\nThe link works once and expires in 1 hour. If you didn't ask to reset your password, "
                      "you can ignore this email.\n\nThe Velmora team\n"});
}

void App::sendAlreadyRegisteredMail(const std::string& email)
{
    m_mailer.send({email, "Someone tried to create a Velmora account with your email",
                  "Hello,\n\nSomeone just tried to create a new Velmora account with this email address, which "
                  "already has an account. Nothing was changed.\n\nIf it was you, sign in instead; if you forgot "
                  "your password, use \"Forgot your password?\" on the sign-in screen. If it wasn't you, you can "
                  "ignore this email.\n\nThe Velmora team\n"});
}

HttpResponse App::sendPasswordReset(const HttpRequest& request)
{
    const auto body = parseBody(request);
    const std::string email = field(body, "email");
    if (!isValidEmail(email) && !plausibleAddress(email))
        throw ApiError{400, "invalid-argument", kBadEmail};
    const std::string client = clientAddress(request);
    if (!m_resetByClient.tryRecord(client)) {
        const long long wait = m_resetByClient.retryAfter(client);
        throw ApiError{429, "too-many-requests",
                       "Too many password reset requests. Try again in " + minutesText(wait) + ".", wait};
    }
    // The lookup and the mail happen after the answer, so the answer is the same in status, body
    // and time whether or not the address has an account.
    m_background([this, email] {
        try {
            sendResetMail(email);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.mail: reset mail not sent: %s\n", e.what());
        }
    });
    return jsonResponse(200, json::object{});
}

HttpResponse App::reauthenticate(const HttpRequest& request)
{
    const auto session = requireSession(request);
    const auto body = parseBody(request);
    const std::string password = field(body, "password");
    auto user = session.user ? session.user : m_store.userById(session.uid);
    if (!user)
        throw kUnauthenticated;
    const ApiError wrong{401, "invalid-credentials", "The password is incorrect."};
    if (password.size() > 1024)
        throw wrong;
    const std::string account = addressKey(user->email);
    const std::string client = clientAddress(request);
    admitPasswordCheck(account, client);
    if (!hashing([&] { return verifyPassword(user->passwordHash, password); })) {
        recordPasswordFailure(account, client);
        throw wrong;
    }
    clearPasswordFailures(account, client);
    m_store.markReauthenticated(session.sessionId, unixNow());
    return jsonResponse(200, json::object{});
}

HttpResponse App::updatePassword(const HttpRequest& request)
{
    const auto session = requireSession(request);
    const auto body = parseBody(request);
    const std::string password = field(body, "password");
    requireRecentLogin(session);
    if (!meetsPasswordPolicy(password))
        throw ApiError{400, "weak-password", kPasswordPolicyMessage};
    checkHashBudget(clientAddress(request));
    m_store.changePassword(session.uid, hashing([&] { return hashPassword(password, m_settings.passwordLimits); }),
                          session.sessionId);
    m_hub.revokeUser(session.uid, session.sessionId);
    return jsonResponse(200, json::object{});
}

} // namespace velmora::server
