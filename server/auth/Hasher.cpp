#include "auth/Hasher.h"

#include "auth/Crypto.h"

#include <cstdio>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace velmora::server {

Hasher::Hasher(int threads, std::size_t queueLimit, std::size_t workingMemory, std::string helperProgram)
    : m_queueLimit(queueLimit), m_workingMemory(workingMemory), m_helperProgram(std::move(helperProgram))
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
    // Linux nice values are per thread, but they only order threads within one session's share of
    // the CPU; the helper process (when there is one) takes the hashing out of that share.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    HashingMemory memory(m_workingMemory); // mapped only when a hash runs here
    HashingMemory::Use use(memory);
    std::optional<HashingHelper> helper;
    if (!m_helperProgram.empty()) {
        try {
            helper.emplace(m_helperProgram, m_workingMemory);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.auth: hashing in the server's own process: %s\n", e.what());
        }
    }
    std::optional<HashingHelper::Use> handOver;
    if (helper)
        handOver.emplace(*helper);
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
