#include "store/Database.h"

namespace velmora::server {

ConnectionPool::ConnectionPool(std::unique_ptr<Database> db, int size) : db_(std::move(db)), size_(size < 1 ? 1 : size) {}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
        if (open_ < size_) {
            ++open_;
            lock.unlock();
            try {
                return Lease(*this, db_->connect());
            } catch (...) {
                std::lock_guard relock(mutex_);
                --open_;
                freed_.notify_one();
                throw;
            }
        }
        freed_.wait(lock);
    }
}

void ConnectionPool::release(std::unique_ptr<Connection> c)
{
    std::lock_guard lock(mutex_);
    if (c && c->usable())
        idle_.push_back(std::move(c));
    else
        --open_; // a broken connection is dropped; the next acquire opens a fresh one
    freed_.notify_one();
}

} // namespace velmora::server
