#pragma once

// What the container knows about one registration, as handler selectors and error messages
// see it.

#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "plat/ioc/TypeName.h"

namespace plat::ioc {

// A service a component can be resolved as: the C++ type and its dotted name.
struct ServiceId {
    std::type_index type;
    std::string name;

    template <typename T>
    [[nodiscard]] static ServiceId Of() {
        return {std::type_index(typeid(T)), TypeName<T>()};
    }

    friend bool operator==(const ServiceId& a, const ServiceId& b) noexcept {
        return a.type == b.type;
    }
};

enum class Lifestyle {
    // One instance per container, made on first resolution.
    Singleton,
    // A new instance on every resolution, owned by whoever resolved it.
    Transient,
};

// The immutable description of one registered component.
class ComponentModel {
public:
    ComponentModel(std::string name, std::string implementation, std::vector<ServiceId> services,
                   Lifestyle lifestyle, bool is_default, bool is_fallback)
        : name_(std::move(name)),
          implementation_(std::move(implementation)),
          services_(std::move(services)),
          lifestyle_(lifestyle),
          is_default_(is_default),
          is_fallback_(is_fallback) {}

    // Unique within its container.
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }
    // The implementation's dotted type name.
    [[nodiscard]] const std::string& Implementation() const noexcept { return implementation_; }
    // The services it answers for, in the order the registration listed them.
    [[nodiscard]] const std::vector<ServiceId>& Services() const noexcept { return services_; }
    [[nodiscard]] Lifestyle GetLifestyle() const noexcept { return lifestyle_; }
    [[nodiscard]] bool IsDefault() const noexcept { return is_default_; }
    [[nodiscard]] bool IsFallback() const noexcept { return is_fallback_; }

    [[nodiscard]] bool Serves(std::type_index service) const noexcept {
        for (const auto& served : services_) {
            if (served.type == service) {
                return true;
            }
        }
        return false;
    }

private:
    std::string name_;
    std::string implementation_;
    std::vector<ServiceId> services_;
    Lifestyle lifestyle_;
    bool is_default_;
    bool is_fallback_;
};

// Picks the component for a service when several serve it. Consulted on every resolution,
// including the resolutions of constructor dependencies, from whatever thread resolves; it
// must be safe to call concurrently and must not resolve from the container itself.
class IHandlerSelector {
public:
    IHandlerSelector() = default;
    IHandlerSelector(const IHandlerSelector&) = delete;
    IHandlerSelector& operator=(const IHandlerSelector&) = delete;
    virtual ~IHandlerSelector() = default;

    // `key` is the requested component name, empty for a resolution by service alone.
    [[nodiscard]] virtual bool HasOpinionAbout(std::string_view key, const ServiceId& service) = 0;
    // One of `handlers` (the candidates, in registration order), or nullptr to leave the
    // choice to the container's rules.
    [[nodiscard]] virtual const ComponentModel* SelectHandler(
        std::string_view key, const ServiceId& service,
        const std::vector<const ComponentModel*>& handlers) = 0;
};

}  // namespace plat::ioc
