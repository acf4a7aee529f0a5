#pragma once

// Test controls of the stand-in core, exported by libcore_pwa.so beside the entry points but
// outside their naming pattern. Nothing in the program calls these; tests do, to count
// native objects, read what the core was asked, inject failures and catch misuse.
//
// All functions are safe from any thread. Settings (faults, the value for true, the misuse
// handler) are process-wide: a test that changes one restores it (the Scoped... helpers).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corepwa/core_abi.h"
#include "corepwa/host.h"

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

// ---- callbacks, directors and signals -----------------------------------------------------
// Families are named as in common_callbacks.def ("StringCallback"); an unknown name throws
// std::invalid_argument.

// Runs `work` on the core's own thread (one thread, a FIFO queue: the thread from which the
// core makes its reverse calls) and waits for it; rethrows what `work` threw. Called on the
// core's thread, runs `work` at once.
CORE_API void RunOnCoreThread(std::function<void()> work);
CORE_API std::thread::id CoreThreadId();

// The core's clock, on which its timers run (their work on the core's thread): steady time
// until a test makes it manual; manual time moves only by AdvanceCoreClock, which hands the
// timers then due to the core's thread in due order. Process-wide: a test that makes it
// manual puts it back.
CORE_API void UseManualCoreClock(bool manual);
CORE_API void AdvanceCoreClock(std::chrono::milliseconds by);
// A timer of the core's clock running `work` once `after` has passed; its id.
CORE_API std::uint64_t ScheduleOnCoreClock(std::chrono::milliseconds after,
                                           std::function<void()> work);
// Whether the timer was still waiting (it will not run).
CORE_API bool CancelCoreTimer(std::uint64_t id);

// One call a recorder received: each value as text, in order, and the calling thread.
// Numbers in decimal (a bool as the raw integer), text as is or "<null>", an error code as
// "error_code(<value>)", a container as "<class>(<size>)", a function object as "callback".
// `callbacks` has one entry per value: the recorder's own copy of a function object it
// received (null for a null address and for every other kind), so a test can call it later;
// dropping the last reference deletes the copy.
struct RecordedCall {
    std::vector<std::string> values;
    std::thread::id thread;
    std::vector<std::shared_ptr<void>> callbacks;
};

// What a recorder received, safe from any thread.
class RecorderLog {
public:
    void Add(RecordedCall call) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        changed_.notify_all();
    }
    [[nodiscard]] std::vector<RecordedCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    [[nodiscard]] std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    // Waits until `count` calls arrived or `deadline` passed; whether they did.
    [[nodiscard]] bool WaitFor(std::size_t count,
                               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return calls_.size() >= count; });
    }
    // Drops the calls and their function-object copies.
    void Clear() {
        std::vector<RecordedCall> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(calls_);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RecordedCall> calls_;
};

// A new native function object of `family` that records every call and returns `answer`
// (the bool families). Owned by the caller: release it with the family's delete entry.
struct Recorder {
    void* functionObject = nullptr;
    std::shared_ptr<RecorderLog> log;
};
CORE_API Recorder MakeRecorder(std::string_view family, std::int32_t answer = 0);

// A new native signal of `family`, owned by the caller (delete_Signal<family>).
CORE_API void* NewSignal(std::string_view family);

// A copy of `functionObject` that the core holds, as it keeps a completion handler (a hold
// on its director, pinning it on the first); ReleaseHeldCopy lets it go (unpinning on the
// last hold), on the calling thread.
CORE_API void* HoldCopy(std::string_view family, void* functionObject);
CORE_API void ReleaseHeldCopy(std::string_view family, void* copy);

// A native director as the core sees it: which entry points its connection handed over,
// how many function objects hold it, and how often the core called pin and unpin (its own
// when the entry point is null). Kept for a deleted director until its address is reused.
struct DirectorInfo {
    bool known = false;
    bool alive = false;
    bool connected = false;  // director_connect was called
    bool pinEntry = false;
    bool unpinEntry = false;
    bool callEntry = false;
    std::int32_t holds = 0;
    std::uint64_t pins = 0;
    std::uint64_t unpins = 0;
};
CORE_API DirectorInfo DirectorState(const void* director);

// ---- shared objects ----------------------------------------------------------------------
// Objects kept under shared ownership count their handles under the class level
// ("IBluetoothService", "BluetoothPeer") and the objects themselves under "<class> object".

// A new handle (one counted reference, owned by the caller, released with the class's
// delete entry) to the object of `handle`, as the core keeps a share of its own.
CORE_API void* ShareOf(std::string_view className, void* handle);

// Waits until a slot connection of the service of `serviceHandle` is waiting for slot calls
// in flight on other threads; whether one did before `deadline`.
CORE_API bool WaitForSlotsConnectWaiting(void* serviceHandle, std::chrono::milliseconds deadline);

// The same for a media element or buffer (`className` "IMediaElement" or "IMediaBuffer").
CORE_API bool WaitForMediaSlotsConnectWaiting(std::string_view className, void* handle,
                                              std::chrono::milliseconds deadline);

// A core media element as the core sees it (an IMediaElement handle): its state and how
// often its own operations ran.
struct MediaElementInfo {
    enum class State { Stopped, Started, Paused } state = State::Stopped;
    int start = 0, stop = 0, pause = 0, resume = 0, refresh = 0, flush = 0, frames = 0;
};
CORE_API MediaElementInfo MediaElementState(void* handle);
// The bytes of a core media buffer (an IMediaBuffer handle), which the bridge cannot read.
CORE_API std::vector<std::uint8_t> MediaBufferBytes(void* handle);
// A new core media buffer of type 11 (an IMediaBuffer handle the caller owns) holding the
// report descriptor of the HID events packer's reports for `deviceType` (1 keyboard, 2
// mouse); null for another device type.
CORE_API void* HidReportDescriptorBuffer(std::int32_t deviceType);

// A session of the core's service base over a scripted link, as an IBluetoothService handle
// (owned by the caller: delete_IBluetoothService). Opening its link answers `openResult`.
CORE_API void* NewScriptedSession(std::int32_t openResult = 0);
// A protocol request of the session (`callback` an ErrorCodeCallback, copied): answers
// `result` once done, or holds the session's worker until the link drops.
CORE_API void ScriptedRequest(void* session, void* callback, std::int32_t result,
                              bool untilLinkDrops = false);
// The session's link goes away.
CORE_API void DropScriptedLink(void* session);

// ---- the HID device role -----------------------------------------------------------------
// A HID device role that records what the core asks of it: the addresses it was asked to
// connect to, the reports it received, how often it was told to disconnect. `Connect` answers
// the scripted result; RaiseDisconnection plays the link going away on the caller's thread.
class HidDeviceRecorder final : public host::IHidDevice {
public:
    explicit HidDeviceRecorder(std::int32_t connectResult = 0) : connectResult_(connectResult) {}

    std::int32_t Connect(const std::string& address) override {
        std::lock_guard lock(mutex_);
        addresses_.push_back(address);
        changed_.notify_all();
        return connectResult_;
    }
    void SendReport(std::span<const std::uint8_t> report) override {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(report.begin(), report.end());
        changed_.notify_all();
    }
    void Disconnect() override {
        std::lock_guard lock(mutex_);
        ++disconnects_;
        changed_.notify_all();
    }
    void OnDisconnected(std::function<void()> handler) override {
        std::lock_guard lock(mutex_);
        onDisconnected_ = std::move(handler);
    }

    void SetConnectResult(std::int32_t result) {
        std::lock_guard lock(mutex_);
        connectResult_ = result;
    }
    void RaiseDisconnection() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            handler = onDisconnected_;
        }
        if (handler) {
            handler();
        }
    }
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    [[nodiscard]] std::vector<std::string> Addresses() const {
        std::lock_guard lock(mutex_);
        return addresses_;
    }
    [[nodiscard]] int Disconnects() const {
        std::lock_guard lock(mutex_);
        return disconnects_;
    }
    // Waits until `count` reports arrived or `deadline` passed; whether they did.
    [[nodiscard]] bool WaitForReports(std::size_t count,
                                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return reports_.size() >= count; });
    }
    [[nodiscard]] bool WaitForDisconnects(int count,
                                          std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return disconnects_ >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::int32_t connectResult_;
    std::vector<std::string> addresses_;
    std::vector<std::vector<std::uint8_t>> reports_;
    int disconnects_ = 0;
    std::function<void()> onDisconnected_;
};

// A HID input client as the core sees it (a HidInputClient handle).
struct HidClientInfo {
    std::uint64_t idleTimeoutMs = 0;
    bool paused = false;
    bool sdpRefresh = false;
    bool digitizer = false;  // "android": touch reports besides keyboard and mouse
    bool hasContext = false;
    bool connected = false;
};
CORE_API HidClientInfo HidClientState(void* handle);
// Returns once the work the client's worker had queued, and what that work handed the core's
// thread, has run and let go of the client (`serviceHandle` an IBluetoothService handle of it).
CORE_API void FlushHidClient(void* serviceHandle);
// The same for a message-access session (Sms, SmsReconnectable).
CORE_API void FlushSmsSession(void* serviceHandle);
// The same for a phonebook session (PhoneBook, PhoneBookReconnectable).
CORE_API void FlushPhoneBookSession(void* serviceHandle);
// What a phone cannot cause. The next request of `operation` ("sendMessage",
// "getConvoListThroughBt", "getConversationThroughBt", "getMsg", "setMsgReadStatus",
// "deleteMsg") answers `code` without asking the phone.
CORE_API void SetSmsNextAnswer(void* serviceHandle, std::string_view operation, std::int32_t code);
// Emits the session's signal `name` from the core's thread: a none message, a null error code
// of 20008, texts "handle", "old", "new", true.
CORE_API void EmitSmsSignal(void* serviceHandle, std::string_view name);
// Waits until the core's input context of `handle` (an IInputContext handle) has a slot
// connection waiting for slot calls in flight on other threads.
CORE_API bool WaitForContextSlotsConnectWaiting(void* handle, std::chrono::milliseconds deadline);

}  // namespace plat::corepwa::testing
