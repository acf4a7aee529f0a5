#pragma once

// The module class of `obex`: the module has no functions or constants of its own.

namespace Brindlewave::Swig::obex {

class Obex final {
public:
    Obex() = delete;
};

}  // namespace Brindlewave::Swig::obex
