#pragma once
// Sliding-window counters per key (an account, a client address), kept in memory per instance.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velmora::server {

class Throttle {
public:
    Throttle(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

    // Seconds until `key` may try again, or 0 when it is under the limit.
    long long retryAfter(const std::string& key);
    void record(const std::string& key);
    // Records and answers whether this event was still within the limit.
    bool tryRecord(const std::string& key);
    void clear(const std::string& key);

private:
    using Clock = std::chrono::steady_clock;
    void prune(std::deque<Clock::time_point>& events, Clock::time_point now) const;
    int limit_;
    std::chrono::seconds window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
    std::size_t sinceSweep_ = 0;
};

} // namespace velmora::server
