#pragma once

// The one way view models run work off the GUI thread.
//
//   runInBackground(pool, context, work, apply)
//       `work()` runs on `pool` to its end; `apply(result)` runs afterwards on the GUI thread,
//       unless `context` is gone by then (the result is dropped).
//
//   runWithProgress<Progress>(pool, context, work, apply, onProgress)
//       `work(TaskProgress<Progress>&)` runs on `pool` behind a QPromise and may report
//       progress; each report reaches `onProgress` on the GUI thread in the order reported, all
//       before `apply(result)`. Cancelling the returned task, or destroying `context`, cancels
//       the promise and sets the task's stop flag (engines that take a `const std::atomic<bool>*`
//       stop at their next step); whatever the task reports after that is dropped.
//
// Results and reports travel through the application object, which outlives every view model,
// and the context is looked at only on the GUI thread: Qt 6.4's `.then(context, …)` looks at it
// from the worker thread, so a context destroyed at that very moment could still be sent an event.
//
// Threads: call these, `cancel` and `isActive` on the GUI thread; `context` lives there.

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

namespace detail {

// What a task and its handle share. `stop` is read by the worker; the rest belongs to the GUI thread.
struct TaskState {
    std::atomic<bool> stop{false};
    QPointer<QObject> context;
    QPointer<QObject> guard;
    std::function<void()> cancelPromise;
    bool finished = false;

    // Whether what the task reports may still be applied.
    bool accepts() const { return !finished && !stop.load() && !context.isNull(); }
    void cancel();
    // The result is in: the task stops watching its context.
    void finish();
};

// A child of the context that cancels the task when the context goes.
void watchContext(const std::shared_ptr<TaskState>& state, QObject* context);

// Runs `deliver` on the GUI thread after everything posted before it (nothing without an application).
void postToGuiThread(std::function<void()> deliver);

} // namespace detail

// The handle of a task started with runWithProgress. An empty handle does nothing.
class BackgroundTask {
public:
    BackgroundTask() = default;
    explicit BackgroundTask(std::shared_ptr<detail::TaskState> state) : m_state(std::move(state)) {}

    // Stops the task: its stop flag is set and nothing it reports from now on is applied.
    void cancel()
    {
        if (m_state)
            m_state->cancel();
    }
    // Started, neither finished nor cancelled.
    bool isActive() const { return m_state && !m_state->finished && !m_state->stop.load(); }

private:
    std::shared_ptr<detail::TaskState> m_state;
};

// What the work of runWithProgress is given.
template <typename Progress = std::monostate>
class TaskProgress {
public:
    TaskProgress(std::shared_ptr<detail::TaskState> state, std::shared_ptr<const std::function<void(const Progress&)>> sink)
        : m_state(std::move(state)), m_sink(std::move(sink))
    {
    }

    // Hands `value` to the task's progress callback on the GUI thread.
    void report(Progress value) const
    {
        if (!m_sink || !*m_sink || isCanceled())
            return;
        detail::postToGuiThread([state = m_state, sink = m_sink, value = std::move(value)] {
            if (state->accepts())
                (*sink)(value);
        });
    }
    bool isCanceled() const { return m_state->stop.load(); }
    // Set once the task is cancelled; for engines that poll a flag.
    const std::atomic<bool>* stopFlag() const { return &m_state->stop; }

private:
    std::shared_ptr<detail::TaskState> m_state;
    std::shared_ptr<const std::function<void(const Progress&)>> m_sink;
};

template <typename Work, typename Apply>
void runInBackground(QThreadPool* pool, QObject* context, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> target(context);
    QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), std::move(work))
        .then([target, apply = std::move(apply)](Result result) mutable {
            detail::postToGuiThread([target, apply = std::move(apply), result = std::move(result)]() mutable {
                if (target)
                    apply(std::move(result));
            });
        });
}

template <typename Progress = std::monostate, typename Work, typename Apply>
BackgroundTask runWithProgress(QThreadPool* pool, QObject* context, Work work, Apply apply,
                               std::function<void(const Progress&)> onProgress = {})
{
    using Result = std::invoke_result_t<Work, TaskProgress<Progress>&>;
    auto state = std::make_shared<detail::TaskState>();
    state->context = context;
    auto sink = std::make_shared<const std::function<void(const Progress&)>>(std::move(onProgress));

    // The work always starts, even when cancelled while queued: it sees the stop flag and ends at
    // once, the way an engine ends a run whose flag is set.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    state->cancelPromise = [future]() mutable { future.cancel(); };
    detail::watchContext(state, context);
    promise->start();
    (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work), apply = std::move(apply), state, sink]() mutable {
        TaskProgress<Progress> progress(state, sink);
        Result result = work(progress);
        // Posted from here, after every report, so it arrives last; moved, never copied.
        if (!progress.isCanceled() && !promise->isCanceled()) {
            detail::postToGuiThread([state, apply = std::move(apply), result = std::make_shared<Result>(std::move(result))]() mutable {
                if (!state->accepts())
                    return;
                state->finish();
                apply(std::move(*result));
            });
        }
        promise->finish();
    });
    return BackgroundTask(state);
}

} // namespace velmora
