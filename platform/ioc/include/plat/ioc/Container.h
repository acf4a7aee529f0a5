#pragma once

// The inversion-of-control container: installers register components, and code resolves them
// by service, by service and name, with named arguments for the component being built.
//
// Choosing among several components that serve one service, on every resolution:
//   1. the first handler selector that has an opinion and picks one of them;
//   2. else the first registered as default;
//   3. else the first (in registration order) that is not a fallback;
//   4. else the first fallback.
//
// Lifestyles: a singleton is built once, on first resolution, also when many threads ask at
// once; arguments given to later resolutions are ignored. A transient is built on every
// resolution and tracked weakly: Release(instance) disposes it once, Dispose() disposes the
// ones still alive. The container never disposes what it does not track (singletons on
// Release, objects it did not make).
//
// Threads: every member is safe from any thread. No container-wide lock is held while a
// component is built, so constructors may resolve, also on other threads; each singleton's
// creation is guarded by a lock of its own. A dependency cycle is detected on the building
// thread and fails with DependencyResolutionException instead of deadlocking (a cycle closed
// across threads, where a constructor waits for another thread that resolves the component
// under construction, is not detected).

#include <any>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/IDisposable.h"
#include "plat/ioc/Arguments.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/ComponentModel.h"

namespace plat::ioc {

class Container final : public IDisposable {
public:
    Container();
    // Disposes what is still held.
    ~Container() override;

    // Adds registrations as one batch: all are added, or (on a duplicate name, also within the
    // batch, or a registration that cannot build its component) none, with
    // ComponentRegistrationException. ObjectDisposedException after Dispose().
    template <typename... Registrations>
    void Register(const Registrations&... registrations) {
        std::vector<detail::Registration> batch;
        batch.reserve(sizeof...(Registrations));
        (batch.push_back(registrations.Build()), ...);
        RegisterBatch(std::move(batch));
    }

    // Selectors are asked in the order they were added.
    void AddHandlerSelector(std::shared_ptr<IHandlerSelector> selector);

    // What is registered, in registration order (for checks of a composition).
    [[nodiscard]] std::vector<ComponentModel> Components() const;

    // The component chosen for T (see above), built as its lifestyle says. Throws
    // ComponentNotFoundException when none serves T, DependencyResolutionException when one of
    // its dependencies cannot be supplied, ObjectDisposedException after Dispose(), and
    // whatever the component's construction throws.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve() {
        return Cast<T>(ResolveService(ServiceId::Of<T>(), std::nullopt, Arguments{}));
    }
    // The component named `name`, which must serve T.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(std::string_view name) {
        return Cast<T>(ResolveService(ServiceId::Of<T>(), name, Arguments{}));
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(const Arguments& arguments) {
        return Cast<T>(ResolveService(ServiceId::Of<T>(), std::nullopt, arguments));
    }
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Resolve(std::string_view name, const Arguments& arguments) {
        return Cast<T>(ResolveService(ServiceId::Of<T>(), name, arguments));
    }

    // Every component serving T, in registration order (empty when none does).
    template <typename T>
    [[nodiscard]] std::vector<std::shared_ptr<T>> ResolveAll() {
        std::vector<std::shared_ptr<T>> all;
        for (auto& view : ResolveAllServices(ServiceId::Of<T>())) {
            all.push_back(Cast<T>(std::move(view)));
        }
        return all;
    }

    // Hands back an instance: a tracked transient is disposed (once); a singleton, an unknown
    // object or null is ignored.
    template <typename T>
    void Release(const std::shared_ptr<T>& instance) {
        ReleaseInstance(IdentityOf(instance.get()));
    }

    // Disposes the singletons and the live tracked transients, the last made first, and
    // refuses every later resolution. Calling it again does nothing.
    void Dispose() override;

    // The same operations with the service's type erased; the std::any holds a
    // std::shared_ptr<Service>. For facades that forward to the container.
    [[nodiscard]] std::any ResolveService(const ServiceId& service,
                                          std::optional<std::string_view> name,
                                          const Arguments& arguments);
    [[nodiscard]] std::vector<std::any> ResolveAllServices(const ServiceId& service);
    void ReleaseInstance(const void* identity);

private:
    friend class Resolver;
    struct State;

    template <typename T>
    static std::shared_ptr<T> Cast(std::any view) {
        return std::any_cast<std::shared_ptr<T>>(std::move(view));
    }

    void RegisterBatch(std::vector<detail::Registration> batch);

    std::shared_ptr<State> state_;
};

}  // namespace plat::ioc
