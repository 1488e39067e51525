// Asynchronous HTTP/1.1 with keep-alive: one HttpSession per connection, reads capped in size and
// time, handlers run on the worker pool. A request for the notice stream hands the connection over
// to an EventStream, which from then on only writes server-sent events.
#include "http/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <sys/socket.h>

namespace velmora::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

struct Workers::Impl {
    explicit Impl(int n) : pool(static_cast<std::size_t>(n < 1 ? 1 : n)) {}
    net::thread_pool pool;
};

Workers::Workers(int threads) : m_impl(std::make_unique<Impl>(threads)) {}
Workers::~Workers()
{
    join();
}
void Workers::post(std::function<void()> job)
{
    net::post(m_impl->pool, std::move(job));
}
void Workers::join()
{
    m_impl->pool.join();
}

namespace {

// Open connections, in total and per client address, so no one client (or flood) takes them all.
class ConnectionCount {
public:
    bool admit(const std::string& address, int maxTotal, int maxPerAddress)
    {
        std::lock_guard lock(m_mutex);
        if (m_total >= maxTotal)
            return false;
        int& mine = m_byAddress[address];
        if (maxPerAddress > 0 && mine >= maxPerAddress) {
            if (mine == 0)
                m_byAddress.erase(address);
            return false;
        }
        ++mine;
        ++m_total;
        return true;
    }
    int total()
    {
        std::lock_guard lock(m_mutex);
        return m_total;
    }
    void leave(const std::string& address)
    {
        std::lock_guard lock(m_mutex);
        --m_total;
        auto it = m_byAddress.find(address);
        if (it != m_byAddress.end() && --it->second <= 0)
            m_byAddress.erase(it);
    }

private:
    std::mutex m_mutex;
    int m_total = 0;
    std::unordered_map<std::string, int> m_byAddress;
};

// A connection's place in the count; it moves with the connection from request handling to a
// notice stream and is given back when the last owner ends.
class Admission {
public:
    // `key` is what the per-address cap counts (an IPv6 client's /64), `peer` the address itself.
    Admission(ConnectionCount& count, std::string key, std::string peer)
        : m_count(&count), m_key(std::move(key)), m_peer(std::move(peer))
    {
    }
    Admission(Admission&& other) noexcept
        : m_count(std::exchange(other.m_count, nullptr)), m_key(std::move(other.m_key)), m_peer(std::move(other.m_peer))
    {
    }
    Admission& operator=(Admission&&) = delete;
    ~Admission()
    {
        if (m_count)
            m_count->leave(m_key);
    }
    const std::string& peer() const { return m_peer; }

private:
    ConnectionCount* m_count;
    std::string m_key;
    std::string m_peer;
};

// What a stop asks of every open connection: a request connection between requests closes, one
// working on a request answers it and then closes, a stream sends its last event and closes.
class Drainable {
public:
    virtual ~Drainable() = default;
    virtual void drain() = 0;
};

struct Shared {
    App* app = nullptr;
    NoticeHub& hub;
    Workers& workers;
    ServerOptions options;
    std::shared_ptr<net::ssl::context> tls;
    ConnectionCount connections;
    std::atomic<bool> draining{false};
    // Past the drain's deadline no request is begun any more: one begun would write to the store
    // and then have no loop left to carry its answer. Requests under way are still answered.
    std::atomic<bool> refusing{false};
    std::atomic<int> answering{0}; // requests from the start of their handling to the end of their answer's write
    std::mutex liveMutex;
    std::unordered_map<Drainable*, std::weak_ptr<Drainable>> live;

    void enlist(const std::shared_ptr<Drainable>& d)
    {
        std::lock_guard lock(liveMutex);
        live.emplace(d.get(), d);
    }
    void dismiss(Drainable* d)
    {
        std::lock_guard lock(liveMutex);
        live.erase(d);
    }
    std::vector<std::shared_ptr<Drainable>> liveNow()
    {
        std::lock_guard lock(liveMutex);
        std::vector<std::shared_ptr<Drainable>> out;
        for (auto& [raw, weak] : live)
            if (auto d = weak.lock())
                out.push_back(std::move(d));
        return out;
    }
};

const char* const kRestartEvent =
    "event: closed\ndata: {\"message\":\"The server is restarting. Reconnecting in a moment.\"}\n\n";
// A stream whose client reads slower than events come keeps at most this much queued for it.
constexpr std::size_t kStreamQueueBytes = 1 << 20;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Every connection ends through here. Ends that are part of normal life (the client left or was too
// slow, the server closed it) say nothing; anything else the socket reports is logged, once.
void connectionEnded(const beast::error_code& ec, const std::string& peer)
{
    if (!ec || ec.category() != boost::system::system_category())
        return; // protocol and TLS errors are the client's, answered or dropped where they occur
    switch (ec.value()) {
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case ETIMEDOUT:
    case ECANCELED:
    case EBADF:
        return;
    default:
        std::fprintf(stderr, "velmora.server.http: connection from %s failed: %s\n", peer.c_str(), ec.message().c_str());
    }
}

enum class TransferCoding { None, Chunked, NotChunkedLast, Unsupported };

// The request's transfer codings, over every Transfer-Encoding line: none, exactly "chunked",
// a list whose final coding is not chunked (the body's end cannot be known: 400), or other codings
// before a final chunked (501: none is supported).
TransferCoding finalTransferCoding(const http::request<http::string_body>& req)
{
    std::vector<std::string> codings;
    bool present = false;
    for (auto [it, end] = req.equal_range(http::field::transfer_encoding); it != end; ++it) {
        present = true;
        std::string_view value = it->value();
        while (!value.empty()) {
            const auto comma = value.find(',');
            std::string_view item = value.substr(0, comma);
            item = item.substr(0, item.find(';'));
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
                item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
                item.remove_suffix(1);
            if (!item.empty()) {
                std::string lowered(item);
                for (auto& ch : lowered)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                codings.push_back(std::move(lowered));
            }
            if (comma == std::string_view::npos)
                break;
            value.remove_prefix(comma + 1);
        }
    }
    if (!present)
        return TransferCoding::None;
    if (codings.empty() || codings.back() != "chunked")
        return TransferCoding::NotChunkedLast;
    if (codings.size() > 1)
        return std::count(codings.begin(), codings.end(), "chunked") > 1 ? TransferCoding::NotChunkedLast
                                                                          : TransferCoding::Unsupported;
    return TransferCoding::Chunked;
}

// A notice stream: after the response head the connection only carries events to the client, and
// one pending read notices when the client leaves. Events may come from any thread. On plain TCP
// they are written at once without waiting (an event fits the socket buffer of a client that keeps
// up), so a notice to 10,000 streams costs a send each rather than a trip through the I/O threads;
// what does not fit waits for an asynchronous write, which must finish within the I/O deadline.
// TLS streams write from their strand only, as OpenSSL needs.
template <class Stream>
class EventStream final : public StreamSink, public Drainable, public std::enable_shared_from_this<EventStream<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    using std::enable_shared_from_this<EventStream<Stream>>::shared_from_this;
    using Socket = std::conditional_t<kTls, TlsStream, tcp::socket>;

public:
    EventStream(Socket socket, Shared& shared, Admission admission)
        : m_socket(std::move(socket)), m_shared(shared), m_admission(std::move(admission)),
          m_stall(m_socket.get_executor())
    {
    }
    ~EventStream() override
    {
        m_shared.dismiss(this);
        if (m_handle)
            m_shared.hub.unsubscribe(m_handle);
    }

    void drain() override { finish(std::make_shared<const std::string>(kRestartEvent)); }

    // On the connection's strand, right after the request.
    void start(const SessionInfo& session)
    {
        {
            std::lock_guard lock(m_mutex);
            enqueue(std::make_shared<const std::string>(
                        std::string("HTTP/1.1 200 OK\r\nServer: velmora-server\r\nContent-Type: text/event-stream\r\n"
                                    "Cache-Control: no-store\r\nX-Accel-Buffering: no\r\n") +
                        (kTls ? "Strict-Transport-Security: max-age=31536000\r\n" : "") + "Connection: close\r\n\r\n"),
                    false);
            watchForClose();
        }
        m_shared.enlist(shared_from_this());
        if (m_shared.draining)
            drain(); // the stop began while this stream's request was being checked
        m_shared.workers.post([self = shared_from_this(), session] {
            std::uint64_t handle = 0;
            try {
                handle = self->m_shared.hub.subscribe(session.uid, session.sessionId, session.accessExpiresAt, self);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmora.server.notices: stream start failed: %s\n", e.what());
            }
            if (!handle)
                return self->finish(std::make_shared<const std::string>(
                    "event: error\ndata: {\"message\":\"The service is temporarily unavailable. Please try again in "
                    "a moment.\"}\n\n"));
            std::lock_guard lock(self->m_mutex);
            self->m_handle = handle;
            if (self->m_closed) {
                self->m_shared.hub.unsubscribe(handle);
                self->m_handle = 0;
            }
        });
    }

    void push(std::shared_ptr<const std::string> chunk) override { deliver(std::move(chunk), false); }
    void finish(std::shared_ptr<const std::string> lastChunk) override { deliver(std::move(lastChunk), true); }

private:
    tcp::socket& socket()
    {
        if constexpr (kTls)
            return beast::get_lowest_layer(m_socket).socket();
        else
            return m_socket;
    }

    void deliver(std::shared_ptr<const std::string> chunk, bool last)
    {
        if constexpr (kTls) {
            net::post(m_socket.get_executor(), [self = shared_from_this(), chunk = std::move(chunk), last] {
                std::lock_guard lock(self->m_mutex);
                self->enqueue(std::move(chunk), last);
            });
        } else {
            std::lock_guard lock(m_mutex);
            enqueue(std::move(chunk), last);
        }
    }

    // The members below run with m_mutex held.
    void watchForClose()
    {
        m_socket.async_read_some(net::buffer(m_probe), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            std::lock_guard lock(self->m_mutex);
            if (ec)
                return self->close(ec == net::error::eof ? beast::error_code() : ec);
            self->watchForClose(); // anything the client sends on a stream is ignored
        });
    }

    void enqueue(std::shared_ptr<const std::string> chunk, bool last)
    {
        if (m_closed || m_closing)
            return;
        // The client stopped reading: what waits for it is capped by count and by bytes (one
        // event larger than the cap still goes out to a client that keeps up).
        if (!m_queue.empty() && (m_queue.size() > 256 || m_queuedBytes + chunk->size() > kStreamQueueBytes))
            return close({});
        m_queuedBytes += chunk->size();
        m_queue.push_back(std::move(chunk));
        m_closing = last;
        if (!m_writing)
            writeNext();
    }

    void writeNext()
    {
        if constexpr (!kTls) {
            while (!m_queue.empty()) {
                const std::string& chunk = *m_queue.front();
                const ssize_t n = ::send(m_socket.native_handle(), chunk.data() + m_offset, chunk.size() - m_offset,
                                         MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    return close(beast::error_code(errno, boost::system::system_category()));
                if (n > 0)
                    m_offset += static_cast<std::size_t>(n);
                if (m_offset < chunk.size())
                    break; // the socket buffer is full: wait for it below
                m_queuedBytes -= chunk.size();
                m_queue.pop_front();
                m_offset = 0;
            }
        }
        if (m_queue.empty()) {
            m_writing = false;
            if (m_closing)
                close({});
            return;
        }
        m_writing = true;
        const std::uint64_t serial = ++m_writeSerial;
        m_stall.expires_after(m_shared.options.readTimeout);
        m_stall.async_wait([self = shared_from_this(), serial](beast::error_code ec) {
            std::lock_guard lock(self->m_mutex);
            if (!ec && self->m_writing && self->m_writeSerial == serial)
                self->close(beast::error::timeout); // the client stopped reading
        });
        const std::string& chunk = *m_queue.front();
        net::async_write(m_socket, net::buffer(chunk.data() + m_offset, chunk.size() - m_offset),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             std::lock_guard lock(self->m_mutex);
                             self->m_stall.cancel();
                             if (ec || self->m_closed)
                                 return self->close(ec);
                             self->m_queuedBytes -= self->m_queue.front()->size();
                             self->m_queue.pop_front();
                             self->m_offset = 0;
                             self->writeNext();
                         });
    }

    void close(const beast::error_code& ec)
    {
        if (m_closed)
            return;
        m_closed = true;
        m_writing = false;
        m_queue.clear();
        m_queuedBytes = 0;
        m_stall.cancel();
        if (m_handle) {
            m_shared.hub.unsubscribe(m_handle);
            m_handle = 0;
        }
        connectionEnded(ec, m_admission.peer());
        beast::error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close(ignored);
    }

    Socket m_socket;
    Shared& m_shared;
    Admission m_admission;
    std::mutex m_mutex;
    net::steady_timer m_stall;
    std::deque<std::shared_ptr<const std::string>> m_queue;
    std::size_t m_offset = 0; // bytes of the queue's first chunk already sent
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_writeSerial = 0;
    std::uint64_t m_handle = 0;
    bool m_writing = false;
    bool m_closing = false;
    bool m_closed = false;
    std::array<char, 256> m_probe{};
};

// One connection's requests, over plain TCP or TLS; everything but the handshake is the same.
template <class Stream>
class HttpSession final : public Drainable, public std::enable_shared_from_this<HttpSession<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    using std::enable_shared_from_this<HttpSession<Stream>>::shared_from_this;

public:
    // `admission` holds the connection's place in the count until the connection ends.
    HttpSession(tcp::socket socket, Shared& shared, Admission admission)
        : m_stream(makeStream(std::move(socket), shared)), m_shared(shared), m_admission(std::move(admission))
    {
    }
    ~HttpSession() override { m_shared.dismiss(this); }

    // From any thread: a connection waiting for its next request closes now; one with a request
    // under way closes after answering it (readRequest and writeResponse see `draining`).
    void drain() override
    {
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_reading && self->m_buffer.size() == 0 && !(self->m_parser && self->m_parser->got_some()))
                self->lowest().cancel();
        });
    }

    void start()
    {
        m_shared.enlist(shared_from_this());
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if constexpr (kTls) {
                self->lowest().expires_after(self->m_shared.options.headerTimeout);
                self->m_stream.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec)
                        return self->close(ec);
                    self->readRequest();
                });
            } else {
                self->readRequest();
            }
        });
    }

private:
    static Stream makeStream(tcp::socket socket, Shared& shared)
    {
        if constexpr (kTls)
            return Stream(std::move(socket), *shared.tls);
        else
            return Stream(std::move(socket));
    }
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(m_stream); }

    void readRequest()
    {
        if (m_shared.draining)
            return close({});
        m_reading = true;
        m_parser.emplace();
        m_parser->body_limit(m_shared.options.bodyLimit);
        m_parser->header_limit(static_cast<std::uint32_t>(m_shared.options.headerLimit));
        // A new connection gets a short time for its first request; an idle keep-alive one the longer.
        lowest().expires_after(m_served ? m_shared.options.readTimeout : m_shared.options.headerTimeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec)
    {
        m_reading = false;
        m_started = std::chrono::steady_clock::now();
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof)
            return close({});
        if (ec) {
            m_keepAlive = false;
            if (ec == http::error::body_limit)
                return writeResponse(errorResponse({413, "payload-too-large", "The request body is too large."}));
            if (ec == http::error::header_limit)
                return writeResponse(errorResponse({431, "invalid-argument", "The request headers are too large."}));
            if (ec.category() == beast::error_code(http::error::bad_target).category())
                return writeResponse(errorResponse(kUnreadableRequest));
            return close(ec);
        }
        auto& req = m_parser->get();
        // Transfer codings other than chunked are not understood here, so where such a body ends is
        // unknown: reading on would take the rest of it for the next request.
        if (const auto te = finalTransferCoding(req); te != TransferCoding::None && te != TransferCoding::Chunked) {
            m_keepAlive = false;
            m_method = std::string(req.method_string());
            m_path.clear();
            return writeResponse(te == TransferCoding::Unsupported
                                     ? errorResponse({501, "not-implemented", "Transfer codings other than chunked are not supported."})
                                     : errorResponse(kUnreadableRequest));
        }
        m_keepAlive = req.keep_alive();
        m_version = req.version();
        m_served = true;
        HttpRequest r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        r.body = std::move(req.body());
        r.contentType = std::string(req[http::field::content_type]);
        r.authorization = std::string(req[http::field::authorization]);
        // Proxies may append a header line of their own rather than extend the first one.
        for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
            r.forwardedFor += (r.forwardedFor.empty() ? "" : ", ") + std::string(it->value());
        r.peerAddress = m_admission.peer();
        m_method = r.method;
        m_path = r.target.substr(0, r.target.find('?')); // the query may hold a one-time token: never logged
        if (m_path.size() > 200)
            m_path.resize(200);
        m_parser.reset();

        const bool stream = r.method == "GET" && m_path == "/v1/notices/stream";
        m_shared.workers.post([self = shared_from_this(), r = std::move(r), stream] {
            // Counted before the check, so the drain either sees this request or it sees the refusal.
            if (!stream)
                ++self->m_shared.answering;
            if (self->m_shared.refusing) {
                if (!stream)
                    --self->m_shared.answering;
                return; // the connection closes unanswered, and nothing was done
            }
            if (stream) {
                auto auth = self->m_shared.app->authenticateStream(r);
                if (auto* session = std::get_if<SessionInfo>(&auth)) {
                    net::post(self->m_stream.get_executor(), [self, s = *session] { self->becomeStream(s); });
                    return;
                }
                auto resp = std::get<HttpResponse>(std::move(auth));
                net::post(self->m_stream.get_executor(), [self, resp = std::move(resp)]() mutable {
                    self->writeResponse(std::move(resp));
                });
                return;
            }
            self->m_answering = true;
            auto resp = self->m_shared.app->handle(r);
            net::post(self->m_stream.get_executor(), [self, resp = std::move(resp)]() mutable {
                self->writeResponse(std::move(resp));
            });
        });
    }

    void log(int status)
    {
        if (!m_shared.options.accessLog)
            return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
        std::fprintf(stderr, "velmora.server.http: %s %s %d %lldms\n", m_method.c_str(), m_path.c_str(), status,
                     static_cast<long long>(ms));
    }

    void writeResponse(HttpResponse resp)
    {
        if (m_shared.draining)
            m_keepAlive = false;
        log(resp.status);
        m_response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(resp.status),
                                                                         m_version ? m_version : 11);
        auto& res = *m_response;
        res.set(http::field::server, "velmora-server");
        res.set(http::field::content_type, resp.contentType);
        res.set(http::field::cache_control, "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        if constexpr (kTls)
            res.set(http::field::strict_transport_security, "max-age=31536000");
        for (auto& [k, v] : resp.headers)
            res.set(k, v);
        res.body() = std::move(resp.body);
        res.keep_alive(m_keepAlive);
        res.prepare_payload();
        lowest().expires_after(m_shared.options.readTimeout);
        http::async_write(m_stream, res, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->m_response.reset();
            if (std::exchange(self->m_answering, false))
                --self->m_shared.answering;
            if (ec || !self->m_keepAlive)
                return self->close(ec);
            self->readRequest();
        });
    }

    // The connection now carries server-sent events: it moves to an EventStream and this session ends.
    void becomeStream(const SessionInfo& session)
    {
        if (m_shared.draining)
            return writeResponse(errorResponse(
                {503, "unavailable", "The server is restarting. Please try again in a moment.", 1}));
        log(200);
        lowest().expires_never();
        if constexpr (kTls) {
            auto s = std::make_shared<EventStream<Stream>>(std::move(m_stream), m_shared, std::move(m_admission));
            s->start(session);
        } else {
            auto s = std::make_shared<EventStream<Stream>>(m_stream.release_socket(), m_shared, std::move(m_admission));
            s->start(session);
        }
    }

    void close(const beast::error_code& ec)
    {
        connectionEnded(ec, m_admission.peer());
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    Stream m_stream;
    Shared& m_shared;
    Admission m_admission;
    beast::flat_buffer m_buffer{8192};
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<http::response<http::string_body>> m_response;
    std::string m_method;
    std::string m_path;
    std::chrono::steady_clock::time_point m_started;
    unsigned m_version = 11;
    bool m_served = false;
    bool m_keepAlive = true;
    bool m_reading = false; // waiting in async_read for the next request
    bool m_answering = false; // counted in Shared::answering until the answer is written
};

} // namespace

struct HttpServer::Impl {
    Impl(NoticeHub& hub, Workers& workers, ServerOptions options)
        : shared{nullptr, hub, workers, std::move(options), nullptr, {}}, ioc(shared.options.ioThreads), acceptStrand(net::make_strand(ioc)), acceptor(acceptStrand),
          signals(ioc, SIGINT, SIGTERM)
    {
        const auto& o = shared.options;
        if (o.tlsCertificate.empty() != o.tlsKey.empty())
            throw std::runtime_error("TLS needs both a certificate and a key file");
        if (!o.tlsCertificate.empty()) {
            auto ctx = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
            ctx->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                             net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 |
                             net::ssl::context::single_dh_use);
            // TLS 1.2 with forward secrecy and AEAD only, or TLS 1.3 (whose suites all qualify);
            // idle connections give their buffers back, which matters with thousands of streams.
            SSL_CTX* native = ctx->native_handle();
            SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
            if (SSL_CTX_set_cipher_list(native, "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL") != 1)
                throw std::runtime_error("the TLS library offers none of the required cipher suites");
            SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
            boost::system::error_code ec;
            ctx->use_certificate_chain_file(o.tlsCertificate, ec);
            if (ec)
                throw std::runtime_error("cannot read the TLS certificate " + o.tlsCertificate + ": " + ec.message());
            ctx->use_private_key_file(o.tlsKey, net::ssl::context::pem, ec);
            if (ec)
                throw std::runtime_error("cannot read the TLS key " + o.tlsKey + ": " + ec.message());
            shared.tls = std::move(ctx);
        }
    }

    void accept()
    {
        acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || (ec && shared.draining))
                return;
            if (!ec) {
                std::string peer;
                if (auto ep = socket.remote_endpoint(ec); !ec)
                    peer = ep.address().to_string();
                const auto& o = shared.options;
                const std::string key = clientKey(peer);
                if (ec || shared.draining || !shared.connections.admit(key, connectionCap, o.maxConnectionsPerAddress)) {
                    socket.close(ec); // over a cap: refuse at once, before reading anything
                } else {
                    socket.set_option(tcp::no_delay(true), ec);
                    if (shared.tls)
                        std::make_shared<HttpSession<TlsStream>>(std::move(socket), shared, Admission(shared.connections, key, std::move(peer)))->start();
                    else
                        std::make_shared<HttpSession<PlainStream>>(std::move(socket), shared, Admission(shared.connections, key, std::move(peer)))->start();
                }
            } else if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space
                       || ec == net::error::no_memory
                       || (ec.category() == boost::system::system_category() && ec.value() == ENFILE)) {
                // Out of descriptors: try again shortly, without holding up this I/O thread.
                backoff.expires_after(std::chrono::milliseconds(100));
                backoff.async_wait([this](beast::error_code waitEc) {
                    if (!waitEc && !shared.draining)
                        accept();
                });
                return;
            }
            if (!shared.draining)
                accept();
        });
    }

    // No new connections; every open one drains; the server stops when the last has gone or the
    // drain time is up, whichever comes first.
    void drain()
    {
        if (shared.draining.exchange(true))
            return;
        boost::system::error_code ec;
        acceptor.close(ec);
        backoff.cancel();
        const auto open = shared.liveNow();
        std::fprintf(stderr, "velmora-server: stopping: answering %zu open connections (at most %llds)\n", open.size(),
                     static_cast<long long>(shared.options.drainTimeout.count()));
        for (const auto& d : open)
            d->drain();
        drainDeadline = std::chrono::steady_clock::now() + shared.options.drainTimeout;
        waitForDrained();
    }
    void waitForDrained()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= drainDeadline)
            shared.refusing = true;
        // After the deadline, requests already under way still get their answers out (within a
        // second drain time at most), so no write is kept whose answer was lost.
        const bool overdue = now >= drainDeadline && (shared.answering == 0 || now >= drainDeadline + shared.options.drainTimeout);
        if (shared.connections.total() == 0 || overdue) {
            if (shared.connections.total() > 0)
                std::fprintf(stderr, "velmora-server: stopping with %d connections still open\n", shared.connections.total());
            ioc.stop();
            return;
        }
        drainTimer.expires_after(std::chrono::milliseconds(20));
        drainTimer.async_wait([this](beast::error_code) { waitForDrained(); });
    }

    Shared shared;
    net::io_context ioc;
    // The acceptor and its back-off timer are used from this strand only: the stop closes them
    // while an accept may be completing on another I/O thread.
    net::strand<net::io_context::executor_type> acceptStrand;
    tcp::acceptor acceptor;
    net::steady_timer backoff{acceptStrand};
    net::steady_timer drainTimer{ioc};
    std::chrono::steady_clock::time_point drainDeadline;
    net::signal_set signals;
    int connectionCap = 0;
    unsigned long fileLimit = 0;
};

HttpServer::HttpServer(NoticeHub& hub, Workers& workers, ServerOptions options)
    : m_impl(std::make_unique<Impl>(hub, workers, std::move(options)))
{
}

HttpServer::~HttpServer() = default;

void HttpServer::listen()
{
    auto& o = m_impl->shared.options;
    boost::system::error_code ec;
    const auto address = net::ip::make_address(o.host, ec);
    if (ec)
        throw std::runtime_error("the listen address " + o.host + " is not an IP address");
    const tcp::endpoint ep(address, o.port);
    auto& a = m_impl->acceptor;
    a.open(ep.protocol());
    a.set_option(net::socket_base::reuse_address(true));
    a.bind(ep, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + ec.message());
    a.listen(net::socket_base::max_listen_connections);
    // Every connection is a descriptor: take all the system allows this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // A connection over the cap is closed at once; past the descriptor limit it would wait unseen
    // in the listen queue. So the cap stays below the limit by what the rest of the server needs.
    m_impl->connectionCap = o.maxConnections;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        m_impl->fileLimit = static_cast<unsigned long>(files.rlim_cur);
        const long long room = static_cast<long long>(files.rlim_cur) - std::max(0, o.reservedDescriptors);
        m_impl->connectionCap = static_cast<int>(std::max(1LL, std::min<long long>(o.maxConnections, room)));
    }
}

int HttpServer::connectionCap() const
{
    return m_impl->connectionCap;
}

unsigned long HttpServer::descriptorLimit() const
{
    return m_impl->fileLimit;
}

unsigned short HttpServer::port() const
{
    return m_impl->acceptor.local_endpoint().port();
}

void HttpServer::run(App& app)
{
    m_impl->shared.app = &app;
    m_impl->signals.async_wait([this](beast::error_code ec, int) {
        if (!ec)
            net::post(m_impl->acceptStrand, [this] { m_impl->drain(); });
    });
    m_impl->accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < m_impl->shared.options.ioThreads; ++i)
        threads.emplace_back([this] { m_impl->ioc.run(); });
    m_impl->ioc.run();
    for (auto& t : threads)
        t.join();
}

void HttpServer::stop()
{
    net::post(m_impl->ioc, [this] {
        boost::system::error_code ec;
        m_impl->acceptor.close(ec);
        m_impl->ioc.stop();
    });
}

} // namespace velmora::server
