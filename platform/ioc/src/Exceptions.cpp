#include "plat/ioc/Exceptions.h"

#include <utility>

namespace plat::ioc {

namespace {

std::string NotFoundMessage(const std::string& service, const std::string& name) {
    if (name.empty()) {
        return "No component for supporting the service " + service + " was found";
    }
    return "No component named '" + name + "' supporting the service " + service + " was found";
}

std::string CycleMessage(const std::vector<std::string>& cycle) {
    std::string path;
    for (const auto& component : cycle) {
        if (!path.empty()) {
            path += " -> ";
        }
        path += component;
    }
    return "A dependency cycle was detected while building components: " + path;
}

}  // namespace

ComponentNotFoundException::ComponentNotFoundException(std::string service, std::string name)
    : Exception(NotFoundMessage(service, name)),
      service_(std::move(service)),
      name_(std::move(name)) {}

DependencyResolutionException::DependencyResolutionException(std::string component,
                                                             std::string parameter,
                                                             std::string reason,
                                                             std::exception_ptr inner)
    : Exception("Can't create component '" + component + "': its dependency '" + parameter +
                    "' could not be resolved: " + reason,
                std::move(inner)),
      component_(std::move(component)),
      parameter_(std::move(parameter)) {}

DependencyResolutionException::DependencyResolutionException(std::vector<std::string> cycle)
    : Exception(CycleMessage(cycle)),
      component_(cycle.empty() ? std::string() : cycle.back()),
      cycle_(std::move(cycle)) {}

ComponentRegistrationException::ComponentRegistrationException(std::string name, std::string reason)
    : Exception("Component '" + name + "' could not be registered: " + reason),
      name_(std::move(name)) {}

}  // namespace plat::ioc
