// Asynchronous HTTP/1.1 with keep-alive: one session object per connection, reads capped in size and
// time, handlers run on the worker pool, and a session can turn into a server-sent-event stream.
#include "http/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velmora::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

struct Workers::Impl {
    explicit Impl(int n) : pool(static_cast<std::size_t>(n < 1 ? 1 : n)) {}
    net::thread_pool pool;
};

Workers::Workers(int threads) : impl_(std::make_unique<Impl>(threads)) {}
Workers::~Workers()
{
    join();
}
void Workers::post(std::function<void()> job)
{
    net::post(impl_->pool, std::move(job));
}
void Workers::join()
{
    impl_->pool.join();
}

namespace {

// Open connections, in total and per client address, so no one client (or flood) takes them all.
class ConnectionCount {
public:
    bool admit(const std::string& address, int maxTotal, int maxPerAddress)
    {
        std::lock_guard lock(mutex_);
        if (total_ >= maxTotal)
            return false;
        int& mine = byAddress_[address];
        if (maxPerAddress > 0 && mine >= maxPerAddress) {
            if (mine == 0)
                byAddress_.erase(address);
            return false;
        }
        ++mine;
        ++total_;
        return true;
    }
    void leave(const std::string& address)
    {
        std::lock_guard lock(mutex_);
        --total_;
        auto it = byAddress_.find(address);
        if (it != byAddress_.end() && --it->second <= 0)
            byAddress_.erase(it);
    }

private:
    std::mutex mutex_;
    int total_ = 0;
    std::unordered_map<std::string, int> byAddress_;
};

struct Shared {
    App* app = nullptr;
    NoticeHub& hub;
    Workers& workers;
    ServerOptions options;
    std::shared_ptr<net::ssl::context> tls;
    ConnectionCount connections;
};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// One connection, over plain TCP or TLS; everything but the handshake is the same.
template <class Stream>
class Session final : public StreamSink, public std::enable_shared_from_this<Session<Stream>> {
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;
    using std::enable_shared_from_this<Session<Stream>>::shared_from_this;

public:
    // `peer` has been admitted to the connection count; the session leaves it when it ends.
    Session(tcp::socket socket, Shared& shared, std::string peer)
        : stream_(makeStream(std::move(socket), shared)), shared_(shared), peer_(std::move(peer))
    {
    }
    ~Session() override
    {
        if (handle_)
            shared_.hub.unsubscribe(handle_);
        shared_.connections.leave(peer_);
    }

    void start()
    {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if constexpr (kTls) {
                self->lowest().expires_after(self->shared_.options.headerTimeout);
                self->stream_.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec)
                        return self->close();
                    self->readRequest();
                });
            } else {
                self->readRequest();
            }
        });
    }

    // StreamSink: both hop onto this connection's strand.
    void push(std::shared_ptr<const std::string> chunk) override
    {
        net::post(stream_.get_executor(), [self = shared_from_this(), chunk = std::move(chunk)] {
            self->enqueue(chunk, false);
        });
    }
    void finish(std::shared_ptr<const std::string> lastChunk) override
    {
        net::post(stream_.get_executor(), [self = shared_from_this(), chunk = std::move(lastChunk)] {
            self->enqueue(chunk, true);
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
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void readRequest()
    {
        parser_.emplace();
        parser_->body_limit(shared_.options.bodyLimit);
        parser_->header_limit(static_cast<std::uint32_t>(shared_.options.headerLimit));
        // A new connection gets a short time for its first request; an idle keep-alive one the longer.
        lowest().expires_after(served_ ? shared_.options.readTimeout : shared_.options.headerTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec)
    {
        started_ = std::chrono::steady_clock::now();
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted
            || ec == net::error::connection_reset || ec == net::error::eof)
            return close();
        if (ec) {
            keepAlive_ = false;
            if (ec == http::error::body_limit)
                return writeResponse(errorResponse({413, "payload-too-large", "The request body is too large."}));
            if (ec == http::error::header_limit)
                return writeResponse(errorResponse({431, "invalid-argument", "The request headers are too large."}));
            if (ec.category() == beast::error_code(http::error::bad_target).category())
                return writeResponse(errorResponse({400, "invalid-argument", "The request could not be read."}));
            return close();
        }
        auto& req = parser_->get();
        keepAlive_ = req.keep_alive();
        version_ = req.version();
        served_ = true;
        HttpRequest r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        r.body = std::move(req.body());
        r.contentType = std::string(req[http::field::content_type]);
        r.authorization = std::string(req[http::field::authorization]);
        // Proxies may append a header line of their own rather than extend the first one.
        for (auto [it, end] = req.equal_range("X-Forwarded-For"); it != end; ++it)
            r.forwardedFor += (r.forwardedFor.empty() ? "" : ", ") + std::string(it->value());
        r.peerAddress = peer_;
        method_ = r.method;
        path_ = r.target.substr(0, r.target.find('?')); // the query may hold a one-time token: never logged
        if (path_.size() > 200)
            path_.resize(200);
        parser_.reset();

        const bool stream = r.method == "GET" && path_ == "/v1/notices/stream";
        shared_.workers.post([self = shared_from_this(), r = std::move(r), stream] {
            if (stream) {
                auto auth = self->shared_.app->authenticateStream(r);
                if (auto* session = std::get_if<SessionInfo>(&auth)) {
                    net::post(self->stream_.get_executor(), [self, s = *session] { self->startStream(s); });
                    return;
                }
                auto resp = std::get<HttpResponse>(std::move(auth));
                net::post(self->stream_.get_executor(), [self, resp = std::move(resp)]() mutable {
                    self->writeResponse(std::move(resp));
                });
                return;
            }
            auto resp = self->shared_.app->handle(r);
            net::post(self->stream_.get_executor(), [self, resp = std::move(resp)]() mutable {
                self->writeResponse(std::move(resp));
            });
        });
    }

    void log(int status)
    {
        if (!shared_.options.accessLog)
            return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
        std::fprintf(stderr, "velmora.server.http: %s %s %d %lldms\n", method_.c_str(), path_.c_str(), status,
                     static_cast<long long>(ms));
    }

    void writeResponse(HttpResponse resp)
    {
        log(resp.status);
        response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(resp.status),
                                                                        version_ ? version_ : 11);
        auto& res = *response_;
        res.set(http::field::server, "velmora-server");
        res.set(http::field::content_type, resp.contentType);
        res.set(http::field::cache_control, "no-store");
        res.set("X-Content-Type-Options", "nosniff");
        if constexpr (kTls)
            res.set(http::field::strict_transport_security, "max-age=31536000");
        for (auto& [k, v] : resp.headers)
            res.set(k, v);
        res.body() = std::move(resp.body);
        res.keep_alive(keepAlive_);
        res.prepare_payload();
        lowest().expires_after(shared_.options.readTimeout);
        http::async_write(stream_, res, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->response_.reset();
            if (ec || !self->keepAlive_)
                return self->close();
            self->readRequest();
        });
    }

    // From here on the connection carries server-sent events until either side ends it.
    void startStream(const SessionInfo& session)
    {
        log(200);
        streaming_ = true;
        buffer_.clear();
        buffer_.shrink_to_fit();
        enqueue(std::make_shared<const std::string>(
                    std::string("HTTP/1.1 200 OK\r\nServer: velmora-server\r\nContent-Type: text/event-stream\r\n"
                                "Cache-Control: no-store\r\nX-Accel-Buffering: no\r\n") +
                    (kTls ? "Strict-Transport-Security: max-age=31536000\r\n" : "") + "Connection: close\r\n\r\n"),
                false);
        // The watch read may wait as long as the client stays: clear its deadline before it starts.
        // While it is pending, the deadline set for each write applies to that write alone.
        lowest().expires_never();
        watchForClose();
        shared_.workers.post([self = shared_from_this(), session] {
            std::uint64_t handle = 0;
            try {
                handle = self->shared_.hub.subscribe(session.uid, session.sessionId, session.accessExpiresAt, self);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "velmora.server.notices: stream start failed: %s\n", e.what());
            }
            net::post(self->stream_.get_executor(), [self, handle] {
                if (!handle)
                    return self->enqueue(std::make_shared<const std::string>(
                                             "event: error\ndata: {\"message\":\"The service is temporarily "
                                             "unavailable. Please try again in a moment.\"}\n\n"),
                                         true);
                self->handle_ = handle;
                if (self->closed_) {
                    self->shared_.hub.unsubscribe(handle);
                    self->handle_ = 0;
                }
            });
        });
    }

    void watchForClose()
    {
        stream_.async_read_some(net::buffer(probe_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->close();
            self->watchForClose(); // anything the client sends on a stream is ignored
        });
    }

    void enqueue(std::shared_ptr<const std::string> chunk, bool last)
    {
        if (closed_ || closing_)
            return;
        if (queue_.size() > 256)
            return close(); // the client stopped reading
        queue_.push_back(std::move(chunk));
        closing_ = last;
        if (!writing_)
            writeNext();
    }

    void writeNext()
    {
        if (queue_.empty()) {
            writing_ = false;
            if (closing_)
                close();
            return;
        }
        writing_ = true;
        lowest().expires_after(shared_.options.readTimeout);
        net::async_write(stream_, net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || self->closed_)
                return self->close(); // close() already dropped the queue
            self->queue_.pop_front();
            self->writeNext();
        });
    }

    void close()
    {
        if (closed_)
            return;
        closed_ = true;
        queue_.clear();
        if (handle_) {
            shared_.hub.unsubscribe(handle_);
            handle_ = 0;
        }
        beast::error_code ec;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        lowest().close();
    }

    Stream stream_;
    Shared& shared_;
    beast::flat_buffer buffer_{8192};
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    std::string peer_;
    std::string method_;
    std::string path_;
    std::chrono::steady_clock::time_point started_;
    unsigned version_ = 11;
    bool served_ = false;
    bool keepAlive_ = true;
    bool streaming_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool closed_ = false;
    std::uint64_t handle_ = 0;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::array<char, 256> probe_{};
};

} // namespace

struct HttpServer::Impl {
    Impl(NoticeHub& hub, Workers& workers, ServerOptions options)
        : shared{nullptr, hub, workers, std::move(options), nullptr, {}}, ioc(shared.options.ioThreads), acceptor(ioc),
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
            if (ec == net::error::operation_aborted)
                return;
            if (!ec) {
                std::string peer;
                if (auto ep = socket.remote_endpoint(ec); !ec)
                    peer = ep.address().to_string();
                const auto& o = shared.options;
                if (ec || !shared.connections.admit(peer, o.maxConnections, o.maxConnectionsPerAddress)) {
                    socket.close(ec); // over a cap: refuse at once, before reading anything
                } else {
                    socket.set_option(tcp::no_delay(true), ec);
                    if (shared.tls)
                        std::make_shared<Session<TlsStream>>(std::move(socket), shared, std::move(peer))->start();
                    else
                        std::make_shared<Session<PlainStream>>(std::move(socket), shared, std::move(peer))->start();
                }
            } else if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space
                       || ec == net::error::no_memory
                       || (ec.category() == boost::system::system_category() && ec.value() == ENFILE)) {
                // Out of descriptors: try again shortly, without holding up this I/O thread.
                backoff.expires_after(std::chrono::milliseconds(100));
                backoff.async_wait([this](beast::error_code waitEc) {
                    if (!waitEc)
                        accept();
                });
                return;
            }
            accept();
        });
    }

    Shared shared;
    net::io_context ioc;
    tcp::acceptor acceptor;
    net::steady_timer backoff{ioc};
    net::signal_set signals;
};

HttpServer::HttpServer(NoticeHub& hub, Workers& workers, ServerOptions options)
    : impl_(std::make_unique<Impl>(hub, workers, std::move(options)))
{
}

HttpServer::~HttpServer() = default;

void HttpServer::listen()
{
    auto& o = impl_->shared.options;
    boost::system::error_code ec;
    const auto address = net::ip::make_address(o.host, ec);
    if (ec)
        throw std::runtime_error("the listen address " + o.host + " is not an IP address");
    const tcp::endpoint ep(address, o.port);
    auto& a = impl_->acceptor;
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
}

unsigned short HttpServer::port() const
{
    return impl_->acceptor.local_endpoint().port();
}

void HttpServer::run(App& app)
{
    impl_->shared.app = &app;
    impl_->signals.async_wait([this](beast::error_code, int) { stop(); });
    impl_->accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < impl_->shared.options.ioThreads; ++i)
        threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : threads)
        t.join();
}

void HttpServer::stop()
{
    net::post(impl_->ioc, [this] {
        boost::system::error_code ec;
        impl_->acceptor.close(ec);
        impl_->ioc.stop();
    });
}

} // namespace velmora::server
