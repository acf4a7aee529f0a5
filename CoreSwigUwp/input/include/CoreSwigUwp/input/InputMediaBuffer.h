#pragma once

// What the input module's three media buffers (keyboard, mouse, touch: one event each) have
// in common. An input buffer proxy holds two shares of its core object: its own, of the input
// buffer class (owned as its constructor says), and, in its IMediaBuffer part, one of the
// IMediaBuffer level that the upcast made, which that part always owns. The operations the
// class declares again (copy and soft_copy in their three forms, map, unmap, getType, getSize,
// getTimestamp, getRawBuffer, getRawMediaContext) call the class's own entries on the own
// share, and a subclass overrides them against this class; the rest (getWidth, getHeight,
// both getStride, setTimestamp, map(index)) are IMediaBuffer's, on the base share. The slots
// are connected through the class's own connection entry. Copies are plain IMediaBuffer
// proxies, never input buffers.
//
// A director is made by IMediaBuffer::Make<Derived>(args...); its constructor hands
// OverridesOf<Derived>() and the event's values to the protected constructor:
//
//     class Stamped : public IInputMediaBufferTouch {
//     public:
//         Stamped() : IInputMediaBufferTouch(OverridesOf<Stamped>(), 1, 10, 20, 2) {}
//         std::uint64_t getTimestamp() override { return 42; }
//     };

#include <atomic>

#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "corepwa/input_slots.h"

namespace Brindlewave::Swig::input {

namespace rows = ::corepwa::rows::input;

// The rows of input buffer class Cls, by the names the template uses.
#define BRINDLEWAVE_SWIG_INPUT_BUFFER_ROWS(Cls)                                      \
    struct Cls##Rows {                                                               \
        using Slots = ::corepwa::slots::input::Cls;                                  \
        using Delete = rows::delete_##Cls;                                           \
        using Upcast = rows::Cls##_SWIGSmartPtrUpcast;                               \
        using Connect = rows::Cls##_director_connect;                                \
        using copy0 = rows::Cls##_copy__SWIG_0;                                      \
        using copy0x = rows::Cls##_copySwigExplicit##Cls##__SWIG_0;                  \
        using copy1 = rows::Cls##_copy__SWIG_1;                                      \
        using copy1x = rows::Cls##_copySwigExplicit##Cls##__SWIG_1;                  \
        using copy2 = rows::Cls##_copy__SWIG_2;                                      \
        using copy2x = rows::Cls##_copySwigExplicit##Cls##__SWIG_2;                  \
        using soft0 = rows::Cls##_soft_copy__SWIG_0;                                 \
        using soft0x = rows::Cls##_soft_copySwigExplicit##Cls##__SWIG_0;             \
        using soft1 = rows::Cls##_soft_copy__SWIG_1;                                 \
        using soft1x = rows::Cls##_soft_copySwigExplicit##Cls##__SWIG_1;             \
        using soft2 = rows::Cls##_soft_copy__SWIG_2;                                 \
        using soft2x = rows::Cls##_soft_copySwigExplicit##Cls##__SWIG_2;             \
        using unmap = rows::Cls##_unmap;                                             \
        using unmapx = rows::Cls##_unmapSwigExplicit##Cls;                           \
        using getType = rows::Cls##_getType;                                         \
        using getTypex = rows::Cls##_getTypeSwigExplicit##Cls;                       \
        using getSize = rows::Cls##_getSize;                                         \
        using getSizex = rows::Cls##_getSizeSwigExplicit##Cls;                       \
        using getTimestamp = rows::Cls##_getTimestamp;                               \
        using getTimestampx = rows::Cls##_getTimestampSwigExplicit##Cls;             \
        using getRawMediaContext = rows::Cls##_getRawMediaContext;                   \
        using getRawMediaContextx = rows::Cls##_getRawMediaContextSwigExplicit##Cls; \
    };

BRINDLEWAVE_SWIG_INPUT_BUFFER_ROWS(IInputMediaBufferKeyboard)
BRINDLEWAVE_SWIG_INPUT_BUFFER_ROWS(IInputMediaBufferMouse)
BRINDLEWAVE_SWIG_INPUT_BUFFER_ROWS(IInputMediaBufferTouch)

// The event record of input buffer class Cls (plain ownership; every field is read and
// written in the core), opened up to its fields, each declared by
// BRINDLEWAVE_SWIG_EVENT_FIELD(type, name) as a read and a write.
#define BRINDLEWAVE_SWIG_INPUT_EVENT_DATA(Cls)                                          \
    class EventData : public OwnedProxy<InputPINVOKE, rows::delete_##Cls##_EventData> { \
    public:                                                                             \
        EventData();                                                                    \
        EventData(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
#define BRINDLEWAVE_SWIG_EVENT_FIELD(T, field) \
    [[nodiscard]] T field() const;             \
    void field(T value);

// The constructors of input buffer class Cls whose forms take `fewest` to `most` event
// values (see NewShare): the public forms, the one over an existing handle, and a director's,
// which takes its overrides first. Leaves the class's members private.
#define BRINDLEWAVE_SWIG_INPUT_BUFFER_CONSTRUCTORS(Cls, fewest, most)                          \
public:                                                                                        \
    template <class... A>                                                                      \
    requires(sizeof...(A) >= fewest && sizeof...(A) <= most &&                                 \
             !StartsWithOverrides<A...>) explicit Cls(A... args)                               \
        : InputMediaBuffer(NewShare(args...)) {}                                               \
    Cls(void* cPtr, bool cMemoryOwn) : InputMediaBuffer(cPtr, cMemoryOwn) {}                   \
                                                                                               \
protected:                                                                                     \
    template <class... A>                                                                      \
    requires(sizeof...(A) >= fewest && sizeof...(A) <= most) explicit Cls(Overrides overrides, \
                                                                          A... args)           \
        : InputMediaBuffer(overrides, NewShare(args...)) {}                                    \
                                                                                               \
private:

template <class Rows>
class InputMediaBuffer : public avstack_base::IMediaBuffer {
public:
    using Director = ClassDirector<typename Rows::Slots>;

    // The slots `Derived` overrides: the declared operations against this class.
    template <class Derived>
    static constexpr Overrides OverridesOf() noexcept {
        return IMediaBuffer::OverridesOf<Derived, InputMediaBuffer>();
    }

    // A proxy over an existing core buffer of this class; connects nothing. The base share
    // its upcast makes is owned whatever `cMemoryOwn` says.
    InputMediaBuffer(void* cPtr, bool cMemoryOwn)
        : IMediaBuffer(Upcast(cPtr), Overrides{}), own_(cPtr), owns_(cMemoryOwn) {}
    ~InputMediaBuffer() override { DisposeNoThrow(); }

    // The own share; null for none.
    [[nodiscard]] static void* getCPtr(const InputMediaBuffer* buffer) noexcept {
        return buffer == nullptr ? nullptr : buffer->own_.load();
    }
    [[nodiscard]] void* OwnCPtr() const noexcept { return own_.load(); }
    [[nodiscard]] bool OwnsOwnShare() const noexcept { return owns_.load(); }

    Buffer copy(std::uint8_t type, std::uint64_t timestamp) override {
        return Wrap(Run<typename Rows::copy0, typename Rows::copy0x>(0, type, timestamp));
    }
    Buffer copy(std::uint8_t type) override {
        return Wrap(Run<typename Rows::copy1, typename Rows::copy1x>(1, type));
    }
    Buffer copy() override { return Wrap(Run<typename Rows::copy2, typename Rows::copy2x>(2)); }
    Buffer soft_copy(std::uint8_t type, std::uint64_t timestamp) override {
        return Wrap(Run<typename Rows::soft0, typename Rows::soft0x>(3, type, timestamp));
    }
    Buffer soft_copy(std::uint8_t type) override {
        return Wrap(Run<typename Rows::soft1, typename Rows::soft1x>(4, type));
    }
    Buffer soft_copy() override {
        return Wrap(Run<typename Rows::soft2, typename Rows::soft2x>(5));
    }
    Bytes map() override { ThrowNoByteAccess("map()"); }
    void unmap() override { Run<typename Rows::unmap, typename Rows::unmapx>(8); }
    std::uint8_t getType() override {
        return Run<typename Rows::getType, typename Rows::getTypex>(9);
    }
    std::uint32_t getSize() override {
        return Run<typename Rows::getSize, typename Rows::getSizex>(14);
    }
    std::uint64_t getTimestamp() override {
        return Run<typename Rows::getTimestamp, typename Rows::getTimestampx>(15);
    }
    Bytes getRawBuffer() override { ThrowNoByteAccess("getRawBuffer()"); }
    void* getRawMediaContext() override {
        return Run<typename Rows::getRawMediaContext, typename Rows::getRawMediaContextx>(18);
    }
    using IMediaBuffer::map;

    // Releases the own share when owned, then the base share.
    void Dispose() override {
        std::lock_guard lock(Mutex());
        if (void* own = own_.load()) {
            if (slotsConnected_) {
                slotsConnected_ = false;
                director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                                  own, true);
            }
            if (owns_.exchange(false)) {
                InputPINVOKE::Invoke<typename Rows::Delete>(own);
            }
            own_.store(nullptr);
        }
        IMediaBuffer::Dispose();
    }

    [[nodiscard]] Overrides ConnectedSlots() const noexcept override { return director_.Bound(); }

protected:
    // Whether constructor arguments are a director's (they start with its overrides).
    template <class... A>
    static constexpr bool StartsWithOverrides = (std::is_same_v<std::decay_t<A>, Overrides> || ...);

    // A new core buffer (`ownShare`, owned) of the class itself: every slot null.
    explicit InputMediaBuffer(void* ownShare)
        : IMediaBuffer(Upcast(ownShare), Overrides{}), own_(ownShare), owns_(true) {
        director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                          ownShare);
    }
    // A director's core buffer (`ownShare`, owned); Make connects the slots in `overrides`.
    InputMediaBuffer(Overrides overrides, void* ownShare)
        : IMediaBuffer(Upcast(ownShare), overrides), own_(ownShare), owns_(true) {}

    void ConnectSlots() override {
        BindSlots(director_);
        std::lock_guard lock(Mutex());
        if (void* own = own_.load()) {
            director_.Connect([](void* self, auto... slots) { ConnectEntries(self, slots...); },
                              own);
            slotsConnected_ = true;
        }
    }

private:
    static void* Upcast(void* own) { return InputPINVOKE::Call<typename Rows::Upcast>(own); }
    template <class... Slot>
    static void ConnectEntries(void* self, Slot... slots) {
        InputPINVOKE::Invoke<typename Rows::Connect>(self, slots...);
    }
    // The explicit entry when this object's class overrides `slot`, else the dispatching one.
    template <class Dispatching, class Explicit, class... A>
    auto Run(std::size_t slot, A... args) {
        return OverriddenSlots()[slot] ? InputPINVOKE::Invoke<Explicit>(OwnCPtr(), args...)
                                       : InputPINVOKE::Invoke<Dispatching>(OwnCPtr(), args...);
    }

    std::atomic<void*> own_;
    std::atomic<bool> owns_;
    Director director_;
    bool slotsConnected_ = false;
};

extern template class InputMediaBuffer<IInputMediaBufferKeyboardRows>;
extern template class InputMediaBuffer<IInputMediaBufferMouseRows>;
extern template class InputMediaBuffer<IInputMediaBufferTouchRows>;

}  // namespace Brindlewave::Swig::input
