#pragma once

// Registers what the session's and the worker's components resolve but no session installer
// registers, since the shell supplies it:
//   plat::registry::IRegistry                     the FileRegistry (its default folder)
//   plat::appmodel::IFullTrustProcessLauncher     LinuxFullTrustProcessLauncher over the binary directory
//   plat::appmodel::IApiInformation               LinuxApiInformation
//   plat::bluetooth::IRfcomm                      the process's Bluetooth platform's RFCOMM
//   LinkdeckSession::Ipc::Impl::BgTaskPipeSettings the background-task pipe's two ends
//   LinkdeckSession::Ipc::Impl::FamilyNameValidator the pipe's peer check over them
//
// Threads: installed on the thread that builds the container.

#include <filesystem>
#include <memory>

#include "LinkdeckSession/Ipc/Impl/Constants.h"
#include "plat/bluetooth/Rfcomm.h"
#include "plat/ioc/IInstaller.h"

namespace LinkdeckHosting {

class ProcessComponentsInstaller final : public plat::ioc::IInstaller {
public:
    struct Parts {
        std::filesystem::path binaryDirectory;
        std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm;
        LinkdeckSession::Ipc::Impl::BgTaskPipeSettings pipe;
        // The registry's folder; empty: FileRegistry::DefaultFolder().
        std::filesystem::path registryFolder;
    };

    explicit ProcessComponentsInstaller(Parts parts);
    void Install(plat::ioc::Container& container) override;

private:
    const Parts parts_;
};

}  // namespace LinkdeckHosting
