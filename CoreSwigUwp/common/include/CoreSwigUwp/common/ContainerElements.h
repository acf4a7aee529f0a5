#pragma once

// How one element, key or value of a container proxy crosses the bridge. The vector and map
// templates take one of these per position; the vectors and maps of other modules add their
// own (an object element read as a new proxy) in the same shape:
//
//   value_type            what a read gives the program
//   param_type            what a write takes (a nullable pointer for proxies)
//   Arg(param)            the native argument, alive until the end of the full expression
//   ToParam(value)        a value read earlier, as a write's argument
//   Read<Runtime, Row>()  calls the row, wraps the result, then runs the row's check, so a
//                         throwing check releases what the call returned
//   Same(a, b)            whether two values count as equal (the maps' pair members)

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/Text.h"

namespace Brindlewave::Swig::common {

template <class E>
concept ContainerElement = requires(const typename E::value_type& value) {
    typename E::value_type;
    typename E::param_type;
    { E::ToParam(value) } -> std::convertible_to<typename E::param_type>;
    { E::Same(value, value) } -> std::same_as<bool>;
};

// A number that crosses by value.
template <class T>
requires std::is_arithmetic_v<T>
struct PlainElement {
    using value_type = T;
    using param_type = T;

    [[nodiscard]] static T Arg(T value) noexcept { return value; }
    [[nodiscard]] static T ToParam(const T& value) noexcept { return value; }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static T Read(Args&&... args) {
        return Runtime::template Invoke<Row>(std::forward<Args>(args)...);
    }
    [[nodiscard]] static bool Same(const T& a, const T& b) noexcept { return a == b; }
};

// Narrow text: its own bytes go in, a buffer of the bridge comes back; none stays none.
struct NarrowTextElement {
    using value_type = Text;
    using param_type = const Text&;

    [[nodiscard]] static const char* Arg(const Text& value) noexcept { return NarrowArg(value); }
    [[nodiscard]] static const Text& ToParam(const Text& value) noexcept { return value; }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static Text Read(Args&&... args) {
        return Runtime::template InvokeText<Row>(std::forward<Args>(args)...);
    }
    // Ordinal: byte for byte, two nones equal.
    [[nodiscard]] static bool Same(const Text& a, const Text& b) { return a == b; }
};

// Wide text: a UTF-16 copy goes in for the call, UTF-16 comes back converted.
struct WideTextElement {
    using value_type = Text;
    using param_type = const Text&;

    [[nodiscard]] static WideArg Arg(const Text& value) { return WideArg(value); }
    [[nodiscard]] static const Text& ToParam(const Text& value) noexcept { return value; }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static Text Read(Args&&... args) {
        return Runtime::template InvokeText<Row>(std::forward<Args>(args)...);
    }
    [[nodiscard]] static bool Same(const Text& a, const Text& b) { return a == b; }
};

// A proxy that refers to an object inside its container: every read makes a new borrowed
// proxy (null address for a null result), whose disposal deletes nothing. A write passes the
// proxy's address (null for none); the caller keeps its proxy. Two values are the same when
// they refer to the same native object: fresh proxies of one element are never the same
// proxy object.
template <class Proxy>
requires std::derived_from<Proxy, ProxyBase> && std::constructible_from<Proxy, void*, bool>
struct BorrowedProxyElement {
    using value_type = Proxy;
    using param_type = const Proxy*;

    [[nodiscard]] static void* Arg(const Proxy* value) noexcept {
        return ProxyBase::getCPtr(value);
    }
    [[nodiscard]] static const Proxy* ToParam(const Proxy& value) noexcept { return &value; }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static Proxy Read(Args&&... args) {
        Proxy proxy(Runtime::template Call<Row>(std::forward<Args>(args)...), false);
        Runtime::template CheckAfter<Row>();
        return proxy;
    }
    [[nodiscard]] static bool Same(const Proxy& a, const Proxy& b) noexcept {
        return a.CPtr() == b.CPtr();
    }
};

// A shared object held by its container: every read gives a new proxy that owns the counted
// reference the core returned (none for a null handle), so it outlives the container. A
// write passes the proxy's handle (null for none); the caller keeps its proxy. Two values are
// the same when they are the same handle.
template <class Proxy>
requires std::derived_from<Proxy, ProxyBase> && std::constructible_from<Proxy, void*, bool>
struct SharedProxyElement {
    using value_type = std::shared_ptr<Proxy>;
    using param_type = const std::shared_ptr<Proxy>&;

    [[nodiscard]] static void* Arg(const std::shared_ptr<Proxy>& value) noexcept {
        return ProxyBase::getCPtr(value.get());
    }
    [[nodiscard]] static const std::shared_ptr<Proxy>& ToParam(
        const std::shared_ptr<Proxy>& value) noexcept {
        return value;
    }
    template <class Runtime, class Row, class... Args>
    [[nodiscard]] static std::shared_ptr<Proxy> Read(Args&&... args) {
        void* handle = Runtime::template Call<Row>(std::forward<Args>(args)...);
        auto proxy = handle == nullptr ? nullptr : std::make_shared<Proxy>(handle, true);
        Runtime::template CheckAfter<Row>();
        return proxy;
    }
    [[nodiscard]] static bool Same(const std::shared_ptr<Proxy>& a,
                                   const std::shared_ptr<Proxy>& b) noexcept {
        return ProxyBase::getCPtr(a.get()) == ProxyBase::getCPtr(b.get());
    }
};

}  // namespace Brindlewave::Swig::common
