#pragma once

// Tells script the Bluetooth address of the PC's own adapter. Stateless; the adapter is read
// on the Bluetooth thread.

#include <memory>
#include <optional>
#include <string>

#include "plat/Task.h"

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckBtPwa::WebObjects::Bluetooth {

class BtAdapterInfoProvider final {
public:
    [[nodiscard]] static std::shared_ptr<BtAdapterInfoProvider> Create();
    [[nodiscard]] static std::shared_ptr<BtAdapterInfoProvider> Create(plat::ioc::Resolver& resolver);

    // Six upper-case hexadecimal pairs joined by ":" (00:11:22:33:44:AA); null without an
    // adapter. A failing platform query fails the operation.
    [[nodiscard]] plat::Task<std::optional<std::string>> GetLocalBtAddress() const;
};

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
