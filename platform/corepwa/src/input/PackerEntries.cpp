// The entries of HIDEventsPacker: a core media element that packs the input buffers it is
// given into HID reports (plat::hid, through HidPacker) and hands each report to its target as
// a new buffer of type 12, at the input buffer's timestamp. The format it was made with says
// which devices it packs for: a kind that is 0 (no mouse, no keyboard, no touch) drops that
// device's events. prependPathCode (false by default) puts the Bluetooth HID DATA | Input
// header (0xA1) before each report, as the report travels on the HID interrupt channel. The
// context is not read. A buffer of another type, or too short for its event, packs to nothing.

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

#include "HidPacker.h"
#include "Objects.h"
#include "Shim.h"
#include "avstack_base/MediaObjects.h"
#include "bluetooth/BluetoothObjects.h"
#include "corepwa/input_rows.h"
#include "corepwa/input_slots.h"
#include "input/InputBufferTypes.h"
#include "input/InputFormatRecord.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;
using input::HidPacker;
using media::BufferCore;
using media::Buffers;
using media::ElementCore;

namespace {

inline constexpr ClassId kPacker{"HIDEventsPacker"};
inline constexpr ClassId kPackerObject{"HIDEventsPacker object"};

inline constexpr std::uint8_t kHidDataInputHeader = 0xA1;
// Touch buffers carry no range; positions are taken over the input buffers' default range.
inline constexpr auto kTouchRange = static_cast<std::int32_t>(input::kDefaultPositionMax);

// Reads an input buffer's fields in order; none once the bytes run out.
class FieldReader {
public:
    FieldReader(std::vector<std::uint8_t> bytes, bool networkOrder)
        : bytes_(std::move(bytes)), networkOrder_(networkOrder) {}
    template <class T>
    std::optional<T> Next() {
        if (offset_ > bytes_.size() || bytes_.size() - offset_ < sizeof(T)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const auto shift = 8 * (networkOrder_ ? sizeof(T) - 1 - i : i);
            value |= static_cast<std::uint64_t>(bytes_[offset_ + i]) << shift;
        }
        offset_ += sizeof(T);
        return static_cast<T>(value);
    }

private:
    std::vector<std::uint8_t> bytes_;
    bool networkOrder_;
    std::size_t offset_ = 0;
};

std::int32_t Position(std::uint32_t value) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(value, INT32_MAX));
}

class PackerCore : public ElementCore {
public:
    PackerCore(const InputFormatRecord& format, bool prependPathCode)
        : format_(format), prependPathCode_(prependPathCode), packer_(format.touchType != 0) {
        packer_.SetDimensions(kTouchRange, kTouchRange);
    }

    void OwnOnFrame(const std::shared_ptr<BufferCore>& buffer) override {
        const auto target = CountFrame();
        if (!buffer) {
            return;
        }
        for (auto& report : Pack(*buffer)) {
            if (prependPathCode_) {
                report.insert(report.begin(), kHidDataInputHeader);
            }
            auto frame =
                Buffers::Make(media::kIMediaBufferObject, input::kHidReportBufferType, 0u, 0u,
                              std::vector<std::uint32_t>{}, buffer->Timestamp(),
                              std::make_shared<std::vector<std::uint8_t>>(std::move(report)));
            // As for every element: one registered as its own target would never end.
            if (target && target.get() != this) {
                target->DispatchOnFrame(frame);
            }
        }
    }

private:
    HidPacker::Reports Pack(const BufferCore& buffer) {
        FieldReader fields(buffer.BytesCopy(), buffer.NetworkOrder());
        std::lock_guard lock(mutex_);
        switch (buffer.Type()) {
            case input::kKeyboardBufferType:
                return format_.keyboardType == 0 ? HidPacker::Reports{} : Keyboard(fields);
            case input::kMouseBufferType:
                return format_.mouseType == 0 ? HidPacker::Reports{} : Mouse(fields);
            case input::kTouchBufferType:
                return Touch(fields);
            default:
                return {};
        }
    }

    HidPacker::Reports Keyboard(FieldReader& fields) {
        const auto ch = fields.Next<std::uint8_t>();
        const auto type = fields.Next<std::uint8_t>();
        if (!ch || !type) {
            return {};
        }
        // KeyboardEventType: 0 down, 1 up.
        switch (*type) {
            case 0:
                return packer_.KeyDown(*ch);
            case 1:
                return packer_.KeyUp(*ch);
            default:
                return {};
        }
    }

    HidPacker::Reports Mouse(FieldReader& fields) {
        const auto x = fields.Next<std::uint32_t>();
        const auto y = fields.Next<std::uint32_t>();
        const auto type = fields.Next<std::uint8_t>();
        if (!x || !y || !type) {
            return {};
        }
        constexpr std::int32_t kNotch = 120;
        // MouseEventType: a release comes before its press.
        switch (*type) {
            case 0:  // move
            case 9:  // hover
                return packer_.AbsoluteMove(Position(*x), Position(*y));
            case 1:
            case 2:
                return packer_.MouseButton(0, *type == 2);
            case 3:
            case 4:
                return packer_.MouseButton(1, *type == 4);
            case 5:
                return packer_.Wheel(kNotch);
            case 6:
                return packer_.Wheel(-kNotch);
            case 7:
            case 8:
                return packer_.MouseButton(2, *type == 8);
            default:
                return {};
        }
    }

    HidPacker::Reports Touch(FieldReader& fields) {
        const auto id = fields.Next<std::uint8_t>();
        const auto x = fields.Next<std::uint32_t>();
        const auto y = fields.Next<std::uint32_t>();
        const auto type = fields.Next<std::uint8_t>();
        if (!id || !x || !y || !type || *type > 2) {
            return {};
        }
        // TouchEventType: 0 move, 1 up, 2 down.
        return packer_.Pointer(*type != 1, *id, Position(*x), Position(*y));
    }

    const InputFormatRecord format_;
    const bool prependPathCode_;
    std::mutex mutex_;
    HidPacker packer_;
};

using Packers = SharedObjects<PackerCore>;

void* NewPacker(void* context, void* fmt, bool prependPathCode, std::string_view entry) {
    const auto* format = ExpectArgument<InputFormatRecord>(fmt, kInputFormat, entry, "fmt");
    if (context != nullptr) {
        (void)Expect<KVStore>(context, kKVStore, entry);
    }
    return Packers::NewHandle(Packers::Make(kPackerObject, *format, prependPathCode), kPacker);
}

std::shared_ptr<PackerCore> Self(void* self, std::string_view entry) {
    return Packers::Of(self, kPacker, entry);
}

}  // namespace

// The dispatching and the explicit entry of the packer's own `op`; `body` runs with `element`
// (ElementCore&), `explicitCall` and `entry`.
#define PACKER_OP(op, params, body)                                                          \
    CORE_DEFINE_IN(input, void, HIDEventsPacker_##op, params) {                              \
        Shim<irows::HIDEventsPacker_##op, InputCore>([&](auto entry) {                       \
            [[maybe_unused]] const bool explicitCall = false;                                \
            ElementCore& element = *Self(self, entry);                                       \
            body;                                                                            \
        });                                                                                  \
    }                                                                                        \
    CORE_DEFINE_IN(input, void, HIDEventsPacker_##op##SwigExplicitHIDEventsPacker, params) { \
        Shim<irows::HIDEventsPacker_##op##SwigExplicitHIDEventsPacker, InputCore>(           \
            [&](auto entry) {                                                                \
                [[maybe_unused]] const bool explicitCall = true;                             \
                ElementCore& element = *Self(self, entry);                                   \
                body;                                                                        \
            });                                                                              \
    }

CORE_DEFINE_IN(input, void*, new_HIDEventsPacker__SWIG_0,
               (void* context, void* fmt, int32_t prependPathCode)) {
    return Shim<irows::new_HIDEventsPacker__SWIG_0, InputCore>(
        [&](auto entry) { return NewPacker(context, fmt, prependPathCode != 0, entry); });
}
CORE_DEFINE_IN(input, void*, new_HIDEventsPacker__SWIG_1, (void* context, void* fmt)) {
    return Shim<irows::new_HIDEventsPacker__SWIG_1, InputCore>(
        [&](auto entry) { return NewPacker(context, fmt, false, entry); });
}
CORE_DEFINE_IN(input, void, delete_HIDEventsPacker, (void* self)) {
    Shim<irows::delete_HIDEventsPacker, InputCore>(
        [&](auto entry) { Packers::DeleteHandle(self, kPacker, entry); });
}
CORE_DEFINE_IN(input, void*, HIDEventsPacker_SWIGSmartPtrUpcast, (void* self)) {
    return Shim<irows::HIDEventsPacker_SWIGSmartPtrUpcast, InputCore>([&](auto entry) {
        return Packers::Upcast<ElementCore>(self, kPacker, media::kIMediaElement, entry);
    });
}

PACKER_OP(start, (void* self),
          media::RunElementOp<1>(
              element, explicitCall, [&] { element.OwnStart(nullptr); },
              media::kNoElementArguments))
PACKER_OP(stop, (void* self),
          media::RunElementOp<2>(
              element, explicitCall, [&] { element.OwnStop(); }, media::kNoElementArguments))
PACKER_OP(registerTarget, (void* self, void* target),
          const auto core = media::Elements::OfOptional(target, media::kIMediaElement, entry);
          media::RunElementOp<5>(
              element, explicitCall, [&] { element.OwnRegisterTarget(core); },
              [&](auto slot) { slot(media::Elements::NewHandle(core, media::kIMediaElement)); }))
PACKER_OP(onFrame, (void* self, void* buffer),
          const auto core = Buffers::OfOptional(buffer, media::kIMediaBuffer, entry);
          media::RunElementOp<6>(
              element, explicitCall, [&] { element.OwnOnFrame(core); },
              [&](auto slot) { slot(Buffers::NewHandle(core, media::kIMediaBuffer)); }))

CORE_DEFINE_IN(input, void, HIDEventsPacker_director_connect,
               (void* self, CORE_SLOT_PARAMS(input, HIDEventsPacker, 10))) {
    Shim<irows::HIDEventsPacker_director_connect, InputCore>([&](auto entry) {
        media::ConnectSlots(Self(self, entry)->slots, slot0, slot1, slot2, slot3, slot4, slot5,
                            slot6, slot7, slot8, slot9);
    });
}

}  // namespace plat::corepwa

namespace plat::corepwa::testing {

void* HidReportDescriptorBuffer(std::int32_t deviceType) {
    constexpr std::int32_t kKeyboardDevice = 1;
    constexpr std::int32_t kMouseDevice = 2;
    if (deviceType != kKeyboardDevice && deviceType != kMouseDevice) {
        return nullptr;
    }
    const auto& descriptor = deviceType == kKeyboardDevice ? hid::KeyboardReportDescriptor()
                                                           : hid::MouseReportDescriptor();
    return Buffers::NewHandle(
        Buffers::Make(media::kIMediaBufferObject, input::kHidReportDescriptorBufferType, 0u, 0u,
                      std::vector<std::uint32_t>{}, media::NowTimestamp(),
                      std::make_shared<std::vector<std::uint8_t>>(descriptor)),
        media::kIMediaBuffer);
}

}  // namespace plat::corepwa::testing
