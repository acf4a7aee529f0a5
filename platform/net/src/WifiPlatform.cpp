/*
 * Simulates Wi-Fi adapters, access status and scans in memory, behind a process-wide slot that
 * holds the current platform. The setters change one mutex-guarded shared state; the asynchronous
 * queries copy the pointer to it, hop to the thread pool and only then read it. An opened adapter
 * keeps the networks and failure code it was opened with, but still points at the shared state for
 * the scan gate and the scan count. A later SetAdapters call therefore leaves open adapters as
 * they are, while a later SetScanGate affects their next scans.
 */
#include "plat/net/WifiPlatform.h"

#include <algorithm>

#include "plat/AtomicSharedPtr.h"
#include "plat/TaskCombinators.h"

namespace plat::net {
namespace {

class FakeNetworkAdapter final : public INetworkAdapter {
public:
    FakeNetworkAdapter(std::optional<ConnectionProfile> profile, std::uint64_t inbound)
        : profile_(std::move(profile)), inbound_(inbound) {}

    Task<std::optional<ConnectionProfile>> GetConnectedProfileAsync() override {
        // The profile is read through this after the hop, so the caller has to keep the adapter
        // alive until the task completes.
        co_await SwitchTo(ThreadPool::Default());
        co_return profile_;
    }
    [[nodiscard]] std::uint64_t InboundMaxBitsPerSecond() const override { return inbound_; }

private:
    const std::optional<ConnectionProfile> profile_;
    const std::uint64_t inbound_;
};

class FakeWiFiAdapter final : public IWiFiAdapter,
                              public std::enable_shared_from_this<FakeWiFiAdapter> {
public:
    FakeWiFiAdapter(const InMemoryWifiPlatform::AdapterSetup& setup,
                    std::shared_ptr<InMemoryWifiPlatform::Shared> shared)
        : network_(setup.connectedProfile, setup.inboundMaxBitsPerSecond),
          networks_(setup.networks),
          scanFailure_(setup.scanFailure),
          shared_(std::move(shared)) {}

    INetworkAdapter& NetworkAdapter() override { return network_; }

    // Needs an adapter owned by a shared_ptr, as FromIdAsync creates it; otherwise
    // shared_from_this throws std::bad_weak_ptr.
    Task<void> ScanAsync() override { return Scan(shared_from_this()); }

    [[nodiscard]] WiFiNetworkReport NetworkReport() const override {
        std::lock_guard lock(mutex_);
        return {networks_};
    }

private:
    // Holds the adapter for as long as the scan runs.
    static Task<void> Scan(std::shared_ptr<FakeWiFiAdapter> self) {
        std::optional<Task<void>> gate;
        std::vector<TaskCompletionSource<void>> started;
        {
            std::lock_guard lock(self->shared_->mutex);
            // Copied under the lock so that the wait below happens outside it. A gate set after
            // this point only holds later scans.
            gate = self->shared_->scanGate;
            // Counted before the gate is awaited, so a test can see that a scan has started while
            // it is still held. If this is the second scan, count is 2: a waiter for 2 is taken
            // out and completed, a waiter for 3 stays.
            const std::size_t count = ++self->shared_->scansStarted;
            std::erase_if(self->shared_->scanWaiters, [&](const auto& waiter) {
                if (count >= waiter.first) {
                    started.push_back(waiter.second);
                    return true;
                }
                return false;
            });
        }
        // Completed after the lock is released, so that nothing woken by a result can run into a
        // mutex this thread still holds.
        for (const auto& waiter : started) {
            waiter.SetResult();
        }
        co_await SwitchTo(ThreadPool::Default());
        if (gate) {
            co_await gate->ConfigureAwait(false);
        }
        // Checked after the gate, so a scan that is going to fail can be held open first. Zero
        // means the scan succeeds.
        if (self->scanFailure_ != 0) {
            throw PlatformException(self->scanFailure_, "The Wi-Fi scan failed.");
        }
    }

    FakeNetworkAdapter network_;
    mutable std::mutex mutex_;
    std::vector<WiFiAvailableNetwork> networks_;
    const std::int32_t scanFailure_;
    std::shared_ptr<InMemoryWifiPlatform::Shared> shared_;
};

}  // namespace

std::string ToString(WiFiNetworkKind kind) {
    switch (kind) {
        case WiFiNetworkKind::Any:
            return "Any";
        case WiFiNetworkKind::Infrastructure:
            return "Infrastructure";
        case WiFiNetworkKind::Adhoc:
            return "Adhoc";
    }
    // A value outside the enumerators, such as a cast 7, comes out as its number, "7".
    return std::to_string(static_cast<std::int32_t>(kind));
}

Task<WiFiAccessStatus> InMemoryWifiPlatform::RequestAccessAsync() {
    // After the hop the coroutine touches only this copy, so the state outlives a platform object
    // destroyed in the meantime.
    auto shared = shared_;
    co_await SwitchTo(ThreadPool::Default());
    // Locked after the hop, because a std::mutex must be released on the thread that took it and
    // the coroutine changes threads at the co_await.
    std::lock_guard lock(shared->mutex);
    co_return shared->access;
}

Task<std::vector<std::string>> InMemoryWifiPlatform::FindAllAdapterIdsAsync() {
    auto shared = shared_;
    co_await SwitchTo(ThreadPool::Default());
    std::vector<std::string> ids;
    std::lock_guard lock(shared->mutex);
    for (const auto& adapter : shared->adapters) {
        ids.push_back(adapter.id);
    }
    co_return ids;
}

Task<std::shared_ptr<IWiFiAdapter>> InMemoryWifiPlatform::FromIdAsync(std::string id) {
    auto shared = shared_;
    co_await SwitchTo(ThreadPool::Default());
    // Takes a copy of the setup so that throwing and building the adapter happen outside the lock.
    // When two adapters share an id, the first in the list wins.
    std::optional<AdapterSetup> setup;
    {
        std::lock_guard lock(shared->mutex);
        auto found = std::find_if(shared->adapters.begin(), shared->adapters.end(),
                                  [&](const auto& adapter) { return adapter.id == id; });
        if (found != shared->adapters.end()) {
            setup = *found;
        }
    }
    if (!setup) {
        throw PlatformException(HResults::FileNotFound, "No Wi-Fi adapter has the id " + id + ".");
    }
    if (setup->openFailure != 0) {
        throw PlatformException(setup->openFailure, "The Wi-Fi adapter could not be opened.");
    }
    co_return std::make_shared<FakeWiFiAdapter>(*setup, shared);
}

void InMemoryWifiPlatform::SetAccessStatus(WiFiAccessStatus status) {
    std::lock_guard lock(shared_->mutex);
    shared_->access = status;
}

void InMemoryWifiPlatform::SetAdapters(std::vector<AdapterSetup> adapters) {
    std::lock_guard lock(shared_->mutex);
    shared_->adapters = std::move(adapters);
}

void InMemoryWifiPlatform::SetScanGate(Task<void> gate) {
    std::lock_guard lock(shared_->mutex);
    shared_->scanGate = std::move(gate);
}

std::size_t InMemoryWifiPlatform::ScansStarted() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->scansStarted;
}

// Checks the count and registers the waiter under one lock, so a scan that starts in between can't
// be missed. With one scan started, a count of 2 is stored and completed by the next scan; a count
// of 0 or 1 gets a finished task.
Task<void> InMemoryWifiPlatform::WhenScansStarted(std::size_t count) {
    TaskCompletionSource<void> completion(TaskCreationOptions::RunContinuationsAsynchronously);
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->scansStarted < count) {
            shared_->scanWaiters.emplace_back(count, completion);
            return completion.GetTask();
        }
    }
    completion.SetResult();
    return completion.GetTask();
}

namespace {
// Never destroyed: read while the process winds down.
AtomicSharedPtr<IWifiPlatform>& Slot() {
    static auto& slot = *new AtomicSharedPtr<IWifiPlatform>(std::make_shared<InMemoryWifiPlatform>());
    return slot;
}
}  // namespace

std::shared_ptr<IWifiPlatform> WifiPlatform::Current() { return Slot().load(); }

// Returns the platform that was current, so a caller can put it back later. Null installs a newly
// built in-memory platform, so the slot never becomes empty.
std::shared_ptr<IWifiPlatform> WifiPlatform::SetCurrent(std::shared_ptr<IWifiPlatform> platform) {
    if (!platform) {
        platform = std::make_shared<InMemoryWifiPlatform>();
    }
    return Slot().exchange(std::move(platform));
}

}  // namespace plat::net
