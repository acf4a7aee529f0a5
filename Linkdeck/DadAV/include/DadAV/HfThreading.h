#pragma once

// The thread every hands-free callback runs on: the process's Bluetooth thread, seen through
// a monitor that turns a crash of the platform service behind the calls (a remote-procedure-
// call failure, Windows codes 1700-1999, at any depth of an aggregate) into FrameworkCrashed
// and a default result. Other failures reach whoever awaits the post unchanged.
//
// A swallowed failure completes the post with the result type's default; where that default
// reads as success, post an std::optional<T> instead.
//
// `T` is made once, at its first use, and allocates the dedicated Bluetooth dispatcher then.
// A test that installs a dispatcher of its own does so before that first use. Every member
// is safe from any thread.

#include <memory>

#include "BluetoothUtils/Threading/IBtThreading.h"
#include "plat/Event.h"

namespace DadAV {

class HfThreading {
public:
    HfThreading() = delete;

    [[nodiscard]] static Brindlewave::Bluetooth::IBtThreading& T();
    // The same object as T, for callers that only pass it on.
    [[nodiscard]] static std::shared_ptr<void> ThreadingObject();

    // Raised with no arguments on the thread that observed the failure.
    [[nodiscard]] static plat::Event<>& FrameworkCrashed() noexcept;
    static plat::EventToken AddFrameworkCrashed(plat::Event<>::Handler handler);
    static void RemoveFrameworkCrashed(plat::EventToken token);
};

}  // namespace DadAV
