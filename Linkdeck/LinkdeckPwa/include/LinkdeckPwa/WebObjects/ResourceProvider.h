#pragma once

// String resources for the page: a flavoured map first, the generic map when the flavoured one
// has nothing (an empty string counts as missing).

#include <memory>
#include <mutex>
#include <string>

namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects {

class ResourceProvider {
public:
    ResourceProvider(std::string resources, std::string resourcesFixed,
                     std::string resourcesFlavored, std::string resourcesFlavoredFixed);
    [[nodiscard]] static std::shared_ptr<ResourceProvider> CreateResourceProvider(
        std::string resources, std::string resourcesFixed, std::string resourcesFlavored,
        std::string resourcesFlavoredFixed);
    // From the component container, with the resolution's named arguments "resources",
    // "resourcesFixed", "resourcesFlavored" and "resourcesFlavoredFixed" (texts).
    [[nodiscard]] static std::shared_ptr<ResourceProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] std::string GetFixedString(const std::string& resourceIdentifier) const;
    [[nodiscard]] std::string GetString(const std::string& resourceIdentifier) const;

private:
    std::string resources_;
    std::string resourcesFixed_;
    std::string resourcesFlavored_;
    std::string resourcesFlavoredFixed_;
};

class AnalyticsEnvironmentProvider {
public:
    explicit AnalyticsEnvironmentProvider(std::shared_ptr<ResourceProvider> resourceProvider);
    [[nodiscard]] static std::shared_ptr<AnalyticsEnvironmentProvider>
    CreateAnalyticsEnvironmentProvider(std::shared_ptr<ResourceProvider> resourceProvider);
    // From the component container: the argument or component "resourceProvider".
    [[nodiscard]] static std::shared_ptr<AnalyticsEnvironmentProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] std::string GetAnalyticsEnvironment() const;

private:
    std::shared_ptr<ResourceProvider> resourceProvider_;
};

// The page's language. Loaded once per process and shared by every instance.
class LocaleProvider {
public:
    explicit LocaleProvider(std::string resources);
    [[nodiscard]] static std::shared_ptr<LocaleProvider> CreateLocaleProvider(std::string resources);
    // From the component container, with the resolution's named arguments "resources" (text).
    [[nodiscard]] static std::shared_ptr<LocaleProvider> Create(plat::ioc::Resolver& resolver);

    [[nodiscard]] std::string GetLanguage() const;
    // Forgets the shared language, so tests start from an empty cache.
    static void ResetLanguageCache();

private:
    std::string resources_;
};

}  // namespace LinkdeckPwa::WebObjects
