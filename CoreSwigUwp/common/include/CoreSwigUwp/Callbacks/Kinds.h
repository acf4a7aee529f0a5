#pragma once

// How each value kind of a callback signature (corepwa/callback_kinds.h) crosses the bridge.
// KindTraits<K> gives:
//   Program           the program-side value: a number, bool, Text, std::shared_ptr<Proxy>,
//                     or the carried signature's program function (std::function)
//   FromCore(core)    core to program, in a reverse call (owned proxies, copied text)
//   Arg(program)      program to core, in a forward call; get() is the core-side value, valid
//                     while the Arg lives (the caller keeps it until the entry returns)
//   ForDeferral(v)    what a delivery queued for later holds instead of `v` (a borrowed value
//                     becomes the program's own copy)
// The kinds are open: a module adds its own (model objects, vectors, enums, opaque handles) by
// specialising KindTraits, and maps each object class P of Own<P> with ProxyOf<P>.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"
#include "corepwa/callback_kinds.h"

namespace Brindlewave::Swig {

namespace kinds = ::corepwa::callbacks;

template <class K>
struct KindTraits;

// The bridge's tag of an ABI signature family (specialised where the family's tag is made).
template <class Family>
struct TagOf;

// The proxy class of an object class P crossing as Own<P>.
template <class P>
struct ProxyOf;

// The program's enumeration of an enumeration tag E crossing as Enum<E>; E itself unless a
// module maps its tag.
template <class E>
struct EnumOf {
    using type = E;
};

// The callback function object class of a family (Callback.h).
template <class Tag, class Kinds = typename Tag::Family::Kinds>
class Callback;

// A program function or value result: void stays void, the core's Bool is bool.
template <class R>
struct ProgramResultOf {
    using type = void;
};
template <>
struct ProgramResultOf<kinds::Bool> {
    using type = bool;
};

namespace detail {
// A kind whose value crosses unchanged.
template <class T>
struct SameValue {
    using Program = T;
    using Core = T;
    static Program FromCore(Core value) noexcept { return value; }
    class Arg {
    public:
        explicit Arg(const Program& value) noexcept : value_(value) {}
        [[nodiscard]] Core get() const noexcept { return value_; }

    private:
        Core value_;
    };
    static Program ForDeferral(Program value) noexcept { return value; }
};
}  // namespace detail

template <>
struct KindTraits<kinds::I32> : detail::SameValue<std::int32_t> {};
template <>
struct KindTraits<kinds::U32> : detail::SameValue<std::uint32_t> {};
template <>
struct KindTraits<kinds::I64> : detail::SameValue<std::int64_t> {};
template <>
struct KindTraits<kinds::U64> : detail::SameValue<std::uint64_t> {};
template <>
struct KindTraits<kinds::F64> : detail::SameValue<double> {};

// 1 or 0 to the core; any non-zero value from it is true.
template <>
struct KindTraits<kinds::Bool> {
    using Program = bool;
    static Program FromCore(std::int32_t value) noexcept { return value != 0; }
    class Arg {
    public:
        explicit Arg(bool value) noexcept : value_(value ? 1 : 0) {}
        [[nodiscard]] std::int32_t get() const noexcept { return value_; }

    private:
        std::int32_t value_;
    };
    static Program ForDeferral(Program value) noexcept { return value; }
};

// Narrow text is UTF-8 on both sides: a copy in, the program's own bytes out.
template <>
struct KindTraits<kinds::NStr> {
    using Program = Text;
    static Program FromCore(const char* text) {
        return text == nullptr ? Text{} : Text{std::in_place, text};
    }
    class Arg {
    public:
        explicit Arg(const Program& text) noexcept : text_(text) {}
        [[nodiscard]] const char* get() const noexcept { return NarrowArg(text_); }

    private:
        const Program& text_;
    };
    static Program ForDeferral(Program text) noexcept { return text; }
};

// Wide text is UTF-16 at the boundary: converted both ways.
template <>
struct KindTraits<kinds::WStr> {
    using Program = Text;
    static Program FromCore(const char16_t* text) {
        return text == nullptr ? Text{} : Text{FromUtf16(text)};
    }
    class Arg {
    public:
        explicit Arg(const Program& text) : wide_(text) {}
        [[nodiscard]] const char16_t* get() const noexcept { return wide_.get(); }

    private:
        WideArg wide_;
    };
    static Program ForDeferral(Program text) noexcept { return text; }
};

// An object the core hands over is the program's: a proxy that owns it. Going to the core, the
// proxy's address; ownership stays where it was.
template <class P>
struct KindTraits<kinds::Own<P>> {
    using Proxy = typename ProxyOf<P>::type;
    using Program = std::shared_ptr<Proxy>;
    static Program FromCore(void* address) { return std::make_shared<Proxy>(address, true); }
    class Arg {
    public:
        explicit Arg(const Program& proxy) noexcept : proxy_(proxy) {}
        [[nodiscard]] void* get() const noexcept { return ProxyBase::getCPtr(proxy_.get()); }

    private:
        Program proxy_;
    };
    static Program ForDeferral(Program proxy) noexcept { return proxy; }
};

namespace detail {
// An object proxy from the core, none for a null address: owning or borrowed. Going to the
// core, the proxy's address.
template <class P, bool Owns>
struct ProxyKind {
    using Proxy = typename ProxyOf<P>::type;
    using Program = std::shared_ptr<Proxy>;
    static Program FromCore(void* address) {
        return address == nullptr ? nullptr : std::make_shared<Proxy>(address, Owns);
    }
    using Arg = typename KindTraits<kinds::Own<P>>::Arg;
    static Program ForDeferral(Program proxy) noexcept { return proxy; }
};
}  // namespace detail

// A shared object the core hands over: one counted reference of the program's own, an owning
// proxy.
template <class P>
struct KindTraits<kinds::Shared<P>> : detail::ProxyKind<P, true> {};

// An object the core lends for its call only: a borrowed proxy. When the call returns its
// proxy is emptied (CallScope), so a program function that kept it passes null afterwards
// instead of a dangling address.
template <class P>
struct KindTraits<kinds::Brw<P>> : detail::ProxyKind<P, false> {
    using typename detail::ProxyKind<P, false>::Program;
    class CallScope {
    public:
        explicit CallScope(Program proxy) noexcept : proxy_(std::move(proxy)) {}
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
        ~CallScope() {
            if (proxy_) {
                proxy_->EndLoan();
            }
        }

    private:
        Program proxy_;
    };
};

// An enumeration crosses as int32_t, cast back unchecked.
template <class E>
struct KindTraits<kinds::Enum<E>> {
    using Program = typename EnumOf<E>::type;
    static Program FromCore(std::int32_t value) noexcept { return static_cast<Program>(value); }
    class Arg {
    public:
        explicit Arg(Program value) noexcept : value_(static_cast<std::int32_t>(value)) {}
        [[nodiscard]] std::int32_t get() const noexcept { return value_; }

    private:
        std::int32_t value_;
    };
    static Program ForDeferral(Program value) noexcept { return value; }
};

// A handle the core passes only to be handed back: a new handle object each time (also for
// null), owning nothing; going to the core, its address.
template <class T>
struct KindTraits<kinds::Opaque<T>> {
    using Handle = typename ProxyOf<T>::type;
    using Program = std::shared_ptr<Handle>;
    static Program FromCore(void* address) { return std::make_shared<Handle>(address, false); }
    class Arg {
    public:
        explicit Arg(const Program& handle) noexcept : address_(Handle::getCPtr(handle.get())) {}
        [[nodiscard]] void* get() const noexcept { return address_; }

    private:
        void* address_;
    };
    static Program ForDeferral(Program handle) noexcept { return handle; }
};

// What a reverse call keeps until the program's function returned: the kind's CallScope
// where it has one.
namespace detail {
struct NoCallScope {
    template <class T>
    explicit NoCallScope(const T&) noexcept {}
};
template <class K>
struct CallScopeOf {
    using type = NoCallScope;
};
template <class K>
requires requires {
    typename KindTraits<K>::CallScope;
}
struct CallScopeOf<K> {
    using type = typename KindTraits<K>::CallScope;
};
}  // namespace detail

// The program function of a signature's handler form: its parameters' program values, and
// its result.
template <class Result, class Kinds>
struct FunctionOf;
template <class Result, class... K>
struct FunctionOf<Result, kinds::KindList<K...>> {
    using type =
        std::function<typename ProgramResultOf<Result>::type(typename KindTraits<K>::Program...)>;
};

// A function object of family Y: from the core, an owning proxy reached through the program
// function AsDelegate makes (an empty function for a null address); to the core, a program
// function wrapped in a handler-backed object and made native, both kept until the entry
// returns (the core copies what it keeps). An empty function crosses as a null address.
template <class Y>
struct KindTraits<kinds::Cb<Y>> {
    using Object = Callback<typename TagOf<Y>::type>;
    using Program = typename FunctionOf<typename Y::Result, typename Y::Kinds>::type;

    static Program FromCore(void* address) {
        if (address == nullptr) {
            return {};
        }
        return Object::Wrap(address, true)->AsDelegate();
    }
    class Arg {
    public:
        explicit Arg(const Program& function) {
            if (function) {
                handler_ = Object::FromFunction(function);
                native_ = Object::makeNative(handler_);
            }
        }
        [[nodiscard]] void* get() const noexcept { return ProxyBase::getCPtr(native_.get()); }

    private:
        std::shared_ptr<Object> handler_;
        std::shared_ptr<Object> native_;
    };
    static Program ForDeferral(Program function) noexcept { return function; }
};

}  // namespace Brindlewave::Swig
