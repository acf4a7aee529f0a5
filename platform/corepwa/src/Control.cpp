/*
 * Keeps one process-wide record of what callers do and what tests have armed. Each entry call goes
 * through OnCall, which works on atomics and takes the mutex only while the call log is on;
 * TakeFaults likewise skips the mutex when nothing is armed. Calls and registrations draw from one
 * sequence counter, so a test can tell which came first. The testing functions at the end forward
 * to the single instance.
 */
#include "Control.h"

#include <thread>
#include <utility>

namespace plat::corepwa {

Control& Control::Instance() {
    static Control control;
    return control;
}

Control::Control() {
    // Counters are laid out in the order of kModuleTables, one slot for each row. OnCall uses the
    // ModuleId as an index here, so the ids must follow the same order. The vector does not change
    // after construction, which lets it be read without the mutex.
    counters_.reserve(kModuleCount);
    for (const auto& table : kModuleTables) {
        counters_.emplace_back(table.rowCount);
    }
}

void Control::OnCall(ModuleId module, std::size_t rowIndex, std::string_view name) noexcept {
    auto& counters = counters_[static_cast<std::size_t>(module)];
    counters.calls[rowIndex].fetch_add(1, std::memory_order_relaxed);
    // Only a row's first call takes a place in the sequence: every entry call passes here.
    if (counters.firstCall[rowIndex].load() == 0) {
        // Numbers start at 1, which leaves 0 to mean "not called yet". Two threads making a row's
        // first call may draw 7 and 8; the exchange keeps whichever is stored first and the other
        // number stays unused.
        const auto sequence = ++sequence_;
        std::uint64_t never = 0;
        counters.firstCall[rowIndex].compare_exchange_strong(never, sequence);
    }
    if (logging_.load(std::memory_order_relaxed)) {
        try {
            std::lock_guard lock(mutex_);
            // Asked again under the mutex, so a call that saw the flag just before StopCallLog
            // adds no line after the log was handed out.
            if (logging_.load()) {
                callLog_.emplace_back(name);
            }
        } catch (...) {
            // The log is a test aid; losing a line must not break the call.
        }
    }
}

void Control::OnRegistration(std::string_view name) noexcept {
    const auto sequence = ++sequence_;
    try {
        std::lock_guard lock(mutex_);
        registrations_.push_back({std::string(name), sequence, std::this_thread::get_id()});
    } catch (...) {
    }
}

std::vector<testing::Fault> Control::TakeFaults(std::string_view name) noexcept {
    // The usual path: nothing is armed, so the call goes on without waiting for the mutex.
    if (armedFaults_.load(std::memory_order_acquire) == 0) {
        return {};
    }
    try {
        std::lock_guard lock(mutex_);
        auto it = faults_.find(name);
        if (it == faults_.end()) {
            return {};
        }
        auto faults = std::move(it->second);
        faults_.erase(it);
        // Counts entry names with armed faults, not single faults: two faults for one name count
        // as 1.
        armedFaults_.store(static_cast<int>(faults_.size()), std::memory_order_release);
        return faults;
    } catch (...) {
        return {};
    }
}

void Control::InjectFaults(std::string_view entry, std::vector<testing::Fault> faults) {
    // At most two faults are kept for an entry; of three given, the last is dropped.
    if (faults.size() > 2) {
        faults.resize(2);
    }
    std::lock_guard lock(mutex_);
    // Replaces what was armed for this entry before instead of adding to it.
    faults_[std::string(entry)] = std::move(faults);
    armedFaults_.store(static_cast<int>(faults_.size()), std::memory_order_release);
}

void Control::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    armedFaults_.store(0, std::memory_order_release);
}

std::vector<testing::Registration> Control::Registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

// A plain search through every table, fine for test queries; OnCall avoids it by being given the
// row index.
const std::atomic<std::uint64_t>* Control::Counter(std::string_view entry,
                                                   bool first) const noexcept {
    for (std::size_t module = 0; module < kModuleCount; ++module) {
        const auto& table = kModuleTables[module];
        for (std::size_t row = 0; row < table.rowCount; ++row) {
            if (table.names[row] == entry) {
                const auto& counters = counters_[module];
                return first ? &counters.firstCall[row] : &counters.calls[row];
            }
        }
    }
    return nullptr;
}

std::uint64_t Control::CallCount(std::string_view entry) const {
    const auto* counter = Counter(entry, false);
    // An unknown name gives 0, the same as an entry that was never called.
    return counter != nullptr ? counter->load() : 0;
}

std::uint64_t Control::FirstCallSequence(std::string_view entry) const {
    const auto* counter = Counter(entry, true);
    return counter != nullptr ? counter->load() : 0;
}

void Control::StartCallLog() {
    std::lock_guard lock(mutex_);
    callLog_.clear();
    logging_.store(true);
}

std::vector<std::string> Control::StopCallLog() {
    std::lock_guard lock(mutex_);
    logging_.store(false);
    return std::exchange(callLog_, {});
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void InjectFaults(std::string_view entry, std::vector<Fault> faults) {
    Control::Instance().InjectFaults(entry, std::move(faults));
}
void ClearFaults() {
    Control::Instance().ClearFaults();
}
std::vector<Registration> Registrations() {
    return Control::Instance().Registrations();
}
std::uint64_t CallCount(std::string_view entry) {
    return Control::Instance().CallCount(entry);
}
std::uint64_t FirstCallSequence(std::string_view entry) {
    return Control::Instance().FirstCallSequence(entry);
}
void StartCallLog() {
    Control::Instance().StartCallLog();
}
std::vector<std::string> StopCallLog() {
    return Control::Instance().StopCallLog();
}
void SetTrueValue(std::int32_t value) {
    Control::Instance().SetTrueValue(value);
}
std::int32_t TrueValue() {
    return Control::Instance().True();
}

}  // namespace plat::corepwa::testing
