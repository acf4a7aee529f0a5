#pragma once

// Opens one URI from the page with the system's default handler. Only web and mail addresses
// are handed over: a local URI (file:, a custom handler) would start a program on this
// machine, so it answers false without reaching the launcher.

#include <memory>
#include <string>

#include <plat/Task.h>

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects {

class UrlLauncher {
public:
    // Throws plat::FormatException when `uri` is not an absolute URI.
    explicit UrlLauncher(std::string uri);
    [[nodiscard]] static std::shared_ptr<UrlLauncher> CreateUrlLauncher(const std::string& uri);
    // From the component container, with the resolution's named arguments "uri" (text).
    [[nodiscard]] static std::shared_ptr<UrlLauncher> Create(plat::ioc::Resolver& resolver);

    // Completes after the launcher answered; a launcher failure fails it.
    [[nodiscard]] plat::Task<void> Launch() const;

private:
    std::string uri_;
};

}  // namespace LinkdeckPwa::WebObjects
