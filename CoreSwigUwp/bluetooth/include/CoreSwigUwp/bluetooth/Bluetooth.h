#pragma once

// The module class of `bluetooth`: the module has no functions or constants of its own.

namespace Brindlewave::Swig::bluetooth {

class Bluetooth final {
public:
    Bluetooth() = delete;
};

}  // namespace Brindlewave::Swig::bluetooth
