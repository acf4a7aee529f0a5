#pragma once

// What a component's Create(Resolver&) (or factory) uses to obtain its dependencies while the
// container builds it. A Resolver lives only for that one call and on that thread.

#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "plat/ioc/Arguments.h"
#include "plat/ioc/ComponentModel.h"

namespace plat::ioc {

class Container;

namespace detail {
struct ComponentEntry;
}

class Resolver {
public:
    Resolver(Container& container, const detail::ComponentEntry& building,
             const Arguments& arguments) noexcept
        : container_(container), building_(building), arguments_(arguments) {}
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    // The dependency `param` of type T, taken from, in order:
    //   1. the resolution's argument named `param` (it must hold a std::shared_ptr<T>);
    //   2. the registration's DependsOn<T>(name): the component of that name;
    //   3. a resolution of T that passes over every component being built on this thread,
    //      so a default decorator of T gets the other component of T that it wraps.
    // Throws DependencyResolutionException naming this component and `param` when none
    // serves (its inner exception says why) or when the only candidates are being built
    // (a cycle). A failure of the dependency's own construction reaches the caller unchanged.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> Component(std::string_view param) {
        if (const std::any* argument = FindArgument(param)) {
            if (const auto* given = std::any_cast<std::shared_ptr<T>>(argument)) {
                return *given;
            }
            ThrowWrongArgumentType(param, TypeName<std::shared_ptr<T>>());
        }
        return std::any_cast<std::shared_ptr<T>>(ResolveDependency(ServiceId::Of<T>(), param));
    }

    // The resolution's argument named `param`, which must hold exactly a T. Throws
    // DependencyResolutionException when it is missing or of another type.
    template <typename T>
    [[nodiscard]] T Value(std::string_view param) const {
        const std::any* argument = FindArgument(param);
        if (argument == nullptr) {
            ThrowMissingValue(param);
        }
        if (const auto* value = std::any_cast<T>(argument)) {
            return *value;
        }
        ThrowWrongArgumentType(param, TypeName<T>());
    }

    // As Value, but `fallback` when no argument of that name was given. An argument of the
    // wrong type still throws.
    template <typename T>
    [[nodiscard]] T ValueOr(std::string_view param, T fallback) const {
        if (FindArgument(param) == nullptr) {
            return fallback;
        }
        return Value<T>(param);
    }

    // The component being built.
    [[nodiscard]] const ComponentModel& Building() const noexcept;

private:
    [[nodiscard]] const std::any* FindArgument(std::string_view param) const noexcept;
    [[nodiscard]] std::any ResolveDependency(const ServiceId& service, std::string_view param);
    [[noreturn]] void ThrowMissingValue(std::string_view param) const;
    [[noreturn]] void ThrowWrongArgumentType(std::string_view param,
                                             const std::string& expected) const;

    Container& container_;
    const detail::ComponentEntry& building_;
    const Arguments& arguments_;
};

}  // namespace plat::ioc
