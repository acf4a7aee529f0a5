#pragma once

// Small checks both notification chains share.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <plat/Exception.h>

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

}  // namespace LinkdeckSession::Notifications::detail
