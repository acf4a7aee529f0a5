#pragma once

// The module class of `input`: the module has no functions or constants of its own.

namespace Brindlewave::Swig::input {

class Input final {
public:
    Input() = delete;
};

}  // namespace Brindlewave::Swig::input
