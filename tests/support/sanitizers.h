#pragma once

namespace Tollerwyn::Test {

/// Whether this build runs under a sanitizer, where the same work takes several times as long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

/// Whether this build runs under the thread sanitizer, the slowest of them.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitized = true;
#else
inline constexpr bool kThreadSanitized = false;
#endif

} // namespace Tollerwyn::Test
