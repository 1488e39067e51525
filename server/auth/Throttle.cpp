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
    m_store = &store;
    m_name = std::move(name) + ":";
}

void Throttle::prune(std::deque<Clock::time_point>& events, Clock::time_point now) const
{
    while (!events.empty() && now - events.front() >= m_window)
        events.pop_front();
}

long long Throttle::waitLocked(const std::string& key, Clock::time_point now)
{
    auto it = m_events.find(key);
    if (it == m_events.end())
        return 0;
    prune(it->second, now);
    if (static_cast<int>(it->second.size()) < m_limit)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(it->second.front() + m_window - now).count();
    return std::max(1LL, toSeconds(ms));
}

long long Throttle::retryAfter(const std::string& key)
{
    if (m_store)
        return toSeconds(m_store->throttleHit(m_name + key, m_limit, m_window.count(), wallMs(), false));
    std::lock_guard lock(m_mutex);
    return waitLocked(key, Clock::now());
}

void Throttle::record(const std::string& key)
{
    tryRecord(key);
}

bool Throttle::tryRecord(const std::string& key)
{
    if (m_store)
        return m_store->throttleHit(m_name + key, m_limit, m_window.count(), wallMs(), true) == 0;
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    auto it = m_events.find(key);
    if (it == m_events.end()) {
        // Bounded: expired windows are swept now and then (amortised over many new keys); when the
        // table is full of live keys, an arbitrary one is forgotten rather than the table growing.
        if (++m_sinceSweep > 10000) {
            m_sinceSweep = 0;
            for (auto e = m_events.begin(); e != m_events.end();) {
                prune(e->second, now);
                e = e->second.empty() ? m_events.erase(e) : std::next(e);
            }
        }
        if (m_events.size() >= m_maxKeys)
            m_events.erase(m_events.begin());
        it = m_events.emplace(key, std::deque<Clock::time_point>{}).first;
    }
    auto& events = it->second;
    prune(events, now);
    if (static_cast<int>(events.size()) >= m_limit)
        return false;
    events.push_back(now);
    return true;
}

void Throttle::clear(const std::string& key)
{
    if (m_store)
        return m_store->throttleClear(m_name + key);
    std::lock_guard lock(m_mutex);
    m_events.erase(key);
}

std::size_t Throttle::keysHeld()
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

} // namespace velmora::server
