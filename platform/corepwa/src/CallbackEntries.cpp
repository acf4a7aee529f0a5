// The 17 entries of every callback family of `common`, generated from common_callbacks.def
// over the generic model of CallbackModel.h, and the test controls that name a family.
//
// Raising policy: the copy entry raises argument-null for a null function object, and the
// two calls of a family that passes a borrowed error code raise it for a null error code;
// no other entry here raises on its own.

#include <stdexcept>

#include "CallbackModel.h"

namespace plat::corepwa::callbacks {

#define CORE_CALLBACK(X, R, ...)                      \
    template <>                                       \
    struct Classes<abi::common::X> {                  \
        static constexpr ClassId function{#X};        \
        static constexpr ClassId director{#X "Impl"}; \
        static constexpr ClassId signal{"Signal" #X}; \
    };
#include "corepwa/common_callbacks.def"

namespace {

// The test controls of one family.
struct FamilyControls {
    std::string_view name;
    const ClassId* function;
    const ClassId* signal;
};

constexpr FamilyControls kFamilies[] = {
#define CORE_CALLBACK(X, R, ...) \
    {#X, &Classes<abi::common::X>::function, &Classes<abi::common::X>::signal},
#include "corepwa/common_callbacks.def"
};

const FamilyControls& Controls(std::string_view family) {
    for (const auto& controls : kFamilies) {
        if (controls.name == family) {
            return controls;
        }
    }
    throw std::invalid_argument("no callback family named " + std::string(family));
}

}  // namespace

}  // namespace plat::corepwa::callbacks

namespace plat::corepwa::callbacks {

#define CORE_CB_DEFINE_FAMILY(X, F, ...)                                                           \
    CORE_DEFINE(void*, new_##X##__SWIG_0, (void* other)) {                                         \
        return Shim<rows::new_##X##__SWIG_0>([&](auto entry) {                                     \
            if (other == nullptr) {                                                                \
                RaiseArgumentNull("other");                                                        \
            }                                                                                      \
            return FunctionCore::NewCopy(other, Classes<F>::function, entry);                      \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void*, new_##X##__SWIG_1, (void* director)) {                                      \
        return Shim<rows::new_##X##__SWIG_1>([&](auto entry) {                                     \
            auto target = director == nullptr                                                      \
                              ? nullptr                                                            \
                              : DirectorCore::Find(director, Classes<F>::director, entry);         \
            return FunctionCore::New(FunctionCore(std::move(target), nullptr),                     \
                                     Classes<F>::function);                                        \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(F::CoreResult, X##_call, (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {            \
        return Shim<rows::X##_call>([&](auto entry) {                                              \
            auto* object = FunctionCore::Find(self, Classes<F>::function, entry);                  \
            Typed<F>::CheckRequired(CORE_CB_FIRST(__VA_ARGS__));                                   \
            return Typed<F>::Invoke(*object, entry CORE_CB_NAMES(__VA_ARGS__));                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, delete_##X, (void* self)) {                                                  \
        Shim<rows::delete_##X>(                                                                    \
            [&](auto entry) { FunctionCore::Delete(self, Classes<F>::function, entry); });         \
    }                                                                                              \
    CORE_DEFINE(void*, new_##X##Impl, ()) {                                                        \
        return Shim<rows::new_##X##Impl>(                                                          \
            [&](auto) { return DirectorCore::New(Classes<F>::director); });                        \
    }                                                                                              \
    CORE_DEFINE(void, X##Impl_director_connect,                                                    \
                (void* self, F::PinEntry pin, F::UnpinEntry unpin, F::CallEntry call)) {           \
        Shim<rows::X##Impl_director_connect>([&](auto entry) {                                     \
            DirectorCore::Find(self, Classes<F>::director, entry)                                  \
                ->Connect(pin, unpin, reinterpret_cast<ErasedEntry>(call));                        \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, X##Impl_pin, (void* self)) {                                                 \
        Shim<rows::X##Impl_pin>(                                                                   \
            [&](auto entry) { (void)DirectorCore::Find(self, Classes<F>::director, entry); });     \
    }                                                                                              \
    CORE_DEFINE(int32_t, X##Impl_unpin, (void* self)) {                                            \
        return Shim<rows::X##Impl_unpin>([&](auto entry) {                                         \
            (void)DirectorCore::Find(self, Classes<F>::director, entry);                           \
            return int32_t{0};                                                                     \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(F::CoreResult, X##Impl_call, (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {        \
        return Shim<rows::X##Impl_call>([&](auto entry) {                                          \
            const auto call = DirectorCore::Find(self, Classes<F>::director, entry)->Call();       \
            if (call == nullptr) {                                                                 \
                return F::CoreResult();                                                            \
            }                                                                                      \
            return Typed<F>::CallDirector(call, entry CORE_CB_NAMES(__VA_ARGS__));                 \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, delete_##X##Impl, (void* self)) {                                            \
        Shim<rows::delete_##X##Impl>(                                                              \
            [&](auto entry) { DirectorCore::Delete(self, Classes<F>::director, entry); });         \
    }                                                                                              \
    CORE_DEFINE(void*, Signal##X##_connect__SWIG_0, (void* self, void* callback)) {                \
        return Shim<rows::Signal##X##_connect__SWIG_0>([&](auto entry) {                           \
            return SignalCore::Find(self, Classes<F>::signal, entry)                               \
                ->Connect(std::nullopt, callback, Classes<F>::function, entry);                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void*, Signal##X##_connect__SWIG_1, (void* self, int32_t group, void* callback)) { \
        return Shim<rows::Signal##X##_connect__SWIG_1>([&](auto entry) {                           \
            return SignalCore::Find(self, Classes<F>::signal, entry)                               \
                ->Connect(group, callback, Classes<F>::function, entry);                           \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(F::CoreResult, Signal##X##_call, (void* self CORE_CB_PARAMS(F, __VA_ARGS__))) {    \
        return Shim<rows::Signal##X##_call>([&](auto entry) {                                      \
            auto* signal = SignalCore::Find(self, Classes<F>::signal, entry);                      \
            Typed<F>::CheckRequired(CORE_CB_FIRST(__VA_ARGS__));                                   \
            return Typed<F>::Emit(*signal, entry CORE_CB_NAMES(__VA_ARGS__));                      \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(int32_t, Signal##X##_empty, (void* self)) {                                        \
        return Shim<rows::Signal##X##_empty>([&](auto entry) {                                     \
            return Control::Instance().FromBool(                                                   \
                SignalCore::Find(self, Classes<F>::signal, entry)->NumSlots() == 0);               \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(uint32_t, Signal##X##_num_slots, (void* self)) {                                   \
        return Shim<rows::Signal##X##_num_slots>([&](auto entry) {                                 \
            return SignalCore::Find(self, Classes<F>::signal, entry)->NumSlots();                  \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, Signal##X##_disconnect_all_slots, (void* self)) {                            \
        Shim<rows::Signal##X##_disconnect_all_slots>([&](auto entry) {                             \
            SignalCore::Find(self, Classes<F>::signal, entry)->DisconnectAll();                    \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE(void, delete_Signal##X, (void* self)) {                                            \
        Shim<rows::delete_Signal##X>(                                                              \
            [&](auto entry) { SignalCore::Delete(self, Classes<F>::signal, entry); });             \
    }

// The argument names without their leading comma ("a0, a1").
#define CORE_CB_FIRST(...) CORE_CB_DROP_COMMA(CORE_CB_NAMES(__VA_ARGS__))
#define CORE_CB_DROP_COMMA(...) CORE_CB_DROP_COMMA_I(__VA_ARGS__)
#define CORE_CB_DROP_COMMA_I(first, ...) __VA_ARGS__

#define CORE_CALLBACK(X, R, ...) \
    CORE_CB_DEFINE_FAMILY(X, ::corepwa::callbacks::common::X __VA_OPT__(, ) __VA_ARGS__)
#include "corepwa/common_callbacks.def"

}  // namespace plat::corepwa::callbacks

namespace plat::corepwa::testing {

Recorder MakeRecorder(std::string_view family, std::int32_t answer) {
    const auto& controls = callbacks::Controls(family);
    auto log = std::make_shared<RecorderLog>();
    auto recorder = std::make_shared<callbacks::RecorderCore>(callbacks::RecorderCore{log, answer});
    return {callbacks::FunctionCore::New(callbacks::FunctionCore(nullptr, std::move(recorder)),
                                         *controls.function),
            log};
}

void* NewSignal(std::string_view family) {
    return callbacks::SignalCore::New(*callbacks::Controls(family).signal);
}

void* HoldCopy(std::string_view family, void* functionObject) {
    return callbacks::FunctionCore::NewCopy(functionObject, *callbacks::Controls(family).function,
                                            "HoldCopy");
}

void ReleaseHeldCopy(std::string_view family, void* copy) {
    callbacks::FunctionCore::Delete(copy, *callbacks::Controls(family).function, "ReleaseHeldCopy");
}

}  // namespace plat::corepwa::testing
