#pragma once

// What the static push entry points work with: the channel manager, the store's file in the
// app's local cache folder, and the data protection that seals it; plus the answers cached
// for the life of the context (whether alternate-key channels exist, the one store load).
//
// One context is current per process. The first use makes the default one (the in-memory
// channel manager on the default clock, the local cache folder of plat::appmodel, the
// process's data protection); tests install their own with ScopedPushContext, so each test
// gets a fresh store.
//
// Threads: every member is safe from any thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/Encryption/Encryption.h"
#include "Utils/Persistence/StoreFile.h"
#include "plat/Task.h"
#include "plat/notifications/PushNotificationChannelManager.h"

namespace AlternatePushChannel::Library {

using Brindlewave::Utils::Persistence::StoreFile;

class PushSubscriptionStorage;

class PushContext {
public:
    static constexpr const char* kStoreFileName = "AlternatePushChannel.Library.Data.json";

    // `writer` replaces the plain file write (tests inject failures with it).
    PushContext(std::shared_ptr<plat::notifications::PushNotificationChannelManager> channelManager,
                const std::filesystem::path& cacheFolder,
                std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption,
                StoreFile::ContentWriter writer = {});
    PushContext(const PushContext&) = delete;
    PushContext& operator=(const PushContext&) = delete;

    // The current context; makes the default one on first use (throws as
    // plat::appmodel::AppDataPaths::LocalCacheFolder does when no data folder is known).
    [[nodiscard]] static std::shared_ptr<PushContext> Current();
    // Installs `context` (null: the default is made again on next use); returns the previous.
    static std::shared_ptr<PushContext> Exchange(std::shared_ptr<PushContext> context);

    [[nodiscard]] plat::notifications::PushNotificationChannelManager& ChannelManager() const {
        return *channelManager_;
    }

    // The channel manager's answer, asked once and kept.
    [[nodiscard]] bool IsSupported();

    // The store, loaded on the first call; every caller shares that one load, which never
    // fails (an unreadable store loads empty).
    [[nodiscard]] plat::Task<std::shared_ptr<PushSubscriptionStorage>> Storage();

private:
    std::shared_ptr<plat::notifications::PushNotificationChannelManager> channelManager_;
    std::shared_ptr<const StoreFile> file_;
    std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption_;

    std::mutex mutex_;
    std::optional<bool> supported_;
    plat::Task<std::shared_ptr<PushSubscriptionStorage>> load_;
};

// Makes `context` current for a scope.
class ScopedPushContext {
public:
    explicit ScopedPushContext(std::shared_ptr<PushContext> context)
        : previous_(PushContext::Exchange(std::move(context))) {}
    ~ScopedPushContext() { PushContext::Exchange(std::move(previous_)); }
    ScopedPushContext(const ScopedPushContext&) = delete;
    ScopedPushContext& operator=(const ScopedPushContext&) = delete;

private:
    std::shared_ptr<PushContext> previous_;
};

}  // namespace AlternatePushChannel::Library
