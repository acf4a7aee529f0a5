#pragma once

// Every subscription ever made, per channel id and newest first, with its private key, kept
// in one file in the app's local cache folder so that later pushes can be decrypted.
//
// The file holds the data protection's sealing (Base64 text) of the JSON map
// {channel id: [StoredPushSubscription, ...]}; it is read once, at load, and afterwards only
// written, whole, through a save queue on which a save waiting to start carries every later
// request: at most one save runs and one waits.
//
// Threads: safe from any thread. A plain mutex guards the map over synchronous work only;
// file work runs on the thread pool. Never logs keys or secrets.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Encryption/Encryption.h"
#include "LinkdeckPwa/AlternatePushChannel/SimpleAsyncWorkerQueueReturnless.h"
#include "Utils/Persistence/StoreFile.h"
#include "LinkdeckPwa/AlternatePushChannel/StoredPushSubscription.h"
#include "plat/Task.h"

namespace AlternatePushChannel::Library {

using Brindlewave::Utils::Persistence::StoreFile;

class PushSubscriptionStorage : public std::enable_shared_from_this<PushSubscriptionStorage> {
public:
    using Subscription = std::shared_ptr<const StoredPushSubscription>;
    using Subscriptions = std::vector<Subscription>;
    using SubscriptionMap = std::map<std::string, Subscriptions>;

    static constexpr const char* kSaveMergeIdentifier = "Save";

    // The current context's store (PushContext::Storage).
    [[nodiscard]] static plat::Task<std::shared_ptr<PushSubscriptionStorage>> GetAsync();

    // Reads and unseals the file. Never fails: a missing file, or one that cannot be read,
    // unsealed or parsed, gives an empty store (a warning names why, never what).
    [[nodiscard]] static plat::Task<std::shared_ptr<PushSubscriptionStorage>> Load(
        std::shared_ptr<const StoreFile> file,
        std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption);

    PushSubscriptionStorage(SubscriptionMap subscriptions, std::shared_ptr<const StoreFile> file,
                            std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption);

    // A copy of the channel's list, newest first; empty for an unknown channel.
    [[nodiscard]] Subscriptions GetSubscriptions(const std::string& channelId) const;

    // Puts `subscription` first in the channel's list and waits until a save that carries it
    // has written the file; fails with that save's failure.
    [[nodiscard]] plat::Task<void> SavePushSubscriptionAsync(std::string channelId,
                                                             Subscription subscription);

    // Drops, in memory only, every entry of the channel older than `newestSubscriptionToKeep`
    // (found by identity); the next save writes the shortened list.
    plat::Task<void> DeleteSubscriptionsOlderThanAsync(
        const std::string& channelId, const Subscription& newestSubscriptionToKeep);

    // The file's JSON form (compact) and back; Parse throws plat::FormatException for text
    // that is not that shape.
    [[nodiscard]] static std::string Serialize(const SubscriptionMap& subscriptions);
    [[nodiscard]] static SubscriptionMap Parse(std::string_view json);

private:
    [[nodiscard]] plat::Task<void> Save();
    [[nodiscard]] plat::Task<void> WriteFile();

    const std::shared_ptr<const StoreFile> file_;
    const std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption_;
    const std::shared_ptr<SimpleAsyncWorkerQueueReturnless> saveQueue_;

    mutable std::mutex mutex_;
    SubscriptionMap subscriptions_;
};

}  // namespace AlternatePushChannel::Library
