// The store's statements, shared by both databases; only the schema and a few statements differ.
#include "store/Database.h"

#include <sodium.h>

namespace velmora::server {
namespace {

std::int64_t toInt(const std::optional<std::string>& v)
{
    return v ? std::stoll(*v) : 0;
}

std::string lower(std::string s)
{
    for (auto& ch : s)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

std::string randomId(const char* prefix)
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(prefix) + hex;
}

// Schema versions, applied in order at start; a store records the last one it has.
const char* const kSchemaCommon = R"SQL(
CREATE TABLE users (
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    verified INTEGER NOT NULL DEFAULT 0,
    password_hash TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    record_email TEXT,
    record_saved_at BIGINT
);
CREATE TABLE sessions (
    id TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    absolute_expiry BIGINT NOT NULL,
    auth_at BIGINT NOT NULL,
    revoked INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sessions_uid ON sessions(uid);
CREATE TABLE access_tokens (
    hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL
);
CREATE INDEX access_tokens_session ON access_tokens(session_id);
CREATE TABLE refresh_tokens (
    hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX refresh_tokens_session ON refresh_tokens(session_id);
CREATE TABLE link_tokens (
    hash TEXT PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    purpose TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX link_tokens_uid ON link_tokens(uid);
)SQL";

const char* const kSchemaSqlite = R"SQL(
CREATE TABLE notices (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    title TEXT NOT NULL, message TEXT NOT NULL, date TEXT NOT NULL, link TEXT NOT NULL,
    image_id TEXT NOT NULL, agree INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX notices_uid ON notices(uid, agree);
CREATE TABLE reports (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    title TEXT NOT NULL, message TEXT NOT NULL, status TEXT NOT NULL, date TEXT NOT NULL
);
CREATE INDEX reports_uid ON reports(uid);
CREATE TABLE notice_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL);
)SQL";

const char* const kSchemaPostgres = R"SQL(
CREATE TABLE notices (
    seq BIGSERIAL PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    title TEXT NOT NULL, message TEXT NOT NULL, date TEXT NOT NULL, link TEXT NOT NULL,
    image_id TEXT NOT NULL, agree INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX notices_uid ON notices(uid, agree);
CREATE TABLE reports (
    seq BIGSERIAL PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    title TEXT NOT NULL, message TEXT NOT NULL, status TEXT NOT NULL, date TEXT NOT NULL
);
CREATE INDEX reports_uid ON reports(uid);
)SQL";

class SqlStore final : public Store {
public:
    SqlStore(std::unique_ptr<Database> db, int connections)
        : dialect_(db->dialect()), pool_(std::move(db), connections)
    {
        migrate();
        // Start watching now, so no change made after the store opened can be missed.
        pool_.database().waitForNoticeChanges(std::chrono::milliseconds(0));
    }

    bool createUser(const UserRow& u) override
    {
        auto c = pool_.acquire();
        auto rows = c->query("INSERT INTO users(uid, email, email_key, verified, password_hash, created_at) "
                             "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING RETURNING uid",
                             {u.uid, u.email, lower(u.email), std::int64_t{u.verified}, u.passwordHash, u.createdAt});
        return !rows.empty();
    }

    std::optional<UserRow> userByEmail(const std::string& email) override
    {
        return oneUser("SELECT uid, email, verified, password_hash, created_at FROM users WHERE email_key = $1",
                       lower(email));
    }
    std::optional<UserRow> userById(const std::string& uid) override
    {
        return oneUser("SELECT uid, email, verified, password_hash, created_at FROM users WHERE uid = $1", uid);
    }

    void setPasswordHash(const std::string& uid, const std::string& hash) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE users SET password_hash = $2 WHERE uid = $1", {uid, hash});
    }
    void setVerified(const std::string& uid, bool verified) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE users SET verified = $2 WHERE uid = $1", {uid, std::int64_t{verified}});
    }
    bool changeEmail(const std::string& uid, const std::string& email) override
    {
        auto c = pool_.acquire();
        try {
            transaction(*c, [&] {
                c->query("UPDATE users SET email = $2, email_key = $3, verified = 0 WHERE uid = $1",
                         {uid, email, lower(email)});
                // A verification link sent to the old address must not verify the new one.
                c->query("DELETE FROM link_tokens WHERE uid = $1 AND purpose = 'verify'", {uid});
            });
            return true;
        } catch (const ConstraintViolation&) {
            return false;
        }
    }
    void saveUserRecord(const std::string& uid, const std::string& email, std::int64_t now) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE users SET record_email = $2, record_saved_at = $3 WHERE uid = $1", {uid, email, now});
    }
    std::optional<std::int64_t> userRecordSavedAt(const std::string& uid) override
    {
        auto c = pool_.acquire();
        auto rows = c->query("SELECT record_saved_at FROM users WHERE uid = $1", {uid});
        if (rows.empty() || !rows[0][0])
            return std::nullopt;
        return toInt(rows[0][0]);
    }
    void deleteUser(const std::string& uid) override
    {
        auto c = pool_.acquire();
        c->query("DELETE FROM users WHERE uid = $1", {uid});
    }
    std::vector<UserRow> listUsers() override
    {
        auto c = pool_.acquire();
        std::vector<UserRow> out;
        for (auto& r : c->query("SELECT uid, email, verified, password_hash, created_at FROM users ORDER BY created_at, uid", {}))
            out.push_back(toUser(r));
        return out;
    }

    void createSession(const std::string& sessionId, const std::string& uid, std::int64_t now,
                       std::int64_t absoluteExpiry) override
    {
        auto c = pool_.acquire();
        c->query("INSERT INTO sessions(id, uid, created_at, absolute_expiry, auth_at) VALUES ($1, $2, $3, $4, $3)",
                 {sessionId, uid, now, absoluteExpiry});
    }
    void addTokens(const std::string& sessionId, const std::string& accessHash, std::int64_t accessExpiry,
                   const std::string& refreshHash) override
    {
        auto c = pool_.acquire();
        transaction(*c, [&] {
            c->query("INSERT INTO access_tokens(hash, session_id, expires_at) VALUES ($1, $2, $3)",
                     {accessHash, sessionId, accessExpiry});
            c->query("INSERT INTO refresh_tokens(hash, session_id) VALUES ($1, $2)", {refreshHash, sessionId});
        });
    }
    std::optional<SessionInfo> sessionForAccessToken(const std::string& accessHash, std::int64_t now) override
    {
        auto c = pool_.acquire();
        auto rows = c->query("SELECT s.id, s.uid, s.auth_at, a.expires_at, a.hash FROM access_tokens a "
                             "JOIN sessions s ON s.id = a.session_id "
                             "WHERE a.hash = $1 AND a.expires_at > $2 AND s.revoked = 0 AND s.absolute_expiry > $2",
                             {accessHash, now});
        if (rows.empty())
            return std::nullopt;
        const std::string& stored = rows[0][4].value();
        // The index found the row; the comparison itself runs in constant time.
        if (stored.size() != accessHash.size() || sodium_memcmp(stored.data(), accessHash.data(), stored.size()) != 0)
            return std::nullopt;
        return SessionInfo{*rows[0][0], *rows[0][1], toInt(rows[0][2]), toInt(rows[0][3])};
    }
    RefreshResult useRefreshToken(const std::string& refreshHash, std::int64_t now) override
    {
        auto c = pool_.acquire();
        RefreshResult result;
        transaction(*c, [&] {
            auto used = c->query("UPDATE refresh_tokens SET used = 1 WHERE hash = $1 AND used = 0 RETURNING session_id",
                                 {refreshHash});
            if (used.empty()) {
                auto known = c->query("SELECT session_id FROM refresh_tokens WHERE hash = $1", {refreshHash});
                if (known.empty()) {
                    result.outcome = RefreshOutcome::Unknown;
                    return;
                }
                // A used token came back: whoever holds the chain now, it is no longer trusted.
                c->query("UPDATE sessions SET revoked = 1 WHERE id = $1", {*known[0][0]});
                auto s = c->query("SELECT uid FROM sessions WHERE id = $1", {*known[0][0]});
                result = {RefreshOutcome::Replayed, *known[0][0], s.empty() ? "" : s[0][0].value_or("")};
                return;
            }
            auto s = c->query("SELECT uid, revoked, absolute_expiry FROM sessions WHERE id = $1", {*used[0][0]});
            if (s.empty() || toInt(s[0][1]) != 0) {
                result.outcome = RefreshOutcome::Unknown;
            } else if (toInt(s[0][2]) <= now) {
                result.outcome = RefreshOutcome::Expired;
            } else {
                result = {RefreshOutcome::Ok, *used[0][0], *s[0][0]};
            }
        });
        return result;
    }
    void revokeSession(const std::string& sessionId) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
    }
    void revokeUserSessions(const std::string& uid, const std::string& exceptSessionId) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE sessions SET revoked = 1 WHERE uid = $1 AND id <> $2", {uid, exceptSessionId});
    }
    void markReauthenticated(const std::string& sessionId, std::int64_t now) override
    {
        auto c = pool_.acquire();
        c->query("UPDATE sessions SET auth_at = $2 WHERE id = $1", {sessionId, now});
    }

    void addLinkToken(const std::string& hash, const std::string& uid, const std::string& purpose,
                      std::int64_t expiresAt) override
    {
        auto c = pool_.acquire();
        c->query("INSERT INTO link_tokens(hash, uid, purpose, expires_at) VALUES ($1, $2, $3, $4)",
                 {hash, uid, purpose, expiresAt});
    }
    std::optional<std::string> peekLinkToken(const std::string& hash, const std::string& purpose,
                                             std::int64_t now) override
    {
        auto c = pool_.acquire();
        auto rows = c->query("SELECT uid FROM link_tokens WHERE hash = $1 AND purpose = $2 AND used = 0 AND expires_at > $3",
                             {hash, purpose, now});
        return rows.empty() ? std::nullopt : rows[0][0];
    }
    std::optional<std::string> consumeLinkToken(const std::string& hash, const std::string& purpose,
                                                std::int64_t now) override
    {
        auto c = pool_.acquire();
        auto rows = c->query("UPDATE link_tokens SET used = 1 WHERE hash = $1 AND purpose = $2 AND used = 0 "
                             "AND expires_at > $3 RETURNING uid",
                             {hash, purpose, now});
        return rows.empty() ? std::nullopt : rows[0][0];
    }

    int postNotice(const std::string& toUid, const NoticeRow& n) override
    {
        auto c = pool_.acquire();
        int count = 0;
        transaction(*c, [&] {
            if (!toUid.empty()) {
                auto rows = c->query("INSERT INTO notices(id, uid, title, message, date, link, image_id, agree) "
                                     "SELECT $1, uid, $3, $4, $5, $6, $7, 0 FROM users WHERE uid = $2 RETURNING id",
                                     {randomId("n_"), toUid, n.title, n.message, n.date, n.link, n.imageId});
                count = static_cast<int>(rows.size());
                if (count)
                    signalChange(*c, toUid);
                return;
            }
            const std::string sql = dialect_ == Dialect::Sqlite
                ? "INSERT INTO notices(id, uid, title, message, date, link, image_id, agree) "
                  "SELECT 'n_' || lower(hex(randomblob(16))), uid, $1, $2, $3, $4, $5, 0 FROM users ORDER BY created_at RETURNING id"
                : "INSERT INTO notices(id, uid, title, message, date, link, image_id, agree) "
                  "SELECT 'n_' || replace(gen_random_uuid()::text, '-', ''), uid, $1, $2, $3, $4, $5, 0 FROM users ORDER BY created_at RETURNING id";
            count = static_cast<int>(c->query(sql, {n.title, n.message, n.date, n.link, n.imageId}).size());
            signalChange(*c, "*");
        });
        return count;
    }
    std::vector<NoticeRow> pendingNotices(const std::string& uid) override
    {
        auto c = pool_.acquire();
        std::vector<NoticeRow> out;
        for (auto& r : c->query("SELECT id, title, message, date, link, image_id, agree FROM notices "
                                "WHERE uid = $1 AND agree = 0 ORDER BY seq",
                                {uid}))
            out.push_back({*r[0], r[1].value_or(""), r[2].value_or(""), r[3].value_or(""), r[4].value_or(""),
                           r[5].value_or(""), toInt(r[6]) != 0});
        return out;
    }
    std::unordered_map<std::string, std::vector<NoticeRow>> allPendingNotices() override
    {
        auto c = pool_.acquire();
        std::unordered_map<std::string, std::vector<NoticeRow>> out;
        for (auto& r : c->query("SELECT uid, id, title, message, date, link, image_id, agree FROM notices "
                                "WHERE agree = 0 ORDER BY seq",
                                {}))
            out[*r[0]].push_back({*r[1], r[2].value_or(""), r[3].value_or(""), r[4].value_or(""), r[5].value_or(""),
                                  r[6].value_or(""), toInt(r[7]) != 0});
        return out;
    }
    bool agreeNotice(const std::string& uid, const std::string& noticeId) override
    {
        auto c = pool_.acquire();
        bool found = false;
        transaction(*c, [&] {
            auto rows = c->query("UPDATE notices SET agree = 1 WHERE id = $1 AND uid = $2 RETURNING id", {noticeId, uid});
            found = !rows.empty();
            if (found)
                signalChange(*c, uid);
        });
        return found;
    }
    std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) override
    {
        return pool_.database().waitForNoticeChanges(timeout);
    }

    void addReport(const ReportRow& r) override
    {
        auto c = pool_.acquire();
        c->query("INSERT INTO reports(id, uid, title, message, status, date) VALUES ($1, $2, $3, $4, $5, $6)",
                 {r.id, r.userId, r.title, r.message, r.status, r.date});
    }
    std::vector<ReportRow> reports(const std::string& uid) override
    {
        auto c = pool_.acquire();
        std::vector<ReportRow> out;
        for (auto& r : c->query("SELECT id, uid, title, message, status, date FROM reports WHERE uid = $1 ORDER BY seq DESC",
                                {uid}))
            out.push_back({*r[0], *r[1], r[2].value_or(""), r[3].value_or(""), r[4].value_or(""), r[5].value_or("")});
        return out;
    }
    bool setReportStatus(const std::string& reportId, const std::string& status) override
    {
        auto c = pool_.acquire();
        return !c->query("UPDATE reports SET status = $2 WHERE id = $1 RETURNING id", {reportId, status}).empty();
    }

    void ping() override
    {
        auto c = pool_.acquire();
        c->query("SELECT 1", {});
    }
    std::string integrityCheck() override { return pool_.database().integrityCheck(); }
    std::string describe() const override { return const_cast<ConnectionPool&>(pool_).database().describe(); }

private:
    static UserRow toUser(const SqlRow& r)
    {
        return {*r[0], *r[1], toInt(r[2]) != 0, r[3].value_or(""), toInt(r[4])};
    }
    std::optional<UserRow> oneUser(const std::string& sql, const std::string& key)
    {
        auto c = pool_.acquire();
        auto rows = c->query(sql, {key});
        if (rows.empty())
            return std::nullopt;
        return toUser(rows[0]);
    }

    template <typename F> void transaction(Connection& c, F&& body)
    {
        c.execute(dialect_ == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
        try {
            body();
            c.execute("COMMIT");
        } catch (...) {
            if (c.usable()) {
                try {
                    c.execute("ROLLBACK");
                } catch (...) {
                }
            }
            throw;
        }
    }

    // Tells every server instance (and this one) that a user's notices changed.
    void signalChange(Connection& c, const std::string& uid)
    {
        if (dialect_ == Dialect::Sqlite)
            c.query("INSERT INTO notice_changes(uid) VALUES ($1)", {uid});
        else
            c.query("SELECT pg_notify('velmora_notices', $1)", {uid});
    }

    void migrate()
    {
        auto c = pool_.acquire();
        if (dialect_ == Dialect::Postgres)
            c->execute("SELECT pg_advisory_lock(7261001)"); // one instance migrates at a time
        try {
            transaction(*c, [&] {
                c->execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
                auto rows = c->query("SELECT MAX(version) FROM schema_version", {});
                const std::int64_t version = rows.empty() ? 0 : toInt(rows[0][0]);
                if (version < 1) {
                    c->execute(kSchemaCommon);
                    c->execute(dialect_ == Dialect::Sqlite ? kSchemaSqlite : kSchemaPostgres);
                    c->execute("INSERT INTO schema_version(version) VALUES (1)");
                }
            });
        } catch (...) {
            if (dialect_ == Dialect::Postgres && c->usable())
                c->execute("SELECT pg_advisory_unlock(7261001)");
            throw;
        }
        if (dialect_ == Dialect::Postgres)
            c->execute("SELECT pg_advisory_unlock(7261001)");
    }

    Dialect dialect_;
    ConnectionPool pool_;
};

} // namespace

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<Database> db, int connections)
{
    return std::make_unique<SqlStore>(std::move(db), connections);
}

std::unique_ptr<Store> openStore(const std::string& url, int connections)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to initialise");
    if (url.starts_with("sqlite:"))
        return makeSqlStore(openSqliteDatabase(url.substr(7)), connections);
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return makeSqlStore(openPostgresDatabase(url), connections);
    throw std::invalid_argument("unknown store address (use sqlite:PATH or postgresql://…)");
}

} // namespace velmora::server
