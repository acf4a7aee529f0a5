#pragma once

// The registry as the components see it: five hives of keys, each key a set of typed values
// and sub-keys, reached through Win32-shaped calls that return the platform's error codes.
//
// Paths are "\"-separated key names below a hive root ("" is the root). Key and value names
// compare without regard to ASCII case; a key keeps the spelling it was created with.
//
// Every call of IRegistry is safe from any thread at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Task.h"
#include "plat/TaskCompletionSource.h"

namespace plat::registry {

// The predefined roots, with the values the components pass around.
enum class Hive : std::int32_t {
    ClassesRoot = 0,
    CurrentUser = 1,
    LocalMachine = 2,
    Users = 3,
    CurrentConfig = 4,
};
inline constexpr std::size_t kHiveCount = 5;

// "LocalMachine", ...; a value outside the enumeration gives its number ("7").
[[nodiscard]] std::string ToString(Hive hive);
[[nodiscard]] bool IsKnownHive(Hive hive) noexcept;

// The platform's error codes of the registry calls.
namespace ErrorCodes {
inline constexpr std::int32_t Success = 0;
inline constexpr std::int32_t FileNotFound = 2;
inline constexpr std::int32_t AccessDenied = 5;
inline constexpr std::int32_t InvalidHandle = 6;
inline constexpr std::int32_t InvalidParameter = 87;
inline constexpr std::int32_t MoreData = 234;
}  // namespace ErrorCodes

// Access rights of OpenKey.
namespace Access {
inline constexpr std::uint32_t QueryValue = 0x1;
inline constexpr std::uint32_t Notify = 0x10;
inline constexpr std::uint32_t StandardRightsRead = 0x20000;
}  // namespace Access

// What a change notification watches.
namespace NotifyFilter {
inline constexpr std::uint32_t Name = 0x1;  // a sub-key added or deleted
inline constexpr std::uint32_t Attributes = 0x2;
inline constexpr std::uint32_t LastSet = 0x4;  // a value set or deleted
inline constexpr std::uint32_t Security = 0x8;
inline constexpr std::uint32_t All = 0xF;
}  // namespace NotifyFilter

enum class ValueType : std::uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    Qword = 11,
};

// A value as the registry stores it: its type and its bytes, exactly as QueryValue delivers
// them (strings as UTF-16LE with their terminating NUL, numbers little-endian).
struct RegistryValue {
    ValueType type = ValueType::None;
    std::vector<std::uint8_t> data;

    [[nodiscard]] static RegistryValue String(std::string_view utf8);
    [[nodiscard]] static RegistryValue ExpandString(std::string_view utf8);
    [[nodiscard]] static RegistryValue Dword(std::uint32_t value);
    [[nodiscard]] static RegistryValue Qword(std::uint64_t value);
    [[nodiscard]] static RegistryValue Binary(std::vector<std::uint8_t> bytes);

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// UTF-8 to UTF-16LE without a terminator; a broken UTF-8 sequence becomes U+FFFD.
[[nodiscard]] std::vector<std::uint8_t> EncodeUtf16Le(std::string_view utf8);
// UTF-16LE to UTF-8 over all of `bytes` (NUL characters included); an odd last byte is
// dropped and an unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string DecodeUtf16Le(std::span<const std::uint8_t> bytes);

// An open key; 0 is never a valid handle.
using KeyHandle = std::uintptr_t;

// A one-shot notification, the stand-in for the event object a change notification signals.
// Copies share one signal. `Changed()` completes true at the first change the registry
// reports, or false when the registry lets it go without a change (its key handle was closed,
// or the registry was destroyed). Continuations never run inside the call that completes the
// signal: they are posted to their context, or to the thread pool.
class ChangeSignal {
public:
    ChangeSignal() : completion_(TaskCreationOptions::RunContinuationsAsynchronously) {}

    [[nodiscard]] Task<bool> Changed() const { return completion_.GetTask(); }
    [[nodiscard]] bool IsSet() const { return completion_.GetTask().IsCompleted(); }

    // Registry side: complete with a change, or without one. Later calls do nothing.
    void Set() const { (void)completion_.TrySetResult(true); }
    void Abandon() const { (void)completion_.TrySetResult(false); }

    friend bool operator==(const ChangeSignal& a, const ChangeSignal& b) {
        return a.Changed() == b.Changed();
    }

private:
    TaskCompletionSource<bool> completion_;
};

class IRegistry {
public:
    IRegistry() = default;
    IRegistry(const IRegistry&) = delete;
    IRegistry& operator=(const IRegistry&) = delete;
    virtual ~IRegistry() = default;

    // Opens the key at `path` below `hive` with the given access rights. Success gives a new
    // handle in `key` (0 on any failure). A missing key, or a path with an empty component,
    // is FileNotFound; a hive outside the enumeration InvalidHandle.
    [[nodiscard]] virtual std::int32_t OpenKey(Hive hive, std::string_view path,
                                               std::uint32_t access, KeyHandle& key) = 0;

    // Reads the value `name` ("" is the key's default value) of an open key.
    // - `size` is required: on entry the buffer's size in bytes, on return the value's size.
    // - No buffer: only the size (and type) is returned.
    // - A buffer smaller than the value: MoreData, nothing copied.
    // - `type` may be null.
    // Codes: FileNotFound (no such value, or the key was deleted), InvalidHandle,
    // AccessDenied (handle opened without QueryValue), InvalidParameter (no `size`).
    [[nodiscard]] virtual std::int32_t QueryValue(KeyHandle key, std::string_view name,
                                                  ValueType* type, std::uint8_t* buffer,
                                                  std::uint32_t* size) = 0;

    // Arms `signal` for the next change of the key (with `subtree`, also of anything below
    // it) that `filter` selects; the key's deletion always counts. The signal is set once,
    // then forgotten. Closing the handle, or destroying the registry, abandons it.
    // Codes: InvalidHandle, AccessDenied (handle opened without Notify).
    [[nodiscard]] virtual std::int32_t NotifyChangeKeyValue(KeyHandle key, bool subtree,
                                                            std::uint32_t filter,
                                                            ChangeSignal signal) = 0;

    // Closes the handle. Code InvalidHandle when it is not open.
    virtual std::int32_t CloseKey(KeyHandle key) = 0;
};

}  // namespace plat::registry
