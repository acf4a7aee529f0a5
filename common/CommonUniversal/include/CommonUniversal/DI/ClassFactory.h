#pragma once

// The IClassFactory that components receive: every operation is forwarded unchanged to the
// container ClassContainer holds at the time of the call.

#include "Common/Factory/IClassFactory.h"

namespace Brindlewave::DI {

class ClassFactory final : public Factory::IClassFactory {
protected:
    // Each throws plat::InvalidOperationException while no container is built.
    [[nodiscard]] std::any ResolveService(const plat::ioc::ServiceId& service,
                                          std::optional<std::string_view> key,
                                          const plat::ioc::Arguments& arguments) override;
    [[nodiscard]] std::vector<std::any> ResolveAllServices(
        const plat::ioc::ServiceId& service) override;
    void ReleaseInstance(const void* identity) override;
};

}  // namespace Brindlewave::DI
