#pragma once

// The core's own thread, from which its reverse calls come: work posted here runs in FIFO
// order, one item at a time.

#include <functional>

namespace plat::corepwa {

void PostToCoreThread(std::function<void()> work);

}  // namespace plat::corepwa
