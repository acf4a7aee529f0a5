#pragma once

// The core's unit of media data, and an overridable class: a block of one buffer type with a
// size, width, height, strides, a timestamp and a native media context. A program subclass
// may override any of its 19 operations (slot order: 0-2 copy(type, timestamp)/(type)/(),
// 3-5 soft_copy likewise, 6 map(), 7 map(index), 8 unmap, 9 getType, 10 getWidth,
// 11 getHeight, 12 getStride(idx), 13 getStride(), 14 getSize, 15 getTimestamp,
// 16 setTimestamp, 17 getRawBuffer, 18 getRawMediaContext); the core then calls the override
// on its own thread. The base operation of an overriding class reaches the core's own
// implementation through the explicit entry.
//
// The byte access (map, map(index), getRawBuffer) has no entry in the core: it throws
// NotSupportedException at once, and its slots are never connected.
//
// A director is made by Make<Derived>(args...), as for the Bluetooth service base:
//
//     class Stamped : public IMediaBuffer {
//     public:
//         Stamped() : IMediaBuffer(OverridesOf<Stamped>()) {}
//         std::uint64_t getTimestamp() override { return 42; }
//     };
//     auto buffer = IMediaBuffer::Make<Stamped>();
//
// copy and soft_copy give a new IMediaBuffer proxy owning the core's new buffer, whatever its
// kind, or none. A copy an override hands the core is kept by the director until that slot
// is called again on the same thread or the director is disposed, so the core can take its
// share first. Every operation checks for a failure the core raised during its call, except
// getNowTimestamp, the constructors, Dispose and the slot connection.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CoreSwigUwp/ClassDirector.h"
#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"
#include "corepwa/avstack_base_slots.h"

namespace Brindlewave::Swig::avstack_base {

namespace rows = ::corepwa::rows::avstack_base;

class IMediaBuffer : public OwnedProxy<AVStackBasePINVOKE, rows::delete_IMediaBuffer>,
                     public std::enable_shared_from_this<IMediaBuffer> {
public:
    using Director = ClassDirector<::corepwa::slots::avstack_base::IMediaBuffer>;
    using Overrides = Director::Overrides;
    using Buffer = std::shared_ptr<IMediaBuffer>;
    using Bytes = std::vector<std::uint8_t>;

    // The kinds of media buffer; a value crosses the bridge as one unsigned byte.
    enum class BufferType : std::uint8_t {
        TYPE_UNKNOWN = 0,
        TYPE_RAW_VIDEO = 1,
        TYPE_PROTECTED_RAW_VIDEO = 2,
        TYPE_RAW_AUDIO = 3,
        TYPE_ENCODED_VIDEO = 4,
        TYPE_PROTECTED_ENCODED_VIDEO = 5,
        TYPE_HDCP_ENCODED_VIDEO = 6,
        TYPE_ENCODED_VIDEO_METADATA = 7,
        TYPE_ENCODED_AUDIO = 8,
        TYPE_GENERIC_INPUT_KEYBOARD = 9,
        TYPE_GENERIC_INPUT_MOUSE = 10,
        TYPE_HID_REPORT_DESCRIPTOR = 11,
        TYPE_HID_REPORT = 12,
        TYPE_PACKETIZED_DATA = 13,
        TYPE_FEC_RECOVERED_PACKETIZED_DATA = 14,
        TYPE_PLOGGER_DATA = 15,
        TYPE_TIMESTAMP_ONLY = 16,
        TYPE_ENCODED_VIDEO_DISCONTINOUS = 17,
        TYPE_ENCODED_AUDIO_DISCONTINOUS = 18,
        TYPE_HW_CURSOR_IMG = 19,
        TYPE_ENCODED_VIDEO_IFRAME = 20,
        TYPE_ENCODED_VIDEO_IDR = 21,
        TYPE_MSFT_CURSOR_DATA = 22,
        TYPE_SERIALIZABLE_VIDEO_BUFFER = 23,
        TYPE_SERIALIZABLE_VIDEO_LZ4_COMPRESSED_BUFFER = 24,
        TYPE_VIDEO_FLUSH_BUFFER = 25,
        TYPE_SALSA_ENCODED_VIDEO = 26,
        TYPE_RAW_KEY_FRAME_VIDEO = 27,
        TYPE_GENERIC_INPUT_TOUCH = 28,
    };

    // The slots `Derived` overrides: the operations a buffer class declares itself are tested
    // against `Declared` (this class, or an input buffer class), the rest against this class.
    template <class Derived, class Declared = IMediaBuffer>
    static constexpr Overrides OverridesOf() noexcept {
        return {
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, copy, std::uint8_t, std::uint64_t),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, copy, std::uint8_t),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, copy),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, soft_copy, std::uint8_t, std::uint64_t),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, soft_copy, std::uint8_t),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, soft_copy),
            false,  // map(): no entry
            false,  // map(index): no entry
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, unmap),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, getType),
            BRINDLEWAVE_SWIG_DECLARES(IMediaBuffer, Derived, getWidth),
            BRINDLEWAVE_SWIG_DECLARES(IMediaBuffer, Derived, getHeight),
            BRINDLEWAVE_SWIG_DECLARES(IMediaBuffer, Derived, getStride, std::int32_t),
            BRINDLEWAVE_SWIG_DECLARES(IMediaBuffer, Derived, getStride),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, getSize),
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, getTimestamp),
            BRINDLEWAVE_SWIG_DECLARES(IMediaBuffer, Derived, setTimestamp, std::uint64_t),
            false,  // getRawBuffer(): no entry
            BRINDLEWAVE_SWIG_DECLARES(Declared, Derived, getRawMediaContext),
        };
    }

    // A director of class `Derived`, its slots connected; disposed before it is destroyed.
    template <class Derived, class... Args>
    [[nodiscard]] static std::shared_ptr<Derived> Make(Args&&... args) {
        std::shared_ptr<Derived> buffer(new Derived(std::forward<Args>(args)...),
                                        [](Derived* dying) {
                                            dying->DisposeNoThrow();
                                            delete dying;
                                        });
        // The most derived class decides, also when it adds overrides to its base's.
        buffer->IMediaBuffer::overrides_ = Derived::template OverridesOf<Derived>();
        static_cast<IMediaBuffer*>(buffer.get())->ConnectSlots();
        return buffer;
    }

    // A new, empty core buffer, owned; every slot null.
    IMediaBuffer();
    // A proxy over an existing core buffer; connects nothing.
    IMediaBuffer(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    ~IMediaBuffer() override;

    virtual Buffer copy(std::uint8_t type, std::uint64_t timestamp);
    virtual Buffer copy(std::uint8_t type);
    virtual Buffer copy();
    virtual Buffer soft_copy(std::uint8_t type, std::uint64_t timestamp);
    virtual Buffer soft_copy(std::uint8_t type);
    virtual Buffer soft_copy();
    virtual Bytes map();
    virtual Bytes map(std::int32_t index);
    virtual void unmap();
    virtual std::uint8_t getType();
    virtual std::uint32_t getWidth();
    virtual std::uint32_t getHeight();
    virtual std::uint32_t getStride(std::int32_t idx);
    virtual std::uint32_t getStride();
    virtual std::uint32_t getSize();
    virtual std::uint64_t getTimestamp();
    virtual void setTimestamp(std::uint64_t value);
    virtual Bytes getRawBuffer();
    // The core's media context behind the buffer: pass it on, never release it.
    virtual void* getRawMediaContext();

    // The core's timestamp clock now.
    [[nodiscard]] static std::uint64_t getNowTimestamp();

    void Dispose() override;

    // The slots this object handed the core entry points for (tests).
    [[nodiscard]] virtual Overrides ConnectedSlots() const noexcept { return director_.Bound(); }

protected:
    // A director's core buffer, owned; Make connects the slots in `overrides`.
    explicit IMediaBuffer(Overrides overrides);
    // The base part of a derived buffer class: `baseShare` (owned) is its IMediaBuffer share,
    // `overrides` what the derived object's class overrides.
    IMediaBuffer(void* baseShare, Overrides overrides) noexcept
        : OwnedProxy(baseShare, true), overrides_(overrides) {}

    // Binds and connects the overridden slots; Make calls it once the object is owned.
    virtual void ConnectSlots();
    [[nodiscard]] const Overrides& OverriddenSlots() const noexcept { return overrides_; }

    // The trampolines of the 19 slots on `director`, calling this object's operations.
    template <class AnyDirector>
    void BindSlots(AnyDirector& director);
    // Lets go of the copies the overrides handed the core.
    void DropKeptCopies() noexcept;

    static Buffer Wrap(void* handle) {
        return handle == nullptr ? nullptr : std::make_shared<IMediaBuffer>(handle, true);
    }
    [[noreturn]] static void ThrowNoByteAccess(const char* operation);

private:
    // What copy overrides returned, per thread and slot, until the next call.
    struct KeptCopies {
        std::mutex mutex;
        std::map<std::thread::id, std::array<Buffer, 6>> copies;
        void* Keep(std::size_t slot, Buffer copy);
    };

    Overrides overrides_{};
    Director director_;
    bool slotsConnected_ = false;
    std::shared_ptr<KeptCopies> kept_ = std::make_shared<KeptCopies>();
};

template <class AnyDirector>
void IMediaBuffer::BindSlots(AnyDirector& director) {
    std::weak_ptr<IMediaBuffer> weak = weak_from_this();
    std::weak_ptr<KeptCopies> kept = kept_;
    const auto& o = overrides_;
    // A copy: the override's result is kept, its handle handed to the core.
    const auto copyOf = [weak, kept](std::size_t slot, auto call) -> void* {
        Buffer result;
        if (const auto self = weak.lock()) {
            result = call(*self);
        }
        const auto store = kept.lock();
        return store ? store->Keep(slot, std::move(result)) : nullptr;
    };
    // Any other operation: its result, or the zero value when the object is gone.
    const auto valueOf = [weak](auto call) {
        const auto self = weak.lock();
        using Result = decltype(call(*self));
        if (!self) {
            return Result();
        }
        return call(*self);
    };
    if (o[0]) {
        director.template Bind<0>([copyOf](std::uint8_t type, std::uint64_t timestamp) {
            return copyOf(0, [&](IMediaBuffer& self) { return self.copy(type, timestamp); });
        });
    }
    if (o[1]) {
        director.template Bind<1>([copyOf](std::uint8_t type) {
            return copyOf(1, [&](IMediaBuffer& self) { return self.copy(type); });
        });
    }
    if (o[2]) {
        director.template Bind<2>(
            [copyOf] { return copyOf(2, [](IMediaBuffer& self) { return self.copy(); }); });
    }
    if (o[3]) {
        director.template Bind<3>([copyOf](std::uint8_t type, std::uint64_t timestamp) {
            return copyOf(3, [&](IMediaBuffer& self) { return self.soft_copy(type, timestamp); });
        });
    }
    if (o[4]) {
        director.template Bind<4>([copyOf](std::uint8_t type) {
            return copyOf(4, [&](IMediaBuffer& self) { return self.soft_copy(type); });
        });
    }
    if (o[5]) {
        director.template Bind<5>(
            [copyOf] { return copyOf(5, [](IMediaBuffer& self) { return self.soft_copy(); }); });
    }
    if (o[8]) {
        director.template Bind<8>([valueOf] { valueOf([](IMediaBuffer& self) { self.unmap(); }); });
    }
    if (o[9]) {
        director.template Bind<9>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getType(); }); });
    }
    if (o[10]) {
        director.template Bind<10>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getWidth(); }); });
    }
    if (o[11]) {
        director.template Bind<11>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getHeight(); }); });
    }
    if (o[12]) {
        director.template Bind<12>([valueOf](std::int32_t idx) {
            return valueOf([&](IMediaBuffer& self) { return self.getStride(idx); });
        });
    }
    if (o[13]) {
        director.template Bind<13>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getStride(); }); });
    }
    if (o[14]) {
        director.template Bind<14>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getSize(); }); });
    }
    if (o[15]) {
        director.template Bind<15>(
            [valueOf] { return valueOf([](IMediaBuffer& self) { return self.getTimestamp(); }); });
    }
    if (o[16]) {
        director.template Bind<16>([valueOf](std::uint64_t value) {
            valueOf([&](IMediaBuffer& self) { self.setTimestamp(value); });
        });
    }
    if (o[18]) {
        director.template Bind<18>([valueOf] {
            return valueOf([](IMediaBuffer& self) { return self.getRawMediaContext(); });
        });
    }
}

}  // namespace Brindlewave::Swig::avstack_base
