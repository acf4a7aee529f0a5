#pragma once

// Shared pieces of the contacts_model bridge tests: the common fixture (no native object
// outlives a test) that also clears what the contacts_model runtime holds for the test's
// thread.

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/contacts_model/contacts_modelPINVOKE.h"

namespace Brindlewave::Swig::testing {

namespace contacts = ::Brindlewave::Swig::contacts_model;
using contacts::contacts_modelPINVOKE;

class ContactsModelTest : public BridgeTest {
protected:
    void SetUp() override {
        contacts_modelPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)contacts_modelPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

}  // namespace Brindlewave::Swig::testing
