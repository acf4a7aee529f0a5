// The entries of IMediaElement. Every operation but getName returns nothing; its dispatching
// entry runs slot N when the program connected it, its explicit entry the core's own.

#include "MediaObjects.h"
#include "bluetooth/BluetoothObjects.h"

namespace plat::corepwa {

using media::Buffers;
using media::ElementCore;
using media::Elements;
using media::kIMediaBuffer;
using media::kIMediaElement;
using media::kIMediaElementObject;
namespace arows = ::corepwa::rows::avstack_base;
namespace aslots = ::corepwa::slots::avstack_base;

namespace {

std::shared_ptr<ElementCore> Self(void* self, std::string_view entry) {
    return Elements::Of(self, kIMediaElement, entry);
}

// The element's name: the override's text (copied at once), or the core's own.
NarrowText NameOf(ElementCore& element, bool explicitCall) {
    const auto own = [] {
        return NarrowText{std::string(ElementCore::OwnName())};
    };
    if (explicitCall) {
        return own();
    }
    return element.slots.Dispatch(
        9,
        [](callbacks::ErasedEntry slot) {
            const char* text = reinterpret_cast<media::ElementSlot<9>>(slot)();
            return text == nullptr ? NarrowText{} : NarrowText{text};
        },
        own);
}

}  // namespace

// The dispatching and the explicit entry of `op` (overload suffix `ov`); `body` runs with
// `element` and `explicitCall`.
#define MEDIA_ELEMENT_OP(op, ov, result, params, body)                                          \
    CORE_DEFINE_IN(avstack_base, result, IMediaElement_##op##ov, params) {                      \
        return Shim<arows::IMediaElement_##op##ov, AVStackBaseCore>([&](auto entry) -> result { \
            [[maybe_unused]] const bool explicitCall = false;                                   \
            auto& element = *Self(self, entry);                                                 \
            body;                                                                               \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(avstack_base, result, IMediaElement_##op##SwigExplicitIMediaElement##ov,     \
                   params) {                                                                    \
        return Shim<arows::IMediaElement_##op##SwigExplicitIMediaElement##ov, AVStackBaseCore>( \
            [&](auto entry) -> result {                                                         \
                [[maybe_unused]] const bool explicitCall = true;                                \
                auto& element = *Self(self, entry);                                             \
                body;                                                                           \
            });                                                                                 \
    }

#define MEDIA_ELEMENT_PLAIN_OP(op, N, Own)     \
    MEDIA_ELEMENT_OP(op, , void, (void* self), \
                     media::RunElementOp<N>(                   \
                         element, explicitCall, [&] { element.Own(); }, media::kNoElementArguments))

CORE_DEFINE_IN(avstack_base, void*, new_IMediaElement, ()) {
    return Shim<arows::new_IMediaElement, AVStackBaseCore>([&](auto) {
        return Elements::NewHandle(Elements::Make(kIMediaElementObject), kIMediaElement);
    });
}
CORE_DEFINE_IN(avstack_base, void, delete_IMediaElement, (void* self)) {
    Shim<arows::delete_IMediaElement, AVStackBaseCore>(
        [&](auto entry) { Elements::DeleteHandle(self, kIMediaElement, entry); });
}

MEDIA_ELEMENT_OP(start, __SWIG_0, void, (void* self, void* callback),
                 media::RunElementOp<0>(
                     element, explicitCall,
                     [&] { element.OwnStart(bluetooth::CopyCompletion(callback, entry)); },
                     [&](auto slot) { slot(bluetooth::CopyCompletion(callback, entry)); }))
MEDIA_ELEMENT_OP(start, __SWIG_1, void, (void* self),
                 media::RunElementOp<1>(
                     element, explicitCall, [&] { element.OwnStart(nullptr); }, media::kNoElementArguments))
MEDIA_ELEMENT_PLAIN_OP(stop, 2, OwnStop)
MEDIA_ELEMENT_PLAIN_OP(pause, 3, OwnPause)
MEDIA_ELEMENT_PLAIN_OP(resume, 4, OwnResume)
MEDIA_ELEMENT_OP(registerTarget, , void, (void* self, void* target),
                 const auto core = Elements::OfOptional(target, kIMediaElement, entry);
                 media::RunElementOp<5>(
                     element, explicitCall, [&] { element.OwnRegisterTarget(core); },
                     [&](auto slot) { slot(Elements::NewHandle(core, kIMediaElement)); }))
MEDIA_ELEMENT_OP(onFrame, , void, (void* self, void* buffer),
                 const auto core = Buffers::OfOptional(buffer, kIMediaBuffer, entry);
                 media::RunElementOp<6>(
                     element, explicitCall, [&] { element.OwnOnFrame(core); },
                     [&](auto slot) { slot(Buffers::NewHandle(core, kIMediaBuffer)); }))
MEDIA_ELEMENT_PLAIN_OP(refresh, 7, OwnRefresh)
MEDIA_ELEMENT_PLAIN_OP(flush, 8, OwnFlush)
MEDIA_ELEMENT_OP(getName, , char*, (void* self),
                 return AVStackBaseCore::Callbacks().MakeString(NameOf(element, explicitCall)))

CORE_DEFINE_IN(avstack_base, void, IMediaElement_director_connect,
               (void* self, CORE_SLOT_PARAMS(avstack_base, IMediaElement, 10))) {
    Shim<arows::IMediaElement_director_connect, AVStackBaseCore>([&](auto entry) {
        media::ConnectSlots(Self(self, entry)->slots, slot0, slot1, slot2, slot3, slot4, slot5,
                            slot6, slot7, slot8, slot9);
    });
}

}  // namespace plat::corepwa
