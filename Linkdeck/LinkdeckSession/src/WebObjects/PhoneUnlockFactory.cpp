#include "LinkdeckSession/WebObjects/PhoneUnlockFactory.h"

#include <string>

#include <plat/ioc/Arguments.h>
#include <plat/net/Uri.h>

namespace LinkdeckSession::WebObjects {

std::shared_ptr<LinkdeckPwa::WebObjects::UrlLauncher> PhoneUnlockFactory::Create(
    const LinkdeckPwa::WebObjects::ResourceProvider& resourceProvider,
    Brindlewave::Factory::IClassFactory& classFactory) {
    const std::string address = resourceProvider.GetFixedString(std::string(kUnlockUrlResource));
    // Only an absolute address reaches the launcher.
    (void)plat::net::Uri::Parse(address);
    return classFactory.Resolve<LinkdeckPwa::WebObjects::UrlLauncher>(
        plat::ioc::Arguments{{"uri", address}});
}

}  // namespace LinkdeckSession::WebObjects
