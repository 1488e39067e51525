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
    // A session keeps at most `maxStreamsPerSession` streams; a new one closes the oldest.
    explicit NoticeHub(Store& store, std::chrono::seconds heartbeat = std::chrono::seconds(15),
                       int maxStreamsPerSession = 5);
    ~NoticeHub();

    void start();
    void stop();

    // Registers a sink and sends it the current set at once. Returns a handle for unsubscribe().
    std::uint64_t subscribe(const std::string& uid, const std::string& sessionId, std::int64_t expiresAt,
                            std::weak_ptr<StreamSink> sink);
    void unsubscribe(std::uint64_t handle);

    // Closes streams with a "revoked" event, here and (through the store) on every other instance.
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
    // One user's pending set with its event text, shared by every user whose set is the same (a
    // notice to everyone leaves thousands of identical sets: one string, not thousands).
    struct Snapshot {
        std::vector<std::shared_ptr<const std::string>> items; // each notice as JSON
        std::vector<std::string> ids;
        std::shared_ptr<const std::string> event;
    };
    struct Feed {
        std::int64_t createdAt = 0;
        std::shared_ptr<const Snapshot> snapshot;
        int streams = 0;
    };
    static std::shared_ptr<const Snapshot> makeSnapshot(std::vector<std::shared_ptr<const std::string>> items,
                                                        std::vector<std::string> ids);
    static std::shared_ptr<const Snapshot> snapshotOf(const std::vector<NoticeRow>& notices);
    static std::shared_ptr<const std::string> noticeJson(const NoticeRow& n);
    std::vector<std::shared_ptr<StreamSink>> sinksOf(const std::string& uid); // m_mutex held
    void publish(const std::vector<std::string>& uids);
    void publishBroadcast(const std::string& noticeId);
    void reload(const std::vector<std::string>& uids);
    void closeSessionHere(const std::string& sessionId);
    void closeUserHere(const std::string& uid, const std::string& exceptSessionId);
    void tellOtherInstances(const std::string& message);
    void watchLoop();
    void heartbeatLoop();
    template <typename Pred> void closeWhere(Pred pred, const std::string& message);

    Store& m_store;
    std::chrono::seconds m_heartbeat;
    int m_maxStreamsPerSession;
    std::mutex m_mutex;         // guards the maps
    std::mutex m_publishMutex;  // one snapshot at a time, so a stream never sees an older set after a newer one
    std::uint64_t m_next = 1;
    std::map<std::uint64_t, Subscription> m_subs;
    std::unordered_multimap<std::string, std::uint64_t> m_byUid;
    std::unordered_map<std::string, Feed> m_feeds; // users with open streams
    std::atomic<bool> m_running{false};
    std::thread m_watcher;
    std::thread m_beater;
    std::mutex m_sleepMutex;
    std::condition_variable m_wake;
};

} // namespace velmora::server
