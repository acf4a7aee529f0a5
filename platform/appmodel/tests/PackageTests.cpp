/*
 * Covers what is read from the application package and the system: packaged files addressed by
 * URI, string resources looked up by map and name, and version and boot information. Scoped guards
 * replace the process-wide package root, string source or OS information, so each test installs
 * its own before calling the static functions, and the previous state returns when the guard goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/Exception.h"
#include "plat/appmodel/OsInfo.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/ResourceLoader.h"

namespace plat::appmodel {
namespace {

const std::filesystem::path kPackage = std::filesystem::path(LINKDECK_TEST_DATA) / "package";

TEST(PackagedFiles, ResolvesUrisUnderThePackageRootWithTheSchemeInAnyCase) {
    ScopedPackageRoot root(kPackage);
    EXPECT_EQ(PackagedFiles::Resolve("ms-appx:///Docs/readme.txt"), kPackage / "Docs/readme.txt");
    const auto bytes = PackagedFiles::ReadAll("MS-APPX:///Docs/readme.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "packaged text\n");
    EXPECT_THROW((void)PackagedFiles::ReadAll("ms-appx:///Docs/missing.txt"),
                 FileNotFoundException);
    // A folder exists at this path but cannot be read as a file, and it is reported like a missing
    // one.
    EXPECT_THROW((void)PackagedFiles::ReadAll("ms-appx:///Docs"), FileNotFoundException);
}

// Each text is refused while resolving, before any file is opened. Dot segments, empty segments
// and backslashes are rejected outright rather than normalised, even where the result would stay
// inside, as in "Docs/./readme.txt". With four slashes the remaining path would be absolute, and
// joining an absolute path replaces the root.
TEST(PackagedFiles, RefusesUrisThatCouldLeaveThePackage) {
    ScopedPackageRoot root(kPackage);
    for (const std::string& uri : std::vector<std::string>{
             "ms-appx:///../secret", "ms-appx:///Docs/../../secret", "ms-appx:///Docs//readme.txt",
             "ms-appx:///Docs/./readme.txt", "ms-appx:///Docs\\readme.txt", "ms-appx:///",
             "ms-appx://Docs/readme.txt", "file:///etc/passwd", "ms-appx:////etc/passwd",
             "ms-appx:///Docs/", std::string("ms-appx:///Docs/readme.txt\0x", 28)}) {
        EXPECT_THROW((void)PackagedFiles::Resolve(uri), ArgumentException) << uri;
    }
}

TEST(PackagedFiles, DefaultsToThePackageFolderBesideTheExecutable) {
    // An empty path stands for no override, so the default location applies even if a root was set
    // before.
    ScopedPackageRoot reset{std::filesystem::path{}};
    EXPECT_EQ(PackagedFiles::Root().filename(), "package");
    EXPECT_EQ(PackagedFiles::Root().parent_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(ResourceLoader, ReadsPackagedMapsAndGivesEmptyTextForMissingNames) {
    ScopedPackageRoot root(kPackage);
    // The packaged source finds its maps under the package root, so both guards are needed.
    ScopedStringResources packaged(std::make_shared<PackagedStringResources>());
    const auto loader = ResourceLoader::GetForViewIndependentUse("LinkdeckSession/Resources_Fixed");
    EXPECT_EQ(loader.GetString("AppServiceApiVersion"), "3");
    EXPECT_EQ(loader.GetString("Greeting"), "Hello \xC3\xA9");
    EXPECT_EQ(loader.GetString("NotText"), "");
    EXPECT_EQ(loader.GetString("Missing"), "");
    // An unknown map still yields a loader, one that answers with empty text. A malformed map
    // throws FormatException and an unacceptable name ArgumentException, both already when the
    // loader is requested.
    EXPECT_EQ(ResourceLoader::GetForViewIndependentUse("Unknown/Map").GetString("x"), "");
    EXPECT_THROW((void)ResourceLoader::GetForViewIndependentUse("NotAnObject"), FormatException);
    EXPECT_THROW((void)ResourceLoader::GetForViewIndependentUse("../Docs/readme"),
                 ArgumentException);
    EXPECT_THROW((void)ResourceLoader::GetForViewIndependentUse(""), ArgumentException);
}

TEST(ResourceLoader, InMemorySourceServesWhatTheTestSet) {
    auto strings = std::make_shared<InMemoryStringResources>();
    strings->Set("LinkdeckSession/Resources_Fixed", "SentryDsn", "dsn");
    ScopedStringResources installed(strings);
    EXPECT_EQ(ResourceLoader::GetForViewIndependentUse("LinkdeckSession/Resources_Fixed")
                  .GetString("SentryDsn"),
              "dsn");
    EXPECT_THROW((void)ResourceLoader::GetForViewIndependentUse("a\\b"), ArgumentException);
}

TEST(OsInfo, LinuxReportsAFixedRecentReleaseTheBuildsVersionAndABootTime) {
    const LinuxOsInfo info;
    // Four 16-bit fields with the major number on top: 10 in bits 48 to 63 and 22631 in bits 16 to
    // 31, so 10.0.22631.0.
    EXPECT_EQ(info.DeviceFamilyVersion(), (10ull << 48) | (22631ull << 16));
    const auto sinceBoot = info.TimeSinceBoot();
    ASSERT_TRUE(sinceBoot.has_value());
    EXPECT_GT(*sinceBoot, std::chrono::nanoseconds::zero());
    const auto version = info.GetPackageVersion();
    EXPECT_EQ(std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                  std::to_string(version.Build) + "." + std::to_string(version.Revision),
              LINKDECK_EXPECTED_PACKAGE_VERSION);
}

TEST(OsInfo, ATestInstanceReplacesTheProcesssOneForItsScope) {
    auto fake = std::make_shared<InMemoryOsInfo>();
    fake->SetDeviceFamilyVersion(PackVersion(10, 0, 19045, 2965));
    {
        ScopedOsInfo scoped(fake);
        EXPECT_EQ(OsInfo::Current()->DeviceFamilyVersion(), PackVersion(10, 0, 19045, 2965));
    }
    EXPECT_EQ(OsInfo::Current()->DeviceFamilyVersion(), LinuxOsInfo::kDeviceFamilyVersion);
}

}  // namespace
}  // namespace plat::appmodel
