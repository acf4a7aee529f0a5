// The entries of the input module's three media buffers and their event records. A buffer is
// a core media buffer (avstack_base) of type 9 (keyboard), 10 (mouse) or 28 (touch) whose
// bytes are its event, each field laid out little-endian, or big-endian (network order) with
// useNetConversion. A constructor form that drops parameters gives useNetConversion false,
// timestamp the core's now and maxX, maxY 65535. A handle of the buffer's own class and one
// of the IMediaBuffer level (the upcast) refer to the same object.

#include "avstack_base/BufferEntries.h"
#include "corepwa/input_rows.h"
#include "input/InputBufferTypes.h"

namespace plat::corepwa {

using media::BufferCore;
using media::Buffers;
namespace irows = ::corepwa::rows::input;

namespace {

// Each buffer kind has three ids: one for the handles of its own class, one for the object those
// handles share, and one for its event record. Mixing them up makes a lookup search under the
// wrong class.
inline constexpr ClassId kKeyboard{"IInputMediaBufferKeyboard"};
inline constexpr ClassId kKeyboardObject{"IInputMediaBufferKeyboard object"};
inline constexpr ClassId kKeyboardEvent{"IInputMediaBufferKeyboard_EventData"};
inline constexpr ClassId kMouse{"IInputMediaBufferMouse"};
inline constexpr ClassId kMouseObject{"IInputMediaBufferMouse object"};
inline constexpr ClassId kMouseEvent{"IInputMediaBufferMouse_EventData"};
inline constexpr ClassId kTouch{"IInputMediaBufferTouch"};
inline constexpr ClassId kTouchObject{"IInputMediaBufferTouch object"};
inline constexpr ClassId kTouchEvent{"IInputMediaBufferTouch_EventData"};

using input::kKeyboardBufferType;
using input::kMouseBufferType;
using input::kTouchBufferType;
// The range a position takes when the form drops it.
inline constexpr std::uint32_t kDefaultMax = input::kDefaultPositionMax;

// An event's fields laid into bytes in order.
class EventBytes {
public:
    // The byte order is chosen once for the whole event, so its fields cannot differ in order from
    // one another or from the flag that Make sets on the buffer.
    explicit EventBytes(bool networkOrder) : networkOrder_(networkOrder) {}
    template <class T>
    EventBytes& Put(T value) {
        // The type T decides how many bytes a field takes, so callers must pass the exact width.
        // For a 32-bit 1 the shifts run 0, 8, 16, 24 and give 01 00 00 00; in network order they
        // run 24, 16, 8, 0 and give 00 00 00 01. A single byte is the same either way.
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const auto shift = 8 * (networkOrder_ ? sizeof(T) - 1 - i : i);
            bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift));
        }
        // Returns itself so that calls can be chained. The order of the chain is the layout of the
        // event, with no padding between fields.
        return *this;
    }
    // Moves the bytes into the buffer, so one EventBytes serves for one buffer; a second call
    // would make a buffer without the event.
    [[nodiscard]] std::shared_ptr<BufferCore> Make(const ClassId& objectClass, std::uint8_t type,
                                                   std::uint64_t timestamp) {
        auto buffer =
            Buffers::Make(objectClass, type, 0u, 0u, std::vector<std::uint32_t>{}, timestamp,
                          std::make_shared<std::vector<std::uint8_t>>(std::move(bytes_)));
        // The buffer is told the order its bytes were written in, so the flag and the contents
        // agree.
        buffer->SetNetworkOrder(networkOrder_);
        return buffer;
    }

private:
    bool networkOrder_;
    std::vector<std::uint8_t> bytes_;
};

// Six bytes: ch at 0, pressType at 1, extra from 2. With ch 65, pressType 1 and extra 2 they are
// 41 01 02 00 00 00 in hex, or 41 01 00 00 00 02 in network order. No keyboard form takes a
// timestamp, so it is read here.
void* NewKeyboard(std::uint8_t ch, std::uint8_t pressType, std::uint32_t extra, bool net) {
    return Buffers::NewHandle(EventBytes(net).Put(ch).Put(pressType).Put(extra).Make(
                                  kKeyboardObject, kKeyboardBufferType, media::NowTimestamp()),
                              kKeyboard);
}
// Seventeen bytes: x at 0, y at 4, pressType at 8, maxX at 9 and maxY at 13. The maxima are not
// byte-aligned to four, so a reader has to take the fields one at a time. Positions are stored as
// given and are not checked against the maxima.
void* NewMouse(std::uint32_t x, std::uint32_t y, std::uint8_t pressType, bool net,
               std::uint64_t timestamp, std::uint32_t maxX, std::uint32_t maxY) {
    return Buffers::NewHandle(EventBytes(net).Put(x).Put(y).Put(pressType).Put(maxX).Put(maxY).Make(
                                  kMouseObject, kMouseBufferType, timestamp),
                              kMouse);
}
// Ten bytes: id at 0, x at 1, y at 5 and pressType at 9. Unlike the mouse event it carries no
// maxima, so the range of the positions is not part of the buffer.
void* NewTouch(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType, bool net,
               std::uint64_t timestamp) {
    return Buffers::NewHandle(EventBytes(net).Put(id).Put(x).Put(y).Put(pressType).Make(
                                  kTouchObject, kTouchBufferType, timestamp),
                              kTouch);
}

// The records are objects of their own: setting a field does not change a buffer, and no
// constructor here reads one. Their memory layout is the compiler's, which may pad before extra,
// so a record must not be copied byte for byte over the packed six bytes. A new record starts with
// all fields 0, and deleting a null one does nothing.
struct KeyboardEvent {
    std::uint8_t ch = 0;
    std::uint8_t type = 0;
    std::uint32_t extra = 0;
};
// Holds the same fields in the same order as the bytes NewMouse writes. maxX and maxY start at 0
// here, not at the 65535 that the shorter constructor forms put into a buffer.
struct MouseEvent {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint8_t type = 0;
    std::uint32_t maxX = 0;
    std::uint32_t maxY = 0;
};
// Matches the field order of NewTouch. As with the other records, padding may follow the one-byte
// id, so its size can differ from the ten bytes of the buffer's event.
struct TouchEvent {
    std::uint8_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint8_t type = 0;
};

}  // namespace

// Ties an entry to its row in the input table by name, so the name given here must be the one of
// the entry being defined.
#define INPUT_SHIM(member) Shim<irows::member, InputCore>

// The full keyboard form. The flag comes as an integer, and any value other than 0 selects network
// order; it changes only the bytes of extra, as the other fields are single bytes.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferKeyboard__SWIG_0,
               (uint8_t ch, uint8_t pressType, uint32_t extra, int32_t useNetConversion)) {
    return INPUT_SHIM(new_IInputMediaBufferKeyboard__SWIG_0)(
        [&](auto) { return NewKeyboard(ch, pressType, extra, useNetConversion != 0); });
}
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferKeyboard__SWIG_1,
               (uint8_t ch, uint8_t pressType, uint32_t extra)) {
    return INPUT_SHIM(new_IInputMediaBufferKeyboard__SWIG_1)(
        [&](auto) { return NewKeyboard(ch, pressType, extra, false); });
}
// The shortest keyboard form writes extra as 0 instead of leaving it out, so the event has the
// same six bytes whichever form made it.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferKeyboard__SWIG_2,
               (uint8_t ch, uint8_t pressType)) {
    return INPUT_SHIM(new_IInputMediaBufferKeyboard__SWIG_2)(
        [&](auto) { return NewKeyboard(ch, pressType, 0, false); });
}

// The full mouse form: the timestamp and both maxima are taken as given, including 0. The shorter
// forms below fill in what they lack and go through the same NewMouse, so the layout is the same
// for all five.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferMouse__SWIG_0,
               (uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion,
                uint64_t timestamp, uint32_t maxX, uint32_t maxY)) {
    return INPUT_SHIM(new_IInputMediaBufferMouse__SWIG_0)([&](auto) {
        return NewMouse(x, y, pressType, useNetConversion != 0, timestamp, maxX, maxY);
    });
}
// Only maxY falls back to the default here. With a maxX of 1000 the buffer carries 1000 and 65535,
// so the two axes then have different ranges.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferMouse__SWIG_1,
               (uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion,
                uint64_t timestamp, uint32_t maxX)) {
    return INPUT_SHIM(new_IInputMediaBufferMouse__SWIG_1)([&](auto) {
        return NewMouse(x, y, pressType, useNetConversion != 0, timestamp, maxX, kDefaultMax);
    });
}
// Both maxima take the default, while the timestamp is still the caller's.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferMouse__SWIG_2,
               (uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion,
                uint64_t timestamp)) {
    return INPUT_SHIM(new_IInputMediaBufferMouse__SWIG_2)([&](auto) {
        return NewMouse(x, y, pressType, useNetConversion != 0, timestamp, kDefaultMax,
                        kDefaultMax);
    });
}
// The timestamp is read during this call, so it tells when the buffer was made, not when the input
// happened. A caller that knows the earlier time should use a form that takes it.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferMouse__SWIG_3,
               (uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion)) {
    return INPUT_SHIM(new_IInputMediaBufferMouse__SWIG_3)([&](auto) {
        return NewMouse(x, y, pressType, useNetConversion != 0, media::NowTimestamp(), kDefaultMax,
                        kDefaultMax);
    });
}
// Little-endian, stamped now and with both default maxima. A caller that needs network order has
// to use a form with the flag.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferMouse__SWIG_4,
               (uint32_t x, uint32_t y, uint8_t pressType)) {
    return INPUT_SHIM(new_IInputMediaBufferMouse__SWIG_4)([&](auto) {
        return NewMouse(x, y, pressType, false, media::NowTimestamp(), kDefaultMax, kDefaultMax);
    });
}

// The full touch form. The contact id is a single byte, so ids run from 0 to 255, and the caller's
// timestamp is kept as given.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferTouch__SWIG_0,
               (uint8_t id, uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion,
                uint64_t timestamp)) {
    return INPUT_SHIM(new_IInputMediaBufferTouch__SWIG_0)(
        [&](auto) { return NewTouch(id, x, y, pressType, useNetConversion != 0, timestamp); });
}
// Differs from the full form only in the timestamp, which is read when the buffer is made.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferTouch__SWIG_1,
               (uint8_t id, uint32_t x, uint32_t y, uint8_t pressType, int32_t useNetConversion)) {
    return INPUT_SHIM(new_IInputMediaBufferTouch__SWIG_1)([&](auto) {
        return NewTouch(id, x, y, pressType, useNetConversion != 0, media::NowTimestamp());
    });
}
// Little-endian and stamped now. The event still has its ten bytes, as a dropped parameter changes
// only the byte order or the buffer's timestamp, never the layout.
CORE_DEFINE_IN(input, void*, new_IInputMediaBufferTouch__SWIG_2,
               (uint8_t id, uint32_t x, uint32_t y, uint8_t pressType)) {
    return INPUT_SHIM(new_IInputMediaBufferTouch__SWIG_2)(
        [&](auto) { return NewTouch(id, x, y, pressType, false, media::NowTimestamp()); });
}

// The class-level entries of buffer class `Cls` (handles recorded under `level`): release,
// upcast, the declared operations and the slot connection.
#define INPUT_BUFFER_CLASS(Cls, level)                                                             \
    namespace {                                                                                    \
    [[maybe_unused]] std::shared_ptr<BufferCore> Self##Cls(void* self, std::string_view entry) {   \
        return Buffers::Of(self, level, entry);                                                    \
    }                                                                                              \
    }                                                                                              \
    CORE_DEFINE_IN(input, void, delete_##Cls, (void* self)) {                                      \
        INPUT_SHIM(delete_##Cls)([&](auto entry) { Buffers::DeleteHandle(self, level, entry); });  \
    }                                                                                              \
    CORE_DEFINE_IN(input, void*, Cls##_SWIGSmartPtrUpcast, (void* self)) {                         \
        return INPUT_SHIM(Cls##_SWIGSmartPtrUpcast)([&](auto entry) {                              \
            return Buffers::NewHandle(Buffers::OfOptional(self, level, entry),                     \
                                      media::kIMediaBuffer);                                       \
        });                                                                                        \
    }                                                                                              \
    CORE_DEFINE_IN(input, void, Cls##_director_connect,                                            \
                   (void* self, CORE_SLOT_PARAMS(input, Cls, 19))) {                               \
        INPUT_SHIM(Cls##_director_connect)                                                         \
        ([&](auto entry) {                                                                         \
            media::ConnectSlots(Self##Cls(self, entry)->slots, slot0, slot1, slot2, slot3, slot4,  \
                                slot5, slot6, slot7, slot8, slot9, slot10, slot11, slot12, slot13, \
                                slot14, slot15, slot16, slot17, slot18);                           \
        });                                                                                        \
    }

// Each use defines the lookup function that the declared operations below reach under the name
// Self, so these lines must come before those blocks, and Self is redefined for each class. The
// upcast makes a further handle of the IMediaBuffer level, which has to be released on its own.
// The count of 19 slot parameters has to match slot0 to slot18 passed to ConnectSlots; changing
// one means changing the other.
INPUT_BUFFER_CLASS(IInputMediaBufferKeyboard, kKeyboard)
INPUT_BUFFER_CLASS(IInputMediaBufferMouse, kMouse)
INPUT_BUFFER_CLASS(IInputMediaBufferTouch, kTouch)

#define Self SelfIInputMediaBufferKeyboard
CORE_BUFFER_DECLARED_OPS(input, InputCore, IInputMediaBufferKeyboard)
#undef Self
#define Self SelfIInputMediaBufferMouse
CORE_BUFFER_DECLARED_OPS(input, InputCore, IInputMediaBufferMouse)
#undef Self
#define Self SelfIInputMediaBufferTouch
CORE_BUFFER_DECLARED_OPS(input, InputCore, IInputMediaBufferTouch)
#undef Self

// The event records: plain objects, every field read and written as it stands.
#define INPUT_EVENT_RECORD(Cls, Record, level)                                        \
    CORE_DEFINE_IN(input, void*, new_##Cls##_EventData, ()) {                         \
        return INPUT_SHIM(new_##Cls##_EventData)(                                     \
            [&](auto) -> void* { return Adopt(std::make_unique<Record>(), level); }); \
    }                                                                                 \
    CORE_DEFINE_IN(input, void, delete_##Cls##_EventData, (void* self)) {             \
        INPUT_SHIM(delete_##Cls##_EventData)                                          \
        ([&](auto entry) {                                                            \
            if (self == nullptr) {                                                    \
                return;                                                               \
            }                                                                         \
            auto* record = Expect<Record>(self, level, entry);                        \
            Registry::Instance().RemoveObject(record, level);                         \
            delete record;                                                            \
        });                                                                           \
    }
#define INPUT_EVENT_FIELD(Cls, Record, level, field, T)                                 \
    CORE_DEFINE_IN(input, void, Cls##_EventData_##field##_set, (void* self, T field)) { \
        INPUT_SHIM(Cls##_EventData_##field##_set)                                       \
        ([&](auto entry) { Expect<Record>(self, level, entry)->field = field; });       \
    }                                                                                   \
    CORE_DEFINE_IN(input, T, Cls##_EventData_##field##_get, (void* self)) {             \
        return INPUT_SHIM(Cls##_EventData_##field##_get)(                               \
            [&](auto entry) { return Expect<Record>(self, level, entry)->field; });     \
    }

INPUT_EVENT_RECORD(IInputMediaBufferKeyboard, KeyboardEvent, kKeyboardEvent)
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, KeyboardEvent, kKeyboardEvent, ch, uint8_t)
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, KeyboardEvent, kKeyboardEvent, type, uint8_t)
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, KeyboardEvent, kKeyboardEvent, extra, uint32_t)
INPUT_EVENT_RECORD(IInputMediaBufferMouse, MouseEvent, kMouseEvent)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, MouseEvent, kMouseEvent, x, uint32_t)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, MouseEvent, kMouseEvent, y, uint32_t)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, MouseEvent, kMouseEvent, type, uint8_t)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, MouseEvent, kMouseEvent, maxX, uint32_t)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, MouseEvent, kMouseEvent, maxY, uint32_t)
INPUT_EVENT_RECORD(IInputMediaBufferTouch, TouchEvent, kTouchEvent)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, TouchEvent, kTouchEvent, id, uint8_t)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, TouchEvent, kTouchEvent, x, uint32_t)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, TouchEvent, kTouchEvent, y, uint32_t)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, TouchEvent, kTouchEvent, type, uint8_t)

}  // namespace plat::corepwa
