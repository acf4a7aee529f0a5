/*
 * Resolves the web object providers from a container by named arguments, the way the composition
 * does. The fixture registers the types, and each test supplies constructor values under the names
 * the types expect. Successful resolutions are checked through the resulting objects where they
 * expose the values, and a missing or wrongly typed argument must raise a resolution error.
 * Renaming a constructor argument or changing its type therefore shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <plat/ioc/Container.h>
#include <plat/ioc/Exceptions.h>

#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"
#include "LinkdeckPwa/WebObjects/Config/SupportedFeaturesProvider.h"
#include "LinkdeckPwa/WebObjects/ResourceProvider.h"
#include "LinkdeckPwa/WebObjects/UrlLauncher.h"
#include "LinkdeckPwa/WebObjects/VersionProvider.h"

// The composition builds these objects from the container with named arguments.

namespace LinkdeckPwa::WebObjects {
namespace {

using plat::ioc::Arguments;
using plat::ioc::Component;

// Each test gets a newly built container, so registrations and resolved objects do not carry over.
class ContainerConstructionTest : public ::testing::Test {
protected:
    // The transient lifestyle gives a new object for each resolution, so the arguments of one call
    // do not stick to a shared instance.
    ContainerConstructionTest() {
        container_.Register(Component<VersionProvider>().LifestyleTransient(),
                            Component<Config::SupportedFeaturesProvider>().LifestyleTransient(),
                            Component<App::AppPropertiesProvider>().LifestyleTransient(),
                            Component<UrlLauncher>().LifestyleTransient(),
                            Component<ResourceProvider>().LifestyleTransient(),
                            Component<AnalyticsEnvironmentProvider>().LifestyleTransient(),
                            Component<LocaleProvider>().LifestyleTransient());
    }
    plat::ioc::Container container_;
};

TEST_F(ContainerConstructionTest, ReadsTheNamedArguments) {
    // The two numbers differ on purpose: with 3 and 7, arguments bound the wrong way round would
    // be noticed. The explicit std::int32_t matters because arguments are matched by type as well
    // as by name.
    const auto versions = container_.Resolve<VersionProvider>(
        Arguments().Add("containerApiVersionMajor", std::int32_t{3}).Add("containerApiVersionMinor", std::int32_t{7}));
    EXPECT_EQ(versions->GetApiVersionMajor(), 3);
    EXPECT_EQ(versions->GetApiVersionMinor(), 7);

    // The list has to be passed as a vector of Feature; a braced list on its own would give Add no
    // type to store.
    const auto features = container_.Resolve<Config::SupportedFeaturesProvider>(
        Arguments().Add("supportedFeatures", std::vector<Feature>{Feature::ShareFeed}).Add("btSupport", true));
    EXPECT_TRUE(features->IsFeatureSupported(Feature::ShareFeed));
    EXPECT_TRUE(features->IsBtSupported());

    const auto props = container_.Resolve<App::AppPropertiesProvider>(
        Arguments().Add("props", std::map<std::string, std::string>{{"ring", "retail"}}));
    EXPECT_EQ(props->GetAppProperties()->Get("ring"), plat::Value("retail"));

    // Built directly and passed in as a shared pointer, so this resolution shows that an object,
    // too, can be handed over as a named argument.
    const auto resources = std::make_shared<ResourceProvider>("r", "rf", "rfl", "rflf");
    EXPECT_NE(container_.Resolve<AnalyticsEnvironmentProvider>(Arguments().Add("resourceProvider", resources)),
              nullptr);
    // The four arguments have the same type, so only their names tell them apart. The checks from
    // here on ask only that an object comes back, not which text went where.
    EXPECT_NE(container_.Resolve<ResourceProvider>(Arguments()
                                                       .Add("resources", std::string("r"))
                                                       .Add("resourcesFixed", std::string("rf"))
                                                       .Add("resourcesFlavored", std::string("rfl"))
                                                       .Add("resourcesFlavoredFixed", std::string("rflf"))),
              nullptr);
    // The literal is wrapped in std::string because a bare one would be stored as a character
    // pointer, which is another type.
    EXPECT_NE(container_.Resolve<LocaleProvider>(Arguments().Add("resources", std::string("r"))), nullptr);
    EXPECT_NE(container_.Resolve<UrlLauncher>(Arguments().Add("uri", std::string("https://example.com"))), nullptr);
}

// UrlLauncher is resolved with no argument at all, then VersionProvider with both names right but
// the wrong type.
TEST_F(ContainerConstructionTest, AMissingOrMistypedArgumentFailsTheResolution) {
    EXPECT_THROW(static_cast<void>(container_.Resolve<UrlLauncher>()), plat::ioc::DependencyResolutionException);
    // 3.0 and 7.0 are whole numbers, yet they are doubles, and the container does not convert them
    // to the 32-bit integers it needs.
    EXPECT_THROW(static_cast<void>(container_.Resolve<VersionProvider>(
                     Arguments().Add("containerApiVersionMajor", 3.0).Add("containerApiVersionMinor", 7.0))),
                 plat::ioc::DependencyResolutionException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
