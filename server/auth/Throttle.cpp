#include "auth/Throttle.h"

namespace velmora::server {

void Throttle::prune(std::deque<Clock::time_point>& events, Clock::time_point now) const
{
    while (!events.empty() && now - events.front() >= window_)
        events.pop_front();
}

long long Throttle::retryAfter(const std::string& key)
{
    std::lock_guard lock(mutex_);
    auto it = events_.find(key);
    if (it == events_.end())
        return 0;
    const auto now = Clock::now();
    prune(it->second, now);
    if (static_cast<int>(it->second.size()) < limit_)
        return 0;
    const auto wait = std::chrono::duration_cast<std::chrono::seconds>(it->second.front() + window_ - now).count();
    return wait < 1 ? 1 : wait;
}

void Throttle::record(const std::string& key)
{
    tryRecord(key);
}

bool Throttle::tryRecord(const std::string& key)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    if (++sinceSweep_ > 10000) { // keep the map from growing without bound
        sinceSweep_ = 0;
        for (auto it = events_.begin(); it != events_.end();) {
            prune(it->second, now);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
    auto& events = events_[key];
    prune(events, now);
    if (static_cast<int>(events.size()) >= limit_)
        return false;
    events.push_back(now);
    return true;
}

void Throttle::clear(const std::string& key)
{
    std::lock_guard lock(mutex_);
    events_.erase(key);
}

} // namespace velmora::server
