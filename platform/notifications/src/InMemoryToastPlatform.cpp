/*
 * Keeps a whole toast platform in memory, recording what is shown, saved and counted so that it
 * can be read back. The notifiers, histories and managers it hands out are thin objects around one
 * shared State, and their calls lock its mutex, throw an injected failure if one waits, and only
 * then touch the data. Mutations go through State::Change, which raises the changed event after
 * unlocking. Asynchronous results pass through Deliver, which completes them at once or parks them
 * until ReleaseHeld posts them to the platform's own thread, where dismissals run too.
 */
#include "plat/notifications/InMemoryToastPlatform.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ThreadNumber.h"

namespace plat::notifications {

namespace {

// The toast is the caller's own object, so Dismissed is raised where the caller subscribed.
// Reading its tag again could throw an injected tag-read failure or give a tag set after it was
// shown.
struct HistoryEntry {
    std::string tag;  // as shown: Dismiss finds toasts without reading their tag again
    std::shared_ptr<ToastNotification> toast;
};

}  // namespace

// Shared by the platform and the objects it hands out, so a notifier or history can still reach
// its data after the platform object is gone. The mutex is not recursive: the helpers below that
// ask for it to be held must not lock it again.
struct InMemoryToastPlatform::State {
    mutable std::mutex mutex;
    // A key appears on the first Show, Remove or Clear for that target, so a missing key and an
    // empty list both mean that there are no toasts.
    std::map<std::string, std::vector<HistoryEntry>> histories;  // "" is the app's
    std::vector<ToastCollection> collections;
    std::vector<ShownToast> shown;
    std::optional<std::string> badgeValue;
    std::size_t badgeUpdates = 0;
    // Holds at most one waiting failure per operation, independent of the other operations.
    std::map<ToastOperation, std::int32_t> failures;
    std::optional<ToastOperation> hold;
    std::vector<std::function<void()>> held;  // completions waiting for ReleaseHeld
    Event<> changed;

    // The task of an asynchronous call of `operation` that produced `value`: completed, or held.
    // Call with `mutex` held.
    template <typename T>
    Task<T> Deliver(ToastOperation operation, T value) {
        // An empty hold differs from every operation, so without HoldNext the task comes back
        // completed.
        if (hold != operation) {
            return FromResult(std::move(value));
        }
        // The hold is used up here, so the next call of the same operation completes at once even
        // while this one is still parked.
        hold.reset();
        TaskCompletionSource<T> source;
        // The value was worked out at call time and travels with the completion: a collection
        // found now is still delivered if it is removed before ReleaseHeld. std::function needs a
        // copyable target, so T must be copyable although the value is moved out at the end.
        held.push_back([source, value = std::move(value)]() mutable {
            source.SetResult(std::move(value));
        });
        return source.GetTask();
    }
    Task<void> Deliver(ToastOperation operation) {
        if (hold != operation) {
            return CompletedTask();
        }
        hold.reset();
        TaskCompletionSource<void> source;
        held.push_back([source] { source.SetResult(); });
        return source.GetTask();
    }

    // Throws the failure injected for `operation`, once. Call with `mutex` held.
    void ThrowIfFailing(ToastOperation operation) {
        // Callers run this before they touch any data, so a refused call changes nothing. The
        // exception leaves the call itself, also for the asynchronous operations, and does not
        // travel in their task.
        const auto found = failures.find(operation);
        if (found == failures.end()) {
            return;
        }
        const auto hresult = found->second;
        // Erased before the throw, which is what limits the failure to one call.
        failures.erase(found);
        throw PlatformException(hresult, "The notification platform refused the call.");
    }

    // Does not lock, so the caller must already hold the mutex.
    [[nodiscard]] bool HasCollection(const std::string& id) const {
        return std::any_of(collections.begin(), collections.end(),
                           [&id](const ToastCollection& c) { return c.Id == id; });
    }

    // Runs `change` under the lock, then raises `changed` outside it.
    template <typename F>
    auto Change(F change) {
        // A void result cannot be stored in a variable, hence the two branches. In both, an
        // exception from `change` releases the lock and skips the event, so listeners hear only of
        // calls that went through.
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            {
                std::lock_guard lock(mutex);
                change();
            }
            // A handler may call Shown or HistoryTags, which lock the same mutex; raising under
            // the lock would deadlock there.
            changed.Raise();
        } else {
            // The lambda's scope ends the lock before the event is raised, while the result
            // survives it. For a held operation the event therefore fires although the returned
            // task is still pending, because the data has already changed.
            auto result = [&] {
                std::lock_guard lock(mutex);
                return change();
            }();
            changed.Raise();
            return result;
        }
    }
};

namespace {

using State = InMemoryToastPlatform::State;

class MemoryNotifier final : public IToastNotifier {
public:
    MemoryNotifier(std::shared_ptr<State> state, std::string target)
        : state_(std::move(state)), target_(std::move(target)) {}

    void Show(const std::shared_ptr<ToastNotification>& toast) override {
        if (!toast) {
            throw ArgumentNullException("Value cannot be null. (Parameter 'notification')");
        }
        // The toast is read before the state is locked. If reading the tag throws, nothing is
        // recorded and a failure injected for Show stays waiting. Show runs on the calling thread,
        // so the thread number is the caller's.
        ShownToast record{target_, toast->Tag(), toast->Content().GetXml(), toast->SuppressPopup(),
                          toast->ExpirationTime(), CurrentThreadNumber()};
        state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::Show);
            auto& history = state_->histories[target_];
            // A toast with the same tag is replaced and moves to the end: showing a, b, a leaves
            // the history b, a, while `shown` keeps all three records.
            std::erase_if(history, [&](const HistoryEntry& e) { return e.tag == record.tag; });
            // The tag must be copied into the history before the next line moves the record away.
            history.push_back({record.tag, toast});
            state_->shown.push_back(std::move(record));
        });
    }

private:
    std::shared_ptr<State> state_;
    std::string target_;
};

class MemoryHistory final : public IToastNotificationHistory {
public:
    MemoryHistory(std::shared_ptr<State> state, std::string target)
        : state_(std::move(state)), target_(std::move(target)) {}

    void Remove(const std::string& tag) override {
        state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::HistoryRemove);
            // An unknown tag removes nothing and is no error, yet the changed event is still
            // raised.
            std::erase_if(state_->histories[target_],
                          [&](const HistoryEntry& e) { return e.tag == tag; });
        });
    }

    void Clear() override {
        state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::HistoryClear);
            state_->histories[target_].clear();
        });
    }

private:
    std::shared_ptr<State> state_;
    std::string target_;
};

class MemoryCollectionManager final : public IToastCollectionManager {
public:
    explicit MemoryCollectionManager(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Takes the lock directly instead of using Change, since a lookup alters no collection and
    // should not raise the event. An unknown id is a successful result without a value.
    Task<std::optional<ToastCollection>> FindToastCollectionAsync(std::string id) override {
        std::lock_guard lock(state_->mutex);
        state_->ThrowIfFailing(ToastOperation::FindCollection);
        std::optional<ToastCollection> found;
        for (const auto& collection : state_->collections) {
            if (collection.Id == id) {
                found = collection;
                break;
            }
        }
        return state_->Deliver(ToastOperation::FindCollection, std::move(found));
    }

    Task<void> SaveToastCollectionAsync(ToastCollection collection) override {
        return state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::SaveCollection);
            auto& all = state_->collections;
            // Saving an existing id overwrites it in place and a new id goes to the end: with a, b
            // stored, saving a keeps the order a, b.
            const auto same = std::find_if(all.begin(), all.end(), [&](const ToastCollection& c) {
                return c.Id == collection.Id;
            });
            if (same != all.end()) {
                *same = std::move(collection);
            } else {
                all.push_back(std::move(collection));
            }
            return state_->Deliver(ToastOperation::SaveCollection);
        });
    }

    Task<void> RemoveToastCollectionAsync(std::string id) override {
        return state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::RemoveCollection);
            std::erase_if(state_->collections, [&](const ToastCollection& c) { return c.Id == id; });
            // The collection's toasts go with it, but the `shown` record stays. An unknown id is
            // not an error.
            state_->histories.erase(id);
            return state_->Deliver(ToastOperation::RemoveCollection);
        });
    }

    Task<void> RemoveAllToastCollectionsAsync() override {
        return state_->Change([&] {
            state_->ThrowIfFailing(ToastOperation::RemoveAllCollections);
            // Must run before the list is cleared, because the ids come from it. Histories whose
            // key is not a listed collection, such as the app's, are left alone.
            for (const auto& collection : state_->collections) {
                state_->histories.erase(collection.Id);
            }
            state_->collections.clear();
            return state_->Deliver(ToastOperation::RemoveAllCollections);
        });
    }

private:
    std::shared_ptr<State> state_;
};

class MemoryUserManager final : public IToastNotificationManagerForUser {
public:
    explicit MemoryUserManager(std::shared_ptr<State> state) : state_(std::move(state)) {}

    Task<std::shared_ptr<IToastNotifier>> GetToastNotifierForToastCollectionIdAsync(
        std::string collectionId) override {
        // For an unknown collection the task succeeds with a null notifier. The collection is
        // looked up only here; the notifier itself does not check it again in Show.
        std::lock_guard lock(state_->mutex);
        state_->ThrowIfFailing(ToastOperation::GetCollectionNotifier);
        std::shared_ptr<IToastNotifier> notifier;
        if (state_->HasCollection(collectionId)) {
            notifier = std::make_shared<MemoryNotifier>(state_, std::move(collectionId));
        }
        return state_->Deliver(ToastOperation::GetCollectionNotifier, std::move(notifier));
    }

    Task<std::shared_ptr<IToastNotificationHistory>> GetHistoryForToastCollectionIdAsync(
        std::string collectionId) override {
        std::lock_guard lock(state_->mutex);
        state_->ThrowIfFailing(ToastOperation::GetCollectionHistory);
        std::shared_ptr<IToastNotificationHistory> history;
        if (state_->HasCollection(collectionId)) {
            // Constructing the history takes no lock, so it can be done while the mutex is held.
            history = std::make_shared<MemoryHistory>(state_, std::move(collectionId));
        }
        return state_->Deliver(ToastOperation::GetCollectionHistory, std::move(history));
    }

    std::shared_ptr<IToastCollectionManager> GetToastCollectionManager() override {
        return std::make_shared<MemoryCollectionManager>(state_);
    }

private:
    std::shared_ptr<State> state_;
};

class MemoryBadgeUpdater final : public IBadgeUpdater {
public:
    explicit MemoryBadgeUpdater(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void Update(const BadgeNotification& badge) override {
        // Stays without a value when there is no badge root or it has no value attribute, which
        // BadgeValue reports just as it does before the first update.
        std::optional<std::string> value;
        if (const auto root = badge.Content().SelectSingleNode("/badge")) {
            value = root->GetAttribute("value");
        }
        state_->Change([&] {
            // Comes before both assignments, so a refused update keeps the old value and is not
            // counted.
            state_->ThrowIfFailing(ToastOperation::UpdateBadge);
            state_->badgeValue = std::move(value);
            ++state_->badgeUpdates;
        });
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace

// The thread started here runs released completions and Dismissed handlers, so they do not run
// inside the call that triggered them.
InMemoryToastPlatform::InMemoryToastPlatform()
    : state_(std::make_shared<State>()), thread_(EventLoop::Start("ToastPlatform")) {}

InMemoryToastPlatform::~InMemoryToastPlatform() {
    // Dismissals still queued run before the toasts go.
    (void)thread_->ShutdownGracefully().Wait();
}

std::shared_ptr<IToastNotifier> InMemoryToastPlatform::CreateToastNotifier() {
    return std::make_shared<MemoryNotifier>(state_, std::string());
}

std::shared_ptr<IToastNotificationHistory> InMemoryToastPlatform::History() {
    return std::make_shared<MemoryHistory>(state_, std::string());
}

std::shared_ptr<IToastNotificationManagerForUser> InMemoryToastPlatform::GetDefault() {
    return std::make_shared<MemoryUserManager>(state_);
}

std::shared_ptr<IBadgeUpdater> InMemoryToastPlatform::CreateBadgeUpdaterForApplication() {
    return std::make_shared<MemoryBadgeUpdater>(state_);
}

std::vector<ShownToast> InMemoryToastPlatform::Shown() const {
    std::lock_guard lock(state_->mutex);
    return state_->shown;
}

std::vector<std::string> InMemoryToastPlatform::HistoryTags(const std::string& collectionId) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> tags;
    // Uses find because operator[] would add an empty history for an unknown collection. Tags come
    // out in the order shown, with a re-shown toast last.
    if (const auto found = state_->histories.find(collectionId); found != state_->histories.end()) {
        for (const auto& entry : found->second) {
            tags.push_back(entry.tag);
        }
    }
    return tags;
}

// Matches the tag recorded at Show, so a later SetTag on the toast does not affect the lookup.
// Null means that either the history or the tag is unknown.
std::shared_ptr<ToastNotification> InMemoryToastPlatform::Find(const std::string& tag,
                                                               const std::string& collectionId) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->histories.find(collectionId);
    if (found == state_->histories.end()) {
        return nullptr;
    }
    for (const auto& entry : found->second) {
        if (entry.tag == tag) {
            return entry.toast;
        }
    }
    return nullptr;
}

std::vector<ToastCollection> InMemoryToastPlatform::Collections() const {
    std::lock_guard lock(state_->mutex);
    return state_->collections;
}

std::optional<std::string> InMemoryToastPlatform::BadgeValue() const {
    std::lock_guard lock(state_->mutex);
    return state_->badgeValue;
}

std::size_t InMemoryToastPlatform::BadgeUpdates() const {
    std::lock_guard lock(state_->mutex);
    return state_->badgeUpdates;
}

void InMemoryToastPlatform::FailNext(ToastOperation operation, std::int32_t hresult) {
    std::lock_guard lock(state_->mutex);
    // A second call for the same operation before the failure is used replaces the first code.
    state_->failures[operation] = hresult;
}

void InMemoryToastPlatform::HoldNext(ToastOperation operation) {
    std::lock_guard lock(state_->mutex);
    // There is one slot for all operations: holding SaveCollection and then FindCollection, with
    // no call between, holds only FindCollection.
    state_->hold = operation;
}

void InMemoryToastPlatform::ReleaseHeld() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(state_->mutex);
        // Taking the list under the lock means each completion is posted once, even if two threads
        // release together. A hold that no call has used yet stays in place.
        held.swap(state_->held);
    }
    for (auto& complete : held) {
        thread_->Post(std::move(complete));
    }
}

Task<bool> InMemoryToastPlatform::Dismiss(const std::string& tag, ToastDismissalReason reason,
                                          const std::string& collectionId) {
    TaskCompletionSource<bool> done;
    // The toast is looked up on the calling thread, so removing it from the history afterwards
    // does not stop the event. Dismissing does not remove it from the history either.
    auto toast = Find(tag, collectionId);
    thread_->Post([done, toast = std::move(toast), reason] {
        if (!toast) {
            done.SetResult(false);
            return;
        }
        // A throwing handler ends up in the returned task rather than in the event loop, so
        // whoever awaits the dismissal sees the error. A result of false means that no such toast
        // was found, not that a handler failed.
        try {
            toast->Dismissed().Raise(toast, reason);
            done.SetResult(true);
        } catch (...) {
            done.SetException(std::current_exception());
        }
    });
    return done.GetTask();
}

Event<>& InMemoryToastPlatform::Changed() noexcept {
    // The event lives in the shared State, so the reference is good only as long as something
    // still holds that State.
    return state_->changed;
}

}  // namespace plat::notifications
