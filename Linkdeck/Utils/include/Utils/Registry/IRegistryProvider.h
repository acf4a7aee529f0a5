#pragma once

// The thin layer over the registry calls that RegistryHelper builds on. Stateless, safe from
// any thread; results are the registry's error codes (0 for success).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plat/registry/Registry.h"

namespace Utils::Registry {

using Hive = plat::registry::Hive;
using KeyHandle = plat::registry::KeyHandle;
using ChangeSignal = plat::registry::ChangeSignal;

class IRegistryProvider {
public:
    IRegistryProvider() = default;
    IRegistryProvider(const IRegistryProvider&) = delete;
    IRegistryProvider& operator=(const IRegistryProvider&) = delete;
    virtual ~IRegistryProvider() = default;

    // Opens `subKey` below `hive`: for reading only, or (`forNotify`) also for change
    // notifications. `hKey` is 0 unless the result is 0. A hive outside the enumeration is
    // not passed on: the result is -1.
    [[nodiscard]] virtual std::int32_t OpenKey(Hive hive, std::string_view subKey, bool forNotify,
                                               KeyHandle& hKey) = 0;
    // The value as UTF-8 text, or nullopt when it cannot be read.
    [[nodiscard]] virtual std::optional<std::string> ReadValueString(
        KeyHandle hKey, std::string_view valueName) = 0;
    // The value's first four bytes as a little-endian integer (a shorter value is padded with
    // zeros), or nullopt when it cannot be read or is longer than four bytes.
    [[nodiscard]] virtual std::optional<std::int32_t> ReadValueInt(KeyHandle hKey,
                                                                   std::string_view valueName) = 0;
    // Arms `signal` for the next change of the key or of anything below it.
    [[nodiscard]] virtual std::int32_t ListenForNextChange(KeyHandle hKey,
                                                           const ChangeSignal& signal) = 0;
    virtual void CloseKey(KeyHandle hKey) = 0;
};

}  // namespace Utils::Registry
