/*
 * Holds what push code shares in the process: the channel manager, the store file with its
 * encryption, and one load of the subscription storage. Current builds a default context on first
 * use and hands out the same one until Exchange replaces it. One mutex guards that process-wide
 * slot; another, inside the context, guards the cached support answer and the load task.
 */
#include "LinkdeckPwa/AlternatePushChannel/PushContext.h"

#include <utility>

#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionStorage.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/appmodel/AppDataPaths.h"
#include "plat/notifications/InMemoryPushNotificationChannelManager.h"

namespace AlternatePushChannel::Library {
namespace {

struct CurrentSlot {
    std::mutex mutex;
    std::shared_ptr<PushContext> context;
};

// Never destroyed: push work may still ask for it while the process winds down.
CurrentSlot& Slot() {
    static auto& slot = *new CurrentSlot();
    return slot;
}

}  // namespace

PushContext::PushContext(
    std::shared_ptr<plat::notifications::PushNotificationChannelManager> channelManager,
    const std::filesystem::path& cacheFolder,
    std::shared_ptr<const Brindlewave::Encryption::Encryption> encryption,
    StoreFile::ContentWriter writer)
    : channelManager_(std::move(channelManager)),
      file_(std::make_shared<StoreFile>(cacheFolder / kStoreFileName, std::move(writer))),
      encryption_(std::move(encryption)) {
    // The checks read the members, since the parameters were already moved from in the initializer
    // list.
    if (!channelManager_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'channelManager')",
                                          "channelManager", nullptr);
    }
    if (!encryption_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'encryption')",
                                          "encryption", nullptr);
    }
}

std::shared_ptr<PushContext> PushContext::Current() {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    if (!slot.context) {
        slot.context = std::make_shared<PushContext>(
            std::make_shared<plat::notifications::InMemoryPushNotificationChannelManager>(
                plat::DefaultClock()),
            plat::appmodel::AppDataPaths::LocalCacheFolder(),
            std::make_shared<Brindlewave::Encryption::Encryption>());
    }
    return slot.context;
}

std::shared_ptr<PushContext> PushContext::Exchange(std::shared_ptr<PushContext> context) {
    auto& slot = Slot();
    std::lock_guard lock(slot.mutex);
    // After the swap the parameter holds the previous context, which goes back to the caller.
    // Passing null empties the slot, and the next Current builds a default context.
    slot.context.swap(context);
    return context;
}

bool PushContext::IsSupported() {
    std::lock_guard lock(mutex_);
    if (!supported_) {
        supported_ = channelManager_->IsAlternateKeyChannelSupported();
    }
    return *supported_;
}

plat::Task<std::shared_ptr<PushSubscriptionStorage>> PushContext::Storage() {
    std::lock_guard lock(mutex_);
    // Callers share one load, and only a faulted or cancelled one is started again. An unreadable
    // store is not such a fault: it loads as an empty storage, which is then kept.
    if (!load_.IsValid() || load_.IsFaulted() || load_.IsCanceled()) {
        load_ = PushSubscriptionStorage::Load(file_, encryption_);
    }
    return load_;
}

}  // namespace AlternatePushChannel::Library
