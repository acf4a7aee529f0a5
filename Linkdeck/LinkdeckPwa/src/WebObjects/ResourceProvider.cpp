/*
 * Looks up strings, the analytics environment name and the language code in named resource maps.
 * ResourceProvider tries a flavored map first and falls back to the plain one, with a separate
 * pair of maps for fixed strings; AnalyticsEnvironmentProvider reads through that fixed pair.
 * LocaleProvider keeps the language code in one mutex-guarded cache, shared by its instances until
 * ResetLanguageCache clears it. The types can be built from direct arguments or from a resolver.
 */
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"

#include <plat/ioc/Resolver.h>

#include <plat/Exception.h>
#include <plat/appmodel/ResourceLoader.h>

namespace LinkdeckPwa::WebObjects {
namespace {

std::string Lookup(const std::string& map, const std::string& name) {
    return plat::appmodel::ResourceLoader::GetForViewIndependentUse(map).GetString(name);
}

// Empty text from the first map counts as no entry, so a flavored map needs to hold only the
// strings that differ. With no text in the first map and "Open" in the second, the result is
// "Open"; with no text in either, the result is empty.
std::string WithFallback(const std::string& first, const std::string& second,
                         const std::string& name) {
    std::string text = Lookup(first, name);
    return text.empty() ? Lookup(second, name) : text;
}

struct LanguageCache {
    std::mutex mutex;
    std::string language;
};

// The function-local static is built on first use, and C++ makes that initialization thread-safe.
LanguageCache& Cache() {
    static LanguageCache cache;
    return cache;
}

}  // namespace

ResourceProvider::ResourceProvider(std::string resources, std::string resourcesFixed,
                                   std::string resourcesFlavored,
                                   std::string resourcesFlavoredFixed)
    : resources_(std::move(resources)),
      resourcesFixed_(std::move(resourcesFixed)),
      resourcesFlavored_(std::move(resourcesFlavored)),
      resourcesFlavoredFixed_(std::move(resourcesFlavoredFixed)) {}

std::shared_ptr<ResourceProvider> ResourceProvider::CreateResourceProvider(
    std::string resources, std::string resourcesFixed, std::string resourcesFlavored,
    std::string resourcesFlavoredFixed) {
    return std::make_shared<ResourceProvider>(std::move(resources), std::move(resourcesFixed),
                                              std::move(resourcesFlavored),
                                              std::move(resourcesFlavoredFixed));
}

std::string ResourceProvider::GetFixedString(const std::string& resourceIdentifier) const {
    return WithFallback(resourcesFlavoredFixed_, resourcesFixed_, resourceIdentifier);
}

std::string ResourceProvider::GetString(const std::string& resourceIdentifier) const {
    return WithFallback(resourcesFlavored_, resources_, resourceIdentifier);
}

AnalyticsEnvironmentProvider::AnalyticsEnvironmentProvider(
    std::shared_ptr<ResourceProvider> resourceProvider)
    : resourceProvider_(std::move(resourceProvider)) {
    // Tests the member, since the parameter was emptied by the move above.
    if (!resourceProvider_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'resourceProvider')",
                                          "resourceProvider", nullptr);
    }
}

std::shared_ptr<AnalyticsEnvironmentProvider>
AnalyticsEnvironmentProvider::CreateAnalyticsEnvironmentProvider(
    std::shared_ptr<ResourceProvider> resourceProvider) {
    return std::make_shared<AnalyticsEnvironmentProvider>(std::move(resourceProvider));
}

std::string AnalyticsEnvironmentProvider::GetAnalyticsEnvironment() const {
    return resourceProvider_->GetFixedString("AnalyticsEnvironment");
}

LocaleProvider::LocaleProvider(std::string resources) : resources_(std::move(resources)) {}

std::shared_ptr<LocaleProvider> LocaleProvider::CreateLocaleProvider(std::string resources) {
    return std::make_shared<LocaleProvider>(std::move(resources));
}

std::string LocaleProvider::GetLanguage() const {
    auto& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // Empty means not looked up yet, so an empty lookup result is not kept and the next call tries
    // again. The lock is held through the lookup, so threads that arrive together share one
    // successful result. The instance that fills the cache decides the language for the others,
    // whatever map they were given.
    if (cache.language.empty()) {
        cache.language = Lookup(resources_, "LanguageCode");
    }
    return cache.language;
}

void LocaleProvider::ResetLanguageCache() {
    auto& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.language.clear();
}

std::shared_ptr<ResourceProvider> ResourceProvider::Create(plat::ioc::Resolver& resolver) {
    // All four values are strings, so the compiler would not notice a swapped pair; the order must
    // match the constructor: plain, fixed, flavored, flavored fixed.
    return std::make_shared<ResourceProvider>(
        resolver.Value<std::string>("resources"), resolver.Value<std::string>("resourcesFixed"),
        resolver.Value<std::string>("resourcesFlavored"), resolver.Value<std::string>("resourcesFlavoredFixed"));
}

std::shared_ptr<AnalyticsEnvironmentProvider> AnalyticsEnvironmentProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<AnalyticsEnvironmentProvider>(resolver.Component<ResourceProvider>("resourceProvider"));
}

std::shared_ptr<LocaleProvider> LocaleProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<LocaleProvider>(resolver.Value<std::string>("resources"));
}

}  // namespace LinkdeckPwa::WebObjects
