#pragma once
// Live notice streams: each open stream is a sink for one user's "agree == false" set. Changes come
// from the store (this process, other instances, admin commands) and are pushed to that user's sinks.
#include "store/Store.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace velmora::server {

class StreamSink {
public:
    virtual ~StreamSink() = default;
    // Both are safe from any thread; `finish` sends a last chunk and closes the stream.
    virtual void push(std::shared_ptr<const std::string> chunk) = 0;
    virtual void finish(std::shared_ptr<const std::string> lastChunk) = 0;
};

class NoticeHub {
public:
    explicit NoticeHub(Store& store, std::chrono::seconds heartbeat = std::chrono::seconds(15));
    ~NoticeHub();

    void start();
    void stop();

    // Registers a sink and sends it the current set at once. Returns a handle for unsubscribe().
    std::uint64_t subscribe(const std::string& uid, const std::string& sessionId, std::int64_t expiresAt,
                            std::weak_ptr<StreamSink> sink);
    void unsubscribe(std::uint64_t handle);

    // Closes streams with a "revoked" event.
    void revokeSession(const std::string& sessionId);
    void revokeUser(const std::string& uid, const std::string& exceptSessionId = {});

    std::size_t streamCount();

    static std::string snapshotEvent(const std::vector<NoticeRow>& notices);

private:
    struct Subscription {
        std::string uid;
        std::string sessionId;
        std::int64_t expiresAt;
        std::weak_ptr<StreamSink> sink;
    };
    void publish(const std::vector<std::string>& uids);
    void watchLoop();
    void heartbeatLoop();
    template <typename Pred> void closeWhere(Pred pred, const std::string& message);

    Store& store_;
    std::chrono::seconds heartbeat_;
    std::mutex mutex_;         // guards the maps
    std::mutex publishMutex_;  // one snapshot at a time, so a stream never sees an older set after a newer one
    std::uint64_t next_ = 1;
    std::map<std::uint64_t, Subscription> subs_;
    std::unordered_multimap<std::string, std::uint64_t> byUid_;
    std::atomic<bool> running_{false};
    std::thread watcher_;
    std::thread beater_;
    std::mutex sleepMutex_;
    std::condition_variable wake_;
};

} // namespace velmora::server
