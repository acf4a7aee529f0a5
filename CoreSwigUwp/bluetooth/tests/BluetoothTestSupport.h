#pragma once

// Shared pieces of the bluetooth bridge tests: the common fixture (no native object outlives
// a test), the drained UI dispatcher, and a recorder of completion results.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "CallbackTestSupport.h"
#include "CoreSwigUwp/bluetooth/BluetoothPeerVector.h"
#include "CoreSwigUwp/bluetooth/Callbacks.h"
#include "CoreSwigUwp/bluetooth/IBluetoothService.h"

namespace Brindlewave::Swig::testing {

namespace bt = ::Brindlewave::Swig::bluetooth;
using bt::BluetoothPINVOKE;
namespace btrows = ::Brindlewave::Swig::bluetooth::rows;

// Bluetooth tests also clear what the bluetooth runtime holds for the test's thread.
class BluetoothTest : public BridgeTest {
protected:
    void SetUp() override {
        BluetoothPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)BluetoothPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

// What arrived, on which thread; waited on with a deadline.
template <class T>
class Arrivals {
public:
    void Add(T value) {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
            threads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    }
    [[nodiscard]] bool WaitFor(std::size_t count,
                               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return values_.size() >= count; });
    }
    [[nodiscard]] std::vector<T> Values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    [[nodiscard]] std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
    std::vector<std::thread::id> threads_;
};

}  // namespace Brindlewave::Swig::testing
