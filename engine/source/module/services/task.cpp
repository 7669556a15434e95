/*
 * Makes the controls that running work asks between its steps, one of which blocks until video is
 * idle, and runs a root's groups under such a control.
 */
#include "engine/source/module/services/task.h"

#include "base/thread.h"
#include "engine/source/module/services/activity_state.h"

namespace Tollerwyn::Video {

namespace {

class IdleWaitTaskControl final : public TaskControl {
public:
    using TaskControl::TaskControl;

    TaskState getState() override
    {
        // A stop is noticed much sooner than idleness, because another thread may be waiting for this one.
        constexpr uint32_t kIdlePollMs = 1000;
        constexpr uint32_t kStopPollMs = 20;
        // The qualified call reads the plain stop state; a virtual one would recurse. The counter
        // runs from 0 to 980 in steps of 20 and wraps to 0, so the stop is checked 50 times for
        // each look at the activity.
        for (uint32_t waited = 0; TaskControl::getState() != TaskState::Stop;
             waited = (waited + kStopPollMs) % kIdlePollMs) {
            const ActivityState* activity = ActivityState::instance();
            if (waited == 0 && (!activity || activity->isIdle()))
                return TaskState::GoOn;
            Base::Thread::sleepMilliseconds(kStopPollMs);
        }
        return TaskState::Stop;
    }
};

} // namespace

std::unique_ptr<ITaskControl> makeTaskControl(TaskControlKind kind, const std::atomic<bool>* stopFlag)
{
    switch (kind) {
    case TaskControlKind::WhenIdle:
        return std::make_unique<IdleWaitTaskControl>(stopFlag);
    case TaskControlKind::Preload:
    case TaskControlKind::Plain:
    case TaskControlKind::Immediate:
        return std::make_unique<TaskControl>(stopFlag);
    }
    return nullptr;
}

bool TaskRoot::execute(ITaskControl* control)
{
    bool succeeded = true;
    // The control is asked last, so a finished or failed run does not wait for idleness. A stop
    // leaves the remaining groups in the queue and still counts as success.
    while (succeeded && !groups_.empty() && !control->isStopped()) {
        succeeded = groups_.front()->execute(control);
        groups_.pop_front();
    }
    if (listener_)
        succeeded ? listener_->done() : listener_->failed();
    return succeeded;
}

} // namespace Tollerwyn::Video
