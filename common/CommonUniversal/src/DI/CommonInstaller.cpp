/*
 * Registers ClassFactory as the implementation of Factory::IClassFactory, which ClassContainer
 * does first for a new container.
 */
#include "CommonUniversal/DI/CommonInstaller.h"

#include "CommonUniversal/DI/ClassFactory.h"
#include "plat/ioc/Container.h"

namespace Brindlewave::DI {

void CommonInstaller::Install(plat::ioc::Container& container) {
    container.Register(plat::ioc::Component<ClassFactory>().For<Factory::IClassFactory>());
}

}  // namespace Brindlewave::DI
