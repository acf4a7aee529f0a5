#pragma once

// Installed first into every container: the IClassFactory that components receive, one shared
// ClassFactory per container.

#include "plat/ioc/IInstaller.h"

namespace Brindlewave::DI {

class CommonInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override;
};

}  // namespace Brindlewave::DI
