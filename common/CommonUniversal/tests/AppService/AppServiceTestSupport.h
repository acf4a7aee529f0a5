#pragma once

// Helpers for the app-service tests: a class factory that makes SafeAppServiceConnections and
// counts releases, a UI loop to construct things on, waiting with a deadline, and an
// app-service bus with one provider whose activations the test takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "Common/Factory/IClassFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/AppService/AppServiceError.h"
#include "CommonUniversal/AppService/SafeAppServiceConnection.h"
#include "plat/EventLoop.h"
#include "plat/TaskCompletionSource.h"
#include "plat/appmodel/AppServiceBus.h"

namespace Brindlewave::AppService::Testing {

inline constexpr auto kDeadline = std::chrono::seconds(20);
inline constexpr auto kApp = "Brindlewave.Linkdeck_test";
inline constexpr auto kService = "brindlewave.test.service";

template <typename T>
T Await(const plat::Task<T>& task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(kDeadline)) {
        throw plat::TimeoutException("no completion at line " + std::to_string(where.line()));
    }
    return task.Get();
}

inline plat::ValueSet Set(std::string key, plat::Value value) {
    plat::ValueSet set;
    set.Insert(std::move(key), std::move(value));
    return set;
}

// The AppServiceException's error of a failed task, or none.
template <typename T>
std::optional<AppServiceError> ErrorOf(const plat::Task<T>& task) {
    try {
        (void)Await(task);
    } catch (const AppServiceException& error) {
        return error.Error();
    }
    return std::nullopt;
}

inline bool Logged(const Brindlewave::Testing::RecordingLogger& logger, UiCommon::level_enum level,
                   const std::string& text) {
    const auto lines = logger.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const Brindlewave::Testing::LoggedLine& l) {
        return l.level == level && l.line.find(text) != std::string::npos;
    });
}

// Makes a SafeAppServiceConnection for each resolve, on the resolving thread; a release
// disposes it, as the container does for a transient.
class ConnectionFactory final : public Factory::IClassFactory {
public:
    std::atomic<int> releases{0};

protected:
    std::any ResolveService(const plat::ioc::ServiceId&, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        return std::make_shared<SafeAppServiceConnection>();
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void*) override { ++releases; }
};

// A thread with a context, as the UI thread: runs work there and waits for it.
class UiLoop {
public:
    template <typename F>
    auto Run(F work) -> decltype(work()) {
        using R = decltype(work());
        plat::TaskCompletionSource<std::conditional_t<std::is_void_v<R>, void, R>> done;
        loop_->Post([&] {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    done.TrySetResult();
                } else {
                    done.TrySetResult(work());
                }
            } catch (...) {
                done.TrySetException(std::current_exception());
            }
        });
        return Await(done.GetTask());
    }
    [[nodiscard]] bool OnThread() const { return loop_->HasThreadAccess(); }
    [[nodiscard]] std::shared_ptr<plat::SyncContext> Context() const { return loop_->Context(); }

private:
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("UI");
};

template <typename T>
class WaitQueue {
public:
    void Push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        arrived_.notify_all();
    }
    T Next() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, kDeadline, [this] { return !items_.empty(); })) {
            throw plat::TimeoutException("nothing arrived");
        }
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    [[nodiscard]] std::vector<T> Snapshot() const {
        std::lock_guard lock(mutex_);
        return {items_.begin(), items_.end()};
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<T> items_;
};

struct Activation {
    std::shared_ptr<plat::appmodel::IBackgroundTaskInstance> instance;
    std::shared_ptr<const plat::appmodel::AppServiceTriggerDetails> details;
};

// A bus whose one provider hands each activation to the test, keeping its task running with a
// deferral until the test lets go of it.
class BusWithProvider {
public:
    BusWithProvider() {
        bus->RegisterProvider(kApp, kService, [this](auto instance) {
            auto details =
                std::dynamic_pointer_cast<const plat::appmodel::AppServiceTriggerDetails>(
                    instance->TriggerDetails());
            {
                std::lock_guard lock(mutex_);
                deferrals_.push_back(instance->GetDeferral());
            }
            activations.Push({std::move(instance), std::move(details)});
        });
    }

    // An opened client connection and the provider's activation for it.
    std::pair<std::shared_ptr<plat::appmodel::IAppServiceConnection>, Activation> Connect(
        std::string caller = kApp) {
        auto client = bus->CreateConnection(std::move(caller));
        client->SetAppServiceName(kService);
        client->SetPackageFamilyName(kApp);
        EXPECT_EQ(Await(client->OpenAsync()), plat::appmodel::AppServiceConnectionStatus::Success);
        return {client, activations.Next()};
    }

    std::shared_ptr<plat::appmodel::AppServiceBus> bus = plat::appmodel::AppServiceBus::Create();
    WaitQueue<Activation> activations;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<plat::appmodel::BackgroundTaskDeferral>> deferrals_;
};

}  // namespace Brindlewave::AppService::Testing
