#include "app/Config.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace velmora::server {

namespace {
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

std::string Config::dataFolder()
{
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = env("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    return base + "/velmora-server";
}

std::pair<std::string, unsigned short> splitHostPort(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size())
        throw std::invalid_argument("the listen address must look like HOST:PORT, e.g. 127.0.0.1:8787");
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    int port = -1;
    try {
        std::size_t used = 0;
        port = std::stoi(text.substr(colon + 1), &used);
        if (used != text.size() - colon - 1)
            port = -1;
    } catch (const std::exception&) {
    }
    if (port < 0 || port > 65535)
        throw std::invalid_argument("the listen port must be a number from 0 to 65535");
    return {host.empty() ? std::string("127.0.0.1") : host, static_cast<unsigned short>(port)};
}

Config Config::load(const std::vector<std::string>& args)
{
    Config c;
    if (auto v = env("VELMORA_LISTEN"); !v.empty()) c.listen = v;
    c.store = env("VELMORA_STORE");
    c.publicUrl = env("VELMORA_PUBLIC_URL");
    c.mailbox = env("VELMORA_MAILBOX");
    c.smtpUrl = env("VELMORA_SMTP_URL");
    c.smtpUser = env("VELMORA_SMTP_USER");
    c.smtpPassword = env("VELMORA_SMTP_PASSWORD");
    if (auto v = env("VELMORA_MAIL_FROM"); !v.empty()) c.mailFrom = v;
    if (auto v = env("VELMORA_THREADS"); !v.empty()) c.threads = std::atoi(v.c_str());
    if (auto v = env("VELMORA_TRUST_PROXY"); !v.empty()) c.proxyHops = std::atoi(v.c_str());
    c.tlsCertificate = env("VELMORA_TLS_CERT");
    c.tlsKey = env("VELMORA_TLS_KEY");

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument("option " + a + " needs a value");
            return args[++i];
        };
        if (a == "--listen") c.listen = value();
        else if (a == "--store") c.store = value();
        else if (a == "--public-url") c.publicUrl = value();
        else if (a == "--mailbox") c.mailbox = value();
        else if (a == "--smtp-url") c.smtpUrl = value();
        else if (a == "--smtp-user") c.smtpUser = value();
        else if (a == "--mail-from") c.mailFrom = value();
        else if (a == "--threads") c.threads = std::atoi(value().c_str());
        else if (a == "--access-token-seconds") c.accessTokenSeconds = std::atoi(value().c_str());
        else if (a == "--recent-login-seconds") c.recentLoginSeconds = std::atoi(value().c_str());
        else if (a == "--stream-heartbeat-seconds") c.heartbeatSeconds = std::atoi(value().c_str());
        else if (a == "--trust-proxy") c.proxyHops = std::max(c.proxyHops, 1);
        else if (a == "--proxy-hops") c.proxyHops = std::atoi(value().c_str());
        else if (a == "--argon2-memory-kib") c.argon2MemoryKiB = std::atoi(value().c_str());
        else if (a == "--argon2-iterations") c.argon2Iterations = std::atoi(value().c_str());
        else if (a == "--hash-threads") c.hashThreads = std::atoi(value().c_str());
        else if (a == "--hash-queue") c.hashQueue = std::atoi(value().c_str());
        else if (a == "--hash-requests-per-minute") c.hashRequestsPerMinute = std::atoi(value().c_str());
        else if (a == "--max-connections") c.maxConnections = std::atoi(value().c_str());
        else if (a == "--max-connections-per-address") c.maxConnectionsPerAddress = std::atoi(value().c_str());
        else if (a == "--writes-per-minute") c.writesPerMinute = std::atoi(value().c_str());
        else if (a == "--reports-per-day") c.reportsPerDay = std::atoi(value().c_str());
        else if (a == "--drain-seconds") c.drainSeconds = std::atoi(value().c_str());
        else if (a == "--max-streams-per-session") c.maxStreamsPerSession = std::atoi(value().c_str());
        else if (a == "--header-timeout-seconds") c.headerTimeoutSeconds = std::atoi(value().c_str());
        else if (a == "--io-timeout-seconds") c.ioTimeoutSeconds = std::atoi(value().c_str());
        else if (a == "--tls-cert") c.tlsCertificate = value();
        else if (a == "--tls-key") c.tlsKey = value();
        else if (a == "--no-access-log") c.accessLog = false;
        else if (a == "--test-only-fast-password-hashing") c.testOnlyFastPasswordHashing = true;
        else c.rest.push_back(a);
    }
    if (c.store.empty())
        c.store = "sqlite:" + dataFolder() + "/velmora.db";
    if (c.mailbox.empty())
        c.mailbox = dataFolder() + "/mailbox";
    if (c.threads <= 0)
        c.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (c.accessTokenSeconds < 1 || c.recentLoginSeconds < 0 || c.heartbeatSeconds < 1)
        throw std::invalid_argument("token lifetimes and the heartbeat interval must be positive numbers of seconds");
    if (c.proxyHops < 0 || c.hashThreads < 0 || c.hashQueue < 1 || c.hashRequestsPerMinute < 1 || c.maxConnections < 1
        || c.maxStreamsPerSession < 1 || c.headerTimeoutSeconds < 1 || c.ioTimeoutSeconds < 1)
        throw std::invalid_argument("limits, counts and timeouts must be positive numbers");
    if (c.writesPerMinute < 0 || c.reportsPerDay < 0 || c.drainSeconds < 0)
        throw std::invalid_argument("write limits and the drain time must be 0 or more");
    // libsodium's argon2id bounds: at least 8 KiB of memory and one pass.
    if (c.argon2MemoryKiB < 8 || c.argon2Iterations < 1)
        throw std::invalid_argument("argon2 needs at least 8 KiB of memory and one iteration");
    if (c.maxConnectionsPerAddress < 0)
        c.maxConnectionsPerAddress = c.proxyHops > 0 ? 0 : 256; // behind a proxy every peer is the proxy
    for (char ch : c.mailFrom)
        if (ch == '\r' || ch == '\n')
            throw std::invalid_argument("the mail sender address must be on one line");
    return c;
}

} // namespace velmora::server
