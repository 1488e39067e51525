#pragma once
// Password hashing on its own few threads: argon2 is slow by design, and sharing the request workers
// with it let a burst of sign-ins stall every other call. The queue is bounded; when it is full the
// caller is told to come back later instead of piling up.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora::server {

struct HasherBusy : std::runtime_error {
    HasherBusy() : std::runtime_error("password hashing queue is full") {}
};

class Hasher {
public:
    // `threads` 0 means one per core; hashing threads run at a lower CPU priority than requests.
    // Each keeps `workingMemory` bytes for argon2 from one hash to the next (see HashingMemory).
    // With a `helperProgram` each thread hands argon2 to a helper process of its own (see
    // HashingHelper), which keeps that memory instead.
    Hasher(int threads, std::size_t queueLimit, std::size_t workingMemory, std::string helperProgram = {});
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    // Runs `job` on a hashing thread and waits for its result; throws HasherBusy when the queue is full.
    template <typename F> auto run(F job) -> decltype(job())
    {
        using R = decltype(job());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        auto result = task->get_future();
        if (!submit([task] { (*task)(); }))
            throw HasherBusy();
        return result.get();
    }

    int threads() const { return static_cast<int>(m_threads.size()); }

private:
    bool submit(std::function<void()> job);
    void loop();
    std::size_t m_queueLimit;
    std::size_t m_workingMemory;
    std::string m_helperProgram;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace velmora::server
