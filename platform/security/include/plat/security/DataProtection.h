#pragma once

// Data protection: sealing bytes so that only the same user on the same machine gets them back.
//
// A protected blob names the descriptor it was made under, so unprotecting needs none. Only
// the current user's local scope, "LOCAL=user", is supported.
//
// Threads. Both operations may be called from any thread at once; the work runs off the
// caller's thread and the caller's await resumes on its own context.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plat/Task.h"

namespace plat::security {

using Bytes = std::vector<std::uint8_t>;

// The current user on the local machine.
inline constexpr std::string_view kLocalUserDescriptor = "LOCAL=user";

// 0x80090005 NTE_BAD_DATA: a blob that is short, of an unknown version, damaged, or sealed by
// someone else.
inline constexpr std::int32_t kBadData = -2146893819;

class IDataProtection {
public:
    virtual ~IDataProtection() = default;

    // Fails with plat::NotSupportedException for any descriptor but kLocalUserDescriptor.
    [[nodiscard]] virtual Task<Bytes> ProtectAsync(std::string descriptor, Bytes data) = 0;
    // Fails with a plat::PlatformException of kBadData for a blob that does not unprotect; no
    // byte of it is returned then.
    [[nodiscard]] virtual Task<Bytes> UnprotectAsync(Bytes blob) = 0;
};

// The process's data protection: a KeyFileDataProtection over the app's data folder, made on
// first use, unless a test installed another.
[[nodiscard]] std::shared_ptr<IDataProtection> DefaultDataProtection();
// Replaces the process's data protection (null: back to the key-file one) and returns the
// previous one.
std::shared_ptr<IDataProtection> SetDefaultDataProtection(std::shared_ptr<IDataProtection> value);

// Installs a data protection as the default for a scope (tests).
class ScopedDefaultDataProtection {
public:
    explicit ScopedDefaultDataProtection(std::shared_ptr<IDataProtection> value)
        : previous_(SetDefaultDataProtection(std::move(value))) {}
    ~ScopedDefaultDataProtection() { SetDefaultDataProtection(std::move(previous_)); }
    ScopedDefaultDataProtection(const ScopedDefaultDataProtection&) = delete;
    ScopedDefaultDataProtection& operator=(const ScopedDefaultDataProtection&) = delete;

private:
    std::shared_ptr<IDataProtection> previous_;
};

}  // namespace plat::security
