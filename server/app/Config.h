#pragma once
// Settings from command-line options and the environment; options win.
#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

struct Config {
    std::string listen = "127.0.0.1:8787";
    std::string store;     // default: sqlite under the user's data folder
    std::string publicUrl; // default: http://<listen address>
    std::string mailbox;
    std::string smtpUrl;
    std::string smtpUser;
    std::string smtpPassword;
    std::string mailFrom = "Velmora <no-reply@localhost>";
    int threads = 0;
    int accessTokenSeconds = 15 * 60;
    int recentLoginSeconds = 5 * 60;
    int heartbeatSeconds = 15;
    int proxyHops = 0; // proxies in front that append to X-Forwarded-For
    int argon2MemoryKiB = 19 * 1024;
    int argon2Iterations = 2;
    int hashThreads = 0;
    int hashQueue = 32;
    int hashRequestsPerMinute = 30;
    int maxConnections = 20000;
    int maxConnectionsPerAddress = -1; // -1: 256, or unlimited behind a proxy
    int maxStreamsPerSession = 5;
    int writesPerMinute = 30;
    int reportsPerDay = 50;
    int drainSeconds = 10;
    int headerTimeoutSeconds = 10;
    int ioTimeoutSeconds = 30;
    std::string tlsCertificate;
    std::string tlsKey;
    bool accessLog = true;
    bool testOnlyFastPasswordHashing = false;
    std::vector<std::string> rest; // arguments left for a subcommand

    static std::string dataFolder();
    // Throws std::invalid_argument with a readable reason.
    static Config load(const std::vector<std::string>& args);
};

// Splits "host:port" ("[v6]:port" too); throws std::invalid_argument.
std::pair<std::string, unsigned short> splitHostPort(const std::string& text);

} // namespace velmora::server
