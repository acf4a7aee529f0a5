/*
 * Seals and opens data on the thread pool under a key kept in a file, leaving the byte format to
 * ProtectedBlob. Both operations move to a pool thread and then ask Key(), which loads or creates
 * the key on first use. The instance keeps that key from then on and does not read the file again.
 */
#include "plat/security/KeyFileDataProtection.h"

#include <utility>

#include "ProtectedBlob.h"
#include "plat/TaskCombinators.h"
#include "plat/ThreadPool.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/security/DataProtectionKeyFile.h"
#include "plat/security/ThreadCryptoState.h"

namespace plat::security {

std::shared_ptr<KeyFileDataProtection> KeyFileDataProtection::ForCurrentUser() {
    return std::shared_ptr<KeyFileDataProtection>(new KeyFileDataProtection(std::nullopt));
}

std::shared_ptr<KeyFileDataProtection> KeyFileDataProtection::InDataDir(
    std::filesystem::path dataDir) {
    return std::shared_ptr<KeyFileDataProtection>(new KeyFileDataProtection(std::move(dataDir)));
}

KeyFileDataProtection::KeyFileDataProtection(std::optional<std::filesystem::path> dataDir)
    : dataDir_(std::move(dataDir)) {}

std::shared_ptr<const SecretKey> KeyFileDataProtection::Key() {
    std::lock_guard lock(keyMutex_);
    // A load that throws leaves key_ empty, so the next call tries again.
    if (!key_) {
        const auto folder = dataDir_ ? *dataDir_ : appmodel::AppDataPaths::Root();
        key_ = std::make_shared<const SecretKey>(DataProtectionKeyFile::LoadOrCreate(folder));
    }
    return key_;
}

Task<Bytes> KeyFileDataProtection::ProtectAsync(std::string descriptor, Bytes data) {
    // Checked before Key() runs, so a refused descriptor never creates a key file.
    ProtectedBlob::RequireSupported(descriptor);
    // Keeps the object alive while the coroutine waits for its pool thread.
    auto self = shared_from_this();
    co_await SwitchTo(ThreadPool::Default());
    // Declared after the switch, so it is destroyed on the pool thread that ran the cipher.
    const ThreadCryptoStateScope crypto_state;
    co_return ProtectedBlob::Seal(*self->Key(), descriptor, data);
}

Task<Bytes> KeyFileDataProtection::UnprotectAsync(Bytes blob) {
    auto self = shared_from_this();
    co_await SwitchTo(ThreadPool::Default());
    const ThreadCryptoStateScope crypto_state;
    co_return ProtectedBlob::Open(*self->Key(), blob);
}

}  // namespace plat::security
