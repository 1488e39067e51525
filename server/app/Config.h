#pragma once
// Settings from command-line options and the environment; options win.
#include "http/HttpServer.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

// Each setting lives in the options of the part it tunes, so a new one is added there and parsed
// in load(), and main hands the parts down as they are.
struct Config {
    std::string listen = "127.0.0.1:8787"; // main binds it into server.host and server.port
    std::string store;                     // default: sqlite under the user's data folder
    int heartbeatSeconds = 15;
    int maxStreamsPerSession = 5;
    bool testOnlyFastPasswordHashing = false;
    MailSettings mail;
    // ioThreads 0: one per core; maxConnectionsPerAddress -1: 256, or no cap behind a proxy.
    ServerOptions server{.ioThreads = 0, .maxConnectionsPerAddress = -1};
    AppSettings app; // publicUrl empty: main uses the address it bound
    std::vector<std::string> rest; // arguments left for a subcommand

    static std::string dataFolder();
    // Throws std::invalid_argument with a readable reason.
    static Config load(const std::vector<std::string>& args);
};

// Splits "host:port" ("[v6]:port" too); throws std::invalid_argument.
std::pair<std::string, unsigned short> splitHostPort(const std::string& text);

} // namespace velmora::server
