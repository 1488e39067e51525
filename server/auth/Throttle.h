#pragma once
// Sliding-window counters per key (an account, a client address). Kept in memory, or in the store
// when several instances share it, so that instances behind one proxy count together.
#include <chrono>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora::server {

class Store;

class Throttle {
public:
    Throttle(int limit, std::chrono::milliseconds window, std::size_t maxKeys = 100000)
        : m_limit(limit), m_window(window), m_maxKeys(maxKeys)
    {
    }

    // Counts in `store` under keys starting with `name` (used only when the store can share them).
    void shareThrough(Store& store, std::string name);

    // Seconds until `key` may try again, or 0 when it is under the limit.
    long long retryAfter(const std::string& key);
    // Whether `key` has any event within the window.
    bool holds(const std::string& key);
    void record(const std::string& key);
    // Records and answers whether this event was still within the limit.
    bool tryRecord(const std::string& key);
    void clear(const std::string& key);
    std::size_t keysHeld();

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::deque<Clock::time_point> events;
        std::list<std::string>::iterator recent; // its place in m_recent
    };
    void prune(std::deque<Clock::time_point>& events, Clock::time_point now) const;
    Entry* findLocked(const std::string& key, Clock::time_point now);
    bool makeRoomLocked(Clock::time_point now);
    int m_limit;
    std::chrono::milliseconds m_window;
    std::size_t m_maxKeys;
    Store* m_store = nullptr;
    std::string m_name;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_events;
    std::list<std::string> m_recent; // keys, most recently used first
    std::size_t m_sinceSweep = 0;
};

} // namespace velmora::server
