#pragma once

// The frame every entry of the stand-in core runs in. An entry's body is ordinary C++; the
// shim counts the call, catches everything the body throws and turns it into a failure
// raised through the calling module's callbacks, raises the faults a test armed, and never
// lets an exception cross the C boundary.
//
// Raising policy: a body raises on its own only in rows the bridge checks (bad arguments of
// those rows); a body of any row that meets an address the registry does not know reports
// misuse and the entry returns its zero value (0, false, null).

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Control.h"
#include "ModuleCallbacks.h"
#include "Registry.h"
#include "corepwa/common_rows.h"

namespace plat::corepwa {

namespace rows = ::corepwa::rows::common;

// A failure an entry body raises on its own.
struct CoreError {
    testing::FaultKind kind;
    std::string message;
    std::string paramName;
};

// Thrown by a body after a misuse report, so the entry gives its zero value.
struct MisuseStop {};

[[noreturn]] inline void RaiseArgumentNull(std::string paramName) {
    throw CoreError{testing::FaultKind::ArgumentNull, "Value cannot be null.",
                    std::move(paramName)};
}
[[noreturn]] inline void RaiseOutOfRange(std::string paramName, std::string message) {
    throw CoreError{testing::FaultKind::ArgumentOutOfRange, std::move(message),
                    std::move(paramName)};
}
[[noreturn]] inline void RaiseArgument(std::string paramName, std::string message) {
    throw CoreError{testing::FaultKind::Argument, std::move(message), std::move(paramName)};
}

// `address` as a live `T` of class `cls`, or a misuse report and MisuseStop.
template <class T>
T* Expect(const void* address, const ClassId& cls, std::string_view entry) {
    if (!Registry::Instance().Expect(address, cls, entry)) {
        throw MisuseStop{};
    }
    return static_cast<T*>(const_cast<void*>(address));
}

// Like Expect, but a null address is a null argument of a checked row.
template <class T>
T* ExpectArgument(const void* address, const ClassId& cls, std::string_view entry,
                  std::string paramName) {
    if (address == nullptr) {
        RaiseArgumentNull(std::move(paramName));
    }
    return Expect<T>(address, cls, entry);
}

template <class Signature>
struct SignatureResult;
template <class R, class... A>
struct SignatureResult<R(A...) noexcept> {
    using type = R;
};

// A module of the core as its shims see it: the callbacks its bridge registered and its
// place in the call accounting. `Shim<Row, BluetoothCore>` counts a `bluetooth` row and
// raises through the callbacks `bluetooth` registered.
template <ModuleId Id>
struct CoreModule {
    static const ModuleCallbacks& Callbacks() { return CallbacksOf(Id); }
    template <class Row>
    static void OnCall() noexcept {
        Control::Instance().OnCall(Id, Row::index, Row::name);
    }
};
using CommonCore = CoreModule<ModuleId::common>;
using SmsModelCore = CoreModule<ModuleId::sms_model>;
using ContactsModelCore = CoreModule<ModuleId::contacts_model>;
using ObexCore = CoreModule<ModuleId::obex>;
using BluetoothCore = CoreModule<ModuleId::bluetooth>;
using InputCore = CoreModule<ModuleId::input>;
using AVStackBaseCore = CoreModule<ModuleId::avstack_base>;

// The frame itself, once per result type: runs `invoke(body, name)` and turns what it throws
// into raised failures, then raises the armed faults.
template <class Result>
Result RunShimFrame(const ModuleCallbacks& callbacks, std::string_view name,
                    Result (*invoke)(void* body, std::string_view name), void* body) noexcept {
    [[maybe_unused]] std::conditional_t<std::is_void_v<Result>, char, Result> result{};
    try {
        if constexpr (std::is_void_v<Result>) {
            invoke(body, name);
        } else {
            result = invoke(body, name);
        }
    } catch (const MisuseStop&) {
        return Result();
    } catch (const CoreError& error) {
        callbacks.Raise(error.kind, error.message, error.paramName);
    } catch (const std::bad_alloc& error) {
        callbacks.Raise(testing::FaultKind::OutOfMemory, error.what(), {});
    } catch (const std::out_of_range& error) {
        callbacks.Raise(testing::FaultKind::ArgumentOutOfRange, error.what(), {});
    } catch (const std::exception& error) {
        callbacks.Raise(testing::FaultKind::Application, error.what(), {});
    } catch (...) {
        callbacks.Raise(testing::FaultKind::Application, "unknown failure", {});
    }
    for (const auto& fault : Control::Instance().TakeFaults(name)) {
        callbacks.Raise(fault.kind, fault.message, fault.paramName);
    }
    if constexpr (!std::is_void_v<Result>) {
        return result;
    }
}

// Counts the call of `Row` and runs `body(Row::name)` in the frame. The frame is shared by
// every entry with the same result type, so an entry adds little more than its body.
template <class Row, class Module = CommonCore, class Body>
auto Shim(Body&& body) noexcept -> typename SignatureResult<typename Row::Signature>::type {
    using Result = typename SignatureResult<typename Row::Signature>::type;
    using BodyType = std::remove_reference_t<Body>;
    Module::template OnCall<Row>();
    return RunShimFrame<Result>(
        Module::Callbacks(), Row::name,
        [](void* erased, std::string_view name) -> Result {
            return (*static_cast<BodyType*>(erased))(name);
        },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Definition head of entry `member` of module `mod`; the prototype from the table must match
// it. CORE_DEFINE names a `common` entry.
#define CORE_DEFINE_IN(mod, result, member, params) \
    extern "C" CORE_API result CORE_FN(mod, member) \
    params noexcept
#define CORE_DEFINE(result, member, params) CORE_DEFINE_IN(common, result, member, params)

}  // namespace plat::corepwa
