#include "base/process.h"

#include "base/pointer_array.h"

namespace Tollerwyn::Base::Thread {

namespace {
constexpr size_t kMostThreads = 256;
constexpr size_t kMostNewThreads = 32;
} // namespace

bool ThreadSnapshot::take()
{
    known_ = Platform::processThreadIds();
    known_.resize(std::min(known_.size(), kMostThreads));
    return !known_.empty();
}

void ThreadSnapshot::findNew()
{
    ThreadSnapshot now;
    if (!now.take() || now.known_.size() <= known_.size())
        return;
    for (const uint32_t id : now.known_) {
        if (new_.size() < kMostNewThreads && !containsValue(known_, id))
            new_.push_back(id);
    }
}

std::shared_ptr<void> ThreadSnapshot::openNew(int32_t index) const
{
    return index >= 0 && index < std::ssize(new_) ? Platform::openThread(new_[static_cast<size_t>(index)]) : nullptr;
}

} // namespace Tollerwyn::Base::Thread
