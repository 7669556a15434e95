#pragma once

namespace Tollerwyn::Test {

/// The threads of this process. One that has been joined may be listed a moment longer.
int countThreads();

} // namespace Tollerwyn::Test
