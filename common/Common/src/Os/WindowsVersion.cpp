#include "Common/Os/WindowsVersion.h"

#include <fmt/format.h>

#include <array>

#include "Common/Logging/Logger.h"
#include "plat/AtomicSharedPtr.h"
#include "plat/appmodel/OsInfo.h"

namespace Brindlewave::Os {
namespace {

using UiCommon::level_enum;
using UiCommon::Logger;

constexpr std::uint64_t kFirstWindows11Build = 19500;
constexpr std::uint64_t kFirstWindows11Sv2Build = 22400;

struct BuildRange {
    std::uint64_t first;
    std::uint64_t last;
    VersionName name;
};

// First match wins.
constexpr std::array<BuildRange, 11> kBuildNames = {{
    {25000, UINT64_MAX, VersionName::Win11_23H2_OrNewer},
    {22400, 24999, VersionName::Win11_22H2},
    {19500, 22399, VersionName::Win11_21H2},
    {19046, 19499, VersionName::Win10_23H2_OrNewer},
    {19045, 19045, VersionName::Win10_22H2},
    {19044, 19044, VersionName::Win10_21H2},
    {19043, 19043, VersionName::Win10_21H1},
    {19042, 19042, VersionName::Win10_20H2},
    {18801, 19041, VersionName::Win10_20H1},
    {18363, 18363, VersionName::Win10_19H2},
    {18200, 18362, VersionName::Win10_19H1},
}};

std::shared_ptr<const WindowsVersionInfo> ReadOnce() {
    static const auto info =
        std::make_shared<const WindowsVersionInfo>(WindowsVersionInfo::FromDeviceFamilyVersion(
            plat::appmodel::OsInfo::Current()->DeviceFamilyVersion()));
    return info;
}

plat::AtomicSharedPtr<const WindowsVersionInfo>& Override() {
    static auto& slot = *new plat::AtomicSharedPtr<const WindowsVersionInfo>();
    return slot;
}

}  // namespace

WindowsVersionInfo WindowsVersionInfo::FromDeviceFamilyVersion(std::uint64_t packed) {
    WindowsVersionInfo info;
    info.Major = (packed >> 48) & 0xFFFF;
    info.Minor = (packed >> 32) & 0xFFFF;
    info.Build = (packed >> 16) & 0xFFFF;
    info.Revision = packed & 0xFFFF;
    info.FullVersion =
        fmt::format("{0}.{1}.{2}.{3}", info.Major, info.Minor, info.Build, info.Revision);
    Logger::Log("Windows version is " + info.FullVersion, ".cctor");
    if (info.Major < 10) {
        Logger::Log(level_enum::err, fmt::format("Major version is unexpectedly {0}", info.Major),
                    ".cctor");
        return info;
    }
    for (const auto& range : kBuildNames) {
        if (info.Build >= range.first && info.Build <= range.last) {
            info.Name = range.name;
            break;
        }
    }
    return info;
}

std::shared_ptr<const WindowsVersionInfo> WindowsVersion::Current() {
    if (auto overridden = Override().load()) {
        return overridden;
    }
    return ReadOnce();
}

std::shared_ptr<const WindowsVersionInfo> WindowsVersion::SetOverride(
    std::shared_ptr<const WindowsVersionInfo> info) {
    return Override().exchange(std::move(info));
}

std::uint64_t WindowsVersion::Build() {
    return Current()->Build;
}
std::uint64_t WindowsVersion::Revision() {
    return Current()->Revision;
}
std::string WindowsVersion::FullVersion() {
    return Current()->FullVersion;
}
VersionName WindowsVersion::Name() {
    return Current()->Name;
}
bool WindowsVersion::IsWindows11OrAbove() {
    return Build() >= kFirstWindows11Build;
}
bool WindowsVersion::IsWindows11SV2OrAbove() {
    return Build() >= kFirstWindows11Sv2Build;
}

ScopedWindowsVersion::ScopedWindowsVersion(std::uint64_t packedVersion)
    : previous_(WindowsVersion::SetOverride(std::make_shared<const WindowsVersionInfo>(
          WindowsVersionInfo::FromDeviceFamilyVersion(packedVersion)))) {}

ScopedWindowsVersion::~ScopedWindowsVersion() {
    WindowsVersion::SetOverride(std::move(previous_));
}

}  // namespace Brindlewave::Os
