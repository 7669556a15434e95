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
/// change lock; then either a view's mutex, or the enable lock, under which listeners and watcher hear of enabling.
/// The getters for graphics, font, model, frame provider and view size, and the notify operations, wait for none of
/// these.
std::unique_ptr<IOutputManager> createOutputManager(const DomainContextSlot& domain,
                                                    std::vector<OutputProviderMaker> providerMakers = {});

} // namespace Tollerwyn::Video
