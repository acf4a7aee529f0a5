#pragma once

// Symmetric keys that script received from its servers, by id, kept in "keystore.dat" in the
// app's local folder. The file is the Base64 text of the data protection's blob
// (Encryption::Encrypt) of an indented JSON object: id -> the JSON text of a SecretKey. It is
// rewritten whole, through the atomic writer, after each change.
//
// Init starts the one load on the thread pool; every other operation first waits for it,
// blocking (the load never needs the waiting thread). A file that cannot be read, unsealed or
// parsed loads as an empty store, and the next change overwrites it. Writes run under one
// async lock in call order, each writing the snapshot taken at its change; a failed write is
// logged and the change stays in memory.
//
// Logs ids, never keys. Threads: any; the map sits under a mutex. Owned by a shared_ptr: the
// load finds the store through it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/Encryption/Encryption.h"
#include "Common/Tasks/AsyncLock.h"
#include "Utils/Persistence/StoreFile.h"
#include "plat/Task.h"

namespace LinkdeckPwa::WebObjects::Crypto {

// One stored key: the key bytes as the Base64 text script gave, and its opaque expiry.
struct SecretKey {
    std::string key;
    std::string expiry;

    [[nodiscard]] std::string ToJson() const;
    [[nodiscard]] static SecretKey FromJson(const std::string& text);
};

class KeyStore : public std::enable_shared_from_this<KeyStore> {
public:
    static constexpr const char* kFileName = "keystore.dat";

    KeyStore();
    // `writer` replaces the plain file write (tests inject failures with it).
    explicit KeyStore(std::filesystem::path file,
                      Brindlewave::Utils::Persistence::StoreFile::ContentWriter writer = {});

    // Keeps `encryption` (null: the process's data protection) and starts the load; a later
    // call keeps what was loaded and stored since.
    void Init(std::shared_ptr<Brindlewave::Encryption::Encryption> encryption);

    // "" when no key is stored under the id. An empty id is an ArgumentException. Before Init:
    // InvalidOperationException.
    [[nodiscard]] std::string GetKeyExpiry(const std::string& keyId);
    [[nodiscard]] std::string GetKey(const std::string& keyId);
    // Removes and persists; nothing when absent.
    [[nodiscard]] plat::Task<void> RemoveKey(std::string keyId);
    // Adds and persists; an id already present is an InvalidOperationException.
    [[nodiscard]] plat::Task<void> SetKey(std::string keyId, std::string key, std::string expiry);

private:
    void WaitForLoad();
    [[nodiscard]] std::optional<SecretKey> Find(const std::string& keyId);
    [[nodiscard]] plat::Task<void> Persist(std::string json);

    const std::shared_ptr<const Brindlewave::Utils::Persistence::StoreFile> file_;
    Brindlewave::Tasks::AsyncLock persistMutex_;
    std::mutex mutex_;
    std::shared_ptr<Brindlewave::Encryption::Encryption> encryption_;
    std::optional<plat::Task<void>> loadTask_;
    nlohmann::ordered_json map_ = nlohmann::ordered_json::object();
};

}  // namespace LinkdeckPwa::WebObjects::Crypto
