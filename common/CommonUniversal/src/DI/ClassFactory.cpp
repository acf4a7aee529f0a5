/*
 * Forwards resolving and releasing to the current container, looked up anew on each call, so a
 * factory instance follows a container that was rebuilt and throws InvalidOperationException while
 * there is none.
 */
#include "CommonUniversal/DI/ClassFactory.h"

#include "CommonUniversal/DI/ClassContainer.h"

namespace Brindlewave::DI {

std::any ClassFactory::ResolveService(const plat::ioc::ServiceId& service,
                                      std::optional<std::string_view> key,
                                      const plat::ioc::Arguments& arguments) {
    return ClassContainer::Required()->ResolveService(service, key, arguments);
}

std::vector<std::any> ClassFactory::ResolveAllServices(const plat::ioc::ServiceId& service) {
    return ClassContainer::Required()->ResolveAllServices(service);
}

void ClassFactory::ReleaseInstance(const void* identity) {
    ClassContainer::Required()->ReleaseInstance(identity);
}

}  // namespace Brindlewave::DI
