/*
 * Keeps every open notice stream in step with its user's pending notices in the store. subscribe
 * registers a weak sink under a rising handle, indexes it by uid and sends it the user's cached
 * Snapshot from a per-user Feed, which lives while that user has streams. The watcher thread
 * passes the store's change lists to publish, which closes revoked streams, re-reads changed users
 * or adds a broadcast notice in memory; the heartbeat thread closes expired streams and pings the
 * rest. m_mutex guards the maps and is released before any sink is pushed to or finished, while
 * m_publishMutex orders snapshot changes against subscribe.
 */
#include "notices/NoticeHub.h"

#include <boost/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <optional>

namespace velmora::server {

namespace {
std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

// A cap of 0 or less becomes 1, so each new stream then closes every earlier stream of the same
// session.
NoticeHub::NoticeHub(Store& store, std::chrono::seconds heartbeat, int maxStreamsPerSession)
    : m_store(store), m_heartbeat(heartbeat), m_maxStreamsPerSession(std::max(1, maxStreamsPerSession))
{
}

NoticeHub::~NoticeHub()
{
    stop();
}

void NoticeHub::start()
{
    m_running = true;
    m_watcher = std::thread([this] { watchLoop(); });
    m_beater = std::thread([this] { heartbeatLoop(); });
}

void NoticeHub::stop()
{
    // Only the call that flips m_running joins the threads; the destructor's call, or a stop
    // before start, returns here.
    if (!m_running.exchange(false))
        return;
    // Wakes both loops out of their sleeps; the watcher otherwise leaves its 500 ms store wait and
    // then sees m_running false.
    m_wake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_beater.joinable())
        m_beater.join();
}

std::shared_ptr<const std::string> NoticeHub::noticeJson(const NoticeRow& n)
{
    return std::make_shared<const std::string>(boost::json::serialize(
        boost::json::object{{"id", n.id},     {"title", n.title},     {"message", n.message}, {"date", n.date},
                            {"link", n.link}, {"imageId", n.imageId}, {"agree", n.agree}}));
}

// Joins the item strings into one server-sent event: items A and B give "event: notices", then
// "data: {"notices":[A,B]}" and a blank line, and no items give an empty array; serialize escapes
// newlines, so the data stays on one line.
std::shared_ptr<const NoticeHub::Snapshot> NoticeHub::makeSnapshot(std::vector<std::shared_ptr<const std::string>> items,
                                                                   std::vector<std::string> ids)
{
    std::string text = "event: notices\ndata: {\"notices\":[";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? "," : "") + *items[i];
    text += "]}\n\n";
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->items = std::move(items);
    snapshot->ids = std::move(ids);
    snapshot->event = std::make_shared<const std::string>(std::move(text));
    return snapshot;
}

std::shared_ptr<const NoticeHub::Snapshot> NoticeHub::snapshotOf(const std::vector<NoticeRow>& notices)
{
    std::vector<std::shared_ptr<const std::string>> items;
    std::vector<std::string> ids;
    for (const auto& n : notices) {
        items.push_back(noticeJson(n));
        ids.push_back(n.id);
    }
    return makeSnapshot(std::move(items), std::move(ids));
}

std::string NoticeHub::snapshotEvent(const std::vector<NoticeRow>& notices)
{
    return *snapshotOf(notices)->event;
}

std::uint64_t NoticeHub::subscribe(const std::string& uid, const std::string& sessionId, std::int64_t expiresAt,
                                   std::weak_ptr<StreamSink> sink)
{
    std::uint64_t handle = 0;
    std::vector<std::shared_ptr<StreamSink>> superseded;
    {
        std::lock_guard lock(m_mutex);
        // Handles grow with time, so the map's order is oldest first.
        std::vector<std::uint64_t> same;
        // The uid index is unordered, so this session's handles are gathered and sorted; since
        // handles only grow, sorted order is oldest first.
        for (auto r = m_byUid.equal_range(uid); r.first != r.second; ++r.first)
            if (m_subs.at(r.first->second).sessionId == sessionId)
                same.push_back(r.first->second);
        std::sort(same.begin(), same.end());
        // Closes all but the newest max - 1, leaving room for this one: with a cap of 5 and 5 open
        // only same[0] goes (0 + 5 <= 5); with 4 open none go.
        for (std::size_t i = 0; i + static_cast<std::size_t>(m_maxStreamsPerSession) <= same.size(); ++i)
            if (auto s = m_subs.at(same[i]).sink.lock())
                superseded.push_back(std::move(s));
    }
    // finish runs outside m_mutex; the closed streams stay in the maps until their handles are
    // unsubscribed.
    if (!superseded.empty()) {
        auto last = std::make_shared<const std::string>(
            "event: closed\ndata: {\"message\":\"This session opened a newer notice stream.\"}\n\n");
        for (auto& s : superseded)
            s->finish(last);
    }
    // Under the publish lock, so no change slips between reading the set and registering the sink.
    std::lock_guard publishing(m_publishMutex);
    std::shared_ptr<const Snapshot> snapshot;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_feeds.find(uid); it != m_feeds.end())
            snapshot = it->second.snapshot;
    }
    std::int64_t createdAt = 0;
    // No feed yet: the set is read from the store, and createdAt is kept so later broadcasts skip
    // notices posted before this user existed; an unknown user gets 0 and receives every
    // broadcast.
    if (!snapshot) {
        auto user = m_store.userById(uid);
        createdAt = user ? user->createdAt : 0;
        snapshot = snapshotOf(m_store.pendingNotices(uid));
    }
    {
        std::lock_guard lock(m_mutex);
        handle = m_next++;
        m_subs.emplace(handle, Subscription{uid, sessionId, expiresAt, sink});
        m_byUid.emplace(uid, handle);
        // Only a newly made feed takes the snapshot and createdAt read here; an existing one keeps
        // its own, and the sink is always sent what the feed holds.
        auto [it, fresh] = m_feeds.try_emplace(uid);
        if (fresh) {
            it->second.createdAt = createdAt;
            it->second.snapshot = snapshot;
        }
        ++it->second.streams;
        snapshot = it->second.snapshot;
    }
    // The SSE retry field asks the client to reconnect 3000 ms after the stream drops; it is sent
    // before the first snapshot.
    static const auto retry = std::make_shared<const std::string>("retry: 3000\n\n");
    // A sink that is already gone gets nothing, but its handle stays registered until unsubscribe.
    if (auto s = sink.lock()) {
        s->push(retry);
        s->push(snapshot->event);
    }
    return handle;
}

void NoticeHub::unsubscribe(std::uint64_t handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_subs.find(handle);
    if (it == m_subs.end())
        return;
    auto range = m_byUid.equal_range(it->second.uid);
    for (auto r = range.first; r != range.second; ++r) {
        if (r->second == handle) {
            m_byUid.erase(r);
            break;
        }
    }
    if (auto f = m_feeds.find(it->second.uid); f != m_feeds.end() && --f->second.streams <= 0)
        m_feeds.erase(f);
    m_subs.erase(it);
}

std::size_t NoticeHub::streamCount()
{
    std::lock_guard lock(m_mutex);
    return m_subs.size();
}

// Sinks are collected under m_mutex and finished after it is released; the message is JSON-escaped
// into a revoked event, and matching entries remain until unsubscribed.
template <typename Pred> void NoticeHub::closeWhere(Pred pred, const std::string& message)
{
    std::vector<std::shared_ptr<StreamSink>> sinks;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [handle, sub] : m_subs)
            if (pred(sub))
                if (auto s = sub.sink.lock())
                    sinks.push_back(std::move(s));
    }
    auto last = std::make_shared<const std::string>(
        "event: revoked\ndata: " + boost::json::serialize(boost::json::object{{"message", message}}) + "\n\n");
    for (auto& s : sinks)
        s->finish(last);
}

void NoticeHub::closeSessionHere(const std::string& sessionId)
{
    closeWhere([&](const Subscription& s) { return s.sessionId == sessionId; }, "You have been signed out.");
}

void NoticeHub::closeUserHere(const std::string& uid, const std::string& exceptSessionId)
{
    closeWhere([&](const Subscription& s) { return s.uid == uid && s.sessionId != exceptSessionId; },
               "You have been signed out. Please sign in again.");
}

// A failed broadcast is logged, not thrown, so the local close done by the caller still stands.
void NoticeHub::tellOtherInstances(const std::string& message)
{
    try {
        m_store.broadcast(message);
    } catch (const std::exception& e) {
        // Streams elsewhere then end when their access tokens expire; the tokens are revoked already.
        std::fprintf(stderr, "velmora.server.notices: could not tell other instances: %s\n", e.what());
    }
}

void NoticeHub::revokeSession(const std::string& sessionId)
{
    closeSessionHere(sessionId);
    // Sent as "!session:ID", which publish on each instance, this one included, parses back.
    tellOtherInstances("!session:" + sessionId);
}

void NoticeHub::revokeUser(const std::string& uid, const std::string& exceptSessionId)
{
    closeUserHere(uid, exceptSessionId);
    // Sent as "!user:UID:EXCEPT"; an empty exception gives a trailing colon, as in "!user:u1:",
    // which publish reads back as every session of u1.
    tellOtherInstances("!user:" + uid + ":" + exceptSessionId);
}

// Entries come in four shapes: "!session:" and "!user:" revocations, "*+ID" for one broadcast
// notice, "*" for a full re-read, and anything else as a changed uid.
void NoticeHub::publish(const std::vector<std::string>& changed)
{
    // Revocations from any instance (this one's own come back too and find nothing left to close).
    for (const auto& u : changed) {
        if (u.starts_with("!session:")) {
            closeSessionHere(u.substr(9));
        } else if (u.starts_with("!user:")) {
            const auto rest = u.substr(6);
            const auto colon = rest.find(':');
            // Without a second colon the exception is empty and every stream of that uid closes.
            closeUserHere(rest.substr(0, colon), colon == std::string::npos ? std::string() : rest.substr(colon + 1));
        }
    }
    std::lock_guard publishing(m_publishMutex);
    std::vector<std::string> uids;
    bool everyone = false;
    for (const auto& u : changed) {
        if (u.starts_with("*+"))
            publishBroadcast(u.substr(2));
        else if (u == "*")
            everyone = true;
        else if (!u.starts_with("!"))
            uids.push_back(u);
    }
    // A "*" replaces the named uids, because every user with a feed is re-read anyway.
    if (everyone) {
        // Notifications may have been missed: read every open user's set again.
        uids.clear();
        std::lock_guard lock(m_mutex);
        for (const auto& [uid, feed] : m_feeds)
            uids.push_back(uid);
    }
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    reload(uids);
}

std::vector<std::shared_ptr<StreamSink>> NoticeHub::sinksOf(const std::string& uid)
{
    std::vector<std::shared_ptr<StreamSink>> sinks;
    // Sinks already released are skipped, so the result can be shorter than the uid's stream
    // count.
    for (auto [r, end] = m_byUid.equal_range(uid); r != end; ++r)
        if (auto s = m_subs.at(r->second).sink.lock())
            sinks.push_back(std::move(s));
    return sinks;
}

void NoticeHub::reload(const std::vector<std::string>& uids)
{
    // The feed is checked first to avoid store reads for users with no stream here, and again
    // after the read, which runs without m_mutex while the last stream may close.
    for (const auto& uid : uids) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_feeds.count(uid))
                continue;
        }
        std::shared_ptr<const Snapshot> snapshot;
        try {
            snapshot = snapshotOf(m_store.pendingNotices(uid));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.notices: could not read notices: %s\n", e.what());
            continue;
        }
        std::vector<std::shared_ptr<StreamSink>> sinks;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_feeds.find(uid);
            if (it == m_feeds.end())
                continue;
            it->second.snapshot = snapshot;
            sinks = sinksOf(uid);
        }
        for (auto& s : sinks)
            s->push(snapshot->event);
    }
}

// A notice to everyone: read it once and add it to every open user's set it reaches, in memory.
void NoticeHub::publishBroadcast(const std::string& noticeId)
{
    std::optional<NoticeRow> notice;
    try {
        notice = m_store.broadcastNotice(noticeId);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora.server.notices: could not read notices: %s\n", e.what());
        return;
    }
    if (!notice)
        return;
    const auto item = noticeJson(*notice);
    std::vector<std::pair<std::shared_ptr<StreamSink>, std::shared_ptr<const std::string>>> deliveries;
    {
        std::lock_guard lock(m_mutex);
        std::unordered_map<const Snapshot*, std::shared_ptr<const Snapshot>> next;
        deliveries.reserve(m_subs.size());
        for (auto& [uid, feed] : m_feeds) {
            // Users created after the notice was posted never get it: createdAt 1000 against
            // postedAt 900 skips the feed.
            if (feed.createdAt > notice->postedAt)
                continue;
            const auto& ids = feed.snapshot->ids;
            // A feed that already lists the notice, for example after a re-read picked it up, is
            // left alone.
            if (std::find(ids.begin(), ids.end(), notice->id) != ids.end())
                continue;
            // next maps each old snapshot to its extended one, so a thousand feeds sharing one set
            // get one new snapshot and one event string between them.
            auto& updated = next[feed.snapshot.get()];
            if (!updated) {
                auto items = feed.snapshot->items;
                auto newIds = ids;
                items.push_back(item);
                newIds.push_back(notice->id);
                updated = makeSnapshot(std::move(items), std::move(newIds));
            }
            feed.snapshot = updated;
            for (auto& s : sinksOf(uid))
                deliveries.emplace_back(std::move(s), updated->event);
        }
    }
    for (auto& [sink, event] : deliveries)
        sink->push(event);
}

void NoticeHub::watchLoop()
{
    // Each store wait has a 500 ms timeout, so m_running is checked again after every wait; after
    // an error the loop sleeps a second, cut short by stop.
    while (m_running) {
        try {
            auto changed = m_store.waitForNoticeChanges(std::chrono::milliseconds(500));
            if (!changed.empty())
                publish(changed);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.notices: watching for changes failed: %s\n", e.what());
            std::unique_lock lock(m_sleepMutex);
            m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return !m_running; });
        }
    }
}

void NoticeHub::heartbeatLoop()
{
    // A line starting with a colon is an SSE comment that clients ignore, so it reaches every live
    // stream without changing its set.
    auto beat = std::make_shared<const std::string>(": heartbeat\n\n");
    while (m_running) {
        {
            std::unique_lock lock(m_sleepMutex);
            if (m_wake.wait_for(lock, m_heartbeat, [this] { return !m_running; }))
                return;
        }
        const auto now = nowSeconds();
        // Expiry is inclusive: a stream expiring at 1000 is closed at now 1000 and, by the
        // opposite test below, gets no heartbeat in the same round.
        closeWhere([&](const Subscription& s) { return s.expiresAt <= now; },
                   "Your session has expired. Please sign in again.");
        std::vector<std::shared_ptr<StreamSink>> sinks;
        {
            std::lock_guard lock(m_mutex);
            for (auto& [handle, sub] : m_subs)
                if (sub.expiresAt > now)
                    if (auto s = sub.sink.lock())
                        sinks.push_back(std::move(s));
        }
        for (auto& s : sinks)
            s->push(beat);
    }
}

} // namespace velmora::server
