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
// How far from the least recently used end a full table looks for a key it may forget.
constexpr int kEvictionScan = 64;
} // namespace

void Throttle::shareThrough(Store& store, std::string name)
{
    if (!store.sharesThrottles())
        return;
    m_store = &store;
    m_name = std::move(name) + ":";
}

void Throttle::prune(std::deque<Clock::time_point>& events, Clock::time_point now) const
{
    while (!events.empty() && now - events.front() >= m_window)
        events.pop_front();
}

Throttle::Entry* Throttle::findLocked(const std::string& key, Clock::time_point now)
{
    auto it = m_events.find(key);
    if (it == m_events.end())
        return nullptr;
    prune(it->second.events, now);
    m_recent.splice(m_recent.begin(), m_recent, it->second.recent);
    return &it->second;
}

long long Throttle::retryAfter(const std::string& key)
{
    if (m_store)
        return toSeconds(m_store->throttleHit(m_name + key, m_limit, m_window.count(), wallMs(), false));
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    Entry* e = findLocked(key, now);
    if (!e || static_cast<int>(e->events.size()) < m_limit)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e->events.front() + m_window - now).count();
    return std::max(1LL, toSeconds(ms));
}

bool Throttle::holds(const std::string& key)
{
    if (m_store)
        return m_store->throttleHit(m_name + key, 1, m_window.count(), wallMs(), false) > 0;
    std::lock_guard lock(m_mutex);
    Entry* e = findLocked(key, Clock::now());
    return e && !e->events.empty();
}

void Throttle::record(const std::string& key)
{
    tryRecord(key);
}

// Makes room for one more key in a full table. Expired windows are swept now and then (amortised
// over many new keys); otherwise the least recently used key goes, but never one that is at its
// limit: a spray of fresh keys must not wipe out the count that holds back a guesser or paces an
// account. Answers false when no key may go.
bool Throttle::makeRoomLocked(Clock::time_point now)
{
    if (++m_sinceSweep > 10000) {
        m_sinceSweep = 0;
        for (auto e = m_events.begin(); e != m_events.end();) {
            prune(e->second.events, now);
            if (e->second.events.empty()) {
                m_recent.erase(e->second.recent);
                e = m_events.erase(e);
            } else {
                ++e;
            }
        }
    }
    if (m_events.size() < m_maxKeys)
        return true;
    int scanned = 0;
    for (auto r = m_recent.end(); r != m_recent.begin() && scanned < kEvictionScan; ++scanned) {
        --r;
        auto it = m_events.find(*r);
        prune(it->second.events, now);
        if (static_cast<int>(it->second.events.size()) < m_limit) {
            m_recent.erase(r);
            m_events.erase(it);
            return true;
        }
    }
    return false;
}

bool Throttle::tryRecord(const std::string& key)
{
    if (m_store)
        return m_store->throttleHit(m_name + key, m_limit, m_window.count(), wallMs(), true) == 0;
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    Entry* e = findLocked(key, now);
    if (!e) {
        if (!makeRoomLocked(now))
            return true; // every key held is at its limit: this one goes uncounted rather than evict one
        m_recent.push_front(key);
        e = &m_events.emplace(key, Entry{{}, m_recent.begin()}).first->second;
    }
    if (static_cast<int>(e->events.size()) >= m_limit)
        return false;
    e->events.push_back(now);
    return true;
}

void Throttle::clear(const std::string& key)
{
    if (m_store)
        return m_store->throttleClear(m_name + key);
    std::lock_guard lock(m_mutex);
    if (auto it = m_events.find(key); it != m_events.end()) {
        m_recent.erase(it->second.recent);
        m_events.erase(it);
    }
}

std::size_t Throttle::keysHeld()
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

} // namespace velmora::server
