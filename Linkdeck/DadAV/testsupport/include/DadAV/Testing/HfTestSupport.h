#pragma once

// Test support shared by the hands-free suites.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Testing/RecordingLogger.h"
#include "Common/Threading/DirectDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "DadAV/HfThreading.h"

namespace DadAV::Testing {

// How many logged lines hold `part`, in their text or their private value.
[[nodiscard]] inline std::size_t CountLogged(const std::vector<Brindlewave::Testing::LoggedLine>& lines,
                                             std::string_view part) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [part](const auto& logged) {
        return logged.line.find(part) != std::string::npos ||
               logged.pii.find(part) != std::string::npos;
    }));
}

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
