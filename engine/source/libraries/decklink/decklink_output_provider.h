#pragma once

#include "engine/source/output/output_interfaces.h"

namespace Tollerwyn::Video {

/// From its first successful update on, it gives the manager an output for each DeckLink card, on the driver's thread.
/// Its destruction waits for that thread, so the last reference must not be dropped under a lock of the manager.
IPtr<IOutputProvider> createDeckLinkOutputProvider();

} // namespace Tollerwyn::Video
