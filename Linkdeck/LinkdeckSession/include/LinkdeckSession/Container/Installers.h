#pragma once

// The session's installers, in the order every process installs them. Each is stateless and
// registers one component per call of Container::Register (pairing watchers and pairing
// providers go in pairs). Installers read the build configuration and the Windows version at
// install time: a component an installer skips is absent from that process's container.
//
// They run on the thread that builds the container (the UI thread in the window process, the
// main dispatcher in the background task host).

#include <plat/ioc/IInstaller.h>

#include "CommonUniversal/DI/ClassContainer.h"

namespace LinkdeckSession::Container {

class Installers {
public:
    Installers() = delete;

    // The 14 installers, made once on first use (a function, not a static table: static
    // initialisation order across libraries is unspecified). Safe from any thread.
    [[nodiscard]] static const Brindlewave::DI::ClassContainer::Installers& All();
};

#define LINKDECK_SESSION_INSTALLER(Name)                          \
    class Name final : public plat::ioc::IInstaller {             \
    public:                                                       \
        void Install(plat::ioc::Container& container) override;  \
    }

// Web-object provider, settings, pinning, encryption and the two pipe ciphers.
LINKDECK_SESSION_INSTALLER(CommonInstaller);
// The web-object factories and the push handler factory.
LINKDECK_SESSION_INSTALLER(FactoriesInstaller);
// Push and toast-activation routing; the welcome handler only with WelcomeToast.
LINKDECK_SESSION_INSTALLER(NotificationsInstaller);
// The common web objects, both local stores and their selector.
LINKDECK_SESSION_INSTALLER(CommonObjectsInstaller);
LINKDECK_SESSION_INSTALLER(ConnectivityObjectsInstaller);
LINKDECK_SESSION_INSTALLER(NotificationsObjectsInstaller);
LINKDECK_SESSION_INSTALLER(MediaShareObjectsInstaller);
// Only with Bluetooth on; allocates the Bluetooth thread first.
LINKDECK_SESSION_INSTALLER(BluetoothObjectsInstaller);
// Only with Bluetooth on; the health monitor depends on the Windows build.
LINKDECK_SESSION_INSTALLER(BleInstaller);
// Only with Bluetooth on; the dual pairing provider depends on the Windows build.
LINKDECK_SESSION_INSTALLER(PairingInstaller);
// Only with BackgroundWorker: the background script host.
LINKDECK_SESSION_INSTALLER(JsEngineInstaller);
// Only with DesktopProcess: the companion's launcher and the OS-event objects.
LINKDECK_SESSION_INSTALLER(DesktopProcessInstaller);
// Only with Handsfree.
LINKDECK_SESSION_INSTALLER(HandsfreeInstaller);
// App-service plumbing; the external app service only with ExternalAppServiceProvider.
LINKDECK_SESSION_INSTALLER(AppServiceInstaller);

#undef LINKDECK_SESSION_INSTALLER

}  // namespace LinkdeckSession::Container
