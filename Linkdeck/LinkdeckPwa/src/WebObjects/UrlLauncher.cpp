#include "LinkdeckPwa/WebObjects/UrlLauncher.h"

#include <plat/ioc/Resolver.h>

#include <fmt/format.h>

#include <plat/Exception.h>
#include <plat/appmodel/Launcher.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::UiCommon::Logger;

UrlLauncher::UrlLauncher(std::string uri) : uri_(std::move(uri)) {
    if (!plat::appmodel::IsAbsoluteUri(uri_)) {
        throw plat::FormatException("Invalid URI: \"" + uri_ + "\"");
    }
}

std::shared_ptr<UrlLauncher> UrlLauncher::CreateUrlLauncher(const std::string& uri) {
    return std::make_shared<UrlLauncher>(uri);
}

plat::Task<void> UrlLauncher::Launch() const {
    const std::string uri = uri_;
    bool answer = false;
    if (plat::appmodel::IsLaunchableUri(uri)) {
        auto launched = plat::appmodel::Launcher::Current()->LaunchUriAsync(uri);
        answer = co_await launched;
    }
    Logger::LogPrivate(fmt::format("result:'{0}', url: ${1}", answer ? "True" : "False", uri), "Launch");
}

std::shared_ptr<UrlLauncher> UrlLauncher::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<UrlLauncher>(resolver.Value<std::string>("uri"));
}

}  // namespace LinkdeckPwa::WebObjects
