#include "auth/Hasher.h"

#include "auth/Crypto.h"

#include <sys/resource.h>
#include <unistd.h>

namespace velmora::server {

Hasher::Hasher(int threads, std::size_t queueLimit, std::size_t workingMemory)
    : m_queueLimit(queueLimit), m_workingMemory(workingMemory)
{
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { loop(); });
}

Hasher::~Hasher()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& t : m_threads)
        t.join();
}

bool Hasher::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= m_queueLimit)
            return false;
        m_queue.push_back(std::move(job));
    }
    m_ready.notify_one();
    return true;
}

void Hasher::loop()
{
    // Linux nice values are per thread: cheap requests win the cores when both want them.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    HashingMemory memory(m_workingMemory);
    HashingMemory::Use use(memory);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        job();
    }
}

} // namespace velmora::server
