/*
 * Runs the LE client's asynchronous code on one simulated thread and gives the tests ways to look
 * at what happened. Work handed to the dispatcher is queued on the loop, and its outcome, a result
 * or an exception, comes back through the returned task. The fixture installs that dispatcher and
 * the manual clock for the length of a test, and counts log lines and simulated Bluetooth calls. A
 * task read before the loop has been drained may therefore still be pending.
 */
#pragma once

// The simulated phone with the LE client's threads folded onto the test's loop: the Bluetooth
// dispatcher and every service dispatcher post to the same ManualLoop, and the process's clock
// is the manual one, so every wait and time-out moves only with Advance.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/IDispatcher.h"
#include "SimFixture.h"
#include "plat/TaskCompletionSource.h"
#include "plat/bluetooth/sim/SimGattServer.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DevicePairing.h"

namespace Brindlewave::Bluetooth::BleClient::Testing {

// A serializing dispatcher over a ManualLoop: work runs when the test drains the loop, and
// the returned task completes when the work has finished.
class LoopDispatcher final : public Brindlewave::Threading::IDispatcher {
public:
    explicit LoopDispatcher(std::shared_ptr<plat::ManualLoop> loop) : _loop(std::move(loop)) {}
    [[nodiscard]] bool HasThreadAccess() const override { return _loop->HasThreadAccess(); }

protected:
    plat::Task<void> DoInvoke(Brindlewave::Threading::Action work) override {
        // The queued lambda keeps its own copy of the completion source, because it runs after
        // this method has returned its task.
        plat::TaskCompletionSource<void> done;
        _loop->Post([work = std::move(work), done] {
            // A throwing action must end in the task. If it escaped here, it would surface from
            // the loop and whoever awaits the task would wait forever.
            try {
                work();
                (void)done.TrySetResult();
            } catch (...) {
                (void)done.TrySetException(std::current_exception());
            }
        });
        return done.GetTask();
    }
    plat::Task<void> DoInvokeTask(Brindlewave::Threading::AsyncAction work) override {
        plat::TaskCompletionSource<void> done;
        // The posted step ends at the action's first suspension, so the loop stays free to run
        // what that action is waiting for.
        _loop->Post([work = std::move(work), done] { Forward(work(), done); });
        return done.GetTask();
    }

private:
    // Both parameters are taken by value, so the coroutine's frame owns them across the
    // suspension, after the posted lambda is gone.
    static plat::FireAndForget Forward(plat::Task<void> running,
                                       plat::TaskCompletionSource<void> done) {
        try {
            co_await running.ConfigureAwait(false);
            (void)done.TrySetResult();
        } catch (...) {
            (void)done.TrySetException(std::current_exception());
        }
    }
    std::shared_ptr<plat::ManualLoop> _loop;
};

class BleFixture : public Bluetooth::Testing::SimFixture {
protected:
    // Matches a case-sensitive substring in everything recorded so far. Counts add up over a test,
    // so a test that repeats a step compares with an earlier count.
    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        const auto texts = log->Texts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    // The level must be equal; a more severe line is not counted.
    [[nodiscard]] std::size_t LoggedAt(UiCommon::level_enum level, const std::string& text) const {
        const auto lines = log->Lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
                return line.level == level && line.line.find(text) != std::string::npos;
            }));
    }
    [[nodiscard]] std::size_t CallCount(plat::bluetooth::sim::SimOperation operation,
                                        plat::bluetooth::BluetoothCacheMode mode) const {
        const auto calls = Calls(operation);
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const auto& call) { return call.CacheMode == mode; }));
    }
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    void PairPhone() {
        const auto info = Drain(plat::devices::Enumeration()->CreateFromIdAsync(LeId(), {}));
        ASSERT_NE(info.Pairing(), nullptr);
        (void)Drain(
            info.Pairing()->PairAsync(plat::devices::DevicePairingProtectionLevel::Default));
        ASSERT_TRUE(phone->IsPaired(plat::bluetooth::BluetoothTransport::LowEnergy));
    }
    [[nodiscard]] std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> OpenLe() {
        return Drain(bleDevices.FromIdAsync(LeId()));
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    // Declaration order matters here: the scope below takes this pointer, so it is built after the
    // dispatcher and ends before it.
    std::shared_ptr<LoopDispatcher> dispatcher = std::make_shared<LoopDispatcher>(loop);
    Threading::ScopedBtDispatcher onBluetoothThread{dispatcher};
    plat::ScopedDefaultClock defaultClock{clock};
    BleDeviceFactory bleDevices;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Testing
