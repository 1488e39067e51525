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
};

enum class RefreshOutcome { Ok, Unknown, Replayed, Expired };

struct RefreshResult {
    RefreshOutcome outcome = RefreshOutcome::Unknown;
    std::string sessionId;
    std::string uid;
};

class Store {
public:
    virtual ~Store() = default;

    // Users; e-mail lookups are case-insensitive.
    virtual bool createUser(const UserRow& user) = 0; // false when the address is taken
    virtual std::optional<UserRow> userByEmail(const std::string& email) = 0;
    virtual std::optional<UserRow> userById(const std::string& uid) = 0;
    virtual void setPasswordHash(const std::string& uid, const std::string& hash) = 0;
    virtual void setVerified(const std::string& uid, bool verified) = 0;
    virtual bool changeEmail(const std::string& uid, const std::string& email) = 0; // false when taken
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

    // Single-use links (verification, reset).
    virtual void addLinkToken(const std::string& hash, const std::string& uid, const std::string& purpose,
                              std::int64_t expiresAt) = 0;
    virtual std::optional<std::string> peekLinkToken(const std::string& hash, const std::string& purpose,
                                                     std::int64_t now) = 0;
    virtual std::optional<std::string> consumeLinkToken(const std::string& hash, const std::string& purpose,
                                                        std::int64_t now) = 0;

    // Notices. An empty `toUid` posts to every user. Returns how many users received it.
    virtual int postNotice(const std::string& toUid, const NoticeRow& notice) = 0;
    virtual std::vector<NoticeRow> pendingNotices(const std::string& uid) = 0;
    // Every user's pending notices in one read, for a notice posted to everyone.
    virtual std::unordered_map<std::string, std::vector<NoticeRow>> allPendingNotices() = 0;
    virtual bool agreeNotice(const std::string& uid, const std::string& noticeId) = 0;
    // Blocks up to `timeout` and returns the uids whose notices changed ("*" = everyone), from this
    // process or any other writer of the same store.
    virtual std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) = 0;

    // Reports.
    virtual void addReport(const ReportRow& report) = 0;
    virtual std::vector<ReportRow> reports(const std::string& uid) = 0;
    virtual bool setReportStatus(const std::string& reportId, const std::string& status) = 0;

    virtual void ping() = 0;                    // throws StoreUnavailable when unreachable
    virtual std::string integrityCheck() = 0;  // "ok" or the problems found
    virtual std::string describe() const = 0;  // for the start-up line; never holds a password
};

// Opens `sqlite:PATH` or `postgresql://…` and applies the schema migrations.
std::unique_ptr<Store> openStore(const std::string& url, int connections);

} // namespace velmora::server
