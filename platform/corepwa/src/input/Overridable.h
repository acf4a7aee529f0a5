#pragma once

// An object of the core whose operations the program implements through override slots, with
// no implementation of the core's own: an operation whose slot is null raises
// invalid-operation, and so does a base call from inside an override (the same slot
// re-entered on the same object and thread), which would otherwise come back to the override
// without end. Connecting slots waits for slot calls in flight on other threads.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Shim.h"
#include "avstack_base/MediaObjects.h"

namespace plat::corepwa::input {

template <class Slots>
class Overridable {
public:
    // Slot `N` with `args`, or invalid-operation when null or re-entered.
    template <std::size_t N, class R, class... A>
    R Dispatch(A... args) {
        const ActiveCall active(this, N);
        const auto fail = [&]() -> R {
            throw CoreError{testing::FaultKind::InvalidOperation,
                            std::string(active.reentered ? "Re-entered operation"
                                                         : "Operation") +
                                " without an implementation of the core's own",
                            {}};
        };
        if (active.reentered) {
            return fail();
        }
        return slots.Dispatch(
            N,
            [&](callbacks::ErasedEntry entry) -> R {
                return reinterpret_cast<typename Slots::template Slot<N>::Entry>(entry)(args...);
            },
            fail);
    }

    media::OverrideSlots slots{Slots::kSlotCount};

private:
    // The slots running on this thread, innermost last.
    class ActiveCall {
    public:
        ActiveCall(const void* object, std::size_t slot) : key_(object, slot) {
            for (const auto& running : Running()) {
                reentered = reentered || running == key_;
            }
            Running().push_back(key_);
        }
        ~ActiveCall() { Running().pop_back(); }
        ActiveCall(const ActiveCall&) = delete;
        ActiveCall& operator=(const ActiveCall&) = delete;

        bool reentered = false;

    private:
        using Key = std::pair<const void*, std::size_t>;
        static std::vector<Key>& Running() {
            thread_local std::vector<Key> running;
            return running;
        }
        Key key_;
    };

};

}  // namespace plat::corepwa::input
