/*
 * Ties a task's shared state to a QObject context. A ContextWatch parented to the context cancels
 * the task when the context is destroyed. cancel and finish delete that watch so it cannot fire
 * later. postToGuiThread queues a function onto the application object's thread.
 */
#include "core/BackgroundTask.h"

namespace velmora::detail {

namespace {

class ContextWatch final : public QObject {
public:
    ContextWatch(std::weak_ptr<TaskState> state, QObject* context) : QObject(context), m_state(std::move(state)) {}
    ~ContextWatch() override
    {
        if (const auto state = m_state.lock()) {
            // Cleared first, so cancel does not delete the watch that is already being destroyed.
            state->guard = nullptr;
            state->cancel();
        }
    }

private:
    std::weak_ptr<TaskState> m_state;
};

} // namespace

void TaskState::cancel()
{
    // exchange lets only the first cancel run the promise and cleanup.
    if (finished || stop.exchange(true))
        return;
    if (cancelPromise)
        cancelPromise();
    if (QObject* watch = guard) {
        guard = nullptr;
        delete watch;
    }
}

void TaskState::finish()
{
    finished = true;
    if (QObject* watch = guard) {
        guard = nullptr;
        delete watch;
    }
}

void watchContext(const std::shared_ptr<TaskState>& state, QObject* context)
{
    if (context)
        state->guard = new ContextWatch(state, context);
}

void postToGuiThread(std::function<void()> deliver)
{
    // Without an application object, the function is never delivered.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(deliver), Qt::QueuedConnection);
}

} // namespace velmora::detail
