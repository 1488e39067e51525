#pragma once
// The HTTP/1.1 front: Beast/Asio are confined to HttpServer.cpp.
#include "app/App.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace velmora::server {

// Blocking work (store, argon2, mail) runs here, never on the I/O threads.
class Workers {
public:
    explicit Workers(int threads);
    ~Workers();
    void post(std::function<void()> job);
    void join();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8787;
    int ioThreads = 2;
    std::size_t bodyLimit = 64 * 1024;
    std::size_t headerLimit = 8 * 1024;
    // A new connection must send its first request within headerTimeout; later reads of a request
    // and every write (stream events included) must finish within readTimeout.
    std::chrono::seconds headerTimeout{10};
    std::chrono::seconds readTimeout{30};
    int maxConnections = 20000;
    int maxConnectionsPerAddress = 256; // 0 = no cap; IPv6 clients count by their /64
    // Descriptors kept free of connections (store, listener, mail, files); the connection cap is
    // lowered at listen() so connections never take them.
    int reservedDescriptors = 64;
    // On SIGINT/SIGTERM: how long answers still being worked on may take before the server stops.
    std::chrono::seconds drainTimeout{10};
    bool accessLog = true;
    // PEM files; when both are set the server speaks HTTPS only.
    std::string tlsCertificate;
    std::string tlsKey;
};

class HttpServer {
public:
    HttpServer(NoticeHub& hub, Workers& workers, ServerOptions options);
    ~HttpServer();
    // Binds and listens; throws with a readable reason when the address is taken.
    void listen();
    unsigned short port() const;
    // The connection cap in force (after listen(): clamped to the descriptor limit) and that limit.
    int connectionCap() const;
    unsigned long descriptorLimit() const;
    // Serves with `app` until SIGINT/SIGTERM (a drain: no new connections, every request already
    // read is answered with "Connection: close", streams get a last event) or stop() (at once).
    void run(App& app);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmora::server
