#pragma once

// The value kinds of the core's callback signatures and the shape of one signature family,
// shared by the bridge and the stand-in core. A kind names a parameter's core-side form
// (`Core`); the bridge adds the program side (its own traits), the stand-in its own
// handling. Kinds are open: another module's table may add its own, each with a `Core`.
//
//   I32 U32 I64 U64 F64   the number itself
//   Bool                  int32_t: the program sends 1 or 0, non-zero from the core is true
//   NStr / WStr           NUL-terminated narrow / UTF-16 text, null for none
//   Own<P>                address of a P the receiver owns from then on (a copy)
//   BrwErrorCode          address of an error code the sender keeps (valid during the call)
//   Cb<Y>                 address of a function object of signature family Y
//   Shared<P>             handle of one counted reference to a shared P, the receiver's from
//                         then on (a new reference); null for none
//   Brw<P>                address of a P the sender keeps (valid during the call)
//   Enum<E>               int32_t, cast to the enumeration E unchecked
//
// A family (one row of a callbacks table) derives from FamilyShape<Result, Kinds...>, which
// gives the C types of its entries and of the three entry points a director hands the core.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace corepwa::callbacks {

struct I32 {
    using Core = std::int32_t;
};
struct U32 {
    using Core = std::uint32_t;
};
struct I64 {
    using Core = std::int64_t;
};
struct U64 {
    using Core = std::uint64_t;
};
struct F64 {
    using Core = double;
};
struct Bool {
    using Core = std::int32_t;
};
struct NStr {
    using Core = const char*;
};
struct WStr {
    using Core = const char16_t*;
};
template <class P>
struct Own {
    using Core = void*;
    using Object = P;
};
struct BrwErrorCode {
    using Core = void*;
};
template <class P>
struct Shared {
    using Core = void*;
    using Object = P;
};
template <class P>
struct Brw {
    using Core = void*;
    using Object = P;
};
template <class E>
struct Enum {
    using Core = std::int32_t;
    using Program = E;
};
// A handle to something of the core the program only hands back (never owned or called).
template <class T>
struct Opaque {
    using Core = void*;
    using Object = T;
};
template <class Y>
struct Cb {
    using Core = void*;
    using Family = Y;
};

// The object classes of `common` that cross as Own<P>.
struct error_code;
struct ByteVector;
struct MapStringString;
struct MapStringWString;
struct MapUintWString;
struct MapWstringWstring;
// ... and of `bluetooth`.
struct BluetoothPeer;
struct BluetoothPeerVector;
// The enumerations of `input` that cross as Enum<E>.
struct eMouseButton;
struct ePointerType;

// ... and of `sms_model`.
struct SmsMessage;
struct SmsConversation;
struct SmsMessageVector;
struct SmsConversationVector;
struct SmsConversationsCompletion;
// ... and of `contacts_model`.
struct Contact;
struct ContactEntry;
struct ContactVector;
struct ContactEntryVector;
struct CallHistoryRecordVector;
struct ContactChange;

template <class... K>
struct KindList {};

template <class R>
struct CoreResultOf;
template <>
struct CoreResultOf<void> {
    using type = void;
};
template <>
struct CoreResultOf<Bool> {
    using type = std::int32_t;
};

template <class R, class... K>
struct FamilyShape {
    using Result = R;  // void or Bool
    using Kinds = KindList<K...>;
    using CoreResult = typename CoreResultOf<R>::type;
    static constexpr std::size_t arity = sizeof...(K);
    template <std::size_t I>
    using Kind = std::tuple_element_t<I, std::tuple<K...>>;
    template <std::size_t I>
    using Arg = typename Kind<I>::Core;

    // The entry points a director hands the core, in the core-side forms.
    using PinEntry = void (*)();
    using UnpinEntry = std::int32_t (*)();
    using CallEntry = CoreResult (*)(typename K::Core...);

    // Calls that pass a borrowed error code look for a pending failure afterwards.
    static constexpr bool borrowsErrorCode = (std::is_same_v<K, BrwErrorCode> || ...);
};

}  // namespace corepwa::callbacks

// ---- macros over a row's kinds (up to five parameters) ------------------------------------
#define CORE_CB_COUNT_I(_1, _2, _3, _4, _5, N, ...) N
#define CORE_CB_COUNT(...) CORE_CB_COUNT_I(__VA_ARGS__ __VA_OPT__(, ) 5, 4, 3, 2, 1, 0)
#define CORE_CB_CAT_I(a, b) a##b
#define CORE_CB_CAT(a, b) CORE_CB_CAT_I(a, b)

// ", F::Arg<0> a0, F::Arg<1> a1, ..." for family type F.
#define CORE_CB_PARAMS_0(F)
#define CORE_CB_PARAMS_1(F) , F::Arg<0> a0
#define CORE_CB_PARAMS_2(F) CORE_CB_PARAMS_1(F), F::Arg<1> a1
#define CORE_CB_PARAMS_3(F) CORE_CB_PARAMS_2(F), F::Arg<2> a2
#define CORE_CB_PARAMS_4(F) CORE_CB_PARAMS_3(F), F::Arg<3> a3
#define CORE_CB_PARAMS_5(F) CORE_CB_PARAMS_4(F), F::Arg<4> a4
#define CORE_CB_PARAMS(F, ...) CORE_CB_CAT(CORE_CB_PARAMS_, CORE_CB_COUNT(__VA_ARGS__))(F)

// ", a0, a1, ..." for a row's kinds.
#define CORE_CB_NAMES_0
#define CORE_CB_NAMES_1 , a0
#define CORE_CB_NAMES_2 CORE_CB_NAMES_1, a1
#define CORE_CB_NAMES_3 CORE_CB_NAMES_2, a2
#define CORE_CB_NAMES_4 CORE_CB_NAMES_3, a3
#define CORE_CB_NAMES_5 CORE_CB_NAMES_4, a4
#define CORE_CB_NAMES(...) CORE_CB_CAT(CORE_CB_NAMES_, CORE_CB_COUNT(__VA_ARGS__))
