#pragma once

// The stand-in core's media objects (`avstack_base`, and the input buffers of `input` built on
// them): elements and buffers under shared ownership (SharedObjects.h), each with the override
// slots the program connected.
//
// A slot call is counted in flight from the moment it is taken from its slot until the
// program's entry point returns; connecting slots (the program's Dispose connects nulls)
// waits for the calls in flight on other threads, so no program code runs after it.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "CallbackClasses.h"
#include "SharedObjects.h"
#include "corepwa/avstack_base_rows.h"

namespace plat::corepwa::media {

inline constexpr ClassId kIMediaElement{"IMediaElement"};
inline constexpr ClassId kIMediaElementObject{"IMediaElement object"};
inline constexpr ClassId kIMediaBuffer{"IMediaBuffer"};
inline constexpr ClassId kIMediaBufferObject{"IMediaBuffer object"};
inline constexpr ClassId kMediaPipelineImplList{"MediaPipelineImplList"};
inline constexpr ClassId kAVConfiguration{"AVConfiguration"};

// The override slots of one object.
class OverrideSlots {
public:
    explicit OverrideSlots(std::size_t count) : entries_(count, nullptr) {}
    OverrideSlots(const OverrideSlots&) = delete;
    OverrideSlots& operator=(const OverrideSlots&) = delete;

    // Replaces the slots; returns once the slot calls in flight on other threads returned.
    void Connect(std::vector<callbacks::ErasedEntry> entries);

    // Whether a Connect is waiting for slot calls in flight (test controls).
    [[nodiscard]] bool WaitForConnectWaiting(std::chrono::milliseconds deadline);

    // `call(entry)` when the program connected slot `slot`, else `own()`.
    template <class Call, class Own>
    auto Dispatch(std::size_t slot, Call&& call, Own&& own) {
        const auto entry = Acquire(slot);
        if (entry == nullptr) {
            return own();
        }
        const Finish finish{*this};
        return call(entry);
    }

private:
    struct Finish {
        OverrideSlots& slots;
        ~Finish() { slots.Release(); }
    };
    [[nodiscard]] callbacks::ErasedEntry Acquire(std::size_t slot);
    void Release();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<callbacks::ErasedEntry> entries_;
    std::map<std::thread::id, int> inFlight_;
    int connectsWaiting_ = 0;
};

// Connects `slots` from a `_director_connect` entry's parameters.
template <class... Entry>
void ConnectSlots(OverrideSlots& slots, Entry... entries) {
    slots.Connect({reinterpret_cast<callbacks::ErasedEntry>(entries)...});
}

// A media element: its state, what was asked of it, and the target it hands its frames to.
class ElementCore {
public:
    enum class State { Stopped, Started, Paused };  // as testing::MediaElementInfo::State
    struct Counts {
        int start = 0, stop = 0, pause = 0, resume = 0, refresh = 0, flush = 0, frames = 0;
    };
    static constexpr std::size_t kSlotCount =
        ::corepwa::slots::avstack_base::IMediaElement::kSlotCount;

    ElementCore() = default;
    ElementCore(const ElementCore&) = delete;
    ElementCore& operator=(const ElementCore&) = delete;
    virtual ~ElementCore() = default;

    // The core's own operations. `completion` is a copy the callee owns (null for none),
    // answered 0 from the core's thread.
    void OwnStart(void* completion);
    void OwnStop();
    void OwnPause();
    void OwnResume();
    void OwnRefresh();
    void OwnFlush();
    void OwnRegisterTarget(std::shared_ptr<ElementCore> target);
    // Hands `buffer` to the target's dispatching onFrame (a program override runs on the
    // calling thread). An element class of the core that transforms its frames replaces it.
    virtual void OwnOnFrame(const std::shared_ptr<class BufferCore>& buffer);
    [[nodiscard]] static std::string_view OwnName() noexcept { return "IMediaElement"; }

    // onFrame as the dispatching entry runs it: slot 6 with a new buffer handle, or the own.
    void DispatchOnFrame(const std::shared_ptr<BufferCore>& buffer);

    [[nodiscard]] State CurrentState() const;
    [[nodiscard]] Counts CurrentCounts() const;

    OverrideSlots slots{kSlotCount};

protected:
    // The target frames go to, counting one more frame.
    [[nodiscard]] std::shared_ptr<ElementCore> CountFrame();

private:
    mutable std::mutex mutex_;
    State state_ = State::Stopped;
    Counts counts_;
    std::shared_ptr<ElementCore> target_;
};

using Elements = SharedObjects<ElementCore>;

// The native media context behind a buffer: owned by it, handed out as an address only.
struct MediaContext {
    std::uint64_t serial = 0;
};

// A media buffer: type, geometry, timestamp and bytes (shared with its soft copies).
class BufferCore {
public:
    static constexpr std::size_t kSlotCount =
        ::corepwa::slots::avstack_base::IMediaBuffer::kSlotCount;
    using Bytes = std::shared_ptr<std::vector<std::uint8_t>>;

    BufferCore() : BufferCore(0, 0, 0, {}, 0, std::make_shared<std::vector<std::uint8_t>>()) {}
    BufferCore(std::uint8_t type, std::uint32_t width, std::uint32_t height,
               std::vector<std::uint32_t> strides, std::uint64_t timestamp, Bytes bytes);
    BufferCore(const BufferCore&) = delete;
    BufferCore& operator=(const BufferCore&) = delete;
    virtual ~BufferCore() = default;

    // A new plain buffer of `type` at `timestamp`: with a copy of the bytes, or sharing them.
    [[nodiscard]] std::shared_ptr<BufferCore> Copy(std::uint8_t type, std::uint64_t timestamp,
                                                   bool shareBytes) const;

    [[nodiscard]] std::uint8_t Type() const;
    [[nodiscard]] std::uint32_t Width() const;
    [[nodiscard]] std::uint32_t Height() const;
    // Stride `idx`, 0 past the last; Stride() is the first.
    [[nodiscard]] std::uint32_t Stride(std::int32_t idx) const;
    [[nodiscard]] std::uint32_t Size() const;
    [[nodiscard]] std::uint64_t Timestamp() const;
    void SetTimestamp(std::uint64_t value);
    void Unmap() noexcept {}
    [[nodiscard]] MediaContext* Context() noexcept { return &context_; }
    [[nodiscard]] std::vector<std::uint8_t> BytesCopy() const;
    // Whether the bytes hold their multi-byte values in network order (input buffers made
    // with useNetConversion); copies keep it.
    [[nodiscard]] bool NetworkOrder() const;
    void SetNetworkOrder(bool value);

    OverrideSlots slots{kSlotCount};

private:
    mutable std::mutex mutex_;
    std::uint8_t type_;
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint32_t> strides_;
    std::uint64_t timestamp_;
    Bytes bytes_;
    bool networkOrder_ = false;
    MediaContext context_;
};

using Buffers = SharedObjects<BufferCore>;

template <std::size_t N>
using ElementSlot = ::corepwa::slots::avstack_base::IMediaElement::Slot<N>::Entry;

// Element operation N: `call(slot entry)` when overridden and not `explicitCall`, else
// `own()`. The arguments the core hands an override are made only when it is called.
template <std::size_t N, class Own, class Call>
auto RunElementOp(ElementCore& element, bool explicitCall, Own&& own, Call&& call) {
    if (explicitCall) {
        return own();
    }
    return element.slots.Dispatch(
        N,
        [&](callbacks::ErasedEntry slot) { return call(reinterpret_cast<ElementSlot<N>>(slot)); },
        own);
}

inline constexpr auto kNoElementArguments = [](auto slot) {
    return slot();
};

// The core's timestamp clock: the steady clock in microseconds.
[[nodiscard]] std::uint64_t NowTimestamp() noexcept;

}  // namespace plat::corepwa::media
