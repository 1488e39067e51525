/*
 * Caps the connections open on one Database at m_size: acquire reuses an idle one, opens one while
 * under the cap or waits for release, and a Lease gives its connection back when destroyed;
 * unusable ones are dropped, freeing a slot.
 */
#include "store/Database.h"

namespace velmora::server {

ConnectionPool::ConnectionPool(std::unique_ptr<Database> db, int size) : m_db(std::move(db)), m_size(size < 1 ? 1 : size) {}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_idle.empty()) {
            auto c = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(c));
        }
        if (m_open < m_size) {
            ++m_open;
            // The slot is counted before connecting without the lock; on failure it is freed and a
            // waiter woken to try.
            lock.unlock();
            try {
                return Lease(*this, m_db->connect());
            } catch (...) {
                std::lock_guard relock(m_mutex);
                --m_open;
                m_freed.notify_one();
                throw;
            }
        }
        m_freed.wait(lock);
    }
}

void ConnectionPool::release(std::unique_ptr<Connection> c)
{
    std::lock_guard lock(m_mutex);
    if (c && c->usable())
        m_idle.push_back(std::move(c));
    else
        --m_open; // a broken connection is dropped; the next acquire opens a fresh one
    m_freed.notify_one();
}

} // namespace velmora::server
