/*
 * Turns registry calls into typed reads, key handles and change notifications over an IRegistry.
 * Status codes from opening and arming go back to the caller, while failed reads become nullopt.
 * Stored bytes are decoded without looking at the value's type, so one value can be read both as
 * text and as a number.
 */
#include "Utils/Registry/RegistryProvider.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "Common/Logging/Logger.h"

namespace Utils::Registry {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// The text up to the first NUL character, or all of it.
[[nodiscard]] std::string UpToFirstNul(const std::vector<std::uint8_t>& bytes,
                                       std::size_t returned) {
    // Rounds down to whole two-byte units: with 3 bytes, 3 & ~1 is 2, and the last byte is
    // dropped.
    std::size_t end = std::min(returned, bytes.size()) & ~std::size_t{1};
    for (std::size_t k = 0; k + 1 < end; k += 2) {
        // Only an aligned pair of zeros ends the text. In 61 00 00 01 the zeros at offsets 1 and 2
        // belong to two different characters.
        if (bytes[k] == 0 && bytes[k + 1] == 0) {
            end = k;
            break;
        }
    }
    return plat::registry::DecodeUtf16Le(std::span(bytes.data(), end));
}

}  // namespace

RegistryProvider::RegistryProvider(std::shared_ptr<plat::registry::IRegistry> registry)
    : registry_(std::move(registry)) {
    if (!registry_) {
        throw plat::ArgumentNullException("registry");
    }
}

std::int32_t RegistryProvider::OpenKey(Hive hive, std::string_view subKey, bool forNotify,
                                       KeyHandle& hKey) {
    if (!plat::registry::IsKnownHive(hive)) {
        Logger::Log(level_enum::err, fmt::format("got unsupported hive value: {0}",
                                                 static_cast<std::int32_t>(hive)));
        hKey = 0;
        return kUnsupportedHive;
    }
    return registry_->OpenKey(hive, subKey, forNotify ? kNotifyAccess : kReadAccess, hKey);
}

std::optional<std::string> RegistryProvider::ReadValueString(KeyHandle hKey,
                                                             std::string_view valueName) {
    plat::registry::ValueType type{};
    std::uint32_t size = 0;
    // With no buffer the call only reports the size; the second call below fills a buffer of that
    // size and updates size to the bytes returned.
    const std::int32_t code = registry_->QueryValue(hKey, valueName, &type, nullptr, &size);
    if (code != 0) {
        Logger::Log(level_enum::warn,
                    fmt::format("got value {0} while trying to open key {1}", code, valueName));
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(size);
    if (registry_->QueryValue(hKey, valueName, &type, buffer.data(), &size) != 0) {
        return std::nullopt;
    }
    return UpToFirstNul(buffer, size);
}

std::optional<std::int32_t> RegistryProvider::ReadValueInt(KeyHandle hKey,
                                                           std::string_view valueName) {
    // Zeroed: a value shorter than four bytes is read successfully and fills only its part.
    std::uint8_t bytes[4] = {};
    plat::registry::ValueType type{};
    std::uint32_t size = sizeof bytes;
    const std::int32_t code = registry_->QueryValue(hKey, valueName, &type, bytes, &size);
    if (code != 0) {
        Logger::Log(level_enum::warn,
                    fmt::format("got value {0} while trying to open key {1}", code, valueName));
        return std::nullopt;
    }
    // Little-endian: 05 00 00 00 gives 5. The top byte is widened to unsigned first, as 0xFF << 24
    // does not fit in an int.
    const std::uint32_t bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                               (static_cast<std::uint32_t>(bytes[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

std::int32_t RegistryProvider::ListenForNextChange(KeyHandle hKey, const ChangeSignal& signal) {
    // The true asks for changes in the subtree as well as in the key itself.
    return registry_->NotifyChangeKeyValue(hKey, true, kListenFilter, signal);
}

void RegistryProvider::CloseKey(KeyHandle hKey) {
    (void)registry_->CloseKey(hKey);
}

}  // namespace Utils::Registry
