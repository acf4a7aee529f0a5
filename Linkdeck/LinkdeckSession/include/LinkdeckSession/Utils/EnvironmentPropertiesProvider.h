#pragma once

// The machine and edition as every error report describes them, built anew on each call, in
// this order: "OS Version", "OS", "Manufacturer", "DeviceModel", "WindowsBuild",
// "WindowsRevision", "flavor" (lower case), "environment", "SystemSku", "ComputerName" (the
// first host name that is a domain name, or "").

#include <string>
#include <utility>
#include <vector>

namespace LinkdeckSession::Utils {

class EnvironmentPropertiesProvider {
public:
    EnvironmentPropertiesProvider() = delete;

    using Properties = std::vector<std::pair<std::string, std::string>>;

    // From the process's system information, OS info, network information and build
    // configuration.
    [[nodiscard]] static Properties GetProperties();
};

}  // namespace LinkdeckSession::Utils
