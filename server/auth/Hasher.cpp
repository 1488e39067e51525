#include "auth/Hasher.h"

#include "auth/Crypto.h"

#include <sys/resource.h>
#include <unistd.h>

namespace velmora::server {

Hasher::Hasher(int threads, std::size_t queueLimit, std::size_t workingMemory)
    : queueLimit_(queueLimit), workingMemory_(workingMemory)
{
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { loop(); });
}

Hasher::~Hasher()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_)
        t.join();
}

bool Hasher::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= queueLimit_)
            return false;
        queue_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

void Hasher::loop()
{
    // Linux nice values are per thread: cheap requests win the cores when both want them.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    HashingMemory memory(workingMemory_);
    HashingMemory::Use use(memory);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();
    }
}

} // namespace velmora::server
