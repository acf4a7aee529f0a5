#pragma once

// Signal<Tag> (`SignalX`): a proxy of one multi-slot signal of the core. The program never
// makes a signal: the proxies of core objects hand out proxies that borrow theirs.
//
// `connect` takes road 1: the program function becomes a handler-backed object and its
// native copy, both kept until the core's connect has returned (the core copies the function
// object into its slot and pins the private director while it holds it). The result is an
// owned `connection`; dropping it leaves the slot connected, so a handler must not capture a
// bare `this` of an object that can go first: capture a weak_ptr, or keep the connection and
// disconnect it. Nothing is cached: one function connected twice makes two slots.
//
// `call` emits the signal on the calling thread; the program's own slots of the 63 signatures
// without a result run later, on the UI thread, after `call` has returned. Only
// `SignalErrorCodeConstRefCallback.call` looks for a pending core failure afterwards.
//
// No member checks the proxy or its arguments: a released proxy passes a null address.

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/common/connection.h"

namespace Brindlewave::Swig {

template <class Tag, class Kinds = typename Tag::Family::Kinds>
class Signal;

template <class Tag, class... K>
class Signal<Tag, kinds::KindList<K...>> final
    : public OwnedProxy<typename Tag::Runtime, typename Tag::DeleteSignal> {
    using Runtime = typename Tag::Runtime;
    using Family = typename Tag::Family;
    using FunctionArg = typename KindTraits<kinds::Cb<Family>>::Arg;

public:
    using Result = typename ProgramResultOf<typename Family::Result>::type;
    using Function = typename Callback<Tag>::Function;
    using FamilyTag = Tag;

    Signal(void* cPtr, bool cMemoryOwn) noexcept
        : OwnedProxy<Runtime, typename Tag::DeleteSignal>(cPtr, cMemoryOwn) {}
    Signal(Signal&&) noexcept = default;
    Signal& operator=(Signal&&) noexcept = default;

    common::connection connect(const Function& callback) {
        const FunctionArg function(callback);
        return {Runtime::template Invoke<typename Tag::SignalConnect>(this->CPtr(), function.get()),
                true};
    }
    // `group` passes unchanged, negatives included.
    common::connection connect(std::int32_t group, const Function& callback) {
        const FunctionArg function(callback);
        return {Runtime::template Invoke<typename Tag::SignalConnectGroup>(this->CPtr(), group,
                                                                           function.get()),
                true};
    }

    Result call(typename KindTraits<K>::Program... args) {
        void* self = this->CPtr();
        const std::tuple<typename KindTraits<K>::Arg...> core{args...};
        return std::apply(
            [self](const auto&... arg) -> Result {
                if constexpr (std::is_void_v<Result>) {
                    Runtime::template Invoke<typename Tag::SignalCall>(self, arg.get()...);
                } else {
                    return Runtime::template Invoke<typename Tag::SignalCall>(self, arg.get()...) !=
                           0;
                }
            },
            core);
    }

    [[nodiscard]] bool empty() const {
        return Runtime::template InvokeBool<typename Tag::SignalEmpty>(this->CPtr());
    }
    [[nodiscard]] std::uint32_t num_slots() const {
        return Runtime::template Invoke<typename Tag::SignalNumSlots>(this->CPtr());
    }
    void disconnect_all_slots() {
        Runtime::template Invoke<typename Tag::SignalDisconnectAll>(this->CPtr());
    }
};

}  // namespace Brindlewave::Swig
