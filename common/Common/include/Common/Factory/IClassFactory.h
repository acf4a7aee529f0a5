#pragma once

// The narrow view of the component container that components receive instead of the container
// itself: resolve (by service, by name, with named arguments), resolve all, release.
//
// The typed members are templates over three virtual members that see the service's type
// erased; a test fakes the factory by overriding those three. Every resolution's std::any holds
// a std::shared_ptr<Service>.

#include <any>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/Exception.h"
#include "plat/ioc/Arguments.h"
#include "plat/ioc/ComponentModel.h"
#include "plat/ioc/detail/Instance.h"

namespace Brindlewave::Factory {

class IClassFactory {
public:
    IClassFactory() = default;
    IClassFactory(const IClassFactory&) = delete;
    IClassFactory& operator=(const IClassFactory&) = delete;
    virtual ~IClassFactory() = default;

    // The failures are the container's, unchanged (see plat::ioc::Container).
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve() {
        return Cast<T>(ResolveService(Service<T>(), std::nullopt, {}));
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(std::string_view key) {
        return Cast<T>(ResolveService(Service<T>(), key, {}));
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(const plat::ioc::Arguments& arguments) {
        return Cast<T>(ResolveService(Service<T>(), std::nullopt, arguments));
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(std::string_view key,
                                             const plat::ioc::Arguments& arguments) {
        return Cast<T>(ResolveService(Service<T>(), key, arguments));
    }
    template <typename T>
    [[nodiscard]] std::vector<std::shared_ptr<T>> ResolveAll() {
        std::vector<std::shared_ptr<T>> all;
        for (auto& resolved : ResolveAllServices(Service<T>())) {
            all.push_back(Cast<T>(std::move(resolved)));
        }
        return all;
    }
    // Hands the instance back; the container disposes it when its lifestyle says so.
    template <typename T>
    void Release(const std::shared_ptr<T>& instance) {
        ReleaseInstance(plat::ioc::IdentityOf(instance.get()));
    }

protected:
    [[nodiscard]] virtual std::any ResolveService(const plat::ioc::ServiceId& service,
                                                  std::optional<std::string_view> key,
                                                  const plat::ioc::Arguments& arguments) = 0;
    [[nodiscard]] virtual std::vector<std::any> ResolveAllServices(
        const plat::ioc::ServiceId& service) = 0;
    // `identity` is the most-derived address of the instance (plat::ioc::IdentityOf).
    virtual void ReleaseInstance(const void* identity) = 0;

private:
    template <typename T>
    [[nodiscard]] static plat::ioc::ServiceId Service() {
        return plat::ioc::ServiceId::Of<T>();
    }

    template <typename T>
    [[nodiscard]] static std::shared_ptr<T> Cast(std::any resolved) {
        if (auto* typed = std::any_cast<std::shared_ptr<T>>(&resolved)) {
            return std::move(*typed);
        }
        throw plat::InvalidCastException("The factory returned something that is not a " +
                                         plat::ioc::TypeName<T>() + ".");
    }
};

}  // namespace Brindlewave::Factory
