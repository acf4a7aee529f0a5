/*
 * Keeps push subscriptions per channel in memory and mirrors them to an encrypted JSON file. Load
 * reads, decrypts and parses that file, and starts with an empty map if a step fails. A save puts
 * the new entry at the front of its channel's list and then queues a write of the whole map. The
 * write takes its snapshot when it runs, so saves merged into one write are all contained in it.
 * The mutex guards the map only and is not held during encryption or file access.
 */
#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionStorage.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/AlternatePushChannel/PushContext.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace AlternatePushChannel::Library {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

// The JSON text holds private keys: wipe it once it has served.
class WipedText {
public:
    explicit WipedText(std::string text) noexcept : text_(std::move(text)) {}
    // Copying is deleted, which also rules out implicit moves, so the wrapper cannot leave a
    // second, unwiped text behind.
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    ~WipedText() { OPENSSL_cleanse(text_.data(), text_.size()); }
    [[nodiscard]] const std::string& Get() const noexcept { return text_; }

private:
    std::string text_;
};

// Why a load failed, in words that carry no content of the file.
std::string Reason(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const plat::Exception& error) {
        return std::string(error.TypeName()) + ": " + error.Message();
    } catch (const std::exception&) {
        // The message of a foreign exception might quote the file, so it is dropped.
        return "unexpected failure";
    }
}

}  // namespace

plat::Task<std::shared_ptr<PushSubscriptionStorage>> PushSubscriptionStorage::GetAsync() {
    return PushContext::Current()->Storage();
}

plat::Task<std::shared_ptr<PushSubscriptionStorage>> PushSubscriptionStorage::Load(
    std::shared_ptr<const StoreFile> file,
    std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption) {
    SubscriptionMap subscriptions;
    std::exception_ptr failure;
    try {
        // Tasks are named before they are awaited: g++ 12 mishandles temporaries in co_await.
        auto read = [file] {
            return file->ReadText();
        };
        auto reading = plat::Run(read);
        std::optional<std::string> sealed = co_await reading;
        // No text means there is nothing to load: the map stays empty and no warning is logged.
        if (sealed) {
            auto unsealing = encryption->Decrypt(std::move(*sealed));
            const WipedText json(co_await unsealing);
            // Assigned only after the whole text has parsed, so a failure cannot leave a
            // half-filled map.
            subscriptions = Parse(json.Get());
        }
    } catch (...) {
        // The failure is kept for the log and not rethrown, so the load still completes with a
        // usable storage.
        failure = std::current_exception();
    }
    if (failure) {
        Logger::Log(level_enum::warn,
                    "The subscription store cannot be read and starts empty: " + Reason(failure),
                    "Load");
    }
    co_return std::make_shared<PushSubscriptionStorage>(std::move(subscriptions), std::move(file),
                                                        std::move(encryption));
}

PushSubscriptionStorage::PushSubscriptionStorage(
    SubscriptionMap subscriptions, std::shared_ptr<const StoreFile> file,
    std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption)
    : file_(std::move(file)),
      encryption_(std::move(encryption)),
      saveQueue_(std::make_shared<SimpleAsyncWorkerQueueReturnless>()),
      subscriptions_(std::move(subscriptions)) {
    if (!file_ || !encryption_) {
        throw plat::ArgumentNullException("The store needs its file and its data protection.");
    }
}

PushSubscriptionStorage::Subscriptions PushSubscriptionStorage::GetSubscriptions(
    const std::string& channelId) const {
    std::lock_guard lock(mutex_);
    const auto found = subscriptions_.find(channelId);
    // The copy is made under the lock, so callers can walk it while others save or delete. An
    // unknown channel gives an empty list and adds no entry to the map.
    return found == subscriptions_.end() ? Subscriptions{} : found->second;
}

plat::Task<void> PushSubscriptionStorage::SavePushSubscriptionAsync(std::string channelId,
                                                                    Subscription subscription) {
    if (!subscription) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'subscription')",
                                          "subscription", nullptr);
    }
    {
        // The lock must be gone before the await: the coroutine may resume on another thread, and
        // a mutex has to be unlocked by the thread that locked it.
        std::lock_guard lock(mutex_);
        auto& list = subscriptions_[channelId];
        // Inserting at the front keeps the list newest first. Decryption tries entries in this
        // order, and deletion treats what lies behind an entry as older.
        list.insert(list.begin(), std::move(subscription));
    }
    // Not under the lock: the save takes it to copy the map.
    auto saving = Save();
    co_await saving;
}

// Not a coroutine: the list is already cut when the call returns, so the references need to live
// only that long. It changes memory and queues no write; the file gets the shorter list with the
// next save.
plat::Task<void> PushSubscriptionStorage::DeleteSubscriptionsOlderThanAsync(
    const std::string& channelId, const Subscription& newestSubscriptionToKeep) {
    std::lock_guard lock(mutex_);
    if (const auto found = subscriptions_.find(channelId); found != subscriptions_.end()) {
        auto& list = found->second;
        // Compares pointers, not contents, so the entry must be one that GetSubscriptions
        // returned. Keeping B in C, B, A leaves C, B; if the entry is not in the list, nothing is
        // removed.
        if (const auto keep = std::find(list.begin(), list.end(), newestSubscriptionToKeep);
            keep != list.end()) {
            list.erase(std::next(keep), list.end());
        }
    }
    return plat::CompletedTask();
}

plat::Task<void> PushSubscriptionStorage::Save() {
    // The job holds a reference of its own, so the storage outlives a queued write. This requires
    // the storage to be owned by a shared_ptr.
    auto self = shared_from_this();
    SimpleAsyncWorkerQueueReturnless::ReturnlessFunction job = [self] {
        return self->WriteFile();
    };
    auto saving = saveQueue_->QueueOrMergeAsync(std::string(kSaveMergeIdentifier), std::move(job));
    (void)co_await saving;
}

plat::Task<void> PushSubscriptionStorage::WriteFile() {
    // An optional lets the text be built inside the locked block and still be used after it.
    std::optional<WipedText> json;
    {
        std::lock_guard lock(mutex_);
        json.emplace(Serialize(subscriptions_));
    }
    auto sealing = encryption_->Encrypt(json->Get());
    json.reset();
    auto sealed = co_await sealing;
    // The job owns the sealed text and shares the file object, so it does not depend on this
    // coroutine's locals.
    auto write = [file = file_, sealed = std::move(sealed)] {
        file->ReplaceText(sealed);
    };
    auto writing = plat::Run(std::move(write));
    co_await writing;
}

// Produces one object with an array per channel id. The arrays keep the list order, and Parse
// appends in the same order, so newest first survives a restart.
std::string PushSubscriptionStorage::Serialize(const SubscriptionMap& subscriptions) {
    nlohmann::ordered_json root = nlohmann::ordered_json::object();
    for (const auto& [channelId, list] : subscriptions) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const auto& subscription : list) {
            entries.push_back(subscription->ToJson());
        }
        root[channelId] = std::move(entries);
    }
    return root.dump();
}

// Accepts the whole text or nothing: a single bad entry throws, and Load then starts with an empty
// map.
PushSubscriptionStorage::SubscriptionMap PushSubscriptionStorage::Parse(std::string_view json) {
    nlohmann::ordered_json root;
    try {
        root = nlohmann::ordered_json::parse(json);
    } catch (const nlohmann::json::exception&) {
        // The parser's message quotes the text it stopped at: never pass it on.
        throw plat::FormatException("The subscription store is not valid JSON.");
    }
    if (!root.is_object()) {
        throw plat::FormatException("The subscription store is not a JSON object.");
    }
    SubscriptionMap subscriptions;
    for (const auto& [channelId, entries] : root.items()) {
        if (!entries.is_array()) {
            throw plat::FormatException("A channel of the subscription store is not an array.");
        }
        // Creates the list even for an empty array, so such a channel is kept.
        auto& list = subscriptions[channelId];
        for (const auto& entry : entries) {
            list.push_back(std::make_shared<const StoredPushSubscription>(
                StoredPushSubscription::FromJson(entry)));
        }
    }
    return subscriptions;
}

}  // namespace AlternatePushChannel::Library
