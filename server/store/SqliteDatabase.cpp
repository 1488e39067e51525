// SQLite in WAL mode with synchronous=FULL, so an acknowledged write survives a crash or power loss.
#include "store/Database.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velmora::server {
namespace {

// Works on a copy, one character at a time, so every '$' in the text becomes '?'. The statement
// cache is keyed by the caller's original text, not by this result.
std::string toSqlite(const std::string& sql)
{
    // $N placeholders become ?N, which SQLite binds by the same index.
    std::string out = sql;
    for (auto& ch : out)
        if (ch == '$')
            ch = '?';
    return out;
}

// SQLite lets one writer in at a time and makes the others sleep in its busy handler, which adds
// long tails under load. Writers of this process queue on one mutex instead; readers (WAL) never wait.
bool isRead(const std::string& sql)
{
    // Only spaces and newlines are skipped before the match, which is case-sensitive: "  SELECT 1"
    // counts as a read and needs no lock, while "select 1" is treated as a write and takes the
    // writer mutex.
    std::size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n'))
        ++i;
    return sql.compare(i, 6, "SELECT") == 0 || sql.compare(i, 6, "PRAGMA") == 0;
}

// Wraps one SQLite handle and its cache of prepared statements. m_writer wraps the mutex shared by
// every connection of one SqliteDatabase; it is constructed unlocked and is locked only while a
// write or an explicit transaction runs. The handle is opened with NOMUTEX, so one connection
// object must not be used from two threads at once.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, std::mutex& writer) : m_writer(writer, std::defer_lock)
    {
        const int rc = sqlite3_open_v2(path.c_str(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // On failure SQLite may still return a handle that carries the error text. The message is
        // read from it first, then the handle is closed before throwing, because the destructor
        // never runs for a constructor that throws.
        if (rc != SQLITE_OK) {
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw StoreUnavailable("cannot open the SQLite store: " + msg);
        }
        sqlite3_busy_timeout(m_db, 10000);
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=FULL");
        execute("PRAGMA foreign_keys=ON");
    }
    // Every cached statement is finalized first, because sqlite3_close refuses to close a handle
    // that still has unfinalized statements.
    ~SqliteConnection() override
    {
        for (auto& [sql, stmt] : m_cache)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    // Parameters bind to ?1…?N in order. A string binds as text (copied, via SQLITE_TRANSIENT), an
    // int64 as an integer, and any other alternative as NULL. Every non-NULL column comes back as
    // text, so an integer 42 reads as "42".
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        // Outside a transaction a write takes the lock for this one statement.
        std::unique_lock<std::mutex> single;
        // A connection that already holds m_writer inside BEGIN…COMMIT takes nothing more, because
        // std::mutex is not recursive. `single` unlocks on return or throw.
        if (!m_writer.owns_lock() && !isRead(sql))
            single = std::unique_lock(*m_writer.mutex());
        sqlite3_stmt* stmt = prepared(sql);
        // The cached statement may still hold the previous call's position and bindings. Clearing
        // them also makes any parameter not passed bind as NULL.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int idx = static_cast<int>(i + 1);
            if (auto s = std::get_if<std::string>(&params[i]))
                sqlite3_bind_text(stmt, idx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else if (auto n = std::get_if<std::int64_t>(&params[i]))
                sqlite3_bind_int64(stmt, idx, *n);
            else
                sqlite3_bind_null(stmt, idx);
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) {
                SqlRow row;
                const int n = sqlite3_column_count(stmt);
                for (int c = 0; c < n; ++c) {
                    if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                        row.emplace_back();
                    } else {
                        // sqlite3_column_text converts numbers to text, so the byte count is taken
                        // after it to match the converted form. Embedded zero bytes are kept.
                        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                        row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                    }
                }
                rows.push_back(std::move(row));
                continue;
            }
            // Resetting on DONE or on an error ends the statement's read before returning or
            // throwing, so no open read lingers on this connection.
            sqlite3_reset(stmt);
            if (rc == SQLITE_DONE)
                return rows;
            fail(rc);
        }
    }

    // "BEGIN…" takes m_writer and keeps it past this call, and COMMIT or ROLLBACK release it after
    // running. Any other non-read statement outside a transaction holds it only for itself.
    // Example: BEGIN sets acquired=true and release=false; a later UPDATE finds owns_lock() true
    // and takes nothing; COMMIT sets release=true and unlocks.
    void execute(const std::string& sql) override
    {
        const bool begin = sql.starts_with("BEGIN");
        const bool end = sql == "COMMIT" || sql == "ROLLBACK";
        bool acquired = false;
        if (!end && !m_writer.owns_lock() && (begin || !isRead(sql))) {
            m_writer.lock(); // a transaction holds it until COMMIT or ROLLBACK
            acquired = true;
        }
        const bool release = end || (acquired && !begin);
        // Unlocks from its destructor, so the mutex is also freed when fail() throws after a
        // failed COMMIT or a failed single write.
        struct Release {
            std::unique_lock<std::mutex>& lock;
            bool on;
            ~Release()
            {
                if (on && lock.owns_lock())
                    lock.unlock();
            }
        } releaseAfter{m_writer, release};
        char* err = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
        std::string msg = err ? err : "";
        sqlite3_free(err);
        if (rc != SQLITE_OK)
            fail(rc);
    }

    bool usable() const override { return m_db != nullptr; }

private:
    // One prepared statement is kept per distinct SQL text and is finalized only in the
    // destructor. A statement that fails to prepare is not cached, so it is prepared again on the
    // next call.
    sqlite3_stmt* prepared(const std::string& sql)
    {
        if (auto it = m_cache.find(sql); it != m_cache.end())
            return it->second;
        const std::string text = toSqlite(sql);
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
        m_cache.emplace(sql, stmt);
        return stmt;
    }

    // Extended codes are masked to their primary code. For example, SQLITE_CONSTRAINT_UNIQUE
    // (2067) & 0xff gives 19, SQLITE_CONSTRAINT, which throws ConstraintViolation. BUSY and LOCKED
    // throw StoreUnavailable; anything else throws runtime_error.
    [[noreturn]] void fail(int rc)
    {
        const std::string msg = sqlite3_errmsg(m_db);
        const int primary = rc & 0xff;
        if (primary == SQLITE_CONSTRAINT)
            throw ConstraintViolation(msg);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw StoreUnavailable("the SQLite store is busy: " + msg);
        throw std::runtime_error("SQLite: " + msg);
    }

    std::unique_lock<std::mutex> m_writer;
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_cache;
};

// Every connect() opens a new handle on the same file, and all of them lock the one m_writer. That
// mutex must therefore outlive every connection made from it.
class SqliteDatabase final : public Database {
public:
    // The parent directories are created so that opening with SQLITE_OPEN_CREATE can make the
    // file. A bare file name has an empty parent and creates nothing.
    explicit SqliteDatabase(std::string path) : m_path(std::move(path))
    {
        const auto parent = std::filesystem::path(m_path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
    }
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<Connection> connect() override { return std::make_unique<SqliteConnection>(m_path, m_writer); }

    // Changes are rows of notice_changes written by any process. The watcher checks the database's
    // data version every few milliseconds (a cheap read of a counter) and reads rows only when
    // another connection has committed something.
    std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) override
    {
        // The first call only records the highest seq (0 for an empty table) and the current data
        // version, then returns nothing. Changes written before watching began are therefore never
        // reported.
        if (!m_watcher)
            m_watcher = std::make_unique<SqliteConnection>(m_path, m_writer);
        if (m_lastSeq < 0) {
            auto rows = m_watcher->query("SELECT COALESCE(MAX(seq), 0) FROM notice_changes", {});
            m_lastSeq = std::stoll(rows.at(0).at(0).value_or("0"));
            m_dataVersion = currentDataVersion();
            return {};
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto version = currentDataVersion();
            if (version != m_dataVersion) {
                m_dataVersion = version;
                auto rows = m_watcher->query("SELECT seq, uid FROM notice_changes WHERE seq > $1 ORDER BY seq", {m_lastSeq});
                std::vector<std::string> uids;
                for (auto& row : rows) {
                    // Rows come ordered by seq, so m_lastSeq ends at the newest one. A NULL uid
                    // reads as "*", meaning everyone.
                    m_lastSeq = std::stoll(row.at(0).value_or("0"));
                    uids.push_back(row.at(1).value_or("*"));
                }
                // Every 400th version change deletes rows more than 1000 behind the newest. For
                // example, at seq 5000, rows below 4000 go. As a write, this DELETE takes the
                // writer mutex.
                if (++m_reads % 400 == 0)
                    m_watcher->query("DELETE FROM notice_changes WHERE seq < $1", {m_lastSeq - 1000});
                // A commit that touched other tables moves the version without adding rows, so
                // waiting continues instead of returning empty.
                if (!uids.empty())
                    return uids;
            }
            // The deadline is checked after each poll, so a zero timeout still checks once.
            if (std::chrono::steady_clock::now() >= deadline)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Uses a connection of its own, closed on return. The rows of integrity_check are joined with
    // newlines, and the number of foreign_key_check rows is appended when there are any.
    std::string integrityCheck() override
    {
        SqliteConnection c(m_path, m_writer);
        auto rows = c.query("PRAGMA integrity_check", {});
        std::string out;
        for (auto& row : rows)
            out += (out.empty() ? "" : "\n") + row.at(0).value_or("");
        auto fk = c.query("PRAGMA foreign_key_check", {});
        if (!fk.empty())
            out += "\nforeign key violations: " + std::to_string(fk.size());
        return out;
    }
    std::string describe() const override { return "sqlite:" + m_path; }

private:
    std::string m_path;
    std::mutex m_writer;
    std::unique_ptr<SqliteConnection> m_watcher;
    // Reads through m_watcher, so it may only run once waitForNoticeChanges has created it.
    std::int64_t currentDataVersion()
    {
        return std::stoll(m_watcher->query("PRAGMA data_version", {}).at(0).at(0).value_or("0"));
    }

    // -1 marks a watcher that has not yet recorded its starting seq.
    std::int64_t m_lastSeq = -1;
    std::int64_t m_dataVersion = 0;
    std::uint64_t m_reads = 0;
};

} // namespace

// Opens no file yet; the first connect() or watch call opens it.
std::unique_ptr<Database> openSqliteDatabase(const std::string& path)
{
    return std::make_unique<SqliteDatabase>(path);
}

} // namespace velmora::server
