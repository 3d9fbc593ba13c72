#pragma once
// Work that would keep the window from its events (a whole file read) on a thread of
// its own, while the window's thread serves its events in a local loop until it ends.
#include <functional>

namespace app {

// `work` must not touch the window; its exception comes back here.
void runServingEvents(const std::function<void()>& work);

}  // namespace app
