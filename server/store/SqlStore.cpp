// The store's statements, shared by both databases; only the schema and a few statements differ.
#include "store/Database.h"

#include "app/Address.h"
#include "app/Text.h"

#include <cstdio>

#include <sodium.h>

namespace velmora::server {
namespace {

// Reads a column that arrives as text as an integer, and a NULL column reads as 0. Callers that
// must tell NULL apart from zero check the optional first, as userRecordSavedAt does. std::stoll
// throws on text that is not a number.
std::int64_t toInt(const std::optional<std::string>& v)
{
    return v ? std::stoll(*v) : 0;
}

// Accounts whose address became a twin of an older account's when keys were normalised keep their
// old key under this prefix; a lookup by the exact old spelling still finds them.
const std::string kLegacyKey = "legacy:";

// Wall-clock Unix time in whole seconds. postNotice uses it when a notice carries no postedAt of
// its own.
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Returns the prefix followed by 32 lowercase hex digits made from 16 random bytes, so
// randomId("n_") gives "n_" plus 32 hex characters. hex has one extra byte because sodium_bin2hex
// writes a terminating NUL. openStore runs sodium_init before any store exists, so randombytes_buf
// is ready by the time this is called.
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

// The SQLite half of version 1. notice_changes exists only here: on SQLite, signalChange appends a
// row to it where Postgres calls pg_notify.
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

// The same tables as the SQLite version, with BIGSERIAL in place of AUTOINCREMENT. There is no
// notice_changes table, because on Postgres changes go through pg_notify.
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

// Links remember the address they were mailed to; throttle counters can live in the store.
const char* const kSchemaV2 = R"SQL(
ALTER TABLE link_tokens ADD COLUMN sent_to TEXT;
CREATE TABLE throttle_events (key TEXT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX throttle_events_key ON throttle_events(key, at);
)SQL";

// A notice to everyone is one row, not one per user; each user's agreement is a row of its own.
const char* const kSchemaV3Sqlite = R"SQL(
ALTER TABLE notices ADD COLUMN posted_at BIGINT NOT NULL DEFAULT 0;
CREATE TABLE broadcast_notices (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL, message TEXT NOT NULL, date TEXT NOT NULL, link TEXT NOT NULL, image_id TEXT NOT NULL,
    posted_at BIGINT NOT NULL
);
CREATE TABLE broadcast_agreements (
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    notice_id TEXT NOT NULL REFERENCES broadcast_notices(id) ON DELETE CASCADE,
    PRIMARY KEY (uid, notice_id)
);
)SQL";
// The Postgres twin of the SQLite version 3 script; only the seq column type differs. Notices that
// already exist get posted_at 0 from the column default.
const char* const kSchemaV3Postgres = R"SQL(
ALTER TABLE notices ADD COLUMN posted_at BIGINT NOT NULL DEFAULT 0;
CREATE TABLE broadcast_notices (
    seq BIGSERIAL PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL, message TEXT NOT NULL, date TEXT NOT NULL, link TEXT NOT NULL, image_id TEXT NOT NULL,
    posted_at BIGINT NOT NULL
);
CREATE TABLE broadcast_agreements (
    uid TEXT NOT NULL REFERENCES users(uid) ON DELETE CASCADE,
    notice_id TEXT NOT NULL REFERENCES broadcast_notices(id) ON DELETE CASCADE,
    PRIMARY KEY (uid, notice_id)
);
)SQL";

// Implements Store over a Database through a connection pool. Each public method holds one pooled
// connection for its whole run. Steps that must land together run inside transaction(). m_dialect
// picks the statements that differ between SQLite and Postgres.
class SqlStore final : public Store {
public:
    // m_dialect is read from db before db moves into the pool. This works because m_dialect is
    // declared first and so is initialised first. migrate runs before anything else, so every
    // table exists by the time the constructor returns.
    SqlStore(std::unique_ptr<Database> db, int connections)
        : m_dialect(db->dialect()), m_pool(std::move(db), connections)
    {
        migrate();
        // Start watching now, so no change made after the store opened can be missed.
        m_pool.database().waitForNoticeChanges(std::chrono::milliseconds(0));
    }

    // Returns false when uid or email_key is already taken: ON CONFLICT DO NOTHING drops the row,
    // so RETURNING yields nothing. The key comes from addressKey, so two spellings of one address
    // collide here.
    bool createUser(const UserRow& u) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("INSERT INTO users(uid, email, email_key, verified, password_hash, created_at) "
                             "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING RETURNING uid",
                             {u.uid, u.email, addressKey(u.email), std::int64_t{u.verified}, u.passwordHash, u.createdAt});
        return !rows.empty();
    }

    // Matches the normalised key and also the legacy key built from the ASCII-lowered address.
    // When both match, the legacy row wins, so an account that was made a twin still reaches its
    // own row with its original spelling. The sixth column is read only for this test; toUser uses
    // the first five.
    std::optional<UserRow> userByEmail(const std::string& email) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("SELECT uid, email, verified, password_hash, created_at, email_key FROM users "
                             "WHERE email_key = $1 OR email_key = $2",
                             {addressKey(email), kLegacyKey + asciiLower(email)});
        if (rows.empty())
            return std::nullopt;
        for (const auto& r : rows)
            if (r[5] && r[5]->starts_with(kLegacyKey))
                return toUser(r);
        return toUser(rows[0]);
    }
    std::optional<UserRow> userById(const std::string& uid) override
    {
        return oneUser("SELECT uid, email, verified, password_hash, created_at FROM users WHERE uid = $1", uid);
    }

    void setPasswordHash(const std::string& uid, const std::string& hash) override
    {
        auto c = m_pool.acquire();
        c->query("UPDATE users SET password_hash = $2 WHERE uid = $1", {uid, hash});
    }
    void setVerified(const std::string& uid, bool verified) override
    {
        auto c = m_pool.acquire();
        c->query("UPDATE users SET verified = $2 WHERE uid = $1", {uid, std::int64_t{verified}});
    }
    // The UPDATE fails with a constraint violation when another account already holds the new key.
    // The transaction then rolls back and the answer is false, with nothing changed. On success
    // the address is unverified again and every outstanding link is deleted, so no link mailed to
    // the old address still works.
    bool changeEmail(const std::string& uid, const std::string& email) override
    {
        auto c = m_pool.acquire();
        try {
            transaction(*c, [&] {
                c->query("UPDATE users SET email = $2, email_key = $3, verified = 0 WHERE uid = $1",
                         {uid, email, addressKey(email)});
                c->query("DELETE FROM link_tokens WHERE uid = $1", {uid});
            });
            return true;
        } catch (const ConstraintViolation&) {
            return false;
        }
    }
    // Sets the hash, drops every link token and revokes every session except keepSessionId, all in
    // one transaction. The caller's own session therefore survives while all the others end.
    void changePassword(const std::string& uid, const std::string& hash, const std::string& keepSessionId) override
    {
        auto c = m_pool.acquire();
        transaction(*c, [&] {
            c->query("UPDATE users SET password_hash = $2 WHERE uid = $1", {uid, hash});
            c->query("DELETE FROM link_tokens WHERE uid = $1", {uid});
            c->query("UPDATE sessions SET revoked = 1 WHERE uid = $1 AND id <> $2", {uid, keepSessionId});
        });
    }
    void saveUserRecord(const std::string& uid, const std::string& email, std::int64_t now) override
    {
        auto c = m_pool.acquire();
        c->query("UPDATE users SET record_email = $2, record_saved_at = $3 WHERE uid = $1", {uid, email, now});
    }
    // Returns nullopt both for an unknown uid and for a user whose record_saved_at is still NULL.
    std::optional<std::int64_t> userRecordSavedAt(const std::string& uid) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("SELECT record_saved_at FROM users WHERE uid = $1", {uid});
        if (rows.empty() || !rows[0][0])
            return std::nullopt;
        return toInt(rows[0][0]);
    }
    // The schema declares ON DELETE CASCADE from sessions, link tokens, notices, reports and
    // agreements to users, and from access and refresh tokens to sessions. One row delete
    // therefore takes the account's dependants with it.
    void deleteUser(const std::string& uid) override
    {
        auto c = m_pool.acquire();
        c->query("DELETE FROM users WHERE uid = $1", {uid});
    }
    // Oldest first; uid breaks ties between accounts created in the same second.
    std::vector<UserRow> listUsers() override
    {
        auto c = m_pool.acquire();
        std::vector<UserRow> out;
        for (auto& r : c->query("SELECT uid, email, verified, password_hash, created_at FROM users ORDER BY created_at, uid", {}))
            out.push_back(toUser(r));
        return out;
    }

    // auth_at starts equal to created_at because $3 is reused for both columns.
    void createSession(const std::string& sessionId, const std::string& uid, std::int64_t now,
                       std::int64_t absoluteExpiry) override
    {
        auto c = m_pool.acquire();
        c->query("INSERT INTO sessions(id, uid, created_at, absolute_expiry, auth_at) VALUES ($1, $2, $3, $4, $3)",
                 {sessionId, uid, now, absoluteExpiry});
    }
    // Both hashes are inserted in one transaction, so a session never gets an access token without
    // its refresh token.
    void addTokens(const std::string& sessionId, const std::string& accessHash, std::int64_t accessExpiry,
                   const std::string& refreshHash) override
    {
        auto c = m_pool.acquire();
        transaction(*c, [&] {
            c->query("INSERT INTO access_tokens(hash, session_id, expires_at) VALUES ($1, $2, $3)",
                     {accessHash, sessionId, accessExpiry});
            c->query("INSERT INTO refresh_tokens(hash, session_id) VALUES ($1, $2)", {refreshHash, sessionId});
        });
    }
    // A token counts only while it is unexpired, its session is not revoked and the session's
    // absolute expiry is still ahead. All three are checked against now with strict greater-than,
    // so a value equal to now has already expired.
    std::optional<SessionInfo> sessionForAccessToken(const std::string& accessHash, std::int64_t now) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("SELECT s.id, s.uid, s.auth_at, a.expires_at, a.hash, "
                             "u.uid, u.email, u.verified, u.password_hash, u.created_at FROM access_tokens a "
                             "JOIN sessions s ON s.id = a.session_id JOIN users u ON u.uid = s.uid "
                             "WHERE a.hash = $1 AND a.expires_at > $2 AND s.revoked = 0 AND s.absolute_expiry > $2",
                             {accessHash, now});
        if (rows.empty())
            return std::nullopt;
        const std::string& stored = rows[0][4].value();
        // The index found the row; the comparison itself runs in constant time.
        if (stored.size() != accessHash.size() || sodium_memcmp(stored.data(), accessHash.data(), stored.size()) != 0)
            return std::nullopt;
        const auto& r = rows[0];
        // Columns 5 to 9 are uid, email, verified, password_hash and created_at, the order toUser
        // expects, so the slice drops the session columns in front.
        return SessionInfo{*r[0], *r[1], toInt(r[2]), toInt(r[3]), toUser(SqlRow(r.begin() + 5, r.end()))};
    }
    // The UPDATE with used = 0 both tests and marks the token in one statement. Of two concurrent
    // uses of one hash, only one gets a row back. The transaction commits in every outcome, so the
    // token stays used even when the answer is Expired or Unknown.
    RefreshResult useRefreshToken(const std::string& refreshHash, std::int64_t now) override
    {
        auto c = m_pool.acquire();
        RefreshResult result;
        transaction(*c, [&] {
            auto used = c->query("UPDATE refresh_tokens SET used = 1 WHERE hash = $1 AND used = 0 RETURNING session_id",
                                 {refreshHash});
            if (used.empty()) {
                // No fresh row came back, so this tells a hash that was never stored (Unknown)
                // from one that was already spent (Replayed).
                auto known = c->query("SELECT session_id FROM refresh_tokens WHERE hash = $1", {refreshHash});
                if (known.empty()) {
                    result.outcome = RefreshOutcome::Unknown;
                    return;
                }
                // A used token came back: whoever holds the chain now, it is no longer trusted.
                c->query("UPDATE sessions SET revoked = 1 WHERE id = $1", {*known[0][0]});
                auto s = c->query("SELECT uid FROM sessions WHERE id = $1", {*known[0][0]});
                // The session row may be gone, and then the uid in the result is empty.
                result = {RefreshOutcome::Replayed, *known[0][0], s.empty() ? "" : s[0][0].value_or("")};
                return;
            }
            auto s = c->query("SELECT uid, revoked, absolute_expiry FROM sessions WHERE id = $1", {*used[0][0]});
            // A session that is missing or already revoked answers Unknown rather than Replayed,
            // because nothing is revoked here.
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
        auto c = m_pool.acquire();
        c->query("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
    }
    void revokeUserSessions(const std::string& uid, const std::string& exceptSessionId) override
    {
        auto c = m_pool.acquire();
        c->query("UPDATE sessions SET revoked = 1 WHERE uid = $1 AND id <> $2", {uid, exceptSessionId});
    }
    // Moves auth_at to now, leaving created_at and absolute_expiry as they were.
    void markReauthenticated(const std::string& sessionId, std::int64_t now) override
    {
        auto c = m_pool.acquire();
        c->query("UPDATE sessions SET auth_at = $2 WHERE id = $1", {sessionId, now});
    }

    // The INSERT-SELECT writes no row, and raises no error, when the uid is unknown or the
    // account's email is no longer exactly sentTo. sent_to stores the account's key, not the
    // address as written.
    void addLinkToken(const std::string& hash, const std::string& uid, const std::string& purpose,
                      const std::string& sentTo, std::int64_t expiresAt) override
    {
        auto c = m_pool.acquire();
        // Bound to the key the address has now; when the address changed meanwhile the link is
        // stored for nothing and never works.
        c->query("INSERT INTO link_tokens(hash, uid, purpose, expires_at, sent_to) "
                 "SELECT $1, $2, $3, $4, email_key FROM users WHERE uid = $2 AND email = $5",
                 {hash, uid, purpose, expiresAt, sentTo});
    }
    // Applies the same conditions as useLink but marks nothing, so a link that passes here can
    // still be consumed later.
    std::optional<std::string> peekLinkToken(const std::string& hash, const std::string& purpose,
                                             std::int64_t now) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("SELECT l.uid FROM link_tokens l JOIN users u ON u.uid = l.uid "
                             "WHERE l.hash = $1 AND l.purpose = $2 AND l.used = 0 AND l.expires_at > $3 "
                             "AND l.sent_to = u.email_key",
                             {hash, purpose, now});
        return rows.empty() ? std::nullopt : rows[0][0];
    }
    // Consuming the link and setting verified share one transaction, so a used verify link always
    // leaves the account verified.
    std::optional<std::string> verifyWithLink(const std::string& hash, std::int64_t now) override
    {
        auto c = m_pool.acquire();
        std::optional<std::string> uid;
        transaction(*c, [&] {
            uid = useLink(*c, hash, "verify", now);
            if (uid)
                c->query("UPDATE users SET verified = 1 WHERE uid = $1", {*uid});
        });
        return uid;
    }
    // After the link is consumed, the account gets the new hash and is marked verified, since the
    // link reached the address. Every other link token is deleted and every session is revoked,
    // with no session kept.
    std::optional<std::string> resetWithLink(const std::string& hash, const std::string& passwordHash,
                                             std::int64_t now) override
    {
        auto c = m_pool.acquire();
        std::optional<std::string> uid;
        transaction(*c, [&] {
            uid = useLink(*c, hash, "reset", now);
            if (!uid)
                return;
            c->query("UPDATE users SET password_hash = $2, verified = 1 WHERE uid = $1", {*uid, passwordHash});
            c->query("DELETE FROM link_tokens WHERE uid = $1", {*uid});
            c->query("UPDATE sessions SET revoked = 1 WHERE uid = $1", {*uid});
        });
        return uid;
    }

    // True only on Postgres, where all instances share one database and so share throttle counts.
    bool sharesThrottles() const override { return m_dialect == Dialect::Postgres; }
    // Counts the key's events inside the window (at > nowMs - windowMs), looking at no more than
    // the newest `limit` of them. When that count reaches limit, wait is the time until the oldest
    // of them leaves the window; otherwise wait is 0. Example: limit 3, window 60000, now 100000,
    // events at 50000, 70000 and 90000 give count 3 and MIN 50000, so wait = 50000 + 60000 -
    // 100000 = 10000 ms.
    std::int64_t throttleHit(const std::string& key, int limit, std::int64_t windowMs, std::int64_t nowMs,
                             bool record) override
    {
        auto c = m_pool.acquire();
        std::int64_t wait = 0;
        auto count = [&] {
            auto rows = c->query("SELECT COUNT(*), MIN(at) FROM (SELECT at FROM throttle_events WHERE key = $1 "
                                 "AND at > $2 ORDER BY at DESC LIMIT $3) recent",
                                 {key, nowMs - windowMs, std::int64_t{limit}});
            if (toInt(rows.at(0).at(0)) >= limit)
                wait = std::max<std::int64_t>(1, toInt(rows[0][1]) + windowMs - nowMs);
        };
        // A look without recording is one statement: no transaction, no lock, so sign-ins put few
        // round trips in front of the cheap calls that share the pool.
        if (!record) {
            count();
            return wait;
        }
        // An event is recorded only when the attempt is not blocked, so blocked attempts do not
        // push the block further out.
        transaction(*c, [&] {
            // Serialises the count and the insert per key across instances.
            if (m_dialect == Dialect::Postgres)
                c->query("SELECT pg_advisory_xact_lock(7261002, hashtext($1))", {key});
            count();
            if (wait == 0)
                c->query("INSERT INTO throttle_events(key, at) VALUES ($1, $2)", {key, nowMs});
        });
        return wait;
    }
    void throttleClear(const std::string& key) override
    {
        auto c = m_pool.acquire();
        c->query("DELETE FROM throttle_events WHERE key = $1", {key});
    }

    // With toUid set, one row goes to that user, and the count is 1, or 0 when the user does not
    // exist. Otherwise one broadcast row is written, and the count is the number of accounts
    // created by the posting time: the same accounts pendingNotices will show it to. Only the
    // broadcast path adds the "*+" prefix to its signal payload.
    int postNotice(const std::string& toUid, const NoticeRow& n) override
    {
        auto c = m_pool.acquire();
        int count = 0;
        // A postedAt of 0 means post at the current time.
        const std::int64_t now = n.postedAt ? n.postedAt : nowSeconds();
        transaction(*c, [&] {
            if (!toUid.empty()) {
                auto rows = c->query("INSERT INTO notices(id, uid, title, message, date, link, image_id, agree, posted_at) "
                                     "SELECT $1, uid, $3, $4, $5, $6, $7, 0, $8 FROM users WHERE uid = $2 RETURNING id",
                                     {randomId("n_"), toUid, n.title, n.message, n.date, n.link, n.imageId, now});
                count = static_cast<int>(rows.size());
                // A signal goes out only when a row was inserted; an unknown uid stays silent.
                if (count)
                    signalChange(*c, toUid);
                return;
            }
            const std::string id = randomId("n_");
            c->query("INSERT INTO broadcast_notices(id, title, message, date, link, image_id, posted_at) "
                     "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                     {id, n.title, n.message, n.date, n.link, n.imageId, now});
            count = static_cast<int>(toInt(c->query("SELECT COUNT(*) FROM users WHERE created_at <= $1", {now}).at(0).at(0)));
            signalChange(*c, "*+" + id);
        });
        return count;
    }
    // Combines the user's personal notices not yet agreed with broadcasts posted at or after the
    // account's creation that have no agreement row for this user. Ordering is by posted_at, then
    // kind (personal 0 before broadcast 1 at the same second), then seq. Kind and seq are only for
    // ordering, and every row's agreed flag is false.
    std::vector<NoticeRow> pendingNotices(const std::string& uid) override
    {
        auto c = m_pool.acquire();
        std::vector<NoticeRow> out;
        for (auto& r : c->query("SELECT id, title, message, date, link, image_id, posted_at, 0 AS kind, seq FROM notices "
                                "WHERE uid = $1 AND agree = 0 "
                                "UNION ALL "
                                "SELECT b.id, b.title, b.message, b.date, b.link, b.image_id, b.posted_at, 1 AS kind, b.seq "
                                "FROM broadcast_notices b JOIN users u ON u.uid = $1 AND u.created_at <= b.posted_at "
                                "WHERE NOT EXISTS (SELECT 1 FROM broadcast_agreements a WHERE a.uid = $1 AND a.notice_id = b.id) "
                                "ORDER BY 7, 8, 9",
                                {uid}))
            out.push_back({*r[0], r[1].value_or(""), r[2].value_or(""), r[3].value_or(""), r[4].value_or(""),
                           r[5].value_or(""), false, toInt(r[6])});
        return out;
    }
    std::optional<NoticeRow> broadcastNotice(const std::string& id) override
    {
        auto c = m_pool.acquire();
        auto rows = c->query("SELECT id, title, message, date, link, image_id, posted_at FROM broadcast_notices WHERE id = $1",
                             {id});
        if (rows.empty())
            return std::nullopt;
        auto& r = rows[0];
        return NoticeRow{*r[0], r[1].value_or(""), r[2].value_or(""), r[3].value_or(""), r[4].value_or(""),
                         r[5].value_or(""), false, toInt(r[6])};
    }
    // Tries the personal notice first. If the UPDATE flips it, the answer is Agreed; if the notice
    // exists but is already agreed, the answer is AlreadyAgreed. Otherwise it tries a broadcast
    // the user is old enough to see, where ON CONFLICT turns an existing agreement into no row and
    // the follow-up SELECT reports AlreadyAgreed. Anything else, including a broadcast posted
    // before the account existed, stays NotFound.
    AgreeOutcome agreeNotice(const std::string& uid, const std::string& noticeId) override
    {
        auto c = m_pool.acquire();
        AgreeOutcome outcome = AgreeOutcome::NotFound;
        transaction(*c, [&] {
            if (!c->query("UPDATE notices SET agree = 1 WHERE id = $1 AND uid = $2 AND agree = 0 RETURNING id",
                          {noticeId, uid})
                     .empty())
                outcome = AgreeOutcome::Agreed;
            else if (!c->query("SELECT 1 FROM notices WHERE id = $1 AND uid = $2", {noticeId, uid}).empty())
                outcome = AgreeOutcome::AlreadyAgreed;
            // A notice posted to everyone: this user's agreement is a row of its own.
            else if (!c->query("INSERT INTO broadcast_agreements(uid, notice_id) SELECT u.uid, b.id "
                               "FROM broadcast_notices b JOIN users u ON u.uid = $1 AND u.created_at <= b.posted_at "
                               "WHERE b.id = $2 ON CONFLICT DO NOTHING RETURNING notice_id",
                               {uid, noticeId})
                          .empty())
                outcome = AgreeOutcome::Agreed;
            else if (!c->query("SELECT 1 FROM broadcast_agreements WHERE uid = $1 AND notice_id = $2", {uid, noticeId})
                          .empty())
                outcome = AgreeOutcome::AlreadyAgreed;
            // Only a real change is signalled, so other instances refresh this user's list once.
            if (outcome == AgreeOutcome::Agreed)
                signalChange(*c, uid);
        });
        return outcome;
    }
    // Sends an arbitrary payload over the same channel signalChange uses for notice changes.
    void broadcast(const std::string& message) override
    {
        auto c = m_pool.acquire();
        signalChange(*c, message);
    }
    // The constructor's zero-timeout call has already started the watch, so this picks up changes
    // made from that point on.
    std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) override
    {
        return m_pool.database().waitForNoticeChanges(timeout);
    }

    void addReport(const ReportRow& r) override
    {
        auto c = m_pool.acquire();
        c->query("INSERT INTO reports(id, uid, title, message, status, date) VALUES ($1, $2, $3, $4, $5, $6)",
                 {r.id, r.userId, r.title, r.message, r.status, r.date});
    }
    // Newest first, by insertion order (seq) rather than by the date text.
    std::vector<ReportRow> reports(const std::string& uid) override
    {
        auto c = m_pool.acquire();
        std::vector<ReportRow> out;
        for (auto& r : c->query("SELECT id, uid, title, message, status, date FROM reports WHERE uid = $1 ORDER BY seq DESC",
                                {uid}))
            out.push_back({*r[0], *r[1], r[2].value_or(""), r[3].value_or(""), r[4].value_or(""), r[5].value_or("")});
        return out;
    }
    // Returns false when no report has this id.
    bool setReportStatus(const std::string& reportId, const std::string& status) override
    {
        auto c = m_pool.acquire();
        return !c->query("UPDATE reports SET status = $2 WHERE id = $1 RETURNING id", {reportId, status}).empty();
    }

    // Deleting a session also removes its tokens through the cascade; expired access tokens of
    // live sessions are removed separately. Throttle times are in milliseconds while now is in
    // seconds, hence the * 1000. Example: now 100000 gives a cutoff of (100000 - 86400) * 1000 =
    // 13600000 ms.
    void purgeExpired(std::int64_t now) override
    {
        auto c = m_pool.acquire();
        c->query("DELETE FROM sessions WHERE revoked = 1 OR absolute_expiry < $1", {now});
        c->query("DELETE FROM access_tokens WHERE expires_at < $1", {now});
        c->query("DELETE FROM link_tokens WHERE used = 1 OR expires_at < $1", {now});
        // No throttle window is longer than a day.
        c->query("DELETE FROM throttle_events WHERE at < $1", {(now - 24 * 3600) * 1000});
    }

    // A round trip that shows a pooled connection can still run a statement.
    void ping() override
    {
        auto c = m_pool.acquire();
        c->query("SELECT 1", {});
    }
    std::string integrityCheck() override { return m_pool.database().integrityCheck(); }
    std::string describe() const override { return const_cast<ConnectionPool&>(m_pool).database().describe(); }

private:
    // Expects uid, email, verified, password_hash and created_at in that order. uid and email are
    // dereferenced, so they must not be NULL.
    static UserRow toUser(const SqlRow& r)
    {
        return {*r[0], *r[1], toInt(r[2]) != 0, r[3].value_or(""), toInt(r[4])};
    }
    std::optional<UserRow> oneUser(const std::string& sql, const std::string& key)
    {
        auto c = m_pool.acquire();
        auto rows = c->query(sql, {key});
        if (rows.empty())
            return std::nullopt;
        return toUser(rows[0]);
    }

    // Marks a link used when it is valid and its address is still the user's; answers the uid.
    static std::optional<std::string> useLink(Connection& c, const std::string& hash, const char* purpose,
                                              std::int64_t now)
    {
        // Testing and marking in one UPDATE lets a link work once even under concurrent use.
        // Comparing sent_to with the user's current email_key stops every link as soon as the
        // address key changes.
        auto rows = c.query("UPDATE link_tokens SET used = 1 WHERE hash = $1 AND purpose = $2 AND used = 0 "
                            "AND expires_at > $3 AND sent_to = (SELECT email_key FROM users WHERE users.uid = "
                            "link_tokens.uid) RETURNING uid",
                            {hash, std::string(purpose), now});
        return rows.empty() ? std::nullopt : rows[0][0];
    }

    // On SQLite, BEGIN IMMEDIATE takes the write lock at the start, so competing writers wait at
    // BEGIN instead of meeting halfway through. ROLLBACK is tried only on a connection still
    // usable, and its own failure is swallowed so the first exception is the one rethrown.
    template <typename F> void transaction(Connection& c, F&& body)
    {
        c.execute(m_dialect == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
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
        if (m_dialect == Dialect::Sqlite)
            c.query("INSERT INTO notice_changes(uid) VALUES ($1)", {uid});
        else
            c.query("SELECT pg_notify('velmora_notices', $1)", {uid});
    }

    // Keys were the address with ASCII letters lowered; now every spelling of an address shares
    // one key. The oldest account of each new key takes it; a later account whose address turns out
    // to be a twin of an earlier one keeps its old key (prefixed), so both owners still get in with
    // the spelling they signed up with. Outstanding links follow their account's key.
    static void rekeyAddresses(Connection& c)
    {
        // One account whose key must change: the key it has now and the key it gets.
        struct Change {
            std::string uid, oldKey, key;
        };
        std::vector<Change> changes;
        std::unordered_map<std::string, std::string> owner; // new key -> oldest uid
        const auto users = c.query("SELECT uid, email, email_key FROM users ORDER BY created_at, uid", {});
        // Users come oldest first and try_emplace keeps the first insert, so each new key maps to
        // its oldest account. Example: A, older, and B share a new key; A gets it, and B gets
        // "legacy:" plus B's old key.
        for (const auto& r : users)
            owner.try_emplace(addressKey(r[1].value_or("")), *r[0]);
        int twins = 0;
        for (const auto& r : users) {
            const std::string key = addressKey(r[1].value_or(""));
            Change ch{*r[0], r[2].value_or(""), key};
            if (owner.at(key) != ch.uid) {
                ch.key = kLegacyKey + ch.oldKey;
                ++twins;
            }
            // Rows whose key stays the same are left untouched.
            if (ch.key != ch.oldKey)
                changes.push_back(std::move(ch));
        }
        // Two steps, so no row ever holds a key another row still has.
        for (const auto& ch : changes)
            c.query("UPDATE users SET email_key = $2 WHERE uid = $1", {ch.uid, "migrating:" + ch.uid});
        for (const auto& ch : changes) {
            c.query("UPDATE users SET email_key = $2 WHERE uid = $1", {ch.uid, ch.key});
            // Only links bound to the account's old key move; links already bound to some other
            // key stay unusable.
            c.query("UPDATE link_tokens SET sent_to = $3 WHERE uid = $1 AND sent_to = $2", {ch.uid, ch.oldKey, ch.key});
        }
        if (twins > 0)
            std::fprintf(stderr,
                         "velmora.server.store: %d accounts have an address that an older account also has in another "
                         "spelling; each still signs in with the exact spelling it signed up with\n",
                         twins);
    }

    // All pending versions run in one transaction, so a failure in any step rolls back every step,
    // including the version rows. On Postgres a session-level advisory lock is held around the
    // transaction and released on both the success and the failure path.
    void migrate()
    {
        auto c = m_pool.acquire();
        if (m_dialect == Dialect::Postgres)
            c->execute("SELECT pg_advisory_lock(7261001)"); // one instance migrates at a time
        try {
            transaction(*c, [&] {
                c->execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
                auto rows = c->query("SELECT MAX(version) FROM schema_version", {});
                // MAX over an empty table yields one NULL row, which toInt turns into 0, so a new
                // store runs every version.
                const std::int64_t version = rows.empty() ? 0 : toInt(rows[0][0]);
                if (version < 1) {
                    c->execute(kSchemaCommon);
                    c->execute(m_dialect == Dialect::Sqlite ? kSchemaSqlite : kSchemaPostgres);
                    c->execute("INSERT INTO schema_version(version) VALUES (1)");
                }
                if (version < 2) {
                    // Links made before this version know no address; they stop working.
                    c->execute(kSchemaV2);
                    c->execute("INSERT INTO schema_version(version) VALUES (2)");
                }
                if (version < 3) {
                    c->execute(m_dialect == Dialect::Sqlite ? kSchemaV3Sqlite : kSchemaV3Postgres);
                    c->execute("INSERT INTO schema_version(version) VALUES (3)");
                }
                if (version < 4) {
                    rekeyAddresses(*c);
                    c->execute("INSERT INTO schema_version(version) VALUES (4)");
                }
            });
        } catch (...) {
            if (m_dialect == Dialect::Postgres && c->usable())
                c->execute("SELECT pg_advisory_unlock(7261001)");
            throw;
        }
        if (m_dialect == Dialect::Postgres)
            c->execute("SELECT pg_advisory_unlock(7261001)");
    }

    // Must stay declared before m_pool: the constructor reads the dialect from db before db moves
    // into the pool.
    Dialect m_dialect;
    ConnectionPool m_pool;
};

} // namespace

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<Database> db, int connections)
{
    return std::make_unique<SqlStore>(std::move(db), connections);
}

// libsodium is initialised before any store exists, because randomId and sodium_memcmp depend on
// it. "sqlite:" is seven characters, so "sqlite:data.db" opens "data.db". Any other scheme throws
// invalid_argument.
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
