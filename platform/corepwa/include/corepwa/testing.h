#pragma once

// Test controls of the stand-in core, exported by libcore_pwa.so beside the entry points but
// outside their naming pattern. Nothing in the program calls these; tests do, to count
// native objects, read what the core was asked, inject failures and catch misuse.
//
// All functions are safe from any thread. Settings (faults, the value for true, the misuse
// handler) are process-wide: a test that changes one restores it (the Scoped... helpers).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corepwa/core_abi.h"

namespace plat::corepwa::testing {

// The kinds of failure the core raises, in the order of the module's callbacks.
enum class FaultKind : int {
    Application,
    Arithmetic,
    DivideByZero,
    IndexOutOfRange,
    InvalidCast,
    InvalidOperation,
    IO,
    NullReference,
    OutOfMemory,
    Overflow,
    System,
    Argument,
    ArgumentNull,
    ArgumentOutOfRange,
};
inline constexpr int kFaultKindCount = 14;

struct Fault {
    FaultKind kind = FaultKind::Application;
    std::string message;
    std::string paramName;  // used by the three argument kinds
};

// The next call of `entry` (member part, "error_code_value"), on any thread, raises
// `faults` in order after doing its work; at most two per call. Replaces an armed set.
CORE_API void InjectFaults(std::string_view entry, std::vector<Fault> faults);
CORE_API void ClearFaults();

// Native objects made by `new_*` entries (and results such as GetRange), per class name
// ("KVStore", "error_code", "GeneralErrors", ...). Views into other objects do not count.
struct ObjectCounts {
    std::uint64_t created = 0;
    std::uint64_t deleted = 0;
    std::uint64_t live = 0;
};
CORE_API ObjectCounts Counts(std::string_view className);
CORE_API std::uint64_t TotalLive();

// Registrations received, in order, with a process-wide sequence number shared with calls.
struct Registration {
    std::string name;  // "SWIGRegisterExceptionCallbacks_Common"
    std::uint64_t sequence = 0;
    std::thread::id thread;
};
CORE_API std::vector<Registration> Registrations();

// Per entry since the process started: how often it ran, and the sequence number of its
// first call (0 when never called).
CORE_API std::uint64_t CallCount(std::string_view entry);
CORE_API std::uint64_t FirstCallSequence(std::string_view entry);

// The member parts of the entries called while a ScopedCallLog is alive, in call order.
CORE_API void StartCallLog();
CORE_API std::vector<std::string> StopCallLog();
class ScopedCallLog {
public:
    ScopedCallLog() { StartCallLog(); }
    ~ScopedCallLog() { (void)StopCallLog(); }
    ScopedCallLog(const ScopedCallLog&) = delete;
    ScopedCallLog& operator=(const ScopedCallLog&) = delete;
    [[nodiscard]] std::vector<std::string> Take() {
        auto calls = StopCallLog();
        StartCallLog();
        return calls;
    }
};

// The value the core returns for a true bool (1 by default; any non-zero value is legal).
CORE_API void SetTrueValue(std::int32_t value);
CORE_API std::int32_t TrueValue();
class ScopedTrueValue {
public:
    explicit ScopedTrueValue(std::int32_t value) : previous_(TrueValue()) { SetTrueValue(value); }
    ~ScopedTrueValue() { SetTrueValue(previous_); }
    ScopedTrueValue(const ScopedTrueValue&) = delete;
    ScopedTrueValue& operator=(const ScopedTrueValue&) = delete;

private:
    std::int32_t previous_;
};

// The core log's settings as the core holds them, and the lines it wrote to its file.
struct LogSettings {
    std::int32_t level = 2;
    bool enablePrivate = false;
    bool fileLogDisabled = false;
    std::string folder;  // UTF-8
    std::string prefix;
    std::string suffix;
    std::string header;
    std::string filePath;  // empty until the file is open
};
CORE_API LogSettings CurrentLogSettings();
// Lines written to the file since the last ResetLog, header included, without the
// timestamp and level decoration.
CORE_API std::vector<std::string> WrittenLogLines();
// Closes the file and restores the default settings.
CORE_API void ResetLog();

// An entry given an address that is not a live object of the class it expects.
struct MisuseReport {
    std::string entry;
    const void* address = nullptr;
    std::string expected;  // class and level expected
    std::string found;     // what the registry holds at that address ("nothing", a class)
};
using MisuseHandler = std::function<void(const MisuseReport&)>;
// The default handler writes the report to stderr and aborts. Returns the previous one.
CORE_API MisuseHandler SetMisuseHandler(MisuseHandler handler);
class CORE_API ScopedMisuseRecorder {
public:
    ScopedMisuseRecorder();
    ~ScopedMisuseRecorder();
    ScopedMisuseRecorder(const ScopedMisuseRecorder&) = delete;
    ScopedMisuseRecorder& operator=(const ScopedMisuseRecorder&) = delete;
    [[nodiscard]] std::vector<MisuseReport> Reports() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    MisuseHandler previous_;
};

// A `connection` handle (owned by the caller, released with delete_connection) on a new slot
// of a test signal, and that slot's state as the signal sees it.
CORE_API void* ConnectTestSlot(bool blocked = false);
CORE_API bool TestSlotConnected(const void* connection);

}  // namespace plat::corepwa::testing
