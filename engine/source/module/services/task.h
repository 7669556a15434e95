#pragma once

#include "morvelt/implements.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Work that runs in ordered steps on the caller's thread, and can be stopped between them from any other.

namespace Tollerwyn::Video {

enum class TaskState : uint32_t { Stop = 2, GoOn = 3 };

struct ITaskControl {
    virtual ~ITaskControl() = default;
    virtual TaskState getState() = 0;
    virtual void setState(TaskState state) = 0;

    bool isStopped() { return getState() == TaskState::Stop; }
};

/// Goes on until it is told to stop, or while an optional flag is clear.
class TaskControl : public ITaskControl {
public:
    explicit TaskControl(const std::atomic<bool>* stopFlag = nullptr) : stopFlag_(stopFlag) {}

    TaskState getState() override { return stopFlag_ && *stopFlag_ ? TaskState::Stop : state_.load(); }
    void setState(TaskState state) override { state_ = state; }

private:
    const std::atomic<bool>* stopFlag_;
    std::atomic<TaskState> state_{TaskState::GoOn};
};

/// The last three behave alike.
enum class TaskControlKind : uint32_t {
    WhenIdle = 1, ///< getState() blocks while video is playing or scrubbing, and looks again each second.
    Preload = 2,
    Plain = 3,
    Immediate = 4,
};

/// Null for an unknown kind.
std::unique_ptr<ITaskControl> makeTaskControl(TaskControlKind kind, const std::atomic<bool>* stopFlag = nullptr);

struct ITask : IUnknown {
    static constexpr InterfaceId<ITask> iid{"6AF4BAEA-3C92-43B8-8520-CCF957A6F1D3"};

    /// False ends the run of its group. Being stopped is not a failure.
    virtual bool execute(ITaskControl* control) = 0;
};

/// Told how the run of a TaskRoot ended.
struct ITaskCompletionListener {
    virtual void done() = 0;
    virtual void failed() = 0;

protected:
    ~ITaskCompletionListener() = default;
};

struct ITaskGroup : ITask {
    static constexpr InterfaceId<ITaskGroup, ITask> iid{"18CD4E8F-B56D-4343-AAF2-0DAED5F4C857"};

    /// Borrowed. Only a TaskRoot has use for it.
    virtual void setCompletionListener(ITaskCompletionListener* listener) = 0;
    virtual uint64_t count() = 0;
};

/// Tasks that work on one context, which is a component object. They run in order, and stay in the group.
template <class Context>
class TaskGroup final : public Implements<ITaskGroup> {
public:
    using Step = std::function<bool(Context& context, ITaskControl& control)>;

    explicit TaskGroup(IPtr<Context> context) : context_(std::move(context)) {}

    Context* context() const { return context_.get(); }

    void appendTask(Step step) { steps_.push_back(std::move(step)); }
    void appendTask(IPtr<ITask> task)
    {
        appendTask([task = std::move(task)](Context&, ITaskControl& control) { return task->execute(&control); });
    }

    bool execute(ITaskControl* control) override
    {
        for (const Step& step : steps_) {
            if (control->isStopped())
                break;
            if (!step(*context_, *control))
                return false;
        }
        return true;
    }

    void setCompletionListener(ITaskCompletionListener* /*listener*/) override {}
    uint64_t count() override { return steps_.size(); }

private:
    IPtr<Context> context_;
    std::vector<Step> steps_;
};

/// Runs groups in order until one fails, and lets each go as soon as it has run.
class TaskRoot final : public Implements<ITaskGroup> {
public:
    void appendGroup(IPtr<ITaskGroup> group) { groups_.push_back(std::move(group)); }

    bool execute(ITaskControl* control) override;
    void setCompletionListener(ITaskCompletionListener* listener) override { listener_ = listener; }
    uint64_t count() override { return groups_.size(); }

private:
    std::deque<IPtr<ITaskGroup>> groups_;
    ITaskCompletionListener* listener_ = nullptr;
};

} // namespace Tollerwyn::Video
