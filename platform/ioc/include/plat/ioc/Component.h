#pragma once

// One registration, written as one installer line:
//
//   container.Register(Component<PassthroughCipher>().For<ICipher>().Named("cipher.passthrough")
//                          .LifestyleTransient());
//
// Without For<...>() the implementation is registered as itself. Without Named() the name is
// the implementation's dotted type name. Without a lifestyle it is a singleton.
//
// The container builds the implementation with, in order: the factory given to UsingFactory;
// else a static `Impl::Create(Resolver&)` returning a std::shared_ptr<Impl> (or anything that
// converts to one); else the default constructor.

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "plat/ioc/ComponentModel.h"
#include "plat/ioc/Exceptions.h"
#include "plat/ioc/Resolver.h"
#include "plat/ioc/detail/Instance.h"

namespace plat::ioc {

namespace detail {

// A registration with its types erased, as the container stores it.
struct Registration {
    std::string name;
    std::string implementation;
    std::vector<ServiceId> services;
    Lifestyle lifestyle = Lifestyle::Singleton;
    bool is_default = false;
    bool is_fallback = false;
    std::vector<std::pair<std::type_index, std::string>> depends_on;
    std::function<std::shared_ptr<Instance>(Resolver&)> create;
};

template <typename Impl>
concept HasCreate = requires(Resolver& resolver) {
    { Impl::Create(resolver) } -> std::convertible_to<std::shared_ptr<Impl>>;
};

}  // namespace detail

template <typename Impl>
class Component {
public:
    using Factory = std::function<std::shared_ptr<Impl>(Resolver&)>;

    // Adds services the component answers for ("also as"). Each must be Impl or a public
    // base of it.
    template <typename... Services>
    Component& For() {
        (AddService<Services>(), ...);
        return *this;
    }

    Component& Named(std::string name) {
        name_ = std::move(name);
        return *this;
    }
    Component& LifestyleSingleton() {
        lifestyle_ = Lifestyle::Singleton;
        return *this;
    }
    Component& LifestyleTransient() {
        lifestyle_ = Lifestyle::Transient;
        return *this;
    }
    // Wins when several components serve one service.
    Component& IsDefault() {
        is_default_ = true;
        return *this;
    }
    // Used for a service only when no other component serves it.
    Component& IsFallback() {
        is_fallback_ = true;
        return *this;
    }
    // A dependency of type Dep (Resolver::Component<Dep>) is the component named `name`.
    template <typename Dep>
    Component& DependsOn(std::string name) {
        depends_on_.emplace_back(std::type_index(typeid(Dep)), std::move(name));
        return *this;
    }
    Component& UsingFactory(Factory factory) {
        factory_ = std::move(factory);
        return *this;
    }

    // Throws ComponentRegistrationException when there is no way to build Impl.
    [[nodiscard]] detail::Registration Build() const {
        detail::Registration registration;
        registration.implementation = TypeName<Impl>();
        registration.name = name_.empty() ? registration.implementation : name_;
        registration.lifestyle = lifestyle_;
        registration.is_default = is_default_;
        registration.is_fallback = is_fallback_;
        registration.depends_on = depends_on_;

        auto services = services_;
        auto casters = casters_;
        if (services.empty()) {
            services.push_back(ServiceId::Of<Impl>());
            casters.emplace_back(std::type_index(typeid(Impl)), &Cast<Impl>);
        }
        registration.services = std::move(services);

        Factory make = factory_ ? factory_ : DefaultFactory();
        if (!make) {
            throw ComponentRegistrationException(
                registration.name,
                "it has no factory, no Create(Resolver&) and no default constructor");
        }
        registration.create = [make = std::move(make), casters = std::move(casters),
                               implementation = registration.implementation](
                                  Resolver& resolver) -> std::shared_ptr<detail::Instance> {
            std::shared_ptr<Impl> object = make(resolver);
            if (!object) {
                throw InvalidOperationException("The factory of " + implementation +
                                                " returned no object.");
            }
            return std::make_shared<detail::TypedInstance<Impl>>(std::move(object), casters);
        };
        return registration;
    }

private:
    using Caster = typename detail::TypedInstance<Impl>::Caster;

    template <typename Service>
    static std::any Cast(const std::shared_ptr<Impl>& object) {
        return std::shared_ptr<Service>(object);
    }

    template <typename Service>
    void AddService() {
        static_assert(std::is_convertible_v<Impl*, Service*>,
                      "a component can only serve its own type or a public base of it");
        services_.push_back(ServiceId::Of<Service>());
        casters_.emplace_back(std::type_index(typeid(Service)), &Cast<Service>);
    }

    static Factory DefaultFactory() {
        if constexpr (detail::HasCreate<Impl>) {
            return [](Resolver& resolver) {
                return std::shared_ptr<Impl>(Impl::Create(resolver));
            };
        } else if constexpr (std::is_default_constructible_v<Impl>) {
            return [](Resolver&) {
                return std::make_shared<Impl>();
            };
        } else {
            return {};
        }
    }

    std::string name_;
    Lifestyle lifestyle_ = Lifestyle::Singleton;
    bool is_default_ = false;
    bool is_fallback_ = false;
    std::vector<ServiceId> services_;
    std::vector<std::pair<std::type_index, Caster>> casters_;
    std::vector<std::pair<std::type_index, std::string>> depends_on_;
    Factory factory_;
};

}  // namespace plat::ioc
