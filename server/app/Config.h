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
    bool trustProxy = false;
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
