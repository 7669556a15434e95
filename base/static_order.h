#pragma once

// The order of the library's process-wide state, for `[[gnu::init_priority]]`. What is made first is destroyed last,
// so that the destructors of all other statics, and of the singletons, can still use it.
namespace Tollerwyn::StaticOrder {

inline constexpr int kFoundation = 101;
inline constexpr int kLogSink = 102; ///< Its target holds the connection to the host's logger.

} // namespace Tollerwyn::StaticOrder
