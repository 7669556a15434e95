#pragma once

#include "engine/source/module/services/framework_factory.h"
#include "morvelt/iptr.h"

#include <functional>
#include <vector>

namespace Tollerwyn::Video {

/// How to make the object that serves an interface id. It may answer null.
struct LazyObject {
    Uid id;
    std::function<IPtr<IUnknown>()> make;
};

template <Queryable Interface, class Class>
LazyObject lazyObject()
{
    return {Interface::iid, [] { return IPtr<Interface>(makeObject<Class>()); }};
}

/// A factory that makes each object when it is first asked for, and keeps it:
///
///     createFrameworkFactory({lazyObject<IReaderFramework, Mp4ReaderFramework>()})
IPtr<IFrameworkFactory> createFrameworkFactory(std::vector<LazyObject> objects);

} // namespace Tollerwyn::Video
