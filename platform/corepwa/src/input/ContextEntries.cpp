// The entries of IInputContext, the input surface the program implements. The core's class
// has no implementation of its own: an operation whose slot is null raises invalid-operation,
// and so does a base call from inside an override (the same slot re-entered on the same
// object and thread), which would otherwise come back to the override without end. The 15
// signals are views of the context; Point and Rect are plain records.

#include <array>
#include <utility>
#include <vector>

#include "ContextCore.h"
#include "Shim.h"
#include "corepwa/input_rows.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;

using input::ContextCore;
using input::Contexts;
using input::kContext;
using input::kContextObject;
using input::kPoint;
using input::kRect;
using input::PointRecord;
using input::RectRecord;
using input::SignalIndex;

namespace {

// The core's choice for a system that does not tell its mouse speed.
inline constexpr std::int32_t kDefaultMouseSpeed = 10;

std::shared_ptr<ContextCore> Self(void* self, std::string_view entry) {
    return Contexts::Of(self, kContext, entry);
}

template <class Record>
void DeleteRecord(void* self, const ClassId& cls, std::string_view entry) {
    if (self == nullptr) {
        return;
    }
    auto* record = Expect<Record>(self, cls, entry);
    Registry::Instance().RemoveObject(record, cls);
    delete record;
}

}  // namespace

#define CONTEXT_SHIM(member) Shim<irows::member, InputCore>

CORE_DEFINE_IN(input, void*, new_IInputContext, ()) {
    return CONTEXT_SHIM(new_IInputContext)([&](auto) {
        auto context = Contexts::Make(kContextObject);
        context->Publish();
        return Contexts::NewHandle(std::move(context), kContext);
    });
}
CORE_DEFINE_IN(input, void, delete_IInputContext, (void* self)) {
    CONTEXT_SHIM(delete_IInputContext)
    ([&](auto entry) { Contexts::DeleteHandle(self, kContext, entry); });
}
CORE_DEFINE_IN(input, void, IInputContext_director_connect,
               (void* self, CORE_SLOT_PARAMS(input, IInputContext, 13))) {
    CONTEXT_SHIM(IInputContext_director_connect)
    ([&](auto entry) {
        media::ConnectSlots(Self(self, entry)->slots, slot0, slot1, slot2, slot3, slot4, slot5,
                            slot6, slot7, slot8, slot9, slot10, slot11, slot12);
    });
}

// Operation `member` through slot `N` with result `R`.
#define CONTEXT_OP(R, member, N, params, ...)                                       \
    CORE_DEFINE_IN(input, R, IInputContext_##member, params) {                      \
        return CONTEXT_SHIM(IInputContext_##member)([&](auto entry) -> R {          \
            const auto context = Self(self, entry);                                 \
            return context->template Run<N, R>(__VA_ARGS__);                        \
        });                                                                         \
    }

CONTEXT_OP(uint16_t, convertVKCodeToUnicode, 0, (void* self, uint32_t vk), vk)
CONTEXT_OP(uint32_t, mapVK, 1, (void* self, int32_t ctxVK), ctxVK)
CONTEXT_OP(uint32_t, mapScan, 2, (void* self, int32_t ctxScan), ctxScan)
CONTEXT_OP(void, lockSystemMouse, 3, (void* self))
CONTEXT_OP(void, unlockSystemMouse__SWIG_0, 4, (void* self, int32_t x, int32_t y), x, y)
CONTEXT_OP(void, unlockSystemMouse__SWIG_1, 5, (void* self, int32_t x), x)
CONTEXT_OP(void, unlockSystemMouse__SWIG_2, 6, (void* self))
CONTEXT_OP(uint32_t, getSystemMouseSpeed, 7, (void* self))
CONTEXT_OP(int32_t, screenToInputSurface, 8, (void* self, void* point), point)
CONTEXT_OP(int32_t, inputSurfaceToScreen, 9, (void* self, void* point), point)
CONTEXT_OP(int32_t, getInputSurfaceRectWithinScreen, 10, (void* self, void* rect), rect)
CONTEXT_OP(void, setCaptureMouseExclusively, 11, (void* self))
CONTEXT_OP(void, releaseCaptureMouseExclusively, 12, (void* self))
#undef CONTEXT_OP

#define CORE_CONTEXT_SIGNAL(name, family)                                             \
    CORE_DEFINE_IN(input, void*, IInputContext_##name##_get, (void* self)) {          \
        return CONTEXT_SHIM(IInputContext_##name##_get)([&](auto entry) -> void* {    \
            return &Self(self, entry)->Signal(SignalIndex::name);                     \
        });                                                                           \
    }
#include "corepwa/input_context_signals.def"

CORE_DEFINE_IN(input, int32_t, IInputContext_DEFAULT_MOUSE_SPEED_get, ()) {
    return CONTEXT_SHIM(IInputContext_DEFAULT_MOUSE_SPEED_get)(
        [&](auto) { return kDefaultMouseSpeed; });
}

CORE_DEFINE_IN(input, void*, new_IInputContext_Point__SWIG_0, ()) {
    return CONTEXT_SHIM(new_IInputContext_Point__SWIG_0)(
        [&](auto) -> void* { return Adopt(std::make_unique<PointRecord>(), kPoint); });
}
CORE_DEFINE_IN(input, void*, new_IInputContext_Point__SWIG_1, (int32_t x, int32_t y)) {
    return CONTEXT_SHIM(new_IInputContext_Point__SWIG_1)([&](auto) -> void* {
        return Adopt(std::make_unique<PointRecord>(PointRecord{x, y}), kPoint);
    });
}
CORE_DEFINE_IN(input, void, delete_IInputContext_Point, (void* self)) {
    CONTEXT_SHIM(delete_IInputContext_Point)
    ([&](auto entry) { DeleteRecord<PointRecord>(self, kPoint, entry); });
}
CORE_DEFINE_IN(input, void*, new_IInputContext_Rect__SWIG_0, ()) {
    return CONTEXT_SHIM(new_IInputContext_Rect__SWIG_0)(
        [&](auto) -> void* { return Adopt(std::make_unique<RectRecord>(), kRect); });
}
CORE_DEFINE_IN(input, void*, new_IInputContext_Rect__SWIG_1,
               (int32_t left, int32_t top, int32_t right, int32_t bottom)) {
    return CONTEXT_SHIM(new_IInputContext_Rect__SWIG_1)([&](auto) -> void* {
        return Adopt(std::make_unique<RectRecord>(RectRecord{left, top, right, bottom}), kRect);
    });
}
CORE_DEFINE_IN(input, void, delete_IInputContext_Rect, (void* self)) {
    CONTEXT_SHIM(delete_IInputContext_Rect)
    ([&](auto entry) { DeleteRecord<RectRecord>(self, kRect, entry); });
}

#define CONTEXT_FIELD(Cls, Record, cls, field)                                                 \
    CORE_DEFINE_IN(input, void, IInputContext_##Cls##_##field##_set, (void* self, int32_t field)) { \
        CONTEXT_SHIM(IInputContext_##Cls##_##field##_set)                                       \
        ([&](auto entry) { Expect<Record>(self, cls, entry)->field = field; });                 \
    }                                                                                           \
    CORE_DEFINE_IN(input, int32_t, IInputContext_##Cls##_##field##_get, (void* self)) {         \
        return CONTEXT_SHIM(IInputContext_##Cls##_##field##_get)(                               \
            [&](auto entry) { return Expect<Record>(self, cls, entry)->field; });               \
    }
CONTEXT_FIELD(Point, PointRecord, kPoint, x)
CONTEXT_FIELD(Point, PointRecord, kPoint, y)
CONTEXT_FIELD(Rect, RectRecord, kRect, left)
CONTEXT_FIELD(Rect, RectRecord, kRect, top)
CONTEXT_FIELD(Rect, RectRecord, kRect, right)
CONTEXT_FIELD(Rect, RectRecord, kRect, bottom)
#undef CONTEXT_FIELD

}  // namespace plat::corepwa
