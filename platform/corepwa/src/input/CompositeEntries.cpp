// The entries of InputContextComposite, the core's own context over a main context and
// secondary ones (ContextCore.h). Its level's handle upcasts to an IInputContext handle, whose
// operations the composite answers itself.

#include <utility>

#include "ContextCore.h"
#include "Shim.h"
#include "Text.h"
#include "corepwa/input_rows.h"

namespace plat::corepwa {

namespace irows = ::corepwa::rows::input;

namespace input {

CompositeCore::~CompositeCore() {
    Drop(main_);
    for (auto& [id, member] : secondary_) {
        Drop(member);
    }
}

std::shared_ptr<ContextCore> CompositeCore::Main() const {
    std::lock_guard lock(mutex_);
    return main_.context;
}

void CompositeCore::Drop(Member& member) {
    for (const auto& relay : member.relays) {
        relay->Disconnect();
    }
    member = {};
}

CompositeCore::Member CompositeCore::Relay(std::shared_ptr<ContextCore> context) {
    Member member{std::move(context), {}};
    if (!member.context) {
        return member;
    }
    std::weak_ptr<CompositeCore> weak = shared_from_this();
    const auto relay = [&]<class Fam>(SignalIndex index) {
        using Typed = callbacks::Typed<Fam>;
        member.relays.push_back(member.context->Signal(index).ConnectOwn(
            Typed::Own([weak, index](auto... args) -> typename Typed::Result {
                const auto self = weak.lock();
                if constexpr (std::is_void_v<typename Typed::Result>) {
                    if (self) {
                        Typed::Emit(self->Signal(index), "InputContextComposite", args...);
                    }
                } else {
                    return self ? Typed::Emit(self->Signal(index), "InputContextComposite",
                                              args...)
                                : typename Typed::Result{};
                }
            })));
    };
#define CORE_CONTEXT_SIGNAL(name, family) \
    relay.template operator()<callbacks::abi::family>(SignalIndex::name);
#include "corepwa/input_context_signals.def"
    return member;
}

void CompositeCore::SetMain(std::shared_ptr<ContextCore> context) {
    auto member = Relay(std::move(context));
    std::lock_guard lock(mutex_);
    Drop(main_);
    main_ = std::move(member);
}

void CompositeCore::AddSecondary(std::string id, std::shared_ptr<ContextCore> context) {
    auto member = Relay(std::move(context));
    std::lock_guard lock(mutex_);
    auto& slot = secondary_[std::move(id)];
    Drop(slot);
    slot = std::move(member);
}

void CompositeCore::RemoveSecondary(const std::string& id) {
    std::lock_guard lock(mutex_);
    if (const auto it = secondary_.find(id); it != secondary_.end()) {
        Drop(it->second);
        secondary_.erase(it);
    }
}

namespace {

inline constexpr ClassId kComposite{"InputContextComposite"};

using Composites = SharedObjects<CompositeCore>;

std::shared_ptr<CompositeCore> CompositeOf(void* self, std::string_view entry) {
    return Composites::Of(self, kComposite, entry);
}

std::string IdOf(const char* id) {
    if (id == nullptr) {
        RaiseArgumentNull("id");
    }
    return id;
}

}  // namespace
}  // namespace input

using input::CompositeOf;
using input::Composites;
using input::kComposite;

#define COMPOSITE_SHIM(member) Shim<irows::member, InputCore>

CORE_DEFINE_IN(input, void*, new_InputContextComposite, ()) {
    return COMPOSITE_SHIM(new_InputContextComposite)([&](auto) {
        auto composite = Composites::Make(input::kContextObject);
        composite->Publish();
        return Composites::NewHandle(std::move(composite), kComposite);
    });
}
CORE_DEFINE_IN(input, void, delete_InputContextComposite, (void* self)) {
    COMPOSITE_SHIM(delete_InputContextComposite)
    ([&](auto entry) { Composites::DeleteHandle(self, kComposite, entry); });
}
CORE_DEFINE_IN(input, void*, InputContextComposite_SWIGSmartPtrUpcast, (void* self)) {
    return COMPOSITE_SHIM(InputContextComposite_SWIGSmartPtrUpcast)([&](auto entry) {
        return Composites::Upcast<input::ContextCore>(self, kComposite, input::kContext, entry);
    });
}
CORE_DEFINE_IN(input, void, InputContextComposite_setMainInputContext,
               (void* self, void* mainInputContext)) {
    COMPOSITE_SHIM(InputContextComposite_setMainInputContext)([&](auto entry) {
        CompositeOf(self, entry)->SetMain(
            input::Contexts::OfOptional(mainInputContext, input::kContext, entry));
    });
}
CORE_DEFINE_IN(input, void, InputContextComposite_addSecondaryContext,
               (void* self, const char* id, void* inputContext)) {
    COMPOSITE_SHIM(InputContextComposite_addSecondaryContext)([&](auto entry) {
        CompositeOf(self, entry)->AddSecondary(
            input::IdOf(id), input::Contexts::OfOptional(inputContext, input::kContext, entry));
    });
}
CORE_DEFINE_IN(input, void, InputContextComposite_removeSecondaryContext,
               (void* self, const char* id)) {
    COMPOSITE_SHIM(InputContextComposite_removeSecondaryContext)
    ([&](auto entry) { CompositeOf(self, entry)->RemoveSecondary(input::IdOf(id)); });
}

#define COMPOSITE_OP(R, member, N, params, ...)                                       \
    CORE_DEFINE_IN(input, R, InputContextComposite_##member, params) {               \
        return COMPOSITE_SHIM(InputContextComposite_##member)([&](auto entry) -> R {  \
            return CompositeOf(self, entry)->template Forward<N, R>(__VA_ARGS__);     \
        });                                                                           \
    }
COMPOSITE_OP(uint16_t, convertVKCodeToUnicode, 0, (void* self, uint32_t vk), vk)
COMPOSITE_OP(uint32_t, mapVK, 1, (void* self, int32_t ctxVK), ctxVK)
COMPOSITE_OP(uint32_t, mapScan, 2, (void* self, int32_t ctxScan), ctxScan)
COMPOSITE_OP(void, lockSystemMouse, 3, (void* self))
COMPOSITE_OP(void, unlockSystemMouse__SWIG_0, 4, (void* self, int32_t x, int32_t y), x, y)
COMPOSITE_OP(void, unlockSystemMouse__SWIG_1, 5, (void* self, int32_t x), x)
COMPOSITE_OP(void, unlockSystemMouse__SWIG_2, 6, (void* self))
COMPOSITE_OP(uint32_t, getSystemMouseSpeed, 7, (void* self))
COMPOSITE_OP(int32_t, screenToInputSurface, 8, (void* self, void* point), point)
COMPOSITE_OP(int32_t, inputSurfaceToScreen, 9, (void* self, void* point), point)
COMPOSITE_OP(int32_t, getInputSurfaceRectWithinScreen, 10, (void* self, void* rect), rect)
COMPOSITE_OP(void, setCaptureMouseExclusively, 11, (void* self))
COMPOSITE_OP(void, releaseCaptureMouseExclusively, 12, (void* self))
#undef COMPOSITE_OP

}  // namespace plat::corepwa
