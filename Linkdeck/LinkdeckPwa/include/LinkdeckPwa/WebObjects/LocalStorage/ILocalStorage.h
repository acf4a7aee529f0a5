#pragma once

// The script's key-value local storage (the web platform's localStorage). Two stores implement
// it: the JSON-file one, and the older one over the app's settings that installations keep
// while they still hold its items.
//
// Values are texts; a missing key, an item stored as null and an item whose value is
// NullRepresentation all read as NullRepresentation, and HasKey is false for all three.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Common/Cipher/ICipher.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::LocalStorage {

inline constexpr const char* NullRepresentation = "ThisValueIsMeantToRepresentNull";

class ILocalStorage {
public:
    virtual ~ILocalStorage() = default;

    // The cipher that seals what the store keeps; null leaves the store without one, and
    // every operation that needs it then fails.
    virtual void SetCipher(std::shared_ptr<Brindlewave::Cipher::ICipher> cipher) = 0;
    [[nodiscard]] virtual std::string GetItem(const std::string& key) = 0;
    virtual void SetItem(const std::string& key, const std::optional<std::string>& value) = 0;
    virtual void RemoveItem(const std::string& key) = 0;
    [[nodiscard]] virtual std::string KeyAt(std::int32_t index) = 0;
    virtual void Clear() = 0;
    [[nodiscard]] virtual bool HasKey(const std::string& key) = 0;
    [[nodiscard]] virtual std::int64_t GetLength() = 0;
    [[nodiscard]] virtual plat::Task<void> Init() = 0;
    [[nodiscard]] virtual plat::Task<void> Fini() = 0;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
