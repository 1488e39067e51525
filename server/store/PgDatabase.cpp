// PostgreSQL through libpq: statements prepared once per connection, notices fanned out to every
// server instance with LISTEN/NOTIFY on the channel velmora_notices.
#include "store/Database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <thread>
#include <unordered_map>

namespace velmora::server {
namespace {

// Each instance owns one libpq connection; statements are prepared on first use and cached by SQL
// text, and an error that points to a lost connection sets m_broken so usable() turns false and
// the pool drops it.
class PgConnection final : public Connection {
public:
    explicit PgConnection(const std::string& url)
    {
        m_conn = PQconnectdb(url.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            m_conn = nullptr;
            throw StoreUnavailable("cannot connect to PostgreSQL: " + trim(msg));
        }
        // Limits server messages, which libpq prints to stderr by default, to warnings and above.
        execute("SET client_min_messages TO warning");
    }
    ~PgConnection() override { PQfinish(m_conn); }

    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override
    {
        const std::string& name = prepared(sql, static_cast<int>(params.size()));
        // texts is sized up front and never grows, so the c_str pointers stored in values stay
        // valid; a monostate parameter leaves its pointer null, which libpq sends as SQL NULL, and
        // an integer such as 42 goes as the text "42".
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (auto s = std::get_if<std::string>(&params[i])) {
                texts[i] = *s;
                values[i] = texts[i].c_str();
            } else if (auto n = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            }
        }
        // Null lengths and formats make every parameter text, and the last 0 asks for text
        // results.
        PGresult* res = PQexecPrepared(m_conn, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                       nullptr, 0);
        return collect(res);
    }

    void execute(const std::string& sql) override { collect(PQexec(m_conn, sql.c_str())); }

    bool usable() const override { return m_conn && PQstatus(m_conn) == CONNECTION_OK && !m_broken; }

private:
    static std::string trim(std::string s)
    {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        return s;
    }

    const std::string& prepared(const std::string& sql, int nParams)
    {
        if (auto it = m_names.find(sql); it != m_names.end())
            return it->second;
        // Names follow the cache size, so the third statement is s2; if preparing fails, collect
        // throws before the cache changes and the next call tries the same name again.
        std::string name = "s" + std::to_string(m_names.size());
        PGresult* res = PQprepare(m_conn, name.c_str(), sql.c_str(), nParams, nullptr);
        collect(res);
        return m_names.emplace(sql, std::move(name)).first->second;
    }

    std::vector<SqlRow> collect(PGresult* res)
    {
        const auto status = PQresultStatus(res);
        // Errors are sorted by SQLSTATE: a bad connection state, no code (as with a null result),
        // class 08 connection exceptions or 57P operator intervention mark the connection broken;
        // 23505, a unique violation, becomes ConstraintViolation; anything else a plain
        // runtime_error.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
            const std::string code = state ? state : "";
            const std::string msg = trim(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
            PQclear(res);
            if (PQstatus(m_conn) != CONNECTION_OK || code.empty() || code.starts_with("08") || code.starts_with("57P")) {
                m_broken = true;
                throw StoreUnavailable("PostgreSQL connection lost: " + msg);
            }
            if (code == "23505")
                throw ConstraintViolation(msg);
            throw std::runtime_error("PostgreSQL: " + msg);
        }
        std::vector<SqlRow> rows;
        const int n = PQntuples(res);
        const int m = PQnfields(res);
        rows.reserve(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            SqlRow row;
            row.reserve(static_cast<std::size_t>(m));
            for (int c = 0; c < m; ++c) {
                // SQL NULL becomes an empty optional; other values are copied by length in text
                // form.
                if (PQgetisnull(res, r, c))
                    row.emplace_back();
                else
                    row.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<std::size_t>(PQgetlength(res, r, c))));
            }
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    PGconn* m_conn = nullptr;
    bool m_broken = false;
    std::unordered_map<std::string, std::string> m_names;
};

class PgDatabase final : public Database {
public:
    explicit PgDatabase(std::string url) : m_url(std::move(url)) {}
    ~PgDatabase() override { PQfinish(m_listener); }

    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<Connection> connect() override { return std::make_unique<PgConnection>(m_url); }

    // The listener is a separate connection outside the pool, opened lazily and reopened after
    // loss; a failed attempt sleeps the whole timeout so the watch loop does not spin, and every
    // reconnect after the first returns "*" so all users are re-read.
    std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) override
    {
        std::vector<std::string> out;
        if (!m_listener || PQstatus(m_listener) != CONNECTION_OK) {
            PQfinish(m_listener);
            m_listener = PQconnectdb(m_url.c_str());
            PGresult* res = PQstatus(m_listener) == CONNECTION_OK ? PQexec(m_listener, "LISTEN velmora_notices") : nullptr;
            const bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
            PQclear(res);
            if (!ok) {
                PQfinish(m_listener);
                m_listener = nullptr;
                std::this_thread::sleep_for(timeout);
                return out;
            }
            if (m_everConnected)
                out.emplace_back("*"); // notifications may have been missed while away
            m_everConnected = true;
        }
        pollfd pfd{PQsocket(m_listener), POLLIN, 0};
        // Waits up to the timeout for data, then drains every queued notification; a payload
        // becomes the entry as sent, or "*" when missing.
        if (::poll(&pfd, 1, static_cast<int>(timeout.count())) > 0) {
            // A failed read drops the listener; the next call reconnects and reports "*".
            if (!PQconsumeInput(m_listener)) {
                PQfinish(m_listener);
                m_listener = nullptr;
                return out;
            }
            while (PGnotify* n = PQnotifies(m_listener)) {
                out.emplace_back(n->extra ? n->extra : "*");
                PQfreemem(n);
            }
        }
        return out;
    }

    std::string integrityCheck() override
    {
        // Uses its own connection rather than the pool and counts sessions whose uid has no user;
        // a NULL count is read as 0.
        PgConnection c(m_url);
        auto rows = c.query("SELECT count(*) FROM sessions s LEFT JOIN users u ON u.uid = s.uid WHERE u.uid IS NULL", {});
        return rows.at(0).at(0).value_or("0") == "0" ? "ok" : "orphaned sessions";
    }

    std::string describe() const override
    {
        // Only host and database: a URL may carry a password.
        PQconninfoOption* opts = PQconninfoParse(m_url.c_str(), nullptr);
        std::string host, port, db;
        for (auto o = opts; o && o->keyword; ++o) {
            if (!o->val)
                continue;
            const std::string k = o->keyword;
            if (k == "host")
                host = o->val;
            else if (k == "port")
                port = o->val;
            else if (k == "dbname")
                db = o->val;
        }
        PQconninfoFree(opts);
        return "postgresql://" + host + (port.empty() ? "" : ":" + port) + "/" + db;
    }

private:
    std::string m_url;
    PGconn* m_listener = nullptr;
    bool m_everConnected = false;
};

} // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& url)
{
    return std::make_unique<PgDatabase>(url);
}

} // namespace velmora::server
