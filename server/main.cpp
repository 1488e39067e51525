// velmora-server: serve the accounts API, or run an admin command on the store.
#include "admin/Admin.h"
#include "app/App.h"
#include "app/Config.h"
#include "http/HttpServer.h"

#include <velmora/Version.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

using namespace velmora::server;

namespace {

// Printed whole on --help or -h to stdout with exit code 0, and after an unknown argument to
// stderr with exit code 2.
const char* const kHelp =
    "usage: velmora-server [options]            serve the accounts API\n"
    "       velmora-server admin COMMAND ...    work on the store (see: velmora-server admin help)\n"
    "options (environment in brackets):\n"
    "  --listen HOST:PORT     [VELMORA_LISTEN]      default 127.0.0.1:8787\n"
    "  --store URL            [VELMORA_STORE]       sqlite:PATH or postgresql://...\n"
    "  --public-url URL       [VELMORA_PUBLIC_URL]  base address for links in mails\n"
    "  --mailbox DIR          [VELMORA_MAILBOX]     where mails go when no SMTP server is set\n"
    "  --smtp-url URL         [VELMORA_SMTP_URL]    e.g. smtps://smtp.example.org:465\n"
    "  --smtp-user USER       [VELMORA_SMTP_USER]   password only from VELMORA_SMTP_PASSWORD\n"
    "  --mail-from ADDRESS    [VELMORA_MAIL_FROM]\n"
    "  --threads N            [VELMORA_THREADS]\n"
    "  --tls-cert FILE --tls-key FILE  [VELMORA_TLS_CERT, VELMORA_TLS_KEY] serve HTTPS with these PEM files\n"
    "  --trust-proxy          [VELMORA_TRUST_PROXY=N] client address from X-Forwarded-For, one proxy in front\n"
    "  --proxy-hops N         proxies in front that append to X-Forwarded-For (the address N from the right)\n"
    "  --argon2-memory-kib N  --argon2-iterations N   password hashing limits (default 19456 KiB, 2)\n"
    "  --hash-threads N       --hash-queue N           hashing threads (default: cores) and waiting jobs (32)\n"
    "  --hash-requests-per-minute N      per client, over every call that hashes a password (default 30)\n"
    "  --max-connections N               in total (default 20000)\n"
    "  --max-connections-per-address N   (default 256; 0 = no cap, the default behind a proxy)\n"
    "  --writes-per-minute N             calls of writing functions per account (default 30; 0 = no limit)\n"
    "  --reports-per-day N               support reports per account (default 50; 0 = no limit)\n"
    "  --drain-seconds N                 on SIGTERM, time to answer requests under way (default 10)\n"
    "  --max-streams-per-session N       notice streams per sign-in, oldest closed first (default 5)\n"
    "  --header-timeout-seconds N        for a new connection's first request (default 10)\n"
    "  --io-timeout-seconds N            for reading a request or a stalled write (default 30)\n"
    "  --access-token-seconds N          access token lifetime (default 900)\n"
    "  --recent-login-seconds N          how long a sign-in counts as recent (default 300)\n"
    "  --stream-heartbeat-seconds N      notice stream heartbeat (default 15)\n"
    "  --no-access-log\n"
    "  --version                         print the version and exit\n"
    "  --test-only-fast-password-hashing   weakest argon2 limits, for test suites only\n";

// Whether links point at this machine only (a development set-up, where a mailbox folder is right).
bool isLoopbackUrl(const std::string& url)
{
    auto rest = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    rest = rest.substr(0, rest.find('/'));
    // A bracketed IPv6 host is checked here, before the colon split below would cut inside the
    // address; only [::1] counts, so "[fe80::1]:80" gives false.
    if (rest.starts_with("["))
        return rest.starts_with("[::1]");
    // The host ends at the port colon, so "localhost:8787" gives "localhost"; any 127.x address
    // counts, and every other name or address does not.
    const std::string host = rest.substr(0, rest.find(':'));
    return host == "localhost" || host.starts_with("127.");
}

} // namespace

// Chooses one of three modes: a password-hashing child started by the server, an admin command on
// the store, or the server itself; exit code 2 means bad arguments and 1 a failure while setting
// up or running.
int main(int argc, char** argv)
{
    // A hashing helper started by the server itself (see HashingHelper), on descriptor 3.
    if (argc == 3 && std::string_view(argv[1]) == "--hashing-helper")
        return serveHashingHelper(3, static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10)));
    // Set before any socket is used, so writing to a peer that has closed returns an error instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    // --version is honoured only as the sole argument; with other words it is passed on to
    // Config::load.
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("velmora-server %s\n", VELMORA_VERSION);
        return 0;
    }
    // admin counts only as the first argument; it is removed so Config::load sees the same options
    // in both modes, and what it leaves in config.rest becomes the admin command line.
    const bool admin = !args.empty() && args[0] == "admin";
    if (admin)
        args.erase(args.begin());
    Config config;
    try {
        config = Config::load(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 2;
    }
    if (admin)
        return runAdmin(config, config.rest);
    if (!config.rest.empty()) {
        const bool help = config.rest[0] == "--help" || config.rest[0] == "-h";
        if (!help)
            std::fprintf(stderr, "velmora-server: unknown argument %s\n", config.rest[0].c_str());
        std::fputs(kHelp, help ? stdout : stderr);
        return help ? 0 : 2;
    }

    try {
        const auto [host, port] = splitHostPort(config.listen);
        config.server.host = host;
        config.server.port = port;
        // Workers block while a password hashes on the hashing threads, so there are enough of them
        // for every hash that may be running or queued plus the cheap requests alongside.
        const int cheapWorkers = std::max(8, config.server.ioThreads * 4);
        // A hash thread count of 0 or less means one per core, and at least one, since
        // hardware_concurrency may report 0.
        const int hashThreads = config.app.hashThreads > 0 ? config.app.hashThreads
                                                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // For example 2 I/O threads, 8 hashing threads and a queue of 32 give 8 + 8 + 32 = 48
        // workers.
        const int workerThreads = cheapWorkers + hashThreads + static_cast<int>(config.app.hashQueue);
        // The store pool gets one connection per cheap worker plus two, the same cheapWorkers + 2
        // that is held back from the descriptor budget below.
        auto store = openStore(config.store, cheapWorkers + 2);

        Mailer mailer(config.mail);
        NoticeHub hub(*store, std::chrono::seconds(config.heartbeatSeconds), config.maxStreamsPerSession);
        Workers workers(workerThreads);

        // The store's pooled connections and listener, log and mail files, the event loop's own.
        config.server.reservedDescriptors = cheapWorkers + 2 + 64;
        if (config.testOnlyFastPasswordHashing)
            std::fprintf(stderr, "velmora-server: WARNING: weakest password hashing, for test suites only\n");

        // The server listens before the App is built, because a missing public URL defaults to the
        // address and the port the server reports after listen().
        HttpServer server(hub, workers, config.server);
        server.listen();
        const std::string bound = std::string(config.server.tlsCertificate.empty() ? "http://" : "https://") + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                                  std::to_string(server.port());
        if (config.app.publicUrl.empty())
            config.app.publicUrl = bound;
        // argon2 runs in helper processes of this same executable, each in a session of its own.
        config.app.hashingHelper = "/proc/self/exe";
        // The App gets a callback that hands jobs to the shared worker pool; hub.start comes
        // after, so the watcher and heartbeat threads begin only once the App exists.
        App app(*store, mailer, hub, config.app, [&workers](std::function<void()> job) { workers.post(std::move(job)); });
        hub.start();

        if (config.mail.smtpUrl.empty() && !isLoopbackUrl(config.app.publicUrl))
            std::fprintf(stderr,
                         "velmora-server: WARNING: no --smtp-url is set, so sign-up and password reset links for %s are "
                         "written to files in %s instead of being mailed. Set --smtp-url before real users sign up.\n",
                         config.app.publicUrl.c_str(), std::filesystem::absolute(config.mail.mailbox).c_str());
        std::printf("velmora-server listening on %s\n", bound.c_str());
        std::printf("  store:   %s\n", store->describe().c_str());
        if (config.mail.smtpUrl.empty())
            std::printf("  mailbox: %s\n", std::filesystem::absolute(config.mail.mailbox).c_str());
        else
            std::printf("  mail:    SMTP\n");
        std::printf("  links:   %s\n", config.app.publicUrl.c_str());
        if (server.descriptorLimit() > 0)
            std::printf("  connections: at most %d (descriptor limit %lu)\n", server.connectionCap(), server.descriptorLimit());
        else
            std::printf("  connections: at most %d\n", server.connectionCap());
        // Flushed so the start-up lines appear at once even when stdout is a pipe or file, where
        // they would otherwise stay buffered while run blocks.
        std::fflush(stdout);
        // Housekeeping: drop rows no request can use any more, at start and every hour.
        std::jthread maintenance([&store](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any cv;
            do {
                try {
                    store->purgeExpired(unixNow());
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "velmora.server.store: clean-up failed: %s\n", e.what());
                }
                std::unique_lock lock(m);
                // The predicate is always false, so the wait ends only after an hour or when
                // request_stop wakes it through the stop token, and shutdown need not wait out the
                // hour.
                cv.wait_for(lock, stop, std::chrono::hours(1), [] { return false; });
            } while (!stop.stop_requested());
        });

        // run blocks until the server stops; then shutdown goes backwards: housekeeping is stopped
        // and joined, the hub's threads stopped, and the worker pool joined.
        server.run(app);
        maintenance.request_stop();
        maintenance.join();
        hub.stop();
        workers.join();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 1;
    }
}
