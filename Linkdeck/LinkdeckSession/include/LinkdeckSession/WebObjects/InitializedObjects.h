#pragma once

// Remembers which shared objects of one container have been initialised, so a dictionary
// built again (every window build, every background session) does not initialise them again:
// a second Init would subscribe their handlers twice. An Init that throws is not remembered,
// so the next dictionary tries again. Safe from any thread; Init runs outside the lock, so two
// callers racing for one object could both run it (dictionaries are built on one thread).

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace LinkdeckSession::WebObjects {

class InitializedObjects {
public:
    // Runs `init` unless `object` was initialised before; returns whether it ran.
    bool InitOnce(const std::shared_ptr<const void>& object, const std::function<void()>& init);

private:
    std::mutex mutex_;
    // The objects live in the container for its whole life, so their addresses stay unique.
    std::set<const void*> initialised_;
};

}  // namespace LinkdeckSession::WebObjects
