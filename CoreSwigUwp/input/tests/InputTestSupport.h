#pragma once

// The fixture of the input module's tests: the module registered before the leak count
// starts, and no failure left pending for the next test.

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::testing {

class InputTest : public BridgeTest {
protected:
    void SetUp() override {
        input::InputPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)input::InputPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

}  // namespace Brindlewave::Swig::testing
