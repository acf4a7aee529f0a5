#pragma once

// The runtime every proxy of one core module calls through: it registers the module's
// callbacks with the core once, before the module's first entry runs; it keeps the failure
// the core raises during a call pending on the calling thread until the proxy member that
// checks after its call throws it; and it hands the core string results in buffers of the
// bridge's allocator.
//
// `Module` names the module's registration entries (see CommonModule). Entries are called
// through row types of the module's table (corepwa/common_rows.h): `Invoke` runs the check
// exactly where the row says the bridge checks.
//
// Threads: any thread may call. The pending failure is strictly per thread; the count of
// threads with one pending is shared by the module and changed only under its mutex, read
// without it so that the common case (nothing pending anywhere) costs one load.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "CoreSwigUwp/StringBuffers.h"
#include "CoreSwigUwp/Text.h"
#include "corepwa/core_abi.h"
#include "plat/Exception.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Swig {

namespace detail {
template <class Signature>
struct RowResult;
template <class R, class... A>
struct RowResult<R(A...) noexcept> {
    using type = R;
};
}  // namespace detail

template <class Module>
class ModuleRuntime {
public:
    ModuleRuntime() = delete;

    // Registers the module's callbacks on the first call in the process: the 11 exception
    // callbacks, the 3 argument callbacks, the string callback, the wide-string callback, in
    // that order. Concurrent first callers wait until all four registrations are done.
    static void EnsureRegistered() {
        std::call_once(OnceFlag(), [] {
            Module::RegisterExceptionCallbacks(
                &SetPendingApplicationException, &SetPendingArithmeticException,
                &SetPendingDivideByZeroException, &SetPendingIndexOutOfRangeException,
                &SetPendingInvalidCastException, &SetPendingInvalidOperationException,
                &SetPendingIOException, &SetPendingNullReferenceException,
                &SetPendingOutOfMemoryException, &SetPendingOverflowException,
                &SetPendingSystemException);
            Module::RegisterExceptionArgumentCallbacks(&SetPendingArgumentException,
                                                       &SetPendingArgumentNullException,
                                                       &SetPendingArgumentOutOfRangeException);
            Module::RegisterStringCallback(&CreateString);
            Module::RegisterWStringCallback(&CreateWString);
        });
    }

    // The entry of `Row`, after registration; no check.
    template <class Row, class... Args>
    static auto Call(Args&&... args) {
        EnsureRegistered();
        return Row::fn(std::forward<Args>(args)...);
    }

    // The check after a call of `Row`, where the row says the bridge checks; a no-op for
    // the other rows. Call it after any result proxy exists, so a throw releases it.
    template <class Row>
    static void CheckAfter() {
        if constexpr (Row::checks) {
            ThrowPending();
        }
    }

    // Call, then the row's check. A bool result comes back non-zero = true.
    template <class Row, class... Args>
    static auto Invoke(Args&&... args) {
        using Result = typename detail::RowResult<typename Row::Signature>::type;
        if constexpr (std::is_void_v<Result>) {
            Call<Row>(std::forward<Args>(args)...);
            CheckAfter<Row>();
        } else {
            auto result = Call<Row>(std::forward<Args>(args)...);
            CheckAfter<Row>();
            return result;
        }
    }

    // A string result (narrow or wide) as Text; the buffer is freed once, also when the
    // check throws.
    template <class Row, class... Args>
    static Text InvokeText(Args&&... args) {
        StringBuffer buffer(Call<Row>(std::forward<Args>(args)...));
        CheckAfter<Row>();
        return buffer.Take();
    }

    template <class Row, class... Args>
    static bool InvokeBool(Args&&... args) {
        return Invoke<Row>(std::forward<Args>(args)...) != 0;
    }

    // Throws this thread's pending failure, with its own dynamic type, if there is one.
    static void ThrowPending() {
        if (auto pending = SWIGPendingException::Retrieve()) {
            std::rethrow_exception(std::move(pending));
        }
    }

    // The module's pending-failure store.
    class SWIGPendingException {
    public:
        SWIGPendingException() = delete;

        // True only when this thread holds a failure. Reads the shared count first.
        [[nodiscard]] static bool Pending() noexcept {
            return Count().load(std::memory_order_acquire) > 0 && static_cast<bool>(Slot().held);
        }

        // Stores `failure` for this thread. A failure already held is a missed one: that is
        // a program error, reported by an application exception naming the held failure,
        // with `failure` as its inner exception; the slot and count stay as they were.
        static void Set(std::exception_ptr failure) {
            auto& slot = Slot();
            if (slot.held) {
                throw plat::ApplicationException(
                    "FATAL: An earlier pending exception from unmanaged code was missed and "
                    "thus not thrown (" +
                        TextForm(slot.held) + ")",
                    std::move(failure));
            }
            slot.held = std::move(failure);
            std::lock_guard lock(Mutex());
            Count().fetch_add(1, std::memory_order_release);
        }

        // Takes this thread's failure, or null when it holds none.
        [[nodiscard]] static std::exception_ptr Retrieve() noexcept {
            if (Count().load(std::memory_order_acquire) <= 0) {
                return nullptr;
            }
            auto& slot = Slot();
            if (!slot.held) {
                return nullptr;
            }
            auto failure = std::exchange(slot.held, nullptr);
            std::lock_guard lock(Mutex());
            Count().fetch_sub(1, std::memory_order_release);
            return failure;
        }

        // Threads holding a failure (tests).
        [[nodiscard]] static std::int32_t PendingCount() noexcept { return Count().load(); }
    };

    // ---- the callbacks the core calls, on the thread of the native call ----------------
    // Each takes the failure already held (if any) into the new one and stores it. They
    // never throw into the core: a failure to record goes to the unhandled-failure hook.
    static void SetPendingApplicationException(const char* message) noexcept {
        RecordSimple<plat::ApplicationException>(message);
    }
    static void SetPendingArithmeticException(const char* message) noexcept {
        RecordSimple<plat::ArithmeticException>(message);
    }
    static void SetPendingDivideByZeroException(const char* message) noexcept {
        RecordSimple<plat::DivideByZeroException>(message);
    }
    static void SetPendingIndexOutOfRangeException(const char* message) noexcept {
        RecordSimple<plat::IndexOutOfRangeException>(message);
    }
    static void SetPendingInvalidCastException(const char* message) noexcept {
        RecordSimple<plat::InvalidCastException>(message);
    }
    static void SetPendingInvalidOperationException(const char* message) noexcept {
        RecordSimple<plat::InvalidOperationException>(message);
    }
    static void SetPendingIOException(const char* message) noexcept {
        RecordSimple<plat::IOException>(message);
    }
    static void SetPendingNullReferenceException(const char* message) noexcept {
        RecordSimple<plat::NullReferenceException>(message);
    }
    static void SetPendingOutOfMemoryException(const char* message) noexcept {
        RecordSimple<plat::OutOfMemoryException>(message);
    }
    static void SetPendingOverflowException(const char* message) noexcept {
        RecordSimple<plat::OverflowException>(message);
    }
    static void SetPendingSystemException(const char* message) noexcept {
        RecordSimple<plat::SystemException>(message);
    }
    static void SetPendingArgumentException(const char* message, const char* paramName) noexcept {
        Record([&] {
            auto inner = SWIGPendingException::Retrieve();
            return std::make_exception_ptr(plat::ArgumentException(
                MessageOr<plat::ArgumentException>(message), OrEmpty(paramName), inner));
        });
    }
    static void SetPendingArgumentNullException(const char* message,
                                                const char* paramName) noexcept {
        RecordFolded<plat::ArgumentNullException>(message, paramName);
    }
    static void SetPendingArgumentOutOfRangeException(const char* message,
                                                      const char* paramName) noexcept {
        RecordFolded<plat::ArgumentOutOfRangeException>(message, paramName);
    }

    // The string callbacks: a copy in a buffer of the bridge's allocator, null for null.
    static char* CreateString(const char* text) noexcept { return DuplicateNarrow(text); }
    static char16_t* CreateWString(const char16_t* text) noexcept { return DuplicateWide(text); }

private:
    struct PendingSlot {
        std::exception_ptr held;
        PendingSlot() = default;
        PendingSlot(const PendingSlot&) = delete;
        PendingSlot& operator=(const PendingSlot&) = delete;
        // A thread that ends with a failure held must not keep the count up for ever.
        ~PendingSlot() {
            if (held) {
                std::lock_guard lock(Mutex());
                Count().fetch_sub(1, std::memory_order_release);
            }
        }
    };

    static PendingSlot& Slot() noexcept {
        thread_local PendingSlot slot;
        return slot;
    }
    static std::atomic<std::int32_t>& Count() noexcept {
        static std::atomic<std::int32_t> count{0};
        return count;
    }
    static std::mutex& Mutex() noexcept {
        static std::mutex mutex;
        return mutex;
    }
    static std::once_flag& OnceFlag() noexcept {
        static std::once_flag flag;
        return flag;
    }

    // The held failure's full text, without the trailing line end.
    static std::string TextForm(const std::exception_ptr& failure) {
        auto text = Errors::ExceptionUtils::FullText(failure);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }
    static std::string OrEmpty(const char* text) { return text == nullptr ? std::string{} : text; }
    template <class Kind>
    static std::string MessageOr(const char* message) {
        return message == nullptr ? Kind().Message() : std::string(message);
    }

    template <class Make>
    static void Record(Make&& make) noexcept {
        try {
            SWIGPendingException::Set(make());
        } catch (...) {
            plat::ReportUnhandledException(std::current_exception());
        }
    }
    template <class Kind>
    static void RecordSimple(const char* message) noexcept {
        Record([&] {
            auto inner = SWIGPendingException::Retrieve();
            return std::make_exception_ptr(Kind(MessageOr<Kind>(message), inner));
        });
    }
    // The argument-null and argument-out-of-range kinds fold a held failure into their
    // message and carry no inner exception.
    template <class Kind>
    static void RecordFolded(const char* message, const char* paramName) noexcept {
        Record([&] {
            auto inner = SWIGPendingException::Retrieve();
            auto text = MessageOr<Kind>(message);
            if (inner) {
                text += " Inner Exception: " + Errors::ExceptionUtils::Message(inner);
            }
            return std::make_exception_ptr(Kind(std::move(text), OrEmpty(paramName), nullptr));
        });
    }
};

}  // namespace Brindlewave::Swig
