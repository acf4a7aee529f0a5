#pragma once

// How the container holds a built component without knowing its type: the pointers for each
// service it serves are cast from the implementation's own shared_ptr when the object is made
// (never later from a shared_ptr<void>), so multiple inheritance and virtual bases stay right.

#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "plat/IDisposable.h"

namespace plat::ioc {

// The address of the most-derived object `object` is part of: the same for every base-class
// pointer to one object, which is how the container recognizes an instance handed back.
template <typename T>
[[nodiscard]] const void* IdentityOf(const T* object) noexcept {
    if constexpr (std::is_polymorphic_v<T>) {
        return object == nullptr ? nullptr : dynamic_cast<const void*>(object);
    } else {
        return static_cast<const void*>(object);
    }
}

namespace detail {

// Disposes an object later if it is still alive, without keeping it alive meanwhile.
struct WeakDisposer {
    const void* identity = nullptr;
    std::weak_ptr<const void> alive;
    std::function<void()> dispose;  // does nothing once the object is gone
};

class Instance {
public:
    Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance() = default;

    // A std::shared_ptr<Service> for one of the services of the registration.
    [[nodiscard]] virtual std::any View(std::type_index service) const = 0;
    [[nodiscard]] virtual const void* Identity() const noexcept = 0;
    [[nodiscard]] virtual bool IsDisposable() const noexcept = 0;
    // Calls the object's Dispose() when it is a plat::IDisposable.
    virtual void Dispose() = 0;
    [[nodiscard]] virtual WeakDisposer MakeWeakDisposer() const = 0;
};

template <typename Impl>
class TypedInstance final : public Instance {
public:
    using Caster = std::any (*)(const std::shared_ptr<Impl>&);

    TypedInstance(std::shared_ptr<Impl> object,
                  const std::vector<std::pair<std::type_index, Caster>>& casters)
        : object_(std::move(object)) {
        views_.reserve(casters.size());
        for (const auto& [service, cast] : casters) {
            views_.emplace_back(service, cast(object_));
        }
    }

    [[nodiscard]] std::any View(std::type_index service) const override {
        for (const auto& [served, view] : views_) {
            if (served == service) {
                return view;
            }
        }
        return {};
    }
    [[nodiscard]] const void* Identity() const noexcept override {
        return IdentityOf(object_.get());
    }
    [[nodiscard]] bool IsDisposable() const noexcept override {
        return std::is_base_of_v<IDisposable, Impl>;
    }
    void Dispose() override {
        if constexpr (std::is_base_of_v<IDisposable, Impl>) {
            static_cast<IDisposable&>(*object_).Dispose();
        }
    }
    [[nodiscard]] WeakDisposer MakeWeakDisposer() const override {
        WeakDisposer disposer{Identity(), object_, {}};
        if constexpr (std::is_base_of_v<IDisposable, Impl>) {
            disposer.dispose = [weak = std::weak_ptr<Impl>(object_)] {
                if (auto object = weak.lock()) {
                    static_cast<IDisposable&>(*object).Dispose();
                }
            };
        }
        return disposer;
    }

private:
    std::shared_ptr<Impl> object_;
    std::vector<std::pair<std::type_index, std::any>> views_;
};

}  // namespace detail
}  // namespace plat::ioc
