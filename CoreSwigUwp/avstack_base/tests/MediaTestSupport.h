#pragma once

// Shared pieces of the media bridge tests: the common fixture (no native object outlives a
// test) that also clears what the avstack_base runtime holds for the test's thread, and the
// call counts of single entries.

#include <string_view>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/avstack_base/IMediaElement.h"

namespace Brindlewave::Swig::testing {

namespace av = ::Brindlewave::Swig::avstack_base;
using av::AVStackBasePINVOKE;
namespace avrows = ::corepwa::rows::avstack_base;

class MediaTest : public BridgeTest {
protected:
    void SetUp() override {
        AVStackBasePINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)AVStackBasePINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

// How often `entry` runs while `work` does.
template <class Work>
std::uint64_t CallsDuring(std::string_view entry, Work&& work) {
    const auto before = core::CallCount(entry);
    work();
    return core::CallCount(entry) - before;
}

}  // namespace Brindlewave::Swig::testing
