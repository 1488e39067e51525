#pragma once
// A small layer under the store: pooled connections that run prepared statements written with
// $1…$N placeholders, in the SQLite or PostgreSQL dialect.
#include "store/Store.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <variant>

namespace velmora::server {

struct ConstraintViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

using SqlValue = std::variant<std::monostate, std::string, std::int64_t>;
using SqlRow = std::vector<std::optional<std::string>>;

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement (prepared once per connection and kept) and returns its rows.
    virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) = 0;
    // Runs plain SQL without parameters (schema, transaction control).
    virtual void execute(const std::string& sql) = 0;
    virtual bool usable() const = 0;
};

class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<Connection> connect() = 0;
    virtual std::vector<std::string> waitForNoticeChanges(std::chrono::milliseconds timeout) = 0;
    virtual std::string integrityCheck() = 0;
    virtual std::string describe() const = 0;
};

class ConnectionPool {
public:
    ConnectionPool(std::unique_ptr<Database> db, int size);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : m_pool(pool), m_conn(std::move(c)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { m_pool.release(std::move(m_conn)); }
        Connection* operator->() { return m_conn.get(); }
        Connection& operator*() { return *m_conn; }

    private:
        ConnectionPool& m_pool;
        std::unique_ptr<Connection> m_conn;
    };

    Lease acquire();
    Database& database() { return *m_db; }

private:
    void release(std::unique_ptr<Connection> c);
    std::unique_ptr<Database> m_db;
    int m_size;
    int m_open = 0;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

std::unique_ptr<Database> openSqliteDatabase(const std::string& path);
std::unique_ptr<Database> openPostgresDatabase(const std::string& url);
std::unique_ptr<Store> makeSqlStore(std::unique_ptr<Database> db, int connections);

} // namespace velmora::server
