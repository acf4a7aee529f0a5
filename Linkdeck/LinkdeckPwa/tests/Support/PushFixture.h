#pragma once

// A fresh push context per test: in-memory channels on a manual clock, the store in a
// temporary folder, sealed by an in-memory data protection. `PushEnvironment` is the same for
// fixtures that derive from another test class (the script engine's).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/Encryption/Encryption.h"
#include "LinkdeckPwa/AlternatePushChannel/ECKeyHelper.h"
#include "LinkdeckPwa/AlternatePushChannel/PushContext.h"
#include "LinkdeckPwa/AlternatePushChannel/PushManager.h"
#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionStorage.h"
#include "Support/TempFolder.h"
#include "plat/Clock.h"
#include "plat/notifications/InMemoryPushNotificationChannelManager.h"
#include "plat/security/InMemoryDataProtection.h"

namespace LinkdeckPwa::Testing {

template <typename T>
T Await(const plat::Task<T>& task) {
    if (!task.WaitFor(std::chrono::seconds(30))) {
        throw std::runtime_error("the operation did not complete in time");
    }
    return task.Get();
}

class PushEnvironment {
public:
    using PushContext = AlternatePushChannel::Library::PushContext;
    using PushManager = AlternatePushChannel::Library::PushManager;
    using Storage = AlternatePushChannel::Library::PushSubscriptionStorage;

    PushEnvironment() { Restart(); }

    // A new context over the same folder, channels and data protection: what the next start
    // of the process sees.
    void Restart(Brindlewave::Utils::Persistence::StoreFile::ContentWriter writer = {}) {
        scope_.reset();
        scope_.emplace(std::make_shared<PushContext>(channels_, folder_.Path(), encryption_,
                                                     std::move(writer)));
    }

    [[nodiscard]] std::filesystem::path StorePath() const {
        return folder_.Path() / PushContext::kStoreFileName;
    }

    [[nodiscard]] std::string FileBytes() const {
        std::ifstream file(StorePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The file unsealed and parsed, member order kept.
    [[nodiscard]] nlohmann::ordered_json FileJson() const {
        return nlohmann::ordered_json::parse(Await(encryption_->Decrypt(FileBytes())));
    }

    // A sender key as subscribe takes it (Base64url of a P-256 point).
    [[nodiscard]] static std::string NewServerKey() {
        using AlternatePushChannel::Library::ECKeyHelper;
        return PushManager::Uint8ArrayToB64String(
            ECKeyHelper::PublicPoint(*ECKeyHelper::GenerateKey()));
    }

    [[nodiscard]] std::shared_ptr<Storage> Store() const { return Await(Storage::GetAsync()); }

    TempFolder folder_;
    std::shared_ptr<plat::ManualClock> clock_ =
        std::make_shared<plat::ManualClock>(plat::WallTime{} + std::chrono::hours(24 * 365 * 54));
    std::shared_ptr<plat::notifications::InMemoryPushNotificationChannelManager> channels_ =
        std::make_shared<plat::notifications::InMemoryPushNotificationChannelManager>(clock_);
    std::shared_ptr<plat::security::InMemoryDataProtection> protection_ =
        std::make_shared<plat::security::InMemoryDataProtection>();
    std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption_ =
        std::make_shared<Brindlewave::Encryption::Encryption>(protection_);
    std::optional<AlternatePushChannel::Library::ScopedPushContext> scope_;
};

class PushFixture : public ::testing::Test, public PushEnvironment {};

}  // namespace LinkdeckPwa::Testing
