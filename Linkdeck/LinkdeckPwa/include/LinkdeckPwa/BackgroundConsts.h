#pragma once

#include <string>

namespace LinkdeckPwa {

class BackgroundConsts {
public:
    // The key under which background messages carry their type.
    [[nodiscard]] static std::string TYPE_ARG_NAME() { return "__type"; }
};

}  // namespace LinkdeckPwa
