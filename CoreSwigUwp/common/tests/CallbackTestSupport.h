#pragma once

// Helpers of the callback tests: program values as text (the form the stand-in's recorders
// use), native values the core hands over, a recording handler, and samples of the
// representative families.

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BridgeTestSupport.h"
#include "Common/Threading/IDispatcher.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "CoreSwigUwp/common/ErrorDomains.h"
#include "plat/ManualLoop.h"

namespace Brindlewave::Swig::testing {

using namespace ::Brindlewave::Swig::common;

// ---- the UI thread, drained by the test ---------------------------------------------------
// A main dispatcher over a loop the test drains on its own thread (that thread is then the
// dispatcher's thread). Installed for its scope; the previous dispatcher is put back.
class DrainedDispatcher final : public Threading::IDispatcher {
public:
    [[nodiscard]] bool HasThreadAccess() const override { return loop_->HasThreadAccess(); }
    // Runs what is queued, and what that queues, on the calling thread; how many ran.
    std::size_t Drain() { return loop_->RunUntilIdle(); }
    [[nodiscard]] std::size_t Pending() const { return loop_->PendingCount(); }

protected:
    plat::Task<void> DoInvoke(Threading::Action work) override {
        loop_->Post(std::move(work));
        return plat::CompletedTask();
    }
    plat::Task<void> DoInvokeTask(Threading::AsyncAction work) override {
        loop_->Post([work = std::move(work)] { plat::Detach(Threading::StartWork(work)); });
        return plat::CompletedTask();
    }

private:
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
};

class ScopedMainDispatcher {
public:
    ScopedMainDispatcher()
        : dispatcher_(std::make_shared<DrainedDispatcher>()),
          previous_(Threading::MainThreadDispatcher::Dispatcher()) {
        Threading::MainThreadDispatcher::SetDispatcher(dispatcher_);
    }
    ~ScopedMainDispatcher() {
        dispatcher_->Drain();
        Threading::MainThreadDispatcher::SetDispatcher(previous_);
    }
    ScopedMainDispatcher(const ScopedMainDispatcher&) = delete;
    ScopedMainDispatcher& operator=(const ScopedMainDispatcher&) = delete;
    DrainedDispatcher& operator*() const { return *dispatcher_; }
    DrainedDispatcher* operator->() const { return dispatcher_.get(); }

private:
    std::shared_ptr<DrainedDispatcher> dispatcher_;
    std::shared_ptr<Threading::IDispatcher> previous_;
};

// What arrived, on which thread; waited on with a deadline.
template <class T>
class Arrivals {
public:
    void Add(T value) {
        {
            std::lock_guard lock(mutex_);
            values_.push_back(std::move(value));
            threads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    }
    [[nodiscard]] bool WaitFor(std::size_t count,
                               std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return values_.size() >= count; });
    }
    [[nodiscard]] std::vector<T> Values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    [[nodiscard]] std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
    std::vector<std::thread::id> threads_;
};

// ---- program values as text ---------------------------------------------------------------
inline std::string Describe(const Text& text) {
    return text ? *text : "<null>";
}
inline std::string Describe(bool value) {
    return value ? "true" : "false";
}
template <class T>
requires std::is_arithmetic_v<T> std::string Describe(T value) {
    return fmt::format("{}", value);
}
inline std::string Describe(const std::shared_ptr<error_code>& code) {
    return code ? fmt::format("error_code({})", code->value()) : "<null>";
}
inline std::string Describe(const std::shared_ptr<ByteVector>& bytes) {
    return bytes ? fmt::format("ByteVector({})",
                               CommonPINVOKE::Invoke<rows::ByteVector_size>(bytes->CPtr()))
                 : "<null>";
}
template <class R, class... A>
std::string Describe(const std::function<R(A...)>& function) {
    return function ? "callback" : "<null>";
}

// ---- native values the core hands over -----------------------------------------------------
// A native error code of `value`, owned by the caller (delete_error_code).
inline void* NativeErrorCode(std::int32_t value) {
    return CommonPINVOKE::Invoke<rows::GeneralErrors_getErrorCode>(value);
}
inline std::shared_ptr<error_code> ErrorCodeOf(std::int32_t value) {
    return std::make_shared<error_code>(NativeErrorCode(value), true);
}
// A native byte vector of `size` bytes, owned by the caller (delete_ByteVector).
inline void* NativeBytes(int size) {
    void* bytes = CommonPINVOKE::Invoke<rows::new_ByteVector__SWIG_0>();
    for (int i = 0; i < size; ++i) {
        CommonPINVOKE::Invoke<rows::ByteVector_Add>(bytes, static_cast<std::uint8_t>(i));
    }
    return bytes;
}
inline std::shared_ptr<ByteVector> BytesOf(int size) {
    return std::make_shared<ByteVector>(NativeBytes(size), true);
}

// ---- a handler that records what it received ---------------------------------------------
struct Delivery {
    std::vector<std::string> values;
    std::thread::id thread;
};

class HandlerLog {
public:
    template <class... A>
    void Add(const A&... args) {
        std::lock_guard lock(mutex_);
        deliveries_.push_back({{Describe(args)...}, std::this_thread::get_id()});
    }
    [[nodiscard]] std::vector<Delivery> Deliveries() const {
        std::lock_guard lock(mutex_);
        return deliveries_;
    }
    [[nodiscard]] std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return deliveries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Delivery> deliveries_;
};

// A program function of family X recording into `log`; the bool families answer `answer`.
template <class X>
typename X::Function Recording(std::shared_ptr<HandlerLog> log, bool answer = true) {
    return [log, answer](auto... args) {
        log->Add(args...);
        if constexpr (std::is_same_v<typename X::Result, bool>) {
            return answer;
        }
    };
}

// The entry `Row` called on the core's thread.
template <class Row, class... A>
auto OnCoreThread(A... args) {
    using Result = decltype(Row::fn(args...));
    if constexpr (std::is_void_v<Result>) {
        core::RunOnCoreThread([&] { CommonPINVOKE::Invoke<Row>(args...); });
    } else {
        Result result{};
        core::RunOnCoreThread([&] { result = CommonPINVOKE::Invoke<Row>(args...); });
        return result;
    }
}

// Native objects made for one test and released at its end.
class Natives {
public:
    Natives() = default;
    Natives(const Natives&) = delete;
    Natives& operator=(const Natives&) = delete;
    ~Natives() {
        for (auto& release : releases_) {
            release();
        }
    }
    void* ErrorCode(std::int32_t value) {
        void* code = NativeErrorCode(value);
        releases_.emplace_back([code] { CommonPINVOKE::Invoke<rows::delete_error_code>(code); });
        return code;
    }
    void* Bytes(int size) {
        void* bytes = NativeBytes(size);
        releases_.emplace_back([bytes] { CommonPINVOKE::Invoke<rows::delete_ByteVector>(bytes); });
        return bytes;
    }
    // A recorder of family `X`.
    template <class X>
    core::Recorder Recorder(std::int32_t answer = 0) {
        auto recorder = core::MakeRecorder(X::FamilyTag::name, answer);
        releases_.emplace_back([recorder] {
            recorder.log->Clear();
            CommonPINVOKE::Invoke<typename X::FamilyTag::Delete>(recorder.functionObject);
        });
        return recorder;
    }

private:
    std::vector<std::function<void()>> releases_;
};

// ---- samples of the representative families ----------------------------------------------
// Program(): values a forward call sends, and Recorded: what the core's recorder logs of them.
// Core(natives): the core-side values of a reverse call, and Delivered: what the handler gets.
template <class X>
struct Sample;

template <>
struct Sample<StringCallback> {
    static auto Program() { return std::make_tuple(Text("h\u00e9llo")); }
    inline static const std::vector<std::string> Recorded{"h\u00e9llo"};
    static auto Core(Natives&) { return std::make_tuple("from the core"); }
    inline static const std::vector<std::string> Delivered{"from the core"};
};

template <>
struct Sample<WStringCallback> {
    static auto Program() { return std::make_tuple(Text("w\u00efde \U0001F600")); }
    inline static const std::vector<std::string> Recorded{"w\u00efde \U0001F600"};
    static auto Core(Natives&) { return std::make_tuple(u"core \u00e9 \U0001F600"); }
    inline static const std::vector<std::string> Delivered{"core \u00e9 \U0001F600"};
};

template <>
struct Sample<TwoWstringCallback> {
    static auto Program() { return std::make_tuple(Text("first"), Text()); }
    inline static const std::vector<std::string> Recorded{"first", "<null>"};
    static auto Core(Natives&) {
        return std::make_tuple(u"first", static_cast<const char16_t*>(nullptr));
    }
    inline static const std::vector<std::string> Delivered{"first", "<null>"};
};

template <>
struct Sample<ErrorCodeCallback> {
    static auto Program() { return std::make_tuple(ErrorCodeOf(7)); }
    inline static const std::vector<std::string> Recorded{"error_code(7)"};
    static auto Core(Natives& natives) { return std::make_tuple(natives.ErrorCode(9)); }
    inline static const std::vector<std::string> Delivered{"error_code(9)"};
};

template <>
struct Sample<ErrorCodeConstRefCallback> {
    static auto Program() { return std::make_tuple(ErrorCodeOf(7)); }
    inline static const std::vector<std::string> Recorded{"error_code(7)"};
    static auto Core(Natives& natives) { return std::make_tuple(natives.ErrorCode(5)); }
    inline static const std::vector<std::string> Delivered{"error_code(5)"};
};

template <>
struct Sample<ByteArrayErrorCodeCallback> {
    static auto Program() { return std::make_tuple(BytesOf(3), ErrorCodeOf(4)); }
    inline static const std::vector<std::string> Recorded{"ByteVector(3)", "error_code(4)"};
    static auto Core(Natives& natives) {
        return std::make_tuple(natives.Bytes(2), natives.ErrorCode(6));
    }
    inline static const std::vector<std::string> Delivered{"ByteVector(2)", "error_code(6)"};
};

template <>
struct Sample<BoolRequestCallback> {
    static auto Program() { return std::make_tuple(); }
    inline static const std::vector<std::string> Recorded{};
    static auto Core(Natives&) { return std::make_tuple(); }
    inline static const std::vector<std::string> Delivered{};
};

template <>
struct Sample<VoidCallback> {
    static auto Program() { return std::make_tuple(); }
    inline static const std::vector<std::string> Recorded{};
    static auto Core(Natives&) { return std::make_tuple(); }
    inline static const std::vector<std::string> Delivered{};
};

// A double among ints: the calling-convention check.
template <>
struct Sample<TwoIntDoubleIntCallback> {
    static auto Program() { return std::make_tuple(1, -2, 3.25, 2147483647); }
    inline static const std::vector<std::string> Recorded{"1", "-2", "3.25", "2147483647"};
    static auto Core(Natives&) { return std::make_tuple(-7, 8, -0.5, -2147483647 - 1); }
    inline static const std::vector<std::string> Delivered{"-7", "8", "-0.5", "-2147483648"};
};

// Two 64-bit values, the top bit set.
template <>
struct Sample<TwoUlongCallback> {
    static auto Program() {
        return std::make_tuple(std::uint64_t{0x8000'0000'0000'0005}, std::uint64_t{7});
    }
    inline static const std::vector<std::string> Recorded{"9223372036854775813", "7"};
    static auto Core(Natives&) {
        return std::make_tuple(std::uint64_t{18446744073709551615u}, std::uint64_t{1});
    }
    inline static const std::vector<std::string> Delivered{"18446744073709551615", "1"};
};

template <>
struct Sample<IntCallbackEvent> {
    static auto Program() {
        return std::make_tuple(IntCallback::Function([](std::int32_t) {}));
    }
    inline static const std::vector<std::string> Recorded{"callback"};
    static auto Core(Natives& natives) {
        return std::make_tuple(natives.Recorder<IntCallback>().functionObject);
    }
    inline static const std::vector<std::string> Delivered{"callback"};
};

}  // namespace Brindlewave::Swig::testing
