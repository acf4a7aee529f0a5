#pragma once

// Files that ship with the app, reached by "ms-appx:///" URIs. On Linux the package is a
// folder, `package/` beside the executables unless a set-up or a test points elsewhere.
//
// A URI is "ms-appx:///" (scheme in any case) followed by a relative path of "/"-separated
// names. Names that are empty, "." or "..", and any backslash or NUL, are refused, so a URI
// can never reach outside the package folder.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace plat::appmodel {

class PackagedFiles {
public:
    PackagedFiles() = delete;

    static constexpr std::string_view kScheme = "ms-appx:///";

    // The package folder: <folder of the running executable>/package, until SetRoot.
    [[nodiscard]] static std::filesystem::path Root();
    // Replaces the package folder (empty: back to the default) and returns the previous one.
    static std::filesystem::path SetRoot(std::filesystem::path root);

    // The file a URI names. Throws ArgumentException for anything but a well-formed
    // "ms-appx:///" URI.
    [[nodiscard]] static std::filesystem::path Resolve(std::string_view uri);
    // The checked path below the package root that a relative name ("Strings/x.json") gives.
    // Throws ArgumentException as above.
    [[nodiscard]] static std::filesystem::path ResolveRelative(std::string_view relative);

    // The whole file. Throws ArgumentException as above, FileNotFoundException when there
    // is no such file, IOException when it cannot be read.
    [[nodiscard]] static std::vector<std::uint8_t> ReadAll(std::string_view uri);
};

// Points the package folder elsewhere for a scope (tests).
class ScopedPackageRoot {
public:
    explicit ScopedPackageRoot(std::filesystem::path root)
        : previous_(PackagedFiles::SetRoot(std::move(root))) {}
    ~ScopedPackageRoot() { PackagedFiles::SetRoot(std::move(previous_)); }
    ScopedPackageRoot(const ScopedPackageRoot&) = delete;
    ScopedPackageRoot& operator=(const ScopedPackageRoot&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace plat::appmodel
