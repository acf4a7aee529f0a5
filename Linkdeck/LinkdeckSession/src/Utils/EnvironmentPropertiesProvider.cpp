#include "LinkdeckSession/Utils/EnvironmentPropertiesProvider.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "Common/Os/WindowsVersion.h"
#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "plat/appmodel/OsInfo.h"
#include "plat/appmodel/SystemInformation.h"
#include "plat/net/NetworkInformation.h"

namespace LinkdeckSession::Utils {
namespace {

std::string OsVersion() {
    const std::uint64_t packed = plat::appmodel::OsInfo::Current()->DeviceFamilyVersion();
    return fmt::format("{0}.{1}.{2}.{3}", (packed >> 48) & 0xFFFF, (packed >> 32) & 0xFFFF,
                       (packed >> 16) & 0xFFFF, packed & 0xFFFF);
}

std::string ComputerName() {
    const auto names = plat::net::NetworkInformation::Current()->GetHostNames();
    const auto domain = std::find_if(names.begin(), names.end(), [](const plat::net::HostName& name) {
        return name.Type == plat::net::HostNameType::DomainName;
    });
    return domain == names.end() ? std::string() : domain->DisplayName;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

EnvironmentPropertiesProvider::Properties EnvironmentPropertiesProvider::GetProperties() {
    const auto system = plat::appmodel::SystemInformation::Current();
    const auto build = Configuration::BuildConfig::Instance();
    return {
        {"OS Version", OsVersion()},
        {"OS", system->OperatingSystem()},
        {"Manufacturer", system->SystemManufacturer()},
        {"DeviceModel", system->SystemProductName()},
        {"WindowsBuild", std::to_string(Brindlewave::Os::WindowsVersion::Build())},
        {"WindowsRevision", std::to_string(Brindlewave::Os::WindowsVersion::Revision())},
        {"flavor", Lower(Configuration::BuildConfig::FlavorName(build->CurrentFlavor()))},
        {"environment", build->AnalyticsEnvironment()},
        {"SystemSku", system->SystemSku()},
        {"ComputerName", ComputerName()},
    };
}

}  // namespace LinkdeckSession::Utils
