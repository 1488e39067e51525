// Load client for velmora-server on loopback, written to cost the server's machine as little as
// possible: plain sockets, one epoll loop for thousands of idle streams, no HTTP library.
//
//   velmora_server_load signups  --port P --count N --out FILE [--prefix P]
//       makes N accounts PREFIX0@example.org … (password Bench-Passw0rd!), one access token a line
//   velmora_server_load fanout   --ports P[,P2] --tokens FILE --streams N --pids PID[,PID2] --post "CMD"
//       opens N notice streams split over the ports, reports the servers' memory per stream, runs CMD
//       (which posts one notice to everyone) and times until the last stream has it, while one
//       thread makes cheap authenticated calls and reports their latency.
//   velmora_server_load signins  --port P --email E --password W --seconds S --clients C --token T
//       signs in from C connections for S seconds (each from its own forwarded address), with the
//       cheap call alongside.
//   velmora_server_load raw      --seconds S
//       the raw argon2id rate of this machine at the server's default limits (one thread per core,
//       kept working memory), with no server around: what the sign-in rate is measured against.
#include "auth/Crypto.h"

#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional milliseconds, the unit of every timing this tool
// prints.
double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int connectTo(unsigned short port, bool blocking = true)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS counts as success, because a non-blocking socket reports it while the handshake
    // is still running.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the string. MSG_NOSIGNAL makes a closed peer an error
// return rather than SIGPIPE. Any result of zero or less returns false at once, with no retry.
bool sendAll(int fd, const std::string& s)
{
    std::size_t off = 0;
    while (off < s.size()) {
        const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// One request on a keep-alive connection (reconnects when needed); returns the status and body.
struct Client {
    explicit Client(unsigned short p) : port(p) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    unsigned short port;
    int fd = -1;
    std::string buffer;
    ~Client()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Builds a complete HTTP/1.1 request with a JSON content type and makes at most two attempts.
    // A failed send, or a connection that closes before the headers end, drops the socket and
    // retries on a new one. After two failures the result is 0. A connect failure leaves fd at -1,
    // so the send fails and counts as an attempt.
    int request(const std::string& method, const std::string& path, const std::string& body,
                const std::vector<std::string>& headers, std::string* out = nullptr)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd < 0)
                fd = connectTo(port);
            std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            for (const auto& h : headers)
                req += h + "\r\n";
            req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            buffer.clear();
            if (!sendAll(fd, req)) {
                ::close(fd);
                fd = -1;
                continue;
            }
            char chunk[8192];
            std::size_t headEnd = std::string::npos, length = 0;
            bool closed = false;
            for (;;) {
                // The header end is searched for until it is found. Only the exact spelling
                // "Content-Length: " before it is read. Without that header the body length is 0.
                if (headEnd == std::string::npos && (headEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
                    const auto cl = buffer.find("Content-Length: ");
                    length = cl < headEnd ? std::stoul(buffer.substr(cl + 16)) : 0;
                }
                // The response is complete once the buffer holds the headers, the blank line and
                // the body. For example, headEnd 120 and length 30 need 154 bytes.
                if (headEnd != std::string::npos && buffer.size() >= headEnd + 4 + length)
                    break;
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    closed = true;
                    break;
                }
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            // A close before the headers ended counts as a lost keep-alive connection and leads to
            // the retry.
            if (closed && headEnd == std::string::npos) {
                ::close(fd);
                fd = -1;
                continue;
            }
            if (out)
                *out = buffer.substr(headEnd + 4, length);
            // The socket is kept for the next request unless the server asked to close it or had
            // already closed it.
            if (buffer.find("Connection: close") < headEnd || closed) {
                ::close(fd);
                fd = -1;
            }
            // The status is read from bytes 9 to 11 of the status line. "HTTP/1.1 200 OK" gives
            // 200.
            return std::stoi(buffer.substr(9, 3));
        }
        return 0;
    }
};

// Finds "name":"value" written with no space after the colon and returns the text up to the next
// quote. A missing field gives an empty string. With name accessToken the pattern is 15 characters
// long, so the value starts at at + 15.
std::string jsonField(const std::string& body, const std::string& name)
{
    const auto at = body.find("\"" + name + "\":\"");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 4;
    return body.substr(start, body.find('"', start) - start);
}

// Reads the VmRSS line of /proc/PID/status, in KiB. The result is 0 if the process or the line is
// gone.
long rssKiB(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// CPU time (user + system) one process has used, in milliseconds.
double ownCpuMs(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The same for the process and the children it runs (the server's hashing helpers).
double cpuMs(int pid)
{
    // Each task's children file lists direct children only, so grandchildren are not added. The
    // error code lets a missing task folder end the loop without throwing.
    double total = ownCpuMs(pid);
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (int child; children >> child;)
            total += ownCpuMs(child);
    }
    return total;
}

// Empty parts are dropped, so "8080,,8081" gives two ports.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep))
        if (!part.empty())
            out.push_back(part);
    return out;
}

// Cheap authenticated calls back to back until `stop`; latencies in milliseconds.
std::vector<double> cheapCalls(unsigned short port, const std::string& token, std::atomic<bool>& stop)
{
    Client c{port};
    std::vector<double> out;
    while (!stop) {
        const auto t0 = Clock::now();
        const int status = c.request("POST", "/v1/functions/getUserProfile", "{\"data\":null}", {"Authorization: Bearer " + token});
        out.push_back(ms(Clock::now() - t0));
        if (status != 200) {
            std::fprintf(stderr, "cheap call answered %d\n", status);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a steady trickle, not a flood
    }
    return out;
}

// Takes the vector by value so it can sort it. A percentile is the element at floor(q × n), capped
// at the last one. With 100 values, p99 is v[99], the maximum.
void printLatency(const char* what, std::vector<double> v)
{
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))]; };
    std::printf("%s: %zu calls, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", what, v.size(), at(0.5), at(0.99), v.back());
}

// Reads option pairs from argv[2] onward and drops the first two characters of each key, so
// "--port" becomes "port". A final option with no value is ignored. A missing option reads as an
// empty string, and std::stoi on it throws.
std::map<std::string, std::string> options(int argc, char** argv)
{
    std::map<std::string, std::string> o;
    for (int i = 2; i + 1 < argc; i += 2)
        o[std::string(argv[i]).substr(2)] = argv[i + 1];
    return o;
}

// Four threads share the atomic counter, and each takes the next index until count is reached.
// Each token has its own slot, so writing them needs no lock. The default prefix holds this
// process's ID, so each run makes new accounts.
int signups(std::map<std::string, std::string> o)
{
    const auto port = static_cast<unsigned short>(std::stoi(o["port"]));
    const int count = std::stoi(o["count"]);
    std::vector<std::string> tokens(static_cast<std::size_t>(count));
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    const std::string prefix = o.count("prefix") ? o["prefix"] : "load" + std::to_string(::getpid()) + "-";
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            Client c{port};
            for (int i; (i = next++) < count;) {
                std::string body;
                const std::string email = prefix + std::to_string(i) + "@example.org";
                // The status is not checked. An account counts as made only when the body carries
                // an accessToken. An empty token is left out of the file and makes the exit code
                // 1.
                c.request("POST", "/v1/auth/signup", "{\"email\":\"" + email + "\",\"password\":\"Bench-Passw0rd!\"}", {}, &body);
                tokens[static_cast<std::size_t>(i)] = jsonField(body, "accessToken");
            }
        });
    for (auto& t : threads)
        t.join();
    std::ofstream out(o["out"]);
    int made = 0;
    for (const auto& t : tokens)
        if (!t.empty()) {
            out << t << "\n";
            ++made;
        }
    std::printf("accounts made: %d of %d\n", made, count);
    return made == count ? 0 : 1;
}

// The buffer holds received bytes not yet parsed. snapshots counts the notices events seen. got
// stays at the clock's epoch until the benchmark notice arrives.
struct Stream {
    int fd = -1;
    std::string buffer;
    int snapshots = 0;
    Clock::time_point got{};
};

// Opens every stream first, then measures the servers' memory, then runs the post command and
// waits for the notice on each stream.
int fanout(std::map<std::string, std::string> o)
{
    std::vector<unsigned short> ports;
    for (const auto& p : split(o["ports"], ','))
        ports.push_back(static_cast<unsigned short>(std::stoi(p)));
    std::vector<int> pids;
    for (const auto& p : split(o["pids"], ','))
        pids.push_back(std::stoi(p));
    std::vector<std::string> tokens;
    {
        std::ifstream in(o["tokens"]);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                tokens.push_back(line);
    }
    const int count = std::stoi(o["streams"]);
    auto rssTotal = [&] {
        long sum = 0;
        for (int pid : pids)
            sum += rssKiB(pid);
        return sum;
    };
    const long before = rssTotal();

    // Each epoll entry carries its stream's index in data.u32. The streams vector is never
    // resized, so the indices stay valid.
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Stream> streams(static_cast<std::size_t>(count));
    // Waits up to timeoutMs, then reads each ready socket until recv returns 0 or less. A block
    // starting at "event: notices" and ending at a blank line counts as one snapshot, and
    // withBench is true when it contains "fan-out". The buffer is erased up to the end of each
    // block, text before it included.
    auto pump = [&](int timeoutMs, auto&& onEvent) {
        epoll_event events[512];
        const int n = ::epoll_wait(ep, events, 512, timeoutMs);
        const auto now = Clock::now();
        for (int i = 0; i < n; ++i) {
            auto& s = streams[events[i].data.u32];
            char chunk[4096];
            for (;;) {
                const ssize_t got = ::recv(s.fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                s.buffer.append(chunk, static_cast<std::size_t>(got));
            }
            for (std::size_t at; (at = s.buffer.find("event: notices")) != std::string::npos;) {
                const auto end = s.buffer.find("\n\n", at);
                // A block without its blank line yet stays in the buffer for the next round.
                if (end == std::string::npos)
                    break;
                const bool withBench = s.buffer.substr(at, end - at).find("fan-out") != std::string::npos;
                s.buffer.erase(0, end + 2);
                ++s.snapshots;
                onEvent(s, withBench, now);
            }
            // A buffer that grows past 64 KiB without a complete block is thrown away, which
            // bounds memory per stream.
            if (s.buffer.size() > 65536)
                s.buffer.clear();
        }
    };

    // Open in batches so the listen queues never overflow.
    const auto openStart = Clock::now();
    // opened counts connections made and ready counts those whose first snapshot has come. At most
    // 500 may wait at once. For example, with 1200 opened and 800 ready, 100 more may open.
    int opened = 0, ready = 0;
    const int batch = 500;
    while (opened < count || ready < opened) {
        while (opened < count && opened - ready < batch) {
            auto& s = streams[static_cast<std::size_t>(opened)];
            // Streams are spread over the ports in turn, and tokens are reused in turn when there
            // are fewer tokens than streams.
            s.fd = connectTo(ports[static_cast<std::size_t>(opened) % ports.size()]);
            if (s.fd < 0) {
                std::fprintf(stderr, "connect failed after %d streams: %s\n", opened, std::strerror(errno));
                return 1;
            }
            // The request is sent while the socket still blocks. The socket switches to
            // non-blocking only afterwards, for the epoll loop.
            sendAll(s.fd, "GET /v1/notices/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                              tokens[static_cast<std::size_t>(opened) % tokens.size()] + "\r\n\r\n");
            int flags = 1;
            ::ioctl(s.fd, FIONBIO, &flags);
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = static_cast<std::uint32_t>(opened);
            ::epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &e);
            ++opened;
        }
        pump(1000, [&](Stream& s, bool, Clock::time_point) {
            // Only a stream's first snapshot counts toward ready.
            if (s.snapshots == 1)
                ++ready;
        });
        // Opening gives up after 120 s in total.
        if (ms(Clock::now() - openStart) > 120000) {
            std::fprintf(stderr, "only %d of %d streams got their first snapshot\n", ready, count);
            return 1;
        }
    }
    std::printf("streams open: %d in %.1f s over %zu instance(s)\n", count, ms(Clock::now() - openStart) / 1000,
                ports.size());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long after = rssTotal();
    // Memory per stream is the growth divided by the stream count. For example, 50,000 KiB over
    // 10,000 streams gives 5 KiB.
    std::printf("server RSS: %.1f MiB before, %.1f MiB with the streams: %.2f KiB per idle stream\n", before / 1024.0,
                after / 1024.0, static_cast<double>(after - before) / count);

    // The cheap call runs through the whole fan-out.
    std::atomic<bool> stop{false};
    std::vector<double> cheap;
    // The cheap-call thread uses the first port and the first token. The 500 ms pause lets its
    // series start before the post.
    std::thread caller([&] { cheap = cheapCalls(ports[0], tokens[0], stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    double cpuBefore = 0;
    for (int pid : pids)
        cpuBefore += cpuMs(pid);
    const auto t0 = Clock::now();
    // The child runs the post command through sh -c and exits with 127 if exec fails. Every
    // fan-out time is measured from t0, just before the fork.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", o["post"].c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Clock::time_point posted{};
    int received = 0;
    Clock::time_point last{};
    std::vector<double> arrivals;
    // Stops once every stream has the notice or 20 s have passed. Short 20 ms waits let the
    // non-blocking waitpid note soon when the command has finished.
    while (received < count && ms(Clock::now() - t0) < 20000) {
        pump(20, [&](Stream& s, bool withBench, Clock::time_point now) {
            // Only a stream's first benchmark notice is counted.
            if (withBench && s.got == Clock::time_point{}) {
                s.got = now;
                last = now;
                arrivals.push_back(ms(now - t0));
                ++received;
            }
        });
        int status;
        if (posted == Clock::time_point{} && ::waitpid(child, &status, WNOHANG) == child)
            posted = Clock::now();
    }
    // If the command was not reaped inside the loop, for example after the 20 s limit, this waits
    // for it without a timeout.
    if (posted == Clock::time_point{}) {
        int status;
        ::waitpid(child, &status, 0);
        posted = Clock::now();
    }
    double cpuAfter = 0;
    for (int pid : pids)
        cpuAfter += cpuMs(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    caller.join();
    const long afterPost = rssTotal();
    std::printf("fan-out: %d of %d streams got the notice; the post command took %.0f ms; the last stream had it "
                "%.0f ms after the command started (%.0f ms after it returned)\n",
                received, count, ms(posted - t0), ms(last - t0), ms(last - posted));
    if (!arrivals.empty()) {
        std::sort(arrivals.begin(), arrivals.end());
        const double p = ms(posted - t0);
        // Arrivals are given relative to the command's return, so they can be negative when
        // streams get the notice before it exits. With 1000 arrivals, the 99th is index 990.
        std::printf("arrivals after the command returned: first %.0f ms, median %.0f ms, 99th %.0f ms, last %.0f ms\n",
                    arrivals.front() - p, arrivals[arrivals.size() / 2] - p, arrivals[arrivals.size() * 99 / 100] - p,
                    arrivals.back() - p);
    }
    std::printf("server CPU time during the fan-out: %.0f ms (cheap calls and heartbeats included)\n", cpuAfter - cpuBefore);
    std::printf("server RSS after the fan-out: %.1f MiB (%+.1f MiB)\n", afterPost / 1024.0, (afterPost - after) / 1024.0);
    printLatency("cheap call during the fan-out", cheap);
    for (auto& s : streams)
        ::close(s.fd);
    return received == count ? 0 : 1;
}

// Each client thread has its own connection and forwarded address. A 200 counts as ok, and a 503
// counts as busy with a 50 ms back-off. Anything else, including 0 for a failed connection, makes
// the exit code 1.
int signins(std::map<std::string, std::string> o)
{
    const auto port = static_cast<unsigned short>(std::stoi(o["port"]));
    const int seconds = std::stoi(o["seconds"]);
    const int clients = std::stoi(o["clients"]);
    const std::string body = "{\"email\":\"" + o["email"] + "\",\"password\":\"" + o["password"] + "\"}";
    std::atomic<bool> stop{false};
    std::atomic<long> ok{0}, busy{0}, other{0};
    std::mutex m;
    std::vector<double> latencies;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            Client c{port};
            // Each client signs in from its own address, as users behind a proxy would.
            const std::string from = "X-Forwarded-For: 10.9." + std::to_string(t / 250) + "." + std::to_string(t % 250 + 1);
            std::vector<double> mine;
            while (!stop) {
                const auto t0 = Clock::now();
                const int status = c.request("POST", "/v1/auth/signin", body, {from});
                mine.push_back(ms(Clock::now() - t0));
                (status == 200 ? ok : status == 503 ? busy : other)++;
                if (status == 503)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Each thread merges its latencies once, at the end, under the mutex.
            std::lock_guard lock(m);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    std::vector<double> cheap;
    std::thread caller([&] { cheap = cheapCalls(port, o["token"], stop); });
    // Without --pid the CPU cost per sign-in is not reported.
    const int pid = o.count("pid") ? std::stoi(o["pid"]) : 0;
    const double cpuBefore = pid ? cpuMs(pid) : 0;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    caller.join();
    if (pid && ok > 0) {
        // What a sign-in costs the server in CPU, whatever else runs on the machine: the rate two
        // idle cores could sustain follows from it.
        const double perSignIn = (cpuMs(pid) - cpuBefore) / static_cast<double>(ok);
        std::printf("server CPU per sign-in: %.1f ms (cheap calls included): %.0f sign-ins/s on 2 idle cores\n",
                    perSignIn, 2000.0 / perSignIn);
    }
    // The elapsed time includes waiting for the threads to finish their last request.
    const double elapsed = ms(Clock::now() - t0) / 1000;
    std::printf("sign-ins: %.1f per second (%ld ok, %ld answered 503, %ld other) from %d clients over %.1f s\n",
                static_cast<double>(ok) / elapsed, ok.load(), busy.load(), other.load(), clients, elapsed);
    printLatency("sign-in", latencies);
    printLatency("cheap call alongside", cheap);
    return other == 0 ? 0 : 1;
}

int raw(std::map<std::string, std::string> o)
{
    using namespace velmora::server;
    if (sodium_init() < 0)
        return 1;
    const int seconds = std::stoi(o["seconds"]);
    const auto limits = PasswordLimits::standard();
    // The hash is made once. Each thread then verifies the same password against it over and over.
    const std::string hash = hashPassword("Bench-Passw0rd!", limits);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // One thread per core at normal priority, each keeping its argon2 memory as the server's
    // hashing threads do: the machine's rate, which the server's sign-ins are compared with.
    std::atomic<bool> stop{false};
    std::atomic<long> done{0};
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int i = 0; i < cores; ++i)
        threads.emplace_back([&] {
            HashingMemory memory(limits.memLimit);
            HashingMemory::Use use(memory);
            while (!stop) {
                verifyPassword(hash, "Bench-Passw0rd!");
                ++done;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    const double elapsed = ms(Clock::now() - t0) / 1000;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // getrusage covers the whole process, including the first hashPassword. CPU per hash is that
    // total divided by done, and the idle-core rate is 1000 × cores divided by that.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    // CPU per hash does not depend on what else runs on the machine; the rate does.
    std::printf("raw argon2id (m = %zu KiB, t = %llu, p = 1) on %d threads: %.1f per second, %.1f ms CPU each: "
                "%.0f per second on %d idle cores\n",
                limits.memLimit / 1024, limits.opsLimit, cores, static_cast<double>(done) / elapsed,
                cpu / static_cast<double>(done), 1000.0 * cores / (cpu / static_cast<double>(done)), cores);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Raises the soft open-file limit to the hard limit so a fan-out can hold thousands of
    // sockets. A failure is ignored.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    // The options are read the same way for every mode, starting at the second argument.
    const auto o = options(argc, argv);
    if (mode == "signups")
        return signups(o);
    if (mode == "fanout")
        return fanout(o);
    if (mode == "signins")
        return signins(o);
    if (mode == "raw")
        return raw(o);
    // A missing or unknown mode prints the usage and exits with code 2.
    std::fprintf(stderr, "usage: velmora_server_load signups|fanout|signins|raw --option value ...\n");
    return 2;
}
