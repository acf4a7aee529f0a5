#include <chrono>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DadAV/HandsfreeUtil.h"
#include "plat/Guid.h"

namespace DadAV {
namespace {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

constexpr const char* kMember = "FindHandsfreeDeviceId";
constexpr const char* kAepContainerId = "System.Devices.Aep.ContainerId";
constexpr const char* kContainerId = "System.Devices.ContainerId";

std::optional<plat::Guid> GuidProperty(const plat::devices::DeviceInformation& device,
                                       const char* name) {
    const auto* value = device.Properties().FindAs<plat::Guid>(name);
    return value != nullptr ? std::optional<plat::Guid>(*value) : std::nullopt;
}

std::string_view KindName(plat::devices::DeviceInformationKind kind) {
    using Kind = plat::devices::DeviceInformationKind;
    switch (kind) {
        case Kind::Unknown: return "Unknown";
        case Kind::DeviceInterface: return "DeviceInterface";
        case Kind::DeviceContainer: return "DeviceContainer";
        case Kind::Device: return "Device";
        case Kind::DeviceInterfaceClass: return "DeviceInterfaceClass";
        case Kind::AssociationEndpoint: return "AssociationEndpoint";
        case Kind::AssociationEndpointContainer: return "AssociationEndpointContainer";
        case Kind::AssociationEndpointService: return "AssociationEndpointService";
        case Kind::DevicePanel: return "DevicePanel";
    }
    return "Unknown";
}

void LogTimedOut(plat::Duration timeout) {
    Logger::Log(fmt::format("DeviceInformation.FindAllAsync timed out after {0}ms",
                            std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()),
                kMember);
}

// The first device whose id is `deviceId`, or else the first of the phone's container.
std::string Match(const plat::devices::DeviceInformationCollection& devices,
                  const std::string& deviceId, const std::optional<plat::Guid>& btContainerId) {
    for (const auto& device : devices) {
        Logger::LogPrivate("found " + device.Name(), kMember);
        Logger::LogPrivate(fmt::format("found {0}, {1}", device.Id(), KindName(device.Kind())),
                           kMember);
        if (device.Id() == deviceId) {
            return device.Id();
        }
        if (btContainerId && GuidProperty(device, kContainerId) == btContainerId) {
            Logger::LogPrivate(fmt::format("found by common container id {0}",
                                           btContainerId->ToString()),
                               kMember);
            return device.Id();
        }
    }
    return {};
}

}  // namespace

plat::Task<bool> HandsfreeUtil::Elapsed(plat::Task<void> delay) {
    try {
        co_await delay;
    } catch (const plat::OperationCanceledException&) {
        // Canceled once the operation finished first.
    }
    co_return false;
}

plat::Task<std::optional<std::string>> HandsfreeUtil::FindHandsfreeDeviceId(
    std::string filter, std::string deviceId, bool isBtAddress, plat::Duration timeout,
    std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration,
    std::shared_ptr<plat::IClock> clock) {
    try {
        std::optional<plat::Guid> btContainerId;
        if (isBtAddress) {
            auto lookup = enumeration->CreateFromIdAsync(deviceId, {kAepContainerId});
            const auto info = co_await WithTimeout(std::move(lookup), clock, timeout);
            if (!info) {
                LogTimedOut(timeout);
                co_return std::nullopt;
            }
            btContainerId = GuidProperty(*info, kAepContainerId);
            if (!btContainerId) {
                Logger::Log(level_enum::err, "invalid bt container id", kMember);
                co_return std::nullopt;
            }
        }
        auto query = enumeration->FindAllAsync(
            std::move(filter), {"System.Devices.Aep.DeviceAddress", kAepContainerId,
                                "System.Devices.Aep.ProtocolId", kContainerId});
        const auto devices = co_await WithTimeout(std::move(query), clock, timeout);
        if (!devices) {
            LogTimedOut(timeout);
            co_return std::nullopt;
        }
        const auto answer =
            *devices ? Match(**devices, deviceId, btContainerId) : std::string();
        Logger::LogPrivate("DeviceId found = " + answer, kMember);
        if (answer.empty()) {
            Logger::Log(level_enum::err, "Unable to find Bluetooth device", kMember);
            co_return std::nullopt;
        }
        co_return answer;
    } catch (...) {
        // An unknown id fails the lookup: the phone is as unusable as when it does not answer.
        Logger::Log(level_enum::err,
                    "ex=" + Brindlewave::Errors::ExceptionUtils::Message(std::current_exception()),
                    kMember);
    }
    co_return std::nullopt;
}

}  // namespace DadAV
