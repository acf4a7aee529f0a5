#include "LinkdeckPwa/WebObjects/Crypto/KeyStore.h"

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/appmodel/AppDataPaths.h"

namespace LinkdeckPwa::WebObjects::Crypto {

using Brindlewave::Encryption::Encryption;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using Brindlewave::Utils::Persistence::StoreFile;

namespace {

[[nodiscard]] std::string MessageOf(const std::exception& e) {
    const auto* platform = dynamic_cast<const plat::Exception*>(&e);
    return platform != nullptr ? platform->Message() : e.what();
}

void RequireId(const std::string& keyId) {
    if (keyId.empty()) {
        throw plat::ArgumentNullException("A key id is needed.", "keyId", nullptr);
    }
}

// The stored map: an object of texts, or empty with the failure logged.
[[nodiscard]] plat::Task<nlohmann::ordered_json> Load(std::shared_ptr<const StoreFile> file,
                                                      std::shared_ptr<Encryption> encryption) {
    auto empty = nlohmann::ordered_json::object();
    std::optional<std::string> text;
    try {
        text = file->ReadText();
    } catch (const std::exception& e) {
        Logger::Log(level_enum::err, "Unable to read file: " + MessageOf(e), "Load");
        co_return empty;
    }
    if (!text) {
        co_return empty;
    }
    try {
        auto decrypting = encryption->Decrypt(std::move(*text));
        auto json = nlohmann::ordered_json::parse(co_await decrypting);
        if (!json.is_object()) {
            throw plat::FormatException("The key store holds no object.");
        }
        for (const auto& [id, value] : json.items()) {
            if (!value.is_string()) {
                throw plat::FormatException("The key store holds an entry that is no text.");
            }
        }
        co_return json;
    } catch (const std::exception& e) {
        Logger::Log(level_enum::err, "Unable to parse file: " + MessageOf(e), "Load");
    }
    co_return empty;
}

}  // namespace

std::string SecretKey::ToJson() const {
    nlohmann::ordered_json json;
    json["key"] = key;
    json["expiry"] = expiry;
    return json.dump();
}

SecretKey SecretKey::FromJson(const std::string& text) {
    const auto json = nlohmann::json::parse(text);
    return {json.value("key", ""), json.value("expiry", "")};
}

KeyStore::KeyStore() : KeyStore(plat::appmodel::AppDataPaths::LocalFolder() / kFileName) {}

KeyStore::KeyStore(std::filesystem::path file, StoreFile::ContentWriter writer)
    : file_(std::make_shared<StoreFile>(std::move(file), std::move(writer))) {}

void KeyStore::Init(std::shared_ptr<Encryption> encryption) {
    const std::lock_guard lock(mutex_);
    if (loadTask_) {
        // The dictionary asks on every Provide; a reload would drop keys not yet written.
        Logger::Log("already loading or loaded");
        return;
    }
    encryption_ = encryption ? std::move(encryption) : std::make_shared<Encryption>();
    // The whole load, its last step included, runs on the pool: awaited on the caller's
    // thread it would resume there, and the operations that wait for it block that thread.
    auto load = [weak = weak_from_this(), file = file_,
                 protection = encryption_]() -> plat::Task<void> {
        Logger::Log("starting to load", "Init");
        auto map = co_await Load(file, protection);
        if (const auto self = weak.lock()) {
            const std::lock_guard lock(self->mutex_);
            self->map_ = std::move(map);
        }
        Logger::Log("finished loading", "Init");
    };
    loadTask_ = plat::Run(std::move(load));
}

void KeyStore::WaitForLoad() {
    std::optional<plat::Task<void>> load;
    {
        const std::lock_guard lock(mutex_);
        load = loadTask_;
    }
    if (!load) {
        throw plat::InvalidOperationException("The key store is not initialized.");
    }
    Logger::Log("waiting for load");
    load->Wait();
    Logger::Log("finished waiting for load");
}

std::optional<SecretKey> KeyStore::Find(const std::string& keyId) {
    RequireId(keyId);
    WaitForLoad();
    std::optional<std::string> entry;
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = map_.find(keyId); found != map_.end()) {
            entry = found->get<std::string>();
        }
    }
    Logger::Log("keyId=" + keyId + ", exists=" + (entry ? "true" : "false"), "Find");
    if (!entry) {
        return std::nullopt;
    }
    return SecretKey::FromJson(*entry);
}

std::string KeyStore::GetKeyExpiry(const std::string& keyId) {
    const auto found = Find(keyId);
    return found ? found->expiry : std::string();
}

std::string KeyStore::GetKey(const std::string& keyId) {
    const auto found = Find(keyId);
    return found ? found->key : std::string();
}

plat::Task<void> KeyStore::SetKey(std::string keyId, std::string key, std::string expiry) {
    Logger::Log("keyId=" + keyId, "SetKey");
    RequireId(keyId);
    WaitForLoad();
    std::string json;
    {
        const std::lock_guard lock(mutex_);
        if (map_.contains(keyId)) {
            throw plat::InvalidOperationException("A key is already stored under " + keyId + ".");
        }
        map_[keyId] = SecretKey{std::move(key), std::move(expiry)}.ToJson();
        json = map_.dump(2);
    }
    auto persisting = Persist(std::move(json));
    co_await persisting;
}

plat::Task<void> KeyStore::RemoveKey(std::string keyId) {
    Logger::Log("keyId=" + keyId, "RemoveKey");
    RequireId(keyId);
    WaitForLoad();
    std::optional<std::string> json;
    {
        const std::lock_guard lock(mutex_);
        if (map_.erase(keyId) > 0) {
            json = map_.dump(2);
        }
    }
    if (json) {
        auto persisting = Persist(std::move(*json));
        co_await persisting;
    }
}

plat::Task<void> KeyStore::Persist(std::string json) {
    std::shared_ptr<Encryption> encryption;
    {
        const std::lock_guard lock(mutex_);
        encryption = encryption_;
    }
    auto file = file_;
    auto write = [encryption, file, json = std::move(json)]() -> plat::Task<void> {
        try {
            auto sealing = encryption->Encrypt(json);
            auto sealed = co_await sealing;
            auto replace = [file, sealed = std::move(sealed)] { file->ReplaceText(sealed); };
            co_await plat::Run(replace);
        } catch (const std::exception& e) {
            Logger::Log(level_enum::err, "Unable to write file: " + MessageOf(e), "InitiatePersist");
        }
    };
    return persistMutex_.InvokeTaskLocked(std::move(write), "InitiatePersist");
}

}  // namespace LinkdeckPwa::WebObjects::Crypto
