#pragma once

// What the stand-in core records about its callers and what tests arm it with: call counts
// and the call log, registrations, injected faults, the value sent for true.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Modules.h"
#include "corepwa/testing.h"

namespace plat::corepwa {

// Index of a member part in the `common` table, computed at compile time.
consteval std::size_t CommonRowIndex(std::string_view name) {
    std::size_t index = 0;
    for (auto candidate : ::corepwa::rows::common::kAllNames) {
        if (candidate == name) {
            return index;
        }
        ++index;
    }
    throw "entry missing from the common table";
}

class Control {
public:
    static Control& Instance();

    // Counts the call of row `rowIndex` of `module`, logs it when the call log is on.
    void OnCall(ModuleId module, std::size_t rowIndex, std::string_view name) noexcept;
    void OnRegistration(std::string_view name) noexcept;

    // The faults armed for `name`, taken (disarmed) by this call; empty almost always.
    [[nodiscard]] std::vector<testing::Fault> TakeFaults(std::string_view name) noexcept;

    [[nodiscard]] std::int32_t True() const noexcept { return trueValue_.load(); }
    [[nodiscard]] std::int32_t FromBool(bool value) const noexcept { return value ? True() : 0; }

    void InjectFaults(std::string_view entry, std::vector<testing::Fault> faults);
    void ClearFaults();
    void SetTrueValue(std::int32_t value) { trueValue_.store(value); }
    [[nodiscard]] std::vector<testing::Registration> Registrations() const;
    [[nodiscard]] std::uint64_t CallCount(std::string_view entry) const;
    [[nodiscard]] std::uint64_t FirstCallSequence(std::string_view entry) const;
    void StartCallLog();
    [[nodiscard]] std::vector<std::string> StopCallLog();

private:
    // How often each row of one module ran, and the sequence number of its first call.
    struct RowCounters {
        explicit RowCounters(std::size_t rows) : calls(rows), firstCall(rows) {}
        std::vector<std::atomic<std::uint64_t>> calls;
        std::vector<std::atomic<std::uint64_t>> firstCall;
    };
    // The counters of the row named `entry` in any module (member names are unique across
    // modules), null when no table has it.
    [[nodiscard]] const std::atomic<std::uint64_t>* Counter(std::string_view entry,
                                                            bool first) const noexcept;

    Control();

    std::atomic<std::uint64_t> sequence_{0};
    std::vector<RowCounters> counters_;
    std::atomic<int> armedFaults_{0};
    std::atomic<std::int32_t> trueValue_{1};
    std::atomic<bool> logging_{false};

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<testing::Fault>, std::less<>> faults_;
    std::vector<testing::Registration> registrations_;
    std::vector<std::string> callLog_;
};

}  // namespace plat::corepwa
