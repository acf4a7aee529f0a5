#pragma once

// Raises an event only while its source accepts invocations.

#include <functional>
#include <type_traits>
#include <utility>

#include "Common/CommonComponent/ISubscribable.h"
#include "plat/Event.h"

namespace Brindlewave::Delegates {

class DelegateExtensions {
public:
    DelegateExtensions() = delete;

    // Calls `handler(args...)` when `target.IsInvocable()` is true; otherwise, or for an empty
    // handler, does nothing. A failure of the handler reaches the caller.
    template <typename Handler, typename... Args>
    static void InvokeConditionally(const Handler& handler,
                                    const CommonComponent::ISubscribable& target, Args&&... args) {
        static_assert(std::is_invocable_v<const Handler&, Args...>,
                      "the handler cannot be called with these arguments");
        if (!target.IsInvocable()) {
            return;
        }
        if constexpr (std::is_constructible_v<bool, const Handler&>) {
            if (!static_cast<bool>(handler)) {
                return;
            }
        }
        std::invoke(handler, std::forward<Args>(args)...);
    }

    // The same for every handler of `event`.
    template <typename... EventArgs, typename... Args>
    static void InvokeConditionally(const plat::Event<EventArgs...>& event,
                                    const CommonComponent::ISubscribable& target, Args&&... args) {
        if (target.IsInvocable()) {
            event.Raise(std::forward<Args>(args)...);
        }
    }
};

}  // namespace Brindlewave::Delegates
