#pragma once

#include "engine/source/module/services/domain_context.h"
#include "engine/source/output/output_interfaces.h"

#include <functional>
#include <memory>
#include <vector>

namespace Tollerwyn::Video {

/// Makes the provider of one kind of hardware, or null.
using OutputProviderMaker = std::function<IPtr<IOutputProvider>()>;

/// Any thread may call the manager, but `shutdown` must not overlap a host's call on one of its views.
///
/// Lock order: the list lock, under which the watcher and the observers hear of outputs that come and go; an output's
/// change lock; then a view's mutex. The enable lock is a leaf: listeners and watcher hear of enabling after it, one
/// notice at a time and in the order of the changes, and an output's call returns once its own notice has gone out.
/// The getters for graphics, font, model, frame provider and view size, and the notify operations, wait for none of
/// these.
std::unique_ptr<IOutputManager> createOutputManager(const DomainContextSlot& domain,
                                                    std::vector<OutputProviderMaker> providerMakers = {});

} // namespace Tollerwyn::Video
