#pragma once

// Typed reads of registry values, and a one-shot notification when a key changes (watching
// its parent while the key does not exist yet). Every registry failure comes back as an empty
// value or false, with a log line; nothing is thrown.
//
// Reads run on the caller's thread. A listener holds no thread while it waits: it awaits the
// registry's signal, and its callback runs on a thread-pool thread (callers that touch UI or
// script objects move to their own thread first). A listener holds the provider weakly, so
// the registry going away ends it (the task completes false, no callback) instead of keeping
// the registry alive.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Utils/Registry/IRegistryProvider.h"
#include "plat/Task.h"

namespace Utils::Registry {

class RegistryHelper {
public:
    // Throws ArgumentNullException for a null provider.
    explicit RegistryHelper(std::shared_ptr<IRegistryProvider> provider);

    [[nodiscard]] std::optional<std::int32_t> ReadInt(Hive hive, std::string_view keyPath,
                                                      std::string_view valueName) const;
    [[nodiscard]] std::optional<std::string> ReadString(Hive hive, std::string_view keyPath,
                                                        std::string_view valueName) const;

    // Reads a text or a 32-bit integer value; the key is closed again.
    template <typename T>
    requires std::same_as<T, std::string> || std::same_as<T, std::int32_t>
    [[nodiscard]] std::optional<T> ReadValue(Hive hive, std::string_view keyPath,
                                             std::string_view valueName) const {
        Read read = ReadAs(std::same_as<T, std::string> ? Kind::String : Kind::Int32, hive, keyPath,
                           valueName);
        if constexpr (std::same_as<T, std::string>) {
            return std::move(read.text);
        } else {
            return read.number;
        }
    }

    // Watches `parentPath` + "\" + `keyToWatch` (or, while that key does not exist, its
    // parent) and calls `callback` once, at the first change of the key or below it. The
    // task completes true once a change was seen and handled, false when no watch could be
    // set up or the registry went away first. A parent change that does not create the key
    // re-arms the parent watch in the background and completes the task true without a call;
    // the later creation calls back once.
    [[nodiscard]] plat::Task<bool> StartListening(Hive hive, std::string parentPath,
                                                  std::string keyToWatch,
                                                  std::function<void()> callback) const;
    [[nodiscard]] plat::Task<bool> StartListening(Hive hive, std::string parentPath,
                                                  std::string keyToWatch,
                                                  std::function<void()> callback,
                                                  bool shouldWatchFullPath) const;

private:
    enum class Kind { String, Int32 };
    struct Read {
        std::optional<std::string> text;
        std::optional<std::int32_t> number;
    };
    [[nodiscard]] Read ReadAs(Kind kind, Hive hive, std::string_view keyPath,
                              std::string_view valueName) const;

    std::shared_ptr<IRegistryProvider> _provider;
};

}  // namespace Utils::Registry
