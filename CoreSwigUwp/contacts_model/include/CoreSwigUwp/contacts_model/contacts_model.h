#pragma once

// The module class of `contacts_model`: the module has no functions or constants of its own.

namespace Brindlewave::Swig::contacts_model {

class contacts_model final {
public:
    contacts_model() = delete;
};

}  // namespace Brindlewave::Swig::contacts_model
