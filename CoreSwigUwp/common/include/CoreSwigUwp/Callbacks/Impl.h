#pragma once

// Impl<Tag> (`XImpl`): the director class of one callback family, the program-side half of a
// native director. The core calls the director's pin, unpin and call through three entry
// points (EntryPoint closures bound to this director); a subclass overrides call, and may
// override pin and unpin.
//
// Construction makes a new native director (`new_XImpl`, owned) and connects, in one
// `director_connect` call, an entry point for each operation the most-derived class
// overrides, null for the others. Which ones are overridden is decided at compile time by the
// subclass: the type of `&Derived::pin` names the class that declares the override in effect,
// and an operation counts as overridden when that class is not Impl<Tag> itself:
//
//     class MyDirector : public StringCallbackImpl {
//     public:
//         MyDirector() : StringCallbackImpl(OverridesOf(&MyDirector::pin, &MyDirector::unpin,
//                                                       &MyDirector::call)) {}
//     protected:
//         void call(Text arg0) override;
//     };
//
// The default pin and unpin ask the native director's own (`XImpl_pin`, `XImpl_unpin`).
// A reverse call converts each core value to its program value (KindTraits::FromCore): owned
// proxies, a borrowed error code, a carried function object as the program function of an
// owning proxy. A failure of an override never reaches the core: the entry point reports it
// to the unhandled-failure hook and answers 0.
//
// Threads: reverse calls come on the core's threads, several at once if the core so calls.
// Release (Dispose, or the destructor) deletes the native director once when owned; the
// entry points go with the object, after the native director.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/EntryPoint.h"
#include "CoreSwigUwp/ProxyBase.h"

namespace Brindlewave::Swig {

template <class Tag, class Kinds = typename Tag::Family::Kinds>
class Impl;

template <class Tag, class... K>
class Impl<Tag, kinds::KindList<K...>>
    : public OwnedProxy<typename Tag::Runtime, typename Tag::DeleteImpl> {
    using Runtime = typename Tag::Runtime;
    using Family = typename Tag::Family;
    using CoreResult = typename Family::CoreResult;

public:
    using Result = typename ProgramResultOf<typename Family::Result>::type;
    using FamilyTag = Tag;

    // Which of pin, unpin and call the most-derived class overrides.
    struct Overrides {
        bool pin = false;
        bool unpin = false;
        bool call = false;
        friend bool operator==(const Overrides&, const Overrides&) = default;
    };

    // The overrides in effect, from `&Derived::pin`, `&Derived::unpin`, `&Derived::call`.
    template <class PinMember, class UnpinMember, class CallMember>
    static constexpr Overrides OverridesOf(PinMember, UnpinMember, CallMember) noexcept {
        return {!DeclaredHere<PinMember>, !DeclaredHere<UnpinMember>, !DeclaredHere<CallMember>};
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // Deletes the native director (when owned) while the entry points still exist.
    ~Impl() override { this->DisposeNoThrow(); }

    virtual void pin() { Runtime::template Invoke<typename Tag::ImplPin>(this->CPtr()); }
    virtual bool unpin() {
        return Runtime::template InvokeBool<typename Tag::ImplUnpin>(this->CPtr());
    }

    // The entry points this director connected (tests, and the private director's checks).
    [[nodiscard]] Overrides Connected() const noexcept {
        return {pinEntry_.has_value(), unpinEntry_.has_value(), callEntry_.has_value()};
    }

protected:
    explicit Impl(Overrides overrides)
        : OwnedProxy<Runtime, typename Tag::DeleteImpl>(
              Runtime::template Invoke<typename Tag::NewImpl>(), true) {
        Connect(overrides);
    }

    virtual Result call(typename KindTraits<K>::Program... args) = 0;

private:
    template <class Member>
    struct MemberClass;
    template <class R, class C, class... A>
    struct MemberClass<R (C::*)(A...)> {
        using type = C;
    };
    template <class Member>
    static constexpr bool DeclaredHere = std::is_same_v<typename MemberClass<Member>::type, Impl>;

    void Connect(Overrides overrides) {
        if (overrides.pin) {
            pinEntry_.emplace([this] { this->pin(); });
        }
        if (overrides.unpin) {
            unpinEntry_.emplace([this] { return this->unpin() ? 1 : 0; });
        }
        if (overrides.call) {
            callEntry_.emplace([this](typename K::Core... args) { return ReverseCall(args...); });
        }
        Runtime::template Invoke<typename Tag::DirectorConnect>(
            this->CPtr(), pinEntry_ ? pinEntry_->get() : nullptr,
            unpinEntry_ ? unpinEntry_->get() : nullptr, callEntry_ ? callEntry_->get() : nullptr);
    }

    // The core's call: each value converted in parameter order, then the override in effect.
    CoreResult ReverseCall(typename K::Core... args) {
        if constexpr (std::is_void_v<CoreResult>) {
            CallInOrder(std::index_sequence_for<K...>{}, args...);
        } else {
            return CallInOrder(std::index_sequence_for<K...>{}, args...) ? 1 : 0;
        }
    }
    template <std::size_t... I>
    Result CallInOrder(std::index_sequence<I...>, typename K::Core... args) {
        // Braced initialisation converts left to right.
        std::tuple<typename KindTraits<K>::Program...> values{KindTraits<K>::FromCore(args)...};
        // Ends the loans of borrowed values once the override returned.
        [[maybe_unused]] const std::tuple<typename detail::CallScopeOf<K>::type...> scopes{
            std::get<I>(values)...};
        return call(std::move(std::get<I>(values))...);
    }

    std::optional<EntryPoint<void()>> pinEntry_;
    std::optional<EntryPoint<std::int32_t()>> unpinEntry_;
    std::optional<EntryPoint<CoreResult(typename K::Core...)>> callEntry_;
};

}  // namespace Brindlewave::Swig
