/*
 * Serves objects by interface id from a fixed table of makers, building each one on the first
 * request for its id and answering later requests from the kept object.
 */
#include "engine/source/module/services/lazy_objects.h"

#include "base/lock.h"
#include "morvelt/implements.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

class LazyFactory final : public Implements<IFrameworkFactory> {
public:
    explicit LazyFactory(std::vector<LazyObject> objects) : objects_(std::move(objects)), made_(objects_.size()) {}

    Result createFramework(const Uid& kind, void** framework) override
    {
        const auto found = std::ranges::find(objects_, kind, &LazyObject::id);
        if (found == objects_.end())
            return Result::NoInterface;
        if (!framework)
            return Result::InvalidArgument;
        // Held while the maker runs, so two threads that ask at once share one object.
        const FGuard guard(lock_);
        IPtr<IUnknown>& made = made_[static_cast<size_t>(found - objects_.begin())];
        // A maker that answered null leaves its slot empty, and the next request calls it again.
        if (!made)
            made = guarded(IPtr<IUnknown>(), found->make);
        return made ? made->queryInterface(kind, framework) : Result::Unexpected;
    }

private:
    const std::vector<LazyObject> objects_;
    FLock lock_;
    std::vector<IPtr<IUnknown>> made_;
};

} // namespace

IPtr<IFrameworkFactory> createFrameworkFactory(std::vector<LazyObject> objects)
{
    return makeObject<LazyFactory>(std::move(objects));
}

} // namespace Tollerwyn::Video
