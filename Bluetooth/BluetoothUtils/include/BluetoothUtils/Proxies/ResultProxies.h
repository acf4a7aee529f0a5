/*
 * Wraps a finished RFCOMM or GATT service query behind an interface, so that callers depend on the
 * abstract type while the platform's result stays reachable through Result(). A wrapper's only
 * state is a shared pointer to that result, set at construction and never reseated. The accessors
 * read through it on each call, keep no copy and take no lock. They do not test the pointer, so
 * they rely on FromResult never wrapping a null.
 */
#pragma once

// The results of the two service queries, as the proxies hand them out. Made only through
// FromResult, which gives null for a null result. Each forwards to the platform's result.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "plat/bluetooth/BluetoothDevice.h"

namespace Brindlewave::Bluetooth::Proxies {

class IRfcommDeviceServicesResultProxy {
public:
    virtual ~IRfcommDeviceServicesResultProxy() = default;
    [[nodiscard]] virtual std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> Result()
        const = 0;
    // None when the result has no list at all (treated like an empty one).
    [[nodiscard]] virtual std::optional<
        std::vector<std::shared_ptr<plat::bluetooth::IRfcommDeviceService>>>
    Services() const = 0;
    [[nodiscard]] virtual plat::bluetooth::BluetoothError Error() const = 0;
};

class IGattDeviceServicesResultProxy {
public:
    virtual ~IGattDeviceServicesResultProxy() = default;
    [[nodiscard]] virtual std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> Result()
        const = 0;
    // Optional, so that "no error code" stays distinct from a code of 0.
    [[nodiscard]] virtual std::optional<std::uint8_t> ProtocolError() const = 0;
    [[nodiscard]] virtual std::optional<
        std::vector<std::shared_ptr<plat::bluetooth::IGattDeviceService>>>
    Services() const = 0;
    [[nodiscard]] virtual plat::bluetooth::GattCommunicationStatus Status() const = 0;
};

class RfcommDeviceServicesResultProxy final : public IRfcommDeviceServicesResultProxy {
public:
    // The way in from a platform result; callers must test the returned pointer before using it,
    // since a null result yields no wrapper.
    [[nodiscard]] static std::shared_ptr<RfcommDeviceServicesResultProxy> FromResult(
        std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> result);

    [[nodiscard]] std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> Result()
        const override {
        return _result;
    }
    // Returns the list by value: adding or removing entries leaves the platform's result
    // untouched, but the service objects themselves are shared with it.
    [[nodiscard]] std::optional<std::vector<std::shared_ptr<plat::bluetooth::IRfcommDeviceService>>>
    Services() const override {
        return _result->Services;
    }
    [[nodiscard]] plat::bluetooth::BluetoothError Error() const override { return _result->Error; }

private:
    // Private, so std::make_shared cannot reach it from outside; creation has to happen inside a
    // member, which keeps the null check in one place.
    explicit RfcommDeviceServicesResultProxy(
        std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> result)
        : _result(std::move(result)) {}
    const std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult> _result;
};

class GattDeviceServicesResultProxy final : public IGattDeviceServicesResultProxy {
public:
    [[nodiscard]] static std::shared_ptr<GattDeviceServicesResultProxy> FromResult(
        std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> result);

    [[nodiscard]] std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> Result()
        const override {
        return _result;
    }
    [[nodiscard]] std::optional<std::uint8_t> ProtocolError() const override {
        return _result->ProtocolError;
    }
    // As with RFCOMM, the vector is the caller's own copy while its elements are shared; an empty
    // optional must be checked before iterating.
    [[nodiscard]] std::optional<std::vector<std::shared_ptr<plat::bluetooth::IGattDeviceService>>>
    Services() const override {
        return _result->Services;
    }
    [[nodiscard]] plat::bluetooth::GattCommunicationStatus Status() const override {
        return _result->Status;
    }

private:
    explicit GattDeviceServicesResultProxy(
        std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> result)
        : _result(std::move(result)) {}
    // The const fixes the pointer, not the result behind it, which Result() hands out as mutable
    // and which lives as long as any holder.
    const std::shared_ptr<plat::bluetooth::GattDeviceServicesResult> _result;
};

}  // namespace Brindlewave::Bluetooth::Proxies
