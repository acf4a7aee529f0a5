/*
 * Keeps the process-wide IoC container in an atomic slot. Register builds it on first use and
 * Unregister takes it out and disposes it; in between, Instance answers null when there is none,
 * whereas Required throws.
 */
#include "CommonUniversal/DI/ClassContainer.h"

#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/CommonInstaller.h"
#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::DI {
namespace {

using UiCommon::Logger;

// Never destroyed: resolution may be attempted while the process winds down.
plat::AtomicSharedPtr<plat::ioc::Container>& Slot() {
    static auto& slot = *new plat::AtomicSharedPtr<plat::ioc::Container>();
    return slot;
}

}  // namespace

void ClassContainer::Register(const Installers& installers) {
    Logger::LogFunction();
    auto container = Slot().load();
    if (!container) {
        Logger::Log("Creating IoC container");
        container = std::make_shared<plat::ioc::Container>();
        // Runs before the store, so whoever finds the container in the slot also finds the common
        // registrations.
        CommonInstaller().Install(*container);
        Slot().store(container);
    }
    // Later calls add their installers to the container that already exists.
    for (const auto& installer : installers) {
        installer->Install(*container);
    }
    Logger::Log("Done");
}

void ClassContainer::Unregister() {
    Logger::LogFunction();
    // Emptied before disposal, so one caller disposes and new lookups no longer find a container
    // being torn down.
    auto container = Slot().exchange(nullptr);
    if (!container) {
        return;
    }
    Logger::Log("Disposing IoC container");
    container->Dispose();
    Logger::Log("Disposed IoC container");
}

std::shared_ptr<plat::ioc::Container> ClassContainer::Instance() {
    return Slot().load();
}

std::shared_ptr<plat::ioc::Container> ClassContainer::Required() {
    auto container = Instance();
    if (!container) {
        throw plat::InvalidOperationException(
            "The IoC container is not built: resolve only between start-up and teardown.");
    }
    return container;
}

}  // namespace Brindlewave::DI
