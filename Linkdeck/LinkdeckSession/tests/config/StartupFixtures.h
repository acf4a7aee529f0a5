/*
 * Redirects the process-wide places that start-up code reads (app data root, package root, string
 * resources, external configuration) to test content for as long as one StartupScene lives.
 * Building the scene sets the redirections and loads the trusted values; a test then puts a signed
 * file in place with InstallSignedFile and runs the code it checks. Destruction ends the scopes in
 * reverse order of their declaration.
 */
#pragma once

// The start-up services' test scene: a fresh app data root, the test package (its own
// certificate in place of the app's), the trusted values of that certificate in the string
// resources, and a fresh external configuration. Fixtures come from tests/data/make-fixtures.sh.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"
#include "Support/TempFolder.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/appmodel/PackagedFiles.h"
#include "plat/appmodel/ResourceLoader.h"

namespace LinkdeckSession::Testing {

[[nodiscard]] inline std::filesystem::path FixturePath(const std::filesystem::path& relative) {
    return std::filesystem::path(LINKDECK_SESSION_TEST_DATA) / relative;
}

[[nodiscard]] inline std::string ReadText(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as stored, a final newline included. A file that cannot be
    // opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class StartupScene {
public:
    explicit StartupScene(const std::string& packageFolder = "package")
        : dataRoot_(folder_.Path()),
          packageRoot_(FixturePath(packageFolder)),
          strings_(std::make_shared<plat::appmodel::InMemoryStringResources>()),
          stringsScope_(strings_) {
        strings_->Set("LinkdeckSession/Resources_Fixed", "SignedConfigTrustedPublicKey",
                      ReadText(FixturePath("trusted.pubkey.hex")));
        strings_->Set("LinkdeckSession/Resources_Fixed", "SignedConfigTrustedThumbprint",
                      ReadText(FixturePath("trusted.thumbprint")));
        LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance();
    }
    ~StartupScene() { LinkdeckPwa::WebObjects::Config::ExternalConfig::ResetInstance(); }
    StartupScene(const StartupScene&) = delete;
    StartupScene& operator=(const StartupScene&) = delete;

    // Places tests/data/signed/<name> as the local folder's "SignedConfig".
    void InstallSignedFile(const std::string& name) const {
        const auto local = plat::appmodel::AppDataPaths::LocalFolder();
        std::filesystem::create_directories(local);
        // overwrite_existing lets a test install a second file over the first; a missing fixture
        // makes copy_file throw.
        std::filesystem::copy_file(FixturePath("signed") / name, local / "SignedConfig",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    [[nodiscard]] plat::appmodel::InMemoryStringResources& Strings() const { return *strings_; }
    [[nodiscard]] const std::filesystem::path& Root() const { return folder_.Path(); }

private:
    // Declaration order matters: dataRoot_ is built from this folder's path and must end before
    // the folder object does, and strings_ must exist before stringsScope_ takes it.
    LinkdeckPwa::Testing::TempFolder folder_;
    plat::appmodel::ScopedAppDataRoot dataRoot_;
    plat::appmodel::ScopedPackageRoot packageRoot_;
    std::shared_ptr<plat::appmodel::InMemoryStringResources> strings_;
    plat::appmodel::ScopedStringResources stringsScope_;
};

}  // namespace LinkdeckSession::Testing
