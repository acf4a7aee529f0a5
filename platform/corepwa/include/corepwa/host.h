#pragma once

// Roles the program plays for the core, registered with libcore_pwa.so beside the entry points.
//
// The HID device role is the PC's end of a Bluetooth HID link: the core's HID input client
// opens the link to the phone through it and hands it the input reports it packs. The app's
// HID device client registers as this role; tests register a recorder (testing.h). Without a
// registered role the HID input client cannot connect.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "corepwa/core_abi.h"

namespace plat::corepwa::host {

class IHidDevice {
public:
    IHidDevice() = default;
    IHidDevice(const IHidDevice&) = delete;
    IHidDevice& operator=(const IHidDevice&) = delete;
    virtual ~IHidDevice() = default;

    // Opens the link to the host at `address` ("AA:BB:CC:DD:EE:FF"); 0 once it is open, any
    // other value when it failed. Called on the client's worker, never on the core's thread.
    virtual std::int32_t Connect(const std::string& address) = 0;
    // One input report, its report ID first; on the client's worker, in the order packed.
    virtual void SendReport(std::span<const std::uint8_t> report) = 0;
    // Closes the link; harmless when it is already closed.
    virtual void Disconnect() = 0;
    // `handler` runs, on any thread, when the link goes away without a Disconnect; it replaces
    // the previous one (empty for none).
    virtual void OnDisconnected(std::function<void()> handler) = 0;
};

// Registers `device` as the HID device role (null withdraws it). A client connecting later
// takes the role registered at that time and keeps it until its link closes.
CORE_API void RegisterHidDevice(std::shared_ptr<IHidDevice> device);
// The role registered now, null for none.
CORE_API std::shared_ptr<IHidDevice> RegisteredHidDevice();

}  // namespace plat::corepwa::host
