#pragma once
// The accounts store: one interface over SQLite and PostgreSQL. Every statement is prepared and
// takes its values as bound parameters.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::server {

// The store cannot be reached (connection lost, database restarting); callers answer 503.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UserRow {
    std::string uid;
    std::string email;
    bool verified = false;
    std::string passwordHash;
    std::int64_t createdAt = 0;
};

struct NoticeRow {
    std::string id;
    std::string title;
    std::string message;
    std::string date;
    std::string link;
    std::string imageId;
    bool agree = false;
    std::int64_t postedAt = 0; // unix seconds; 0 for notices from before this was kept
};

struct ReportRow {
    std::string id;
    std::string userId;
    std::string title;
    std::string message;
    std::string status;
    std::string date;
};

struct SessionInfo {
    std::string sessionId;
    std::string uid;
    std::int64_t authAt = 0;         // last sign-in or re-authentication (unix seconds)
    std::int64_t accessExpiresAt = 0; // of the presented access token
    // The account, read with the session in the same statement (one round trip for a cheap call).
    std::optional<UserRow> user;
};

enum class AgreeOutcome { NotFound, Agreed, AlreadyAgreed };

enum class RefreshOutcome { Ok, Unknown, Replayed, Expired };

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::Unknown;
    std::string sessionId;
    std::string uid;
};

class Store {
public:
    virtual ~Store() = default;

    // Users; an address is found under its key (app/Address.h), so every spelling of it finds it.
    virtual bool createUser(const UserRow& user) = 0; // false when the address is taken
    virtual std::optional<UserRow> userByEmail(const std::string& email) = 0;
    virtual std::optional<UserRow> userById(const std::string& uid) = 0;
    // Replaces the hash only (a rehash at sign-in); a new password goes through changePassword().
    virtual void setPasswordHash(const std::string& uid, const std::string& hash) = 0;
    virtual void setVerified(const std::string& uid, bool verified) = 0;
    // Both also delete every mailed link of the user: a link must not outlive the address or
    // password it was sent for. changeEmail is false when the address is taken.
    virtual bool changeEmail(const std::string& uid, const std::string& email) = 0;
    virtual void changePassword(const std::string& uid, const std::string& hash, const std::string& keepSessionId) = 0;
    virtual void saveUserRecord(const std::string& uid, const std::string& email, std::int64_t now) = 0;
    virtual std::optional<std::int64_t> userRecordSavedAt(const std::string& uid) = 0;
    virtual void deleteUser(const std::string& uid) = 0;
    virtual std::vector<UserRow> listUsers() = 0;

    // Sessions: one row per sign-in, its tokens stored as SHA-256 hashes.
    virtual void createSession(const std::string& sessionId, const std::string& uid, std::int64_t now,
                               std::int64_t absoluteExpiry) = 0;
    virtual void addTokens(const std::string& sessionId, const std::string& accessHash, std::int64_t accessExpiry,
                           const std::string& refreshHash) = 0;
    virtual std::optional<SessionInfo> sessionForAccessToken(const std::string& accessHash, std::int64_t now) = 0;
    virtual RefreshResult useRefreshToken(const std::string& refreshHash, std::int64_t now) = 0;
    virtual void revokeSession(const std::string& sessionId) = 0;
    virtual void revokeUserSessions(const std::string& uid, const std::string& exceptSessionId) = 0;
    virtual void markReauthenticated(const std::string& sessionId, std::int64_t now) = 0;

    // Single-use links (verification, reset), each bound to the address it was mailed to: it works
    // only while that address is still the user's.
    virtual void addLinkToken(const std::string& hash, const std::string& uid, const std::string& purpose,
                              const std::string& sentTo, std::int64_t expiresAt) = 0;
    virtual std::optional<std::string> peekLinkToken(const std::string& hash, const std::string& purpose,
                                                     std::int64_t now) = 0;
    // Uses a verification link and marks its address verified; the uid, or nullopt.
    virtual std::optional<std::string> verifyWithLink(const std::string& hash, std::int64_t now) = 0;
    // Uses a reset link in one transaction: new hash, address verified (it received the link), every
    // link of the user deleted, every session revoked. The uid, or nullopt.
    virtual std::optional<std::string> resetWithLink(const std::string& hash, const std::string& passwordHash,
                                                     std::int64_t now) = 0;

    // Shared throttle counters (sliding windows in milliseconds), for instances sharing one store.
    // Stores that cannot share say so and the caller keeps counters in memory.
    virtual bool sharesThrottles() const { return false; }
    // Records an event under `key` when fewer than `limit` happened within the window; otherwise
    // records nothing and returns the milliseconds until the oldest one leaves the window.
    virtual std::int64_t throttleHit(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                                     bool record) = 0;
    virtual void throttleClear(const std::string& key) = 0;

    // Notices. An empty `toUid` posts to every user that exists at that moment, as one row that
    // each user agrees to separately. Returns how many users received it.
    virtual int postNotice(const std::string& toUid, const NoticeRow& notice) = 0;
    // A user's pending notices, their own and those posted to everyone, oldest first.
    virtual std::vector<NoticeRow> pendingNotices(const std::string& uid) = 0;
    // A notice posted to everyone, by id (its postedAt tells which users it reached).
    virtual std::optional<NoticeRow> broadcastNotice(const std::string& id) = 0;
    // Only a first agreement changes the set and tells the streams.
    virtual AgreeOutcome agreeNotice(const std::string& uid, const std::string& noticeId) = 0;
    // Sends a message to every instance's waitForNoticeChanges() (stream revocations start with "!").
    virtual void broadcast(const std::string& message) = 0;
    // Blocks up to `timeout` and returns the uids whose notices changed ("*" = everyone's, "*+ID" =
    // a notice posted to everyone), from this process or any other writer of the same store.
    virtual std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) = 0;

    // Reports.
    virtual void addReport(const ReportRow& report) = 0;
    virtual std::vector<ReportRow> reports(const std::string& uid) = 0;
    virtual bool setReportStatus(const std::string& reportId, const std::string& status) = 0;

    // Deletes what no request can use any more: expired or revoked sessions (with their tokens),
    // expired access tokens, used or expired links.
    virtual void purgeExpired(std::int64_t now) = 0;

    virtual void ping() = 0;                    // throws StoreUnavailable when unreachable
    virtual std::string integrityCheck() = 0;  // "ok" or the problems found
    virtual std::string describe() const = 0;  // for the start-up line; never holds a password
};

// Opens `sqlite:PATH` or `postgresql://…` and applies the schema migrations.
std::unique_ptr<Store> openStore(const std::string& url, int connections);

} // namespace velmora::server
