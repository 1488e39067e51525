#include "notices/NoticeHub.h"

#include <boost/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <optional>
#include <set>

namespace velmora::server {

namespace {
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

NoticeHub::NoticeHub(Store& store, std::chrono::seconds heartbeat) : store_(store), heartbeat_(heartbeat) {}

NoticeHub::~NoticeHub()
{
    stop();
}

void NoticeHub::start()
{
    running_ = true;
    watcher_ = std::thread([this] { watchLoop(); });
    beater_ = std::thread([this] { heartbeatLoop(); });
}

void NoticeHub::stop()
{
    if (!running_.exchange(false))
        return;
    wake_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    if (beater_.joinable())
        beater_.join();
}

std::string NoticeHub::snapshotEvent(const std::vector<NoticeRow>& notices)
{
    boost::json::array list;
    for (const auto& n : notices)
        list.push_back(boost::json::object{{"id", n.id},       {"title", n.title}, {"message", n.message},
                                           {"date", n.date},   {"link", n.link},   {"imageId", n.imageId},
                                           {"agree", n.agree}});
    return "event: notices\ndata: " + boost::json::serialize(boost::json::object{{"notices", std::move(list)}}) + "\n\n";
}

std::uint64_t NoticeHub::subscribe(const std::string& uid, const std::string& sessionId, std::int64_t expiresAt,
                                   std::weak_ptr<StreamSink> sink)
{
    std::uint64_t handle;
    {
        std::lock_guard lock(mutex_);
        handle = next_++;
        subs_.emplace(handle, Subscription{uid, sessionId, expiresAt, sink});
        byUid_.emplace(uid, handle);
    }
    std::lock_guard publishing(publishMutex_);
    auto event = std::make_shared<const std::string>("retry: 3000\n\n" + snapshotEvent(store_.pendingNotices(uid)));
    if (auto s = sink.lock())
        s->push(event);
    return handle;
}

void NoticeHub::unsubscribe(std::uint64_t handle)
{
    std::lock_guard lock(mutex_);
    auto it = subs_.find(handle);
    if (it == subs_.end())
        return;
    auto range = byUid_.equal_range(it->second.uid);
    for (auto r = range.first; r != range.second; ++r) {
        if (r->second == handle) {
            byUid_.erase(r);
            break;
        }
    }
    subs_.erase(it);
}

std::size_t NoticeHub::streamCount()
{
    std::lock_guard lock(mutex_);
    return subs_.size();
}

template <typename Pred> void NoticeHub::closeWhere(Pred pred, const std::string& message)
{
    std::vector<std::shared_ptr<StreamSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        for (auto& [handle, sub] : subs_)
            if (pred(sub))
                if (auto s = sub.sink.lock())
                    sinks.push_back(std::move(s));
    }
    auto last = std::make_shared<const std::string>(
        "event: revoked\ndata: " + boost::json::serialize(boost::json::object{{"message", message}}) + "\n\n");
    for (auto& s : sinks)
        s->finish(last);
}

void NoticeHub::revokeSession(const std::string& sessionId)
{
    closeWhere([&](const Subscription& s) { return s.sessionId == sessionId; }, "You have been signed out.");
}

void NoticeHub::revokeUser(const std::string& uid, const std::string& exceptSessionId)
{
    closeWhere([&](const Subscription& s) { return s.uid == uid && s.sessionId != exceptSessionId; },
               "You have been signed out. Please sign in again.");
}

void NoticeHub::publish(const std::vector<std::string>& changed)
{
    std::set<std::string> uids;
    bool everyone = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& u : changed) {
            if (u == "*") {
                everyone = true;
                for (auto& [uid, handle] : byUid_)
                    uids.insert(uid);
                break;
            }
            if (byUid_.count(u))
                uids.insert(u);
        }
    }
    std::lock_guard publishing(publishMutex_);
    // A notice for everyone touches every open stream: one read of all pending notices beats one
    // read per user.
    std::optional<std::unordered_map<std::string, std::vector<NoticeRow>>> all;
    if (everyone && uids.size() > 32) {
        try {
            all = store_.allPendingNotices();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.notices: could not read notices: %s\n", e.what());
            return;
        }
    }
    static const std::vector<NoticeRow> none;
    for (const auto& uid : uids) {
        std::shared_ptr<const std::string> event;
        try {
            if (all) {
                auto it = all->find(uid);
                event = std::make_shared<const std::string>(snapshotEvent(it == all->end() ? none : it->second));
            } else {
                event = std::make_shared<const std::string>(snapshotEvent(store_.pendingNotices(uid)));
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.notices: could not read notices: %s\n", e.what());
            continue;
        }
        std::vector<std::shared_ptr<StreamSink>> sinks;
        {
            std::lock_guard lock(mutex_);
            auto range = byUid_.equal_range(uid);
            for (auto r = range.first; r != range.second; ++r)
                if (auto s = subs_.at(r->second).sink.lock())
                    sinks.push_back(std::move(s));
        }
        for (auto& s : sinks)
            s->push(event);
    }
}

void NoticeHub::watchLoop()
{
    while (running_) {
        try {
            auto changed = store_.waitForNoticeChanges(std::chrono::milliseconds(500));
            if (!changed.empty())
                publish(changed);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.notices: watching for changes failed: %s\n", e.what());
            std::unique_lock lock(sleepMutex_);
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return !running_; });
        }
    }
}

void NoticeHub::heartbeatLoop()
{
    auto beat = std::make_shared<const std::string>(": heartbeat\n\n");
    while (running_) {
        {
            std::unique_lock lock(sleepMutex_);
            if (wake_.wait_for(lock, heartbeat_, [this] { return !running_; }))
                return;
        }
        const auto now = nowSeconds();
        closeWhere([&](const Subscription& s) { return s.expiresAt <= now; },
                   "Your session has expired. Please sign in again.");
        std::vector<std::shared_ptr<StreamSink>> sinks;
        {
            std::lock_guard lock(mutex_);
            for (auto& [handle, sub] : subs_)
                if (sub.expiresAt > now)
                    if (auto s = sub.sink.lock())
                        sinks.push_back(std::move(s));
        }
        for (auto& s : sinks)
            s->push(beat);
    }
}

} // namespace velmora::server
