#include "admin/Admin.h"

#include "app/App.h"

#include <cstdio>
#include <iostream>
#include <map>

namespace velmora::server {

namespace {

const char* const kUsage =
    "usage: velmora-server admin COMMAND [--store URL]\n"
    "  post-notice --to all|EMAIL|UID --title TEXT --message TEXT [--link URL] [--date TEXT] [--image-id ID]\n"
    "  set-report-status --report ID --status TEXT\n"
    "  list-users\n"
    "  verify-user --email ADDRESS\n"
    "  check-store\n";

std::map<std::string, std::string> options(const std::vector<std::string>& args, std::size_t from)
{
    std::map<std::string, std::string> out;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (!args[i].starts_with("--") || i + 1 >= args.size())
            throw std::invalid_argument("unexpected argument " + args[i]);
        out[args[i].substr(2)] = args[i + 1];
        ++i;
    }
    return out;
}

std::string need(const std::map<std::string, std::string>& o, const std::string& name)
{
    auto it = o.find(name);
    if (it == o.end() || it->second.empty())
        throw std::invalid_argument("missing --" + name);
    return it->second;
}

std::string get(const std::map<std::string, std::string>& o, const std::string& name)
{
    auto it = o.find(name);
    return it == o.end() ? std::string() : it->second;
}

} // namespace

int runAdmin(const Config& config, const std::vector<std::string>& args)
{
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    try {
        const std::string command = args[0];
        const auto o = options(args, 1);
        auto store = openStore(config.store, 1);

        if (command == "post-notice") {
            const std::string to = need(o, "to");
            NoticeRow n{{}, need(o, "title"), need(o, "message"), get(o, "date"), get(o, "link"), get(o, "image-id"), false};
            if (n.date.empty())
                n.date = isoDate(unixNow());
            std::string uid;
            if (to != "all") {
                auto user = to.find('@') != std::string::npos ? store->userByEmail(to) : store->userById(to);
                if (!user) {
                    std::fprintf(stderr, "no user %s\n", to.c_str());
                    return 1;
                }
                uid = user->uid;
            }
            const int count = store->postNotice(uid, n);
            std::printf("posted to %d user%s\n", count, count == 1 ? "" : "s");
            return 0;
        }
        if (command == "set-report-status") {
            if (!store->setReportStatus(need(o, "report"), need(o, "status"))) {
                std::fprintf(stderr, "no report %s\n", need(o, "report").c_str());
                return 1;
            }
            std::puts("report updated");
            return 0;
        }
        if (command == "list-users") {
            for (const auto& u : store->listUsers())
                std::printf("%s\t%s\t%s\t%s\n", u.uid.c_str(), u.email.c_str(), u.verified ? "verified" : "unverified",
                            isoDate(u.createdAt).c_str());
            return 0;
        }
        if (command == "verify-user") {
            auto user = store->userByEmail(need(o, "email"));
            if (!user) {
                std::fprintf(stderr, "no user %s\n", need(o, "email").c_str());
                return 1;
            }
            store->setVerified(user->uid, true);
            std::printf("verified %s\n", user->email.c_str());
            return 0;
        }
        if (command == "check-store") {
            const std::string result = store->integrityCheck();
            std::puts(result.c_str());
            return result == "ok" ? 0 : 1;
        }
        std::fprintf(stderr, "unknown admin command %s\n%s", command.c_str(), kUsage);
        return 2;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "velmora-server admin: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-server admin: %s\n", e.what());
        return 1;
    }
}

} // namespace velmora::server
