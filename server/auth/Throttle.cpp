#include "auth/Throttle.h"

#include "store/Store.h"

namespace velmora::server {

namespace {
std::int64_t wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
long long toSeconds(std::int64_t ms)
{
    return ms <= 0 ? 0 : static_cast<long long>((ms + 999) / 1000);
}
} // namespace

void Throttle::shareThrough(Store& store, std::string name)
{
    if (!store.sharesThrottles())
        return;
    store_ = &store;
    name_ = std::move(name) + ":";
}

void Throttle::prune(std::deque<Clock::time_point>& events, Clock::time_point now) const
{
    while (!events.empty() && now - events.front() >= window_)
        events.pop_front();
}

long long Throttle::waitLocked(const std::string& key, Clock::time_point now)
{
    auto it = events_.find(key);
    if (it == events_.end())
        return 0;
    prune(it->second, now);
    if (static_cast<int>(it->second.size()) < limit_)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.front() + window_ - now).count();
    return std::max(1LL, toSeconds(ms));
}

long long Throttle::retryAfter(const std::string& key)
{
    if (store_)
        return toSeconds(store_->throttleHit(name_ + key, limit_, window_.count(), wallMs(), false));
    std::lock_guard lock(mutex_);
    return waitLocked(key, Clock::now());
}

void Throttle::record(const std::string& key)
{
    tryRecord(key);
}

bool Throttle::tryRecord(const std::string& key)
{
    if (store_)
        return store_->throttleHit(name_ + key, limit_, window_.count(), wallMs(), true) == 0;
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    auto it = events_.find(key);
    if (it == events_.end()) {
        // Bounded: expired windows are swept now and then (amortised over many new keys); when the
        // table is full of live keys, an arbitrary one is forgotten rather than the table growing.
        if (++sinceSweep_ > 10000) {
            sinceSweep_ = 0;
            for (auto e = events_.begin(); e != events_.end();) {
                prune(e->second, now);
                e = e->second.empty() ? events_.erase(e) : std::next(e);
            }
        }
        if (events_.size() >= maxKeys_)
            events_.erase(events_.begin());
        it = events_.emplace(key, std::deque<Clock::time_point>{}).first;
    }
    auto& events = it->second;
    prune(events, now);
    if (static_cast<int>(events.size()) >= limit_)
        return false;
    events.push_back(now);
    return true;
}

void Throttle::clear(const std::string& key)
{
    if (store_)
        return store_->throttleClear(name_ + key);
    std::lock_guard lock(mutex_);
    events_.erase(key);
}

std::size_t Throttle::keysHeld()
{
    std::lock_guard lock(mutex_);
    return events_.size();
}

} // namespace velmora::server
