#pragma once

// The fixture of the input module's tests: the module registered before the leak count
// starts, and no failure left pending for the next test; the slots a director connected.

#include <cstddef>
#include <vector>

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

// The slots an overridable object handed the core, in order.
std::vector<std::size_t> Connected(const auto& object) {
    std::vector<std::size_t> slots;
    const auto bound = object.ConnectedSlots();
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (bound[i]) {
            slots.push_back(i);
        }
    }
    return slots;
}

}  // namespace Brindlewave::Swig::testing
