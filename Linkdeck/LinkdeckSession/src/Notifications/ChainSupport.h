#pragma once

// Small checks both notification chains share.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <plat/Exception.h>
#include <plat/Task.h>

#include "LinkdeckPwa/Feature.h"

namespace LinkdeckSession::Notifications::detail {

template <typename T>
std::shared_ptr<T> Required(std::shared_ptr<T> value, const char* name) {
    if (!value) {
        throw plat::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + name + "')");
    }
    return value;
}

inline bool Contains(const std::vector<LinkdeckPwa::Feature>& features, LinkdeckPwa::Feature feature) {
    return std::find(features.begin(), features.end(), feature) != features.end();
}

// Awaits each handler in order; true at the first that took the call, false when none did.
template <typename Handlers, typename... Args>
plat::Task<bool> FirstThatHandles(const Handlers& handlers, Args... args) {
    for (const auto& handler : handlers) {
        const bool handled = co_await handler->Handle(args...);
        if (handled) {
            co_return true;
        }
    }
    co_return false;
}

}  // namespace LinkdeckSession::Notifications::detail
