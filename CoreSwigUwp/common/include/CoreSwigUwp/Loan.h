#pragma once

// A proxy over what the core lends the program for one slot call: the proxy is emptied when
// the call returns, so an override that kept it passes null afterwards instead of a dangling
// address.

#include <memory>

namespace Brindlewave::Swig {

// None for a null address.
template <class Proxy>
class Loan {
public:
    explicit Loan(void* address)
        : proxy_(address == nullptr ? nullptr : std::make_shared<Proxy>(address, false)) {}
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ~Loan() {
        if (proxy_) {
            proxy_->EndLoan();
        }
    }
    [[nodiscard]] const std::shared_ptr<Proxy>& get() const noexcept { return proxy_; }

private:
    std::shared_ptr<Proxy> proxy_;
};

}  // namespace Brindlewave::Swig
