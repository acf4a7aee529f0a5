#pragma once

// The tag of one callback family X of a module: its ABI shape, the module runtime, the
// delivery and its 17 entries, then the aliases X, XImpl and SignalX. Expanded in the
// module's namespace, where `rows` names the module's rows:
//   BRINDLEWAVE_SWIG_CALLBACK_FAMILY(module, X, Runtime, Delivery)
// and, at namespace Brindlewave::Swig, BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(module, X).

#define BRINDLEWAVE_SWIG_CALLBACK_FAMILY(module, X, RuntimeType, DeliveryType) \
    struct X##Tag {                                                            \
        using Family = ::corepwa::callbacks::module::X;                        \
        using Runtime = RuntimeType;                                           \
        using Delivery = DeliveryType;                                         \
        static constexpr std::string_view name = #X;                           \
        using Copy = rows::new_##X##__SWIG_0;                                  \
        using OnDirector = rows::new_##X##__SWIG_1;                            \
        using Call = rows::X##_call;                                           \
        using Delete = rows::delete_##X;                                       \
        using NewImpl = rows::new_##X##Impl;                                   \
        using DirectorConnect = rows::X##Impl_director_connect;                \
        using ImplPin = rows::X##Impl_pin;                                     \
        using ImplUnpin = rows::X##Impl_unpin;                                 \
        using DeleteImpl = rows::delete_##X##Impl;                             \
        using SignalConnect = rows::Signal##X##_connect__SWIG_0;               \
        using SignalConnectGroup = rows::Signal##X##_connect__SWIG_1;          \
        using SignalCall = rows::Signal##X##_call;                             \
        using SignalEmpty = rows::Signal##X##_empty;                           \
        using SignalNumSlots = rows::Signal##X##_num_slots;                    \
        using SignalDisconnectAll = rows::Signal##X##_disconnect_all_slots;    \
        using DeleteSignal = rows::delete_Signal##X;                           \
    };                                                                         \
    using X = Callback<X##Tag>;                                                \
    using X##Impl = Impl<X##Tag>;                                              \
    using Signal##X = Signal<X##Tag>;

#define BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(module, X) \
    template <>                                     \
    struct TagOf<::corepwa::callbacks::module::X> { \
        using type = module::X##Tag;                \
    };
