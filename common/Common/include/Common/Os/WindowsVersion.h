#pragma once

// The host's release, read once from the app model's OS info at first use. Tests set another
// version for a scope with ScopedWindowsVersion.

#include <cstdint>
#include <memory>
#include <string>

namespace Brindlewave::Os {

enum class VersionName : std::int32_t {
    Win11_23H2_OrNewer = 0,
    Win11_22H2 = 1,
    Win11_21H2 = 2,
    Win10_23H2_OrNewer = 3,
    Win10_22H2 = 4,
    Win10_21H2 = 5,
    Win10_21H1 = 6,
    Win10_20H2 = 7,
    Win10_20H1 = 8,
    Win10_19H2 = 9,
    Win10_19H1 = 10,
};

// One decoded device-family version.
struct WindowsVersionInfo {
    std::uint64_t Major = 0;
    std::uint64_t Minor = 0;
    std::uint64_t Build = 0;
    std::uint64_t Revision = 0;
    // "{major}.{minor}.{build}.{revision}".
    std::string FullVersion;
    // By build; a build outside every known range, or a major below 10, keeps the initial
    // value (Win11_23H2_OrNewer).
    VersionName Name = VersionName::Win11_23H2_OrNewer;

    // Decodes a packed version and logs it ("Windows version is ...", and at err "Major
    // version is unexpectedly {0}" for a major below 10).
    [[nodiscard]] static WindowsVersionInfo FromDeviceFamilyVersion(std::uint64_t packed);
};

class WindowsVersion {
public:
    WindowsVersion() = delete;

    [[nodiscard]] static std::uint64_t Build();
    [[nodiscard]] static std::uint64_t Revision();
    [[nodiscard]] static std::string FullVersion();
    [[nodiscard]] static VersionName Name();

    // Build 19500 or later (19500, not 22000).
    [[nodiscard]] static bool IsWindows11OrAbove();
    // Build 22400 or later.
    [[nodiscard]] static bool IsWindows11SV2OrAbove();

    // The version in force: a test override, else the one read at first use.
    [[nodiscard]] static std::shared_ptr<const WindowsVersionInfo> Current();

private:
    friend class ScopedWindowsVersion;
    static std::shared_ptr<const WindowsVersionInfo> SetOverride(
        std::shared_ptr<const WindowsVersionInfo> info);
};

// Makes WindowsVersion report the given packed version for a scope (tests).
class ScopedWindowsVersion {
public:
    explicit ScopedWindowsVersion(std::uint64_t packedVersion);
    ~ScopedWindowsVersion();
    ScopedWindowsVersion(const ScopedWindowsVersion&) = delete;
    ScopedWindowsVersion& operator=(const ScopedWindowsVersion&) = delete;

private:
    std::shared_ptr<const WindowsVersionInfo> previous_;
};

}  // namespace Brindlewave::Os
