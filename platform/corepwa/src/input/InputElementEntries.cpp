// The entries of IInputSource and IInputTarget: core media elements (avstack_base) at a class
// level of their own; every operation goes through IMediaElement's entries on the base level.

#include "Shim.h"
#include "avstack_base/MediaObjects.h"
#include "corepwa/input_rows.h"
#include "corepwa/input_slots.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;

namespace {
inline constexpr ClassId kInputSource{"IInputSource"};
inline constexpr ClassId kInputTarget{"IInputTarget"};
}  // namespace

#define INPUT_ELEMENT_ENTRIES(Cls, level)                                                       \
    CORE_DEFINE_IN(input, void*, new_##Cls, ()) {                                               \
        return Shim<irows::new_##Cls, InputCore>([&](auto) {                                    \
            return media::Elements::NewHandle(media::Elements::Make(media::kIMediaElementObject), \
                                              level);                                           \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(input, void, delete_##Cls, (void* self)) {                                   \
        Shim<irows::delete_##Cls, InputCore>(                                                   \
            [&](auto entry) { media::Elements::DeleteHandle(self, level, entry); });            \
    }                                                                                           \
    CORE_DEFINE_IN(input, void*, Cls##_SWIGSmartPtrUpcast, (void* self)) {                      \
        return Shim<irows::Cls##_SWIGSmartPtrUpcast, InputCore>([&](auto entry) {               \
            return media::Elements::NewHandle(media::Elements::OfOptional(self, level, entry),  \
                                              media::kIMediaElement);                           \
        });                                                                                     \
    }                                                                                           \
    CORE_DEFINE_IN(input, void, Cls##_director_connect,                                         \
                   (void* self, CORE_SLOT_PARAMS(input, Cls, 10))) {                            \
        Shim<irows::Cls##_director_connect, InputCore>([&](auto entry) {                        \
            media::ConnectSlots(media::Elements::Of(self, level, entry)->slots, slot0, slot1,   \
                                slot2, slot3, slot4, slot5, slot6, slot7, slot8, slot9);        \
        });                                                                                     \
    }
INPUT_ELEMENT_ENTRIES(IInputSource, kInputSource)
INPUT_ELEMENT_ENTRIES(IInputTarget, kInputTarget)
#undef INPUT_ELEMENT_ENTRIES

}  // namespace plat::corepwa
