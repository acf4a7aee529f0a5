#pragma once

// Shared pieces of the sms_model bridge tests: the common fixture (no native object outlives
// a test) that also clears what the sms_model runtime holds for the test's thread.

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/sms_model/sms_modelPINVOKE.h"

namespace Brindlewave::Swig::testing {

namespace sms = ::Brindlewave::Swig::sms_model;
using sms::sms_modelPINVOKE;

class SmsModelTest : public BridgeTest {
protected:
    void SetUp() override {
        sms_modelPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)sms_modelPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

}  // namespace Brindlewave::Swig::testing
