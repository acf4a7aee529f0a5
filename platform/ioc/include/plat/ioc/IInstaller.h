#pragma once

// Contributes registrations to a container. Installers run one after another on the thread
// that builds the container; one may resolve what earlier ones registered.

namespace plat::ioc {

class Container;

class IInstaller {
public:
    IInstaller() = default;
    IInstaller(const IInstaller&) = delete;
    IInstaller& operator=(const IInstaller&) = delete;
    virtual ~IInstaller() = default;

    virtual void Install(Container& container) = 0;
};

}  // namespace plat::ioc
