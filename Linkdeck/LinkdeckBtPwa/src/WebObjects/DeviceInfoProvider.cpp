#include "LinkdeckBtPwa/WebObjects/DeviceInfoProvider.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/BluetoothPlatform.h"
#include "plat/devices/DeviceEnumeration.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Brindlewave::Bluetooth::BluetoothUtils;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

// Runs `work` as a job on the Bluetooth thread and completes the returned task with its
// result or its failure.
template <typename T, typename Work>
plat::Task<T> OnBtThread(Work work) {
    plat::TaskCompletionSource<T> done;
    auto task = done.GetTask();
    BtThreading::Post([done, work = std::move(work)]() -> plat::Task<void> {
        try {
            done.TrySetResult(co_await work());
        } catch (...) {
            done.TrySetException(std::current_exception());
        }
    });
    return task;
}

// Disposes the LE device on every way out of the read.
struct LeDeviceGuard {
    std::shared_ptr<plat::bluetooth::IBluetoothLEDevice> device;
    ~LeDeviceGuard() {
        if (device) {
            device->Dispose();
        }
    }
};

}  // namespace

const plat::Guid DeviceInfoProvider::BleProtocolId = plat::Guid::Parse("BB7BB05E-5972-42B5-94FC-76EAA7084D49");

std::shared_ptr<DeviceInfoProvider> DeviceInfoProvider::Create() { return std::make_shared<DeviceInfoProvider>(); }

std::shared_ptr<DeviceInfoProvider> DeviceInfoProvider::Create(plat::ioc::Resolver&) { return Create(); }

plat::Task<std::vector<DeviceInfoProvider::Wrapper>> DeviceInfoProvider::FindAllDevices(std::string selector) const {
    return FindAllDevicesInternal(std::move(selector), false);
}

plat::Task<std::vector<DeviceInfoProvider::Wrapper>> DeviceInfoProvider::FindAllDevices2(std::string selector) const {
    return FindAllDevicesInternal(std::move(selector), true);
}

plat::Task<DeviceInfoProvider::Wrapper> DeviceInfoProvider::GetDeviceById(std::string deviceId) const {
    return GetDeviceByIdInternal(std::move(deviceId), false);
}

plat::Task<DeviceInfoProvider::Wrapper> DeviceInfoProvider::GetDeviceById2(std::string deviceId) const {
    return GetDeviceByIdInternal(std::move(deviceId), true);
}

plat::Task<std::vector<DeviceInfoProvider::Wrapper>> DeviceInfoProvider::FindAllDevicesInternal(std::string selector,
                                                                                               bool extendedInfo) {
    auto enumerate = [selector = std::move(selector), extendedInfo]() -> plat::Task<std::vector<Wrapper>> {
        const auto devices = co_await plat::devices::Enumeration()->FindAllAsync(
            selector, BluetoothUtils::AdditionalProperties());
        std::vector<Wrapper> wrappers;
        if (!devices) {
            co_return wrappers;
        }
        for (const auto& device : *devices) {
            if (extendedInfo) {
                wrappers.push_back(co_await GetDeviceWithExtendedInfo(device));
            } else {
                wrappers.push_back(std::make_shared<DeviceInfoWrapper>(device));
            }
        }
        co_return wrappers;
    };
    return OnBtThread<std::vector<Wrapper>>(std::move(enumerate));
}

plat::Task<DeviceInfoProvider::Wrapper> DeviceInfoProvider::GetDeviceByIdInternal(std::string deviceId,
                                                                                 bool extendedInfo) const {
    auto lookUp = [deviceId = std::move(deviceId), extendedInfo]() -> plat::Task<Wrapper> {
        try {
            co_return co_await LookUp(deviceId, extendedInfo);
        } catch (...) {
            Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "GetDeviceByIdInternal");
            throw;
        }
    };
    return OnBtThread<Wrapper>(std::move(lookUp));
}

plat::Task<DeviceInfoProvider::Wrapper> DeviceInfoProvider::LookUp(std::string deviceId, bool extendedInfo) {
    std::optional<plat::devices::DeviceInformation> device;
    try {
        device = co_await plat::devices::Enumeration()->CreateFromIdAsync(deviceId, {});
    } catch (const plat::Exception& failure) {
        // The platform's answer for an id it does not know: no device, not an error.
        if (failure.HResult() != plat::devices::kElementNotFound) {
            throw;
        }
    }
    if (!device) {
        co_return nullptr;
    }
    if (extendedInfo) {
        co_return co_await GetDeviceWithExtendedInfo(*device);
    }
    co_return std::make_shared<DeviceInfoWrapper>(*device);
}

plat::Task<DeviceInfoProvider::Wrapper> DeviceInfoProvider::GetDeviceWithExtendedInfo(
    plat::devices::DeviceInformation device) {
    std::vector<std::string> uuids;
    try {
        if (const auto* protocol = device.Properties().FindAs<plat::Guid>(BluetoothUtils::AepProtocolIdProp)) {
            const auto protocolId = *protocol;
            Logger::Log(fmt::format("protocol={0}", protocolId.ToString()), "GetDeviceWithExtendedInfo");
            if (protocolId == BleProtocolId) {
                uuids = co_await GetBleDeviceServices(device.Id());
            }
        }
    } catch (...) {
        // The LE part falls back to the plain record; the read logged its own failure.
        uuids.clear();
    }
    co_return std::make_shared<DeviceInfoWrapper>(device, std::move(uuids));
}

plat::Task<std::vector<std::string>> DeviceInfoProvider::GetBleDeviceServices(std::string id) {
    auto read = [id = std::move(id)]() -> plat::Task<std::vector<std::string>> {
        try {
            co_return co_await ReadBleDeviceServices(id);
        } catch (...) {
            Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                        "GetBleDeviceServices");
            throw;
        }
    };
    return OnBtThread<std::vector<std::string>>(std::move(read));
}

plat::Task<std::vector<std::string>> DeviceInfoProvider::ReadBleDeviceServices(std::string id) {
    Logger::LogPrivate("id=" + id, "GetBleDeviceServices");
    auto device = co_await plat::bluetooth::Platform()->BluetoothLEDeviceFromIdAsync(id);
    const LeDeviceGuard le{std::move(device)};
    if (!le.device) {
        throw plat::NullReferenceException("no Bluetooth LE device has this id");
    }
    const auto result = co_await le.device->GetGattServicesAsync(plat::bluetooth::BluetoothCacheMode::Cached);
    std::vector<std::string> uuids;
    if (!result) {
        co_return uuids;
    }
    const bool success = result->Status == plat::bluetooth::GattCommunicationStatus::Success;
    for (const auto& service : result->Services) {
        if (!service) {
            continue;
        }
        if (success) {
            auto uuid = service->Uuid().ToString();
            Logger::LogPrivate("id=" + id + ", service=" + uuid, "GetBleDeviceServices");
            uuids.push_back(std::move(uuid));
        }
        service->Dispose();
    }
    co_return uuids;
}

}  // namespace LinkdeckBtPwa::WebObjects
