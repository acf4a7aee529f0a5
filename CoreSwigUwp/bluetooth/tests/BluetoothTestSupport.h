#pragma once

// Shared pieces of the bluetooth bridge tests: the common fixture (no native object outlives
// a test) and the drained UI dispatcher; Arrivals is in CallbackTestSupport.h.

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


}  // namespace Brindlewave::Swig::testing
