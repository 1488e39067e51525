/*
 * Builds the server's configuration in a fixed order: environment variables first, then
 * command-line options, which override them because they are applied later, then defaults for what
 * is still unset, then range checks that throw std::invalid_argument. Arguments that match no
 * option are kept in `rest` for the caller. Test-only password limits are swapped in only after
 * the argon2 bounds check, so that check always sees the values the user gave.
 */
#include "app/Config.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace velmora::server {

namespace {
// An unset variable and one set to an empty string both give "", and every caller treats "" as not
// given.
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

// Falls back from XDG_DATA_HOME to HOME/.local/share, then to ./.local/share; e.g. HOME=/home/u
// gives /home/u/.local/share/velmora-server.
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
        // A text that is not a number, or is too large for int, makes stoi throw; the handler is
        // empty, so port stays -1 and the range check below refuses it.
        port = std::stoi(text.substr(colon + 1), &used);
        // stoi stops at the first non-digit, so "80x" reads 80 with used=2; comparing `used` with
        // the suffix length refuses such trailing text.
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
    c.app.publicUrl = env("VELMORA_PUBLIC_URL");
    c.mail.mailbox = env("VELMORA_MAILBOX");
    c.mail.smtpUrl = env("VELMORA_SMTP_URL");
    c.mail.smtpUser = env("VELMORA_SMTP_USER");
    c.mail.smtpPassword = env("VELMORA_SMTP_PASSWORD");
    if (auto v = env("VELMORA_MAIL_FROM"); !v.empty()) c.mail.from = v;
    // atoi gives 0 for text that is not a number, and 0 threads is later replaced by one thread
    // per core.
    if (auto v = env("VELMORA_THREADS"); !v.empty()) c.server.ioThreads = std::atoi(v.c_str());
    if (auto v = env("VELMORA_TRUST_PROXY"); !v.empty()) c.app.proxyHops = std::atoi(v.c_str());
    c.server.tlsCertificate = env("VELMORA_TLS_CERT");
    c.server.tlsKey = env("VELMORA_TLS_KEY");

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument by advancing `i`, so the loop does not read the value again
        // as an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument("option " + a + " needs a value");
            return args[++i];
        };
        auto number = [&] { return std::atoi(value().c_str()); };
        // Counts below the least allowed are kept as 0, which the checks below refuse.
        auto count = [&](int least) -> std::size_t {
            const int n = number();
            return n < least ? 0 : static_cast<std::size_t>(n);
        };
        // Unknown options are not refused; they are collected in `rest`.
        if (a == "--listen") c.listen = value();
        else if (a == "--store") c.store = value();
        else if (a == "--public-url") c.app.publicUrl = value();
        else if (a == "--mailbox") c.mail.mailbox = value();
        else if (a == "--smtp-url") c.mail.smtpUrl = value();
        else if (a == "--smtp-user") c.mail.smtpUser = value();
        else if (a == "--mail-from") c.mail.from = value();
        else if (a == "--threads") c.server.ioThreads = number();
        else if (a == "--access-token-seconds") c.app.accessTtl = number();
        else if (a == "--recent-login-seconds") c.app.recentLoginWindow = number();
        else if (a == "--stream-heartbeat-seconds") c.heartbeatSeconds = number();
        else if (a == "--trust-proxy") c.app.proxyHops = std::max(c.app.proxyHops, 1);
        else if (a == "--proxy-hops") c.app.proxyHops = number();
        else if (a == "--argon2-memory-kib") c.app.passwordLimits.memLimit = count(8) * 1024;
        else if (a == "--argon2-iterations") c.app.passwordLimits.opsLimit = count(1);
        else if (a == "--hash-threads") c.app.hashThreads = number();
        else if (a == "--hash-queue") c.app.hashQueue = count(1);
        else if (a == "--hash-requests-per-minute") c.app.hashRequestsPerMinute = number();
        else if (a == "--max-connections") c.server.maxConnections = number();
        else if (a == "--max-connections-per-address") c.server.maxConnectionsPerAddress = number();
        else if (a == "--writes-per-minute") c.app.writesPerMinute = number();
        else if (a == "--reports-per-day") c.app.reportsPerDay = number();
        else if (a == "--drain-seconds") c.server.drainTimeout = std::chrono::seconds(number());
        else if (a == "--max-streams-per-session") c.maxStreamsPerSession = number();
        else if (a == "--header-timeout-seconds") c.server.headerTimeout = std::chrono::seconds(number());
        else if (a == "--io-timeout-seconds") c.server.readTimeout = std::chrono::seconds(number());
        else if (a == "--tls-cert") c.server.tlsCertificate = value();
        else if (a == "--tls-key") c.server.tlsKey = value();
        else if (a == "--no-access-log") c.server.accessLog = false;
        else if (a == "--test-only-fast-password-hashing") c.testOnlyFastPasswordHashing = true;
        else c.rest.push_back(a);
    }
    // These defaults are filled after the options are read, so --store and --mailbox still win
    // over them.
    if (c.store.empty())
        c.store = "sqlite:" + dataFolder() + "/velmora.db";
    if (c.mail.mailbox.empty())
        c.mail.mailbox = dataFolder() + "/mailbox";
    // hardware_concurrency may return 0, and max with 1 then keeps at least one I/O thread.
    if (c.server.ioThreads <= 0)
        c.server.ioThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The recent-login window may be 0, unlike the access token lifetime and the heartbeat
    // interval.
    if (c.app.accessTtl < 1 || c.app.recentLoginWindow < 0 || c.heartbeatSeconds < 1)
        throw std::invalid_argument("token lifetimes and the heartbeat interval must be positive numbers of seconds");
    if (c.app.proxyHops < 0 || c.app.hashThreads < 0 || c.app.hashQueue < 1 || c.app.hashRequestsPerMinute < 1
        || c.server.maxConnections < 1 || c.maxStreamsPerSession < 1 || c.server.headerTimeout.count() < 1
        || c.server.readTimeout.count() < 1)
        throw std::invalid_argument("limits, counts and timeouts must be positive numbers");
    if (c.app.writesPerMinute < 0 || c.app.reportsPerDay < 0 || c.server.drainTimeout.count() < 0)
        throw std::invalid_argument("write limits and the drain time must be 0 or more");
    // libsodium's argon2id bounds: at least 8 KiB of memory and one pass.
    if (c.app.passwordLimits.memLimit < 8 * 1024 || c.app.passwordLimits.opsLimit < 1)
        throw std::invalid_argument("argon2 needs at least 8 KiB of memory and one iteration");
    if (c.testOnlyFastPasswordHashing)
        c.app.passwordLimits = PasswordLimits::testOnlyMinimum();
    // A negative value is replaced: 0 when a proxy count is set, otherwise 256.
    if (c.server.maxConnectionsPerAddress < 0)
        c.server.maxConnectionsPerAddress = c.app.proxyHops > 0 ? 0 : 256; // behind a proxy every peer is the proxy
    // A CR or LF in the sender would break it across lines, so any line break is refused.
    for (char ch : c.mail.from)
        if (ch == '\r' || ch == '\n')
            throw std::invalid_argument("the mail sender address must be on one line");
    return c;
}

} // namespace velmora::server
