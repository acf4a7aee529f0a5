#pragma once

// The process's one component container, built from the installers that start-up passes.
//
// Register and Unregister run on the start-up and teardown paths (the UI thread in the window
// process, the main dispatcher in the background task host); Instance and Resolve are safe
// from any thread, and resolution relies on the container's own thread safety.

#include <memory>
#include <vector>

#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace Brindlewave::DI {

class ClassContainer {
public:
    using Installers = std::vector<std::shared_ptr<plat::ioc::IInstaller>>;

    ClassContainer() = delete;

    // Builds the container on the first call (logging "Creating IoC container" and installing
    // CommonInstaller first), then installs `installers` one at a time in order, so an
    // installer may resolve what earlier ones registered, and logs "Done". A later call adds
    // to the same container. An installer's failure reaches the caller; what it and earlier
    // installers registered stays.
    static void Register(const Installers& installers);

    // Disposes the container, if one is built, and forgets it; a later Register builds a fresh
    // one.
    static void Unregister();

    // The container, or null before Register and after Unregister.
    [[nodiscard]] static std::shared_ptr<plat::ioc::Container> Instance();

    // Resolution for code that lives outside the container. Throws
    // plat::InvalidOperationException when no container is built, else as the container does.
    template <typename T>
    [[nodiscard]] static std::shared_ptr<T> Resolve() {
        return Required()->Resolve<T>();
    }

    // Instance(), or plat::InvalidOperationException when there is none.
    [[nodiscard]] static std::shared_ptr<plat::ioc::Container> Required();
};

}  // namespace Brindlewave::DI
