#pragma once

// Test support shared by the hands-free suites.

#include <chrono>
#include <memory>
#include <optional>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Threading/DirectDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/HfThreading.h"

namespace DadAV::Testing {

// Makes the hands-free thread's posts run inline, so a test draining its ManualLoop runs
// them in order. The hands-free object is made first, over a dedicated dispatcher, because
// its first use allocates one.
class InlineHfThreading {
public:
    InlineHfThreading() {
        {
            auto dedicated =
                std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("HfSetUp", true);
            Brindlewave::Bluetooth::Threading::ScopedBtDispatcher first(dedicated);
            (void)HfThreading::T();
            (void)dedicated->Quit().WaitFor(std::chrono::seconds(30));
        }
        direct_.emplace(std::make_shared<Brindlewave::Threading::DirectDispatcher>());
    }

private:
    std::optional<Brindlewave::Bluetooth::Threading::ScopedBtDispatcher> direct_;
};

}  // namespace DadAV::Testing
