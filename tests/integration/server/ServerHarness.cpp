/*
 * Drives the server under test from outside: it starts and stops the server binary as a child
 * process, runs its admin subcommand, and talks to it over loopback TCP. httpRequest opens one
 * connection per request, writes a hand-built HTTP/1.1 request and parses the whole reply into a
 * Reply once the server closes; rawExchange sends arbitrary bytes instead. EventStream keeps one
 * connection open to the notices stream and splits what arrives into server-sent events. The
 * mailbox helpers read the .eml files the server writes into its mailbox folder, and freshStore
 * and runSql prepare and change SQLite or PostgreSQL stores directly.
 */
#include "ServerHarness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velmora::test {

namespace {

// Loops because send may accept only part of the buffer; MSG_NOSIGNAL makes a peer that has closed
// give an error instead of raising SIGPIPE in the test process. Returns false on an error or a
// send of zero bytes.
bool sendAll(int fd, const std::string& bytes)
{
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the peer closes or `timeout` passes without data.
std::string readAll(int fd, std::chrono::milliseconds timeout)
{
    std::string out;
    char buf[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The timeout bounds each wait for data, not the whole read: with 30 s, a server sending a
        // byte every second keeps the loop going until it closes.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// Parses a complete HTTP/1.1 reply. The status is the three characters at offset 9, as in
// "HTTP/1.1 413 Payload Too Large"; fewer than 12 bytes or no blank line after the head gives a
// default Reply.
Reply parseReply(const std::string& raw)
{
    Reply r;
    const auto headEnd = raw.find("\r\n\r\n");
    if (raw.size() < 12 || headEnd == std::string::npos)
        return r;
    r.status = std::stoi(raw.substr(9, 3));
    std::istringstream head(raw.substr(0, headEnd));
    std::string line;
    // Skips the status line before reading the header lines.
    std::getline(head, line);
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Header names are lowercased, so lookups use names like "content-length"; a repeated
        // header keeps its last value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        r.headers[name] = value;
    }
    r.body = raw.substr(headEnd + 4);
    if (auto it = r.headers.find("content-length"); it != r.headers.end())
        r.body.resize(std::min(r.body.size(), static_cast<std::size_t>(std::stoul(it->second))));
    return r;
}

std::string randomSuffix()
{
    // One engine, seeded once per process, serves every call, so database names differ within a
    // run.
    static std::mt19937_64 rng{std::random_device{}()};
    std::ostringstream s;
    s << std::hex << rng();
    return s.str();
}

} // namespace

int openConnection(unsigned short port, int receiveBuffer)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the peer closes or errors before the deadline; data that arrives meanwhile is read and
// thrown away. False when the deadline passes or a wait times out with the socket still open.
bool closedWithin(int fd, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        if (::recv(fd, buf, sizeof buf, 0) <= 0)
            return true;
    }
}

// A body that is not JSON gives a null value rather than an exception, so callers can test
// is_object().
boost::json::value Reply::json() const
{
    std::error_code ec;
    auto v = boost::json::parse(body, ec);
    return ec ? boost::json::value() : v;
}

// Empty when the body is not a JSON object or its "message" is missing or not a string.
std::string Reply::message() const
{
    auto v = json();
    if (!v.is_object() || !v.as_object().contains("message") || !v.at("message").is_string())
        return {};
    return std::string(v.at("message").as_string());
}

// Same rules as message(), for the "error" field.
std::string Reply::error() const
{
    auto v = json();
    if (!v.is_object() || !v.as_object().contains("error") || !v.at("error").is_string())
        return {};
    return std::string(v.at("error").as_string());
}

// Each call uses a fresh connection with Connection: close, so readAll ends when the server closes
// instead of waiting out its timeout.
Reply httpRequest(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
                  const std::string& bearer, const std::vector<std::string>& extraHeaders)
{
    int fd = openConnection(port);
    if (fd < 0)
        return {};
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n";
    if (!bearer.empty())
        req += "Authorization: Bearer " + bearer + "\r\n";
    for (const auto& h : extraHeaders)
        req += h + "\r\n";
    // An empty POST still gets a Content-Length of 0; a Content-Type given in extraHeaders
    // replaces the JSON one.
    if (!body.empty() || method == "POST") {
        bool form = false;
        for (const auto& h : extraHeaders)
            form = form || h.starts_with("Content-Type");
        if (!form)
            req += "Content-Type: application/json\r\n";
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    req += "\r\n" + body;
    sendAll(fd, req);
    // Up to 30 s of silence is tolerated before the reply is taken as whatever has arrived.
    const std::string raw = readAll(fd, std::chrono::milliseconds(30000));
    ::close(fd);
    // A failed connection returns a default Reply, as does a reply cut off before its head ends.
    return parseReply(raw);
}

// Sends the bytes as given and returns the raw answer, unparsed, after the peer closes or
// `timeout` passes without data.
std::string rawExchange(unsigned short port, const std::string& bytes, std::chrono::milliseconds timeout)
{
    int fd = openConnection(port);
    if (fd < 0)
        return {};
    sendAll(fd, bytes);
    std::string out = readAll(fd, timeout);
    ::close(fd);
    return out;
}

// Opens the notices stream and reads the response head, waiting up to 5 s for each piece. Bytes
// received after the head stay in m_buffer as the start of the event data.
EventStream::EventStream(unsigned short port, const std::string& bearer)
{
    m_fd = openConnection(port);
    if (m_fd < 0) {
        m_error = std::string("connect: ") + std::strerror(errno);
        return;
    }
    sendAll(m_fd, "GET /v1/notices/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n"
                 "Authorization: Bearer " + bearer + "\r\n\r\n");
    // Read the head.
    char buf[4096];
    while (m_buffer.find("\r\n\r\n") == std::string::npos) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            m_error = "no answer";
            return;
        }
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            // On a close or error the loop stops, but a status is still parsed from whatever head
            // bytes arrived.
            m_error = n == 0 ? std::string("closed by server") : std::string("recv: ") + std::strerror(errno);
            break;
        }
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
    if (m_buffer.size() >= 12)
        m_status = std::stoi(m_buffer.substr(9, 3));
    const auto end = m_buffer.find("\r\n\r\n");
    m_buffer = end == std::string::npos ? std::string() : m_buffer.substr(end + 4);
}

EventStream::~EventStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Returns the next named event within `timeout`. Blocks end at a blank line; "event: " sets the
// name, "data: " lines are joined without a separator, and ": heartbeat" lines are counted. A
// block such as ": heartbeat\n\n" has no name, so it is dropped and reading goes on.
std::optional<EventStream::Event> EventStream::next(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[16384];
    for (;;) {
        // Take whole blocks from the buffer; skip comment-only and retry-only blocks.
        for (auto end = m_buffer.find("\n\n"); end != std::string::npos; end = m_buffer.find("\n\n")) {
            const std::string block = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 2);
            Event e;
            std::istringstream lines(block);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.starts_with(": heartbeat"))
                    ++m_heartbeats;
                if (line.starts_with("event: "))
                    e.name = line.substr(7);
                else if (line.starts_with("data: "))
                    e.data += line.substr(6);
            }
            if (!e.name.empty())
                return e;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // After dropAbruptly m_fd is -1: events already buffered are still returned, then nullopt.
        if (m_fd < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
}

// Passes only the time still left to each next() call, so the whole wait is bounded by `timeout`;
// events that do not match are consumed and lost.
std::optional<EventStream::Event> EventStream::waitFor(const std::function<bool(const Event&)>& match,
                                                      std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto e = next(left);
        // A null from next (timeout or closed stream) ends the wait at once.
        if (!e || match(*e))
            return e;
    }
}

// Matches a "notices" event whose JSON data holds a "notices" array of exactly `count` entries, so
// a list of two does not satisfy a wait for one.
std::optional<EventStream::Event> EventStream::waitForNotices(std::size_t count, std::chrono::milliseconds timeout)
{
    return waitFor(
        [count](const Event& e) {
            if (e.name != "notices")
                return false;
            auto v = boost::json::parse(e.data);
            return v.at("notices").as_array().size() == count;
        },
        timeout);
}

std::optional<EventStream::Event> EventStream::waitForRevoked(std::chrono::milliseconds timeout)
{
    return waitFor([](const Event& e) { return e.name == "revoked"; }, timeout);
}

// True once recv reports a close or error; incoming data is discarded. Each poll waits at least 1
// ms so a nearly spent deadline is not passed to poll as zero.
bool EventStream::closedByServer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

// SO_LINGER with a zero timeout makes close reset the connection instead of closing it in order,
// as a crashed client would.
void EventStream::dropAbruptly()
{
    linger l{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(m_fd);
    m_fd = -1;
}

// The mailbox folder and the log file sit inside the test folder and are reused across restarts.
ServerProcess::ServerProcess(std::string storeUrl, std::filesystem::path folder)
    : m_storeUrl(std::move(storeUrl)), m_folder(std::move(folder)), m_mailbox(m_folder / "mailbox"),
      m_logFile(m_folder / "server.log")
{
}

// A server still running at destruction is killed and reaped.
ServerProcess::~ServerProcess()
{
    if (m_pid > 0)
        killHard();
}

// Starts the server on port 0 so the kernel picks a free port, then reads the child's stdout until
// the "listening on" line reveals it. stdout goes to a pipe used only for that; stderr is appended
// to server.log, so restarts add to one log.
void ServerProcess::start(const std::vector<std::string>& extraArgs, bool fastHashing)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args{VELMORA_SERVER_BINARY, "--listen", "127.0.0.1:0", "--store", m_storeUrl,
                                  "--mailbox", m_mailbox.string()};
    if (fastHashing)
        args.push_back("--test-only-fast-password-hashing");
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a crashed test leaves no server behind
        // m_fileLimit, when positive, caps the child's open files, soft and hard limit alike.
        if (m_fileLimit > 0) {
            const rlimit files{m_fileLimit, m_fileLimit};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        ::dup2(out[1], 1);
        const int log = ::open(m_logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    m_pid = pid;
    std::string text;
    char buf[1024];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    static const std::regex listening("listening on https?://127\\.0\\.0\\.1:([0-9]+)");
    std::smatch m;
    // Reads for up to 30 s; a one-second poll that sees nothing just retries until the deadline.
    while (!std::regex_search(text, m, listening) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    m_startOutput = text;
    // Without the line the child is killed and reaped, and the error carries the log written so
    // far.
    if (!std::regex_search(text, m, listening)) {
        killHard();
        throw std::runtime_error("server did not start: " + log());
    }
    m_port = static_cast<unsigned short>(std::stoi(m[1].str()));
}

// Sends SIGTERM and checks for exit every 100 ms, 100 times (about 10 s), then falls back to
// killHard.
void ServerProcess::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    killHard();
}

// Sends SIGTERM without waiting; waitForExit collects the result.
void ServerProcess::signalStop()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

// Returns the exit code, or 128 plus the signal number for a process killed by a signal (SIGKILL
// gives 137); -1 on timeout or when no process is running.
int ServerProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return -1;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// SIGKILL then a blocking waitpid, so the process is reaped and m_pid cleared before returning.
void ServerProcess::killHard()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// Reads the whole log file as it stands, including output of earlier runs in this folder.
std::string ServerProcess::log() const
{
    std::ifstream in(m_logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs "SERVER admin ARGS... --store URL" and waits for it. stdout and stderr share one pipe, so
// `out` gets both interleaved. Returns the exit code, or -1 when the child did not exit normally.
int ServerProcess::admin(const std::vector<std::string>& args, std::string* out) const
{
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> argv{VELMORA_SERVER_BINARY, "admin"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--store");
    argv.push_back(m_storeUrl);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        std::vector<char*> a;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reading to end of file before waitpid keeps a child with much output from blocking on a full
    // pipe.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the text of every .eml file in the mailbox, sorted by file name, whose headers contain
// exactly "To: ADDRESS" on a line of its own; a missing mailbox gives an empty list.
std::vector<std::string> mailsTo(const std::filesystem::path& mailbox, const std::string& to)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(mailbox))
        for (const auto& e : std::filesystem::directory_iterator(mailbox))
            if (e.path().extension() == ".eml")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find("\r\nTo: " + to + "\r\n") != std::string::npos)
            out.push_back(s.str());
    }
    return out;
}

// Polls every 50 ms, 100 times (about 5 s), until more than `afterCount` mails to `to` exist, then
// looks for a link to `path` with a token in the last one by file name. Returns an empty string if
// none is found in time.
std::string waitForLink(const std::filesystem::path& mailbox, const std::string& to, const std::string& path,
                        std::size_t afterCount)
{
    const std::regex link("(https?://[^\\s]*" + path + "\\?token=[A-Za-z0-9_-]+)");
    for (int i = 0; i < 100; ++i) {
        auto mails = mailsTo(mailbox, to);
        if (mails.size() > afterCount) {
            std::smatch m;
            if (std::regex_search(mails.back(), m, link))
                return m[1].str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

std::string targetOf(const std::string& url)
{
    const auto scheme = url.find("://");
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

// Runs SQL straight against a store, bypassing the server: a "sqlite:" URL opens the file after
// the prefix, any other URL goes through libpq. Throws with the database's message on failure.
void runSql(const std::string& storeUrl, const std::string& sql)
{
    if (storeUrl.starts_with("sqlite:")) {
        sqlite3* db = nullptr;
        if (sqlite3_open(storeUrl.substr(7).c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open the SQLite store");
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("SQL failed: " + message);
        return;
    }
    PGconn* c = PQconnectdb(storeUrl.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string message = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (!ok)
        throw std::runtime_error("SQL failed: " + message);
}

// SQLite stores are a file in the test folder. For PostgreSQL a database with a random
// "velmora_t_" name is created on the server VELMORA_TEST_PG_URL names, and the URL's last path
// segment is replaced by that name. Returns nullopt when the variable is unset or empty.
std::optional<std::string> freshStore(const std::string& kind, const std::filesystem::path& folder)
{
    if (kind == "sqlite")
        return "sqlite:" + (folder / "store.db").string();
    const char* url = std::getenv("VELMORA_TEST_PG_URL");
    if (!url || !*url)
        return std::nullopt;
    PGconn* c = PQconnectdb(url);
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot reach the test PostgreSQL server: " + msg);
    }
    const std::string name = "velmora_t_" + randomSuffix();
    PQclear(PQexec(c, ("CREATE DATABASE " + name).c_str()));
    PQfinish(c);
    std::string base = url;
    const auto slash = base.rfind('/');
    return base.substr(0, slash + 1) + name;
}

} // namespace velmora::test
