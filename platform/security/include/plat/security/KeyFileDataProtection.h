#pragma once

// The Linux data protection: AES-256-GCM under the user's key file (DataProtectionKeyFile).
// Only the same user on the same machine gets a blob back: another user has another key file,
// which the first cannot read.
//
// The key is read (or made) once, on the first operation, on the thread pool, and wiped when
// the object goes. All work runs on the thread pool.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "plat/security/DataProtection.h"
#include "plat/security/SecretKey.h"

namespace plat::security {

class KeyFileDataProtection final : public IDataProtection,
                                    public std::enable_shared_from_this<KeyFileDataProtection> {
public:
    // Over the app's data folder (plat::appmodel::AppDataPaths::Root(), read at first use).
    [[nodiscard]] static std::shared_ptr<KeyFileDataProtection> ForCurrentUser();
    // Over a data folder of the caller's choice (tests).
    [[nodiscard]] static std::shared_ptr<KeyFileDataProtection> InDataDir(
        std::filesystem::path dataDir);

    [[nodiscard]] Task<Bytes> ProtectAsync(std::string descriptor, Bytes data) override;
    [[nodiscard]] Task<Bytes> UnprotectAsync(Bytes blob) override;

private:
    explicit KeyFileDataProtection(std::optional<std::filesystem::path> dataDir);

    // Loads the key on first use; a failed load is tried again by the next operation.
    [[nodiscard]] std::shared_ptr<const SecretKey> Key();

    const std::optional<std::filesystem::path> dataDir_;
    std::mutex keyMutex_;
    std::shared_ptr<const SecretKey> key_;
};

}  // namespace plat::security
