#pragma once
// Runs the built velmora-server as a child process on a free loopback port and talks plain HTTP/1.1
// to it over sockets, so the tests see exactly what any client sees.
#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    boost::json::value json() const;
    std::string message() const; // the error body's "message"
    std::string error() const;   // the error body's "error"
};

// A plain loopback connection (-1 when refused); `receiveBuffer` bytes of socket buffer when given.
int openConnection(unsigned short port, int receiveBuffer = 0);
// Whether the server closes `fd` within `timeout` (data before the close is read and dropped).
bool closedWithin(int fd, std::chrono::milliseconds timeout);

// One HTTP exchange on a fresh connection.
Reply httpRequest(unsigned short port, const std::string& method, const std::string& target,
                  const std::string& body = {}, const std::string& bearer = {},
                  const std::vector<std::string>& extraHeaders = {});
// Sends raw bytes and returns whatever comes back until the server closes or `timeout` passes.
std::string rawExchange(unsigned short port, const std::string& bytes,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// A server-sent-event stream reader.
class EventStream {
public:
    EventStream(unsigned short port, const std::string& bearer);
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    int status() const { return m_status; }
    const std::string& error() const { return m_error; }
    int heartbeats() const { return m_heartbeats; }
    // The next "event:" block (comments skipped); nullopt on timeout or when the server closed.
    struct Event {
        std::string name;
        std::string data;
    };
    std::optional<Event> next(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Skips events until one satisfies `match` (a snapshot may repeat the previous one).
    std::optional<Event> waitFor(const std::function<bool(const Event&)>& match,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::optional<Event> waitForNotices(std::size_t count,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::optional<Event> waitForRevoked(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    bool closedByServer(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void dropAbruptly(); // RST, as a crashed client would

private:
    int m_fd = -1;
    int m_status = 0;
    std::string m_buffer;
    std::string m_error;
    int m_heartbeats = 0;
};

struct ServerOptions {
    std::vector<std::string> extraArgs;
};

class ServerProcess {
public:
    ServerProcess(std::string storeUrl, std::filesystem::path folder);
    ~ServerProcess();
    // `fastHashing`: libsodium's minimum argon2id limits, so sign-ups in tests stay quick.
    void start(const std::vector<std::string>& extraArgs = {}, bool fastHashing = true);
    void stop();    // SIGTERM and wait
    void signalStop(); // SIGTERM only
    // The exit status once the process has ended, or -1 when it still runs after `timeout`.
    int waitForExit(std::chrono::milliseconds timeout);
    void killHard(); // SIGKILL
    // Descriptors the next start may open (soft and hard limit); 0 leaves the limit as it is.
    void setFileLimit(unsigned long files) { m_fileLimit = files; }
    bool running() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    unsigned short port() const { return m_port; }
    const std::filesystem::path& mailbox() const { return m_mailbox; }
    std::string log() const;
    // What the server printed on its standard output at start (listen address, store, limits).
    const std::string& startOutput() const { return m_startOutput; }
    // Runs `velmora-server admin ...` on the same store; returns exit code, output in `out`.
    int admin(const std::vector<std::string>& args, std::string* out = nullptr) const;
    const std::string& storeUrl() const { return m_storeUrl; }

private:
    std::string m_storeUrl;
    std::filesystem::path m_folder;
    std::filesystem::path m_mailbox;
    std::filesystem::path m_logFile;
    int m_pid = -1;
    unsigned short m_port = 0;
    unsigned long m_fileLimit = 0;
    std::string m_startOutput;
};

// Mails in the mailbox addressed to `to`, oldest first (whole .eml texts).
std::vector<std::string> mailsTo(const std::filesystem::path& mailbox, const std::string& to);
// Waits for the newest link with `path` in a mail to `to`; empty when none arrives in time.
std::string waitForLink(const std::filesystem::path& mailbox, const std::string& to, const std::string& path,
                        std::size_t afterCount = 0);
// Splits http://host:port/target into the target part.
std::string targetOf(const std::string& url);

// Runs SQL statements (no results) straight on a store, as an older server version would have left it.
void runSql(const std::string& storeUrl, const std::string& sql);

// A fresh, empty store for one test: a SQLite file in `folder`, or a new PostgreSQL database.
// Returns nullopt for PostgreSQL when no test server is configured.
std::optional<std::string> freshStore(const std::string& kind, const std::filesystem::path& folder);

} // namespace velmora::test
