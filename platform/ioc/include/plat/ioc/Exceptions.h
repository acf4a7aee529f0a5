#pragma once

// The container's failures. Each names what it could not do, so a log line alone tells which
// registration or constructor parameter is wrong.

#include <string>
#include <string_view>
#include <vector>

#include "plat/Exception.h"

namespace plat::ioc {

// Nothing is registered for the requested service (or nothing under the requested name that
// serves it).
class ComponentNotFoundException : public Exception {
public:
    ComponentNotFoundException(std::string service, std::string name);

    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "Plat.Ioc.ComponentNotFoundException";
    }
    // The requested service's dotted name.
    [[nodiscard]] const std::string& Service() const noexcept { return service_; }
    // The requested component name; empty for a resolution by service alone.
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }

private:
    std::string service_;
    std::string name_;
};

// A component could not be built because one of its dependencies could not be supplied: a
// missing component or named value, a value of the wrong type, or a cycle.
class DependencyResolutionException : public Exception {
public:
    // `parameter` could not be supplied to `component`; `inner` says why.
    DependencyResolutionException(std::string component, std::string parameter, std::string reason,
                                  std::exception_ptr inner = nullptr);
    // Building `cycle.back()` needs `cycle.front()` again, which is already being built on
    // this thread: cycle lists the components from the first to the one that closed it.
    explicit DependencyResolutionException(std::vector<std::string> cycle);

    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "Plat.Ioc.DependencyResolutionException";
    }
    [[nodiscard]] const std::string& Component() const noexcept { return component_; }
    // Empty for a cycle.
    [[nodiscard]] const std::string& Parameter() const noexcept { return parameter_; }
    // The components of a cycle, the repeated one first and last; empty otherwise.
    [[nodiscard]] const std::vector<std::string>& Cycle() const noexcept { return cycle_; }

private:
    std::string component_;
    std::string parameter_;
    std::vector<std::string> cycle_;
};

// A registration was refused: its name is taken, or it gives no way to build the component.
class ComponentRegistrationException : public Exception {
public:
    ComponentRegistrationException(std::string name, std::string reason);

    [[nodiscard]] std::string_view TypeName() const noexcept override {
        return "Plat.Ioc.ComponentRegistrationException";
    }
    [[nodiscard]] const std::string& Name() const noexcept { return name_; }

private:
    std::string name_;
};

}  // namespace plat::ioc
