#include "LinkdeckHosting/ProcessComponentsInstaller.h"

#include <string>
#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Ipc/Impl/FamilyNameValidator.h"
#include "plat/appmodel/ApiInformation.h"
#include "plat/appmodel/FullTrustProcessLauncher.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/registry/FileRegistry.h"

namespace LinkdeckHosting {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using LinkdeckSession::Ipc::Impl::BgTaskPipeSettings;
using plat::ioc::Component;

ProcessComponentsInstaller::ProcessComponentsInstaller(Parts parts) : parts_(std::move(parts)) {}

void ProcessComponentsInstaller::Install(plat::ioc::Container& container) {
    container.Register(
        Component<plat::registry::IRegistry>().UsingFactory([folder = parts_.registryFolder](plat::ioc::Resolver&) {
            plat::registry::FileRegistry::Options options;
            options.folder = folder;
            options.log = [](std::string_view line) { Logger::Log(level_enum::warn, line); };
            return std::make_shared<plat::registry::FileRegistry>(std::move(options));
        }),
        Component<plat::appmodel::IFullTrustProcessLauncher>().UsingFactory(
            [directory = parts_.binaryDirectory](plat::ioc::Resolver&) {
                return std::make_shared<plat::appmodel::LinuxFullTrustProcessLauncher>(directory);
            }),
        Component<plat::appmodel::LinuxApiInformation>().For<plat::appmodel::IApiInformation>(),
        Component<plat::bluetooth::IRfcomm>().UsingFactory(
            [rfcomm = parts_.rfcomm](plat::ioc::Resolver&) { return rfcomm; }),
        Component<BgTaskPipeSettings>().UsingFactory(
            [pipe = parts_.pipe](plat::ioc::Resolver&) { return std::make_shared<BgTaskPipeSettings>(pipe); }),
        // Both ends' peer check over the settings' binary directory.
        Component<LinkdeckSession::Ipc::Impl::FamilyNameValidator>());
}

}  // namespace LinkdeckHosting
