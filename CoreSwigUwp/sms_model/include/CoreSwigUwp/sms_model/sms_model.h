#pragma once

// The module class of `sms_model`: the module has no functions or constants of its own.

namespace Brindlewave::Swig::sms_model {

class sms_model final {
public:
    sms_model() = delete;
};

}  // namespace Brindlewave::Swig::sms_model
